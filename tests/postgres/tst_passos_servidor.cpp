// The README's "Setting up a server" steps, followed on a server of the
// test's own: a fresh cluster reached over TCP with SCRAM passwords, set up
// by its administrator with --provision-server, then two stations that know
// only the station role's password register boxes. Where the README acts on a
// plant's server (the system's configuration files, systemctl, an interactive
// password prompt) the test does the same to its own cluster.
#include "BancoTeste.h"
#include "LinhasVeltrisca.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

#include <unistd.h>

namespace {

using namespace linhas_veltrisca;

// Both passwords avoid characters that would need escaping: this one is pasted between single
// quotes in an ALTER ROLE statement, and kSenhaEstacao into a colon-separated password file line.
const QString kSenhaAdmin = QStringLiteral("adm-7Hq2-passos");
const QString kSenhaEstacao = QStringLiteral("est-Xr9w-passos");
// Shared by the line's preparation, the station's stop condition, the controller's arguments and
// the final counts, so these always speak of the same number of boxes.
constexpr int kCaixas = 20;

// Result of one finished program: its exit code, or -1 when it crashed or did not finish in time,
// and its standard output and error in one text.
struct Saida {
    int codigo = -1;
    QString texto;
};

} // namespace

// The test functions build on each other in the order they are declared: provisionamento writes
// admin.ini and sets up korva_station, and direitosDaEstacao and duasEstacoes log in with that
// role. Moving provisionamento down, or running a later function alone, leaves them without it.
class TestPassosServidor : public QObject {
    Q_OBJECT

    QString m_pgBin;
    QString m_pasta; // the cluster's folder: the server's user must enter it
    // Deployment files, password files and logs written on the test's side. They stay out of
    // m_pasta because a QTemporaryDir is open to its owner only, and the server's user could not
    // enter it.
    QTemporaryDir m_arquivos;
    // Chosen once in initTestCase; the server's configuration, the URLs and the password files all
    // take it from here.
    quint16 m_porta = 0;

    // A level below m_pasta, so that initdb creates it as the server's user, while the log and the
    // socket sit beside it.
    QString dados() const { return m_pasta + QStringLiteral("/data"); }

    // PostgreSQL refuses to run as root: its programs run as the server's user.
    static QStringList comoServidor(const QStringList& comando)
    {
        // An ordinary user runs the commands unchanged and so owns the cluster.
        if (geteuid() != 0)
            return comando;
        // The "--" ends setpriv's own options; without it, setpriv could take an argument such as
        // -D for itself. --init-groups gives the process the new user's supplementary groups
        // instead of root's.
        return QStringList{QStringLiteral("setpriv"), QStringLiteral("--reuid=korva-pg"), QStringLiteral("--regid=korva-pg"),
                           QStringLiteral("--init-groups"), QStringLiteral("--")}
               + comando;
    }

    // Takes the command by value because the program name is removed from its front, leaving the
    // arguments. Blocks until the program ends or prazoMs runs out.
    static Saida executar(QStringList comando, const QProcessEnvironment& ambiente = QProcessEnvironment::systemEnvironment(),
                          int prazoMs = 120000)
    {
        QProcess processo;
        processo.setProcessEnvironment(ambiente);
        // psql and the server's tools write their errors to standard error; merged, they reach the
        // texts that the checks search.
        processo.setProcessChannelMode(QProcess::MergedChannels);
        const QString programa = comando.takeFirst();
        processo.start(programa, comando);
        // Also false for a program that could not be started, so that case gives -1 as well.
        if (!processo.waitForFinished(prazoMs)) {
            processo.kill();
            // Waits for the killed process to be gone, so that the QProcess is not destroyed while
            // it runs and the output written so far can be read.
            processo.waitForFinished();
            return {-1, QString::fromUtf8(processo.readAll()) + QStringLiteral(" [no end in time]")};
        }
        // The exit code means nothing after a crash; -1 keeps a crash from passing as 0.
        return {processo.exitStatus() == QProcess::NormalExit ? processo.exitCode() : -1, QString::fromUtf8(processo.readAll())};
    }

