#include "Packages.h"

#include "DateTimeValue.h"
#include "StandIn.h"

#include <QRegularExpression>

namespace enterprise::packages {

using platform::standin::Args;
using platform::standin::FunctionError;
using platform::standin::runSql;
using platform::standin::Session;

namespace {

const QString kCompany = QStringLiteral("KORVA.PKG_KORVA.EMPRESA");

// The readable part of a raw database error: the first line without its
// "ORA-nnnnn: " code and without the trailing "ORA-06512: at ..." call stack.
QString readableMessage(const QString& raw)
{
    static const QRegularExpression code(QStringLiteral("^\\s*(ORA|PLS)-\\d{5}:\\s*"));
    QStringList kept;
    for (QString line : raw.split(u'\n')) {
        if (line.contains(QLatin1String("ORA-06512")))
            continue;
        line.remove(code);
        if (!line.trimmed().isEmpty())
            kept << line.trimmed();
    }
    return kept.isEmpty() ? raw.trimmed() : kept.join(u'\n');
}

// A lot's printed code: the format's runs of D, M and A are the day, month
// and year of the date (as many digits as the run is long), runs of P the
// product code and runs of S the lot sequence, each left-padded with zeros to
// the run's length (never cut); other characters are copied. Without a format,
// "DDMMAAAA-PPPPPP-SSS".
QString etiquetaLote(const QDate& data, const QString& produto, qint64 sequencia, const QString& formato)
{
    const QString padrao = formato.trimmed().isEmpty() ? QStringLiteral("DDMMAAAA-PPPPPP-SSS") : formato;
    QString saida;
    for (qsizetype i = 0; i < padrao.size();) {
        const QChar c = padrao.at(i);
        qsizetype fim = i;
        while (fim < padrao.size() && padrao.at(fim) == c)
            ++fim;
        const int largura = int(fim - i);
        QString valor;
        switch (c.unicode()) {
        case u'D': valor = QString::number(data.day()); break;
        case u'M': valor = QString::number(data.month()); break;
        case u'A': valor = QString::number(data.year()).right(largura); break;
        case u'P': valor = produto; break;
        case u'S': valor = QString::number(sequencia); break;
        default: valor = QString(largura, c); break;
        }
        saida += valor.rightJustified(largura, u'0');
        i = fim;
    }
    return saida;
}

} // namespace

void install(sqlite3* db, Session* session)
{
    using platform::standin::addFunction;
    using platform::standin::FunctionEffect;

    // KORVA.PKG_KORVA: the company each session works for.
    addFunction(db, session, QStringLiteral("KORVA__PKG_KORVA__GET_EMPRESA"), 0,
                [](const Args&, Session& s, sqlite3*) { return s.values.value(kCompany); }, false, FunctionEffect::ReadsOnly);
    addFunction(db, session, QStringLiteral("KORVA__PKG_KORVA__SET_EMPRESA"), 1,
                [](const Args& a, Session& s, sqlite3* d) -> QVariant {
                    const qint64 company = a.integer(0);
                    if (runSql(d, QStringLiteral("SELECT 1 FROM KORVA_FIS.EMPRESA WHERE CODIGO_EMPRESA = ?"), {company})
                            .isEmpty())
                        throw FunctionError{QStringLiteral("ORA-20001: Empresa %1 não cadastrada.").arg(company)};
                    s.values.insert(kCompany, company);
                    return {};
                });

    // KORVA.SET_NLS_PARAMETERS: the session's numeric characters.
    addFunction(db, session, QStringLiteral("KORVA__SET_NLS_PARAMETERS"), 0,
                [](const Args&, Session& s, sqlite3*) -> QVariant {
                    s.decimalSeparator = u'.';
                    s.groupSeparator = u',';
                    return {};
                });

    // KORVA_VEN.PKG_LAYOUT_EXP.SETAR_DATA_UTILIZACAO: when a label layout was last used.
    addFunction(db, session, QStringLiteral("KORVA_VEN__PKG_LAYOUT_EXP__SETAR_DATA_UTILIZACAO"), 1,
                [](const Args& a, Session&, sqlite3* d) -> QVariant {
                    runSql(d, QStringLiteral("UPDATE KORVA_VEN.LAYOUT_EXP SET DATA_UTILIZACAO = ? WHERE ID_LAYOUT_EXP = ?"),
                           {platform::dateTimeToDays(platform::standin::now(d)), a.number(0)});
                    return {};
                });

    // KORVA_PCP.PKG_PARAMETRO_BALANCA_ITEM.SETAR_PORTA_SERIAL_BALANCA: the serial
    // port where a terminal found its scale becomes the scale item's port.
    addFunction(db, session, QStringLiteral("KORVA_PCP__PKG_PARAMETRO_BALANCA_ITEM__SETAR_PORTA_SERIAL_BALANCA"), 2,
                [](const Args& a, Session&, sqlite3* d) -> QVariant {
                    runSql(d, QStringLiteral("UPDATE KORVA_PCP.PARAMETRO_BALANCA_ITEM SET PORTA = ? "
                                             "WHERE ID_PARAMETRO_BALANCA_ITEM = ?"),
                           {a.value(1), a.number(0)});
                    return {};
                });

    // KORVA_VEN.PESO_BRUTO_PRODUTO(product, net weight, pieces, boxes, order tare):
    // the gross weight of the boxes: the net weight, plus per box the order's
    // tare when given (else the packaging's weight, else the product's
    // production tare), plus per piece the inner plastic packaging when the
    // packaging uses one. Null pieces count as none.
    addFunction(db, session, QStringLiteral("KORVA_VEN__PESO_BRUTO_PRODUTO"), 5,
                [](const Args& a, Session&, sqlite3* d) -> QVariant {
                    const auto rows = runSql(
                        d, QStringLiteral("SELECT E.PESO, P.TARA_PRODUCAO, E.UTILIZA_EMBALAGEM_PLASTICA, "
                                          "E.PESO_EMBALAGEM_PLASTICA FROM KORVA_VEN.PRODUTO P "
                                          "LEFT JOIN KORVA_VEN.EMBALAGEM E ON E.ID_EMBALAGEM = P.ID_EMBALAGEM "
                                          "WHERE P.SEQUENCIAL_PRODUTO = ?"),
                        {a.number(0)});
                    if (rows.isEmpty())
                        return {};
                    const QVariantList& r = rows.first();
                    const double taraOrdem = a.isNull(4) ? 0.0 : a.number(4);
                    const double caixa =
                        taraOrdem > 0 ? taraOrdem : (!r[0].isNull() ? r[0].toDouble() : r[1].toDouble());
                    const double pecas = a.isNull(2) ? 0.0 : a.number(2);
                    const double plastico = r[2].toInt() == 1 ? r[3].toDouble() : 0.0;
                    const double liquido = a.isNull(1) ? 0.0 : a.number(1);
                    const double caixas = a.isNull(3) ? 1.0 : a.number(3);
                    return liquido + caixas * caixa + pecas * plastico;
                }, false, FunctionEffect::ReadsOnly);

    // KORVA_PCP.PKG_LINHA_PRODUCAO.VISUALIZAOPTURNO(order, line, view): 1 when the
    // order is shown on the line in that shift view, 0 when hidden; null
    // when nothing is set for it (shown).
    addFunction(db, session, QStringLiteral("KORVA_PCP__PKG_LINHA_PRODUCAO__VISUALIZAOPTURNO"), 3,
                [](const Args& a, Session&, sqlite3* d) -> QVariant {
                    const auto rows = runSql(d, QStringLiteral("SELECT VISIVEL FROM KORVA_PCP.TURNO_TABELA_PCP "
                                                               "WHERE ID_TABELA_PCP = ? AND ID_LINHA_PRODUCAO = ? "
                                                               "AND TIPO = ?"),
                                             {a.value(0), a.value(1), a.text(2)});
                    return rows.isEmpty() ? QVariant() : rows.first().value(0);
                }, false, FunctionEffect::ReadsOnly);

    // KORVA_PCP.PKG_HISTORICO_HORAS_TABELA_PCP: the order's state in its latest
    // production-hours row ('Iniciada', ... and 'A', 'S', ...); null without one.
    const auto ultimaSituacao = [](const QString& coluna) {
        return [coluna](const Args& a, Session&, sqlite3* d) -> QVariant {
            const auto rows = runSql(d, QStringLiteral("SELECT %1 FROM KORVA_PCP.HISTORICO_HORAS_TABELA_PCP "
                                                       "WHERE ID_TABELA_PCP = ? "
                                                       "ORDER BY DATA_HORA DESC, ID_HISTORICO_HORAS DESC LIMIT 1")
                                            .arg(coluna),
                                     {a.value(0)});
            return rows.isEmpty() ? QVariant() : rows.first().value(0);
        };
    };
    addFunction(db, session, QStringLiteral("KORVA_PCP__PKG_HISTORICO_HORAS_TABELA_PCP__SITUACAO_TABELA_PCP"), 1,
                ultimaSituacao(QStringLiteral("SITUACAO_TABELA")), false, FunctionEffect::ReadsOnly);
    addFunction(db, session, QStringLiteral("KORVA_PCP__PKG_HISTORICO_HORAS_TABELA_PCP__SITUACAO_HISTORICO"), 1,
                ultimaSituacao(QStringLiteral("SITUACAO_HISTORICO")), false, FunctionEffect::ReadsOnly);

    // KORVA_PCP.PKG_LOTE_SEPARACAO.ETIQUETA_LOTE(date, product code, lot
    // sequence, format): the lot's printed code; see etiquetaLote.
    addFunction(db, session, QStringLiteral("KORVA_PCP__PKG_LOTE_SEPARACAO__ETIQUETA_LOTE"), 4,
                [](const Args& a, Session&, sqlite3*) -> QVariant {
                    if (a.isNull(0))
                        return {};
                    return etiquetaLote(platform::daysToDateTime(a.number(0)).date(), a.text(1),
                                        a.isNull(2) ? 0 : qint64(a.number(2)), a.text(3));
                }, false, FunctionEffect::ReadsOnly);

    // KORVA.PKG_ERRO.MENSAGEM_ERRO: a raw error text as the user should read it.
    addFunction(db, session, QStringLiteral("KORVA__PKG_ERRO__MENSAGEM_ERRO"), 1,
                [](const Args& a, Session&, sqlite3*) -> QVariant { return readableMessage(a.text(0)); }, false, FunctionEffect::ReadsOnly);

    // KORVA_FIS.PKG_INCONSISTENCIA_CONTABIL: the stand-in has no online
    // accounting of its own. What a session put into its (private) table
    // KORVA_FIS.INCONSISTENCIA_CONTABILIZACAO stands for the inconsistencies
    // the failed run found, so recording keeps them as they are; resetting
    // forgets the session's inconsistencies.
    addFunction(db, session, QStringLiteral("KORVA_FIS__PKG_INCONSISTENCIA_CONTABIL__GRAVA_INCONSISTENCIA"), 0,
                [](const Args&, Session&, sqlite3*) -> QVariant { return {}; });
    addFunction(db, session, QStringLiteral("KORVA_FIS__PKG_INCONSISTENCIA_CONTABIL__ZERA_INCONSISTENCIA"), 0,
                [](const Args&, Session&, sqlite3* d) -> QVariant {
                    runSql(d, QStringLiteral("DELETE FROM KORVA_FIS.INCONSISTENCIA_CONTABILIZACAO"));
                    return {};
                });
}

} // namespace enterprise::packages
