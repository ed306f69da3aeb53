/*
 * Shows a message in a fixed-size modal window that stays on top, with an optional beep.
 * ExibirMensagemPadrao creates the window, sets font, text and sound, leaves only the OK button
 * and waits in exec. The settings must be made before exec, because showEvent reads DisparaSomErro
 * as the window appears.
 */
#include "U_MensagemPadrao.h"

#include <QApplication>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <memory>

TF_MensagemPadrao::TF_MensagemPadrao(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("F_MensagemPadrao"));
    setWindowTitle(tr("Mensagem"));
    setFixedSize(710, 295);

    pnlMsg = new QFrame(this);
    pnlMsg->setObjectName(QStringLiteral("pnlMsg"));
    pnlMsg->setGeometry(0, 0, 710, 295);
    pnlMsg->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    pnlMsg->setLineWidth(3);

    lblMsg = new QLabel(pnlMsg);
    lblMsg->setObjectName(QStringLiteral("lblMsg"));
    lblMsg->setGeometry(12, 12, 682, 242);
    lblMsg->setAlignment(Qt::AlignCenter);
    lblMsg->setWordWrap(true);
    lblMsg->setStyleSheet(QStringLiteral("color: red; background: transparent;"));
    QFont fonte(QStringLiteral("Verdana"), 14);
    fonte.setBold(true);
    lblMsg->setFont(fonte);

    auto botao = [&](const char* nome, const QString& texto, int resultado) {
        auto* b = new QPushButton(texto, pnlMsg);
        b->setObjectName(QLatin1String(nome));
        QFont f = b->font();
        f.setBold(true);
        f.setPointSize(12);
        b->setFont(f);
        // All buttons share one place, centred in the width of 710: (710 - 137) / 2 is about 287.
        // The caller therefore has to hide those it does not want, or they cover each other.
        b->setGeometry(287, 256, 137, 28);
        // The result is captured by value, since the click comes long after the constructor has
        // ended.
        connect(b, &QPushButton::clicked, this, [this, resultado] { done(resultado); });
        return b;
    };
    btnOk = botao("btnOk", tr("Ok"), QDialog::Accepted);
    btnOk->setDefault(true);
    btnSim = botao("btnSim", tr("&Sim"), QDialog::Accepted);
    btnNao = botao("btnNao", tr("&Não"), QDialog::Rejected);
}

QString TF_MensagemPadrao::ArquivoSomErro()
{
#ifdef Q_OS_WIN
    return QStringLiteral("c:\\work\\Erro.wav");
#else
    return QStringLiteral("/work/Erro.wav");
#endif
}

void TF_MensagemPadrao::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (DisparaSomErro)
        TocarSomErro();
    // The text is painted before the modal loop takes over.
    lblMsg->repaint();
}

void TF_MensagemPadrao::TocarSomErro()
{
    // The module carries no sound back-end: with or without the file, the
    // operator hears the system's beep.
    QApplication::beep();
}

void ExibirMensagemPadrao(const QString& texto, int tamanhoFonte, bool disparaSomErro)
{
    auto janela = std::make_unique<TF_MensagemPadrao>();
    // Closing a message never ends the program, whatever window is left.
    janela->setAttribute(Qt::WA_QuitOnClose, false);
    QFont fonte = janela->lblMsg->font();
    // Point sizes must be above zero, so 0 or a negative size gives the standard 14.
    fonte.setPointSize(tamanhoFonte > 0 ? tamanhoFonte : 14);
    janela->lblMsg->setFont(fonte);
    janela->lblMsg->setText(texto.trimmed());
    janela->DisparaSomErro = disparaSomErro;
    // A child hidden explicitly stays hidden when its window is shown, so this can be done before
    // exec.
    janela->btnSim->hide();
    janela->btnNao->hide();
    janela->btnOk->show();
    janela->exec();
}
