#pragma once
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>

#include "Database.h"

// A demo enterprise database of the test's own, opened the way the host opens
// it. The role password and the deployment file are the test's own too.
// With KORVA_TEST_SERVER set (the socket folder of a private PostgreSQL
// server, see scripts/postgres-cluster.sh) the database is a fresh one on
// that server instead of a stand-in directory.
class BancoTeste {
public:
    BancoTeste();
    // A database already set up on a server: `admin` prepares and checks the
    // data, the module works as the station login `estacao`; `uriEstacao` is
    // what a station-host's --server takes. The database stays.
    struct Existente {
        QString host;
        int porta = -1;
        QString banco;
        QString admin, senhaAdmin;
        QString estacao, senhaEstacao;
        QString uriEstacao;
    };
    explicit BancoTeste(const Existente& existente);
    ~BancoTeste();
    BancoTeste(const BancoTeste&) = delete;
    BancoTeste& operator=(const BancoTeste&) = delete;

    static QString senhaPapel();

    platform::HostSession& sessao() { return m_sessao; }
    QSqlDatabase conexaoHost() const;

    // Leaves connection parameters for the module as the host does: one row
    // per parameter, "*BDE*" + name, in this order.
    void gravarParametrosHost(const QList<QPair<QString, QString>>& parametros);

    bool noServidor() const { return !m_bancoServidor.isEmpty(); }
    // The test's database on the server (empty on the stand-in).
    QString nomeBancoServidor() const { return m_bancoServidor; }
    // What station-host's --server takes to reach the test's database as a
    // station does (on the server).
    QString uriServidor() const;
    // The stand-in's database directory (on the stand-in).
    QString pastaBanco() const { return m_pasta.filePath(QStringLiteral("banco")); }

    // Plain SQL of the backend (SQLite or PostgreSQL) for preparing and
    // checking data: on the host's connection, or on the server as its
    // administrator (the station role may not change everything a test does).
    QList<QVariantList> sql(const QString& comando, const QVariantList& valores = {});
    // Packed boxes for a line: pre-labels primeira .. primeira + quantidade - 1,
    // their alphanumeric id the same number, none picked as a sample.
    void criarPreEtiquetas(qint64 primeira, int quantidade, int linha);

    // The server clock, ahead of (positive) or behind the system clock.
    void adiantarRelogio(qint64 segundos);
    // The server clock stopped at `quando` (invalid: running again).
    void fixarRelogio(const QDateTime& quando);

private:
    void criarNoServidor(const QString& pastaServidor);
    void abrirAdmin(const QString& host, int porta, const QString& usuario, const QString& senha);
    void gravarAjusteServidor(const QString& nome, const QString& valor);

    QTemporaryDir m_pasta;
    QString m_nomeConexao;
    QString m_nomeConexaoAdmin; // on the server
    QString m_pastaServidor;
    QString m_bancoServidor;
    QString m_uriServidor;
    bool m_apagarBanco = true;
    platform::HostSession m_sessao;
};
