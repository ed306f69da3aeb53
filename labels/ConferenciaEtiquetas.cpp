/*
 * Checks printed labels in the background. Conferir adds each label to a bounded list and starts a
 * job only when none is scheduled; that job, conferirAguardando, works through the list, counts
 * the results, logs mismatches and posts each one to the user-interface thread as a signal.
 * m_trava guards the list, the flags and the counts. After Encerrar, labels are ignored until
 * Reabrir.
 */
#include "ConferenciaEtiquetas.h"

#include <QCoreApplication>
#include <QDebug>
#include <QThread>

#include "AnotacoesTsan.h"
#include "ImagemEtiqueta.h"

namespace {

// A check draws with the application's fonts: it ends before they go, also
// when the module was never closed.
void encerrarAoSair() { ConferenciaEtiquetas::instancia().Encerrar(); }

} // namespace

ConferenciaEtiquetas& ConferenciaEtiquetas::instancia()
{
    // Made on first use, which may be on a label thread: it lives on the
    // user-interface thread all the same.
    static ConferenciaEtiquetas unica;
    // The static initialiser makes this run once, on the thread that created the object, which is
    // the one allowed to move it. Without an application, neither the move nor the exit routine
    // happens.
    static const bool noFioPrincipal = [] {
        if (QCoreApplication* app = QCoreApplication::instance()) {
            if (unica.thread() != app->thread())
                unica.moveToThread(app->thread());
            qAddPostRoutine(encerrarAoSair);
        }
        return true;
    }();
    Q_UNUSED(noFioPrincipal);
    return unica;
}

void ConferenciaEtiquetas::Conferir(QByteArray texto, QString numeroCaixa)
{
    {
        QMutexLocker trava(&m_trava);
        if (m_encerrada)
            return;
        // With 32 waiting, a 33rd pushes out the front one. Only the first skip is logged; later
        // ones are just counted.
        if (m_aguardando.size() >= kMaxAguardando) {
            if (m_contagem.puladas++ == 0)
                qWarning().noquote() << "Conferência de etiquetas atrasada: etiquetas impressas sem conferência do código"
                                        " de barras (a primeira, da caixa" << m_aguardando.front().numeroCaixa << ")";
            m_aguardando.pop_front();
        }
        m_aguardando.push_back({std::move(texto), std::move(numeroCaixa)});
        // The job clears m_agendada under the same lock in which it finds the list empty. A label
        // added here is therefore either seen by the running job or starts a new one.
        if (m_agendada)
            return;
        m_agendada = true;
    }
    m_fila.Enfileirar([this] { conferirAguardando(); });
}

void ConferenciaEtiquetas::conferirAguardando()
{
    // Checks use what the line and the printer leave of the processor.
    QThread::currentThread()->setPriority(QThread::IdlePriority);
    for (;;) {
        Aguardando etiqueta;
        {
            QMutexLocker trava(&m_trava);
            if (m_aguardando.empty() || m_encerrada) {
                m_agendada = false;
                return;
            }
            etiqueta = std::move(m_aguardando.front());
            m_aguardando.pop_front();
        }
        // Drawing and reading happen without the lock, so Conferir is not held up by a check.
        const RetratoEtiqueta retrato = RetratarEtiqueta(etiqueta.texto, etiqueta.numeroCaixa);
        const ResultadoConferencia resultado = retrato.conferencia.resultado;
        {
            QMutexLocker trava(&m_trava);
            if (resultado == ResultadoConferencia::Confere)
                ++m_contagem.conferem;
            else if (resultado == ResultadoConferencia::NaoConfere)
                ++m_contagem.naoConferem;
            else
                ++m_contagem.semCodigo;
        }
        if (resultado == ResultadoConferencia::NaoConfere) {
            QStringList lidos;
            for (const CodigoLido& l : retrato.conferencia.lidos)
                lidos << l.tipo + QStringLiteral(" ") + l.dados;
            qWarning().noquote() << QStringLiteral("Etiqueta da caixa %1: o código de barras não confere com o número da "
                                                   "caixa (lido: %2)")
                                        .arg(etiqueta.numeroCaixa,
                                             lidos.isEmpty() ? QStringLiteral("nenhum código") : lidos.join(u", "));
        }
        EtiquetaConferida conferida{retrato.imagem, etiqueta.numeroCaixa, resultado, retrato.conferencia.lidos};
        // Queued, so this thread does not wait for the signal's receivers.
        QMetaObject::invokeMethod(
            this, tsan::Entregue([this, conferida = std::move(conferida)] { emit etiquetaConferida(conferida); }),
            Qt::QueuedConnection);
    }
}

ConferenciaEtiquetas::Contagem ConferenciaEtiquetas::contagem() const
{
    QMutexLocker trava(&m_trava);
    return m_contagem;
}

bool ConferenciaEtiquetas::ocioso() const
{
    // The flag stays set while a label is being checked, even with the list already empty.
    QMutexLocker trava(&m_trava);
    return !m_agendada;
}

// The flag is set first, so a running job stops after its current label. The lock is released
// before wait() because the job needs it to finish; holding it would deadlock.
void ConferenciaEtiquetas::Encerrar()
{
    {
        QMutexLocker trava(&m_trava);
        m_encerrada = true;
        m_aguardando.clear();
    }
    m_fila.Encerrar();
    m_fila.wait();
    tsan::ThreadTerminada(&m_fila);
    // Closed with the module: an unloaded module leaves nothing to call.
    qRemovePostRoutine(encerrarAoSair);
}

void ConferenciaEtiquetas::Reabrir()
{
    {
        QMutexLocker trava(&m_trava);
        m_encerrada = false;
    }
    if (QCoreApplication::instance()) {
        // Removing before adding keeps a single registration, however often this is called.
        qRemovePostRoutine(encerrarAoSair);
        qAddPostRoutine(encerrarAoSair);
    }
}
