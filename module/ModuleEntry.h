#pragma once
#include <QDateTime>

class QWidget;
namespace platform {
struct HostSession;
}

// The module's life as the host drives it: loading, attaching to the host's
// database session, opening the station window and releasing everything.
// All of it runs on the host's user-interface thread. Errors are thrown to
// the caller (the host).
namespace modulo {

// The load block: creates the module's application object, then the global
// search windows, the error window and the data module, and sets the short
// date format. Does nothing when already loaded. Needs the host's QApplication.
void CarregarModulo();

// Attaches the data module to the host's open session, takes the host's
// connection parameters and the interface language, and makes the error
// window the handler of errors escaping the module's windows.
void DBSync(platform::HostSession* sessaoHost);

// Opens the station window: modal (refused when the server's clock is too far
// from the local one) or modeless (the window frees itself on close).
void Ex_F_ProducaoAutomatizada(bool modal);

// Frees the six global objects, then the module's application object with any
// window of the module still open. Safe to call again.
void LibExit();

// The hidden window that owns the module's windows; null when not loaded.
QWidget* JanelaAplicacao();

// True when the two clocks are at most three hours (0.125 day) apart.
bool RelogiosCompativeis(const QDateTime& servidor, const QDateTime& local);

} // namespace modulo
