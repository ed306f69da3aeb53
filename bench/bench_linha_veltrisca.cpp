// A Veltrisca line end to end at the pace its controller sets: the controller
// (over a real socket) sends the next box as soon as the reply to the last
// one is in; every box is registered and its label reaches the network label
// printer simulator by one of two routes:
//   - peloSpooler: through a print scheduler (cupsd) of the bench's own, as
//     network label printers are usually reached;
//   - pelaPorta: the terminal's printer port is a named pipe relayed to the
//     simulator (as a print server would), which shows the station's own rate
//     without the scheduler's cost per job.
// The throughput and latency targets apply to the port route. On the spooler
// route the scheduler starts a backend process for every job (on this kind
// of machine 20-30 ms of processor a label, 13 ms of it only to start the
// backend): it passes on about 30 labels a second whatever the station does,
// and while labels queue it takes a core from the station. Its figures are
// reported beside the scheduler's cost per job.
// One BENCH line per figure (FiguraBench.h); a run fails only when a figure
// misses its target or a box lacks its reply or label. KORVA_BENCH_BOXES
// sets the number of boxes (1000 by default); KORVA_BENCH_LABELS_IN_MEMORY=1
// runs on a database without the pending-labels table (labels kept in memory
// only), to weigh what keeping them costs.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMutex>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <malloc.h>
#include <memory>
#include <sqlite3.h>
#include <unistd.h>

#include "ControladorVeltrisca.h"
#include "EstacaoTeste.h"
#include "EtiquetasImpressas.h"
#include "FiguraBench.h"
#include "ModeloRegistros.h"
#include "PrinterRelay.h"
#include "Query.h"
#include "ServidorCups.h"
#include "SimuladorImpressora.h"

namespace {

// The statements each box's cycle ran, kept by the bench: a run frees
// itself when it ends, and a long run is replaced by the window's periodic
// restart.
struct InstrucoesPorCaixa {
    QMutex trava;
    QList<quint64> porCaixa;

    QList<quint64> lista()
    {
        QMutexLocker bloqueio(&trava);
        return porCaixa;
    }
};

// A run that notes the statements each box's cycle runs on the reading
// thread: those between the return of one box message and the wait for the
// next one.
class ExecucaoContada : public TThreadLeitura {
public:
    ExecucaoContada(TF_ProducaoAutomatizada& janela, std::shared_ptr<InstrucoesPorCaixa> contagem)
        : TThreadLeitura(janela, janela.edtprogresso), m_contagem(std::move(contagem))
    {
    }

protected:
    QString GetValue() override
    {
        const quint64 agora = platform::statementsRunByThisThread();
        if (m_caixaEmCurso) {
            QMutexLocker trava(&m_contagem->trava);
            m_contagem->porCaixa << agora - m_inicioCaixa;
        }
        const QString mensagem = TThreadLeitura::GetValue();
        m_caixaEmCurso = !mensagem.isEmpty();
        m_inicioCaixa = platform::statementsRunByThisThread();
        return mensagem;
    }

private:
    const std::shared_ptr<InstrucoesPorCaixa> m_contagem;
    bool m_caixaEmCurso = false;
    quint64 m_inicioCaixa = 0;
};

// Resident memory of this process, in MB.
double memoriaResidenteMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& linha : status.readAll().split('\n'))
        if (linha.startsWith("VmRSS:"))
            return linha.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// Processor seconds of the print scheduler started by this process, its
// reaped children (the backend run per job) included; -1 when not found.
double segundosCpuScheduler()
{
    const QByteArray pai = QByteArray::number(qint64(::getpid()));
    const long tique = ::sysconf(_SC_CLK_TCK);
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray texto = stat.readAll();
        const qsizetype fimNome = texto.lastIndexOf(')');
        if (fimNome < 0 || texto.mid(texto.indexOf('(') + 1, fimNome - texto.indexOf('(') - 1) != "cupsd")
            continue;
        // After the name: state, ppid, ... utime (14), stime, cutime, cstime (17).
        const QList<QByteArray> campos = texto.mid(fimNome + 2).split(' ');
        if (campos.size() < 15 || campos.at(1) != pai)
            continue;
        double tiques = 0;
        for (int i = 11; i <= 14; ++i)
            tiques += campos.at(i).toDouble();
        return tiques / double(tique);
    }
    return -1;
}

