#pragma once
#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

namespace platform { class Query; }

// A read-only grid model over the rows a query has read: chosen columns
// under their captions, values shown the module's way (dates in the short
// format). A copy of the rows, so the query may be reopened meanwhile.
class ModeloConsulta : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Coluna {
        QString titulo;
        QString campo;  // the query's column name
    };

    explicit ModeloConsulta(QObject* parent = nullptr);

    // Without chosen columns every column of the query is shown under its name.
    void definirColunas(QList<Coluna> colunas);
    void carregar(const platform::Query& consulta);
    void limpar();

    // The value of a named column in a row; null when either does not exist.
    QVariant valor(int linha, const QString& campo) const;
    const QList<QVariantList>& linhas() const { return m_linhas; }
    const QStringList& campos() const { return m_campos; }
    void definirValor(int linha, const QString& campo, const QVariant& valor);

    // Extra roles (colours, check boxes) per cell, asked for before the
    // defaults; the column is the grid's.
    std::function<QVariant(int linha, int coluna, int papel)> estiloLinha;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    int indiceCampo(const QString& campo) const;
    QList<Coluna> visiveis() const;

    QList<Coluna> m_colunas;
    QStringList m_campos;
    QList<QVariantList> m_linhas;
};
