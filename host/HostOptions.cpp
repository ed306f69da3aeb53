#include "HostOptions.h"

#include "DeploymentSettings.h"

#include <QCommandLineParser>
#include <QStandardPaths>

QString HostOptions::defaultDatabase()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
           + QStringLiteral("/Brevanta/ProducaoAutomatica/demo-db");
}

bool HostOptions::parse(const QStringList& arguments, QString& error)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Opens the automated production station on a database."));
    parser.addHelpOption();
    const QCommandLineOption databaseOption(QStringLiteral("database"), QStringLiteral("Stand-in database directory."), QStringLiteral("DIR"));
    const QCommandLineOption serverOption(QStringLiteral("server"), QStringLiteral("Database server instead of a stand-in directory: postgresql://[owner@]host[:port]/database or postgresql:///database?host=SOCKET-FOLDER (default: [database] server of the deployment file)."), QStringLiteral("URI"));
    const QCommandLineOption createOption(QStringLiteral("create-demo"), QStringLiteral("Create a demo database in DIR and exit."), QStringLiteral("DIR"));
    const QCommandLineOption userOption(QStringLiteral("user"), QStringLiteral("Database user (default OPERADOR)."), QStringLiteral("NAME"));
    const QCommandLineOption modelessOption(QStringLiteral("modeless"), QStringLiteral("Open the station window modeless."));
    const QCommandLineOption languageOption(QStringLiteral("language"), QStringLiteral("LANGUAGE parameter (1-3)."), QStringLiteral("N"));
    const QCommandLineOption companyOption(QStringLiteral("company"), QStringLiteral("DEFAULT COMPANY parameter."), QStringLiteral("N"));
    const QCommandLineOption lineOption(QStringLiteral("line"), QStringLiteral("Production line to choose."), QStringLiteral("ID"));
    const QCommandLineOption dateOption(QStringLiteral("date"), QStringLiteral("Production date to choose."), QStringLiteral("YYYY-MM-DD"));
    const QCommandLineOption startOption(QStringLiteral("start"), QStringLiteral("Press \"Iniciar\" once the window shows."));
    const QCommandLineOption boxesOption(QStringLiteral("stop-after-boxes"), QStringLiteral("Stop after N processed boxes."), QStringLiteral("N"));
    const QCommandLineOption secondsOption(QStringLiteral("stop-after-seconds"), QStringLiteral("Stop after S seconds."), QStringLiteral("S"));
    const QCommandLineOption stationOption(QStringLiteral("station"), QStringLiteral("Terminal name the station runs as (default ESTACAO-DEMO, or ClientName when set)."), QStringLiteral("NAME"));
    const QCommandLineOption screenshotOption(QStringLiteral("screenshot"), QStringLiteral("Save a picture of the station window (PNG) a second after it shows."), QStringLiteral("FILE"));
    parser.addOptions({stationOption, screenshotOption, databaseOption, serverOption, createOption, userOption, modelessOption, languageOption, companyOption,
                       lineOption, dateOption, startOption, boxesOption, secondsOption});
    if (!parser.parse(arguments)) {
        error = parser.errorText();
        return false;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        error = parser.helpText();
        return false;
    }
    auto integer = [&](const QCommandLineOption& option, int& target) {
        bool ok = false;
        target = parser.value(option).toInt(&ok);
        if (!ok)
            error = QStringLiteral("--%1 expects a whole number").arg(option.names().first());
        return ok;
    };
    auto optionalInteger = [&](const QCommandLineOption& option, std::optional<int>& target) {
        if (!parser.isSet(option))
            return true;
        int value = 0;
        if (!integer(option, value))
            return false;
        target = value;
        return true;
    };
    database = parser.value(databaseOption);
    server = parser.isSet(serverOption) ? parser.value(serverOption) : platform::deployment::serverUri();
    createDemo = parser.value(createOption);
    if (parser.isSet(userOption))
        user = parser.value(userOption).toUpper();
    modal = !parser.isSet(modelessOption);
    if (parser.isSet(languageOption) && !integer(languageOption, language))
        return false;
    if (parser.isSet(companyOption) && !integer(companyOption, company))
        return false;
    if (!optionalInteger(lineOption, line))
        return false;
    if (parser.isSet(dateOption)) {
        date = QDate::fromString(parser.value(dateOption), Qt::ISODate);
        if (!date.isValid()) {
            error = QStringLiteral("--date expects YYYY-MM-DD");
            return false;
        }
    }
    start = parser.isSet(startOption);
    screenshot = parser.value(screenshotOption);
    if (parser.isSet(stationOption))
        station = parser.value(stationOption);
    else if (!qEnvironmentVariableIsEmpty("ClientName"))
        station = qEnvironmentVariable("ClientName");
    if (!optionalInteger(boxesOption, stopAfterBoxes))
        return false;
    if (parser.isSet(secondsOption)) {
        bool ok = false;
        const double value = parser.value(secondsOption).toDouble(&ok);
        if (!ok || value < 0) {
            error = QStringLiteral("--stop-after-seconds expects a number of seconds");
            return false;
        }
        stopAfterSeconds = value;
    }
    return true;
}
