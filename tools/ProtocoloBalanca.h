#pragma once
#include <QByteArray>
#include <QChar>
#include <QString>

// The frame a scale sends for its display: `tamanho` characters between a
// start and an end character, the weight right-aligned in its field, the
// stability character at its position, an optional unit at the end and
// `preenchimento` everywhere else. Positions are 1-based in the frame
// without its start character.
struct ProtocoloBalanca {
    int inicio = 2;                // STX; 0: none
    int fim = 3;                   // ETX; 0: none
    int tamanho = 12;
    int posicaoPeso = 3;
    int tamanhoPeso = 7;
    int decimais = 3;
    bool ponto = true;             // the field carries a decimal point ("012.345")
    int posicaoEstabilidade = 1;   // 0: no stability character
    QChar estavel = u'S';
    QChar instavel = u'M';
    QString unidade = QStringLiteral("kg");
    QChar preenchimento = u' ';
};

// The weight field: zero-padded digits of the weight in units of the last
// decimal, with the point when asked; the rightmost characters if too long.
QByteArray campoPeso(const ProtocoloBalanca& protocolo, double peso);
// The frame's characters without start and end.
QByteArray conteudoQuadro(const ProtocoloBalanca& protocolo, double peso, bool estavel);
// The frame as it goes on the line.
QByteArray quadroBalanca(const ProtocoloBalanca& protocolo, double peso, bool estavel);
