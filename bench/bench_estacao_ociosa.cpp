// The processor a station uses while it waits for a box, in every vendor
// mode: process time (user + system) of this process over 10 s of waiting,
// the line's devices running as processes of their own (their time is not
// counted) or, for the TCP controllers, as idle sockets here. The window
// stopped is measured too, as the floor the test's own window and timers
// cost.
#include <QEventLoop>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include "EstacaoTeste.h"
#include "FiguraBench.h"

namespace {

constexpr int kEsperaMs = 10000;

// A device simulator process; its first line says where it is ("serial PATH",
// "listening 127.0.0.1:PORT").
struct Simulador {
    QProcess processo;
    QString endereco;
    bool iniciar(const QString& programa, const QStringList& argumentos)
    {
        processo.start(programa, argumentos);
        if (!processo.waitForStarted(5000) || !processo.waitForReadyRead(5000))
            return false;
        endereco = QString::fromLocal8Bit(processo.readLine()).trimmed().section(u' ', 1);
        return !endereco.isEmpty();
    }
    ~Simulador()
    {
        processo.closeWriteChannel();
        if (!processo.waitForFinished(3000))
            processo.kill();
        processo.waitForFinished(1000);
    }
};

// Waits in the event loop without waking up on its own (QTest::qWait wakes
// every 10 ms, which alone costs about 0.5 % of a core).
void esperar(int ms)
{
    QEventLoop laco;
    QTimer::singleShot(ms, &laco, &QEventLoop::quit);
    laco.exec();
}

// Percent of one core this process used over `ms` of waiting.
double usoDuranteEspera(int ms)
{
    const double antes = bench::segundosCpu();
    QElapsedTimer relogio;
    relogio.start();
    esperar(ms);
    return (bench::segundosCpu() - antes) * 100.0 * 1000.0 / double(relogio.elapsed());
}

} // namespace

class BenchEstacaoOciosa : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { qputenv("WTCLIENT_TIMEOUT_MS", "2000"); }
    void janelaParada();
    void veltrisca();
    void quelmark();
    void mirel();
    void leitorEBalanca();

private:
    // Starts `linha`, lets the run reach its wait, measures, stops.
    static double medirLinha(EstacaoTeste& estacao, int linha, const std::function<bool(JanelaTeste&)>& pronta);
};

double BenchEstacaoOciosa::medirLinha(EstacaoTeste& estacao, int linha, const std::function<bool(JanelaTeste&)>& pronta)
{
    JanelaTeste& janela = estacao.abrirJanela();
    janela.automatizar(linha, QDate(), true);
    if (!QTest::qWaitFor([&] { return janela.ThreadAtual() && pronta(janela); }, 15000)) {
        qWarning("the run did not reach its wait");
        return -1;
    }
    esperar(1000);   // the run settles into its wait
    const double uso = usoDuranteEspera(kEsperaMs);
    const int caixas = janela.caixasProcessadas();
    janela.pararEstacao();
    if (!QTest::qWaitFor([&] { return estacao.execucoesLiberadas(); }, 15000)) {
        qWarning("the run did not end");
        return -1;
    }
    if (caixas != 0) {
        qWarning("the run processed %d boxes while it should wait", caixas);
        return -1;
    }
    return uso;
}

void BenchEstacaoOciosa::janelaParada()
{
    EstacaoTeste estacao;
    estacao.abrirJanela();
    esperar(1000);
    bench::relatar("idle_cpu_window_stopped", usoDuranteEspera(kEsperaMs), "percent_of_core");
}

void BenchEstacaoOciosa::veltrisca()
{
    EstacaoTeste estacao;
    QTcpSocket controlador;
    const double uso = medirLinha(estacao, 3, [&](JanelaTeste& janela) {
        const QTcpServer* servidor = janela.ThreadAtual()->componentes.ssServerAutomatizacao;
        if (!servidor || !servidor->isListening())
            return false;
        if (controlador.state() == QAbstractSocket::UnconnectedState)
            controlador.connectToHost(QHostAddress::LocalHost, servidor->serverPort());
        return controlador.state() == QAbstractSocket::ConnectedState;
    });
    QVERIFY(uso >= 0);
    QVERIFY(bench::relatar("idle_cpu_veltrisca", uso, "percent_of_core", bench::Alvo::Menor, 1));
}

void BenchEstacaoOciosa::quelmark()
{
    EstacaoTeste estacao;
    QTcpServer controlador;
    QVERIFY(controlador.listen(QHostAddress::LocalHost, 0));
    estacao.usarControladorQuelmark(controlador.serverPort());
    QTcpSocket* conexao = nullptr;
    const double uso = medirLinha(estacao, 2, [&](JanelaTeste&) {
        if (!conexao && controlador.hasPendingConnections())
            conexao = controlador.nextPendingConnection();
        return conexao != nullptr;
    });
    QVERIFY(uso >= 0);
    QVERIFY(bench::relatar("idle_cpu_quelmark", uso, "percent_of_core", bench::Alvo::Menor, 1));
}

void BenchEstacaoOciosa::mirel()
{
    // The PLC holds no box: the run asks its identifier tag again and again.
    Simulador plc;
    QVERIFY(plc.iniciar(QStringLiteral(PLC_SIMULATOR), {QStringLiteral("--count"), QStringLiteral("0")}));
    qputenv("WTCLIENT_SERVERS", QStringLiteral("Mirel.OPC.1=%1").arg(plc.endereco).toLatin1());
    EstacaoTeste estacao;
    const double uso = medirLinha(estacao, 1, [](JanelaTeste&) { return true; });
    QVERIFY(uso >= 0);
    QVERIFY(plc.processo.readAll().contains("connection accepted"));
    QVERIFY(estacao.erros.isEmpty());
    QVERIFY(bench::relatar("idle_cpu_mirel", uso, "percent_of_core", bench::Alvo::Menor, 1));
}

void BenchEstacaoOciosa::leitorEBalanca()
{
    // The scale streams its weight (10 frames/s) while no box is read.
    Simulador leitor, balanca;
    QVERIFY(leitor.iniciar(QStringLiteral(READER_SIMULATOR), {}));
    QVERIFY(balanca.iniciar(QStringLiteral(SCALE_SIMULATOR), {}));
    EstacaoTeste estacao;
    estacao.usarPortasSeriais(leitor.endereco, balanca.endereco);
    const double uso = medirLinha(estacao, 4, [&](JanelaTeste&) { return true; });
    QVERIFY(uso >= 0);
    QVERIFY(estacao.avisos.isEmpty());
    QVERIFY(bench::relatar("idle_cpu_serial_reader_and_scale", uso, "percent_of_core", bench::Alvo::Menor, 1));
}

QTEST_MAIN(BenchEstacaoOciosa)
#include "bench_estacao_ociosa.moc"
