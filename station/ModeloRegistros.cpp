#include "ModeloRegistros.h"

#include <QBrush>
#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QLocale>

#include "CorLinhaErro.h"
#include "DateTimeValue.h"
#include "ErroModulo.h"
#include "Query.h"

TModeloRegistros::TModeloRegistros(platform::Query& consulta, QObject* parent)
    : QAbstractTableModel(parent), m_consulta(consulta)
{
}

const QList<TModeloRegistros::Coluna>& TModeloRegistros::Colunas()
{
    static const QList<Coluna> colunas = {
        {QStringLiteral(QT_TRANSLATE_NOOP("TModeloRegistros", "Registro")), QStringLiteral("DATA_CRIACAO"), Exibicao::DataHora},
        {QStringLiteral(QT_TRANSLATE_NOOP("TModeloRegistros", "Serial")), QStringLiteral("ID_PRE_ETIQUETA"), Exibicao::Texto},
        {QStringLiteral(QT_TRANSLATE_NOOP("TModeloRegistros", "Produto")), QStringLiteral("CODIGO_PRODUTO"), Exibicao::Texto},
        {QStringLiteral(QT_TRANSLATE_NOOP("TModeloRegistros", "Descrição")), QStringLiteral("DESCPRODUTO"), Exibicao::Texto},
        {QStringLiteral(QT_TRANSLATE_NOOP("TModeloRegistros", "Peso Bruto")), QStringLiteral("PESO"), Exibicao::Peso},
        {QStringLiteral(QT_TRANSLATE_NOOP("TModeloRegistros", "Tara")), QStringLiteral("TARA"), Exibicao::Peso},
        {QStringLiteral(QT_TRANSLATE_NOOP("TModeloRegistros", "Peso Liquido")), QStringLiteral("PESO_LIQUIDO"), Exibicao::Peso},
        {QStringLiteral(QT_TRANSLATE_NOOP("TModeloRegistros", "Qtd")), QStringLiteral("QTD_PECAS"), Exibicao::Numero},
        {QStringLiteral(QT_TRANSLATE_NOOP("TModeloRegistros", "OP")), QStringLiteral("OP"), Exibicao::Numero},
        {QStringLiteral(QT_TRANSLATE_NOOP("TModeloRegistros", "Número")), QStringLiteral("NUMERO_CAIXA"), Exibicao::Texto},
        {QStringLiteral(QT_TRANSLATE_NOOP("TModeloRegistros", "Mensagem")), QStringLiteral("MENSAGEM"), Exibicao::Texto},
    };
    return colunas;
}

namespace {

// Record ids are NUMBER(12): every one is below this, so a page "older than"
// it is the newest page.
constexpr qint64 kAcimaDeTodos = 1'000'000'000'000;

} // namespace

TModeloRegistros::Pagina TModeloRegistros::LerPagina(std::optional<qint64> antesDe)
{
    m_consulta.close();
    m_consulta.bind(QStringLiteral("data_criacao"), m_filtro->dia);
    m_consulta.bind(QStringLiteral("id_linha_producao"), m_filtro->linha);
    m_consulta.bind(QStringLiteral("antes_de"), qlonglong(antesDe.value_or(kAcimaDeTodos)));
    // One row more than the page tells whether older records follow.
    m_consulta.bind(QStringLiteral("linhas"), TamanhoBuffer + 1);
    m_consulta.setRowLimit(TamanhoBuffer);
    m_consulta.open();
    DefinirCampos(m_consulta.fieldNames());
    return {m_consulta.rows(), m_consulta.moreRows()};
}

void TModeloRegistros::DefinirCampos(const QStringList& campos)
{
    if (campos == m_campos)
        return;
    m_campos = campos;
    m_indiceCampo.clear();
    for (const Coluna& coluna : Colunas())
        m_indiceCampo << int(campos.indexOf(coluna.campo));
    m_indiceMensagem = int(campos.indexOf(QStringLiteral("MENSAGEM")));
    m_indiceId = int(campos.indexOf(QStringLiteral("ID_PRODUCAO_AUTOMATICA")));
}

