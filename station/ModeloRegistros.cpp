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

void TModeloRegistros::Recarregar()
{
    beginResetModel();
    m_indiceCampo.clear();
    const QStringList campos = m_consulta.fieldNames();
    for (const Coluna& coluna : Colunas())
        m_indiceCampo << int(campos.indexOf(coluna.campo));
    m_indiceMensagem = int(campos.indexOf(QStringLiteral("MENSAGEM")));
    m_linhasExibidas = qMin(TamanhoBuffer, int(m_consulta.rows().size()));
    endResetModel();
}

int TModeloRegistros::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_linhasExibidas;
}

int TModeloRegistros::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(Colunas().size());
}

bool TModeloRegistros::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && m_consulta.isOpen()
           && (m_linhasExibidas < m_consulta.rows().size() || m_consulta.moreRows());
}

void TModeloRegistros::fetchMore(const QModelIndex& parent)
{
    if (parent.isValid() || !m_consulta.isOpen())
        return;
    if (m_linhasExibidas + TamanhoBuffer > m_consulta.rows().size() && m_consulta.moreRows()) {
        LerMaisUmBuffer();
        return;
    }
    const int total = int(m_consulta.rows().size());
    const int ate = qMin(total, m_linhasExibidas + TamanhoBuffer);
    if (ate <= m_linhasExibidas)
        return;
    beginInsertRows({}, m_linhasExibidas, ate - 1);
    m_linhasExibidas = ate;
    endInsertRows();
}

void TModeloRegistros::LerMaisUmBuffer()
{
    const int exibidas = m_linhasExibidas;
    const QStringList campos = m_consulta.fieldNames();
    // The view asks for more rows while it lays itself out: an error goes to
    // the module's handler and, as a failed refresh does, leaves an empty grid.
    // The database away is only logged: an error window here would wait for
    // someone in the middle of the window's work (a restart after the
    // failure included), and the station shows why it stopped.
    ProtegerEvento([&] {
        m_consulta.setRowLimit(exibidas + TamanhoBuffer);
        try {
            m_consulta.open();
        } catch (const platform::DatabaseUnavailable& erro) {
            qWarning().noquote() << "Grade não lida:" << erro.message();
        }
    });
    const int total = int(m_consulta.rows().size());
    if (!m_consulta.isOpen() || campos != m_consulta.fieldNames() || total < exibidas) {
        // Failed, or records went away since the last refresh: the grid starts again.
        Recarregar();
        return;
    }
    if (exibidas > 0)
        emit dataChanged(index(0, 0), index(exibidas - 1, columnCount() - 1));
    const int ate = qMin(total, exibidas + TamanhoBuffer);
    if (ate <= exibidas)
        return;
    beginInsertRows({}, exibidas, ate - 1);
    m_linhasExibidas = ate;
    endInsertRows();
}

QVariant TModeloRegistros::ValorCampo(int linha, int indice) const
{
    if (indice < 0 || linha < 0 || linha >= m_consulta.rows().size())
        return {};
    return m_consulta.rows().at(linha).value(indice);
}

QVariant TModeloRegistros::Valor(int linha, const QString& campo) const
{
    return ValorCampo(linha, int(m_consulta.fieldNames().indexOf(campo.toUpper())));
}

QColor TModeloRegistros::CorDaLinha(int linha) const
{
    if (m_indiceMensagem < 0)
        return {};
    return cores::CorLinha(m_consulta.rows().at(linha).value(m_indiceMensagem));
}

QVariant TModeloRegistros::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_linhasExibidas)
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
