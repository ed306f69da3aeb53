#pragma once
#include <QDialog>
#include <QString>

class QFrame;
class QLabel;
class QPushButton;

// The large always-on-top message of the module: one text in big red
// letters and, when asked, the error sound.
class TF_MensagemPadrao : public QDialog {
    Q_OBJECT
public:
    explicit TF_MensagemPadrao(QWidget* parent = nullptr);

    // The error sound file; without a sound back-end the system beep sounds.
    static QString ArquivoSomErro();

    QFrame* pnlMsg = nullptr;
    QLabel* lblMsg = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnSim = nullptr;
    QPushButton* btnNao = nullptr;
    bool DisparaSomErro = false;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void TocarSomErro();
};

// Shows `texto` (trimmed) modally with the given font size and, when asked,
// the error sound. User-interface thread only.
void ExibirMensagemPadrao(const QString& texto, int tamanhoFonte, bool disparaSomErro);
