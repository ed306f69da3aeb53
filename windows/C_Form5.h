#pragma once
#include "C_Global_Form5.h"

class QAction;
class QMenu;
class QToolButton;

// Base of the module's single windows: the "Sair" button (and Esc), and
// Enter moving on to the next control, or to the next column of a grid.
class TF_Single_Form5 : public TF_Global_Form5 {
    Q_OBJECT
public:
    explicit TF_Single_Form5(QWidget* parent = nullptr);

    QToolButton* B_Sair = nullptr;
    QMenu* PopupMenu3 = nullptr;
    QAction* Sair1 = nullptr;

protected:
    // Derived windows call these first from their own handlers.
    virtual void FormCreate();
    virtual void FormShow();
    virtual void FormDestroy();
    // True when the key was handled here.
    virtual bool FormKeyPress(QWidget* foco, QKeyEvent* tecla);

    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* observado, QEvent* evento) override;
    void keyPressEvent(QKeyEvent* evento) override;

private:
    void B_SairClick();
    void Sair1Click();
};
