/*
 * Gives a test its own database and a host session on it. By default the database is a local one
 * in the test's folder. When KORVA_TEST_SERVER is set it is created on that server, and a second
 * constructor attaches to one that already exists. On a server there are two connections, an
 * administrator's for preparing data and the station's for the code under test, and sql() and the
 * clock methods choose their path by noServidor(). The destructor closes the connections and drops
 * only a server database created here.
 */
#include "BancoTeste.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>
#include <stdexcept>

#include "EnterpriseStandIn.h"
#include "ServerDatabase.h"
#include "StandIn.h"

// The environment is set before any database is created or session opened, so that those steps
// already see the test's values. An empty KORVA_TEST_SERVER counts as unset.
BancoTeste::BancoTeste()
{
    // Never the user's own deployment file, never a generated password.
    qputenv("KORVA_STATION_SETTINGS", m_pasta.filePath(QStringLiteral("deployment.ini")).toUtf8());
    qputenv("KORVA_ROLE_PASSWORD", senhaPapel().toUtf8());

    const QString pastaServidor = qEnvironmentVariable("KORVA_TEST_SERVER");
    if (!pastaServidor.isEmpty()) {
        criarNoServidor(pastaServidor);
        return;
    }
    const QString pastaBanco = m_pasta.filePath(QStringLiteral("banco"));
    enterprise::createDatabase(pastaBanco, true);
    m_nomeConexao = QStringLiteral("host#") + QUuid::createUuid().toString(QUuid::Id128);
    enterprise::openHostSession(pastaBanco, m_nomeConexao, QStringLiteral("OPERADOR"), m_sessao);
}

void BancoTeste::criarNoServidor(const QString& pastaServidor)
{
    m_pastaServidor = pastaServidor;
    // The name is teste_ and 32 lowercase hex digits. It starts with a letter and holds no special
    // characters, so the destructor can put it into DROP DATABASE without quotes.
    m_bancoServidor = QStringLiteral("teste_") + QUuid::createUuid().toString(QUuid::Id128);
    // Set up as a plant's administrator does; the module works as a station.
    const enterprise::server::Address admin{pastaServidor, -1, m_bancoServidor, QStringLiteral("korva"), {}};
    enterprise::server::provision(admin, {}, {}, true);
    // This has to come after provision, which creates the database, and after m_bancoServidor is
    // set, since abrirAdmin connects to the database named there.
    abrirAdmin(pastaServidor, -1, QStringLiteral("korva"), {});
    // The host goes in the query part because it is a folder, whose slashes would not fit in the
    // usual place for a host.
    m_uriServidor = QStringLiteral("postgresql:///%1?host=%2&user=%3")
                        .arg(m_bancoServidor, m_pastaServidor, enterprise::server::Roles().station);
    m_nomeConexao = QStringLiteral("host#") + QUuid::createUuid().toString(QUuid::Id128);
    enterprise::server::openHostSession({pastaServidor, -1, m_bancoServidor, enterprise::server::Roles().station, {}},
                                        m_nomeConexao, QStringLiteral("OPERADOR"), m_sessao);
}

BancoTeste::BancoTeste(const Existente& existente)
{
    qputenv("KORVA_STATION_SETTINGS", m_pasta.filePath(QStringLiteral("deployment.ini")).toUtf8());
    m_pastaServidor = existente.host;
    m_bancoServidor = existente.banco;
    m_uriServidor = existente.uriEstacao;
    // The database belongs to whoever created it, so the destructor only closes the connections.
    m_apagarBanco = false;
    abrirAdmin(existente.host, existente.porta, existente.admin, existente.senhaAdmin);
    m_nomeConexao = QStringLiteral("host#") + QUuid::createUuid().toString(QUuid::Id128);
    enterprise::server::openHostSession(
        {existente.host, existente.porta, existente.banco, existente.estacao, existente.senhaEstacao}, m_nomeConexao,
        QStringLiteral("OPERADOR"), m_sessao);
}

void BancoTeste::abrirAdmin(const QString& host, int porta, const QString& usuario, const QString& senha)
{
    m_nomeConexaoAdmin = QStringLiteral("admin#") + QUuid::createUuid().toString(QUuid::Id128);
    QSqlDatabase conexao = QSqlDatabase::addDatabase(QLatin1String(enterprise::server::kDriver), m_nomeConexaoAdmin);
    conexao.setHostName(host);
    // A port of zero or less, such as the -1 from criarNoServidor, leaves the driver's default.
    if (porta > 0)
        conexao.setPort(porta);
    conexao.setDatabaseName(m_bancoServidor);
    conexao.setUserName(usuario);
    conexao.setPassword(senha);
    if (!conexao.open())
        throw std::runtime_error(conexao.lastError().text().toStdString());
}

