#include "ProtocoloBalanca.h"

#include <cmath>

QByteArray campoPeso(const ProtocoloBalanca& protocolo, double peso)
{
    const int decimais = qMax(0, protocolo.decimais);
    const qint64 unidades = qint64(std::llround(std::fabs(peso) * std::pow(10.0, decimais)));
    QByteArray digitos = QByteArray::number(unidades).rightJustified(decimais + 1, '0');
    if (protocolo.ponto && decimais > 0)
        digitos.insert(digitos.size() - decimais, '.');
    const qsizetype largura = qMax(0, protocolo.tamanhoPeso);
    return digitos.size() >= largura ? digitos.right(largura) : digitos.rightJustified(largura, '0');
}

QByteArray conteudoQuadro(const ProtocoloBalanca& protocolo, double peso, bool estavel)
{
    QByteArray quadro(qMax(0, protocolo.tamanho), protocolo.preenchimento.toLatin1());
    auto colocar = [&quadro](int posicao, const QByteArray& texto) {
        for (qsizetype i = 0; i < texto.size(); ++i) {
            const qsizetype indice = posicao - 1 + i;
            if (indice >= 0 && indice < quadro.size())
                quadro[indice] = texto[i];
        }
    };
    const QByteArray unidade = protocolo.unidade.toLatin1();
    colocar(int(quadro.size() - unidade.size() + 1), unidade);
    colocar(protocolo.posicaoPeso, campoPeso(protocolo, peso));
    if (protocolo.posicaoEstabilidade > 0)
        colocar(protocolo.posicaoEstabilidade,
                QByteArray(1, (estavel ? protocolo.estavel : protocolo.instavel).toLatin1()));
    return quadro;
}

QByteArray quadroBalanca(const ProtocoloBalanca& protocolo, double peso, bool estavel)
{
    QByteArray quadro;
    if (protocolo.inicio > 0)
        quadro += char(protocolo.inicio);
    quadro += conteudoQuadro(protocolo, peso, estavel);
    if (protocolo.fim > 0)
        quadro += char(protocolo.fim);
    return quadro;
}
