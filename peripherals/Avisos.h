#pragma once
#include <QMessageBox>
#include <QString>
#include <functional>

// The modal messages of the peripheral routines. They are always shown on the
// user-interface thread: a caller on another thread hands the message over
// and waits until the user has closed it (blocking hand-over), so the caller
// must not be one the user-interface thread is waiting for.
struct TAviso {
    QString titulo;
    QString texto;
    QMessageBox::Icon icone = QMessageBox::Warning;
};

// Where messages go: a modal QMessageBox with an OK button unless replaced
// (tests record them). The output runs on the user-interface thread.
using TSaidaAvisos = std::function<void(const TAviso&)>;
// Replaces the output and returns the previous one; an empty one restores the message box.
TSaidaAvisos DefinirSaidaAvisos(TSaidaAvisos saida);

void MostrarAviso(const TAviso& aviso);

// Configuration and start-up problems: caption ".:: Advertência ::.", warning icon.
void MostrarAdvertencia(const QString& texto);
// A warning dialog with an OK button and the system's own caption ("Aviso").
void MostrarDialogoAviso(const QString& texto);
// An error dialog with an OK button ("Erro").
void MostrarDialogoErro(const QString& texto);
