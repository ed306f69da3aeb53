#pragma once
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>

#include "DesenhoEtiqueta.h"

// The bars (or QR modules) of one barcode field, in printer dots from the
// symbol's top-left corner, as the zint library encodes its data.
struct SimboloCodigo {
    QList<QRect> barras;
    QSize tamanho;       // the bars only, without the human-readable line
    QString legivel;     // the human-readable line (check digits included)
    QString erro;        // why the data could not be encoded; empty when it was
};

// Encodes the field: narrow bars `modulo` dots wide, wide ones `razao` times
// that (Code 39, 2 of 5), bars `altura` dots high; QR modules `modulo` dots
// square. EAN-13 takes twelve digits (fewer are padded with zeros on the
// left, a thirteenth is replaced by the computed check digit).
SimboloCodigo GerarSimbolo(const CampoCodigo& campo);
