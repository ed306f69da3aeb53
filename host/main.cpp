// station-host: opens the enterprise database (the embedded stand-in or a
// database server), leaves its session parameters for the module, loads the
// module and calls its three entry points in the documented order.
#include "DatabaseError.h"
#include "DemoLine.h"
#include "DeploymentSettings.h"
#include "EnterpriseStandIn.h"
#include "HostOptions.h"
#include "HostSessionSetup.h"
#include "Query.h"
#include "RenderLabel.h"
#include "RunSummary.h"
#include "ServerDatabase.h"
#include "StandIn.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLibrary>
#include <QMessageBox>
#include <QPointer>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTextStream>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

using DBSyncFn = void (*)(void*, void*, void*);
using OpenFn = void (*)(void*, unsigned char);
using ExitFn = void (*)();

const QString kHostDatabase = QStringLiteral("HOST");
const char* kStationWindow = "F_ProducaoAutomatizada";

QTextStream& out()
{
    static QTextStream stream(stdout);
    return stream;
}

int fail(int code, const QString& message)
{
    QTextStream(stderr) << "station-host: " << message << Qt::endl;
    return code;
}

QWidget* stationWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String(kStationWindow))
            return w;
    return nullptr;
}

// Opens the host's session on the database server of --server, or else on
// the stand-in directory (a missing or empty one gets the demo database).
// Returns what the session parameters name as the server.
QString openHostSession(const HostOptions& options, platform::HostSession& session)
{
    if (options.server.isEmpty()) {
        const QString directory =
            QDir(options.database.isEmpty() ? HostOptions::defaultDatabase() : options.database).absolutePath();
        if (!platform::standin::exists(directory)
            && (!QFileInfo::exists(directory)
                || QDir(directory).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))) {
            enterprise::createDatabase(directory, true);
            out() << "demo database created in " << directory << Qt::endl;
        }
        out() << "database: " << directory << Qt::endl;
        enterprise::openHostSession(directory, QStringLiteral("station-host"), options.user, session);
        return directory;
    }
    enterprise::server::Address address;
    QString error;
    if (!enterprise::server::parseUri(options.server, address, error))
        throw platform::DatabaseError(error);
    // A station logs in with the station role; --user is the enterprise user
    // it works for. The password: the URI's, KORVA_DB_PASSWORD, or libpq's own
    // (~/.pgpass, PGPASSWORD).
    if (address.user.isEmpty())
        address.user = enterprise::server::Roles().station;
    if (address.password.isEmpty())
        address.password = qEnvironmentVariable("KORVA_DB_PASSWORD");
    const QString where = address.host.isEmpty() ? address.database : address.database + u'@' + address.host;
    if (!enterprise::server::hasEnterpriseSchemas(address))
        throw platform::DatabaseError(
            QStringLiteral("the database %1 holds no enterprise schemas: set it up first with "
                           "station-host --provision-server (see \"Many stations on one server\" in the README)")
                .arg(where));
    enterprise::server::openHostSession(address, QStringLiteral("station-host"), options.user, session,
                                        QStringLiteral("korva ") + options.station);
    out() << "database: " << where << " as " << address.user << Qt::endl;
    return where;
}

// The folder for the demo line's files: beside a stand-in database, or this
// user's own for a database on a server.
QString demoFolder(const HostOptions& options, const QString& database)
{
    if (options.server.isEmpty())
        return database + QStringLiteral("/demo-line");
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/demo-line/")
           + QString(database).replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_.@-]")), QStringLiteral("_"));
}

// --provision-server: the enterprise database set up on a running server by
// its administrator, for the stations to log in with the station role.
int provisionServer(const HostOptions& options)
{
    enterprise::server::Address admin;
    QString error;
    if (!enterprise::server::parseUri(options.provisionServer, admin, error))
        return fail(64, error);
    if (admin.password.isEmpty())
        admin.password = qEnvironmentVariable("KORVA_DB_PASSWORD");
    const QString stationPassword = qEnvironmentVariable("KORVA_STATION_PASSWORD");
    if (stationPassword.isEmpty())
        return fail(64, QStringLiteral("KORVA_STATION_PASSWORD is not set: the password the stations will log in with"));
    const bool hadRolePassword = !platform::deployment::rolePassword().isEmpty();
    const enterprise::server::Roles roles;
    enterprise::server::provision(admin, roles, stationPassword, options.demoData);
    out() << "database " << admin.database << " ready" << (options.demoData ? " with the demo data" : "")
          << ": owned by " << roles.owner << ", stations log in as " << roles.station << Qt::endl;
    if (!hadRolePassword)
        out() << "a new role password is stored in " << platform::deployment::settingsFile()
              << " ([database] role_password): copy it to every station's deployment file" << Qt::endl;
    return 0;
}

// Plays the operator for automated runs: chooses line and date, presses
// "Iniciar", and stops after a number of boxes or seconds.
class OperatorScript : public QObject {
public:
    explicit OperatorScript(const HostOptions& options) : m_options(options)
    {
        connect(&m_poll, &QTimer::timeout, this, [this] { poll(); });
        m_poll.start(100);
        if (options.stopAfterSeconds)
            QTimer::singleShot(int(*options.stopAfterSeconds * 1000), this, [this] { stop(QStringLiteral("time")); });
    }

