/*
 * Starts station-host with different command lines and checks what a caller sees: exit code, text
 * on both output streams and files written. Each test goes through run(), which sets up a
 * controlled environment, waits for the end and returns the result. Databases live in
 * subdirectories of one temporary directory, and some tests start the host twice on the same one
 * to see how it treats what is already there. Error cases mostly ask for an exit code above 0,
 * because run() reports a crash or a timeout as -1.
 */
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// station-host as an operator or a script starts it.
class TestStationHost : public QObject {
    Q_OBJECT
private slots:
    void opensModelessAttachesAndExits();
    void createsDemoWhenAsked();
    void refusesDamagedDatabase();
    void refusesBadArguments();
    void showsTheUsersLanguage_data();
    void showsTheUsersLanguage();
    void rendersALabelFile();

private:
    struct Run {
        int exitCode = -1;
        QString out;
        QString err;
    };
    // `screen`: false runs it as on a machine without a display.
    Run run(const QStringList& arguments, bool screen = true)
    {
        // Blocks for at most 60 s. A host that is still running is then killed and reported as -1,
        // together with the output it had produced.
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // Removes the platform name set just above as well as the display variables inherited from
        // the system; leaving any of them could still give Qt a screen to use.
        if (!screen)
            for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
                env.remove(QLatin1String(name));
        // The start of this value is searched for in the output by
        // opensModelessAttachesAndExits(), so both places have to change together.
        env.insert(QStringLiteral("KORVA_ROLE_PASSWORD"), QStringLiteral("HOSTTEST0123456789ABCDEFGHIJK"));
        env.insert(QStringLiteral("KORVA_STATION_SETTINGS"), m_dir.path() + QStringLiteral("/station.ini"));
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(STATION_HOST_PATH), arguments);
        if (!process.waitForFinished(60000)) {
            process.kill();
            process.waitForFinished();
        }
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
    }

    QTemporaryDir m_dir;
};

// The first run finds no directory and must create the demo; the second finds it and must open it
// as it is. The expected texts are checked for presence, not for their order.
void TestStationHost::opensModelessAttachesAndExits()
{
    const QString database = m_dir.path() + QStringLiteral("/first");
    const Run r = run({QStringLiteral("--database"), database, QStringLiteral("--modeless"),
                       QStringLiteral("--stop-after-seconds"), QStringLiteral("2")});
    QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
    for (const char* line : {"demo database created in", "module loaded", "attached; session parameters left: 0",
                             "window opened", "window closed", "LibExit done"})
        QVERIFY2(r.out.contains(QLatin1String(line)), qPrintable(QLatin1String(line) + QStringLiteral("\n") + r.out));
    // Both streams are searched, since a password could surface in an error message as easily as
    // in normal output. Only the beginning is looked for, so a shortened value is found too.
    QVERIFY2(!r.out.contains(QLatin1String("HOSTTEST")) && !r.err.contains(QLatin1String("HOSTTEST")),
             "the role password reached the output");

    // The same directory opens again without being recreated.
    const Run again = run({QStringLiteral("--database"), database, QStringLiteral("--modeless"),
                           QStringLiteral("--stop-after-seconds"), QStringLiteral("1")});
    QVERIFY2(again.exitCode == 0, qPrintable(again.out + again.err));
    // The absence of this text is the evidence that the existing database was reused.
    QVERIFY(!again.out.contains(QLatin1String("demo database created")));
}

void TestStationHost::createsDemoWhenAsked()
{
    const QString database = m_dir.path() + QStringLiteral("/demo");
    const Run r = run({QStringLiteral("--create-demo"), database});
    QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
    QVERIFY(QFileInfo::exists(database + QStringLiteral("/main.sqlite")));
    // A second creation on the same directory is refused, not merged.
    QVERIFY(run({QStringLiteral("--create-demo"), database}).exitCode != 0);
}

void TestStationHost::refusesDamagedDatabase()
{
    const QString database = m_dir.path() + QStringLiteral("/damaged");
    QVERIFY(QDir().mkpath(database));
    QFile junk(database + QStringLiteral("/main.sqlite"));
    QVERIFY(junk.open(QIODevice::WriteOnly));
    // A SQLite file begins with a fixed header text, which a run of 'z' lacks. The file therefore
    // exists and has content, but cannot be opened as a database.
    junk.write(QByteArray(2048, 'z'));
    // Closing writes the buffered bytes to disk before the host looks at the file.
    junk.close();
    const Run r = run({QStringLiteral("--database"), database, QStringLiteral("--modeless"),
                       QStringLiteral("--stop-after-seconds"), QStringLiteral("1")});
    // The damaged file must lead to a reported error; a crash or a hang would give -1 and fail.
    QVERIFY2(r.exitCode > 0, qPrintable(QString::number(r.exitCode) + r.out + r.err));
    QVERIFY2(r.err.contains(QLatin1String("station-host:")), qPrintable(r.err));

    // A directory with other files is not taken for an empty one.
    const QString other = m_dir.path() + QStringLiteral("/other");
    QVERIFY(QDir().mkpath(other));
    QFile note(other + QStringLiteral("/notes.txt"));
    QVERIFY(note.open(QIODevice::WriteOnly));
    note.close();
    // No time limit is passed. If the host accepted the directory and opened its window, run()
    // would kill it after 60 s and the resulting -1 would fail the check.
    QVERIFY(run({QStringLiteral("--database"), other, QStringLiteral("--modeless")}).exitCode > 0);
}