// QSqlDatabase objects are handles to a shared connection. Each one must go out of scope before
// removeDatabase, which is what the inner blocks are for, or Qt warns that the connection is still
// in use.
BancoTeste::~BancoTeste()
{
    {
        QSqlDatabase conexao = QSqlDatabase::database(m_nomeConexao, false);
        conexao.close();
    }
    QSqlDatabase::removeDatabase(m_nomeConexao);
    if (m_bancoServidor.isEmpty())
        return;
    {
        QSqlDatabase conexao = QSqlDatabase::database(m_nomeConexaoAdmin, false);
        conexao.close();
    }
    QSqlDatabase::removeDatabase(m_nomeConexaoAdmin);
    if (!m_apagarBanco)
        return;
    // The test's database goes with it, whatever sessions are left on it.
    const QString admin = QStringLiteral("admin#") + QUuid::createUuid().toString(QUuid::Id128);
    {
        QSqlDatabase conexao = QSqlDatabase::addDatabase(QLatin1String(enterprise::server::kDriver), admin);
        conexao.setHostName(m_pastaServidor);
        // PostgreSQL does not drop the database a session is connected to, so this goes through
        // another one. FORCE ends the sessions still open on the test's database, which would
        // otherwise block the drop.
        conexao.setDatabaseName(QStringLiteral("korva"));
        conexao.setUserName(QStringLiteral("korva"));
        if (conexao.open())
            QSqlQuery(conexao).exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_bancoServidor));
        conexao.close();
    }
    QSqlDatabase::removeDatabase(admin);
}

QString BancoTeste::senhaPapel()
{
    return QStringLiteral("K7Q2M9X4R1T8V5B3N6C0Z2L4P7W9D");
}

// Empty when the database is local.
QString BancoTeste::uriServidor() const
{
    return m_uriServidor;
}

QSqlDatabase BancoTeste::conexaoHost() const
{
    return QSqlDatabase::database(m_nomeConexao, false);
}

// Stores the parameters with their position from 1, so two of them get N_VALUE 1 and 2 and their
// order can be recovered.
void BancoTeste::gravarParametrosHost(const QList<QPair<QString, QString>>& parametros)
{
    int ordem = 0;
    for (const auto& [nome, valor] : parametros)
        sql(QStringLiteral("INSERT INTO KORVA.KORVA_SESSION (NAME, C_VALUE, N_VALUE) VALUES (?, ?, ?)"),
            {QStringLiteral("*BDE*") + nome, valor, ++ordem});
}

// Runs one statement with its values bound to the question marks in order, and throws with the
// driver's text if it cannot be prepared or run. A statement without a result set, such as an
// INSERT, returns an empty list.
QList<QVariantList> BancoTeste::sql(const QString& comando, const QVariantList& valores)
{
    QSqlQuery consulta(noServidor() ? QSqlDatabase::database(m_nomeConexaoAdmin, false) : conexaoHost());
    if (!consulta.prepare(comando))
        throw std::runtime_error(consulta.lastError().text().toStdString());
    for (const QVariant& valor : valores)
        consulta.addBindValue(valor);
    if (!consulta.exec())
        throw std::runtime_error(consulta.lastError().text().toStdString());
    QList<QVariantList> linhas;
    const int colunas = consulta.record().count();
    while (consulta.next()) {
        QVariantList linha;
        for (int i = 0; i < colunas; ++i)
            linha.append(consulta.value(i));
        linhas.append(linha);
    }
    return linhas;
}

void BancoTeste::gravarAjusteServidor(const QString& nome, const QString& valor)
{
    // The name is unique in the table, so setting it again replaces the value and does not fail.
    sql(QStringLiteral("INSERT INTO public.ora_setting (name, value) VALUES (?, ?) "
                       "ON CONFLICT (name) DO UPDATE SET value = EXCLUDED.value"),
        {nome, valor});
}

// On a server the time is written to the second, without a zone. An invalid date and time is
// stored as an empty value.
void BancoTeste::fixarRelogio(const QDateTime& quando)
{
    const QString valor = quando.isValid() ? quando.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString();
    if (noServidor()) {
        gravarAjusteServidor(QStringLiteral("CLOCK_PINNED"), valor);
        return;
    }
    QSqlDatabase conexao = conexaoHost();
    platform::standin::pinClock(conexao, quando);
}

// On a server the new offset replaces the old one and does not add to it: 60 and then 30 leaves
// 30.
void BancoTeste::adiantarRelogio(qint64 segundos)
{
    if (noServidor()) {
        gravarAjusteServidor(QStringLiteral("CLOCK_OFFSET_SECONDS"), QString::number(segundos));
        return;
    }
    QSqlDatabase conexao = conexaoHost();
    platform::standin::offsetClock(conexao, segundos);
}

// Inserts a run of consecutive pre-labels for product 1. From 3001 with a quantity of 10, i runs
// from 0 to 9 and the ids from 3001 to 3010. The quantity must be at least 1, because the row for
// i = 0 is produced whatever the limit. The first id is bound twice, once for the number and once
// for its text form.
void BancoTeste::criarPreEtiquetas(qint64 primeira, int quantidade, int linha)
{
    sql(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                       "INSERT INTO KORVA_PCP.PRE_ETIQUETA (ID_PRE_ETIQUETA, ID_ALFA, ID_LINHA_PRODUCAO, "
                       "SEQUENCIAL_PRODUTO, AMOSTRA_AUTOMATICA) SELECT ? + i, CAST(? + i AS TEXT), ?, 1, 0 FROM n"),
        {quantidade - 1, primeira, primeira, linha});
}
