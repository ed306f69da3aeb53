#pragma once
#include <QDialog>

// Global search window; the module keeps one instance while it is loaded.
class TF_PesquisaGlobal5Report : public QDialog {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal5Report(QWidget* parent = nullptr);
};

// The module's instance while it is loaded (owned by the module).
extern TF_PesquisaGlobal5Report* F_PesquisaGlobal5Report;
