/*
 * Turns the host's argument list into the fields of HostOptions, which start with defaults that
 * are overwritten as options turn up. The work is one pass: declare the options, let
 * QCommandLineParser split the arguments, leave early for help and label rendering, then convert
 * and check the remaining values. The first bad value ends the pass with false and a text in
 * `error`, so the fields handled after it keep their defaults.
 */
#include "HostOptions.h"

#include "DeploymentSettings.h"

#include <QCommandLineParser>
#include <QStandardPaths>

// Composes a path under the user's shared data folder, typically ~/.local/share on Linux, which
// doesn't depend on the application's name. The folder isn't created or checked here, and parse
// leaves `database` empty rather than filling this path in.
QString HostOptions::defaultDatabase()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
           + QStringLiteral("/Brevanta/ProducaoAutomatica/demo-db");
}

// The first element of `arguments` counts as the program name and is skipped by
// QCommandLineParser. Pass `error` in empty: it isn't cleared here, and the last check reads an
// empty text as "no message yet". After false the fields may be half filled, so they shouldn't be
// used.
bool HostOptions::parse(const QStringList& arguments, QString& error)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Opens the automated production station on a database."));
    parser.addHelpOption();
    const QCommandLineOption databaseOption(QStringLiteral("database"), QStringLiteral("Stand-in database directory."), QStringLiteral("DIR"));
    const QCommandLineOption serverOption(QStringLiteral("server"), QStringLiteral("Database server instead of a stand-in directory: postgresql://[station-role@]host[:port]/database or postgresql:///database?host=SOCKET-FOLDER (default: [database] server of the deployment file; role korva_station when the URI names none; its password from KORVA_DB_PASSWORD or ~/.pgpass)."), QStringLiteral("URI"));
    const QCommandLineOption provisionOption(QStringLiteral("provision-server"), QStringLiteral("Set up the enterprise database on a running server as its administrator (postgresql://admin@host[:port]/database), with the station role korva_station whose password KORVA_STATION_PASSWORD gives, and exit."), QStringLiteral("URI"));
    const QCommandLineOption demoDataOption(QStringLiteral("demo-data"), QStringLiteral("With --provision-server: load the demo data set too."));
    const QCommandLineOption createOption(QStringLiteral("create-demo"), QStringLiteral("Create a demo database in DIR and exit."), QStringLiteral("DIR"));
    const QCommandLineOption userOption(QStringLiteral("user"), QStringLiteral("Database user (default OPERADOR)."), QStringLiteral("NAME"));
    const QCommandLineOption modelessOption(QStringLiteral("modeless"), QStringLiteral("Open the station window modeless."));
    const QCommandLineOption languageOption(QStringLiteral("language"), QStringLiteral("LANGUAGE parameter (1-3)."), QStringLiteral("N"));
    const QCommandLineOption companyOption(QStringLiteral("company"), QStringLiteral("DEFAULT COMPANY parameter."), QStringLiteral("N"));
    const QCommandLineOption lineOption(QStringLiteral("line"), QStringLiteral("Production line to choose."), QStringLiteral("ID"));
    const QCommandLineOption dateOption(QStringLiteral("date"), QStringLiteral("Production date to choose."), QStringLiteral("YYYY-MM-DD"));
    const QCommandLineOption startOption(QStringLiteral("start"), QStringLiteral("Press \"Iniciar\" once the window shows."));
    const QCommandLineOption monitorOption(QStringLiteral("monitor"), QStringLiteral("Tick \"Monitorar\" once the window shows (the run logs are kept)."));
    const QCommandLineOption boxesOption(QStringLiteral("stop-after-boxes"), QStringLiteral("Stop after N processed boxes."), QStringLiteral("N"));
    const QCommandLineOption secondsOption(QStringLiteral("stop-after-seconds"), QStringLiteral("Stop after S seconds."), QStringLiteral("S"));
    const QCommandLineOption stationOption(QStringLiteral("station"), QStringLiteral("Terminal name the station runs as (default ESTACAO-DEMO, or ClientName when set)."), QStringLiteral("NAME"));
    const QCommandLineOption screenshotOption(QStringLiteral("screenshot"), QStringLiteral("Save a picture of the station window (PNG) a second after it shows."), QStringLiteral("FILE"));
    const QCommandLineOption demoOption(QStringLiteral("demo"), QStringLiteral("Run a simulated line: veltrisca, quelmark, mirel or serial (code reader and scale)."), QStringLiteral("VENDOR"));
    const QCommandLineOption demoBoxesOption(QStringLiteral("demo-boxes"), QStringLiteral("Boxes the simulated line sends (default 1800)."), QStringLiteral("N"));
    const QCommandLineOption demoIntervalOption(QStringLiteral("demo-interval-ms"), QStringLiteral("Pause between the simulated line's boxes (default 2000)."), QStringLiteral("MS"));
    const QCommandLineOption demoPrinterOption(QStringLiteral("demo-printer-port"), QStringLiteral("TCP port of the label printer simulator (default: any free one)."), QStringLiteral("N"));
    const QCommandLineOption summaryOption(QStringLiteral("summary"), QStringLiteral("Print a summary of the run at the end; exit 1 unless every box message got its one record."));
    const QCommandLineOption screenshotAfterOption(QStringLiteral("screenshot-after-seconds"), QStringLiteral("Take the --screenshot picture S seconds after the window shows (default 1)."), QStringLiteral("S"));
    const QCommandLineOption renderOption(QStringLiteral("render-label"), QStringLiteral("Draw the label file IN as the printer would print it, save the picture as OUT.png, print what its barcodes read, and exit."), QStringLiteral("IN"));
    // This declaration just feeds the help text; the parser accepts any number of positional
    // arguments, which is why the --render-label branch counts them itself.
    parser.addPositionalArgument(QStringLiteral("OUT.png"), QStringLiteral("With --render-label: the picture to write."), QStringLiteral("[OUT.png]"));
    parser.addOptions({screenshotAfterOption, provisionOption, demoDataOption, renderOption});
    parser.addOptions({demoOption, demoBoxesOption, demoIntervalOption, demoPrinterOption, summaryOption});
    parser.addOptions({stationOption, screenshotOption, databaseOption, serverOption, createOption, userOption, modelessOption, languageOption, companyOption,
                       lineOption, dateOption, startOption, monitorOption, boxesOption, secondsOption});
    // parse() reports an unknown option or a missing value through its result, where process()
    // would print the message and end the program itself. The caller thus decides where the text
    // goes and which exit code follows.
    if (!parser.parse(arguments)) {
        error = parser.errorText();
        return false;
    }
    // With parse() the help option is an ordinary flag, so it has to be looked up here. Help comes
    // back as false with the help text in `error`, the same way as a mistake; the result alone
    // doesn't tell the two apart.
    if (parser.isSet(QStringLiteral("help"))) {
        error = parser.helpText();
        return false;
    }
    // Converts the option's text and names the option in the message when that fails. `target` is
    // written either way: "--company abc" leaves company at 0 and returns false. An option that
    // wasn't given has an empty text, which fails too, so callers test isSet first.
    auto integer = [&](const QCommandLineOption& option, int& target) {
        bool ok = false;
        target = parser.value(option).toInt(&ok);
        if (!ok)
            error = QStringLiteral("--%1 expects a whole number").arg(option.names().first());
        return ok;
    };
    // An absent option is a success that leaves `target` without a value, so "not given" stays
    // distinct from 0. The number goes through a local first because integer() writes 0 on
    // failure, and that 0 must not end up in the optional.
    auto optionalInteger = [&](const QCommandLineOption& option, std::optional<int>& target) {
        if (!parser.isSet(option))
            return true;
        int value = 0;
        if (!integer(option, value))
            return false;
        target = value;
        return true;
    };
    // Rendering needs no station, so a non-empty label file name ends the parse here: the other
    // fields keep their defaults and their values aren't checked. With "--render-label a.zpl
    // --line x" and one picture name, the bad line number goes unreported.
    renderLabel = parser.value(renderOption);
    if (!renderLabel.isEmpty()) {
        if (parser.positionalArguments().size() != 1) {
            error = QStringLiteral("--render-label expects a label file and the picture to write: --render-label IN OUT.png");
            return false;
        }
        renderOutput = parser.positionalArguments().first();
        return true;
    }
    database = parser.value(databaseOption);
    // The command line wins over the deployment settings, which are consulted just when --server
    // is absent. An explicitly empty --server= counts as set and so overrides a configured server
    // with an empty text.
    server = parser.isSet(serverOption) ? parser.value(serverOption) : platform::deployment::serverUri();
    createDemo = parser.value(createOption);
    provisionServer = parser.value(provisionOption);
    demoData = parser.isSet(demoDataOption);
    // The isSet test protects the default user, since value() of an absent option is an empty
    // text. The name is stored in upper case, so "operador" and "OPERADOR" give the same user.
    if (parser.isSet(userOption))
        user = parser.value(userOption).toUpper();
    modal = !parser.isSet(modelessOption);
    // The && order matters: integer() runs just for an option that was given, so leaving out
    // --language keeps the default 1 instead of failing on an empty text.
    if (parser.isSet(languageOption) && !integer(languageOption, language))
        return false;
    if (parser.isSet(companyOption) && !integer(companyOption, company))
        return false;
    if (!optionalInteger(lineOption, line))
        return false;
    // Without --date the field stays a null QDate, which is also invalid, so isValid() tells later
    // code whether a date was chosen. A well-formed date that isn't in the calendar, such as
    // 2023-02-30, is refused like any other bad text.
    if (parser.isSet(dateOption)) {
        date = QDate::fromString(parser.value(dateOption), Qt::ISODate);
        if (!date.isValid()) {
            error = QStringLiteral("--date expects YYYY-MM-DD");
            return false;
        }
    }
    start = parser.isSet(startOption);
    monitor = parser.isSet(monitorOption);
    screenshot = parser.value(screenshotOption);
    // Precedence is --station, then a non-empty ClientName variable, then the default in the
    // header. A ClientName that is set but empty counts as unset.
    if (parser.isSet(stationOption))
        station = parser.value(stationOption);
    else if (!qEnvironmentVariableIsEmpty("ClientName"))
        station = qEnvironmentVariable("ClientName");
    if (!optionalInteger(boxesOption, stopAfterBoxes))
        return false;
    // Fractions are allowed, so 0.5 is half a second, and 0 is accepted. The value is checked
    // before it is stored, which keeps stopAfterSeconds without a value when the text is refused.
    if (parser.isSet(secondsOption)) {
        bool ok = false;
        const double value = parser.value(secondsOption).toDouble(&ok);
        if (!ok || value < 0) {
            error = QStringLiteral("--stop-after-seconds expects a number of seconds");
            return false;
        }
        stopAfterSeconds = value;
    }
    // Unlike the stop time, this writes straight into a field with a default of 1, so a text that
    // isn't a number leaves 0 there along with the false result.
    if (parser.isSet(screenshotAfterOption)) {
        bool ok = false;
        screenshotAfterSeconds = parser.value(screenshotAfterOption).toDouble(&ok);
        if (!ok || screenshotAfterSeconds < 0) {
            error = QStringLiteral("--screenshot-after-seconds expects a number of seconds");
            return false;
        }
    }
    summary = parser.isSet(summaryOption);
    // Lower case lets "--demo Mirel" match the lower-case vendor names. The name isn't compared
    // with the known vendors here, and an empty text means no simulated line was asked for.
    demo = parser.value(demoOption).toLower();
    // For each option given, integer() runs before the range test, so the comparison sees the
    // converted number. Boxes must be at least 1, the pause may be 0, and the port runs from 0 to
    // 65535, where 0 lets the system choose. The first failure short-circuits the rest.
    if ((parser.isSet(demoBoxesOption) && (!integer(demoBoxesOption, demoBoxes) || demoBoxes < 1))
        || (parser.isSet(demoIntervalOption) && (!integer(demoIntervalOption, demoIntervalMs) || demoIntervalMs < 0))
        || (parser.isSet(demoPrinterOption) && (!integer(demoPrinterOption, demoPrinterPort) || demoPrinterPort < 0 || demoPrinterPort > 65535))) {
        // An empty `error` means the number was readable but out of range: "--demo-boxes 0" gets
        // this general text, while "--demo-boxes x" keeps the message integer() wrote.
        if (error.isEmpty())
            error = QStringLiteral("--demo-boxes, --demo-interval-ms and --demo-printer-port expect a count, a pause and a port");
        return false;
    }
    return true;
}
