#include "CaixasLinha.h"

#include <QFile>

#include <stdexcept>

namespace {
// Never cut: a value wider than its field shows as a longer text, not as another number.
QString digitos(qint64 valor, int largura)
{
    return QString::number(valor).rightJustified(largura, QLatin1Char('0'));
}

// Five characters: two decimals while they fit, fewer for heavier boxes.
QString quilos(int gramas)
{
    QString texto;
    for (int casas = 2; casas >= 0; --casas) {
        texto = QString::number(gramas / 1000.0, 'f', casas);
        if (texto.size() <= 5)
            break;
    }
    return texto.rightJustified(5, QLatin1Char('0'), true);
}
} // namespace

QString mensagemCaixa(qint64 produto, qint64 idCaixa, int pecas, int gramas)
{
    return digitos(produto, 9) + digitos(idCaixa, 10) + QStringLiteral("R10") + digitos(pecas, 2)
        + QLatin1Char('%') + digitos(gramas, 6) + QLatin1Char('g');
}

QStringList gerarMensagens(const GeracaoCaixas& geracao)
{
    QStringList mensagens;
    for (int i = 0; i < geracao.quantidade; ++i)
        mensagens << mensagemCaixa(geracao.produto, geracao.primeiroId + i, geracao.pecas, geracao.gramas);
    return mensagens;
}

QString textoQuelmark(const QString& idAlfa, qint64 produto, int pecas, int gramas)
{
    return QStringLiteral("01") + idAlfa.left(7).rightJustified(7, QLatin1Char('0')) + QLatin1Char(';')
        + digitos(produto, 6) + digitos(pecas, 3) + QLatin1Char(';') + quilos(gramas);
}

QString textoQuelmarkNaoLido(qint64 produto, int pecas, int gramas)
{
    return QStringLiteral("01NO LEIDO") + digitos(produto, 6) + digitos(pecas, 3) + QLatin1Char(';')
        + quilos(gramas);
}

QStringList gerarTextosQuelmark(const GeracaoCaixas& geracao, int naoLidoACada)
{
    QStringList textos;
    for (int i = 0; i < geracao.quantidade; ++i) {
        if (naoLidoACada > 0 && (i + 1) % naoLidoACada == 0)
            textos << textoQuelmarkNaoLido(geracao.produto, geracao.pecas, geracao.gramas);
        else
            textos << textoQuelmark(digitos(geracao.primeiroId + i, 7), geracao.produto, geracao.pecas,
                                    geracao.gramas);
    }
    return textos;
}

QStringList lerArquivoCaixas(const QString& caminho)
{
    QFile arquivo(caminho);
    if (!arquivo.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + caminho.toStdString() + ": " + arquivo.errorString().toStdString());
    QStringList caixas;
    // The line's texts are 8-bit; the file holds them as UTF-8.
    for (QString linha : QString::fromUtf8(arquivo.readAll()).split(QLatin1Char('\n'))) {
        if (linha.endsWith(QLatin1Char('\r')))
            linha.chop(1);
        if (!linha.trimmed().isEmpty() && !linha.startsWith(QLatin1Char('#')))
            caixas << linha;
    }
    return caixas;
}
