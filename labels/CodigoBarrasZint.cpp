/*
 * Turns one barcode field into rectangles in whole printer dots. GerarSimbolo has zint encode the
 * data into a vector measured in modules, then scales every rectangle of it. Horizontal positions
 * go through Escala, which rebuilds narrow and wide elements for Code 39 and 2 of 5; heights are
 * scaled separately. A failure comes back as text in erro, with no bars.
 */
#include "CodigoBarrasZint.h"

#include <zint.h>

#include <QMap>
#include <algorithm>
#include <cmath>
#include <memory>

namespace {

struct ApagarSimbolo {
    void operator()(zint_symbol* s) const { ZBarcode_Delete(s); }
};

int simbologiaZint(Simbologia s)
{
    switch (s) {
    case Simbologia::Code128: return BARCODE_CODE128;
    case Simbologia::Ean13: return BARCODE_EANX;
    case Simbologia::Intercalado2de5: return BARCODE_C25INTER;
    case Simbologia::Code39: return BARCODE_CODE39;
    case Simbologia::QrCode: return BARCODE_QRCODE;
    }
    return BARCODE_CODE128;
}

// Leaves the check digit to zint by passing twelve characters: "123" becomes "000000000123", and a
// thirteenth digit is cut. Empty data becomes twelve zeros, so the "sem dados" test in
// GerarSimbolo does not stop an empty EAN-13.
QString dadosEan13(const QString& dados)
{
    QString digitos = dados.trimmed();
    if (digitos.size() > 12)
        digitos.truncate(12);
    return digitos.rightJustified(12, u'0');
}

// Positions along the symbol in dots: zint draws Code 39 and 2 of 5 with
// narrow and wide elements at its own ratio, the label asks for its own.
class Escala {
public:
    Escala(const zint_vector& vetor, const CampoCodigo& campo)
        : m_modulo(campo.modulo)
    {
        // An empty m_posicoes makes x() simply multiply by the module.
        if (campo.simbologia != Simbologia::Code39 && campo.simbologia != Simbologia::Intercalado2de5)
            return;
        // With every edge sorted and listed once, the gap between two neighbours is exactly one
        // bar or one space.
        QList<float> bordas{0.0f, vetor.width};
        for (const zint_vector_rect* r = vetor.rectangles; r; r = r->next)
            bordas << r->x << r->x + r->width;
        std::sort(bordas.begin(), bordas.end());
        bordas.erase(std::unique(bordas.begin(), bordas.end()), bordas.end());
        float estreito = vetor.width;
        for (qsizetype i = 1; i < bordas.size(); ++i)
            estreito = std::min(estreito, bordas.at(i) - bordas.at(i - 1));
        if (estreito <= 0)
            return;
        const int largo = int(std::lround(campo.razao * campo.modulo));
        int posicao = 0;
        m_posicoes.insert(bordas.first(), 0);
        for (qsizetype i = 1; i < bordas.size(); ++i) {
            const float elemento = bordas.at(i) - bordas.at(i - 1);
            // Over 1.25 times the narrowest counts as wide. With modulo 3 and razao 2.5, largo is
            // 8, so narrow, wide, narrow end at 3, 11 and 14. Summing whole dots keeps equal
            // elements equal.
            posicao += elemento > estreito * 1.25f ? largo : m_modulo;
            m_posicoes.insert(bordas.at(i), posicao);
        }
    }

    int x(float modulos) const
    {
        // The lookup needs the exact float stored as an edge; another value would give 0. Callers
        // therefore pass r->x, r->x + r->width or the vector's width.
        return m_posicoes.isEmpty() ? int(std::lround(modulos * m_modulo)) : m_posicoes.value(modulos);
    }

private:
    int m_modulo;
    QMap<float, int> m_posicoes;
};

} // namespace

SimboloCodigo GerarSimbolo(const CampoCodigo& campo)
{
    SimboloCodigo saida;
    std::unique_ptr<zint_symbol, ApagarSimbolo> simbolo(ZBarcode_Create());
    if (!simbolo) {
        saida.erro = QStringLiteral("sem memória");
        return saida;
    }
    zint_symbol& s = *simbolo;
    s.symbology = simbologiaZint(campo.simbologia);
    // Half scale: the vector output counts in modules.
    s.scale = 0.5f;
    s.show_hrt = 0;
    s.output_options = BARCODE_NO_QUIET_ZONES;
    // zint takes the height in modules: 80 dots at modulo 2 ask for 40. The lower limit of 1
    // prevents a division by zero.
    s.height = float(std::max(1, campo.altura)) / float(std::max(1, campo.modulo));
    s.input_mode = UNICODE_MODE;
    if (campo.simbologia == Simbologia::QrCode)
        s.option_1 = campo.correcaoQr;
    else if (campo.digitoVerificacao)
        s.option_2 = 1;
    const QString dados = campo.simbologia == Simbologia::Ean13 ? dadosEan13(campo.dados) : campo.dados;
    const QByteArray bytes = dados.toUtf8();
    if (bytes.isEmpty()) {
        saida.erro = QStringLiteral("sem dados");
        return saida;
    }
    int resultado = ZBarcode_Encode(&s, reinterpret_cast<const unsigned char*>(bytes.constData()), int(bytes.size()));
    // Codes below ZINT_ERROR are warnings and still leave a usable symbol.
    if (resultado < ZINT_ERROR)
        resultado = ZBarcode_Buffer_Vector(&s, 0);
    if (resultado >= ZINT_ERROR || !s.vector) {
        saida.erro = QString::fromUtf8(s.errtxt);
        return saida;
    }
    saida.legivel = campo.simbologia == Simbologia::QrCode ? QString() : QString::fromUtf8(reinterpret_cast<const char*>(s.text));
    const Escala escala(*s.vector, campo);
    // Linear symbols are as high as the field asks; QR modules are square.
    const double alturaModulo = campo.simbologia == Simbologia::QrCode ? campo.modulo : double(campo.altura) / s.height;
    for (const zint_vector_rect* r = s.vector->rectangles; r; r = r->next) {
        const int x0 = escala.x(r->x);
        const int x1 = escala.x(r->x + r->width);
        const int y0 = int(std::lround(r->y * alturaModulo));
        const int y1 = int(std::lround((r->y + r->height) * alturaModulo));
        // Rectangles that round to no width or height are dropped.
        if (x1 > x0 && y1 > y0)
            saida.barras << QRect(x0, y0, x1 - x0, y1 - y0);
    }
    saida.tamanho = QSize(escala.x(s.vector->width), int(std::lround(s.vector->height * alturaModulo)));
    return saida;
}
