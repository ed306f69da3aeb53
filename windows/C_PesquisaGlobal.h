#pragma once
#include <QDialog>

// Global search window; the module keeps one instance while it is loaded.
class TF_PesquisaGlobal : public QDialog {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal(QWidget* parent = nullptr);
};

// The module's instance while it is loaded (owned by the module).
extern TF_PesquisaGlobal* F_PesquisaGlobal;
