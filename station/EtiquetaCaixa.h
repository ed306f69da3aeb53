#pragma once
#include <QString>
#include <QVariant>

#include "TEtiqueta.h"

class TThreadLeitura;

// The box label request of a registered box: the rules that need neither a
// run nor a database, and the assembly from a run's state. The run's
// ImprimirEtiquetaCaixa (EtiquetaCaixa.cpp) hands the request to the label
// generator without waiting for it.

// x rounded to three decimals, halves away from zero. The decimal the value
// was written as counts, not its binary neighbour: 1.0005 gives 1.001.
double ArredondarTresCasas(double x);

// The tare printed on the box label: the box's tare without trolley, hook
// rack and aggregated packaging, plus the aggregated tare, each step rounded
// to three decimals (the last sum is not).
double TaraEtiqueta(double p_tara, double p_pesoCarretilha, double p_pesoGancheira, double peso_embalagem_agregado,
                    double taraAgregada);

// The lot number as the label's number: 0 when empty or not a number.
double NumeroLoteEtiqueta(const QString& numero_lote);

struct TMovimentoEtiqueta {
    double tipoMovimento = 0;
    QString especieMovimento;
};

// Movement type and species of the label. A reprocessing lot ("RP") takes
// the reprocessing species and, when the company has one, its reprocessing
// movement type; a reclassification lot ("RC") likewise; any other box the
// species of the production movement. The species are already defaulted
// ("REP", "RCL").
TMovimentoEtiqueta MovimentoEtiqueta(const QString& operacao_lote, double tipo_movimento,
                                     const QString& especieProducao, const QString& especieReprocessamento,
                                     const QString& especieReclassificacao, const QVariant& tipoReprocessamento,
                                     const QVariant& tipoReclassificacao);

// The label request of a registered box from the run's state, the order's
// details and the window's parameter rows. Throws when something it needs
// cannot be read.
TEtiqueta MontarEtiquetaCaixa(TThreadLeitura& run, qint32 qtdEtiquetas, const QString& numeroCaixa);
