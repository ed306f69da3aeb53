#include "EstacaoTeste.h"
#include "PseudoTerminal.h"
#include "SimuladorLeitor.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSerialPort>
#include <QTimer>
#include <QtTest>

#include <sys/resource.h>

namespace {
// The line's weighing time-out: a box that is weighed takes this long.
constexpr int kTimeoutPesagemMs = 3000;
}

// A line without a controller end to end: the station's own code reader and
// scale on pseudo-terminals. Codes that fail before the weighing are recorded
// at once and the run goes on with the next box.
class TestLinhaSerial : public QObject {
    Q_OBJECT
private slots:
    void init() { m_estacao = std::make_unique<EstacaoTeste>(); }
    void cleanup() { m_estacao.reset(); }
    void codigosLidosEmSequencia();
    void dispositivosDesligadosNaoGastamProcessador();

private:
    std::unique_ptr<EstacaoTeste> m_estacao;
};

void TestLinhaSerial::codigosLidosEmSequencia()
{
    SimuladorLeitor leitor("\x02", "\r");
    PseudoTerminal balanca;
    const QString caminhoLeitor = leitor.abrirSerial();
    m_estacao->usarPortasSeriais(caminhoLeitor, balanca.slavePath());
    BancoTeste& banco = m_estacao->banco();
    banco.sql(QStringLiteral("UPDATE KORVA_PCP.BALANCA SET ROTINA = 'G' WHERE ID_BALANCA = 1"));
    banco.sql(QStringLiteral("UPDATE KORVA_PCP.LINHA_PRODUCAO SET TIMEOUT_PESAGEM = ? WHERE ID_LINHA_PRODUCAO = 4"),
              {kTimeoutPesagemMs});

    // The scale streams its frames, as a real one does, while a box that is
    // to be registered stands on it: 20.150 kg, within the paleta's limits.
    // It is silent before that, since before the cycles began.
    QTimer quadros;
    QObject::connect(&quadros, &QTimer::timeout, [&] { balanca.write("\x02S 020.150 kg\x03"); });
    quadros.setInterval(20);

    JanelaTeste& janela = m_estacao->abrirJanela();
    janela.cbMonitorar->click(); // the run log keeps the messages
    janela.automatizar(4, QDate(), true);

    const QString erro0019 = QStringLiteral("ERROR_0019: Layout de etiqueta com diferença no tamanho de caracteres "
                                            "permitidos.: 000100101000000400111D01");
    const QString erro0002 = QStringLiteral("ERROR_0002: Não leitura de peso na balança");
    struct Caso {
        const char* nome;
        QString codigo;
        QString erro;   // empty: the box is weighed and registered
        bool pesa;      // the code is accepted and the box weighed
    };
    const QList<Caso> casos{
        {"24 characters", QStringLiteral("000100101000000400111D01"), erro0019, false},
        {"box id all zeros", QStringLiteral("0001001010000000000R1001%"),
         QStringLiteral("ERROR_0001: Não leitura de pré-etiqueta na balança"), false},
        {"unknown pre-label", QStringLiteral("0001001010000009999R1001%"),
         QStringLiteral("ERROR_0004: Código não gerado no encaixotamento (Caixa não existe)"), false},
        // The scale is silent for the whole weighing: an error record, and
        // the pre-label stays free for the box's next pass.
        {"no weight", QStringLiteral("0001001010000004001R1001%"), erro0002, true},
        {"pre-label 4001", QStringLiteral("0001001010000004001R1001%"), QString(), true},
    };
    const auto contarLotes = [&] {
        return banco.sql(QStringLiteral("SELECT COUNT(*) FROM KORVA_PCP.LOTE_ENTRADA")).value(0).value(0).toInt();
    };
    const int registrosAntes = m_estacao->contarRegistros();
    const int lotesAntes = contarLotes();
    int caixas = 0;
    for (const Caso& caso : casos) {
        // A new cycle discards what the reader sent before it: feed the
        // reader once the run waits for a code.
        QTRY_VERIFY2(janela.caixasProcessadas() == caixas && janela.quadroCaixas.Aguardando() > 0, caso.nome);
        const QString doCaso = QStringLiteral("MENSAGEM_ERRO = '%1'").arg(caso.erro);
        const int doCasoAntes = m_estacao->contarRegistros(doCaso);
        QElapsedTimer relogio;
        relogio.start();
        if (caso.pesa && caso.erro.isEmpty())
            quadros.start();
        else
            quadros.stop();
        leitor.enviarCodigo(caso.codigo);
        ++caixas;
        if (caso.pesa) {
            // While the box is weighed the operator sees so.
            QTRY_COMPARE_WITH_TIMEOUT(janela.edtprogresso->text(), QStringLiteral("Lendo Peso..."), kTimeoutPesagemMs / 2);
            QVERIFY(janela.caixasProcessadas() == caixas - 1);
            QTRY_VERIFY2_WITH_TIMEOUT(janela.caixasProcessadas() == caixas, caso.nome, 2 * kTimeoutPesagemMs);
            QVERIFY2(relogio.elapsed() >= kTimeoutPesagemMs, caso.nome);
        } else {
            QTRY_VERIFY2_WITH_TIMEOUT(janela.caixasProcessadas() == caixas, caso.nome, 2 * kTimeoutPesagemMs);
            // Recorded at once: no weighing.
            QVERIFY2(relogio.elapsed() < kTimeoutPesagemMs, caso.nome);
        }
        if (!caso.erro.isEmpty())
            QTRY_COMPARE(m_estacao->contarRegistros(doCaso), doCasoAntes + 1);
    }
    // One record per code; only the weighed box is registered: its record
    // is the box's, not an error.
    QCOMPARE(m_estacao->contarRegistros(), registrosAntes + casos.size());
    QCOMPARE(contarLotes(), lotesAntes + 1);
    QCOMPARE(m_estacao->contarRegistros(QStringLiteral("MENSAGEM_ERRO = 'Gerado Lote Entrada' AND ID_PRE_ETIQUETA = 4001 "
                                                       "AND ID_LOTE_ENTRADA IS NOT NULL")),
             1);
    // The unweighed pass: the code as read and the pre-label's line, no box
    // row; the message was never cut, so the record has no box number.
    QCOMPARE(m_estacao->contarRegistros(QStringLiteral("MENSAGEM_ERRO = '%1' AND STRING_PLC = '%2' "
                                                       "AND ID_LINHA_PRODUCAO = 4 AND ID_PRE_ETIQUETA IS NULL "
                                                       "AND ID_LOTE_ENTRADA IS NULL")
                                            .arg(erro0002, casos.at(3).codigo)),
             1);

    // Waiting for the next code, the run notices the stop at once.
    QTRY_VERIFY(janela.quadroCaixas.Aguardando() > 0);
    QPointer<TThreadLeitura> execucao = janela.ThreadAtual();
    QElapsedTimer relogio;
    relogio.start();
    janela.pararEstacao();
    QTRY_VERIFY(!execucao || execucao->isFinished());
    QVERIFY2(relogio.elapsed() < 1000, qPrintable(QString::number(relogio.elapsed())));
    QTRY_VERIFY_WITH_TIMEOUT(m_estacao->execucoesLiberadas(), 10000);
    quadros.stop();
    const QStringList logs = m_estacao->logsSalvos();
    QCOMPARE(logs.size(), 1);
    QFile log(logs.first());
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QByteArray texto = log.readAll();
    // The zeros message of a code of the wrong length, and the weighed box's
    // message with the weight in grams.
    QVERIFY2(texto.contains("GetValue(PLC) Fora: 00000000000000000000000000000g"), texto.right(600).constData());
    QVERIFY2(texto.contains("GetValue(PLC) Fora: 0001001010000004001R1001%20150g"), texto.right(600).constData());
    QVERIFY(m_estacao->erros.isEmpty());
}

