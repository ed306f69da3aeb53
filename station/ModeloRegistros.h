#pragma once
#include <QAbstractTableModel>
#include <QColor>
#include <QList>
#include <QString>
#include <QVariant>

namespace platform {
class Query;
}

// The station grid's view of MainTable: the processed records of the day, one
// row per record, coloured by their message. The grid shows the records in
// buffers and the query reads only the rows shown, so a refresh costs the
// same whatever the day's size. Open the query limited to one buffer
// (Query::setRowLimit), then call Recarregar(); the next buffers are read
// when the view asks for them.
class TModeloRegistros : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TModeloRegistros(platform::Query& consulta, QObject* parent = nullptr);

    // Records are handed to the view in buffers of this many rows.
    static constexpr int TamanhoBuffer = 28;

    void Recarregar();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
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
    static const QList<Coluna>& Colunas();
    // A row's value in a column of the query; null when either is missing.
    QVariant ValorCampo(int linha, int indice) const;
    // The background of a row by its message (invalid: default colours).
    QColor CorDaLinha(int linha) const;

    // Reads the query again with room for one buffer more (rows already shown
    // included: they show what a reopened query holds now).
    void LerMaisUmBuffer();

    platform::Query& m_consulta;
    QList<int> m_indiceCampo;   // column of the query for each grid column, -1 when missing
    int m_indiceMensagem = -1;
    int m_linhasExibidas = 0;
};
