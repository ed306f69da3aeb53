/*
 * Gathers what a run left in the database and sets it against the counts taken while it ran.
 * lastRecord gives the highest record id so far; taken before a run and handed to readRecords
 * after it, it confines the count to the new rows. The read methods fill fields, and complete and
 * lines work from those fields without touching the database, so call them last.
 */
#include "RunSummary.h"

#include "ConsultaFiguras.h"
#include "Query.h"

qint64 RunSummary::lastRecord(const QString& databaseName)
{
    platform::Query q(databaseName);
    // max() over an empty table is null; nvl turns that into 0, a starting point that lets the
    // later "greater than" test match ids from 1 up.
    q.setSql(QStringLiteral("select nvl(max(ID_PRODUCAO_AUTOMATICA), 0) N from KORVA_PCP.PRODUCAO_AUTOMATICA"));
    q.open();
    return qint64(q.fieldByName(QStringLiteral("N")).asFloat());
}

namespace {

// The records of `scope` among those after `afterRecord`.
void selectRecords(platform::Query& q, const QString& columns, qint64 afterRecord, const RunSummary::Scope& scope)
{
    // `columns` goes into the statement as plain text, so it must be a fixed column list from this
    // code. The values are bound instead.
    QString sql = QStringLiteral("select %1 from KORVA_PCP.PRODUCAO_AUTOMATICA where ID_PRODUCAO_AUTOMATICA > :ultimo")
                      .arg(columns);
    // A record may have no line set. Such a record is counted by its creating user, as the line
    // test alone would miss it and leave the total short. Without a line in the scope, records of
    // any line and user count.
    if (scope.line)
        sql += QStringLiteral(" and (ID_LINHA_PRODUCAO = :linha or (ID_LINHA_PRODUCAO is null and USUARIO_CRIACAO = :usuario))");
    q.setSql(sql);
    q.bind(QStringLiteral("ultimo"), double(afterRecord));
    // These two names exist in the statement just when the line clause was added, so they are
    // bound under the same condition.
    if (scope.line) {
        q.bind(QStringLiteral("linha"), double(*scope.line));
        q.bind(QStringLiteral("usuario"), scope.user);
    }
    q.open();
}

} // namespace

int RunSummary::countRecords(const QString& databaseName, const Scope& scope)
{
    platform::Query q(databaseName);
    selectRecords(q, QStringLiteral("count(*) N"), 0, scope);
    return q.fieldByName(QStringLiteral("N")).asInteger();
}

void RunSummary::readRecords(const QString& databaseName, qint64 afterRecord, const Scope& scope)
{
    platform::Query q(databaseName);
    selectRecords(q, QStringLiteral("ID_LOTE_ENTRADA, MENSAGEM_ERRO"), afterRecord, scope);
    records = q.recordCount();
    registered = 0;
    refused.clear();
    // A record with an entry lot counts as registered, whatever its message says; one without
    // counts as refused. The refusal key is the first ten characters of the message, "ERROR_" plus
    // four: "ERROR_0042 no weight" is counted under "ERROR_0042". Other texts, an empty one
    // included, share "other". The counters were reset above, so a repeated call doesn't add up.
    for (q.first(); !q.eof(); q.next()) {
        const QString message = q.fieldByName(QStringLiteral("MENSAGEM_ERRO")).asString().trimmed();
        if (!q.fieldByName(QStringLiteral("ID_LOTE_ENTRADA")).isNull())
            ++registered;
        else
            ++refused[message.startsWith(QLatin1String("ERROR_")) ? message.left(10) : QStringLiteral("other")];
    }
}

// A missing line is passed on as 0 but kept as missing in figuresLine, which figureLines shows as
// "every line". The same `now` serves for loading and for the snapshot, so both refer to one
// moment.
void RunSummary::readFigures(const QString& databaseName, std::optional<int> line, const QDateTime& now)
{
    FigurasLinha day;
    day.Restaurar(figuras::LerFigurasDoDia(line.value_or(0), now, databaseName));
    figures = day.Instantaneo(now);
    figuresLine = line;
}

void RunSummary::readPendingLabels(const QString& databaseName, const QString& terminal)
{
    platform::Query q(databaseName);
    q.setSql(QStringLiteral("select count(*) N from KORVA_PCP.ETIQUETA_PENDENTE where NOME_TERMINAL = :terminal"));
    q.bind(QStringLiteral("terminal"), terminal);
    try {
        q.open();
        labelsPending = q.fieldByName(QStringLiteral("N")).asInteger();
    } catch (const std::exception&) {
        // Having no value differs from 0: lines() then prints "not kept". Any standard exception
        // from the query ends up here, not just a missing table.
        labelsPending.reset();   // a database without the table keeps none
    }
}

