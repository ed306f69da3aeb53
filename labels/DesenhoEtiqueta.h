#pragma once
#include <QList>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <variant>

// What a label draws, in printer dots, as the ZPL reader understood it: the
// fields of its first format, each with its origin and what it draws.

// A field's rotation, clockwise: N 0°, R 90°, I 180°, B 270°.
enum class Orientacao { Normal, Rotacionada, Invertida, Baixo };

enum class Simbologia { Code128, Ean13, Intercalado2de5, Code39, QrCode };

struct CampoTexto {
    QString texto;
    int altura = 9;    // character height in dots
    int largura = 0;   // character width in dots; 0: the font's own for the height
    // A field block (^FB): lines wrapped at its width, at most `linhas` of them.
    int larguraBloco = 0;   // 0: no block, one line
    int linhas = 1;
    int espacoLinhas = 0;   // dots added between lines
    char justificacao = 'L';   // L, C, R or J
};

struct CampoCodigo {
    Simbologia simbologia = Simbologia::Code128;
    QString dados;
    int modulo = 2;            // narrow bar (or QR module) width in dots
    double razao = 3.0;        // wide to narrow bar, Code 39 and 2 of 5
    int altura = 10;           // bar height in dots
    bool interpretacao = true;   // the human-readable line
    bool interpretacaoAcima = false;
    bool digitoVerificacao = false;   // the optional check digit (Code 39, 2 of 5)
    int correcaoQr = 2;        // QR error correction: 1 L, 2 M, 3 Q, 4 H
};

struct CampoCaixa {
    int largura = 1;
    int altura = 1;
    int espessura = 1;
    bool branca = false;       // drawn in the paper's colour
    int arredondamento = 0;    // 0 to 8
};

struct ElementoEtiqueta {
    QPoint origem;             // dots from the label's corner, label home included
    bool pelaBase = false;     // ^FT: the origin is the text's baseline or the bars' bottom
    Orientacao orientacao = Orientacao::Normal;
    bool reverso = false;      // ^FR: drawn inverting what lies below
    std::variant<CampoTexto, CampoCodigo, CampoCaixa> campo;
};

struct DesenhoEtiqueta {
    int largura = 0;           // ^PW; 0: not given
    int altura = 0;            // ^LL; 0: not given
    QList<ElementoEtiqueta> elementos;
    QStringList ignorados;     // commands skipped, each once, for the curious
};
