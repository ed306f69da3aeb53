#pragma once
#include <QString>
#include <optional>

// Rules of a box's validation that need neither a run nor a database. The
// run's routine that uses them (TThreadLeitura::ValidarCaixa) is in
// ValidacaoCaixa.cpp.

// The fields of a fixed-position box message. A message shorter than a
// field's positions gives an empty or shortened field.
struct TMensagemCaixa {
    QString codigoProduto;   // positions 1 to 9, as received
    QString numeroCaixa;     // 10 to 19: the pre-label id
    QString temperatura;     // 20
    QString tipoLinha;       // 21
    QString pecas;           // 23 to 24
    QString peso;            // 26 to the end, without its first "g"
};
TMensagemCaixa CortarMensagemCaixa(const QString& mensagem);

// A whole number written in a message field: digits with an optional sign
// (leading zeros allowed); nothing when the text is not one.
std::optional<qint64> NumeroInteiro(const QString& texto);

// The weight part of a message in kilograms: grams written in digits only;
// nothing for anything else ("20,150", "20.150", "2.015e4", a sign).
std::optional<double> PesoEmQuilos(const QString& peso);

// The net weight of a box: the scale weight less the tare, as it is (a tare
// may hold fractions of a gram), to the milligram so that no binary residue
// is recorded. Weights compare to the gram (Gramas).
double PesoLiquido(double pesoBalanca, double tara);

// A weight in kilograms as whole grams, halves away from zero: every weight,
// limit and remainder is compared so.
qint64 Gramas(double quilos);

// The warehouse of a box: the selected process's when above 0; otherwise the
// order's when the line has none; otherwise the line's.
double AlmoxarifadoCaixa(double almoxarifadoProcesso, const std::optional<double>& almoxarifadoLinha,
                         double almoxarifadoOrdem);

// The product origin of a line's process type; nothing keeps the previous one.
std::optional<QString> OrigemDoProcesso(const QString& tipoProcesso);

// Standard weight by variation: a box inside the band (inclusive) is recorded
// at the product's standard net weight.
struct TFaixaPesoPadrao {
    double minimo = 0;
    double maximo = 0;
    bool dentro = false;
};
TFaixaPesoPadrao FaixaPesoPadrao(double pesoLiquido, double pesoPadrao, double variacaoMinima,
                                 double variacaoMaxima);
