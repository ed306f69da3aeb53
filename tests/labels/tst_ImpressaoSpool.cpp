// Label output through a real print scheduler to the network label printer
// simulator: raw jobs and file jobs arrive byte for byte; a job the printer
// refuses or never takes is not printed.
#include <QFile>
#include <QProcess>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include "SaidaImpressora.h"
#include "ServidorCups.h"
#include "SimuladorImpressora.h"
#include "SpoolImpressao.h"

namespace {

// Runs `f` on a thread of its own while this thread's events go on: a job
// counts once the printer took it, and the printer simulator answers on this
// thread.
template <typename F>
auto foraDoFio(F f)
{
    decltype(f()) resposta{};
    std::unique_ptr<QThread> fio(QThread::create([&] { resposta = f(); }));
    fio->start();
    if (!QTest::qWaitFor([&] { return fio->isFinished(); }, 60000))
        qFatal("print call did not return");
    return resposta;
}

bool gravar(const QString& caminho, const QByteArray& dados)
{
    QFile f(caminho);
    return f.open(QIODevice::WriteOnly) && f.write(dados) == dados.size();
}

// Leaves the queue with its job, as a caller that goes on does.
bool enviarImpressora(const QString& texto, const QString& porta)
{
    return foraDoFio([&] {
        try {
            EnviarImpressora(texto, porta);
            return true;
        } catch (const ErroImpressora&) {
            return false;
        }
    });
}

} // namespace

class TestImpressaoSpool : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void semImpressoraPadrao();
    void semImpressoraCorrespondente();
    void trabalhoRaw();
    void trabalhoArquivo();
    void dispositivoTexto();
    void impressoraRecusaEPara();
    void impressoraRemovida();
    void trabalhoNaoImpresso_data();
    void trabalhoNaoImpresso();
    void filaNoLimite();

public:
    TestImpressaoSpool()
    {
        qputenv("KORVA_STATION_SETTINGS", m_pasta.filePath(QStringLiteral("deployment.ini")).toUtf8());
        prazo(5000);
    }

private:
    QTemporaryDir m_pasta;
    std::unique_ptr<SimuladorImpressora> m_impressora;
    std::unique_ptr<ServidorCups> m_cups;
    QList<QPair<QString, int>> m_avisos;
    AvisoImpressao aviso()
    {
        return [this](const QString& texto, int fonte) { m_avisos.append({texto, fonte}); };
    }
    // The suite's queues: two on the simulator, and one whose printer gives
    // up at once on a printer that refuses connections (the scheduler then
    // aborts the job).
    QList<ServidorCups::Fila> filas() const
    {
        return {{QStringLiteral("Generic-Zebra"), m_impressora->porta()},
                {QStringLiteral("Zebra-Expedicao"), m_impressora->porta()},
                {QStringLiteral("Zebra-Desiste"), m_impressora->porta(), QStringLiteral("contimeout=1")}};
    }
    // How long a job may take to be printed.
    void prazo(int ms)
    {
        QSettings(m_pasta.filePath(QStringLiteral("deployment.ini")), QSettings::IniFormat)
            .setValue(QStringLiteral("station/printer_port_timeout_ms"), ms);
    }
    int imprimirArquivo(const QString& arquivo)
    {
        // The messages are collected on this thread once the call returned.
        QList<QPair<QString, int>> avisos;
        const int resposta = foraDoFio([&] {
            return ImprimirArquivoSpool(arquivo, [&](const QString& t, int f) { avisos.append({t, f}); });
        });
        m_avisos += avisos;
        return resposta;
    }
};

void TestImpressaoSpool::initTestCase()
{
    // The simulator listens before any queue can use it.
    m_impressora = std::make_unique<SimuladorImpressora>(m_pasta.filePath(QStringLiteral("trabalhos")));
    QVERIFY(m_impressora->escutar(0));
    m_cups = std::make_unique<ServidorCups>();
    QString erro;
    QVERIFY2(m_cups->iniciar(filas(), &erro), qPrintable(erro));
}

void TestImpressaoSpool::cleanupTestCase()
{
    m_cups.reset();
    m_impressora.reset();
}

