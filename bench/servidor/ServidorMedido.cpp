/*
 * Gathers a PostgreSQL server's activity from /proc, from its statistics views over one named
 * connection, and from server.log. abrir comes first: it registers that connection and learns the
 * session's own pid and whether pg_stat_statements can be used. acompanhar then stores the
 * database name that the later queries filter on. The counters in an Amostra are running totals,
 * so a caller subtracts two of them, and their two posicaoLog values bound the stretch of log that
 * instrucoesNoLog parses.
 */
#include "ServidorMedido.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include <algorithm>
#include <unistd.h>

namespace {

// A process's processor ticks from /proc/<pid>/stat: its own (user and
// system), and with `filhos` those of its children it has waited for. The
// parent's id goes to `pai`. -1 when the process is gone.
double tiques(const QString& pid, bool filhos, qint64* pai = nullptr)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray texto = stat.readAll();
    // The process name sits in parentheses and may itself hold spaces or a ')', so fields are
    // counted from the last one.
    const qsizetype fimNome = texto.lastIndexOf(')');
    if (fimNome < 0)
        return -1;
    // After the name: state, ppid, ... utime (14), stime, cutime, cstime (17).
    const QList<QByteArray> campos = texto.mid(fimNome + 2).split(' ');
    // campos starts at field 3, so field n is at index n - 3: utime (14) at 11, cstime (17) at 14,
    // hence at least 15 entries.
    if (campos.size() < 15)
        return -1;
    if (pai)
        *pai = campos.at(1).toLongLong();
    double soma = campos.at(11).toDouble() + campos.at(12).toDouble();
    if (filhos)
        soma += campos.at(13).toDouble() + campos.at(14).toDouble();
    return soma;
}

} // namespace

// The random suffix keeps two instances in one process from sharing a Qt connection name.
ServidorMedido::ServidorMedido(const QString& pasta)
    : m_pasta(pasta), m_nomeConexao(QStringLiteral("medida#") + QUuid::createUuid().toString(QUuid::Id128))
{
}

ServidorMedido::~ServidorMedido()
{
    {
        // The inner block destroys this handle before removeDatabase runs; Qt warns that the
        // connection is still in use if one is alive.
        QSqlDatabase db = QSqlDatabase::database(m_nomeConexao, false);
        if (db.isValid())
            db.close();
    }
    QSqlDatabase::removeDatabase(m_nomeConexao);
}

QSqlDatabase ServidorMedido::conexao() const
{
    // false stops Qt from opening the connection as a side effect of the lookup.
    return QSqlDatabase::database(m_nomeConexao, false);
}

QString ServidorMedido::abrir()
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_nomeConexao);
    db.setConnectOptions(QStringLiteral("application_name=korva-bench"));
    // A host that starts with a slash makes libpq use the Unix socket in that folder.
    db.setHostName(m_pasta);
    db.setDatabaseName(QStringLiteral("korva"));
    db.setUserName(QStringLiteral("korva"));
    if (!db.open())
        return db.lastError().text();
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT pg_backend_pid(), current_setting('shared_preload_libraries')")) || !q.next())
        return q.lastError().text();
    m_pidProprio = q.value(0).toLongLong();
    // The view works only when the library was preloaded. A failed CREATE EXTENSION just leaves
    // the flag false and does not fail abrir.
    m_pgStatStatements = q.value(1).toString().contains(QLatin1String("pg_stat_statements"))
                         && q.exec(QStringLiteral("CREATE EXTENSION IF NOT EXISTS pg_stat_statements"));
    if (!QFileInfo::exists(m_pasta + QStringLiteral("/server.log")))
        return QStringLiteral("no server.log in ") + m_pasta;
    return {};
}

void ServidorMedido::acompanhar(const QString& banco, bool semLog)
{
    m_banco = banco;
    QSqlQuery q(conexao());
    // A database-level setting reaches only sessions that start afterwards, so this has to run
    // before the stations connect.
    if (!semLog)
        q.exec(QStringLiteral("ALTER DATABASE \"%1\" SET log_statement = 'all'").arg(banco));
    // Clears the figures of every database on the server, not just this one.
    if (m_pgStatStatements)
        q.exec(QStringLiteral("SELECT pg_stat_statements_reset()"));
}

