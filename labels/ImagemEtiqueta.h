#pragma once
#include <QByteArray>
#include <QImage>
#include <QString>

#include "ConferenciaCodigoBarras.h"
#include "PintorEtiqueta.h"

// The label as printed: its picture and what its barcodes read, compared with
// the box's number. A label whose barcodes do not read as its number is
// framed in red. Usable on any thread once the application exists.

// The label's bytes as the printer takes them: ZPL is drawn, any other text
// shown as its lines (UTF-8, or Latin-1 when it is not UTF-8).
EtiquetaDesenhada DesenharEtiqueta(const QByteArray& texto);

struct RetratoEtiqueta {
    QImage imagem;
    ConferenciaEtiqueta conferencia;
    qsizetype codigosDesenhados = 0;
};

RetratoEtiqueta RetratarEtiqueta(const QByteArray& texto, const QString& numeroCaixa);

// Frames the picture and the barcodes' places in red.
void MarcarNaoConfere(QImage& imagem, const QList<CodigoDesenhado>& codigos);
