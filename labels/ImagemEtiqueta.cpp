/*
 * Draws label bytes as a picture, then reads the barcodes back from that picture to compare them
 * with the box number, marking a mismatch in red.
 */
#include "ImagemEtiqueta.h"

#include "LeitorZpl.h"

#include <QPainter>
#include <QStringDecoder>

EtiquetaDesenhada DesenharEtiqueta(const QByteArray& texto)
{
    if (EhZpl(texto))
        return PintarEtiqueta(LerZpl(texto));
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString linhas = utf8(texto);
    if (utf8.hasError())
        linhas = QString::fromLatin1(texto);
    return PintarTexto(linhas);
}

RetratoEtiqueta RetratarEtiqueta(const QByteArray& texto, const QString& numeroCaixa)
{
    EtiquetaDesenhada desenho = DesenharEtiqueta(texto);
    RetratoEtiqueta retrato;
    retrato.codigosDesenhados = desenho.codigos.size();
    retrato.conferencia = ConferirNumeroCaixa(LerCodigosBarras(desenho.imagem, desenho.codigos.size()),
                                                 desenho.codigos.size(), numeroCaixa);
    // The frame comes after the reading, so its lines cannot disturb the barcodes being read.
    if (retrato.conferencia.resultado == ResultadoConferencia::NaoConfere)
        MarcarNaoConfere(desenho.imagem, desenho.codigos);
    retrato.imagem = std::move(desenho.imagem);
    return retrato;
}

void MarcarNaoConfere(QImage& imagem, const QList<CodigoDesenhado>& codigos)
{
    QPainter painter(&imagem);
    // A 800 by 600 picture gets 600 / 60 = 10 dots; small ones keep 4.
    const int espessura = std::max(4, std::min(imagem.width(), imagem.height()) / 60);
    QPen caneta(Qt::red, espessura);
    caneta.setJoinStyle(Qt::MiterJoin);
    painter.setPen(caneta);
    painter.setBrush(Qt::NoBrush);
    // The pen straddles the rectangle's edge, so half its width inwards keeps the whole stroke
    // inside the picture.
    painter.drawRect(QRectF(imagem.rect()).adjusted(espessura / 2.0, espessura / 2.0, -espessura / 2.0, -espessura / 2.0));
    for (const CodigoDesenhado& c : codigos)
        if (!c.area.isEmpty())
            painter.drawRect(c.area.adjusted(-espessura, -espessura, espessura, espessura));
}
