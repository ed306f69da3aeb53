#include "AvisoEtiquetas.h"

#include <QApplication>
#include <QDebug>
#include <QShortcut>
#include <QLabel>
#include <QPushButton>

#include "AnotacoesTsan.h"
#include "U_MensagemPadrao.h"

AvisoEtiquetas& AvisoEtiquetas::instancia()
{
    // Made on first use, which may be on a label thread: it lives on the
    // user-interface thread all the same.
    static AvisoEtiquetas unica;
    static const bool noFioPrincipal = [] {
        if (QCoreApplication* app = QCoreApplication::instance(); app && unica.thread() != app->thread())
            unica.moveToThread(app->thread());
        return true;
    }();
    Q_UNUSED(noFioPrincipal);
    return unica;
}

void AvisoEtiquetas::Informar(const QString& texto, int tamanhoFonte, bool som)
{
    qWarning().noquote() << "Etiqueta não impressa:" << texto;
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    // A copy only the call holds (see the label generator's messages).
    QMetaObject::invokeMethod(
        this,
        tsan::Entregue([this, texto = QString(texto.constData(), texto.size()), tamanhoFonte, som] {
            mostrar(texto, tamanhoFonte, som);
        }),
        Qt::QueuedConnection);
}

void AvisoEtiquetas::DefinirJanela(QWidget* dona) { m_dona = dona; }

void AvisoEtiquetas::Recusar(bool recusar)
{
    m_recusar = recusar;
    if (recusar && m_mensagem)
        m_mensagem->close();
}

void AvisoEtiquetas::mostrar(const QString& texto, int tamanhoFonte, bool som)
{
    if (m_recusar)
        return;
    emit falhaInformada(texto, tamanhoFonte, som);
    int tamanho = tamanhoFonte > 0 ? tamanhoFonte : 14;
    if (!m_mensagem) {
        QWidget* dona = m_dona ? m_dona.data() : QApplication::activeWindow();
        m_mensagem = new TF_MensagemPadrao(dona);
        m_mensagem->setAttribute(Qt::WA_DeleteOnClose);
        // Closing a message never ends the program, whatever window is left.
        m_mensagem->setAttribute(Qt::WA_QuitOnClose, false);
        // The keyboard stays with the window the operator works in.
        m_mensagem->setAttribute(Qt::WA_ShowWithoutActivating);
        m_mensagem->setModal(false);
        m_mensagem->btnSim->hide();
        m_mensagem->btnNao->hide();
        connect(m_mensagem, &QDialog::finished, m_mensagem, &QWidget::close);
        // F10 stops the line from the message too, as from its window
        // (a window that can stop a line offers "pararEstacao").
        if (dona && dona->metaObject()->indexOfMethod("pararEstacao()") >= 0) {
            auto* f10 = new QShortcut(QKeySequence(Qt::Key_F10), m_mensagem);
            connect(f10, &QShortcut::activated, dona, [dona] { QMetaObject::invokeMethod(dona, "pararEstacao"); });
        }
        m_falhas = 1;
        m_mensagem->lblMsg->setText(texto.trimmed());
        m_mensagem->DisparaSomErro = som;
    } else {
        ++m_falhas;
        m_mensagem->lblMsg->setText(tr("%1 etiquetas não impressas. Última falha:").arg(m_falhas)
                                    + QStringLiteral("\n\n") + texto.trimmed());
        // The count and the last failure fit the message at any size asked for.
        tamanho = qMin(tamanho, 14);
    }
    QFont fonte = m_mensagem->lblMsg->font();
    fonte.setPointSize(tamanho);
    m_mensagem->lblMsg->setFont(fonte);
    m_mensagem->show();
}
