/*
 * Lays out each element of a label as a Peca in its own unrotated coordinates, computes the
 * transform that places it, and paints once all are placed. The two passes are needed because the
 * picture's size may depend on the area the fields occupy together. Along the way the texts and
 * barcodes are recorded with their areas on the picture. Plain text takes a shorter path, line by
 * line, with the same font and the same white image.
 */
#include "PintorEtiqueta.h"

#include "CodigoBarrasZint.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>
#include <algorithm>
#include <functional>

namespace {

constexpr int kMargem = 16;
constexpr int kAlturaTextoSimples = 24;
constexpr int kMaxLinhasTextoSimples = 400;

// The condensed sans font whose line (ascent and descent) is `altura` dots.
QFont fonteCondensada(int altura)
{
    QFont fonte;
    fonte.setFamilies({QStringLiteral("DejaVu Sans Condensed"), QStringLiteral("Nimbus Sans Narrow"),
                       QStringLiteral("Liberation Sans Narrow"), QStringLiteral("DejaVu Sans")});
    fonte.setBold(true);
    fonte.setPixelSize(100);
    // Measured once, at 100 pixels, and shared by later calls, as the ratio of line height to
    // pixel size belongs to the font. With a ratio of 1.25, a height of 100 dots gives a pixel
    // size of 80. The floor of 0.5 keeps the division below from blowing up on empty metrics.
    static const double linhaPorPixel = [&] {
        const QFontMetricsF m(fonte);
        return std::max(0.5, (m.ascent() + m.descent()) / 100.0);
    }();
    fonte.setPixelSize(std::max(1, int(altura / linhaPorPixel + 0.5)));
    return fonte;
}

int graus(Orientacao o)
{
    // Degrees as QTransform::rotate takes them: clockwise on the picture, whose y axis points
    // down.
    switch (o) {
    case Orientacao::Normal: return 0;
    case Orientacao::Rotacionada: return 90;
    case Orientacao::Invertida: return 180;
    case Orientacao::Baixo: return 270;
    }
    return 0;
}

// One field laid out in its own coordinates, before rotation.
struct Peca {
    // The unrotated cell, from which the rotated corner and the occupied area are computed.
    QSizeF tamanho;
    QPointF ancora;   // the point ^FT puts at the field's origin
    // Runs after the function that built it has returned, so it must capture by value. It draws in
    // the piece's own coordinates; the caller has already set the transform.
    std::function<void(QPainter&, const QColor&)> pintar;
};

// Lines of a field block: paragraphs at "\&", words wrapped at the width.
QStringList quebrarLinhas(const QString& texto, const QFontMetricsF& m, double escalaX, double largura)
{
    QStringList linhas;
    for (const QString& paragrafo : texto.split(QStringLiteral("\\&"))) {
        QString linha;
        for (const QString& palavra : paragrafo.split(u' ')) {
            const QString tentativa = linha.isEmpty() ? palavra : linha + u' ' + palavra;
            // A line's first word is accepted without measuring, so a word wider than the block
            // stays whole on a line of its own instead of looping or being cut.
            if (!linha.isEmpty() && m.horizontalAdvance(tentativa) * escalaX > largura) {
                linhas << linha;
                linha = palavra;
            } else {
                linha = tentativa;
            }
        }
        // Closes the paragraph even when it is empty, so two "\&" in a row leave a blank line.
        linhas << linha;
    }
    return linhas;
}

Peca pecaTexto(const CampoTexto& campo, const QString& texto)
{
    const int altura = std::clamp(campo.altura, 1, kMaxLadoImagem);
    const QFont fonte = fonteCondensada(altura);
    const QFontMetricsF m(fonte);
    // Character width relative to height: 15 wide by 30 high squeezes the text to 0.5. A width of
    // 0 keeps the font's natural proportions.
    const double escalaX = campo.largura > 0 ? std::clamp(double(campo.largura) / altura, 0.1, 10.0) : 1.0;
    const bool bloco = campo.larguraBloco > 0;
    QStringList linhas = bloco ? quebrarLinhas(texto, m, escalaX, campo.larguraBloco) : QStringList{texto};
    // Lines past the block's limit are dropped, but at least one is kept, because the size below
    // counts on it.
    if (linhas.size() > campo.linhas)
        linhas = linhas.mid(0, std::max(1, campo.linhas));
    double larguraTexto = 0;
    QList<double> larguras;
    for (const QString& l : linhas) {
        larguras << m.horizontalAdvance(l) * escalaX;
        larguraTexto = std::max(larguraTexto, larguras.last());
    }
    const double passo = altura + (bloco ? campo.espacoLinhas : 0);
    const double largura = bloco ? campo.larguraBloco : larguraTexto;
    Peca p;
    // The last line adds its height without the extra spacing: three lines of 30 with 5 between
    // them take 35 * 2 + 30 = 100 dots.
    p.tamanho = QSizeF(largura, std::max(1.0, passo * double(linhas.size() - 1) + altura));
    // The baseline of the first line, at its left end.
    p.ancora = QPointF(0, m.ascent());
    p.pintar = [=](QPainter& painter, const QColor& tinta) {
        painter.setFont(fonte);
        painter.setPen(tinta);
        painter.scale(escalaX, 1);
        for (qsizetype i = 0; i < linhas.size(); ++i) {
            double x = 0;
            if (campo.justificacao == 'C')
                x = (largura - larguras.at(i)) / 2;
            else if (campo.justificacao == 'R')
                x = largura - larguras.at(i);
            // The painter is scaled in x, so an offset in dots is divided by the scale first: at
            // 0.5, 40 dots are drawn at 80. Outside a block the width equals the single line's
            // own, so justification shifts nothing.
            painter.drawText(QPointF(x / escalaX, passo * double(i) + m.ascent()), linhas.at(i));
        }
    };
    return p;
}

Peca pecaCodigo(const CampoCodigo& pedido, CodigoDesenhado& desenhado, QRectF& barras)
{
    CampoCodigo campo = pedido;
    campo.altura = std::clamp(campo.altura, 1, kMaxLadoImagem);
    const SimboloCodigo simbolo = GerarSimbolo(campo);
    // The reason goes to the caller's record, and the piece is still built, so one bad barcode
    // does not stop the label.
    desenhado.erro = simbolo.erro;
    const bool legivel = campo.interpretacao && !simbolo.legivel.isEmpty();
    // The human-readable line's cell grows with the bars' module.
    const int alturaLegivel = legivel ? std::clamp(8 * campo.modulo + 6, 14, 90) : 0;
    // With modulo 2 the text cell is 8 * 2 + 6 = 22 dots and the gap 4. Both are 0 without the
    // readable line, so the bars alone make up the height.
    const int vao = legivel ? campo.modulo + 2 : 0;
    const double topoBarras = legivel && campo.interpretacaoAcima ? alturaLegivel + vao : 0;
    const QSizeF tamanhoBarras = simbolo.tamanho;
    // The bars without the readable line, in the piece's coordinates; the caller maps this to the
    // picture for the reported area.
    barras = QRectF(QPointF(0, topoBarras), tamanhoBarras);
    const double topoLegivel = campo.interpretacaoAcima ? 0 : tamanhoBarras.height() + vao;
    const QFont fonte = fonteCondensada(std::max(1, alturaLegivel));
    const QFontMetricsF m(fonte);
    Peca p;
    p.tamanho = QSizeF(std::max(tamanhoBarras.width(), legivel ? m.horizontalAdvance(simbolo.legivel) : 0.0),
                       tamanhoBarras.height() + alturaLegivel + vao);
    // The anchor is the foot of the bars, not of the text below them, so ^FT places the bars alike
    // with or without that text.
    p.ancora = QPointF(0, topoBarras + tamanhoBarras.height());
    p.pintar = [=, barrasSimbolo = simbolo.barras, texto = simbolo.legivel](QPainter& painter, const QColor& tinta) {
        for (const QRect& r : barrasSimbolo)
            painter.fillRect(r.translated(0, int(topoBarras)), tinta);
        if (legivel) {
            painter.setFont(fonte);
            painter.setPen(tinta);
            painter.drawText(QPointF((tamanhoBarras.width() - m.horizontalAdvance(texto)) / 2, topoLegivel + m.ascent()),
                             texto);
        }
    };
    return p;
}

Peca pecaCaixa(const CampoCaixa& c)
{
    const int largura = std::min(c.largura, kMaxLadoImagem);
    const int altura = std::min(c.altura, kMaxLadoImagem);
    // A border thicker than the shorter side is cut to it, which makes the box solid.
    const int espessura = std::min(c.espessura, std::min(largura, altura));
    Peca p;
    p.tamanho = QSizeF(largura, altura);
    p.ancora = QPointF(0, altura);
    p.pintar = [=](QPainter& painter, const QColor& tinta) {
        // A white box swaps the ink. When reversed, the ink is white and becomes black, which
        // leaves the dots below unchanged in difference mode.
        const QColor cor = c.branca ? (tinta == Qt::black ? QColor(Qt::white) : QColor(Qt::black)) : tinta;
        if (c.arredondamento > 0) {
            // Rounding counts in eighths of half the shorter side: an 80 by 40 box with 4 gets a
            // radius of 20 * 4 / 8 = 10.
            const double raio = std::min(largura, altura) / 2.0 * c.arredondamento / 8.0;
            QPainterPath borda;
            borda.addRoundedRect(QRectF(0, 0, largura, altura), raio, raio);
            // The hole is cut only if the borders leave room between them. Its radius shrinks by
            // the thickness so the border stays even around the corners.
            if (espessura * 2 < std::min(largura, altura)) {
                QPainterPath dentro;
                dentro.addRoundedRect(QRectF(espessura, espessura, largura - 2 * espessura, altura - 2 * espessura),
                                      std::max(0.0, raio - espessura), std::max(0.0, raio - espessura));
                borda = borda.subtracted(dentro);
            }
            painter.fillPath(borda, cor);
            return;
        }
        // Four strips that never overlap, so a reversed box inverts each dot once.
        if (espessura * 2 >= std::min(largura, altura)) {
            painter.fillRect(QRect(0, 0, largura, altura), cor);
            return;
        }
        painter.fillRect(QRect(0, 0, largura, espessura), cor);
        painter.fillRect(QRect(0, altura - espessura, largura, espessura), cor);
        painter.fillRect(QRect(0, espessura, espessura, altura - 2 * espessura), cor);
        painter.fillRect(QRect(largura - espessura, espessura, espessura, altura - 2 * espessura), cor);
    };
    return p;
}

// From the field's own coordinates to the label's: ^FO puts the rotated
// field's top-left corner at the origin, ^FT its anchor.
QTransform posicionar(const ElementoEtiqueta& e, const Peca& p)
{
    QTransform giro;
    giro.rotate(graus(e.orientacao));
    // QTransform products apply from left to right: the anchor moves to zero, the rotation turns
    // around it, and then it moves to the origin. The anchor therefore lands on the origin at any
    // angle.
    if (e.pelaBase)
        return QTransform::fromTranslate(-p.ancora.x(), -p.ancora.y()) * giro
               * QTransform::fromTranslate(e.origem.x(), e.origem.y());
    // Rotation can push the cell to negative coordinates: 100 by 30 turned by 90 degrees spans x
    // from -30 to 0, so the shift adds 30 to bring its left edge to the origin.
    const QRectF girado = giro.mapRect(QRectF(QPointF(0, 0), p.tamanho));
    return giro * QTransform::fromTranslate(e.origem.x() - girado.left(), e.origem.y() - girado.top());
}

QImage imagemBranca(int largura, int altura)
{
    // At least one pixel a side, so that a painter can open on it; what lies past the upper limit
    // is cropped.
    QImage imagem(std::clamp(largura, 1, kMaxLadoImagem), std::clamp(altura, 1, kMaxLadoImagem), QImage::Format_RGB32);
    imagem.fill(Qt::white);
    return imagem;
}

} // namespace

