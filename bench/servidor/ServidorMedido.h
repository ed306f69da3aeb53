#pragma once
// What a PostgreSQL server of scripts/postgres-cluster.sh did, read from the
// server itself while stations work on one of its databases:
//   - the processor time of the postmaster and all its processes (/proc);
//   - the database's transactions (pg_stat_database);
//   - its sessions by application name (pg_stat_activity);
//   - every statement each session sent (one round trip each: the module
//     sends its statements as plain queries), from the server's log with
//     log_statement = all set for that database only;
//   - the statements' own figures (pg_stat_statements, when the server
//     loaded it).
// The measuring connection works on another database, so it adds nothing
// to the measured one's figures; its own processor time is left out.
#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>

class ServidorMedido {
public:
    // One reading, taken at `ns` on the run's clock.
    struct Amostra {
        qint64 ns = 0;
        double segundosCpu = 0;      // the server's processes, the measuring session's left out
        qint64 transacoes = 0;       // commits and rollbacks of the database
        qint64 posicaoLog = 0;       // size of the server's log
    };
    // A statement's figures from pg_stat_statements.
    struct Instrucao {
        QString texto;
        qint64 chamadas = 0;
        double msTotal = 0;          // planning and execution
        double msPlanejamento = 0;   // planning alone
    };

    // `pasta`: the server's folder (socket, data/, server.log).
    explicit ServidorMedido(const QString& pasta);
    ~ServidorMedido();
    ServidorMedido(const ServidorMedido&) = delete;
    ServidorMedido& operator=(const ServidorMedido&) = delete;

    // Connects; empty, or why it cannot measure.
    QString abrir();
    bool temEstatisticasInstrucoes() const { return m_pgStatStatements; }

    // From now on the database's new sessions log every statement (unless
    // `semLog`), and the statements' figures start from zero.
    void acompanhar(const QString& banco, bool semLog = false);
    Amostra amostrar(qint64 ns);
    // The database's sessions now: pid -> application name.
    QHash<qint64, QString> sessoes();

    // A statement as the log has it.
    struct NoLog {
        qint64 ms = 0;   // when the server took it, to the millisecond
        QString texto;
    };
    // Statements in the log between two positions, per server process id.
    QHash<qint64, QList<NoLog>> instrucoesNoLog(qint64 de, qint64 ate) const;
    // The database's statements, the costliest first.
    QList<Instrucao> instrucoes();

    QString pastaServidor() const { return m_pasta; }

private:
    double segundosCpuServidor() const;
    QSqlDatabase conexao() const;

    QString m_pasta;
    QString m_nomeConexao;
    QString m_banco;
    qint64 m_pidProprio = 0;
    bool m_pgStatStatements = false;
};
