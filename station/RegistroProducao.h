#pragma once
#include <QString>

class TThreadLeitura;

// Registration of a box that passed its checks: its box row, its station
// record, the order's produced quantity, its label, the reply to the line.
namespace registros {

// Next box row id, as ID_LOTE_ENTRADA.
QString SqlProximoIdLoteEntrada();
// One box row. Binds every column but the fixed ones, the label date and the user.
QString SqlInsereLoteEntrada();

// The error of a box whose number cannot be made.
QString ErroNumeroNaoGerado();
// The registration's writes in the box's open unit: its box row, the
// order's produced quantity and its station record (its id in
// `idRegistro`). Answers the box number; empty (vERRO set, vIdLoteEntrada 0)
// when none could be drawn, and then the unit must not be committed.
QString GravarCaixa(TThreadLeitura& run, double& idRegistro);

} // namespace registros
