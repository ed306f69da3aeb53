#pragma once
#include <QDialog>
#include <QString>
#include <exception>

class QAction;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QToolButton;

// The window that presents errors escaping the module's windows: the
// database translates the raw text into the user's message; the raw text
// stays available as technical information.
class TF_Erro : public QDialog {
    Q_OBJECT
public:
    explicit TF_Erro(QWidget* parent = nullptr);

    // Handler of the module's unhandled errors (user-interface thread only).
    // Nothing leaves it: when presenting the error fails, the raw text is
    // shown without the database and the failure is logged. While it runs,
    // further errors are logged only.
    void Translate(const std::exception& error);

    void SpeedButton1Click();
    void Copiarinformaestcnicas1Click();

    QLabel* Image1 = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    QLabel* Image2 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* Copiarinformaestcnicas1 = nullptr;
    QAction* Fechar1 = nullptr;

    // Raw text of the last error shown.
    QString sMensagemTecnica;

    // At most this much of the raw text is sent to the translation.
    static constexpr qsizetype kTamanhoMaximoTraducao = 2000;

private:
    void TraduzirMensagem(const QString& mensagem);
    void ProcessarContabilizacao();
    void Mostrar(const QString& texto);

    bool m_emUso = false;
};

// The module's instance while it is loaded (owned by the module).
extern TF_Erro* F_Erro;
