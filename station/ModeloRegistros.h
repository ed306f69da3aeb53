#pragma once
#include <QAbstractTableModel>
#include <QColor>
#include <QDate>
#include <QList>
#include <QString>
#include <QVariant>
#include <optional>

namespace platform {
class Query;
}

// The station grid's view of MainTable: the processed records of the day, one
// row per record, newest first, coloured by their message. The query reads
// one page of records at a time (the newest ones, or those older than the
// last row shown), so neither a refresh nor the next page costs more as the
// day grows.
class TModeloRegistros : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TModeloRegistros(platform::Query& consulta, QObject* parent = nullptr);

    // Records are read and handed to the view in pages of this many rows.
    static constexpr int TamanhoBuffer = 28;

    // Reads the newest page of the records of day `dia` and line `linha` (0:
    // every line). Another day or line starts the grid again. Otherwise new
    // records go in above the rows shown and the rows the page holds are
    // updated (removed when gone); older rows stay as read. With `seguir`
    // (the view follows the newest records) the grid keeps at most `manter`
    // rows, at least one page, and starts again at the newest page when more
    // records came in than a page holds; without it the pages in between are
    // read too. A failed read throws and leaves the rows as they were (none
    // for another day or line).
    void Atualizar(const QDate& dia, double linha, bool seguir, int manter);

    // Shows every row the query holds now, as read elsewhere.
    void Recarregar();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    // The next page: the records older than the last row shown.
    void fetchMore(const QModelIndex& parent) override;

    // The raw value of a grid column in a row (for tests and reports).
    QVariant Valor(int linha, const QString& campo) const;

private:
    enum class Exibicao { Texto, DataHora, Peso, Numero };
    struct Coluna {
        QString titulo;
        QString campo;
        Exibicao exibicao;
    };
    struct Filtro {
        QDate dia;
        double linha = 0;
        bool operator==(const Filtro&) const = default;
    };
    struct Pagina {
        QList<QVariantList> linhas;
        bool maisAntigas = false;   // the day has older records than the page
    };
    static const QList<Coluna>& Colunas();

    // One page of the filter's records, newest first: those with an id below
    // `antesDe`, or the newest when there is none. Throws on failure.
    Pagina LerPagina(std::optional<qint64> antesDe);
    void DefinirCampos(const QStringList& campos);
    // Puts the newest page in place of the rows it covers (see Atualizar).
    void Mesclar(const Pagina& pagina);
    void Mostrar(const QList<QVariantList>& linhas, bool maisAntigas);
    // Drops the rows past the first `linhas`; they are read again when asked for.
    void Aparar(int linhas);
    qint64 IdDaLinha(const QVariantList& linha) const;

    // A row's value in a column of the query; null when either is missing.
    QVariant ValorCampo(int linha, int indice) const;
    // The background of a row by its message (invalid: default colours).
    QColor CorDaLinha(int linha) const;

    platform::Query& m_consulta;
    std::optional<Filtro> m_filtro;   // whose records the rows are
    QStringList m_campos;
    QList<int> m_indiceCampo;   // column of the query for each grid column, -1 when missing
    int m_indiceMensagem = -1;
    int m_indiceId = -1;
    QList<QVariantList> m_linhas;
    bool m_maisAntigas = false;
};
