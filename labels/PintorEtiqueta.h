#pragma once
#include <QImage>
#include <QList>
#include <QRect>
#include <QString>

#include "DesenhoEtiqueta.h"

// Draws a label onto a picture, one pixel per printer dot: text in a condensed
// sans font, barcodes by the zint library, boxes. Usable on any thread once
// the application exists (the font database needs it).

struct TextoDesenhado {
    QString texto;
    QRect area;          // the text's cell (or block) on the picture
};

struct CodigoDesenhado {
    Simbologia simbologia = Simbologia::Code128;
    QString dados;       // what the field asked to encode
    QRect area;          // the bars on the picture; empty when not drawn
    QString erro;        // why it was not drawn
};

struct EtiquetaDesenhada {
    QImage imagem;
    QList<TextoDesenhado> textos;
    QList<CodigoDesenhado> codigos;
};

// The label at the size ^PW and ^LL give, or else as large as what it draws
// and a margin; never larger than kMaxLadoImagem dots a side.
EtiquetaDesenhada PintarEtiqueta(const DesenhoEtiqueta& desenho);

// A label that is not ZPL (a field layout's or the text device's): its lines.
EtiquetaDesenhada PintarTexto(const QString& texto);

inline constexpr int kMaxLadoImagem = 3200;