void TModeloRegistros::Atualizar(const QDate& dia, double linha, bool seguir, int manter)
{
    const Filtro filtro{dia, linha};
    if (m_filtro != filtro) {
        m_filtro = filtro;
        Mostrar({}, false);
    }
    Pagina pagina = LerPagina(std::nullopt);
    if (m_linhas.isEmpty()) {
        Mostrar(pagina.linhas, pagina.maisAntigas);
        return;
    }
    // More new records than a page: a view that follows the newest starts
    // again with them; one the operator reads further down gets them all,
    // a page at a time, so none is left out above the rows shown.
    const qint64 maisNova = IdDaLinha(m_linhas.first());
    while (pagina.maisAntigas && IdDaLinha(pagina.linhas.last()) > maisNova) {
        if (seguir) {
            Mostrar(pagina.linhas, true);
            return;
        }
        const Pagina seguinte = LerPagina(IdDaLinha(pagina.linhas.last()));
        pagina.linhas += seguinte.linhas;
        pagina.maisAntigas = seguinte.maisAntigas;
    }
    Mesclar(pagina);
    if (seguir)
        Aparar(qMax(manter, TamanhoBuffer));
}

void TModeloRegistros::Mesclar(const Pagina& pagina)
{
    // Both lists run newest first. A row shown newer than the page's next
    // record that the page lacks is gone; a record the rows lack goes in
    // where it belongs, a run of them at a time.
    int atual = 0;                  // the next row shown not yet compared
    QList<QVariantList> novas;      // records that go in before it
    const auto inserirNovas = [&] {
        if (novas.isEmpty())
            return;
        beginInsertRows({}, atual, atual + int(novas.size()) - 1);
        for (const QVariantList& nova : std::as_const(novas))
            m_linhas.insert(atual++, nova);
        endInsertRows();
        novas.clear();
    };
    for (const QVariantList& registro : pagina.linhas) {
        const qint64 id = IdDaLinha(registro);
        while (atual < m_linhas.size() && IdDaLinha(m_linhas.at(atual)) > id) {
            inserirNovas();
            beginRemoveRows({}, atual, atual);
            m_linhas.removeAt(atual);
            endRemoveRows();
        }
        if (atual < m_linhas.size() && IdDaLinha(m_linhas.at(atual)) == id) {
            inserirNovas();
            if (m_linhas.at(atual) != registro) {
                m_linhas[atual] = registro;
                emit dataChanged(index(atual, 0), index(atual, columnCount() - 1));
            }
            ++atual;
        } else {
            novas << registro;
        }
    }
    inserirNovas();
    // The rows left are older than the page.
    if (!pagina.maisAntigas) {
        // The page reached the day's oldest record: they are gone.
        if (atual < m_linhas.size()) {
            beginRemoveRows({}, atual, int(m_linhas.size()) - 1);
            m_linhas.resize(atual);
            endRemoveRows();
        }
        m_maisAntigas = false;
    } else if (atual >= m_linhas.size()) {
        m_maisAntigas = true;
    }
}

void TModeloRegistros::Mostrar(const QList<QVariantList>& linhas, bool maisAntigas)
{
    beginResetModel();
    m_linhas = linhas;
    m_maisAntigas = maisAntigas;
    endResetModel();
}

void TModeloRegistros::Aparar(int linhas)
{
    if (m_linhas.size() <= linhas)
        return;
    beginRemoveRows({}, linhas, int(m_linhas.size()) - 1);
    m_linhas.resize(linhas);
    endRemoveRows();
    m_maisAntigas = true;
}

void TModeloRegistros::Recarregar()
{
    DefinirCampos(m_consulta.fieldNames());
    Mostrar(m_consulta.rows(), m_consulta.moreRows());
}

qint64 TModeloRegistros::IdDaLinha(const QVariantList& linha) const
{
    return linha.value(m_indiceId).toLongLong();
}

