#pragma once
#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

namespace platform {
class Query;
}

// The text rules that turn what the line delivered (a reader code, PLC tag
// values, a controller text) into a box message, for each automation vendor.
// No window, no thread, no waiting: the reading thread waits for the input,
// hands it over with its own state and applies the state that comes back.

// What acquiring a message reads and may change: fields of the run, and the
// window's vControleValor (the last controller text taken).
struct TEstadoAquisicao {
    QString vControleValor;
    qint32 vLinhaProducao = 0;
    qint32 vLimite = 0;
    qint32 vImprimiEtiquetaErro = 0;
    QString vDTRAnterior;
};

struct TAquisicao {
    QString mensagem;   // the box message; empty: nothing to process
    QString erro;       // the text for vERRO; empty: no error
    // Serial reader: the box must now be weighed (the weighing loop appends
    // the weight or sets ERROR_0002).
    bool pesar = false;
    TEstadoAquisicao estado;
};

// A pre-label found by id or alphanumeric id.
struct TPreEtiqueta {
    QString id_pre_etiqueta;
    qint32 id_linha_producao = 0;
};
// A line that passed the line check (active, automated conveyor, the user's).
struct TLinhaAtiva {
    qint32 timeout_pesagem = 0;
    qint32 imprime_etiqueta_erro = 0;
};

// The database steps of the serial-reader and "Quelmark" modes. Each gives
// nothing when there is no row; database errors leave as exceptions.
struct TConsultasAquisicao {
    std::function<std::optional<TPreEtiqueta>(double id)> PreEtiquetaPorId;
    std::function<std::optional<TPreEtiqueta>(const QString& idAlfa)> PreEtiquetaPorIdAlfa;
    std::function<std::optional<TLinhaAtiva>(qint32 idLinhaProducao)> LinhaProducao;
};
// The steps on the run's scratch query Q_Aux and its line check Q_LinhaProducao
// (both must outlive the result).
TConsultasAquisicao ConsultasAquisicao(platform::Query& Q_Aux, platform::Query& Q_LinhaProducao);

// The text preceded by as many "0" as it lacks to reach the length.
QString CompletarZerosEsquerda(const QString& texto, int tamanho);

// The controller text to take now: the trimmed mailbox when it is not empty
// and differs from the last text taken; nothing otherwise.
std::optional<QString> TextoPendente(const QString& caixaPostal, const QString& vControleValor);

// Serial reader: the reader's code (trimmed). A code of 25 characters is
// checked and looked up; then `pesar` asks for the weighing. Throws when the
// box id is not a number.
TAquisicao AquisicaoLeitor(const QString& codigo, const TEstadoAquisicao& estado,
                           const TConsultasAquisicao& consultas);

// "Mirel": reads the identifier tag (slot 99) and, when it is "1", the data
// tags in slots 0 to 31; each data tag holds one character code. `lerItem`
// gives a tag's text or nothing when the read failed; `log` takes the
// monitoring-log lines.
TAquisicao AquisicaoMirel(const std::function<std::optional<QString>(qint16 slot)>& lerItem,
                          const std::function<void(const QString&)>& log, const TEstadoAquisicao& estado);

// "Quelmark": a text taken from the controller (see TextoPendente), rebuilt
// in the box message layout. Throws when its weight or product code is not a
// number.
TAquisicao AquisicaoQuelmark(const QString& texto, const TEstadoAquisicao& estado,
                             const TConsultasAquisicao& consultas);

// "Veltrisca": a text taken from the controller is the message as it came.
TAquisicao AquisicaoVeltrisca(const QString& texto, const TEstadoAquisicao& estado);

// The replies to a "Veltrisca" controller, and their 8-bit form on the wire.
QString RespostaVeltriscaSucesso();
QString RespostaVeltriscaErro(const QString& vERRO);
QByteArray CodificarRespostaVeltrisca(const QString& resposta);

// The last controller text a line's station took, as its latest station
// record holds it: a process started again (the last one was killed) knows
// the text and the reply it was given from what was committed with the
// record, so a controller that sends that text again gets that reply and the
// box is not recorded twice. Records without a line (an unknown pre-label,
// a failure before the box's line was known) count as the line's own.
QString SqlUltimoRegistroLinha();
struct TUltimoTexto {
    QString texto;                    // the text taken (string_plc)
    std::optional<QString> resposta;  // the reply its record stands for
};
// From the latest record's string_plc and mensagem_erro: nothing when the
// record holds no text (a start-up record).
std::optional<TUltimoTexto> UltimoTextoDoRegistro(const QString& string_plc, const QString& mensagem_erro);
