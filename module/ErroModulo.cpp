#include "ErroModulo.h"

#include "AnotacoesTsan.h"

#include <QCoreApplication>
#include <QDebug>
#include <QThread>

#include <stdexcept>

#include "DatabaseError.h"

namespace {

TratadorErro& tratadorAtual()
{
    static TratadorErro tratador;
    return tratador;
}

} // namespace

void DefinirTratadorErro(TratadorErro tratador)
{
    tratadorAtual() = std::move(tratador);
}

void TratarErro(const std::exception& erro)
{
    // Windows live on the user-interface thread only: an error of another
    // thread goes there as its text.
    const QCoreApplication* aplicacao = QCoreApplication::instance();
    if (aplicacao && QThread::currentThread() != aplicacao->thread()) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            tsan::Entregue([texto = MensagemDoErro(erro)] { TratarErro(std::runtime_error(texto.toStdString())); }),
            Qt::QueuedConnection);
        return;
    }
    // A copy, so a handler may replace itself while it runs.
    const TratadorErro tratador = tratadorAtual();
    if (!tratador) {
        qWarning().noquote() << MensagemDoErro(erro);
        return;
    }
    try {
        tratador(erro);
    } catch (const std::exception& falha) {
        // Nothing may leave towards Qt's event loop: what the handler itself
        // cannot present is at least logged.
        qWarning().noquote() << MensagemDoErro(erro) << '|' << MensagemDoErro(falha);
    }
}

QString MensagemDoErro(const std::exception& erro)
{
    if (const auto* erroBanco = dynamic_cast<const platform::DatabaseError*>(&erro))
        return erroBanco->message();
    return QString::fromUtf8(erro.what());
}
