/*
 * Builds the session's connection parameters as text lines and passes them on through rows of a
 * database table. sessionParameters makes the list, leaveSessionParameters replaces the marked
 * rows with it, and pendingSessionParameters counts the marked rows that remain.
 */
#include "HostSessionSetup.h"

#include "Query.h"

namespace host {

// An unset KORVA_DB_PASSWORD still yields a "PASSWORD=" entry, with an empty value.
QStringList sessionParameters(const QString& directory, const QString& user, int language, int company)
{
    return QStringList{QStringLiteral("SERVER NAME=") + directory, QStringLiteral("USER NAME=") + user,
                       QStringLiteral("PASSWORD=") + qEnvironmentVariable("KORVA_DB_PASSWORD")}
           + platform::oracleSessionDefaults()
           + QStringList{QStringLiteral("LANGUAGE=") + QString::number(language),
                         QStringLiteral("DEFAULT COMPANY=") + QString::number(company)};
}

void leaveSessionParameters(const QString& databaseName, const QStringList& parameters)
{
    // Rows left by an earlier run go first, or they would mix with the new set and its numbering.
    platform::Query clear(databaseName);
    clear.setSql(QStringLiteral("delete korva.korva_session where name like '*BDE*%'"));
    clear.execSql();
    platform::Query insert(databaseName);
    insert.setSql(QStringLiteral("insert into korva.korva_session (name, c_value, n_value) values (:name, :value, :n)"));
    for (int i = 0; i < parameters.size(); ++i) {
        const QString& line = parameters[i];
        const qsizetype eq = line.indexOf(u'=');
        insert.bind(QStringLiteral("name"), QStringLiteral("*BDE*") + line.left(eq));
        insert.bind(QStringLiteral("value"), line.mid(eq + 1));
        insert.bind(QStringLiteral("n"), i + 1);
        insert.execSql();
    }
}

int pendingSessionParameters(const QString& databaseName)
{
    platform::Query q(databaseName);
    q.setSql(QStringLiteral("select count(*) N from korva.korva_session where name like '*BDE*%'"));
    q.open();
    return q.fieldByName(QStringLiteral("N")).asInteger();
}

} // namespace host
