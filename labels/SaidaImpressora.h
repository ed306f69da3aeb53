#pragma once
#include <QByteArray>
#include <QMutex>
#include <QString>
#include <functional>
#include <stdexcept>

class QFile;
class QPrinter;

// Printer output: label texts (printer command languages) pass through
// untouched to a port (a device or file path), the spooler or the text device.

// A failure of EnviarImpressora, carrying the operator's message.
class ErroImpressora : public std::runtime_error {
public:
    explicit ErroImpressora(const QString& mensagem)
        : std::runtime_error(mensagem.toStdString()), m_mensagem(mensagem) {}
    const QString& mensagem() const { return m_mensagem; }

private:
    QString m_mensagem;
};

// The operator's text of a failure: the database's own message, the
// printer's message, or what the error says.
QString TextoDoErro(const std::exception& erro);

// Held around every open-write-close of a port, so that two labels never
// reach one port interleaved, whichever generator sends them.
QMutex& BloqueioPorta();

// While set, waits on printers (a pipe nobody reads, a device that takes
// nothing, a spooler job not done) end at once as failures: the module is
// closing.
void CancelarEsperasPorta(bool cancelar);

// The system's ANSI code page of label files (Windows-1252); characters it
// lacks become '?'.
QByteArray TextoParaAnsi(const QString& texto);
QString AnsiParaTexto(const QByteArray& bytes);

// Sends a composed label: "GENERIC" (any case) to the first spooler printer
// whose name contains it, "TSPRN" to the text device, "PRN" raw to the
// selected spooler printer (the system's printer), any other name opened as
// a file and written in UTF-8 followed by CR LF, within the port deadline. A
// blank text sends nothing. Throws ErroImpressora "Problemas ao abrir conexão
// com a porta <porta> da impressora !" on any failure.
void EnviarImpressora(const QString& texto, const QString& porta);

// One raw spooler job on the first printer whose name contains `filtro`
// (ignoring case); that printer becomes the selected one. False when no
// printer matches or the job fails.
bool EnviarSpoolRaw(const QString& filtro, const QString& texto);

// Draws the text as plain lines on the printer's pages. False when the
// printer cannot be opened.
bool ImprimirDispositivoTexto(QPrinter& impressora, const QString& texto);

// One raw job on the selected spooler printer. False when there is none or
// the spooler did not print the job.
bool EnviarImpressoraSelecionada(const QString& texto);

// The selected spooler printer used as the text device.
bool ImprimirTextoImpressoraSelecionada(const QString& texto);

// The last label this thread's printer output handed over whole (to a port,
// the spooler or the text device), as the printer received it; empty after
// EsquecerUltimaEtiquetaImpressa. The label check reads it.
QByteArray UltimaEtiquetaImpressa();
void EsquecerUltimaEtiquetaImpressa();

// Messages of the file routines reach the operator through this.
using AvisoImpressao = std::function<void(const QString& texto, int tamanhoFonte)>;

// Copies a finished label file (ANSI lines, joined into one text) to a port.
// 0 when printed, 1 when not; failures are told through `aviso`.
int ImprimirArquivoPorta(const QString& arquivo, const QString& porta, const AvisoImpressao& aviso);
// The same from a label file held open for reading, read from its start.
int ImprimirArquivoPorta(QFile& arquivo, const QString& porta, const AvisoImpressao& aviso);

// Hands a finished label file to the selected spooler printer as a raw job.
// 0 when the job was scheduled, else the failure code; failures are told.
int ImprimirArquivoSpool(const QString& arquivo, const AvisoImpressao& aviso);
// The same from a label file held open for reading, sent from its start.
int ImprimirArquivoSpool(QFile& arquivo, const AvisoImpressao& aviso);