double ServidorMedido::segundosCpuServidor() const
{
    QFile arquivoPid(m_pasta + QStringLiteral("/data/postmaster.pid"));
    if (!arquivoPid.open(QIODevice::ReadOnly))
        return 0;
    // The first line of postmaster.pid is the postmaster's process id.
    const QString postmaster = QString::fromLatin1(arquivoPid.readLine().trimmed());
    // The postmaster with the processes it has waited for (sessions that
    // ended), and each of its processes running now.
    double soma = std::max(0.0, tiques(postmaster, true));
    const qint64 idPostmaster = postmaster.toLongLong();
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        // Skips entries of /proc that are not processes, and the measuring session itself.
        if (!pid.front().isDigit() || pid.toLongLong() == m_pidProprio)
            continue;
        qint64 pai = 0;
        const double t = tiques(pid, true, &pai);
        // Only direct children of the postmaster count; t is -1 for a process that ended after the
        // listing.
        if (t >= 0 && pai == idPostmaster)
            soma += t;
    }
    // Ticks to seconds: at 100 ticks a second, 250 ticks are 2.5 s.
    return soma / double(::sysconf(_SC_CLK_TCK));
}

ServidorMedido::Amostra ServidorMedido::amostrar(qint64 ns)
{
    Amostra a;
    a.ns = ns;
    a.segundosCpu = segundosCpuServidor();
    a.posicaoLog = QFileInfo(m_pasta + QStringLiteral("/server.log")).size();
    QSqlQuery q(conexao());
    q.prepare(QStringLiteral("SELECT xact_commit + xact_rollback FROM pg_stat_database WHERE datname = ?"));
    q.addBindValue(m_banco);
    // Without a row, as when acompanhar has not named a database, transacoes stays 0.
    if (q.exec() && q.next())
        a.transacoes = q.value(0).toLongLong();
    return a;
}

// The keys are backend pids, the same ids instrucoesNoLog takes from the log's brackets, so the
// two results can be joined.
QHash<qint64, QString> ServidorMedido::sessoes()
{
    QHash<qint64, QString> lista;
    QSqlQuery q(conexao());
    q.prepare(QStringLiteral("SELECT pid, application_name FROM pg_stat_activity WHERE datname = ?"));
    q.addBindValue(m_banco);
    if (q.exec())
        while (q.next())
            lista.insert(q.value(0).toLongLong(), q.value(1).toString());
    return lista;
}

QHash<qint64, QList<ServidorMedido::NoLog>> ServidorMedido::instrucoesNoLog(qint64 de, qint64 ate) const
{
    QHash<qint64, QList<NoLog>> porSessao;
    QFile log(m_pasta + QStringLiteral("/server.log"));
    if (ate <= de || !log.open(QIODevice::ReadOnly) || !log.seek(de))
        return porSessao;
    // "<time> <zone> [<pid>] LOG:  statement: <text>", the text going on
    // over the lines that do not start with a time (each message is one write).
    static const QRegularExpression inicio(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d"));
    static const QRegularExpression instrucao(QStringLiteral("^[^\\[]*\\[(\\d+)\\] LOG:  statement: (.*)$"));
    const QStringList linhas = QString::fromUtf8(log.read(ate - de)).split(u'\n');
    // While this is -1, lines without a time are dropped, such as the tail of a statement that
    // began before `de`.
    qint64 sessaoAtual = -1;   // whose statement the next lines go on
    for (const QString& linha : linhas) {
        if (!inicio.match(linha).hasMatch()) {
            // last() has an entry here, because sessaoAtual is set only where a statement is
            // appended for that session.
            if (sessaoAtual >= 0)
                porSessao[sessaoAtual].last().texto += u'\n' + linha;
            continue;
        }
        // Any line with a time ends the previous statement, so the continuation of an error
        // message is not glued to it.
        sessaoAtual = -1;
        const auto m = instrucao.match(linha);
        if (!m.hasMatch())
            continue;
        sessaoAtual = m.captured(1).toLongLong();
        // The 23 characters cover the time down to milliseconds and leave the zone out, so it is
        // read as local time; differences between entries are what count.
        const QDateTime quando = QDateTime::fromString(linha.left(23), QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
        porSessao[sessaoAtual] << NoLog{quando.toMSecsSinceEpoch(), m.captured(2)};
    }
    return porSessao;
}

QList<ServidorMedido::Instrucao> ServidorMedido::instrucoes()
{
    QList<Instrucao> lista;
    if (!m_pgStatStatements)
        return lista;
    QSqlQuery q(conexao());
    // Joined to pg_database because the view spans all databases. ORDER BY 3 sorts on the third
    // column, planning plus execution; planning time stays 0 unless the server tracks it.
    q.prepare(QStringLiteral("SELECT s.query, s.calls, s.total_plan_time + s.total_exec_time, s.total_plan_time FROM pg_stat_statements s "
                             "JOIN pg_database d ON d.oid = s.dbid WHERE d.datname = ? "
                             "ORDER BY 3 DESC"));
    q.addBindValue(m_banco);
    if (q.exec())
        while (q.next())
            lista << Instrucao{q.value(0).toString(), q.value(1).toLongLong(), q.value(2).toDouble(), q.value(3).toDouble()};
    return lista;
}
