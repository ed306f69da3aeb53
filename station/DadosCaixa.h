#pragma once
#include <QDateTime>
#include <QString>
#include <optional>

// Rules of a box's own data (number, production day, tare) that need neither
// a run nor a database. The run's routines that use them are in DadosCaixa.cpp.

// A number written through a number mask: each '0' is a digit always written,
// each '#' a digit written only when significant, other characters are copied.
// A value with more digits than the mask has places is written whole; an
// empty mask is "00000000". Unlike the database's TO_CHAR it never writes '#'
// for an overflow and leaves no room for a sign.
QString FormatarNumeroMascara(qint64 valor, const QString& mascara);

// The company's day start ("HH24:MI") as "HH:MM", so that it compares as
// text with a clock time: "5:00" reads as "05:00". An empty text gives an
// empty text; a text that is no time of day gives nothing.
std::optional<QString> NormalizarHoraInicioDia(const QString& texto);

// The production day of a moment of the server clock: a moment before the
// day start (normalised "HH:MM", or empty for midnight) belongs to the day
// before.
QDate DiaDeTrabalho(const QDateTime& servidor, const QString& horaInicioDia);

// Piece count of a box message's pieces field; empty or unreadable is 0.
qint32 QuantidadePecas(const QString& pecas);

// What the tare of a box is made of: the packaging of the product and order
// item, and the trolley and hook-rack tares of the product and the company.
struct TValoresTara {
    double utilizaEmbalagemPlastica = 0;
    double pesoEmbalagemPlastica = 0;
    double pesoEmbalagem = 0;       // outer box, or the order's tare
    double taraEmbalagem = 0;
    double taraEmbalagemPrg = 0;    // programmed by the order item
    double taraTotal = 0;           // the product's box with nothing in it
    QString tipoClassificacao;
    double utilizaGancheira = 0;
    double taraCarretilhaProduto = 0, taraGancheiraProduto = 0;
    double taraCarretilhaEmpresa = 0, taraGancheiraEmpresa = 0;
};

struct TTaraCaixa {
    double vUtilizaEmbalagemPlastica = 0;
    double peso_embalagem_externa = 0;
    double tara_embalagem = 0;
    double peso_embalagem_agregado = 0;
    double taraAgregada = 0;
    double p_pesoCarretilha = 0;
    double p_pesoGancheira = 0;
    double p_tara = 0;
    // The sum came out below zero and p_tara was raised to 0.
    bool taraNegativa = false;
};

// The tare subtracted from the scale weight, and its parts.
TTaraCaixa CalcularTaraCaixa(const TValoresTara& v);

// How a line numbers its boxes (read once per line by a run).
struct TNumeracaoLinha {
    qint32 idLinha = 0;
    QString codigoFabrica;
    bool possuiParametros = false;   // the company has a numbering row
    QString formato;
    qint32 imprimeEmpresa = 0;
};

// True when a number drawn now can become a box number: the company has a
// numbering row and, when it prints the factory, the factory code is a number.
bool NumeracaoValida(const TNumeracaoLinha& numeracao);
// The box number of a drawn value; empty when the numbering is not valid.
QString MontarNumeroCaixa(qint64 sequencia, const TNumeracaoLinha& numeracao);

// The line's row as the box routines need it (read once per line by a run).
struct TDadosLinhaCaixa {
    qint32 idLinha = 0;
    QString tipoProcesso;
    QString codigoFabrica;
    double codigoEmpresa = 0;
    double desativarControlePcProduz = 0;
};
