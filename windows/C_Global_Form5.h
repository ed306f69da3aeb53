#pragma once
#include <QDialog>

class QFrame;
class QToolBar;

// Base of the module's toolbar windows: a white toolbar panel on top.
class TF_Global_Form5 : public QDialog {
    Q_OBJECT
public:
    explicit TF_Global_Form5(QWidget* parent = nullptr);

    QFrame* Panel_ToolBar = nullptr;
    QFrame* Panel_TopToolBar = nullptr;
    QToolBar* ToolBar1 = nullptr;
    QFrame* Bevel_Panel = nullptr;
};
