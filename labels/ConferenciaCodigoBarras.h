#pragma once
#include <QImage>
#include <QList>
#include <QString>

// Reads a label's picture back as a scanner would (the zbar library) and
// compares what its barcodes say with the box's number. A plain function of
// its arguments, usable on any thread.

struct CodigoLido {
    QString tipo;    // zbar's name of the symbology: CODE-128, EAN-13, UPC-A, I2/5, CODE-39, QR-Code
    QString dados;
};

// Every barcode the picture holds that reads, in zbar's order. A quick pass
// looks at every third line; when it reads fewer than `esperados` codes (the
// barcodes drawn), a pass over every line follows.
QList<CodigoLido> LerCodigosBarras(const QImage& imagem, qsizetype esperados = 1);

// Whether a code read says the box's number: its very text, or with what the
// symbology adds to the number (the check digit EAN-13 ends with, the zero
// 2 of 5 puts before an odd count of digits, zeros EAN-13 pads with; an
// EAN-13 that starts with 0 reads as UPC-A).
bool CodigoConfereNumero(const CodigoLido& lido, const QString& numeroCaixa);

enum class ResultadoConferencia {
    Confere,      // a barcode reads as the box's number
    NaoConfere,   // the label has barcodes and none reads as the number
    SemCodigo,    // the label draws no barcode: nothing to compare
};

struct ConferenciaEtiqueta {
    ResultadoConferencia resultado = ResultadoConferencia::SemCodigo;
    QList<CodigoLido> lidos;
};

// `codigosDesenhados`: how many barcode fields the label has.
ConferenciaEtiqueta ConferirNumeroCaixa(const QList<CodigoLido>& lidos, qsizetype codigosDesenhados,
                                        const QString& numeroCaixa);