bool RunSummary::complete() const
{
    // Compares totals, not single boxes. With 10 boxes taken and 10 records it is true, but false
    // if the line reports 11 messages sent. When messagesSent has no value, just the first
    // comparison counts.
    return records == boxesTaken && (!messagesSent || *messagesSent == records);
}

QStringList RunSummary::lines() const
{
    // Keeps "nobody counted" apart from a real zero in the printed text.
    auto watched = [](const std::optional<int>& value) {
        return value ? QString::number(*value) : QStringLiteral("not watched");
    };
    QStringList out{QStringLiteral("summary:")};
    if (messagesSent)
        out << QStringLiteral("box messages sent by the line: %1").arg(*messagesSent);
    out << QStringLiteral("boxes taken: %1").arg(boxesTaken) << QStringLiteral("records written: %1").arg(records)
        << QStringLiteral("registered: %1").arg(registered);
    int refusedTotal = 0;
    for (int n : refused)
        refusedTotal += n;
    out << QStringLiteral("refused: %1").arg(refusedTotal);
    for (auto r = refused.cbegin(); r != refused.cend(); ++r)
        out << QStringLiteral("refused %1: %2").arg(r.key()).arg(r.value());
    out << QStringLiteral("labels printed: %1").arg(watched(labels));
    if (labelsSent)
        out << QStringLiteral("labels sent to the printer: %1").arg(*labelsSent);
    out << QStringLiteral("labels pending: %1").arg(labelsPending ? QString::number(*labelsPending) : QStringLiteral("not kept"));
    // The rate is guarded against a run of zero seconds, which prints 0.00; 90 boxes in 60 seconds
    // print 1.50.
    out << QStringLiteral("replies sent: %1").arg(watched(replies))
        << QStringLiteral("elapsed seconds: %1").arg(seconds, 0, 'f', 1)
        << QStringLiteral("boxes per second: %1").arg(seconds > 0 ? boxesTaken / seconds : 0.0, 0, 'f', 2)
        << QStringLiteral("every box message has its one record: %1").arg(complete() ? QStringLiteral("yes") : QStringLiteral("NO"));
    return out + figureLines();
}

QStringList RunSummary::figureLines() const
{
    // Without a call to readFigures there is no snapshot, and the summary simply ends without this
    // section.
    if (!figures)
        return {};
    const FigurasInstantaneo& f = *figures;
    const auto kg = [](double value) { return QString::number(value, 'f', 2) + QStringLiteral(" kg"); };
    const QString none = QStringLiteral("none");
    QStringList out{QStringLiteral("line figures (%1, %2):")
                        .arg(figuresLine ? QStringLiteral("line %1").arg(*figuresLine) : QStringLiteral("every line"),
                             f.dia.toString(Qt::ISODate))};
    QStringList byCode;
    for (const auto& [code, boxes] : f.recusasPorCodigo)
        byCode << QStringLiteral("%1 %2").arg(code).arg(boxes);
    out << QStringLiteral("boxes per minute (last 5 minutes): %1").arg(f.caixasPorMinuto, 0, 'f', 1)
        << QStringLiteral("boxes today: %1").arg(f.caixasNoDia) << QStringLiteral("registered today: %1").arg(f.registradas)
        << QStringLiteral("refused today: %1").arg(f.recusadas)
        << QStringLiteral("refusals by code: %1").arg(byCode.isEmpty() ? none : byCode.join(QStringLiteral(", ")))
        << QStringLiteral("average net weight: %1").arg(f.pesoMedioKg ? kg(*f.pesoMedioKg) : none)
        << QStringLiteral("giveaway: %1")
               .arg(f.excessoPercentual ? QStringLiteral("%1 (%2 %)").arg(kg(f.excessoKg)).arg(*f.excessoPercentual, 0, 'f', 2)
                                        : none);
    // The unit decides the decimals: an order in boxes prints whole numbers, as in "produced 12 of
    // 40 boxes", and one in kilograms prints three places, as in "12.500 of 40.000 kg".
    if (f.ordem)
        out << QStringLiteral("order %1: produced %2 of %3 %4")
                   .arg(f.ordem->ordem)
                   .arg(f.ordem->produzido, 0, 'f', f.ordem->emCaixas ? 0 : 3)
                   .arg(f.ordem->aProduzir, 0, 'f', f.ordem->emCaixas ? 0 : 3)
                   .arg(f.ordem->emCaixas ? QStringLiteral("boxes") : QStringLiteral("kg"));
    else
        out << QStringLiteral("order: none");
    out << QStringLiteral("open lot: %1")
               .arg(f.lote ? QStringLiteral("%1 (separation lot %2)").arg(f.lote->sequencia).arg(f.lote->id) : none);
    return out;
}