    int boxes() const { return m_boxes; }
    bool sawWindow() const { return m_sawWindow; }
    // From the window's showing to the stop (or to now).
    double seconds() const { return m_seconds >= 0 ? m_seconds : m_shown.isValid() ? m_shown.elapsed() / 1000.0 : 0; }

private:
    void poll()
    {
        QWidget* window = stationWindow();
        if (!window || !window->isVisible())
            return;
        if (!m_sawWindow) {
            m_sawWindow = true;
            m_shown.start();
            out() << "window opened" << Qt::endl;
            out() << "window title: " << window->windowTitle() << Qt::endl;
            if (auto* button = window->findChild<QAbstractButton*>(QStringLiteral("btnInicio")))
                out() << "start button: " << button->text() << Qt::endl;
            if (m_options.monitor) {
                auto* monitor = window->findChild<QAbstractButton*>(QStringLiteral("cbMonitorar"));
                if (monitor && !monitor->isChecked())
                    monitor->click();
                out() << (monitor ? "monitoring on" : "the station window has no monitoring") << Qt::endl;
            }
            if (m_options.line || m_options.date.isValid() || m_options.start) {
                const bool ok = QMetaObject::invokeMethod(window, "automatizar", Q_ARG(int, m_options.line.value_or(-1)),
                                                          Q_ARG(QDate, m_options.date), Q_ARG(bool, m_options.start));
                out() << (ok ? "line/date/start applied" : "the station window takes no line/date/start") << Qt::endl;
            }
            if (!m_options.screenshot.isEmpty())
                QTimer::singleShot(int(m_options.screenshotAfterSeconds * 1000), this, [this] {
                    if (QWidget* shown = stationWindow())
                        out() << (shown->grab().save(m_options.screenshot) ? "screenshot saved: " : "screenshot failed: ")
                              << m_options.screenshot << Qt::endl;
                });
        }
        const QVariant boxes = window->property("caixasProcessadas");
        if (boxes.isValid())
            m_boxes = boxes.toInt();
        if (m_options.stopAfterBoxes && m_boxes >= *m_options.stopAfterBoxes)
            stop(QStringLiteral("boxes"));
    }

    void stop(const QString& why)
    {
        QWidget* window = stationWindow();
        if (!window)
            return;
        if (m_shown.isValid() && !m_stopping)
            m_seconds = m_shown.elapsed() / 1000.0;
        if (!m_stopping) {
            m_stopping = true;
            out() << "stopping after " << why << Qt::endl;
        }
        // Nobody answers a message box in an unattended run: dismiss it first;
        // the window closes once the station is back in its own loop.
        if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != window) {
            // Say what the operator would have read.
            if (auto* box = qobject_cast<QMessageBox*>(modal))
                out() << "message dismissed: " << box->windowTitle() << " "
                      << QString(box->text()).replace(QRegularExpression(QStringLiteral("[\\r\\n]+")), QStringLiteral(" ")) << Qt::endl;
            modal->close();
            QTimer::singleShot(100, this, [this, why] { stop(why); });
            return;
        }
        QMetaObject::invokeMethod(window, "pararEstacao"); // absent before a run exists: fine
        window->close();
    }

    const HostOptions& m_options;
    QTimer m_poll;
    int m_boxes = 0;
    QElapsedTimer m_shown;
    double m_seconds = -1;
    bool m_sawWindow = false;
    bool m_stopping = false;
};

} // namespace

