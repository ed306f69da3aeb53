#pragma once
#include <QDialog>
#include <QString>
#include <exception>

class QPlainTextEdit;

// The window that presents errors escaping the module's windows.
class TF_Erro : public QDialog {
    Q_OBJECT
public:
    explicit TF_Erro(QWidget* parent = nullptr);

    // Handler of the module's unhandled errors: shows the error modally.
    void Translate(const std::exception& error);

    // Raw text of the last error shown.
    QString sMensagemTecnica;

private:
    QPlainTextEdit* Memo1 = nullptr;
};

// The module's instance while it is loaded (owned by the module).
extern TF_Erro* F_Erro;
