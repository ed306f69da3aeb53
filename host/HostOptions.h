#pragma once
#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

// The command line of station-host.
struct HostOptions {
    QString database;          // stand-in directory; empty: the demo database
    QString server;            // --server URI: the enterprise database on a PostgreSQL server instead
    QString createDemo;        // --create-demo DIR
    QString provisionServer;   // --provision-server URI: set up the database on a server as its administrator
    bool demoData = false;     // --demo-data: with it, the demo data set too
    QString user = QStringLiteral("OPERADOR");
    bool modal = true;
    int language = 1;
    int company = 1;
    std::optional<int> line;
    QDate date;
    bool start = false;
    bool monitor = false;      // --monitor: tick "Monitorar" once the window shows
    std::optional<int> stopAfterBoxes;
    std::optional<double> stopAfterSeconds;
    QString station = QStringLiteral("ESTACAO-DEMO"); // terminal name, given to the module as "ClientName"
    QString screenshot;        // --screenshot FILE: the station window as shown, once it settles
    double screenshotAfterSeconds = 1;
    // A simulated line around the station (--demo VENDOR) and the run's summary.
    QString demo;
    int demoBoxes = 1800;
    int demoIntervalMs = 2000;
    int demoPrinterPort = 0;
    bool summary = false;
    // --render-label IN OUT.png: draw a label file as a picture, and exit.
    QString renderLabel;
    QString renderOutput;

    // Parses the arguments; false with `error` set when they are wrong.
    bool parse(const QStringList& arguments, QString& error);
    static QString defaultDatabase();
};
