/*
 * Runs whole weighings through PesarCaixa and checks the text, weight, error and duration they
 * leave behind. A simulated scale sends frames to a serial port or socket on the test's thread,
 * whose handlers put the text into a CaixaTeste, while a worker thread weighs from that mailbox
 * through fonte(). The results are plain fields, so they may be read only after terminou() has
 * returned true. The last test calls LeituraGenerica directly, with neither thread nor mailbox.
 */
#include <QElapsedTimer>
#include <QSerialPort>
#include <QTcpSocket>
#include <QTest>
#include <QThread>
#include <memory>

#include "BalancaDemo.h"
#include "AnotacoesTsan.h"
#include "CaixaTeste.h"
#include "Rotinas.h"
#include "SerialPacketSplitter.h"
#include "SimuladorBalanca.h"
#include "U_RotinaBalanca.h"

// The weighing loop on a thread of its own, fed by a simulated scale through
// a serial line (pseudo-terminal) or a loopback socket, as the station feeds it.
class TestPesagem : public QObject {
    Q_OBJECT

private slots:
    void init() { QLocale::setDefault(QLocale::c()); }
    // Repeated after each test because a failing QVERIFY or QCOMPARE returns early, and a comma
    // locale must not leak into the next test.
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void pesagemSerialUltimaLeituraVence_data();
    void pesagemSerialUltimaLeituraVence();
    void balancaMudaTerminaComErro0002();
    void pesagemTcp();
    void leituraGenericaForaDaPesagem();
};

namespace {

// One weighing on a worker thread; the test's thread keeps serving the
// port and socket events meanwhile.
struct Pesagem {
    TBalanca balanca;
    std::atomic<bool> ativa{false};
    double pesoGravar = 0;
    QString erro;
    QString resultado;
    qint64 duracao = 0;
    std::unique_ptr<QThread> thread;

    // The scale is configured before the thread starts, so the worker finds it ready. The lambda
    // copies its arguments, but the copied source still points at the CaixaTeste, which must
    // outlive the thread.
    void iniciar(const TParametrizacaoPeriferico& p, TFontePesagem fonte, qint32 limite, const QString& mensagem)
    {
        ConfigurarBalancaGenerica(balanca, p);
        thread.reset(QThread::create([this, p, fonte, limite, mensagem] {
            TCamposPesagem campos{balanca, ativa, pesoGravar, erro};
            QElapsedTimer relogio;
            relogio.start();
            resultado = PesarCaixa(campos, p, fonte, limite, mensagem);
            duracao = relogio.elapsed();
            tsan::FimDaThread(this);
        }));
        thread->start();
    }
    // The results are read once the thread is seen finished (a lock inside Qt).
    bool terminou(int ms)
    {
        // qWaitFor keeps handling events while it waits. A plain QThread::wait() here would stop
        // the port and socket handlers that feed the weighing.
        const bool fim = QTest::qWaitFor([this] { return thread->isFinished(); }, ms);
        if (fim)
            tsan::ThreadTerminada(this);
        return fim;
    }
};

} // namespace

void TestPesagem::pesagemSerialUltimaLeituraVence_data()
{
    QTest::addColumn<QLocale>("local");
    QTest::newRow("ponto decimal") << QLocale::c();
    QTest::newRow("virgula decimal") << QLocale(QLocale::Portuguese, QLocale::Brazil);
    QTest::newRow("virgula decimal es") << QLocale(QLocale::Spanish, QLocale::Spain);
}

