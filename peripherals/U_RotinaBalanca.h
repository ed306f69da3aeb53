#pragma once
#include <QDateTime>
#include <QDeadlineTimer>
#include <QString>
#include <QVariant>
#include <atomic>
#include <functional>

struct TParametrizacaoPeriferico;

// A scale's string protocol: cuts fixed-length frames out of TCP text and
// reads the weight and its stability out of a frame. Configured once per run,
// it keeps its history (previous weight, repetitions, TCP buffer) for the run.
class TBalanca {
public:
    TBalanca() = default;

    // ---- Configuration.
    qint16 PosicaoCaracterEstabilizacao = 0;   // 1-based, in the frame as received
    QString CaracterPesoEstavel;
    qint16 PosicaoInicioPeso = 0;              // 1-based, after CR and LF removal
    qint16 TamanhoPeso = 0;
    qint16 CasasDecimaisPeso = 0;
    qint16 UtilizaEstabilizacaoBalanca = 0;    // 1 character, 0 repetition, else neither
    qint16 QuantidadeVerificacoesPeso = 0;
    bool StringProcessada = false;
    bool UtilizaProtocoloPrt1 = false;         // every accepted weight is stable
    qint32 CaracterInicioString = 0;           // code of the TCP frame's start character
    QDateTime UltimaLeituraBalanca;
    qint16 TamanhoBuffer = 0;                  // frame length; 0: 25 for TCP, no check on frames

    // ---- Results of the last frame.
    long double Peso() const { return FPeso; }
    bool PesoEstavel() const { return FPesoEstavel; }

    // Reads a frame (a variant holding text): weight, stability, StringProcessada.
    void processarString(const QVariant& Frame);
    // Appends received TCP text to the buffer; the next complete frame (without
    // its start character), or empty.
    QString geraStringLeitura(const QString& Recebido);

private:
    long double ExtrairPeso(const QString& Frame) const;
    QStringView ExtrairCaracterEstabilidade(const QString& Frame) const;
    long double DivisorCasasDecimais() const;
    void ManterLeituraAnterior();

    long double FPeso = 0;
    bool FPesoEstavel = false;
    long double FPesoAnterior = 0;
    bool FPesoEstavelAnterior = false;
    QString FStringSerial;
    qint32 QuantidadeVezesPesoVerificado = 0;
};

// The reading thread's fields a weighing works on.
struct TCamposPesagem {
    TBalanca& objBalanca;
    // True only while a box is being weighed; cleared from the user-interface
    // thread when the run's peripherals are disconnected.
    std::atomic<bool>& pesagemAtiva;
    double& Peso_Gravar;
    QString& vERRO;
};

// Where a weighing takes the scale's data from: the window's mailboxes, filled
// on the user-interface thread by the scale port's packet events and the scale
// socket's read events.
struct TFontePesagem {
    // The latest packet of the serial scale (the mailbox is not emptied).
    std::function<QString()> PacoteSerial;
    // The text the TCP scale sent since the last call (the mailbox is emptied),
    // so that every chunk reaches the frame buffer once.
    std::function<QString()> RetirarTextoTcp;
    // A counter that moves whenever a mailbox is written, and a wait for it to
    // move past a seen value until a deadline (false: the deadline passed).
    std::function<quint64()> Geracao;
    std::function<bool(quint64 vista, QDeadlineTimer prazo)> AguardarMudanca;
    // Queued status update of the window when the weighing starts (may be empty).
    std::function<void()> Sincronizar;
};

// Passes one frame through the scale protocol during a weighing: the weight
// as text in the current format settings, stable or not; empty outside a
// weighing. Pauses TempoEspera ms first. An error shows "Erro na Rotina de
// Pesagem Genérica. Erro:" with its message (blocking hand-over to the
// user-interface thread) and gives empty.
QString LeituraGenerica(TCamposPesagem& Campos, qint32 TempoEspera, const QString& Frame);

// Weighs the box whose code is `Mensagem`: reads the scale until `vLimite` ms
// have passed (a monotonic clock), the last reading winning, and returns the
// message with the weight in grams and "g" appended; with no reading, sets
// vERRO to "ERROR_0002: Não leitura de peso na balança" and returns the
// message unchanged. Between readings it sleeps on the mailboxes, so a
// weighing uses no processor while the scale is silent.
QString PesarCaixa(TCamposPesagem& Campos, const TParametrizacaoPeriferico& Parametros, const TFontePesagem& Fonte,
                   qint32 vLimite, const QString& Mensagem);

// Copies a terminal's generic-protocol settings into the scale (routine "G").
void ConfigurarBalancaGenerica(TBalanca& Balanca, const TParametrizacaoPeriferico& Parametros);

// A number as the current format settings write it (15 significant digits,
// no group separators).
QString RealParaTexto(double Valor);
