#include "ConferenciaCodigoBarras.h"

#include <zbar.h>

#include <memory>

// zbar's C interface, compiled as C++, lives in its namespace.
using namespace zbar;

namespace {

constexpr int kEspacoLinhas = 3;

struct ApagarScanner {
    void operator()(zbar_image_scanner_t* s) const { zbar_image_scanner_destroy(s); }
};
struct ApagarImagem {
    void operator()(zbar_image_t* i) const { zbar_image_destroy(i); }
};

} // namespace

namespace {

// One pass of the scanner over the grey dots, every `espaco` rows and columns.
QList<CodigoLido> lerPassada(const QByteArray& pontos, int largura, int altura, int espaco)
{
    QList<CodigoLido> lidos;
    std::unique_ptr<zbar_image_scanner_t, ApagarScanner> scanner(zbar_image_scanner_create());
    std::unique_ptr<zbar_image_t, ApagarImagem> quadro(zbar_image_create());
    if (!scanner || !quadro)
        return lidos;
    // Only the symbologies labels draw: the others find codes in the edges
    // of letters (and zbar leaks memory on some of those partial reads). An
    // EAN-13 stays an EAN-13 even when it starts with 0, as it was drawn.
    zbar_image_scanner_set_config(scanner.get(), ZBAR_NONE, ZBAR_CFG_ENABLE, 0);
    for (const zbar_symbol_type_t tipo : {ZBAR_CODE128, ZBAR_EAN13, ZBAR_I25, ZBAR_CODE39, ZBAR_QRCODE})
        zbar_image_scanner_set_config(scanner.get(), tipo, ZBAR_CFG_ENABLE, 1);
    // A box number may be shorter than what 2 of 5 reads by default.
    zbar_image_scanner_set_config(scanner.get(), ZBAR_I25, ZBAR_CFG_MIN_LEN, 2);
    zbar_image_scanner_set_config(scanner.get(), ZBAR_NONE, ZBAR_CFG_X_DENSITY, espaco);
    zbar_image_scanner_set_config(scanner.get(), ZBAR_NONE, ZBAR_CFG_Y_DENSITY, espaco);
    zbar_image_set_format(quadro.get(), zbar_fourcc('Y', '8', '0', '0'));
    zbar_image_set_size(quadro.get(), unsigned(largura), unsigned(altura));
    zbar_image_set_data(quadro.get(), pontos.constData(), unsigned(pontos.size()), nullptr);
    if (zbar_scan_image(scanner.get(), quadro.get()) <= 0)
        return lidos;
    for (const zbar_symbol_t* s = zbar_image_first_symbol(quadro.get()); s; s = zbar_symbol_next(s))
        lidos << CodigoLido{QString::fromUtf8(zbar_get_symbol_name(zbar_symbol_get_type(s))),
                            QString::fromUtf8(zbar_symbol_get_data(s), int(zbar_symbol_get_data_length(s)))};
    return lidos;
}

} // namespace

QList<CodigoLido> LerCodigosBarras(const QImage& imagem, qsizetype esperados)
{
    if (imagem.isNull())
        return {};
    // zbar reads 8-bit grey ("Y800") rows without padding.
    const QImage cinza = imagem.convertToFormat(QImage::Format_Grayscale8);
    QByteArray pontos;
    if (cinza.bytesPerLine() == cinza.width()) {
        pontos = QByteArray::fromRawData(reinterpret_cast<const char*>(cinza.constBits()), cinza.sizeInBytes());
    } else {
        pontos.reserve(qsizetype(cinza.width()) * cinza.height());
        for (int y = 0; y < cinza.height(); ++y)
            pontos.append(reinterpret_cast<const char*>(cinza.constScanLine(y)), cinza.width());
    }
    // Every third row and column reads a label's bars in a third of the
    // time; tiny QR modules need every line, looked at only when missed.
    QList<CodigoLido> lidos = lerPassada(pontos, cinza.width(), cinza.height(), kEspacoLinhas);
    if (lidos.size() < esperados)
        lidos = lerPassada(pontos, cinza.width(), cinza.height(), 1);
    return lidos;
}

bool CodigoConfereNumero(const CodigoLido& lido, const QString& numeroCaixa)
{
    const QString numero = numeroCaixa.trimmed();
    if (numero.isEmpty())
        return false;
    if (lido.dados == numero)
        return true;
    if (lido.tipo == u"I2/5")
        return lido.dados == u'0' + numero;
    // An EAN-13 that starts with 0 reads as UPC-A without that 0.
    const QString ean = lido.tipo == u"UPC-A" ? u'0' + lido.dados : lido.tipo == u"EAN-13" ? lido.dados : QString();
    if (ean.size() == 13 && numero.size() <= 12)
        return ean.chopped(1) == numero.rightJustified(12, u'0');
    return false;
}

ConferenciaEtiqueta ConferirNumeroCaixa(const QList<CodigoLido>& lidos, qsizetype codigosDesenhados,
                                        const QString& numeroCaixa)
{
    ConferenciaEtiqueta c;
    c.lidos = lidos;
    if (codigosDesenhados == 0 && lidos.isEmpty())
        return c;
    c.resultado = ResultadoConferencia::NaoConfere;
    for (const CodigoLido& l : lidos)
        if (CodigoConfereNumero(l, numeroCaixa))
            c.resultado = ResultadoConferencia::Confere;
    return c;
}
