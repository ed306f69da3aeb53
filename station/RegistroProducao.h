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

// Registers the run's current box. Its box row, the order's produced
// quantity and its station record are committed together or not at all (a
// failure rolls them back and leaves vIdLoteEntrada 0); the label is asked for
// once they are committed. A box that cannot be numbered is not
// registered and leaves its error in vERRO; a label that cannot be made
// leaves ERROR_9992 in vERRO after the box is registered. In both cases the
// cycle writes the box's one error record and replies; otherwise this
// replies, signals ready and refreshes the grid.
void RegistrarCaixa(TThreadLeitura& run);

} // namespace registros
