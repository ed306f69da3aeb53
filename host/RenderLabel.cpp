/*
 * Draws a label file into an image, reports on it as text and saves it as PNG. The report holds
 * two views of the barcodes: those the drawing step took from the label, and those a reader then
 * finds in the finished image, so a code that was drawn but can't be read shows up as a
 * difference.
 */
#include "RenderLabel.h"

#include "ImagemEtiqueta.h"
#include "LeitorZpl.h"

#include <QFile>
#include <QImageWriter>
#include <QTextStream>

namespace {

// Without a default case, compilers can warn when a new enumerator isn't handled; a value outside
// the list gives an empty name.
QString symbologyName(Simbologia s)
{
    switch (s) {
    case Simbologia::Code128: return QStringLiteral("Code 128");
    case Simbologia::Ean13: return QStringLiteral("EAN-13");
    case Simbologia::Intercalado2de5: return QStringLiteral("Interleaved 2 of 5");
    case Simbologia::Code39: return QStringLiteral("Code 39");
    case Simbologia::QrCode: return QStringLiteral("QR Code");
    }
    return {};
}

} // namespace

int renderLabel(const QString& input, const QString& output, QTextStream& out, QTextStream& errors)
{
    QFile file(input);
    if (!file.open(QIODevice::ReadOnly)) {
        errors << "station-host: cannot read the label " << input << ": " << file.errorString() << Qt::endl;
        return 7;
    }
    const QByteArray label = file.readAll();
    const EtiquetaDesenhada drawn = DesenharEtiqueta(label);
    out << "label: " << input << (EhZpl(label) ? " (ZPL)" : " (text)") << ", " << drawn.imagem.width() << " x "
        << drawn.imagem.height() << " dots" << Qt::endl;
    for (const CodigoDesenhado& code : drawn.codigos) {
        out << "barcode " << symbologyName(code.simbologia) << ": " << code.dados;
        if (!code.erro.isEmpty())
            out << " (not drawn: " << code.erro << ")";
        out << Qt::endl;
    }
    // This reads the pixels, not the label's text. What it finds doesn't change the exit code.
    const QList<CodigoLido> read = LerCodigosBarras(drawn.imagem, drawn.codigos.size());
    for (const CodigoLido& code : read)
        out << "read " << code.tipo << ": " << code.dados << Qt::endl;
    if (read.isEmpty())
        out << "no barcode read" << Qt::endl;
    // The format is fixed to PNG whatever the output name's extension. The report is already out
    // by now, so it stands even when saving fails with 8.
    QImageWriter writer(output, "png");
    if (!writer.write(drawn.imagem)) {
        errors << "station-host: cannot write the picture " << output << ": " << writer.errorString() << Qt::endl;
        return 8;
    }
    out << "picture saved: " << output << Qt::endl;
    return 0;
}
