#pragma once
#include <QByteArray>
#include <QList>
#include <QString>

class BancoTeste;

// The box labels a printer received, checked against the registered boxes:
// every box registered after record `ultimoRegistro` has exactly one label,
// whose barcode is its box number, and the printer holds exactly `esperadas`
// labels (a job may hold more than one when a port joins them). Returns what
// is wrong, or an empty text.
QString ConferirEtiquetasImpressas(const QList<QByteArray>& trabalhos, BancoTeste& banco, qint64 ultimoRegistro,
                                   int esperadas);