EtiquetaDesenhada PintarEtiqueta(const DesenhoEtiqueta& desenho)
{
    EtiquetaDesenhada saida;
    // Holds a laid-out piece until the picture exists.
    struct Posicionada {
        Peca peca;
        QTransform transformacao;
        bool reverso;
    };
    QList<Posicionada> pecas;
    QRectF ocupado;
    for (const ElementoEtiqueta& e : desenho.elementos) {
        Peca peca;
        QRectF barras;
        qsizetype codigo = -1;
        if (const auto* t = std::get_if<CampoTexto>(&e.campo)) {
            peca = pecaTexto(*t, t->texto);
        } else if (const auto* c = std::get_if<CampoCodigo>(&e.campo)) {
            CodigoDesenhado d{c->simbologia, c->dados, {}, {}};
            peca = pecaCodigo(*c, d, barras);
            // Recorded even when it failed, so the caller gets the error text.
            saida.codigos << d;
            codigo = saida.codigos.size() - 1;
        } else {
            peca = pecaCaixa(std::get<CampoCaixa>(e.campo));
        }
        const QTransform t = posicionar(e, peca);
        const QRectF area = t.mapRect(QRectF(QPointF(0, 0), peca.tamanho));
        ocupado = ocupado.united(area);
        // A barcode with an error keeps its empty area, and falls through the text branch without
        // being recorded there.
        if (codigo >= 0 && saida.codigos.at(codigo).erro.isEmpty())
            saida.codigos[codigo].area = t.mapRect(barras).toAlignedRect();
        else if (const auto* t2 = std::get_if<CampoTexto>(&e.campo))
            saida.textos << TextoDesenhado{t2->texto, area.toAlignedRect()};
        pecas << Posicionada{std::move(peca), t, e.reverso};
    }
    // A size the label gives wins, even if fields reach past it. Otherwise a right edge at 250.4
    // gives 250 + 16 = 266.
    const int largura = desenho.largura > 0 ? desenho.largura : int(ocupado.right()) + kMargem;
    const int altura = desenho.altura > 0 ? desenho.altura : int(ocupado.bottom()) + kMargem;
    saida.imagem = imagemBranca(largura, altura);
    QPainter painter(&saida.imagem);
    // Painted in the label's order, which matters for reversed fields: they invert only what was
    // drawn before them.
    for (const Posicionada& p : pecas) {
        // Restoring after each piece undoes its transform, its composition mode and the horizontal
        // scale that text applies.
        painter.save();
        painter.setTransform(p.transformacao);
        // A reversed field inverts what lies below it: white ink by difference.
        if (p.reverso)
            painter.setCompositionMode(QPainter::CompositionMode_Difference);
        p.peca.pintar(painter, p.reverso ? QColor(Qt::white) : QColor(Qt::black));
        painter.restore();
    }
    return saida;
}

