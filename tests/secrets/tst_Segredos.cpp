// A demo run of station-host on a fresh demo database, monitoring on, a few
// boxes (one of them refused) from a Veltrisca controller: neither the
// role's password nor the database password appears in anything the run
// wrote (its standard output and error, the run logs, the monitoring log,
// the label printer's port, any other file in its folders).
#include "PortaFixa.h"
#include "ControladorVeltrisca.h"
#include "EnterpriseStandIn.h"
#include "StandIn.h"

#include <QDirIterator>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

namespace {

QString senhaAleatoria(const QString& prefixo)
{
    const QString alfabeto = QStringLiteral("ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnpqrstuvwxyz23456789");
    QString senha = prefixo;
    for (int i = 0; i < 20; ++i)
        senha += alfabeto.at(int(QRandomGenerator::global()->bounded(int(alfabeto.size()))));
    return senha;
}

} // namespace

class TestSegredos : public QObject {
    Q_OBJECT
private slots:
    void nenhumaSenhaNaSaida();
};

void TestSegredos::nenhumaSenhaNaSaida()
{
    QTemporaryDir pasta;
    const QString senhaPapel = senhaAleatoria(QStringLiteral("Papel"));
    const QString senhaBanco = senhaAleatoria(QStringLiteral("Banco"));
    const QString banco = pasta.filePath(QStringLiteral("banco"));
    const QString saidas = pasta.filePath(QStringLiteral("saidas"));   // everything the run writes
    QVERIFY(QDir().mkpath(saidas + QStringLiteral("/tmp")) && QDir().mkpath(saidas + QStringLiteral("/home")));
    // The deployment (where the role's password is kept) is not output.
    qputenv("KORVA_STATION_SETTINGS", pasta.filePath(QStringLiteral("deployment.ini")).toUtf8());
    qputenv("KORVA_ROLE_PASSWORD", senhaPapel.toUtf8());
    qputenv("KORVA_DB_PASSWORD", senhaBanco.toUtf8());

    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.insert(QStringLiteral("TMPDIR"), saidas + QStringLiteral("/tmp"));
    ambiente.insert(QStringLiteral("HOME"), saidas + QStringLiteral("/home"));
    ambiente.insert(QStringLiteral("XDG_DATA_HOME"), saidas + QStringLiteral("/home/.local/share"));
    ambiente.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    auto executar = [&](const QStringList& argumentos, const QString& nome) {
        auto processo = std::make_unique<QProcess>();
        processo->setProcessEnvironment(ambiente);
        processo->setStandardOutputFile(saidas + u'/' + nome + QStringLiteral(".out"));
        processo->setStandardErrorFile(saidas + u'/' + nome + QStringLiteral(".err"));
        processo->start(QStringLiteral(STATION_HOST), argumentos);
        return processo;
    };

    auto criar = executar({QStringLiteral("--create-demo"), banco}, QStringLiteral("criar"));
    QVERIFY(criar->waitForFinished(60000));
    QCOMPARE(criar->exitCode(), 0);

    // The Veltrisca line listens on a free port and prints to a file; the
    // boxes were packed.
    const quint16 porta = portaFixaLivre();
    {
        platform::HostSession sessao;
        QSqlDatabase db = enterprise::openHostSession(banco, QStringLiteral("segredos"), QStringLiteral("OPERADOR"), sessao);
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("UPDATE KORVA_PCP.LINHA_PRODUCAO SET PORT_AUTOMATIZACAO = %1 WHERE ID_LINHA_PRODUCAO = 3")
                           .arg(porta)));
        QVERIFY(q.prepare(QStringLiteral("UPDATE KORVA_PCP.PARAMETRO_BALANCA SET PORTA_IMPRESSORA_1 = ?")));
        q.addBindValue(saidas + QStringLiteral("/impressora.zpl"));
        QVERIFY(q.exec());
        QVERIFY(q.exec(QStringLiteral("INSERT INTO KORVA_PCP.PRE_ETIQUETA (ID_PRE_ETIQUETA, ID_ALFA, ID_LINHA_PRODUCAO, "
                                      "SEQUENCIAL_PRODUTO, AMOSTRA_AUTOMATICA) VALUES (300001, '300001', 3, 1, 0), "
                                      "(300002, '300002', 3, 1, 0), (300003, '300003', 3, 1, 0)")));
        q.finish();
        // Mid-morning of a production day, whenever the test runs.
        platform::standin::pinClock(db, QDateTime(QDate::currentDate(), QTime(10, 0)));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("segredos"));

    auto estacao = executar({QStringLiteral("--database"), banco, QStringLiteral("--modeless"), QStringLiteral("--line"),
                             QStringLiteral("3"), QStringLiteral("--start"), QStringLiteral("--monitor"),
                             QStringLiteral("--stop-after-boxes"), QStringLiteral("4")},
                            QStringLiteral("estacao"));
    ControladorVeltrisca controlador;
    controlador.definirEstacao(QStringLiteral("127.0.0.1"), porta);
    controlador.definirTerminador("\r\n");
    controlador.definirTempoResposta(20000);
    controlador.definirIntervaloReconexao(100);
    controlador.adicionarMensagens({QStringLiteral("0001001010000300001") + QStringLiteral("11D01%20150g"),
                                    QStringLiteral("0001001010000399999") + QStringLiteral("11D01%20150g"),
                                    QStringLiteral("0001001010000300002") + QStringLiteral("11D01%20150g"),
                                    // Ends the run: station-host closes the window once it counts this
                                    // box, and its reply may not get out first.
                                    QStringLiteral("0001001010000300003") + QStringLiteral("11D01%20150g")});
    QStringList respostas;
    connect(&controlador, &ControladorVeltrisca::respostaRecebida, this, [&respostas](int numero, const QString& resposta) {
        if (numero <= 3)
            respostas << QString::number(numero) + u' ' + resposta.left(3);
    });
    QSignalSpy fim(&controlador, &ControladorVeltrisca::terminado);
    controlador.iniciar();
    QVERIFY(fim.wait(60000));
    QCOMPARE(respostas, QStringList({QStringLiteral("1 200"), QStringLiteral("2 400"), QStringLiteral("3 200")}));
    QVERIFY(estacao->waitForFinished(60000));
    QCOMPARE(estacao->exitCode(), 0);

    // The run wrote what it should: its plain lines, its run log with the
    // monitoring lines, the labels.
    QFile saida(saidas + QStringLiteral("/estacao.out"));
    QVERIFY(saida.open(QIODevice::ReadOnly));
    const QByteArray linhas = saida.readAll();
    QVERIFY2(linhas.contains("monitoring on") && linhas.contains("boxes processed: 4"), linhas.constData());
    const QStringList logs = QDir(saidas + QStringLiteral("/tmp/korva-") + QString::number(::geteuid()))
                                 .entryList({QStringLiteral("logEsteira*.doc")}, QDir::Files);
    QVERIFY(!logs.isEmpty());

    int arquivos = 0;
    QDirIterator todos(saidas, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (todos.hasNext()) {
        const QString caminho = todos.next();
        QFile arquivo(caminho);
        QVERIFY(arquivo.open(QIODevice::ReadOnly));
        const QByteArray conteudo = arquivo.readAll().toLower();
        ++arquivos;
        for (const QString& senha : {senhaPapel, senhaBanco}) {
            // As UTF-8 / Latin-1 text and as UTF-16 text.
            QVERIFY2(!conteudo.contains(senha.toLower().toUtf8()), qPrintable(caminho));
            const QString minuscula = senha.toLower();
            const QByteArray utf16(reinterpret_cast<const char*>(minuscula.utf16()), minuscula.size() * 2);
            QVERIFY2(!conteudo.contains(utf16), qPrintable(caminho));
        }
    }
    QVERIFY(arquivos >= 5);
    qInfo("%d files of the run searched", arquivos);
}

QTEST_GUILESS_MAIN(TestSegredos)
#include "tst_Segredos.moc"
