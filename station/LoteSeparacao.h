#pragma once
#include <QLocale>
#include <QString>
#include <optional>

// Rules of lot separation and sampling that need neither a run nor a
// database. The run's routine that uses them (TThreadLeitura::SepararLote) is
// in LoteSeparacao.cpp. Weights in kg.

// The lot and sampling settings of a box's destination.
struct TDestinoLote {
    double idDestino = 0;
    QString formatacao;
    qint32 utilizaSeparacao = 0;
    double qtdeMaximaKg = 0;
    double tempoParada = 0;              // days
    qint32 coletaPrimeira = 0;
    qint32 coletaAleatoria = 0;
    qint32 coletaUltima = 0;
    qint32 utilizaColeta = 0;
    double qtdeCaixaColeta = 0;
    double quantidadeProduzir = 0;       // the order item's, in kg
    qint32 controlePorOp = 0;
};

// A separation lot as read.
struct TLote {
    double id = 0;
    double pesoLimite = 0;
    double pesoProduzido = 0;
    double totalAmostras = 0;
};

// The current lot's figures, from its own boxes, and the time since its newest box.
struct TUltimaCaixaLote {
    double totalPesoLiquido = 0;
    double ultimaSequencia = 0;
    double totalAmostraAutomatica = 0;
    double mediaPesoLiquido = 0;
    // Days since it was weighed; nothing when there is no such box.
    std::optional<double> diasDesdePesagem;
};

// True when the box continues the current lot: it fits the lot's limit (or
// the lot still waits for planned samples, when sampling is on), and the line
// has not paused longer than the destination allows.
bool ContinuaLote(const TDestinoLote& destino, const std::optional<TLote>& lote, const TUltimaCaixaLote& ultima,
                  double peso, qint64 qtdAmostras);

// The state of a continued lot after the box: closed when the next average
// box would not fit.
QString SituacaoLoteContinuado(const TLote& lote, const TUltimaCaixaLote& ultima, double peso);

// The planned samples of a new lot.
double TotalAmostrasLote(const TDestinoLote& destino);

// Whether the box is taken as a sample, given its sequence in the lot and the
// lot as it was before the box (a new lot: as inserted).
struct TDecisaoAmostra {
    bool amostra = false;
    bool coletaNaoRealizada = false;   // 0018: sampling is not random and the box is no sample
    bool semIntervalo = false;         // spaced sampling without a usable step: no sample
};
TDecisaoAmostra DecidirAmostra(const TDestinoLote& destino, qint64 sequencia, const TLote& lote, double media,
                               double totalAmostraAutomatica);

// A round to the nearest integer, halves to the even neighbour.
double ArredondarPar(double valor);

// True when the box is the lot's last: the lot's planned samples (when there
// are any) have all been taken, or the lot's weight and an average box reach
// the order's quantity.
bool UltimaEtiquetaLote(qint64 qtdAmostras, const TLote& lote, double media, double quantidadeProduzir);

// A number as "#,##0.00" with the locale's group and decimal separators.
QString FormatarMilharDuasCasas(double valor, const QLocale& local);

// The 0022 refusal: another order of the line still has weight to produce.
QString TextoErro0022(qint64 idTabelaPcp, double restante, const QLocale& local);
