#pragma once
#include <QString>
#include <exception>
#include <functional>
#include <utility>

// Errors that escape an event handler of the module's windows end in one
// module-wide handler (the error window, once the host has attached the module).
// Handlers run on the user-interface thread only. Every way Qt enters the
// module's code (slots, timers, actions, queued calls, overridden event
// handlers) goes through ProtegerEvento.

using TratadorErro = std::function<void(const std::exception&)>;

// Replaces the handler; an empty one restores the default (a log line).
void DefinirTratadorErro(TratadorErro tratador);

// Hands an error to the current handler, on the user-interface thread: an
// error raised on another thread is queued there as its text.
void TratarErro(const std::exception& erro);

// The readable text of an error, whatever its type.
QString MensagemDoErro(const std::exception& erro);

// Runs an event handler so that an error never leaves it towards Qt's event
// loop (which must not see exceptions) but goes to the module's handler.
template <typename Evento>
void ProtegerEvento(Evento&& evento)
{
    try {
        std::forward<Evento>(evento)();
    } catch (const std::exception& erro) {
        TratarErro(erro);
    }
}