    // Connects over TCP, where pg_hba.conf asks for a password; the socket would let anyone in. -X
    // skips the user's psqlrc, and -At prints bare values, so that a count comes back as "1" and a
    // newline, which callers trim.
    Saida psql(const QString& usuario, const QString& senha, const QString& banco, const QString& sql) const
    {
        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        ambiente.insert(QStringLiteral("PGPASSWORD"), senha);
        return executar({m_pgBin + QStringLiteral("/psql"), QStringLiteral("-X"), QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"),
                         QStringLiteral("-h"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"), QString::number(m_porta),
                         QStringLiteral("-U"), usuario, QStringLiteral("-d"), banco, QStringLiteral("-Atc"), sql},
                        ambiente);
    }

    // Appends by default; with Truncate it replaces the contents instead. Either way it writes
    // into the file initdb made, which keeps its owner, so the server's user can still read it
    // when the test runs as root.
    static void acrescentar(const QString& arquivo, const QString& texto, QIODevice::OpenMode modo = QIODevice::Append)
    {
        QFile f(arquivo);
        QVERIFY2(f.open(modo | QIODevice::WriteOnly), qPrintable(arquivo));
        f.write(texto.toUtf8());
    }

    // A station machine: its deployment file names the server and the role
    // password; its password file has the station role's password.
    QProcessEnvironment ambienteEstacao(const QString& nome, const QString& senhaPapel) const
    {
        // One file per station name, so that stations running at the same time do not share
        // settings.
        const QString implantacao = m_arquivos.filePath(nome + QStringLiteral(".ini"));
        {
            // The inner block matters: QSettings writes the file when it is destroyed, so the file
            // is complete before any station starts.
            QSettings settings(implantacao, QSettings::IniFormat);
            settings.setValue(QStringLiteral("database/server"),
                              QStringLiteral("postgresql://korva_station@127.0.0.1:%1/korva").arg(m_porta));
            // With an empty senhaPapel the key is left out altogether, which is how duasEstacoes
            // makes a station that must refuse to start.
            if (!senhaPapel.isEmpty())
                settings.setValue(QStringLiteral("database/role_password"), senhaPapel);
        }
        const QString pgpass = m_arquivos.filePath(nome + QStringLiteral(".pgpass"));
        QFile f(pgpass);
        // libpq uses a line only if host, port, database and user all match the connection, so
        // these fields must agree with the URL above.
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(QStringLiteral("127.0.0.1:%1:korva:korva_station:%2\n").arg(m_porta).arg(kSenhaEstacao).toUtf8());
        f.close();
        // libpq ignores a password file that the group or others can read.
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        ambiente.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        ambiente.insert(QStringLiteral("KORVA_STATION_SETTINGS"), implantacao);
        ambiente.insert(QStringLiteral("PGPASSFILE"), pgpass);
        // Values inherited from whoever runs the test could stand in for the files under test;
        // PGPASSWORD, for one, takes precedence over the password file in libpq.
        for (const char* nomeVariavel : {"KORVA_ROLE_PASSWORD", "KORVA_DB_PASSWORD", "PGPASSWORD", "KORVA_TEST_SERVER"})
            ambiente.remove(QString::fromLatin1(nomeVariavel));
        return ambiente;
    }

private slots:
    void initTestCase()
    {
        // entryList sorts by name, so last() below picks 16 where 15 and 16 are installed.
        const QStringList versoes = QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        QVERIFY2(!versoes.isEmpty(), "PostgreSQL is not installed");
        m_pgBin = QStringLiteral("/usr/lib/postgresql/%1/bin").arg(versoes.last());
        // The folder also holds the server's Unix socket, whose path has a system limit of about a
        // hundred bytes; this name takes 30 characters. The random part keeps runs apart.
        m_pasta = QStringLiteral("/tmp/korva-passos-") + QUuid::createUuid().toString(QUuid::Id128).left(12);
        QVERIFY(QDir().mkpath(m_pasta));
        // Root made the folder, but the server's user has to create the data, the log and the
        // socket in it. The colon after the name sets that user's login group too.
        if (geteuid() == 0)
            QCOMPARE(executar({QStringLiteral("chown"), QStringLiteral("korva-pg:"), m_pasta}).codigo, 0);
        m_porta = portaLivre();

        // The server, as a distribution's package makes it.
        const Saida initdb = executar(comoServidor({m_pgBin + QStringLiteral("/initdb"), QStringLiteral("-D"), dados(),
                                                    QStringLiteral("-U"), QStringLiteral("postgres"), QStringLiteral("--auth-local=trust"),
                                                    QStringLiteral("--encoding=UTF8"), QStringLiteral("--locale=C.UTF-8")}));
        QVERIFY2(initdb.codigo == 0, qPrintable(initdb.texto));
        // Step 2: TCP and SCRAM passwords (the port and socket folder are the test's own).
        acrescentar(dados() + QStringLiteral("/postgresql.conf"),
                    QStringLiteral("listen_addresses = '127.0.0.1'\npassword_encryption = scram-sha-256\n"
                                   "port = %1\nunix_socket_directories = '%2'\n")
                        .arg(m_porta)
                        .arg(m_pasta));
        acrescentar(dados() + QStringLiteral("/pg_hba.conf"),
                    QStringLiteral("local  all    all            trust\n"
                                   "host   korva  korva_station  127.0.0.1/32  scram-sha-256\n"
                                   "host   all    postgres       127.0.0.1/32  scram-sha-256\n"),
                    QIODevice::Truncate);
        // -w returns once the server accepts connections, so the next step can connect at once; -l
        // sends the server's output to a file instead of this process's pipe.
        const Saida inicio = executar(comoServidor({m_pgBin + QStringLiteral("/pg_ctl"), QStringLiteral("-D"), dados(), QStringLiteral("-l"),
                                                    m_pasta + QStringLiteral("/server.log"), QStringLiteral("-w"), QStringLiteral("start")}));
        QVERIFY2(inicio.codigo == 0, qPrintable(inicio.texto));
        // Step 3: the administrator's password (the README types it at a prompt).
        const Saida senha = executar({m_pgBin + QStringLiteral("/psql"), QStringLiteral("-X"), QStringLiteral("-h"), m_pasta,
                                      QStringLiteral("-p"), QString::number(m_porta), QStringLiteral("-U"), QStringLiteral("postgres"),
                                      QStringLiteral("-c"), QStringLiteral("ALTER ROLE postgres PASSWORD '%1'").arg(kSenhaAdmin)});
        // The password was set over the socket, with an absolute folder as the host. From here on
        // the administrator can also log in over TCP, as provisionamento does.
        QVERIFY2(senha.codigo == 0, qPrintable(senha.texto));
        // An empty database made beforehand (as the private server's script
        // makes one) is set up as a new one would be.
        const Saida banco = executar({m_pgBin + QStringLiteral("/createdb"), QStringLiteral("-h"), m_pasta, QStringLiteral("-p"),
                                      QString::number(m_porta), QStringLiteral("-U"), QStringLiteral("postgres"), QStringLiteral("korva")});
        QVERIFY2(banco.codigo == 0, qPrintable(banco.texto));
    }

    void cleanupTestCase()
    {
        // The pid file is there while the server runs; it is missing if the setup failed before
        // the start, and then there is nothing to stop. Fast mode disconnects remaining clients
        // instead of waiting for them, and -w keeps the folder from being deleted under a live
        // server.
        if (QFile::exists(dados() + QStringLiteral("/postmaster.pid")))
            executar(comoServidor({m_pgBin + QStringLiteral("/pg_ctl"), QStringLiteral("-D"), dados(), QStringLiteral("-m"),
                                   QStringLiteral("fast"), QStringLiteral("-w"), QStringLiteral("stop")}));
        QDir(m_pasta).removeRecursively();
    }

    // Step 4, from the administrator's machine; refused without the stations' password.
    void provisionamento()
    {
        // The provisioning writes the role password here, and duasEstacoes reads it from the same
        // path later.
        const QString implantacaoAdmin = m_arquivos.filePath(QStringLiteral("admin.ini"));
        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        ambiente.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        ambiente.insert(QStringLiteral("KORVA_STATION_SETTINGS"), implantacaoAdmin);
        ambiente.insert(QStringLiteral("KORVA_DB_PASSWORD"), kSenhaAdmin);
        // None is supplied, so the role password found in admin.ini further down has to come from
        // the provisioning itself.
        ambiente.remove(QStringLiteral("KORVA_ROLE_PASSWORD"));
        // The same command runs three times; between the first and the second only
        // KORVA_STATION_PASSWORD is added.
        const QStringList comando{QStringLiteral(STATION_HOST_PATH), QStringLiteral("--provision-server"),
                                  QStringLiteral("postgresql://postgres@127.0.0.1:%1/korva").arg(m_porta), QStringLiteral("--demo-data")};

        const Saida semSenha = executar(comando, ambiente);
        QCOMPARE(semSenha.codigo, 64);
        QVERIFY2(semSenha.texto.contains(QLatin1String("KORVA_STATION_PASSWORD is not set")), qPrintable(semSenha.texto));

        ambiente.insert(QStringLiteral("KORVA_STATION_PASSWORD"), kSenhaEstacao);
        const Saida feito = executar(comando, ambiente);
        QVERIFY2(feito.codigo == 0, qPrintable(feito.texto));
        QVERIFY2(feito.texto.contains(QLatin1String("stations log in as korva_station")), qPrintable(feito.texto));
        QVERIFY2(!feito.texto.contains(kSenhaEstacao), "the stations' password is shown");
        // A new QSettings reads from disk what the other process wrote.
        QVERIFY(!QSettings(implantacaoAdmin, QSettings::IniFormat).value(QStringLiteral("database/role_password")).toString().isEmpty());
        // The password never reached the server in clear: it keeps a verifier.
        const Saida verificador = psql(QStringLiteral("postgres"), kSenhaAdmin, QStringLiteral("postgres"),
                                       QStringLiteral("SELECT left(rolpassword, 14) FROM pg_authid WHERE rolname = 'korva_station'"));
        // The query takes 14 characters because the scheme's name and its "$" are exactly that
        // long. The password itself would not begin this way.
        QCOMPARE(verificador.texto.trimmed(), QStringLiteral("SCRAM-SHA-256$"));

        // Again: the data stays (one demo line 3, not two), the rights are set again.
        const Saida denovo = executar(comando, ambiente);
        QVERIFY2(denovo.codigo == 0, qPrintable(denovo.texto));
        QCOMPARE(psql(QStringLiteral("postgres"), kSenhaAdmin, QStringLiteral("korva"),
                      QStringLiteral("SELECT count(*) FROM korva_pcp.linha_producao WHERE id_linha_producao = 3"))
                     .texto.trimmed(),
                 QStringLiteral("1"));
    }

    // What the station role may do and what it may not.
    void direitosDaEstacao_data()
    {
        // Each row is one login and one statement. The refusal text is a fragment to find in the
        // output, not the whole message.
        QTest::addColumn<QString>("senha");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("recusa"); // empty: allowed
        QTest::newRow("reads") << kSenhaEstacao << QStringLiteral("SELECT count(*) FROM korva_pcp.linha_producao") << QString();
        // Setting the column to itself needs the right to update but leaves the value as it was.
        QTest::newRow("writes") << kSenhaEstacao
                                << QStringLiteral("UPDATE korva_pcp.linha_producao SET descricao = descricao WHERE id_linha_producao = 3")
                                << QString();
        // Dropping and altering depend on owning the table rather than on a grant, hence a
        // different message from the rows below.
        QTest::newRow("drop") << kSenhaEstacao << QStringLiteral("DROP TABLE korva_pcp.lote_entrada") << QStringLiteral("must be owner");
        QTest::newRow("alter") << kSenhaEstacao << QStringLiteral("ALTER TABLE korva_pcp.lote_entrada ADD COLUMN x integer")
                               << QStringLiteral("must be owner");
        QTest::newRow("create") << kSenhaEstacao << QStringLiteral("CREATE TABLE korva_pcp.x (a integer)")
                                << QStringLiteral("permission denied");
        QTest::newRow("delete a box") << kSenhaEstacao << QStringLiteral("DELETE FROM korva_pcp.lote_entrada")
                                      << QStringLiteral("permission denied");
        QTest::newRow("stored passwords") << kSenhaEstacao << QStringLiteral("SELECT * FROM public.ora_role_password")
                                          << QStringLiteral("permission denied");
        // Refused at login, so the statement never runs. It also shows that the server really asks
        // for the password on TCP, without which the other rows would say little about this login.
        QTest::newRow("wrong password") << QStringLiteral("guess") << QStringLiteral("SELECT 1")
                                        << QStringLiteral("password authentication failed");
    }

    void direitosDaEstacao()
    {
        QFETCH(QString, senha);
        QFETCH(QString, sql);
        QFETCH(QString, recusa);
        const Saida saida = psql(QStringLiteral("korva_station"), senha, QStringLiteral("korva"), sql);
        if (recusa.isEmpty()) {
            QVERIFY2(saida.codigo == 0, qPrintable(saida.texto));
        } else {
            QVERIFY(saida.codigo != 0);
            // The exit code alone would accept a failure for another reason, such as a mistyped
            // table. The fragments are in English because the cluster was created with the C.UTF-8
            // locale.
            QVERIFY2(saida.texto.contains(recusa), qPrintable(saida.texto));
        }
    }

    // Step 5: two stations, each with the deployment file and password file
    // of its machine, register their boxes as the station role.
    void duasEstacoes()
    {
        // Stands for the administrator carrying the role password from the provisioning's
        // deployment file to each station's.
        const QString senhaPapel = QSettings(m_arquivos.filePath(QStringLiteral("admin.ini")), QSettings::IniFormat)
                                       .value(QStringLiteral("database/role_password"))
                                       .toString();
        QVERIFY(!senhaPapel.isEmpty());

        // A station without the role password says so and does not start.
        {
            // Its password file is valid; the role password is all it lacks, so the refusal can
            // only be about that.
            const Saida semPapel = executar({QStringLiteral(STATION_HOST_PATH), QStringLiteral("--line"), QStringLiteral("3"),
                                             QStringLiteral("--start"), QStringLiteral("--modeless")},
                                            ambienteEstacao(QStringLiteral("sem-papel"), {}));
            QCOMPARE(semPapel.codigo, 3);
            QVERIFY2(semPapel.texto.contains(QLatin1String("the role password is not set")), qPrintable(semPapel.texto));
        }

        BancoTeste banco(BancoTeste::Existente{QStringLiteral("127.0.0.1"), m_porta, QStringLiteral("korva"), QStringLiteral("postgres"),
                                               kSenhaAdmin, QStringLiteral("korva_station"), kSenhaEstacao, QString()});
        std::vector<LinhaVeltrisca> linhas = linhasDemo();
        // Done once for the database, before the preparation that each line gets in the loop.
        prepararPedidos(banco);
        // Held by pointer because a QProcess can be neither copied nor moved. When a check fails
        // and the function returns early, destroying the vector ends the processes still running.
        struct Execucao {
            std::unique_ptr<QProcess> host;
            std::unique_ptr<QProcess> controlador;
        };
        std::vector<Execucao> execucoes(linhas.size());
        // Everything is started here and waited for in a second loop, so the stations work on the
        // same database at the same time.
        for (size_t i = 0; i < linhas.size(); ++i) {
            const LinhaVeltrisca& linha = linhas[i];
            prepararLinha(banco, linha, m_arquivos.filePath(linha.estacao + QStringLiteral(".zpl")), kCaixas);
            Execucao& execucao = execucoes[i];
            execucao.host = std::make_unique<QProcess>();
            execucao.host->setProcessEnvironment(ambienteEstacao(linha.estacao, senhaPapel));
            execucao.host->setProcessChannelMode(QProcess::MergedChannels);
            // The 120 second limit is shorter than the 180 second wait below, so a station short
            // of boxes can still end by itself and leave its summary for the failure text.
            execucao.host->start(QStringLiteral(STATION_HOST_PATH),
                                 {QStringLiteral("--user"), QStringLiteral("OPERADOR"), QStringLiteral("--station"), linha.estacao,
                                  QStringLiteral("--line"), QString::number(linha.id), QStringLiteral("--start"),
                                  QStringLiteral("--modeless"), QStringLiteral("--stop-after-boxes"), QString::number(kCaixas),
                                  QStringLiteral("--stop-after-seconds"), QStringLiteral("120"), QStringLiteral("--summary")});
            execucao.controlador = std::make_unique<QProcess>();
            execucao.controlador->setProcessChannelMode(QProcess::MergedChannels);
            // The test blocks on the station and does not read the controller meanwhile; a file
            // takes the output without depending on a reader.
            execucao.controlador->setStandardOutputFile(m_arquivos.filePath(linha.estacao + QStringLiteral("-controller.log")));
            execucao.controlador->start(QStringLiteral(VELTRISCA_CONTROLLER_PATH),
                                        argumentosControlador(linha, kCaixas, {QStringLiteral("--interval-ms"), QStringLiteral("50")}));
        }
        for (size_t i = 0; i < linhas.size(); ++i) {
            Execucao& execucao = execucoes[i];
            // While the first station is waited for, the others carry on, so the waits overlap
            // rather than add up.
            QVERIFY(execucao.host->waitForFinished(180000));
            QFile registroControlador(m_arquivos.filePath(linhas[i].estacao + QStringLiteral("-controller.log")));
            registroControlador.open(QIODevice::ReadOnly);
            // Only the last 3000 bytes of the controller's log are kept, as a failure shows at its
            // end.
            const QString saida = QString::fromUtf8(execucao.host->readAll()) + QStringLiteral("\ncontroller:\n")
                                  + QString::fromUtf8(registroControlador.readAll().right(3000));
            QVERIFY2(execucao.host->exitCode() == 0, qPrintable(saida));
            QVERIFY2(saida.contains(QLatin1String("as korva_station")), qPrintable(saida));
            // The newline is part of the match: without it, "registered: 200" would pass for 20.
            QVERIFY2(saida.contains(QStringLiteral("registered: %1\n").arg(kCaixas)), qPrintable(saida));
            QVERIFY2(saida.contains(QLatin1String("every box message has its one record: yes")), qPrintable(saida));
            // The station has ended, so the controller has no further use; its exit code is not
            // checked.
            execucao.controlador->kill();
            execucao.controlador->waitForFinished();
            // The two counts work together: 20 rows with one label repeated would give 20 and 19.
            // Rows without a box are left out, so a logged failure cannot make up the number.
            const QList<QVariantList> registros =
                banco.sql(QStringLiteral("SELECT count(*), count(DISTINCT id_pre_etiqueta), min(usuario_criacao) "
                                         "FROM korva_pcp.producao_automatica WHERE id_linha_producao = ? AND id_lote_entrada IS NOT NULL"),
                          {linhas[i].id});
            // value() gives an empty default when the query returns nothing, so a failed query
            // shows as 0 against 20 instead of a crash.
            QCOMPARE(registros.value(0).value(0).toInt(), kCaixas);
            QCOMPARE(registros.value(0).value(1).toInt(), kCaixas);
            // The record carries the operator given with --user, not korva_station, the role that
            // the station logs in with.
            QCOMPARE(registros.value(0).value(2).toString(), QStringLiteral("OPERADOR"));
        }
    }
};

// The test needs no window system of its own; the station programs it starts get the offscreen
// platform through their environment.
QTEST_GUILESS_MAIN(TestPassosServidor)
#include "tst_passos_servidor.moc"
