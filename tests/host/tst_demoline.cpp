/*
 * Runs the station-host executable as a child process and judges it by its exit code, its printed
 * summary, and the files and processes it leaves behind. Most scenarios go through run(), which
 * blocks until the host ends; the one that kills the printer in mid-run drives its own QProcess so
 * that it can read output while the host works. The temporary directory is shared by the whole
 * test object, so each scenario keeps its database in a subdirectory of its own. Limits passed to
 * the host are shorter than the kill timeout around it, which lets a slow run still end by itself
 * and print its summary.
 */
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

// The demo line: station-host with its simulators, headless, as scripts/run
// starts it on a machine without a display.
class TestDemoLine : public QObject {
    Q_OBJECT
private slots:
    void headlessRunSummarisesEveryBox();
    void otherVendorsLines_data();
    void otherVendorsLines();
    void labelsThePrinterNeverGotAreNotPrinted();
    void takenPrinterPortIsNamed();
    void takenStationPortGivesTheWarning();

private:
    struct Run {
        // Stays -1 for a host that crashed or was killed on timeout, so a check for an exit code
        // above 0 accepts only a deliberate error exit.
        int exitCode = -1;
        QString out;
        QString err;
        qint64 milliseconds = 0;
    };
    // Starts from the system environment so that the host still finds its libraries, then
    // overrides what must not depend on the machine. Settings and temporary files land in m_dir
    // and disappear with it.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("KORVA_ROLE_PASSWORD"), QStringLiteral("DEMOTEST0123456789ABCDEFGHIJK"));
        env.insert(QStringLiteral("KORVA_STATION_SETTINGS"), m_dir.path() + QStringLiteral("/station.ini"));
        env.insert(QStringLiteral("TMPDIR"), m_dir.path());
        return env;
    }
    // Starts the host and waits for it without an event loop. A host still running after timeoutMs
    // is killed, and its output up to then is returned all the same, so a failed check can print
    // it.
    Run run(const QStringList& arguments, int timeoutMs)
    {
        QProcess process;
        process.setProcessEnvironment(environment());
        QElapsedTimer clock;
        clock.start();
        process.start(QStringLiteral(STATION_HOST_PATH), arguments);
        if (!process.waitForFinished(timeoutMs)) {
            process.kill();
            // The second wait collects the killed process; only then does exitStatus() report a
            // crash exit and the code below turn into -1.
            process.waitForFinished();
        }
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError()),
                clock.elapsed()};
    }

    // Signal 0 delivers nothing and only asks whether the process exists. An ended process that
    // its parent has not yet collected still counts as alive, which is why callers should retry
    // for a while.
    static bool alive(qint64 pid) { return ::kill(pid_t(pid), 0) == 0; }

    // Removed with its contents when the test object is destroyed, so databases survive from one
    // run to the next within the same execution.
    QTemporaryDir m_dir;
};