int TModeloRegistros::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_linhas.size());
}

int TModeloRegistros::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(Colunas().size());
}

bool TModeloRegistros::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && m_maisAntigas && !m_linhas.isEmpty() && m_filtro;
}

void TModeloRegistros::fetchMore(const QModelIndex& parent)
{
    if (!canFetchMore(parent))
        return;
    // The view asks for more rows while it lays itself out: an error goes to
    // the module's handler and leaves the rows as they are. The database
    // away is only logged: an error window here would wait for someone in
    // the middle of the window's work (a restart after the failure
    // included), and the station shows why it stopped.
    std::optional<Pagina> pagina;
    ProtegerEvento([&] {
        try {
            pagina = LerPagina(IdDaLinha(m_linhas.last()));
        } catch (const platform::DatabaseUnavailable& erro) {
            qWarning().noquote() << "Grade não lida:" << erro.message();
        }
    });
    if (!pagina)
        return;
    m_maisAntigas = pagina->maisAntigas;
    if (pagina->linhas.isEmpty())
        return;
    const int inicio = int(m_linhas.size());
    beginInsertRows({}, inicio, inicio + int(pagina->linhas.size()) - 1);
    m_linhas += pagina->linhas;
    endInsertRows();
}

QVariant TModeloRegistros::ValorCampo(int linha, int indice) const
{
    if (indice < 0 || linha < 0 || linha >= m_linhas.size())
        return {};
    return m_linhas.at(linha).value(indice);
}

QVariant TModeloRegistros::Valor(int linha, const QString& campo) const
{
    return ValorCampo(linha, int(m_campos.indexOf(campo.toUpper())));
}

QColor TModeloRegistros::CorDaLinha(int linha) const
{
    if (m_indiceMensagem < 0)
        return {};
    return cores::CorLinha(m_linhas.at(linha).value(m_indiceMensagem));
}

QVariant TModeloRegistros::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_linhas.size())
        return {};
    const Coluna& coluna = Colunas().at(index.column());
    switch (role) {
    case Qt::DisplayRole: {
        const QVariant valor = ValorCampo(index.row(), m_indiceCampo.value(index.column(), -1));
        if (valor.isNull())
            return {};
        switch (coluna.exibicao) {
        case Exibicao::DataHora: {
            // Oracle hands date-times; a day count is read as one too.
            const QDateTime quando = valor.typeId() == QMetaType::QDateTime ? valor.toDateTime()
                                                                            : platform::daysToDateTime(valor.toDouble());
            return quando.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
        }
        case Exibicao::Peso:
            return QLocale().toString(valor.toDouble(), 'f', 3);
        case Exibicao::Numero: {
            const double numero = valor.toDouble();
            return numero == double(qint64(numero)) ? QString::number(qint64(numero)) : valor.toString();
        }
        case Exibicao::Texto:
            return valor.toString();
        }
        return {};
    }
    case Qt::TextAlignmentRole:
        if (coluna.exibicao == Exibicao::Peso || coluna.exibicao == Exibicao::Numero)
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::BackgroundRole: {
        const QColor cor = CorDaLinha(index.row());
        return cor.isValid() ? QVariant(QBrush(cor)) : QVariant();
    }
    case Qt::ForegroundRole:
        // Coloured rows keep dark text whatever the desktop theme.
        return CorDaLinha(index.row()).isValid() ? QVariant(QBrush(Qt::black)) : QVariant();
    default:
        return {};
    }
}

QVariant TModeloRegistros::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= Colunas().size())
        return {};
    const Coluna& coluna = Colunas().at(section);
    if (role == Qt::DisplayRole)
        return QCoreApplication::translate("TModeloRegistros", coluna.titulo.toUtf8().constData());
    if (role == Qt::TextAlignmentRole && (coluna.exibicao == Exibicao::Peso || coluna.exibicao == Exibicao::Numero))
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}