namespace {
// Processor time this process has used, user and system, in milliseconds.
double processadorUsadoMs()
{
    rusage uso{};
    getrusage(RUSAGE_SELF, &uso);
    const auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
    return ms(uso.ru_utime) + ms(uso.ru_stime);
}
} // namespace

void TestLinhaSerial::dispositivosDesligadosNaoGastamProcessador()
{
    auto leitor = std::make_unique<PseudoTerminal>();
    auto balanca = std::make_unique<PseudoTerminal>();
    m_estacao->usarPortasSeriais(leitor->slavePath(), balanca->slavePath());
    JanelaTeste& janela = m_estacao->abrirJanela();
    janela.cbMonitorar->click();
    janela.automatizar(4, QDate(), true);
    QTRY_VERIFY(janela.ThreadAtual() && janela.quadroCaixas.Aguardando() > 0);
    const QPointer<QSerialPort> portaLeitor = janela.ThreadAtual()->componentes.ComPortLeitor;
    const QPointer<QSerialPort> portaBalanca = janela.ThreadAtual()->componentes.ComPortBalanca;
    QVERIFY(portaLeitor && portaLeitor->isOpen() && portaBalanca && portaBalanca->isOpen());

    // Both cables pulled: their lines hang up under the waiting station.
    leitor.reset();
    balanca.reset();
    QTRY_VERIFY(!portaLeitor->isOpen() && !portaBalanca->isOpen());
    const double antes = processadorUsadoMs();
    QElapsedTimer relogio;
    relogio.start();
    // An idle event loop of its own: QTest::qWait would wake it every 10 ms.
    QEventLoop ocioso;
    QTimer::singleShot(3000, &ocioso, &QEventLoop::quit);
    ocioso.exec();
    const double usado = processadorUsadoMs() - antes;
    const double porcentagem = 100.0 * usado / double(relogio.elapsed());
    qInfo("processor with both devices gone: %.1f ms in %lld ms (%.2f %% of a core)", usado, relogio.elapsed(), porcentagem);
    QVERIFY2(porcentagem < 1.0, qPrintable(QString::number(porcentagem)));

    // The station goes on: still running, and the log says what happened.
    QCOMPARE(janela.btnInicio->text(), QStringLiteral("Parar"));
    QVERIFY(janela.ThreadAtual() && janela.ThreadAtual()->isRunning());
    QVERIFY(janela.logMonitoramento.Linhas().join(u'\n').contains(QStringLiteral("desconectada")));
    janela.pararEstacao();
    QTRY_VERIFY_WITH_TIMEOUT(m_estacao->execucoesLiberadas(), 10000);
    QVERIFY(m_estacao->erros.isEmpty());
}

QTEST_MAIN(TestLinhaSerial)
#include "tst_LinhaSerial.moc"