// Ten boxes: six good, a sample, an unknown pre-label, an over-weight box and
// a used pre-label; each gets its record, its reply, and a good one its label.
void TestDemoLine::headlessRunSummarisesEveryBox()
{
    const QString database = m_dir.path() + QStringLiteral("/demo");
    // Ten boxes normally end the run. If fewer arrive, the host stops itself after 120 s, a minute
    // before run() would kill it at 180 s, and the summary still shows how far it came.
    const Run r = run({QStringLiteral("--database"), database, QStringLiteral("--demo"), QStringLiteral("veltrisca"),
                       QStringLiteral("--modeless"), QStringLiteral("--summary"), QStringLiteral("--demo-boxes"),
                       QStringLiteral("10"), QStringLiteral("--demo-interval-ms"), QStringLiteral("0"),
                       QStringLiteral("--stop-after-boxes"), QStringLiteral("10"), QStringLiteral("--stop-after-seconds"),
                       QStringLiteral("120")},
                      180000);
    QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
    // The figures must agree with each other: 6 registered and 4 refused make the 10 boxes taken,
    // and the four codes with one box each make the 4 refusals. The rate varies with the machine,
    // so only its label is looked for.
    for (const char* line : {"box messages sent by the line: 10", "boxes taken: 10", "records written: 10",
                             "registered: 6", "refused: 4", "refused ERROR_0004: 1", "refused ERROR_0005: 1",
                             "refused ERROR_0009: 1", "refused ERROR_0020: 1", "labels printed: 6",
                             "labels sent to the printer: 6", "replies sent: 10",
                             "every box message has its one record: yes", "boxes per second: "})
        QVERIFY2(r.out.contains(QLatin1String(line)), qPrintable(QLatin1String(line) + QStringLiteral("\n") + r.out));

    // The printer simulator kept one file per job, and the labels printed
    // are the labels in those files.
    QDir jobs(database + QStringLiteral("/demo-line/labels"));
    QCOMPARE(jobs.entryList(QDir::Files).size(), 6);
    int labelsInJobs = 0;
    for (const QString& job : jobs.entryList(QDir::Files)) {
        QFile file(jobs.filePath(job));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // ^XA opens a label in ZPL, so a job holding two labels counts as two. The sum is compared
        // with the summary, independently of the number of files.
        labelsInJobs += int(file.readAll().count("^XA"));
    }
    // The line break ends the number: without it an expected 6 would also be found in 60.
    QVERIFY2(r.out.contains(QStringLiteral("labels printed: %1\n").arg(labelsInJobs)), qPrintable(r.out));

    // Nothing the host started is left running.
    static const QRegularExpression started(QStringLiteral("started \\S+ \\(process (\\d+)\\)"));
    int simulators = 0;
    // Each match yields one process number from the host's own output. The process gets up to 5 s
    // to vanish, since it may outlive the host by a moment.
    for (auto m = started.globalMatch(r.out); m.hasNext(); ++simulators) {
        const qint64 pid = m.next().captured(1).toLongLong();
        QTRY_VERIFY2_WITH_TIMEOUT(!alive(pid), qPrintable(QStringLiteral("process %1 still runs").arg(pid)), 5000);
    }
    // Without this count the loop above would pass with nothing checked if the wording of the
    // "started" lines changed.
    QCOMPARE(simulators, 2);

    // A second run takes fresh pre-labels: nothing is refused as used twice.
    const Run again = run({QStringLiteral("--database"), database, QStringLiteral("--demo"), QStringLiteral("veltrisca"),
                           QStringLiteral("--modeless"), QStringLiteral("--summary"), QStringLiteral("--demo-boxes"),
                           QStringLiteral("3"), QStringLiteral("--demo-interval-ms"), QStringLiteral("0"),
                           QStringLiteral("--stop-after-boxes"), QStringLiteral("3"), QStringLiteral("--stop-after-seconds"),
                           QStringLiteral("60")},
                          120000);
    QVERIFY2(again.exitCode == 0, qPrintable(again.out + again.err));
    QVERIFY2(again.out.contains(QLatin1String("registered: 3")), qPrintable(again.out));

    // The line's figures of the day, as the station window shows them: the
    // second run's three boxes on top of the first's, all registered.
    const auto figure = [](const QString& out, const char* name) {
        const QRegularExpression line(QStringLiteral("\n%1: (\\d+)\n").arg(QLatin1String(name)));
        const QRegularExpressionMatch m = line.match(out);
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    };
    QVERIFY2(r.out.contains(QLatin1String("line figures (line 3, ")), qPrintable(r.out));
    // Only a lower bound is asked of the first run. The exact checks are differences between the
    // two runs: if the first shows 10 boxes, the second must show 13.
    QVERIFY2(figure(r.out, "boxes today") >= 10, qPrintable(r.out));
    // A figure absent from both outputs fails too, as -1 is then compared with 2.
    QCOMPARE(figure(again.out, "boxes today"), figure(r.out, "boxes today") + 3);
    QCOMPARE(figure(again.out, "registered today"), figure(r.out, "registered today") + 3);
    QCOMPARE(figure(again.out, "refused today"), figure(r.out, "refused today"));
    for (const char* line : {"refusals by code: ", "average net weight: ", "giveaway: ", "open lot: "})
        QVERIFY2(again.out.contains(QLatin1String(line)), qPrintable(QLatin1String(line) + QStringLiteral("\n") + again.out));
}

