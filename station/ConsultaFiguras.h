#pragma once
#include <QDateTime>
#include <QString>

#include "FigurasLinha.h"

// The day's figures of a line read from its station records in one
// statement, for a run's start and for the host's summary. The records
// counted are those the runs hand to the figures box by box: one per box
// message (a registered box's, or its error record), of the line and of the
// user's boxes the database does not know (no line); not the second record
// of a registered box whose label could not be made, nor the record of a
// run that could not start.
namespace figuras {

QString SqlFigurasDoDia();

// The figures of `idLinha` (0: every line) for the day of `agora`, on the
// station's clock. Throws what the database throws.
FigurasDoDia LerFigurasDoDia(qint32 idLinha, const QDateTime& agora,
                             const QString& banco = QStringLiteral("Data_Base"));

} // namespace figuras
