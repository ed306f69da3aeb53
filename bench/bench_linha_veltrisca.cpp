// A Veltrisca line end to end at the pace its controller sets: the controller
// (over a real socket) sends the next box as soon as the reply to the last
// one is in; every box is registered and its label goes through a print
// scheduler of the bench's own to the network label printer simulator.
// Prints one line per figure:
//   BENCH <figure> value=<number> unit=<unit> target=<op><number>|none result=pass|fail
// and fails only when a figure misses its target. KORVA_BENCH_BOXES sets the
// number of boxes (1000 by default).
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <cmath>

#include "ControladorVeltrisca.h"
#include "EstacaoTeste.h"
#include "Query.h"
#include "ServidorCups.h"
#include "SimuladorImpressora.h"

namespace {

// A run that notes the statements each box's cycle runs on the reading
// thread: those between the return of one box message and the wait for the
// next one.
class ExecucaoContada : public TThreadLeitura {
public:
    explicit ExecucaoContada(TF_ProducaoAutomatizada& janela) : TThreadLeitura(janela, janela.edtprogresso) {}

    QList<quint64> instrucoesPorCaixa() const
    {
        QMutexLocker trava(&m_trava);
        return m_porCaixa;
    }

protected:
    QString GetValue() override
    {
        const quint64 agora = platform::statementsRunByThisThread();
        if (m_caixaEmCurso) {
            QMutexLocker trava(&m_trava);
            m_porCaixa << agora - m_inicioCaixa;
        }
        const QString mensagem = TThreadLeitura::GetValue();
        m_caixaEmCurso = !mensagem.isEmpty();
        m_inicioCaixa = platform::statementsRunByThisThread();
        return mensagem;
    }

private:
    mutable QMutex m_trava;
    QList<quint64> m_porCaixa;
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

double percentil(QList<double> valores, double p)
{
    std::sort(valores.begin(), valores.end());
    const auto i = qsizetype(std::ceil(p * double(valores.size()))) - 1;
    return valores.at(std::clamp<qsizetype>(i, 0, valores.size() - 1));
}

// One figure line; true when the figure meets its target (or has none).
bool figura(const char* nome, double valor, const char* unidade, const QString& alvo = {})
{
    bool ok = true;
    if (alvo.startsWith(QStringLiteral(">=")))
        ok = valor >= alvo.mid(2).toDouble();
    else if (alvo.startsWith(QStringLiteral("<=")))
        ok = valor <= alvo.mid(2).toDouble();
    else if (alvo.startsWith(u'<'))
        ok = valor < alvo.mid(1).toDouble();
    std::printf("BENCH %s value=%.2f unit=%s target=%s result=%s\n", nome, valor, unidade,
                alvo.isEmpty() ? "none" : qPrintable(alvo), ok ? "pass" : "fail");
    std::fflush(stdout);
    return ok;
}

} // namespace

class BenchLinhaVeltrisca : public QObject {
    Q_OBJECT
private slots:
    void caixasRegistradas();
};

void BenchLinhaVeltrisca::caixasRegistradas()
{
    const int kCaixas = qEnvironmentVariableIntValue("KORVA_BENCH_BOXES") > 0
                            ? qEnvironmentVariableIntValue("KORVA_BENCH_BOXES")
                            : 1000;
    constexpr qint64 kPrimeira = 100001;
    // The scheduler's folder lies outside the station's private temporary
    // folder: its backends run as another user.
    QTemporaryDir trabalhos;
    SimuladorImpressora impressora(trabalhos.path());
    QVERIFY(impressora.escutar(0));
    ServidorCups cups;
    QString erroCups;
    QVERIFY2(cups.iniciar({{QStringLiteral("Generic-Zebra"), impressora.porta()}}, &erroCups), qPrintable(erroCups));
    EstacaoTeste estacao;
    BancoTeste& banco = estacao.banco();

    banco.sql(QStringLiteral("UPDATE KORVA_PCP.PARAMETRO_BALANCA SET PORTA_IMPRESSORA_1 = 'GENERIC'"));

    // The line's orders are large enough for every box; the boxes were packed.
    const quint16 porta = portaLivre();
    banco.sql(QStringLiteral("UPDATE KORVA_PCP.LINHA_PRODUCAO SET PORT_AUTOMATIZACAO = ? WHERE ID_LINHA_PRODUCAO = 3"),
              {int(porta)});
    banco.sql(QStringLiteral("UPDATE KORVA_PCP.ITEM_TABELA_PCP SET QUANTIDADE_PRODUZIR = 100000000"));
    banco.criarPreEtiquetas(kPrimeira, kCaixas, 3);
    const qint64 ultimoRegistro =
        banco.sql(QStringLiteral("SELECT MAX(ID_PRODUCAO_AUTOMATICA) FROM KORVA_PCP.PRODUCAO_AUTOMATICA")).value(0).value(0).toLongLong();

    JanelaTeste& janela = estacao.abrirJanela();
    janela.fabrica = [](JanelaTeste& j) { return std::make_unique<ExecucaoContada>(j); };
    janela.automatizar(3, QDate(), true);
    QTRY_VERIFY(janela.ThreadAtual() && janela.ThreadAtual()->componentes.ssServerAutomatizacao
                && janela.ThreadAtual()->componentes.ssServerAutomatizacao->isListening());
    auto* execucao = static_cast<ExecucaoContada*>(janela.ThreadAtual());

    ControladorVeltrisca controlador;
    controlador.definirEstacao(QStringLiteral("127.0.0.1"), porta);
    controlador.definirTerminador("\r\n");
    controlador.definirTempoResposta(20000);
    // The station's reply has no line end: it is taken as soon as it is read.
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
    const int kAquecimento = std::max(1, kCaixas / 100);
    connect(&controlador, &ControladorVeltrisca::mensagemEnviada, this, [&](int, const QString&) { enviada.start(); });
    connect(&controlador, &ControladorVeltrisca::respostaRecebida, this, [&](int numero, const QString&) {
        latenciasMs << double(enviada.nsecsElapsed()) / 1e6;
        if (numero == kAquecimento)
            memoriaInicial = memoriaResidenteMb();
        // Progress of a long run: what is done so far and the memory it holds.
        if (numero % 1000 == 0)
            qInfo("%d boxes after %.1f s, resident %.1f MB", numero, double(relogio.nsecsElapsed()) / 1e9,
                  memoriaResidenteMb());
    });
    QSignalSpy fim(&controlador, &ControladorVeltrisca::terminado);
    relogio.start();
    controlador.iniciar();
    QVERIFY(fim.wait(kCaixas * 1000));
    const double segundos = double(relogio.nsecsElapsed()) / 1e9;
    const ControladorVeltrisca::Resumo resumo = controlador.resumo();
    QVERIFY2(resumo.aceitas == kCaixas,
             qPrintable(QStringLiteral("sent %1, \"200\" %2, \"400\" %3, other %4, no reply %5")
                            .arg(resumo.enviadas)
                            .arg(resumo.aceitas)
                            .arg(resumo.recusadas)
                            .arg(resumo.outras)
                            .arg(resumo.semResposta)));
    qInfo("%d replies in %.1f s", kCaixas, segundos);
    // The run frees itself once stopped: its counts are taken before.
    const QList<quint64> instrucoes = execucao->instrucoesPorCaixa();

    // Every label at the printer, once, with its box's number.
    QTRY_COMPARE_WITH_TIMEOUT(impressora.totalTrabalhos(), kCaixas, kCaixas * 500);
    const double segundosEtiquetas = double(relogio.nsecsElapsed()) / 1e9;
    qInfo("%d labels at the printer after %.1f s", kCaixas, segundosEtiquetas);
    janela.pararEstacao();
    QTRY_VERIFY_WITH_TIMEOUT(estacao.execucoesLiberadas(), 30000);
    static const QRegularExpression codigoBarras(QStringLiteral("\\^BC[^\\^]*\\^FD([^\\^]*)\\^FS"));
    QHash<QString, int> etiquetas;
    for (int n = 1; n <= kCaixas; ++n)
        ++etiquetas[codigoBarras.match(QString::fromUtf8(impressora.trabalho(n))).captured(1)];
    const QList<QVariantList> numeros =
        banco.sql(QStringLiteral("SELECT le.NUMERO_CAIXA FROM KORVA_PCP.LOTE_ENTRADA le JOIN KORVA_PCP.PRODUCAO_AUTOMATICA pa "
                                 "ON pa.ID_LOTE_ENTRADA = le.ID_LOTE_ENTRADA WHERE pa.ID_PRODUCAO_AUTOMATICA > ?"),
                  {ultimoRegistro});
    QCOMPARE(numeros.size(), kCaixas);
    for (const QVariantList& numero : numeros)
        QVERIFY2(etiquetas.value(numero.at(0).toString()) == 1, qPrintable(numero.at(0).toString()));
    const double memoriaFinal = memoriaResidenteMb();

    QVERIFY(instrucoes.size() >= kCaixas - 1);
    QList<double> seguintes;
    for (qsizetype i = 1; i < instrucoes.size(); ++i)
        seguintes << double(instrucoes.at(i));

    const QByteArray n = QByteArray::number(kCaixas);
    bool ok = true;
    ok &= figura(("veltrisca_boxes_per_second_" + n).constData(), kCaixas / segundos, "boxes/s", QStringLiteral(">=100"));
    ok &= figura(("veltrisca_latency_median_" + n).constData(), percentil(latenciasMs, 0.5), "ms");
    ok &= figura(("veltrisca_latency_p99_" + n).constData(), percentil(latenciasMs, 0.99), "ms", QStringLiteral("<=20"));
    ok &= figura(("veltrisca_statements_first_box_" + n).constData(), double(instrucoes.first()), "statements");
    ok &= figura(("veltrisca_statements_per_box_" + n).constData(), percentil(seguintes, 0.5), "statements");
    ok &= figura(("veltrisca_labels_per_second_" + n).constData(), kCaixas / segundosEtiquetas, "labels/s");
    ok &= figura(("veltrisca_rss_growth_" + n).constData(), memoriaFinal - memoriaInicial, "MB",
                 kCaixas >= 10000 ? QStringLiteral("<10") : QString());
    QVERIFY2(estacao.mensagensEtiqueta.isEmpty(), qPrintable(estacao.mensagensEtiqueta.join(u'\n')));
    QVERIFY2(ok, "a figure missed its target");
}

QTEST_MAIN(BenchLinhaVeltrisca)
#include "bench_linha_veltrisca.moc"
