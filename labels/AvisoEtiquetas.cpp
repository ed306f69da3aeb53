#include "AvisoEtiquetas.h"

#include <QApplication>
#include <QDebug>
#include <QShortcut>
#include <QLabel>
#include <QPushButton>

#include "AnotacoesTsan.h"
#include "EtiquetasPendentes.h"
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
    // A failure while the module closes is not shown, even once the module
    // has opened again by the time the message would be.
    if (m_recusar || !qobject_cast<QApplication*>(QCoreApplication::instance()))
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

void AvisoEtiquetas::Pendentes(int aguardando, qint64 idCabeca, const QString& numeroCaixaCabeca)
{
    if (!QCoreApplication::instance())
        return;
    QMetaObject::invokeMethod(
        this,
        tsan::Entregue([this, aguardando, idCabeca,
                        numero = QString(numeroCaixaCabeca.constData(), numeroCaixaCabeca.size())] {
            atualizarPendentes(aguardando, idCabeca, numero);
        }),
        Qt::QueuedConnection);
}

void AvisoEtiquetas::atualizarPendentes(int aguardando, qint64 idCabeca, const QString& numeroCaixaCabeca)
{
    const bool mudou = aguardando != m_pendentes;
    m_pendentes = aguardando;
    m_idCabeca = aguardando > 0 ? idCabeca : 0;
    m_caixaCabeca = numeroCaixaCabeca;
    if (mudou)
        emit pendentesAlterados(aguardando);
    if (m_mensagem)
        escreverMensagem();
}

void AvisoEtiquetas::mostrar(const QString& texto, int tamanhoFonte, bool som)
{
    if (m_recusar)
        return;
    emit falhaInformada(texto, tamanhoFonte, som);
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
        // The one button besides OK: the label the printer does not take is
        // dropped, when the operator decides so.
        connect(m_mensagem->btnNao, &QPushButton::clicked, this, [this] {
            if (m_idCabeca > 0) {
                etiquetas_pendentes::Descartar(m_idCabeca);
                m_mensagem->btnNao->setEnabled(false);
            }
        });
        // F10 stops the line from the message too, as from its window
        // (a window that can stop a line offers "pararEstacao").
        if (dona && dona->metaObject()->indexOfMethod("pararEstacao()") >= 0) {
            auto* f10 = new QShortcut(QKeySequence(Qt::Key_F10), m_mensagem);
            connect(f10, &QShortcut::activated, dona, [dona] { QMetaObject::invokeMethod(dona, "pararEstacao"); });
        }
        m_falhas = 1;
        m_mensagem->DisparaSomErro = som;
    } else {
        ++m_falhas;
    }
    m_ultimaFalha = texto.trimmed();
    m_tamanhoFonte = tamanhoFonte > 0 ? tamanhoFonte : 14;
    escreverMensagem();
    m_mensagem->show();
}

void AvisoEtiquetas::escreverMensagem()
{
    QString texto = m_falhas > 1 ? tr("%1 etiquetas não impressas. Última falha:").arg(m_falhas) + QStringLiteral("\n\n") + m_ultimaFalha
                                 : m_ultimaFalha;
    if (m_pendentes > 0)
        texto += QStringLiteral("\n\n") + tr("Etiquetas aguardando impressão: %1").arg(m_pendentes);
    m_mensagem->lblMsg->setText(texto);
    const bool descartavel = m_idCabeca > 0;
    m_mensagem->btnNao->setText(tr("Descartar etiqueta da caixa %1").arg(m_caixaCabeca));
    m_mensagem->btnNao->setEnabled(true);
    m_mensagem->btnNao->setVisible(descartavel);
    // The count and the last failure fit the message at any size asked for.
    QFont fonte = m_mensagem->lblMsg->font();
    fonte.setPointSize(m_falhas > 1 || m_pendentes > 0 ? qMin(m_tamanhoFonte, 14) : m_tamanhoFonte);
    m_mensagem->lblMsg->setFont(fonte);
}
