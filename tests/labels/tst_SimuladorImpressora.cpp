// The network label printer simulator over real sockets on 127.0.0.1: a
// stalled printer takes no job and blocks a large one, and loses none once
// it reads again; one that is off refuses connections.
#include <QFile>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include "SimuladorImpressora.h"

class TestSimuladorImpressora : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void paradaGuardaOTrabalhoDepois_data();
    void paradaGuardaOTrabalhoDepois();
    void paradaBloqueiaTrabalhoGrande();
    void desligadaRecusa();

private:
    // A job of `bytes` bytes made of ZPL labels.
    static QByteArray etiquetas(qsizetype bytes)
    {
        const QByteArray etiqueta = "^XA^FO30,25^FDCAIXA 0000000042 18,25 kg^FS^XZ\r\n";
        QByteArray trabalho = etiqueta.repeated(bytes / etiqueta.size() + 1);
        trabalho.truncate(bytes);
        return trabalho;
    }
    void conectar(QTcpSocket& conexao)
    {
        conexao.connectToHost(QHostAddress::LocalHost, m_impressora->porta());
        QVERIFY(conexao.waitForConnected(5000));
    }

    std::unique_ptr<QTemporaryDir> m_pasta;
    std::unique_ptr<SimuladorImpressora> m_impressora;
};

void TestSimuladorImpressora::init()
{
    m_pasta = std::make_unique<QTemporaryDir>();
    m_impressora = std::make_unique<SimuladorImpressora>(m_pasta->path());
    QVERIFY(m_impressora->escutar(0));
}

void TestSimuladorImpressora::cleanup()
{
    m_impressora.reset();
    m_pasta.reset();
}

void TestSimuladorImpressora::paradaGuardaOTrabalhoDepois_data()
{
    QTest::addColumn<bool>("conectadaAntes");   // the connection was made before the stall
    QTest::addColumn<bool>("desligaNaParada");  // the sender hangs up during the stall
    QTest::newRow("conexão na parada, remetente desliga na parada") << false << true;
    QTest::newRow("conexão na parada, remetente desliga depois") << false << false;
    QTest::newRow("conexão de antes, remetente desliga na parada") << true << true;
}

// A label (it fits in the system's buffers: the sender does not block) sent
// to a stalled printer: no job while it is stalled, the whole job after.
void TestSimuladorImpressora::paradaGuardaOTrabalhoDepois()
{
    QFETCH(bool, conectadaAntes);
    QFETCH(bool, desligaNaParada);
    QSignalSpy trabalhos(m_impressora.get(), &SimuladorImpressora::trabalhoRecebido);
    const QByteArray trabalho = etiquetas(1024);
    QTcpSocket conexao;
    if (conectadaAntes) {
        conectar(conexao);
        // The printer takes the connection while it still reads.
        QTest::qWait(200);
    }
    m_impressora->definirModo(SimuladorImpressora::Modo::Parar);
    if (!conectadaAntes)
        conectar(conexao);
    conexao.write(trabalho);
    QVERIFY(conexao.waitForBytesWritten(5000));
    if (desligaNaParada) {
        conexao.disconnectFromHost();
        QTRY_COMPARE_WITH_TIMEOUT(conexao.state(), QAbstractSocket::UnconnectedState, 5000);
    }

    QTest::qWait(500);
    QCOMPARE(trabalhos.size(), 0);
    QCOMPARE(m_impressora->totalTrabalhos(), 0);
    QVERIFY(!QFile::exists(m_impressora->arquivoTrabalho(1)));

    m_impressora->definirModo(SimuladorImpressora::Modo::Normal);
    if (!desligaNaParada)
        conexao.disconnectFromHost();
    QTRY_COMPARE_WITH_TIMEOUT(trabalhos.size(), 1, 5000);
    QCOMPARE(trabalhos.first().at(2).toLongLong(), trabalho.size());
    QCOMPARE(m_impressora->trabalho(1), trabalho);
    QCOMPARE(m_impressora->totalTrabalhos(), 1);
}

// A job larger than the system's socket buffers: its sender stays blocked
// for as long as the printer is stalled, and the job arrives whole after.
void TestSimuladorImpressora::paradaBloqueiaTrabalhoGrande()
{
    QSignalSpy trabalhos(m_impressora.get(), &SimuladorImpressora::trabalhoRecebido);
    const QByteArray trabalho = etiquetas(32 * 1024 * 1024);
    m_impressora->definirModo(SimuladorImpressora::Modo::Parar);
    QTcpSocket conexao;
    conectar(conexao);
    conexao.write(trabalho);
    conexao.disconnectFromHost();   // as a sender does once it has written the job

    QTest::qWait(1500);
    QVERIFY2(conexao.bytesToWrite() > 0, "the sender wrote the whole job to a stalled printer");
    QCOMPARE(conexao.state(), QAbstractSocket::ClosingState);
    QCOMPARE(trabalhos.size(), 0);

    m_impressora->definirModo(SimuladorImpressora::Modo::Normal);
    QTRY_COMPARE_WITH_TIMEOUT(trabalhos.size(), 1, 30000);
    QCOMPARE(conexao.bytesToWrite(), 0);
    QCOMPARE(trabalhos.first().at(2).toLongLong(), trabalho.size());
    QVERIFY(m_impressora->trabalho(1) == trabalho);
}

void TestSimuladorImpressora::desligadaRecusa()
{
    QSignalSpy trabalhos(m_impressora.get(), &SimuladorImpressora::trabalhoRecebido);
    m_impressora->definirModo(SimuladorImpressora::Modo::Recusar);
    QTcpSocket recusada;
    recusada.connectToHost(QHostAddress::LocalHost, m_impressora->porta());
    QVERIFY(!recusada.waitForConnected(5000));
    QCOMPARE(recusada.error(), QAbstractSocket::ConnectionRefusedError);

    // Back on, on the same port: it takes jobs again.
    m_impressora->definirModo(SimuladorImpressora::Modo::Normal);
    QTcpSocket conexao;
    conectar(conexao);
    conexao.write("^XA^FDde novo^FS^XZ");
    conexao.disconnectFromHost();
    QTRY_COMPARE_WITH_TIMEOUT(trabalhos.size(), 1, 5000);
    QCOMPARE(m_impressora->trabalho(1), QByteArray("^XA^FDde novo^FS^XZ"));
}

QTEST_GUILESS_MAIN(TestSimuladorImpressora)
#include "tst_SimuladorImpressora.moc"
