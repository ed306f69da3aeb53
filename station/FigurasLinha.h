#pragma once
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QPair>
#include <QString>
#include <array>
#include <optional>

// The line's figures for the operator: the rate of the last minutes, the
// day's boxes and refusals, weights and giveaway, the order's progress and
// the open lot. Fed with each box's outcome as the run decides it, or
// restored from the day's records when a run starts; never a query per box.
// Weights are kept in grams, so that figures summed here equal those the
// database sums. Any thread may feed it or read it.

// The order item of the last registered box, as the box's unit read it.
struct ProgressoOrdem {
    qint64 ordem = 0;
    double produzido = 0;
    double aProduzir = 0;
    bool emCaixas = false;   // counted in boxes ('U'); in kg otherwise
    friend bool operator==(const ProgressoOrdem&, const ProgressoOrdem&) = default;
};

// The separation lot of the last registered box.
struct LoteAberto {
    qint64 id = 0;
    qint64 sequencia = 0;   // the lot's number of the day for its product
    friend bool operator==(const LoteAberto&, const LoteAberto&) = default;
};

// One box's outcome, as its station record says it.
struct DesfechoCaixa {
    QDateTime quando;
    QString codigoErro;        // empty: registered
    qint64 gramasLiquido = 0;  // a registered box's net weight
    qint64 gramasPadrao = 0;   // its product's standard net weight; 0: none
    std::optional<ProgressoOrdem> ordem;
    std::optional<LoteAberto> lote;
};

// What the panel and the summary show.
struct FigurasInstantaneo {
    QDate dia;
    double caixasPorMinuto = 0;   // over the last five minutes
    int caixasNoDia = 0;
    int registradas = 0;
    int recusadas = 0;
    QList<QPair<QString, int>> recusasPorCodigo;   // commonest first, then by code
    std::optional<double> pesoMedioKg;             // of the registered boxes
    double excessoKg = 0;                          // net over standard, boxes with a standard
    std::optional<double> excessoPercentual;       // of their standard weight
    std::optional<ProgressoOrdem> ordem;
    std::optional<LoteAberto> lote;
    friend bool operator==(const FigurasInstantaneo&, const FigurasInstantaneo&) = default;
};

// The day's figures as the records hold them, for a restore.
struct FigurasDoDia {
    QDate dia;
    int registradas = 0;
    QMap<QString, int> recusas;        // by error code
    qint64 gramasLiquido = 0;          // registered boxes
    qint64 gramasExcesso = 0;          // registered boxes with a standard
    qint64 gramasPadrao = 0;
    QList<QPair<QDateTime, int>> recentes;   // boxes of the last five minutes by time
    std::optional<ProgressoOrdem> ordem;
    std::optional<LoteAberto> lote;
};

class FigurasLinha {
public:
    // The window the rate covers.
    static constexpr int kSegundosJanela = 300;

    void Registrar(const DesfechoCaixa& desfecho);
    // Replaces every figure with the day's as read from its records.
    void Restaurar(const FigurasDoDia& dia);
    // The figures at `agora`: the day's are empty once the day has changed.
    FigurasInstantaneo Instantaneo(const QDateTime& agora) const;

private:
    // One second of the window: its boxes.
    struct Segundo {
        qint64 segundo = -1;
        int caixas = 0;
    };
    void ContarNaJanela(const QDateTime& quando, int caixas);
    void NovoDia(const QDate& dia);

    mutable QMutex m_mutex;
    FigurasDoDia m_dia;   // its `recentes` stay empty: the window keeps them
    std::array<Segundo, kSegundosJanela> m_janela{};
};

// A record's error code as the figures count it: "ERROR_nnnn", or "OUTRO"
// for a text that carries no code.
QString CodigoDoErro(const QString& mensagem);