int main(int argc, char* argv[])
{
    // Drawing a label needs no screen: without one, draw offscreen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")
        && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        && std::any_of(argv + 1, argv + argc, [](const char* a) { return std::strncmp(a, "--render-label", 14) == 0; }))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("station-host"));
    QApplication::setOrganizationName(QStringLiteral("Brevanta"));

    HostOptions options;
    QString error;
    if (!options.parse(QApplication::arguments(), error))
        return fail(error.contains(QLatin1String("Usage")) ? 0 : 64, error);

    if (!options.renderLabel.isEmpty()) {
        QTextStream errors(stderr);
        return renderLabel(options.renderLabel, options.renderOutput, out(), errors);
    }

    // A demo line runs the station as its own terminal, on the vendor's line.
    const QString sourceTerminal = options.station;
    if (!options.demo.isEmpty()) {
        if (!DemoLine::knownVendor(options.demo))
            return fail(64, QStringLiteral("--demo expects veltrisca, quelmark, mirel or serial"));
        options.station = DemoLine::kTerminal;
        options.start = true;
    }

    // The terminal presents itself as a remote desktop client would, so the
    // station parameters of the demo database apply on any machine.
    qputenv("ClientName", options.station.toUtf8());

    try {
        if (!options.createDemo.isEmpty()) {
            enterprise::createDatabase(options.createDemo, true);
            out() << "demo database created in " << options.createDemo << Qt::endl;
            return 0;
        }
        if (!options.provisionServer.isEmpty())
            return provisionServer(options);

        platform::HostSession session;
        const QString directory = openHostSession(options, session);
        platform::Database hostDatabase(kHostDatabase);
        hostDatabase.setHandle(&session);
        {
            platform::Query company(kHostDatabase);
            company.setSql(QStringLiteral("BEGIN KORVA.PKG_KORVA.SET_EMPRESA(:empresa); END;"));
            company.bind(QStringLiteral("empresa"), double(options.company));
            company.execSql();
        }
        host::leaveSessionParameters(kHostDatabase,
                                     host::sessionParameters(directory, options.user, options.language, options.company));
        // Without it the module's first statement fails, half-way into its start.
        if (platform::deployment::rolePassword().isEmpty())
            return fail(3, QStringLiteral("the role password is not set: set KORVA_ROLE_PASSWORD or role_password in the "
                                          "[database] group of %1 (the value --provision-server or --create-demo stored)")
                               .arg(platform::deployment::settingsFile()));

        std::unique_ptr<DemoLine> demo;
        if (!options.demo.isEmpty()) {
            DemoLine::Settings settings;
            settings.vendor = options.demo;
            settings.boxes = options.demoBoxes;
            settings.intervalMs = options.demoIntervalMs;
            settings.printerPort = options.demoPrinterPort;
            settings.folder = demoFolder(options, directory);
            demo = std::make_unique<DemoLine>(settings);
            options.line = demo->lineId();
            QString problem;
            if (!demo->start(kHostDatabase, sourceTerminal, problem))
                return fail(6, problem);
            for (const auto& [program, pid] : demo->processes())
                out() << "started " << program << " (process " << pid << ")" << Qt::endl;
            out() << "demo line: " << options.demo << ", " << options.demoBoxes << " boxes, labels in " << demo->jobFolder()
                  << Qt::endl;
        }

        // A station counts its own line's records: other stations share the database.
        const RunSummary::Scope ownRecords{options.line, options.user};
        const int recordsBefore = RunSummary::countRecords(kHostDatabase, ownRecords);
        const qint64 lastRecord = RunSummary::lastRecord(kHostDatabase);

        QLibrary module(QApplication::applicationDirPath() + QStringLiteral("/libProducaoAutomatica.so"));
        if (!module.load())
            return fail(5, QStringLiteral("module not loaded: ") + module.errorString());
        auto dbSync = reinterpret_cast<DBSyncFn>(module.resolve("DBSync"));
        auto open = reinterpret_cast<OpenFn>(module.resolve("Ex_F_ProducaoAutomatizada"));
        auto libExit = reinterpret_cast<ExitFn>(module.resolve("LibExit"));
        if (!dbSync || !open || !libExit)
            return fail(5, QStringLiteral("module lacks an entry point"));
        out() << "module loaded: " << module.fileName() << Qt::endl;

        dbSync(nullptr, &session, nullptr);
        out() << "attached; session parameters left: " << host::pendingSessionParameters(kHostDatabase) << Qt::endl;

        OperatorScript script(options);
        open(nullptr, options.modal ? 1 : 0);
        if (!options.modal) {
            QPointer<QWidget> window = stationWindow();
            if (window) {
                // The run ends with the station window, not with whichever
                // window (a message) happens to close last.
                QApplication::setQuitOnLastWindowClosed(false);
                QObject::connect(window, &QObject::destroyed, &app, &QApplication::quit);
                QApplication::exec();
            }
        }
        if (!script.sawWindow())
            out() << "window not shown" << Qt::endl;
        out() << "window closed" << Qt::endl;
        out() << "boxes processed: " << script.boxes() << Qt::endl;
        out() << "records written: " << RunSummary::countRecords(kHostDatabase, ownRecords) - recordsBefore << Qt::endl;
        if (demo)
            demo->stopLine();

        libExit();
        out() << "LibExit done" << Qt::endl;

        if (options.summary || demo) {
            RunSummary summary;
            summary.boxesTaken = script.boxes();
            summary.readRecords(kHostDatabase, lastRecord, ownRecords);
            summary.readPendingLabels(kHostDatabase, options.station.toUpper());
            summary.readFigures(kHostDatabase, options.line, QDateTime::currentDateTime());
            summary.seconds = script.seconds();
            if (demo) {
                demo->stopPrinter();
                summary.messagesSent = demo->boxesSent();
                summary.labels = demo->labelsPrinted();
                summary.labelsSent = demo->labelsSent();
                if (demo->repliesReceived() >= 0)
                    summary.replies = demo->repliesReceived();
            }
            for (const QString& line : summary.lines())
                out() << line << Qt::endl;
            if (options.summary && !summary.complete())
                return 1;
        }
        // The library stays loaded until the process ends: its windows' classes
        // may still be referenced by queued events.
        return 0;
    } catch (const platform::DatabaseError& e) {
        return fail(3, e.message());
    } catch (const std::exception& e) {
        return fail(4, QString::fromUtf8(e.what()));
    }
}