// The label printer simulator behind a named pipe, both on a thread of their
// own so that relaying costs the station's threads nothing.
class ImpressoraPorta {
public:
    ImpressoraPorta(const QString& pasta, const QString& pipe)
    {
        m_contexto.moveToThread(&m_linha);
        m_linha.start();
        executar([&] {
            m_simulador = std::make_unique<SimuladorImpressora>(pasta);
            if (!m_simulador->escutar(0)) {
                m_erro = QStringLiteral("printer simulator does not listen");
                return;
            }
            m_relay = std::make_unique<PrinterRelay>(pipe, m_simulador->porta());
            m_relay->open(m_erro);
        });
    }
    ~ImpressoraPorta()
    {
        executar([&] {
            if (m_relay)
                m_relay->close();
            m_relay.reset();
            m_simulador.reset();
        });
        m_linha.quit();
        m_linha.wait();
    }
    const QString& erro() const { return m_erro; }
    // Labels the simulator holds (a job may hold more than one).
    int etiquetasEntregues()
    {
        executar([&] {
            for (; m_contados < m_simulador->totalTrabalhos(); ++m_contados)
                m_etiquetas += int(m_simulador->trabalho(m_contados + 1).count("^XA"));
        });
        return m_etiquetas;
    }
    QList<QByteArray> trabalhos()
    {
        QList<QByteArray> lista;
        executar([&] {
            for (int n = 1; n <= m_simulador->totalTrabalhos(); ++n)
                lista << m_simulador->trabalho(n);
        });
        return lista;
    }

private:
    void executar(const std::function<void()>& acao)
    {
        QMetaObject::invokeMethod(&m_contexto, acao, Qt::BlockingQueuedConnection);
    }

    QObject m_contexto;
    QThread m_linha;
    std::unique_ptr<SimuladorImpressora> m_simulador;
    std::unique_ptr<PrinterRelay> m_relay;
    QString m_erro;
    int m_contados = 0;
    int m_etiquetas = 0;
};

// What a route gives the measurement: the port name for the terminal, the
// labels at the printer so far, and all jobs at the end.
struct Rota {
    const char* nome;
    QString porta;
    std::function<int()> etiquetas;
    std::function<QList<QByteArray>()> trabalhos;
    std::function<void()> figurasDaRota = [] {};   // printed with the others
    bool comAlvos = true;   // the throughput and latency targets apply
};

} // namespace

class BenchLinhaVeltrisca : public QObject {
    Q_OBJECT
private slots:
    void peloSpooler();
    void pelaPorta();

private:
    void medir(const Rota& rota);
};

void BenchLinhaVeltrisca::peloSpooler()
{
    // The scheduler's folder lies outside the station's private temporary
    // folder: its backends run as another user.
    QTemporaryDir pasta;
    SimuladorImpressora impressora(pasta.path());
    QVERIFY(impressora.escutar(0));
    ServidorCups cups;
    QString erroCups;
    QVERIFY2(cups.iniciar({{QStringLiteral("Generic-Zebra"), impressora.porta()}}, &erroCups), qPrintable(erroCups));
    const double cpuAntes = segundosCpuScheduler();
    medir({"cups", QStringLiteral("GENERIC"), [&] { return impressora.totalTrabalhos(); },
           [&] {
               QList<QByteArray> lista;
               for (int n = 1; n <= impressora.totalTrabalhos(); ++n)
                   lista << impressora.trabalho(n);
               return lista;
           },
           [&] {
               // The scheduler's processor per job (cupsd and the backend it
               // runs per job) bounds the labels per second it passes on.
               if (cpuAntes >= 0 && impressora.totalTrabalhos() > 0)
                   bench::relatar("veltrisca_cups_scheduler_cpu_per_job",
                                  (segundosCpuScheduler() - cpuAntes) * 1000.0 / impressora.totalTrabalhos(), "ms");
           },
           false});
}

void BenchLinhaVeltrisca::pelaPorta()
{
    QTemporaryDir pasta;
    const QString pipe = pasta.filePath(QStringLiteral("lp0"));
    ImpressoraPorta impressora(pasta.filePath(QStringLiteral("trabalhos")), pipe);
    QDir().mkpath(pasta.filePath(QStringLiteral("trabalhos")));
    QVERIFY2(impressora.erro().isEmpty(), qPrintable(impressora.erro()));
    medir({"port", pipe, [&] { return impressora.etiquetasEntregues(); }, [&] { return impressora.trabalhos(); }});
}