void TestImpressaoSpool::semImpressoraPadrao()
{
    // Nothing selected yet and no default destination.
    QVERIFY(platform::spool::ImpressoraSelecionada().isEmpty());
    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath(QStringLiteral("etiqueta"));
    QVERIFY(gravar(arquivo, "^XA^XZ\r\n"));
    m_avisos.clear();
    QVERIFY(imprimirArquivo(arquivo) != 0);
    QCOMPARE(m_avisos.size(), 1);
    QVERIFY(m_avisos.first().first.startsWith(QStringLiteral("Impressora Padrão não localizada !\r")));
    QCOMPARE(m_avisos.first().second, 9);
}

void TestImpressaoSpool::semImpressoraCorrespondente()
{
    QVERIFY(!EnviarSpoolRaw(QStringLiteral("Laser"), QStringLiteral("^XA^XZ")));
    QVERIFY(platform::spool::ImpressoraSelecionada().isEmpty());
    QTest::qWait(300);
    QCOMPARE(m_impressora->totalTrabalhos(), 0);
}

void TestImpressaoSpool::trabalhoRaw()
{
    QSignalSpy trabalhos(m_impressora.get(), &SimuladorImpressora::trabalhoRecebido);
    const QString zpl = QStringLiteral("^XA^CI28^FO30,25^FDAção: 18,25 kg^FS^BCN,100,Y,N,N^FD00000042001^FS^XZ");
    QVERIFY(enviarImpressora(zpl, QStringLiteral("generic")));
    QVERIFY(trabalhos.size() == 1 || trabalhos.wait(30000));
    QCOMPARE(m_impressora->trabalho(trabalhos.first().at(0).toInt()), zpl.toUtf8());
    QCOMPARE(platform::spool::ImpressoraSelecionada(), QStringLiteral("Generic-Zebra"));
}

void TestImpressaoSpool::trabalhoArquivo()
{
    // The selected printer (chosen by the raw job before) takes the file whole.
    QSignalSpy trabalhos(m_impressora.get(), &SimuladorImpressora::trabalhoRecebido);
    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath(QStringLiteral("etiqueta_55"));
    QByteArray conteudo;
    for (int i = 0; i < 2000; ++i)
        conteudo += "LINHA " + QByteArray::number(i) + " \xC7\r\n";
    QVERIFY(gravar(arquivo, conteudo));
    m_avisos.clear();
    QCOMPARE(imprimirArquivo(arquivo), 0);
    QVERIFY(m_avisos.isEmpty());
    QVERIFY(trabalhos.size() == 1 || trabalhos.wait(30000));
    QCOMPARE(m_impressora->trabalho(trabalhos.first().at(0).toInt()), conteudo);
}

void TestImpressaoSpool::dispositivoTexto()
{
    // TSPRN draws the text on the selected printer's pages through its driver.
    QSignalSpy trabalhos(m_impressora.get(), &SimuladorImpressora::trabalhoRecebido);
    QVERIFY(enviarImpressora(QStringLiteral("LINHA 1\r\nLINHA 2"), QStringLiteral("TSPRN")));
    QVERIFY(trabalhos.size() == 1 || trabalhos.wait(30000));
    const QByteArray pagina = m_impressora->trabalho(trabalhos.first().at(0).toInt());
    QVERIFY2(pagina.startsWith("%PDF") || pagina.startsWith("%!PS"), pagina.left(40).constData());
}

