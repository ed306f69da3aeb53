#pragma once
#include <QString>

#include "TabelaEtiquetasPendentes.h"

// The station's labels from the moment their record is committed until
// their printer took them. Each is printed on a label queue in the order it
// came (box order); one the printer does not take stays at the head and is tried again after a growing pause, while the line goes on and
// later labels wait behind it, so labels still come out in box order once
// the printer is back. Only the operator drops one (logged with its box
// number). A label kept in the table is deleted once printed; one its
// process did not live to print is printed by the next run's Retomar.
//
// The window between the printer taking a label and its row being deleted
// is closed towards printing: a process killed inside it prints that label
// again after its restart. A box with two labels is found on the pallet; a
// box without one is not.
namespace etiquetas_pendentes {

// Queues a label whose record was committed (`guardada`: its row was
// written with it). Never waits for the printer. Labels for the spooler
// have a queue of their own: a spooler that takes nothing holds only them.
void Imprimir(Pendente etiqueta, bool guardada);

// At a run's start: the station's labels an earlier run or process left in
// the table are queued, oldest first, ahead of any new box's label; those
// already queued are not queued twice. Labels read their layouts and the
// printer's settings afresh (LeiturasEtiqueta.h). Answers whether the database keeps
// labels (the table exists); without it labels live in memory only.
bool Retomar(const QString& terminal);

// Labels queued or waiting for their printer, not yet printed nor dropped.
int Aguardando();

// The operator drops the label of this record, when it is the one waiting
// for its printer. Any thread.
void Descartar(qint64 idRegistro);

// The module is closing: a label that fails is not tried again (it stays in
// the table for the next process); Reabrir undoes it.
void Encerrar();
void Reabrir();
// The queues have ended: what they did not print is forgotten here (it
// stays in the table for the next process).
void Esquecer();

// The pause before the n-th new try of a label (n from 1).
int PausaAntesDaTentativaMs(int tentativa);

} // namespace etiquetas_pendentes