void TestDemoLine::otherVendorsLines_data()
{
    QTest::addColumn<QString>("vendor");
    QTest::addColumn<int>("boxes");
    // Text rather than a number, because the summary prints "not watched" where replies are not
    // counted.
    QTest::addColumn<QString>("replies");
    QTest::newRow("Quelmark: the station connects to the controller") << QStringLiteral("quelmark") << 3 << QStringLiteral("not watched");
    QTest::newRow("Mirel: PLC tags") << QStringLiteral("mirel") << 3 << QStringLiteral("3");
    // A weighed box takes the line's whole weighing time (7 s in the demo).
    QTest::newRow("serial reader and scale on pseudo-terminals") << QStringLiteral("serial") << 2 << QStringLiteral("not watched");
}

// Each vendor's simulated line: good boxes registered, each with its label.
void TestDemoLine::otherVendorsLines()
{
    QFETCH(QString, vendor);
    QFETCH(int, boxes);
    QFETCH(QString, replies);
    const QString n = QString::number(boxes);
    // The rows share one database directory, so a later row opens what an earlier one filled. The
    // summary must still count just this run's boxes. The slowest row needs about 14 s of
    // weighing, 2 boxes at 7 s, well inside the 90 s limit.
    const Run r = run({QStringLiteral("--database"), m_dir.path() + QStringLiteral("/vendors"), QStringLiteral("--demo"), vendor,
                       QStringLiteral("--modeless"), QStringLiteral("--summary"), QStringLiteral("--demo-boxes"), n,
                       QStringLiteral("--demo-interval-ms"), QStringLiteral("300"), QStringLiteral("--stop-after-boxes"), n,
                       QStringLiteral("--stop-after-seconds"), QStringLiteral("90")},
                      150000);
    QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
    // Each line is compared up to its line break, so 3 boxes cannot be mistaken for 30.
    for (const QString& line : {QStringLiteral("boxes taken: ") + n, QStringLiteral("registered: ") + n,
                                QStringLiteral("labels printed: ") + n, QStringLiteral("labels sent to the printer: ") + n,
                                QStringLiteral("replies sent: ") + replies})
        QVERIFY2(r.out.contains(line + u'\n'), qPrintable(line + QStringLiteral("\n") + r.out));
}

// The label printer is gone before the first label: the summary counts the
// labels the station sent, none of them as printed.
void TestDemoLine::labelsThePrinterNeverGotAreNotPrinted()
{
    // run() returns only when the host has ended, too late to kill the printer, so the process is
    // handled here.
    QProcess process;
    process.setProcessEnvironment(environment());
    QString out;
    // Called while the event loop turns, which the QTRY wait below provides. Output read here is
    // gone from the process, so it has to be collected in `out`.
    connect(&process, &QProcess::readyReadStandardOutput, this,
            [&] { out += QString::fromUtf8(process.readAllStandardOutput()); });
    process.start(QStringLiteral(STATION_HOST_PATH),
                  {QStringLiteral("--database"), m_dir.path() + QStringLiteral("/printer-gone"), QStringLiteral("--demo"),
                   QStringLiteral("veltrisca"), QStringLiteral("--modeless"), QStringLiteral("--summary"),
                   QStringLiteral("--demo-boxes"), QStringLiteral("10"), QStringLiteral("--demo-interval-ms"), QStringLiteral("0"),
                   QStringLiteral("--stop-after-boxes"), QStringLiteral("10"), QStringLiteral("--stop-after-seconds"),
                   QStringLiteral("120")});
    // The simulators are started before the station opens: the line's boxes
    // come only after this.
    static const QRegularExpression printer(QStringLiteral("started label-printer-simulator \\(process (\\d+)\\)"));
    QTRY_VERIFY2_WITH_TIMEOUT(printer.match(out).hasMatch(), qPrintable(out), 60000);
    // SIGKILL leaves the simulator no chance to finish a job or close down in order. A result of 0
    // proves that the process still existed at that moment.
    QCOMPARE(::kill(pid_t(printer.match(out).captured(1).toLongLong()), SIGKILL), 0);

    QVERIFY(process.waitForFinished(180000));
    // Adds what was still buffered when the host ended; the summary comes late in the output and
    // could otherwise be cut off.
    out += QString::fromUtf8(process.readAllStandardOutput());
    QCOMPARE(process.exitCode(), 0);
    // The same ten boxes as in the full run give six good ones, so the station still sends 6
    // labels while the printed count must be exactly 0.
    for (const char* line : {"registered: 6\n", "labels printed: 0\n", "labels sent to the printer: 6\n"})
        QVERIFY2(out.contains(QLatin1String(line)), qPrintable(QLatin1String(line) + QStringLiteral("\n") + out));
}