void TestImpressaoSpool::impressoraRecusaEPara()
{
    QTemporaryDir pasta;
    SimuladorImpressora impressora(pasta.path());
    QVERIFY(impressora.escutar(0));
    QSignalSpy trabalhos(&impressora, &SimuladorImpressora::trabalhoRecebido);

    // Off: the connection is refused.
    impressora.definirModo(SimuladorImpressora::Modo::Recusar);
    QTcpSocket recusada;
    recusada.connectToHost(QHostAddress::LocalHost, impressora.porta());
    QVERIFY(!recusada.waitForConnected(5000));

    // Jammed: the job is taken only once the printer reads again.
    impressora.definirModo(SimuladorImpressora::Modo::Parar);
    QTcpSocket conexao;
    conexao.connectToHost(QHostAddress::LocalHost, impressora.porta());
    QVERIFY(conexao.waitForConnected(5000));
    conexao.write("^XA^FDparada^FS^XZ");
    QVERIFY(conexao.waitForBytesWritten(5000));
    QTest::qWait(200);
    QCOMPARE(trabalhos.size(), 0);
    impressora.definirModo(SimuladorImpressora::Modo::Normal);
    conexao.disconnectFromHost();
    QVERIFY(trabalhos.wait(5000));
    QCOMPARE(impressora.trabalho(1), QByteArray("^XA^FDparada^FS^XZ"));
}

void TestImpressaoSpool::impressoraRemovida()
{
    using platform::spool::Etapa;
    QSignalSpy trabalhos(m_impressora.get(), &SimuladorImpressora::trabalhoRecebido);
    QVERIFY(foraDoFio([] { return platform::spool::EnviarRaw(QStringLiteral("Zebra-Expedicao"), QStringLiteral("t"), "^XA^XZ").ok(); }));
    QVERIFY(trabalhos.size() == 1 || trabalhos.wait(30000));

    // The scheduler set up again without that printer: its job is not added
    // to what was kept of it, the printer is found missing.
    m_cups->parar();
    QString erro;
    QVERIFY2(m_cups->iniciar({{QStringLiteral("Generic-Zebra"), m_impressora->porta()}}, &erro), qPrintable(erro));
    QCOMPARE(platform::spool::EnviarRaw(QStringLiteral("Zebra-Expedicao"), QStringLiteral("t"), "^XA^XZ").falha,
             Etapa::AbrirImpressora);

    // And set up again with it: printed.
    m_cups->parar();
    QVERIFY2(m_cups->iniciar(filas(), &erro), qPrintable(erro));
    const int antes = trabalhos.size();
    QVERIFY(foraDoFio([] {
        return platform::spool::EnviarRaw(QStringLiteral("Zebra-Expedicao"), QStringLiteral("t"), "^XA^FDde novo^XZ").ok();
    }));
    QVERIFY(trabalhos.size() > antes || trabalhos.wait(30000));
    QCOMPARE(m_impressora->trabalho(trabalhos.last().at(0).toInt()), QByteArray("^XA^FDde novo^XZ"));
}

void TestImpressaoSpool::trabalhoNaoImpresso_data()
{
    // Taken by the spooler is not yet printed. A job the spooler aborts or
    // holds, or whose printer is stopped, will not print without a person:
    // not printed, and told. A job still queued at the deadline (a printer
    // off or jammed, a queue that keeps its jobs) prints once the printer
    // takes it: printed, as is the job queued behind it.
    QTest::addColumn<QString>("fila");
    QTest::addColumn<QString>("falha");   // "recusa", "parada" (the printer), "pausada" (the queue)
    QTest::addColumn<QString>("mensagem");   // empty: counted printed
    QTest::newRow("impressora recusa, fila desiste")
        << QStringLiteral("Zebra-Desiste") << QStringLiteral("recusa")
        << QStringLiteral("A impressora Zebra-Desiste recusou a etiqueta (trabalho %1 recusado ou retido na fila de "
                          "Impressão)!");
    QTest::newRow("impressora recusa, fila insiste") << QStringLiteral("Generic-Zebra") << QStringLiteral("recusa") << QString();
    QTest::newRow("impressora parada") << QStringLiteral("Generic-Zebra") << QStringLiteral("parada") << QString();
    QTest::newRow("fila pausada")
        << QStringLiteral("Generic-Zebra") << QStringLiteral("pausada")
        << QStringLiteral("A impressora Generic-Zebra recusou a etiqueta (trabalho %1 recusado ou retido na fila de "
                          "Impressão)!");
}

