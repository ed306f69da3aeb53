#include "ErroModulo.h"

#include <QDebug>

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
