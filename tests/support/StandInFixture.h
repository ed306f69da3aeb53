/*
 * The constructor sets the environment, creates the database, then opens a session on it under a
 * connection name of its own. The destructor closes and removes that connection before the
 * members, the temporary directory among them, are destroyed.
 */
#pragma once
// A fresh stand-in database per test, opened the way the host opens it.
#include "Database.h"
#include "EnterpriseStandIn.h"

#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QUuid>
#include <memory>

class StandInFixture {
public:
    static constexpr const char* kRolePassword = "TESTROLE0123456789ABCDEFGHIJK";

    explicit StandInFixture(bool withDemoData = true)
    {
        qputenv("KORVA_ROLE_PASSWORD", kRolePassword);
        qputenv("KORVA_STATION_SETTINGS", (m_dir.path() + QStringLiteral("/station.ini")).toUtf8());
        enterprise::createDatabase(directory(), withDemoData);
        m_connection = QStringLiteral("host#") + QUuid::createUuid().toString(QUuid::Id128);
        enterprise::openHostSession(directory(), m_connection, QStringLiteral("OPERADOR"), m_session);
    }

    ~StandInFixture()
    {
        {
            // The handle lives in an inner block because removeDatabase needs every QSqlDatabase
            // copy of the connection gone; otherwise Qt warns that it is still in use.
            QSqlDatabase db = QSqlDatabase::database(m_connection, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_connection);
    }

    QString directory() const { return m_dir.path() + QStringLiteral("/db"); }
    platform::HostSession* session() { return &m_session; }
    QSqlDatabase host() const { return QSqlDatabase::database(m_connection, false); }

private:
    QTemporaryDir m_dir;
    QString m_connection;
    platform::HostSession m_session;
};
