// The module as the host loads it: three exports with C linkage and the load
// block. Everything else stays hidden inside the library.
#include <QDebug>
#include <QtGlobal>
#include <exception>

#include "ErroModulo.h"
#include "ModuleEntry.h"

extern "C" {

// The host (a C++ program) catches what these throw.
Q_DECL_EXPORT void DBSync(void*, void* handle, void*)
{
    modulo::DBSync(static_cast<platform::HostSession*>(handle));
}

Q_DECL_EXPORT void Ex_F_ProducaoAutomatizada(void*, unsigned char modal)
{
    modulo::Ex_F_ProducaoAutomatizada(modal != 0);
}

Q_DECL_EXPORT void LibExit()
{
    modulo::LibExit();
}

} // extern "C"

namespace {

// Runs when the host loads the library; the host has created its
// QApplication before. A failure cannot stop the loading itself: it is
// logged and the entry points report it.
struct BlocoCarga {
    BlocoCarga()
    {
        try {
            modulo::CarregarModulo();
        } catch (const std::exception& erro) {
            qCritical().noquote() << MensagemDoErro(erro);
        }
    }
};

const BlocoCarga blocoCarga;

} // namespace