// A simulator that cannot listen ends the run at once, saying which port.
void TestDemoLine::takenPrinterPortIsNamed()
{
    // Listening without a port number lets the system pick a free one. The socket stays open until
    // the function returns, which keeps the port taken for the whole run.
    QTcpServer taken;
    QVERIFY(taken.listen(QHostAddress::LocalHost));
    const QString port = QString::number(taken.serverPort());
    const Run r = run({QStringLiteral("--database"), m_dir.path() + QStringLiteral("/taken"), QStringLiteral("--demo"),
                       QStringLiteral("veltrisca"), QStringLiteral("--modeless"), QStringLiteral("--demo-printer-port"), port},
                      60000);
    // Above 0 rather than merely different from 0: a simulator failure that left the host hanging
    // would give -1 and must not pass.
    QVERIFY2(r.exitCode > 0, qPrintable(r.out + r.err));
    QVERIFY2(r.err.contains(QStringLiteral("127.0.0.1:") + port), qPrintable(r.err));
    QVERIFY2(!r.out.contains(QLatin1String("window opened")), qPrintable(r.out));
}

// Another program holds the port the station listens on for the line: the
// station warns as it does for any port it cannot open, and the run ends
// without a record nobody asked for.
void TestDemoLine::takenStationPortGivesTheWarning()
{
    const QString database = m_dir.path() + QStringLiteral("/station-port");
    // The port is kept in the database, so the demo has to exist before the port can be changed
    // and the host started on it.
    QCOMPARE(run({QStringLiteral("--create-demo"), database}, 60000).exitCode, 0);
    QTcpServer taken;
    QVERIFY(taken.listen(QHostAddress::LocalHost));
    {
        // The inner block destroys the query and the database object before removeDatabase(); Qt
        // requires that no object still uses a connection when it is removed.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("demo"));
        db.setDatabaseName(database + QStringLiteral("/KORVA_PCP.sqlite"));
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("UPDATE LINHA_PRODUCAO SET PORT_AUTOMATIZACAO = %1 WHERE ID_LINHA_PRODUCAO = 3")
                           .arg(taken.serverPort())));
        // An UPDATE that matches no row also succeeds, and the station would then open its usual
        // port. Exactly one changed row rules that out.
        QCOMPARE(q.numRowsAffected(), 1);
    }
    QSqlDatabase::removeDatabase(QStringLiteral("demo"));

    // There is no box limit here, since no box is expected to be recorded; the 8 s limit ends the
    // run.
    const Run r = run({QStringLiteral("--database"), database, QStringLiteral("--demo"), QStringLiteral("veltrisca"),
                       QStringLiteral("--modeless"), QStringLiteral("--summary"), QStringLiteral("--demo-boxes"),
                       QStringLiteral("3"), QStringLiteral("--stop-after-seconds"), QStringLiteral("8")},
                      60000);
    QVERIFY2(r.out.contains(QStringLiteral("message dismissed: .:: Advertência ::. Não foi possível abrir a porta de comunicação")),
             qPrintable(r.out + r.err));
    QVERIFY2(r.out.contains(QLatin1String("records written: 0")), qPrintable(r.out));
    // Leaves room above the 8 s limit for starting and closing, yet lies below the 60 s at which
    // run() kills the host, so a run that had to be killed fails here.
    QVERIFY2(r.milliseconds < 45000, qPrintable(QString::number(r.milliseconds)));
}

// The test itself needs only a core application for its event loop; the window belongs to the
// child process.
QTEST_GUILESS_MAIN(TestDemoLine)
#include "tst_demoline.moc"