EtiquetaDesenhada PintarTexto(const QString& texto)
{
    // Dropping the carriage returns makes CRLF and LF endings split alike.
    QStringList linhas = QString(texto).remove(u'\r').split(u'\n');
    // Only trailing blank lines go; those in between keep their place. A text with nothing else
    // yields a blank 32 by 32 picture.
    while (!linhas.isEmpty() && linhas.last().trimmed().isEmpty())
        linhas.removeLast();
    if (linhas.size() > kMaxLinhasTextoSimples)
        linhas.resize(kMaxLinhasTextoSimples);
    const QFont fonte = fonteCondensada(kAlturaTextoSimples);
    const QFontMetricsF m(fonte);
    EtiquetaDesenhada saida;
    double largura = 0;
    for (qsizetype i = 0; i < linhas.size(); ++i) {
        const double l = m.horizontalAdvance(linhas.at(i));
        largura = std::max(largura, l);
        saida.textos << TextoDesenhado{linhas.at(i), QRectF(kMargem, kMargem + double(i) * kAlturaTextoSimples, l,
                                                             kAlturaTextoSimples).toAlignedRect()};
    }
    // The width is known only once each line is measured, so drawing takes a second loop. Three
    // lines give a height of 3 * 24 + 32 = 104.
    saida.imagem = imagemBranca(int(largura) + 2 * kMargem, int(linhas.size()) * kAlturaTextoSimples + 2 * kMargem);
    QPainter painter(&saida.imagem);
    painter.setFont(fonte);
    painter.setPen(Qt::black);
    for (qsizetype i = 0; i < linhas.size(); ++i)
        painter.drawText(QPointF(kMargem, kMargem + double(i) * kAlturaTextoSimples + m.ascent()), linhas.at(i));
    return saida;
}
