/*
 * Holds a copy of a query's rows and presents them to a table view. Either the chosen columns are
 * shown or, without any, all fields of the query; visiveis decides this for both cells and
 * headers. Cell values are looked up by field name, so the order of the grid columns may differ
 * from the query's. A style function may answer for any role before the default text does.
 */
#include "ModeloConsulta.h"

#include "FormatoData.h"
#include "Query.h"

ModeloConsulta::ModeloConsulta(QObject* parent) : QAbstractTableModel(parent) {}

void ModeloConsulta::definirColunas(QList<Coluna> colunas)
{
    beginResetModel();
    m_colunas = std::move(colunas);
    endResetModel();
}

void ModeloConsulta::carregar(const platform::Query& consulta)
{
    // Names and rows are replaced inside one reset, so a view never sees new names with old rows.
    beginResetModel();
    m_campos = consulta.fieldNames();
    m_linhas = consulta.rows();
    endResetModel();
}

void ModeloConsulta::limpar()
{
    beginResetModel();
    m_campos.clear();
    m_linhas.clear();
    endResetModel();
}

int ModeloConsulta::indiceCampo(const QString& campo) const
{
    // Upper and lower case are treated alike; if two fields share a name, the first one counts.
    for (int i = 0; i < m_campos.size(); ++i)
        if (m_campos.at(i).compare(campo, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QList<ModeloConsulta::Coluna> ModeloConsulta::visiveis() const
{
    if (!m_colunas.isEmpty())
        return m_colunas;
    QList<Coluna> todas;
    for (const QString& campo : m_campos)
        todas.append({campo, campo});
    return todas;
}

QVariant ModeloConsulta::valor(int linha, const QString& campo) const
{
    const int coluna = indiceCampo(campo);
    if (linha < 0 || linha >= m_linhas.size() || coluna < 0)
        return {};
    // A row shorter than the field list gives null here instead of an access out of range.
    return m_linhas.at(linha).value(coluna);
}

void ModeloConsulta::definirValor(int linha, const QString& campo, const QVariant& valor)
{
    const int coluna = indiceCampo(campo);
    if (linha < 0 || linha >= m_linhas.size() || coluna < 0)
        return;
    // Only the model's copy changes; nothing is written to the query. An unknown row or field was
    // already ignored above.
    m_linhas[linha][coluna] = valor;
    // The whole row is announced because the style of one cell may depend on the value of another,
    // even of a column that isn't shown.
    emit dataChanged(index(linha, 0), index(linha, columnCount() - 1));
}

int ModeloConsulta::rowCount(const QModelIndex& parent) const
{
    // A table has no child rows, so a valid parent answers 0; columnCount follows the same rule.
    return parent.isValid() ? 0 : int(m_linhas.size());
}

int ModeloConsulta::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(visiveis().size());
}

QVariant ModeloConsulta::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_linhas.size())
        return {};
    if (estiloLinha) {
        // The style function also gets the display role, so it can replace the text of a cell.
        const QVariant estilo = estiloLinha(index.row(), index.column(), role);
        if (estilo.isValid())
            return estilo;
    }
    if (role != Qt::DisplayRole)
        return {};
    const QList<Coluna> colunas = visiveis();
    if (index.column() >= colunas.size())
        return {};
    return VariantParaTexto(valor(index.row(), colunas.at(index.column()).campo));
}

QVariant ModeloConsulta::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    const QList<Coluna> colunas = visiveis();
    return section >= 0 && section < colunas.size() ? QVariant(colunas.at(section).titulo) : QVariant();
}
