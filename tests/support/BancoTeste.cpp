#include "BancoTeste.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>
#include <stdexcept>

#include "EnterpriseStandIn.h"
#include "StandIn.h"

BancoTeste::BancoTeste()
{
    // Never the user's own deployment file, never a generated password.
    qputenv("KORVA_STATION_SETTINGS", m_pasta.filePath(QStringLiteral("deployment.ini")).toUtf8());
    qputenv("KORVA_ROLE_PASSWORD", senhaPapel().toUtf8());

    const QString pastaBanco = m_pasta.filePath(QStringLiteral("banco"));
    enterprise::createDatabase(pastaBanco, true);
    m_nomeConexao = QStringLiteral("host#") + QUuid::createUuid().toString(QUuid::Id128);
    enterprise::openHostSession(pastaBanco, m_nomeConexao, QStringLiteral("OPERADOR"), m_sessao);
}

BancoTeste::~BancoTeste()
{
    {
        QSqlDatabase conexao = QSqlDatabase::database(m_nomeConexao, false);
        conexao.close();
    }
    QSqlDatabase::removeDatabase(m_nomeConexao);
}

QString BancoTeste::senhaPapel()
{
    return QStringLiteral("K7Q2M9X4R1T8V5B3N6C0Z2L4P7W9D");
}

QSqlDatabase BancoTeste::conexaoHost() const
{
    return QSqlDatabase::database(m_nomeConexao, false);
}

void BancoTeste::gravarParametrosHost(const QList<QPair<QString, QString>>& parametros)
{
    int ordem = 0;
    for (const auto& [nome, valor] : parametros)
        sql(QStringLiteral("INSERT INTO KORVA.KORVA_SESSION (NAME, C_VALUE, N_VALUE) VALUES (?, ?, ?)"),
            {QStringLiteral("*BDE*") + nome, valor, ++ordem});
}

QList<QVariantList> BancoTeste::sql(const QString& comando, const QVariantList& valores)
{
    QSqlQuery consulta(conexaoHost());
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

void BancoTeste::adiantarRelogio(qint64 segundos)
{
    QSqlDatabase conexao = conexaoHost();
    platform::standin::offsetClock(conexao, segundos);
}