void TestStationHost::refusesBadArguments()
{
    // Languages are given as numbers, as in the table further down, so a letter has to be rejected
    // instead of falling back to a default.
    QVERIFY(run({QStringLiteral("--language"), QStringLiteral("x")}).exitCode > 0);
    QVERIFY(run({QStringLiteral("--date"), QStringLiteral("15/12/2026")}).exitCode > 0);
}

// Portuguese and Spanish share the button text, so only the title tells them apart. The last row
// covers a number without a language, 7, which must show the same texts as 1.
void TestStationHost::showsTheUsersLanguage_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("button");
    QTest::newRow("Portuguese") << QStringLiteral("1") << QStringLiteral("Produção Automática - ") << QStringLiteral("Iniciar");
    QTest::newRow("Spanish") << QStringLiteral("2") << QStringLiteral("Producción Automática - ") << QStringLiteral("Iniciar");
    QTest::newRow("English") << QStringLiteral("3") << QStringLiteral("Automated Production - ") << QStringLiteral("Start");
    QTest::newRow("unknown: Portuguese") << QStringLiteral("7") << QStringLiteral("Produção Automática - ") << QStringLiteral("Iniciar");
}

// The station window in the LANGUAGE the host leaves; a run with --summary
// and no boxes is complete.
void TestStationHost::showsTheUsersLanguage()
{
    QFETCH(QString, language);
    QFETCH(QString, title);
    QFETCH(QString, button);
    // The rows share one database: the first creates it and the rest reopen it, so the language
    // has to follow the argument of each run.
    const Run r = run({QStringLiteral("--database"), m_dir.path() + QStringLiteral("/languages"), QStringLiteral("--modeless"),
                       QStringLiteral("--language"), language, QStringLiteral("--summary"),
                       QStringLiteral("--stop-after-seconds"), QStringLiteral("1")});
    QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
    // The title is compared only up to its dash, leaving open what follows; the button text below
    // must match to the end of its line.
    QVERIFY2(r.out.contains(QStringLiteral("window title: ") + title), qPrintable(r.out));
    QVERIFY2(r.out.contains(QStringLiteral("start button: ") + button + u'\n'), qPrintable(r.out));
    QVERIFY2(r.out.contains(QLatin1String("boxes taken: 0")), qPrintable(r.out));
    // This run has no --demo, and the summary must say that printing was not watched instead of
    // claiming 0 labels.
    QVERIFY2(r.out.contains(QLatin1String("labels printed: not watched")), qPrintable(r.out));
}


// Turns a label file into a picture with no display available, then tries a missing input, an
// output that cannot be written and an incomplete command line.
void TestStationHost::rendersALabelFile()
{
    const QString label = m_dir.filePath(QStringLiteral("label.zpl"));
    QFile file(label);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The label holds one text and one Code 128 barcode. The barcode's data must come back in the
    // "read CODE-128" line below.
    file.write("^XA^CI28\r\n^FO30,25^A0N,34,34^FDCaixa^FS\r\n^FO30,80^BY3^BCN,100,Y,N,N^FD00000042001^FS\r\n^XZ\r\n");
    file.close();
    const QString picture = m_dir.filePath(QStringLiteral("label.png"));
    const Run r = run({QStringLiteral("--render-label"), label, picture}, false);
    QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
    QVERIFY2(r.out.contains(QLatin1String("read CODE-128: 00000042001")), qPrintable(r.out));
    QFile png(picture);
    QVERIFY(png.open(QIODevice::ReadOnly));
    // The eight bytes are the signature that begins a PNG file, so a file that merely has the
    // right name does not pass.
    QCOMPARE(png.read(8), QByteArray("\x89PNG\r\n\x1a\n"));

    const Run missing = run({QStringLiteral("--render-label"), m_dir.filePath(QStringLiteral("none.zpl")), picture}, false);
    // Exit codes 7 and 8 tell a label that cannot be read from a picture that cannot be written.
    // Scripts can depend on them, so they are compared exactly, and the message must name the file
    // concerned.
    QCOMPARE(missing.exitCode, 7);
    QVERIFY2(missing.err.contains(QLatin1String("none.zpl")), qPrintable(missing.err));
    // The folder "no" was never created, so the label can be read but the picture has nowhere to
    // go.
    const Run unwritable = run({QStringLiteral("--render-label"), label, m_dir.filePath(QStringLiteral("no/folder.png"))}, false);
    QCOMPARE(unwritable.exitCode, 8);
    QVERIFY2(unwritable.err.contains(QLatin1String("folder.png")), qPrintable(unwritable.err));
    QVERIFY(run({QStringLiteral("--render-label"), label}, false).exitCode > 0);
}

QTEST_GUILESS_MAIN(TestStationHost)
#include "tst_stationhost.moc"
