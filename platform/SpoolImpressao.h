#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

class QFile;

// The print spooler (CUPS through libcups). Printers are CUPS destinations;
// the selected printer is the one chosen in this process, else the spooler's
// default destination. libcups finds the scheduler through CUPS_SERVER or its
// client configuration.
namespace platform::spool {

// Names of the spooler's printers, in the spooler's order.
QStringList Impressoras();

// The printer chosen by SelecionarImpressora, else the spooler's default;
// empty when there is none.
QString ImpressoraSelecionada();
void SelecionarImpressora(const QString& nome);

// Where sending a job failed.
// Concluir: the spooler took the job but will not print it without a person:
// it holds, stopped, cancelled or aborted it (a printer that refuses it), or
// its printer is stopped; or its state could not be read in time.
enum class Etapa { Nenhuma, AbrirImpressora, AdicionarTrabalho, TransferirDados, Escalonar, Concluir };

struct Resultado {
    Etapa falha = Etapa::Nenhuma;
    int codigo = 0;     // the spooler's status code of the failure; for
                        // Concluir, the job's state (0 when unknown)
    int trabalho = 0;   // the job's id, once the spooler gave one
    bool recusado = false;   // Concluir: held, refused or its printer stopped
    bool ok() const { return falha == Etapa::Nenhuma; }
};

// A job counts as printed when the spooler reports it completed, or when it
// is still in the queue, neither held nor refused, after
// [station] printer_port_timeout_ms (a printer off or busy: the spooler sends
// it once the printer takes it).

// While set, waits for a job's completion end at once (the module is closing).
void CancelarEsperas(bool cancelar);

// One raw job (the bytes pass to the printer untouched) on `impressora`.
Resultado EnviarRaw(const QString& impressora, const QString& titulo, const QByteArray& dados);

// One raw job streamed from a file held open for reading, from its start.
// A file that is not open fails as TransferirDados with QFileDevice's error code.
Resultado EnviarArquivoRaw(const QString& impressora, const QString& titulo, QFile& arquivo);

} // namespace platform::spool