void BenchLinhaVeltrisca::medir(const Rota& rota)
{
    const int kCaixas = qEnvironmentVariableIntValue("KORVA_BENCH_BOXES") > 0
                            ? qEnvironmentVariableIntValue("KORVA_BENCH_BOXES")
                            : 1000;
    constexpr qint64 kPrimeira = 100001;
    EstacaoTeste estacao;
    BancoTeste& banco = estacao.banco();
    banco.sql(QStringLiteral("UPDATE KORVA_PCP.PARAMETRO_BALANCA SET PORTA_IMPRESSORA_1 = ?"), {rota.porta});
    if (qEnvironmentVariableIntValue("KORVA_BENCH_LABELS_IN_MEMORY") == 1)
        banco.sql(QStringLiteral("DROP TABLE KORVA_PCP.ETIQUETA_PENDENTE"));

    // The line's orders are large enough for every box; the boxes were packed.
    const quint16 porta = portaLivre();
    banco.sql(QStringLiteral("UPDATE KORVA_PCP.LINHA_PRODUCAO SET PORT_AUTOMATIZACAO = ? WHERE ID_LINHA_PRODUCAO = 3"),
              {int(porta)});
    banco.sql(QStringLiteral("UPDATE KORVA_PCP.ITEM_TABELA_PCP SET QUANTIDADE_PRODUZIR = 100000000"));
    banco.criarPreEtiquetas(kPrimeira, kCaixas, 3);
    const qint64 ultimoRegistro =
        banco.sql(QStringLiteral("SELECT MAX(ID_PRODUCAO_AUTOMATICA) FROM KORVA_PCP.PRODUCAO_AUTOMATICA")).value(0).value(0).toLongLong();

    JanelaTeste& janela = estacao.abrirJanela();
    auto contagem = std::make_shared<InstrucoesPorCaixa>();
    janela.fabrica = [contagem](JanelaTeste& j) { return std::make_unique<ExecucaoContada>(j, contagem); };
    janela.automatizar(3, QDate(), true);
    QTRY_VERIFY(janela.ThreadAtual() && janela.ThreadAtual()->componentes.ssServerAutomatizacao
                && janela.ThreadAtual()->componentes.ssServerAutomatizacao->isListening());

    ControladorVeltrisca controlador;
    controlador.definirEstacao(QStringLiteral("127.0.0.1"), porta);
    controlador.definirTerminador("\r\n");
    controlador.definirTempoResposta(20000);
    // The station's reply has no line end: it is taken as soon as it is whole.
    controlador.definirSilencioResposta(0);
    QStringList mensagens;
    for (int i = 0; i < kCaixas; ++i)
        mensagens << QStringLiteral("000100101%1").arg(kPrimeira + i, 10, 10, QLatin1Char('0'))
                         + QStringLiteral("11D01%20150g");
    controlador.adicionarMensagens(mensagens);

    // Message out to reply in, per box.
    QElapsedTimer relogio;
    QElapsedTimer enviada;
    QList<double> latenciasMs;
    double memoriaInicial = 0;
    double cpuInicial = 0;
    const int kAquecimento = std::max(1, kCaixas / 100);
    connect(&controlador, &ControladorVeltrisca::mensagemEnviada, this, [&](int, const QString&) { enviada.start(); });
    connect(&controlador, &ControladorVeltrisca::respostaRecebida, this, [&](int numero, const QString&) {
        latenciasMs << double(enviada.nsecsElapsed()) / 1e6;
        if (numero == kAquecimento)
            memoriaInicial = memoriaResidenteMb();
        // Progress of a long run: what is done so far and the memory it holds
        // (resident; the heap's blocks in use; SQLite's share of them).
        if (numero % 1000 == 0) {
            const struct mallinfo2 heap = ::mallinfo2();
            qInfo("%d boxes after %.1f s, resident %.1f MB, heap in use %.1f MB, SQLite %.1f MB", numero,
                  double(relogio.nsecsElapsed()) / 1e9, memoriaResidenteMb(),
                  double(heap.uordblks + heap.hblkhd) / 1048576.0, double(sqlite3_memory_used()) / 1048576.0);
        }
    });
    QSignalSpy fim(&controlador, &ControladorVeltrisca::terminado);
    relogio.start();
    cpuInicial = bench::segundosCpu();
    controlador.iniciar();
    QVERIFY(fim.wait(kCaixas * 1000));
    const double segundos = double(relogio.nsecsElapsed()) / 1e9;
    const double cpuCaixas = bench::segundosCpu() - cpuInicial;
    const ControladorVeltrisca::Resumo resumo = controlador.resumo();
    qInfo("%d replies in %.1f s", kCaixas, segundos);
    const QList<quint64> instrucoes = contagem->lista();

    // Every label at the printer.
    QTRY_VERIFY_WITH_TIMEOUT(rota.etiquetas() >= kCaixas, kCaixas * 500);
    const double segundosEtiquetas = double(relogio.nsecsElapsed()) / 1e9;
    qInfo("%d labels at the printer after %.1f s", kCaixas, segundosEtiquetas);
    janela.pararEstacao();
    QTRY_VERIFY_WITH_TIMEOUT(estacao.execucoesLiberadas(), 30000);
    const double memoriaFinal = memoriaResidenteMb();
    {
        const struct mallinfo2 heap = ::mallinfo2();
        qInfo("runs released: resident %.1f MB, heap in use %.1f MB, SQLite %.1f MB (highest %.1f MB)", memoriaFinal,
              double(heap.uordblks + heap.hblkhd) / 1048576.0, double(sqlite3_memory_used()) / 1048576.0,
              double(sqlite3_memory_highwater(0)) / 1048576.0);
    }
    // The grid's refresh with the whole run's records in the day: the rows it
    // reads and the time it takes (median of a few).
    QList<double> atualizacoesMs;
    for (int i = 0; i < 15; ++i) {
        QElapsedTimer atualizacao;
        atualizacao.start();
        janela.btnatualizarClick();
        atualizacoesMs << double(atualizacao.nsecsElapsed()) / 1e6;
    }
    const int linhasGrade = janela.MainTable.recordCount();
    // For comparison, what reading the whole day into the grid's query costs.
    QList<double> leiturasCompletasMs;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer leitura;
        leitura.start();
        janela.MainTable.close();
        // The refresh's newest page, without its row limit.
        janela.MainTable.bind(QStringLiteral("linhas"), std::numeric_limits<int>::max());
        janela.MainTable.setRowLimit(0);
        janela.MainTable.open();
        janela.DS_MainTable->Recarregar();
        leiturasCompletasMs << double(leitura.nsecsElapsed()) / 1e6;
    }
    const int linhasDia = janela.MainTable.recordCount();
    janela.btnatualizarClick();

    QList<double> seguintes;
    for (qsizetype i = 1; i < instrucoes.size(); ++i)
        seguintes << double(instrucoes.at(i));

    // The figures first, whatever the checks below find.
    using bench::Alvo;
    const QByteArray prefixo = QByteArray("veltrisca_") + rota.nome + '_';
    const QByteArray sufixo = '_' + QByteArray::number(kCaixas);
    auto nome = [&](const char* figura) { return prefixo + figura + sufixo; };
    bool ok = true;
    ok &= bench::relatar(nome("boxes_per_second").constData(), kCaixas / segundos, "boxes/s",
                         rota.comAlvos ? Alvo::MaiorOuIgual : Alvo::Nenhum, 100);
    ok &= bench::relatar(nome("latency_median").constData(), bench::percentil(latenciasMs, 0.5), "ms");
    ok &= bench::relatar(nome("latency_p99").constData(), bench::percentil(latenciasMs, 0.99), "ms",
                         rota.comAlvos ? Alvo::MenorOuIgual : Alvo::Nenhum, 20);
    ok &= bench::relatar(nome("statements_first_box").constData(), instrucoes.isEmpty() ? 0 : double(instrucoes.first()), "statements");
    ok &= bench::relatar(nome("statements_per_box").constData(), bench::percentil(seguintes, 0.5), "statements");
    ok &= bench::relatar(nome("labels_per_second").constData(), kCaixas / segundosEtiquetas, "labels/s");
    // This process: station, controller and (on the port route) the printer.
    ok &= bench::relatar(nome("process_cpu_per_box").constData(), cpuCaixas * 1000.0 / kCaixas, "ms");
    ok &= bench::relatar(nome("rss_growth").constData(), memoriaFinal - memoriaInicial, "MB",
                         kCaixas >= 10000 ? Alvo::Menor : Alvo::Nenhum, 10);
    bench::relatar(nome("grid_refresh").constData(), bench::percentil(atualizacoesMs, 0.5), "ms");
    bench::relatar(nome("grid_rows_read").constData(), linhasGrade, "rows");
    bench::relatar(nome("grid_whole_day_read").constData(), bench::percentil(leiturasCompletasMs, 0.5), "ms");
    bench::relatar(nome("grid_day_rows").constData(), linhasDia, "rows");
    rota.figurasDaRota();

    QVERIFY2(resumo.aceitas == kCaixas && resumo.enviadas == kCaixas,
             qPrintable(QStringLiteral("sent %1, \"200\" %2, \"400\" %3, other %4, no reply %5")
                            .arg(resumo.enviadas)
                            .arg(resumo.aceitas)
                            .arg(resumo.recusadas)
                            .arg(resumo.outras)
                            .arg(resumo.semResposta)));
    const QString etiquetas = ConferirEtiquetasImpressas(rota.trabalhos(), banco, ultimoRegistro, kCaixas);
    QVERIFY2(etiquetas.isEmpty(), qPrintable(etiquetas));
    QVERIFY(instrucoes.size() >= kCaixas - 1);
    QVERIFY2(estacao.mensagensEtiqueta.isEmpty(), qPrintable(estacao.mensagensEtiqueta.join(u'\n')));
    QVERIFY2(ok, "a figure missed its target");
}

QTEST_MAIN(BenchLinhaVeltrisca)
#include "bench_linha_veltrisca.moc"
