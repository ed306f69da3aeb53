#include "ControladorVeltrisca.h"
#include "EstacaoTeste.h"
#include "EtiquetasImpressas.h"
#include "ServidorCups.h"
#include "SimuladorImpressora.h"

#include <QElapsedTimer>
#include <QHash>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>

// A thousand boxes through a Veltrisca line while the station restarts every
// few seconds, the controller drops its link and the label printer is off now
// and then: every box gets one reply and exactly one outcome, and its label
// reaches the printer once.
class TestSoakVeltrisca : public QObject {
    Q_OBJECT
private slots:
    void milCaixas();
};

void TestSoakVeltrisca::milCaixas()
{
    // KORVA_SOAK_BOXES runs a shorter soak.
    const int kCaixas = qEnvironmentVariableIntValue("KORVA_SOAK_BOXES") > 0
                            ? qEnvironmentVariableIntValue("KORVA_SOAK_BOXES")
                            : 1000;
    constexpr qint64 kPrimeira = 100001;
    constexpr int kDesligaACadaMs = 7000;
    constexpr int kDesligadaMs = 1500;
    // The labels go to the spooler's "Generic" printer: a raw queue of a
    // print scheduler of the test's own, whose device is the network label
    // printer. The printer is switched off for a moment every few seconds;
    // the spooler keeps the labels and sends them once it is back. The
    // scheduler's folder lies outside the station's private temporary folder:
    // its backends run as another user.
    QTemporaryDir trabalhos;
    SimuladorImpressora impressora(trabalhos.path());
    QVERIFY(impressora.escutar(0));
    ServidorCups cups;
    QString erroCups;
    QVERIFY2(cups.iniciar({{QStringLiteral("Generic-Zebra"), impressora.porta()}}, &erroCups), qPrintable(erroCups));
    qputenv("KORVA_STATION_RESTART_MS", "4000");
    EstacaoTeste estacao;
    BancoTeste& banco = estacao.banco();
    banco.sql(QStringLiteral("UPDATE KORVA_PCP.PARAMETRO_BALANCA SET PORTA_IMPRESSORA_1 = 'GENERIC'"));
    int desligamentos = 0;
    QTimer desligar;
    desligar.setInterval(kDesligaACadaMs);
    connect(&desligar, &QTimer::timeout, this, [&] {
        impressora.definirModo(SimuladorImpressora::Modo::Recusar);
        ++desligamentos;
        QTimer::singleShot(kDesligadaMs, &impressora, [&] { impressora.definirModo(SimuladorImpressora::Modo::Normal); });
    });

    // The line listens on one port across its runs; its orders are large
    // enough for every box; the boxes were packed.
    const quint16 porta = portaLivre();
    banco.sql(QStringLiteral("UPDATE KORVA_PCP.LINHA_PRODUCAO SET PORT_AUTOMATIZACAO = ? WHERE ID_LINHA_PRODUCAO = 3"),
              {int(porta)});
    banco.sql(QStringLiteral("UPDATE KORVA_PCP.ITEM_TABELA_PCP SET QUANTIDADE_PRODUZIR = 1000000"));
    banco.criarPreEtiquetas(kPrimeira, kCaixas, 3);
    const qint64 ultimoRegistro =
        banco.sql(QStringLiteral("SELECT MAX(ID_PRODUCAO_AUTOMATICA) FROM KORVA_PCP.PRODUCAO_AUTOMATICA")).value(0).value(0).toLongLong();
    const int lotesAntes = banco.sql(QStringLiteral("SELECT COUNT(*) FROM KORVA_PCP.LOTE_ENTRADA")).value(0).value(0).toInt();

    JanelaTeste& janela = estacao.abrirJanela();
    janela.automatizar(3, QDate(), true);
    QTRY_VERIFY(janela.ThreadAtual() && janela.ThreadAtual()->componentes.ssServerAutomatizacao
                && janela.ThreadAtual()->componentes.ssServerAutomatizacao->isListening());

    ControladorVeltrisca controlador;
    controlador.definirEstacao(QStringLiteral("127.0.0.1"), porta);
    controlador.definirTerminador("\r\n");
    controlador.definirTempoResposta(20000);
    controlador.definirIntervaloReconexao(100);
    controlador.definirReenvio(true);
    controlador.definirQuedaAposEnvio(kCaixas / 2);
    QStringList mensagens;
    for (int i = 0; i < kCaixas; ++i)
        mensagens << QStringLiteral("%1%2").arg(QStringLiteral("000100101")).arg(kPrimeira + i, 10, 10, QLatin1Char('0'))
                         + QStringLiteral("11D01%20150g");
    controlador.adicionarMensagens(mensagens);

    // Message out to reply in, per box; every reply kept.
    QHash<int, QElapsedTimer> enviadas;
    QList<qint64> latencias;
    QHash<int, QStringList> respostas;
    connect(&controlador, &ControladorVeltrisca::mensagemEnviada, this, [&](int numero, const QString&) {
        if (!enviadas.contains(numero))
            enviadas[numero].start();
    });
    connect(&controlador, &ControladorVeltrisca::respostaRecebida, this, [&](int numero, const QString& resposta) {
        respostas[numero] << resposta;
        latencias << enviadas.value(numero).nsecsElapsed() / 1000;
    });
    QSignalSpy fim(&controlador, &ControladorVeltrisca::terminado);
    QElapsedTimer relogio;
    relogio.start();
    controlador.iniciar();
    desligar.start();
    QVERIFY(fim.wait(kCaixas * 500));
    const double segundos = relogio.elapsed() / 1000.0;

    janela.pararEstacao();
    QTRY_VERIFY_WITH_TIMEOUT(estacao.execucoesLiberadas(), 30000);

    // One reply per box, each "200".
    QCOMPARE(controlador.resumo().semResposta, 0);
    QCOMPARE(int(respostas.size()), kCaixas);
    for (auto it = respostas.cbegin(); it != respostas.cend(); ++it)
        QVERIFY2(it.value().size() == 1 && it.value().first().startsWith(QStringLiteral("200")),
                 qPrintable(QStringLiteral("%1: %2").arg(it.key()).arg(it.value().join(u'|'))));

    // Row by row: each pre-label one box row and one record, linked.
    const QList<QVariantList> linhas = banco.sql(
        QStringLiteral("SELECT pa.ID_PRE_ETIQUETA, COUNT(*), COUNT(DISTINCT pa.ID_LOTE_ENTRADA), MIN(pa.MENSAGEM_ERRO), "
                       "MAX(pa.MENSAGEM_ERRO), (SELECT COUNT(*) FROM KORVA_PCP.LOTE_ENTRADA le "
                       "WHERE le.ID_LOTE_ENTRADA = MIN(pa.ID_LOTE_ENTRADA)) "
                       "FROM KORVA_PCP.PRODUCAO_AUTOMATICA pa WHERE pa.ID_PRODUCAO_AUTOMATICA > ? "
                       "GROUP BY pa.ID_PRE_ETIQUETA ORDER BY pa.ID_PRE_ETIQUETA"),
        {ultimoRegistro});
    QCOMPARE(linhas.size(), kCaixas);
    for (int i = 0; i < kCaixas; ++i) {
        const QVariantList& l = linhas.at(i);
        QCOMPARE(l[0].toLongLong(), kPrimeira + i);
        QVERIFY2(l[1].toInt() == 1 && l[2].toInt() == 1 && l[5].toInt() == 1, qPrintable(l[0].toString()));
        QCOMPARE(l[3].toString(), QStringLiteral("Gerado Lote Entrada"));
    }
    QCOMPARE(banco.sql(QStringLiteral("SELECT COUNT(*) FROM KORVA_PCP.LOTE_ENTRADA")).value(0).value(0).toInt(),
             lotesAntes + kCaixas);

    // Every box's label reached the printer, once, with the box's number.
    desligar.stop();
    QTRY_VERIFY_WITH_TIMEOUT(impressora.modo() == SimuladorImpressora::Modo::Normal, kDesligadaMs * 2);
    QTRY_COMPARE_WITH_TIMEOUT(impressora.totalTrabalhos(), kCaixas, 180000);
    QTest::qWait(500);   // nothing more arrives
    QCOMPARE(impressora.totalTrabalhos(), kCaixas);
    QList<QByteArray> recebidos;
    for (int n = 1; n <= kCaixas; ++n)
        recebidos << impressora.trabalho(n);
    const QString etiquetas = ConferirEtiquetasImpressas(recebidos, banco, ultimoRegistro, kCaixas);
    QVERIFY2(etiquetas.isEmpty(), qPrintable(etiquetas));
    QVERIFY2(estacao.mensagensEtiqueta.isEmpty(), qPrintable(estacao.mensagensEtiqueta.join(u'\n')));

    std::sort(latencias.begin(), latencias.end());
    qInfo("%d boxes in %.1f s: %.1f boxes/s; latency median %.1f ms, p99 %.1f ms; %d restarts; printer off %d times",
          kCaixas, segundos, kCaixas / segundos, latencias.at(latencias.size() / 2) / 1000.0,
          latencias.at(latencias.size() * 99 / 100) / 1000.0, int(janela.criadas.size()) - 1, desligamentos);
}

QTEST_MAIN(TestSoakVeltrisca)
#include "tst_SoakVeltrisca.moc"