void TestImpressaoSpool::trabalhoNaoImpresso()
{
    QFETCH(QString, fila);
    QFETCH(QString, falha);
    QFETCH(QString, mensagem);
    // The queue that gives up does so after its first retry, 5 s on.
    prazo(fila == u"Zebra-Desiste" ? 9000 : 1500);
    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath(QStringLiteral("etiqueta_77"));
    QVERIFY(gravar(arquivo, "^XA^FDnao impressa^FS^XZ\r\n"));
    QSignalSpy trabalhos(m_impressora.get(), &SimuladorImpressora::trabalhoRecebido);
    if (falha == u"pausada")
        QCOMPARE(QProcess::execute(QStringLiteral("cupsdisable"), {fila}), 0);
    else
        m_impressora->definirModo(falha == u"recusa" ? SimuladorImpressora::Modo::Recusar : SimuladorImpressora::Modo::Parar);
    platform::spool::SelecionarImpressora(fila);
    m_avisos.clear();
    QElapsedTimer relogio;
    relogio.start();
    const int resposta = imprimirArquivo(arquivo);
    const qint64 primeiraMs = relogio.restart();
    const bool segunda = foraDoFio([&] { return platform::spool::EnviarRaw(fila, QStringLiteral("t"), "^XA^FDtambem^FS^XZ").ok(); });
    const qint64 segundaMs = relogio.elapsed();
    m_impressora->definirModo(SimuladorImpressora::Modo::Normal);
    if (falha == u"pausada")
        QCOMPARE(QProcess::execute(QStringLiteral("cupsenable"), {fila}), 0);
    prazo(5000);
    if (mensagem.isEmpty()) {
        QCOMPARE(resposta, 0);
        QVERIFY(segunda);
        QVERIFY(m_avisos.isEmpty());
        // The job behind a queued one is not waited for again.
        QVERIFY2(segundaMs < primeiraMs / 2, qPrintable(QStringLiteral("%1 ms, then %2 ms").arg(primeiraMs).arg(segundaMs)));
    } else {
        QVERIFY(resposta != 0);
        QVERIFY(!segunda);
        QCOMPARE(m_avisos.size(), 1);
        const QStringList partes = mensagem.split(QStringLiteral("%1"));
        QVERIFY2(QRegularExpression(QRegularExpression::escape(partes.first()) + QStringLiteral("\\d+")
                                    + QRegularExpression::escape(partes.last()))
                     .match(m_avisos.first().first)
                     .hasMatch(),
                 qPrintable(m_avisos.first().first));
        QCOMPARE(m_avisos.first().second, 9);
    }
    // What the queue kept prints once the printer takes it; an aborted job never does.
    if (fila == u"Zebra-Desiste") {
        QTest::qWait(500);
        QCOMPARE(trabalhos.size(), 0);
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(trabalhos.size(), 2, 30000);
    }
    platform::spool::SelecionarImpressora(QStringLiteral("Generic-Zebra"));
}

void TestImpressaoSpool::filaNoLimite()
{
    // A queue that keeps no more jobs refuses the next one: not printed.
    QTemporaryDir pasta;
    SimuladorImpressora parada(pasta.path());
    QVERIFY(parada.escutar(0));
    parada.definirModo(SimuladorImpressora::Modo::Parar);
    ServidorCups cups;
    QString erro;
    QVERIFY2(cups.iniciar({{QStringLiteral("Zebra-Limite"), parada.porta()}}, &erro, 2), qPrintable(erro));
    prazo(300);
    using platform::spool::Etapa;
    QList<Etapa> falhas;
    for (int i = 0; i < 4; ++i)
        falhas << foraDoFio([] { return platform::spool::EnviarRaw(QStringLiteral("Zebra-Limite"), QStringLiteral("t"), "^XA^XZ"); }).falha;
    prazo(5000);
    // Two jobs kept waiting for the jammed printer, the third refused.
    QCOMPARE(falhas, (QList<Etapa>{Etapa::Nenhuma, Etapa::Nenhuma, Etapa::AdicionarTrabalho, Etapa::AdicionarTrabalho}));
    cups.parar();
    // The suite's own scheduler again.
    m_cups->parar();
    QVERIFY2(m_cups->iniciar(filas(), &erro), qPrintable(erro));
}

QTEST_MAIN(TestImpressaoSpool)
#include "tst_ImpressaoSpool.moc"
