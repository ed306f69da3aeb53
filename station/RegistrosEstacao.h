#pragma once
#include <QString>
#include <QVariant>

class TThreadLeitura;

// The station records a run writes besides registered boxes: the error
// record of a cycle, the record of a run ended by an unexpected failure, and
// the record of an OPC run that could not start.
namespace registros {

// Column values of an error or failure record.
struct ValoresRegistro {
    QVariant id_linha_producao;
    QVariant id_pre_etiqueta;
    QVariant id_lote_entrada;
    QVariant data_producao;   // text in the module's date and time format, or null
    QVariant string_plc;
    QVariant mensagem_erro;
    QVariant id_tabela_pcp;
};

// The column rules of an error record: no line when 0; no pre-label when the
// box number is empty, not a number, all zeros or the error is 0004; the box row only
// when there is one; the production date as text when known.
ValoresRegistro ValoresErro(const QString& vERRO, qint32 vLinhaProducao, const QString& FNumeroCaixa,
                            double vIdLoteEntrada, const QVariant& data_producao, const QString& FRetorno,
                            const QString& numero_op);

// Inserts the error record of the run's current box; answers its id.
double InserirRegistroErro(TThreadLeitura& run);
// The error record of a cycle (unless the box's unit wrote it already), then
// the error label, the reply to the line and the queued ready signal and
// grid refresh.
void GravarRegistroErroCiclo(TThreadLeitura& run);
// The error label of the cycle's record `idRegistro`, when its line prints
// them: written in the caller's unit (TThreadLeitura::GuardarEtiqueta).
void GuardarEtiquetaErro(TThreadLeitura& run, double idRegistro);
// The end of a registered box: the reply to a "Veltrisca" line, the queued
// ready signal and grid refresh.
void ConcluirCaixa(TThreadLeitura& run);
// The record of a cycle that failed unexpectedly: same columns, no label, no
// reply. Counted in the figures when it is the box's one record.
void GravarRegistroExcecao(TThreadLeitura& run);
// Hands the current box's outcome to the window's figures, once its record
// is committed: registered, or refused with the code in vERRO. Waits for
// nothing and reads nothing from the database.
void ContarNasFiguras(TThreadLeitura& run, bool registrada);
// The window's figures as the day's records of the run's line hold them,
// read once at the start of a run (boxes taken while no run counted them, a
// new window, another line). A failure is logged and the figures stay.
void RestaurarFiguras(TThreadLeitura& run);
// The record of an OPC run that could not start: the line (null for 0) and the error.
void GravarRegistroPartida(TThreadLeitura& run, qint32 idLinha);

// Moves each sequence the run draws row ids from past the highest id of its
// rows, with one log line, when it fell behind them (a crash between the
// stand-in's files): otherwise every box would fail on its unique key.
// Draws nothing. Errors are logged and the run goes on.
void AlinharSequencias(TThreadLeitura& run);

} // namespace registros