void TestPesagem::pesagemSerialUltimaLeituraVence()
{
    QFETCH(QLocale, local);
    QLocale::setDefault(local);
    const TParametrizacaoPeriferico p = parametrosBalancaDemo(QStringLiteral("S"));

    SimuladorBalanca simulador(ProtocoloBalanca{});
    simulador.definirIntervalo(20);
    simulador.definirPeso(3.0, false);
    QSerialPort porta;
    porta.setPortName(simulador.abrirSerial());
    platform::SerialPacketSplitter divisor;
    divisor.setStartText("\x02");
    divisor.setStopText("\x03");
    divisor.attach(&porta);
    CaixaTeste caixa;
    connect(&divisor, &platform::SerialPacketSplitter::packet, this, [&caixa](const QByteArray& pacote) {
        caixa.escreverSerial(platform::SerialPacketSplitter::text(pacote).trimmed());
    });
    QVERIFY(porta.open(QIODevice::ReadWrite));

    Pesagem pesagem;
    pesagem.iniciar(p, caixa.fonte(), 800, QStringLiteral("CODIGO"));
    simulador.tocarSequencia({10.0, 11.5, 12.0, 12.345}, true);
    QVERIFY(pesagem.terminou(10000));
    // The last weight of the sequence wins: characters 3 to 9 of "S 012.345 kg" give 12.345 kg,
    // appended to the message as 12345 grams. The result is the same under the comma locales.
    QCOMPARE(pesagem.resultado, QStringLiteral("CODIGO12345g"));
    QVERIFY(pesagem.erro.isEmpty());
    QCOMPARE(pesagem.pesoGravar, 12.345);
    QVERIFY(!pesagem.ativa.load());
    QVERIFY2(pesagem.duracao >= 800, qPrintable(QString::number(pesagem.duracao)));
}

void TestPesagem::balancaMudaTerminaComErro0002()
{
    // Nothing writes to this mailbox, so the weighing runs out its 300 ms and returns the message
    // with no weight appended.
    CaixaTeste caixa;
    Pesagem pesagem;
    pesagem.iniciar(parametrosBalancaDemo(QStringLiteral("S")), caixa.fonte(), 300, QStringLiteral("CODIGO"));
    QVERIFY(pesagem.terminou(10000));
    QCOMPARE(pesagem.resultado, QStringLiteral("CODIGO"));
    QCOMPARE(pesagem.erro, QStringLiteral("ERROR_0002: Não leitura de peso na balança"));
    QVERIFY(pesagem.duracao >= 300);
}

void TestPesagem::pesagemTcp()
{
    const TParametrizacaoPeriferico p = parametrosBalancaDemo(QStringLiteral("I"));
    SimuladorBalanca simulador(ProtocoloBalanca{});
    simulador.definirIntervalo(20);
    simulador.definirPeso(7.25, true);
    const quint16 portaTcp = simulador.escutarTcp();
    QVERIFY(portaTcp != 0);

    CaixaTeste caixa;
    QTcpSocket socket;
    // A TCP read can end in the middle of a frame, so the text is appended to what is waiting
    // instead of replacing it as on the serial side.
    connect(&socket, &QTcpSocket::readyRead, this,
            [&] { caixa.acrescentarTcp(QString::fromLatin1(socket.readAll())); });
    socket.connectToHost(QStringLiteral("127.0.0.1"), portaTcp);
    QVERIFY(socket.waitForConnected(5000));

    Pesagem pesagem;
    pesagem.iniciar(p, caixa.fonte(), 400, QStringLiteral("X"));
    // waitForConnected() can succeed before the simulator has accepted the connection, so its
    // client count is polled while events run.
    QTRY_VERIFY_WITH_TIMEOUT(simulador.clientesTcp() == 1, 5000);
    QVERIFY(pesagem.terminou(10000));
    QCOMPARE(pesagem.resultado, QStringLiteral("X7250g"));
    QVERIFY(pesagem.erro.isEmpty());
}

void TestPesagem::leituraGenericaForaDaPesagem()
{
    TBalanca balanca;
    ConfigurarBalancaGenerica(balanca, parametrosBalancaDemo(QStringLiteral("S")));
    std::atomic<bool> ativa{false};
    double peso = -1;
    QString erro;
    TCamposPesagem campos{balanca, ativa, peso, erro};
    // With the active flag false the reading is ignored: the text is empty and the weight keeps
    // its -1. With the flag true, the same call below stores 1.5 even though the frame starts with
    // "M" and not the stability character "S".
    QCOMPARE(LeituraGenerica(campos, 0, QStringLiteral("S 001.500 kg")), QString());
    QCOMPARE(peso, -1.0);
    ativa = true;
    QCOMPARE(LeituraGenerica(campos, 0, QStringLiteral("M 001.500 kg")), QStringLiteral("1.5"));
    QCOMPARE(peso, 1.5);
}

QTEST_GUILESS_MAIN(TestPesagem)
#include "tst_Pesagem.moc"
