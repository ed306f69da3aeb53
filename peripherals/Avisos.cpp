/*
 * Shows a message through a replaceable output, or through a modal box when none is set, after
 * moving to the application's thread if needed. The caption helpers all go through MostrarAviso,
 * and one mutex guards the output they share.
 */
#include "Avisos.h"

#include "AnotacoesTsan.h"

#include <QCoreApplication>
#include <QMutex>
#include <QThread>

namespace {

QMutex& travaSaida()
{
    static QMutex trava;
    return trava;
}

TSaidaAvisos& saidaAtual()
{
    static TSaidaAvisos saida;
    return saida;
}

void mostrarAqui(const TAviso& aviso)
{
    TSaidaAvisos saida;
    {
        QMutexLocker trava(&travaSaida());
        // Copied so that the mutex is free while the message is open; DefinirSaidaAvisos would
        // otherwise wait for the user.
        saida = saidaAtual();
    }
    if (saida) {
        saida(aviso);
        return;
    }
    QMessageBox caixa(aviso.icone, aviso.titulo, aviso.texto, QMessageBox::Ok);
    caixa.exec();
}

} // namespace

TSaidaAvisos DefinirSaidaAvisos(TSaidaAvisos saida)
{
    QMutexLocker trava(&travaSaida());
    return std::exchange(saidaAtual(), std::move(saida));
}

void MostrarAviso(const TAviso& aviso)
{
    QCoreApplication* aplicacao = QCoreApplication::instance();
    if (!aplicacao || QThread::currentThread() == aplicacao->thread()) {
        mostrarAqui(aviso);
        return;
    }
    // The reference capture holds because the blocking call returns only after the lambda has run.
    QMetaObject::invokeMethod(aplicacao, tsan::Entregue([&aviso] { mostrarAqui(aviso); }), Qt::BlockingQueuedConnection);
}

void MostrarAdvertencia(const QString& texto)
{
    MostrarAviso({QCoreApplication::translate("Avisos", ".:: Advertência ::."), texto, QMessageBox::Warning});
}

void MostrarDialogoAviso(const QString& texto)
{
    MostrarAviso({QCoreApplication::translate("Avisos", "Aviso"), texto, QMessageBox::Warning});
}

void MostrarDialogoErro(const QString& texto)
{
    MostrarAviso({QCoreApplication::translate("Avisos", "Erro"), texto, QMessageBox::Critical});
}
