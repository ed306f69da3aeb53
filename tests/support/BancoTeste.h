#pragma once
#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>

#include "Database.h"

// A demo enterprise database of the test's own, opened the way the host opens
// it. The role password and the deployment file are the test's own too.
class BancoTeste {
public:
    BancoTeste();
    ~BancoTeste();
    BancoTeste(const BancoTeste&) = delete;
    BancoTeste& operator=(const BancoTeste&) = delete;

    static QString senhaPapel();

    platform::HostSession& sessao() { return m_sessao; }
    QSqlDatabase conexaoHost() const;

    // Leaves connection parameters for the module as the host does: one row
    // per parameter, "*BDE*" + name, in this order.
    void gravarParametrosHost(const QList<QPair<QString, QString>>& parametros);

    // Plain SQLite on the host's connection, for preparing and checking data.
    QList<QVariantList> sql(const QString& comando, const QVariantList& valores = {});

    // The server clock, ahead of (positive) or behind the system clock.
    void adiantarRelogio(qint64 segundos);

private:
    QTemporaryDir m_pasta;
    QString m_nomeConexao;
    platform::HostSession m_sessao;
};
