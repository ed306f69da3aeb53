// Scale protocol and weighing: frames per second through geraStringLeitura +
// processarString, and the processor a weighing and a waiting reader use
// (getrusage of this process over a few seconds, the simulators running as
// processes of their own). Prints medians, one BENCH line per figure.
#include <QElapsedTimer>
#include <QProcess>
#include <QSerialPort>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <memory>
#include <sys/resource.h>

#include "BalancaDemo.h"
#include "CaixaTeste.h"
#include "FiguraBench.h"
#include "ProtocoloBalanca.h"
#include "Rotinas.h"
#include "SerialPacketSplitter.h"
#include "U_RotinaBalanca.h"

namespace {

using bench::mediana;
using bench::segundosCpu;

// A simulator process; its first line says where it listens.
struct Simulador {
    QProcess processo;
    QString caminho;
    // Waits up to 5 s for the process to start and 5 s more for output, then reads one line. The
    // first word is dropped and the rest kept: "serial /dev/pts/4" gives "/dev/pts/4". A line of a
    // single word leaves the path empty and counts as a failed start.
    bool iniciar(const QString& programa, const QStringList& argumentos)
    {
        processo.start(programa, argumentos);
        if (!processo.waitForStarted(5000) || !processo.waitForReadyRead(5000))
            return false;
        caminho = QString::fromLocal8Bit(processo.readLine()).trimmed().section(u' ', 1);
        return !caminho.isEmpty();
    }
    // Closing the child's standard input comes first and leaves it 3 s to end by itself; only a
    // process still running after that is killed.
    ~Simulador()
    {
        processo.closeWriteChannel();
        if (!processo.waitForFinished(3000))
            processo.kill();
    }
};

} // namespace

// Each slot builds its own scale, ports and simulators, so one can be run alone.
class BenchBalanca : public QObject {
    Q_OBJECT

private slots:
    void quadrosPorSegundo();
    void cpuDaPesagem();
    void cpuDoLeitorEsperando();
};

// Five rounds of at least one second each; the median keeps one disturbed round from deciding the
// figure.
void BenchBalanca::quadrosPorSegundo()
{
    TBalanca balanca;
    ConfigurarBalancaGenerica(balanca, parametrosBalancaDemo(QStringLiteral("S")));
    const ProtocoloBalanca protocolo;
    const QString estavel = QString::fromLatin1(quadroBalanca(protocolo, 12.345, true));
    const QString oscilando = QString::fromLatin1(quadroBalanca(protocolo, 12.340, false));
    QList<double> taxas;
    for (int rodada = 0; rodada < 5; ++rodada) {
        QElapsedTimer relogio;
        relogio.start();
        qint64 quadros = 0, lidos = 0;
        // The clock is read once per 1000 frames, so reading it hardly weighs on the rate. A round
        // may overrun the second by part of a batch, which is why the rate divides by the time
        // really elapsed.
        while (relogio.elapsed() < 1000) {
            for (int i = 0; i < 1000; ++i, ++quadros) {
                // Even counts take the oscillating frame and odd ones the stable frame, so
                // consecutive frames always differ in weight and state.
                const QString quadro = balanca.geraStringLeitura((quadros & 1) ? estavel : oscilando);
                balanca.processarString(quadro);
                lidos += balanca.StringProcessada ? 1 : 0;
            }
        }
        QCOMPARE(lidos, quadros);   // every frame was cut out and read
        taxas << double(quadros) * 1000.0 / double(relogio.elapsed());
    }
    QVERIFY(balanca.StringProcessada);
    QVERIFY(bench::relatar("scale_frames_parsed_per_second", mediana(taxas), "frames/s", bench::Alvo::MaiorOuIgual,
                           1000000, 0));
}

void BenchBalanca::cpuDaPesagem()
{
    Simulador simulador;
    QVERIFY(simulador.iniciar(QStringLiteral(SCALE_SIMULATOR), {QStringLiteral("--weight"), QStringLiteral("12.345"),
                                                                QStringLiteral("--interval"), QStringLiteral("50")}));
    // The port belongs to this thread: its packets arrive through the event loop here and are put
    // in the mailbox, while the weighing runs on a thread of its own and takes them from there.
    QSerialPort porta(simulador.caminho);
    platform::SerialPacketSplitter divisor;
    divisor.setStartText("\x02");
    divisor.setStopText("\x03");
    divisor.attach(&porta);
    CaixaTeste caixa;
    connect(&divisor, &platform::SerialPacketSplitter::packet, this,
            [&caixa](const QByteArray& p) { caixa.escreverSerial(platform::SerialPacketSplitter::text(p).trimmed()); });
    QVERIFY(porta.open(QIODevice::ReadWrite));

    const TParametrizacaoPeriferico parametros = parametrosBalancaDemo(QStringLiteral("S"));
    QList<double> usos;
    for (int rodada = 0; rodada < 3; ++rodada) {
        // A new scale per round, so no reading is carried over from the round before.
        TBalanca balanca;
        ConfigurarBalancaGenerica(balanca, parametros);
        std::atomic<bool> ativa{false};
        double peso = 0;
        QString erro, resultado;
        const double antes = segundosCpu();
        QElapsedTimer relogio;
        relogio.start();
        // The lambda holds references to this round's locals, so the thread has to end before they
        // go out of scope.
        std::unique_ptr<QThread> thread(QThread::create([&] {
            TCamposPesagem campos{balanca, ativa, peso, erro};
            resultado = PesarCaixa(campos, parametros, caixa.fonte(), 3000, QStringLiteral("C"));
        }));
        thread->start();
        // Waiting with qWaitFor keeps the event loop turning. A blocking wait on the thread would
        // stop the serial packets, and the weighing would get no frames.
        QVERIFY(QTest::qWaitFor([&] { return thread->isFinished(); }, 15000));
        // Processor seconds over elapsed milliseconds, as a percentage: 0.03 s used in 3000 ms is
        // 0.03 * 100 * 1000 / 3000 = 1 %. This thread's event loop is included.
        usos << (segundosCpu() - antes) * 100.0 * 1000.0 / double(relogio.elapsed());
        // The simulator's 12.345 comes back as 12345 g behind the "C" passed in, which shows that
        // the round measured a weighing that succeeded.
        QCOMPARE(resultado, QStringLiteral("C12345g"));
    }
    // Weighing for 3 s while the scale sends 20 frames/s.
    QVERIFY(bench::relatar("weighing_cpu", mediana(usos), "percent_of_core", bench::Alvo::Menor, 2));
}

void BenchBalanca::cpuDoLeitorEsperando()
{
    Simulador leitor;
    QVERIFY(leitor.iniciar(QStringLiteral(READER_SIMULATOR), {}));
    TParametrizacaoPeriferico p;
    p.Parametrizado = true;
    p.PortaComunicacaoLeitor = leitor.caminho;
    p.BitsSegundosLeitor = 9600;
    p.BitsDadosLeitor = 8;
    p.BitsParadaLeitor = 1;
    p.StringInicioLeitor = QStringLiteral("\x02");
    p.StringFimLeitor = QStringLiteral("\r");
    QSerialPort porta;
    platform::SerialPacketSplitter divisor;
    QVERIFY(ConfigurarPortaLeitor(&porta, &divisor, p));

    // The reading thread waits on the mailbox the reader's packets fill.
    CaixaTeste caixa;
    const TFontePesagem fonte = caixa.fonte();
    QList<double> usos;
    for (int rodada = 0; rodada < 3; ++rodada) {
        const double antes = segundosCpu();
        QElapsedTimer relogio;
        relogio.start();
        std::unique_ptr<QThread> thread(QThread::create([&] {
            // The generation is read before the wait, which is for a change from that value. With
            // no code arriving, the 3 s deadline ends the wait and so sets the length of the
            // round.
            const quint64 vista = fonte.Geracao();
            fonte.AguardarMudanca(vista, QDeadlineTimer(3000));
        }));
        thread->start();
        QVERIFY(QTest::qWaitFor([&] { return thread->isFinished(); }, 15000));
        // Same formula as for the weighing: the 2 % limit allows just under 60 ms of processor in
        // a 3 s round.
        usos << (segundosCpu() - antes) * 100.0 * 1000.0 / double(relogio.elapsed());
    }
    FecharPortaPeriferico(&porta);
    // 3 s with the reader's port open and no code.
    QVERIFY(bench::relatar("waiting_reader_cpu", mediana(usos), "percent_of_core", bench::Alvo::Menor, 2));
}

// Nothing is drawn here, so a core application is enough; it supplies the event loop the serial
// ports and qWaitFor need.
QTEST_GUILESS_MAIN(BenchBalanca)
#include "bench_balanca.moc"
