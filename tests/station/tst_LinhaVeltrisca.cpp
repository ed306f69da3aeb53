#include "ControladorVeltrisca.h"
#include "EstacaoTeste.h"
#include "ErrosLeitura.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

namespace {
// A run whose checks refuse the box of pre-label 3002, as the box validation
// would refuse a box that was never packed.
class ValidacaoRecusa3002 : public TThreadLeitura {
public:
    explicit ValidacaoRecusa3002(TF_ProducaoAutomatizada& janela) : TThreadLeitura(janela, janela.edtprogresso) {}

protected:
    void ValidarCaixa() override
    {
        if (FRetorno.mid(9, 10) == QLatin1String("0000003002"))
            vERRO = erros::ERROR_0004;
        else
            TThreadLeitura::ValidarCaixa();
    }
};
// A run whose box checks take a while, as on a busy database: the texts
// after the first wait in the queue meanwhile.
class ValidacaoLenta : public TThreadLeitura {
public:
    explicit ValidacaoLenta(JanelaTeste& janela) : TThreadLeitura(janela, janela.edtprogresso), m_janela(janela) {}

protected:
    void ValidarCaixa() override
    {
        ++m_janela.caixasEmValidacao;
        QThread::msleep(500);
        TThreadLeitura::ValidarCaixa();
    }

private:
    JanelaTeste& m_janela;
};
} // namespace

// A Veltrisca line end to end: the controller connects to the station's
// server, sends box messages and gets one answer per box.
class TestLinhaVeltrisca : public QObject {
    Q_OBJECT
private slots:
    void init() { m_estacao = std::make_unique<EstacaoTeste>(); }
    void cleanup() { m_estacao.reset(); }
    void cadaCaixaRespondidaUmaVez();
    void pararEnquantoAguardaMensagem();
    void cicloComErroResponde400();
    void textosJuntosEPartidos_data();
    void textosJuntosEPartidos();
    void respostaNaConexaoDoTexto();
    void reenvioAposReconexao();
    void textosPendentesAoParar();
    void latenciaDoTextoSemFimDeLinha();
    void textoIlegivelUmRegistroUmaResposta_data();
    void textoIlegivelUmRegistroUmaResposta();
    void caixasValidadasComSimulador();

private:
    std::unique_ptr<EstacaoTeste> m_estacao;
};

void TestLinhaVeltrisca::cadaCaixaRespondidaUmaVez()
{
    JanelaTeste& janela = m_estacao->abrirJanela();
    const quint16 porta = m_estacao->iniciarLinhaVeltrisca(janela);
    QVERIFY(porta != 0);

    Controlador controlador;
    QVERIFY(controlador.conectar(porta));

    const QByteArray primeira("000100101000000300111D01%20150g");
    QCOMPARE(controlador.enviarCaixa(primeira), kTransacaoOk);

    // The same text again is the same box: not taken twice, answered with
    // the reply it got. The next box is taken.
    QCOMPARE(controlador.enviarCaixa(primeira), kTransacaoOk);
    QCOMPARE(janela.caixasProcessadas(), 1);
    QCOMPARE(controlador.enviarCaixa("000100202000000300241D04%18420g"), kTransacaoOk);
    QCOMPARE(janela.caixasProcessadas(), 2);

    QVERIFY(m_estacao->pararEstacao());
    QVERIFY(m_estacao->erros.isEmpty());
}

void TestLinhaVeltrisca::pararEnquantoAguardaMensagem()
{
    JanelaTeste& janela = m_estacao->abrirJanela();
    QVERIFY(m_estacao->iniciarLinhaVeltrisca(janela) != 0);
    QPointer<TThreadLeitura> execucao = janela.ThreadAtual();
    QTRY_VERIFY(execucao && execucao->isRunning());

    const int registrosAntes = m_estacao->contarRegistros();
    QElapsedTimer relogio;
    relogio.start();
    janela.pararEstacao();
    // Waiting for a message, the run notices the stop at once.
    QTRY_VERIFY_WITH_TIMEOUT(!execucao || execucao->isFinished(), 5000);
    QVERIFY2(relogio.elapsed() < 1000, qPrintable(QString::number(relogio.elapsed())));
    QTRY_VERIFY_WITH_TIMEOUT(m_estacao->execucoesLiberadas(), 10000);
    QCOMPARE(m_estacao->contarRegistros(), registrosAntes);
}

void TestLinhaVeltrisca::cicloComErroResponde400()
{
    JanelaTeste& janela = m_estacao->abrirJanela();
    janela.fabrica = [](JanelaTeste& j) { return std::make_unique<ValidacaoRecusa3002>(j); };
    const quint16 porta = m_estacao->iniciarLinhaVeltrisca(janela);
    QVERIFY(porta != 0);
    Controlador controlador;
    QVERIFY(controlador.conectar(porta));

    // Each box gets its own answer: the refused one the error text, in the
    // system's 8-bit code page; the record is written once.
    const QString filtro = QStringLiteral("MENSAGEM_ERRO = '%1'").arg(erros::ERROR_0004);
    const int recusadasAntes = m_estacao->contarRegistros(filtro);
    QCOMPARE(controlador.enviarCaixa("000100101000000300211D01%20150g", QByteArray("400: ") + erros::ERROR_0004.toLatin1()), QByteArray("400: ") + erros::ERROR_0004.toLatin1());
    QCOMPARE(controlador.enviarCaixa("000100101000000300311D01%20150g"), kTransacaoOk);
    QCOMPARE(m_estacao->contarRegistros(filtro), recusadasAntes + 1);

    QVERIFY(m_estacao->pararEstacao());
    QVERIFY(m_estacao->erros.isEmpty());
}

// Whatever the reads, each text is one box: texts sent together are taken
// one by one, a text split across reads is taken once.
void TestLinhaVeltrisca::textosJuntosEPartidos_data()
{
    QTest::addColumn<QList<QByteArray>>("escritas");   // written with a pause between them
    QTest::addColumn<int>("pausaMs");
    QTest::addColumn<int>("caixas");

    using L = QList<QByteArray>;
    QTest::newRow("two texts in one write, CR LF")
        << L{"000100101000000300111D01%20150g\r\n000100101000000300211D01%20150g\r\n"} << 0 << 2;
    QTest::newRow("three texts in one write, LF")
        << L{"000100101000000300111D01%20150g\n000100101000000300211D01%20150g\n000100101000000300311D01%20150g\n"} << 0 << 3;
    QTest::newRow("one text in two writes, no line end")
        << L{"0001001010000003001", "11D01%20150g"} << 10 << 1;
    // A network that splits a box: it is one box, taken when whole.
    QTest::newRow("one text in two writes 100 ms apart, no line end")
        << L{"0001001010000003001", "11D01%20150g"} << 100 << 1;
    QTest::newRow("one text in two writes 400 ms apart, no line end")
        << L{"000100101000000300111D01%201", "50g"} << 400 << 1;
    QTest::newRow("one text in two writes, line ends, slow")
        << L{"000100101000000300111D01%20150g\r\n0001001010000003002", "11D01%20150g\r\n"} << 300 << 2;
}

void TestLinhaVeltrisca::textosJuntosEPartidos()
{
    QFETCH(QList<QByteArray>, escritas);
    QFETCH(int, pausaMs);
    QFETCH(int, caixas);
    JanelaTeste& janela = m_estacao->abrirJanela();
    const quint16 porta = m_estacao->iniciarLinhaVeltrisca(janela);
    QVERIFY(porta != 0);
    Controlador controlador;
    QVERIFY(controlador.conectar(porta));

    for (const QByteArray& escrita : escritas) {
        controlador.socket.write(escrita);
        controlador.socket.flush();
        QTest::qWait(pausaMs);
    }
    QTRY_COMPARE(controlador.lerRespostas().count(kTransacaoOk), caixas);
    QCOMPARE(janela.caixasProcessadas(), caixas);
    // Nothing more comes of it.
    QTest::qWait(300);
    QCOMPARE(controlador.lerRespostas(), kTransacaoOk.repeated(caixas));
    QCOMPARE(janela.caixasProcessadas(), caixas);

    QVERIFY(m_estacao->pararEstacao());
    QVERIFY(m_estacao->erros.isEmpty());
}

void TestLinhaVeltrisca::respostaNaConexaoDoTexto()
{
    JanelaTeste& janela = m_estacao->abrirJanela();
    const quint16 porta = m_estacao->iniciarLinhaVeltrisca(janela);
    QVERIFY(porta != 0);
    // An older connection lingers (the controller reconnected without closing it).
    Controlador antigo, atual;
    QVERIFY(antigo.conectar(porta));
    QVERIFY(atual.conectar(porta));
    QTRY_COMPARE(janela.ThreadAtual()->componentes.ssServerAutomatizacao->findChildren<QTcpSocket*>().size(), 2);

    QCOMPARE(atual.enviarCaixa("000100101000000300111D01%20150g\r\n"), kTransacaoOk);
    QCOMPARE(antigo.enviarCaixa("000100101000000300211D01%20150g\r\n"), kTransacaoOk);
    QCOMPARE(atual.lerRespostas(), kTransacaoOk);

    // A connection its controller closed is let go of.
    antigo.socket.disconnectFromHost();
    QTRY_COMPARE(janela.ThreadAtual()->componentes.ssServerAutomatizacao->findChildren<QTcpSocket*>().size(), 1);

    QVERIFY(m_estacao->pararEstacao());
    QVERIFY(m_estacao->erros.isEmpty());
}

void TestLinhaVeltrisca::reenvioAposReconexao()
{
    JanelaTeste& janela = m_estacao->abrirJanela();
    const quint16 porta = m_estacao->iniciarLinhaVeltrisca(janela);
    QVERIFY(porta != 0);

    // The controller sends a box and loses its connection before the reply:
    // the box is taken, or dropped with its connection if it was still waiting.
    const QByteArray texto("000100101000000300111D01%20150g\r\n");
    {
        Controlador perdido;
        QVERIFY(perdido.conectar(porta));
        perdido.socket.write(texto);
        perdido.socket.flush();
        perdido.socket.abort();
    }
    QTest::qWait(300);
    QVERIFY(janela.caixasProcessadas() <= 1);

    // Reconnected, it sends the same text again: it gets the reply, and the
    // box is taken once.
    Controlador reconectado;
    QVERIFY(reconectado.conectar(porta));
    QCOMPARE(reconectado.enviarCaixa(texto), kTransacaoOk);
    QCOMPARE(janela.caixasProcessadas(), 1);
    // The next box goes on as usual.
    QCOMPARE(reconectado.enviarCaixa("000100101000000300211D01%20150g\r\n"), kTransacaoOk);
    QCOMPARE(janela.caixasProcessadas(), 2);

    QVERIFY(m_estacao->pararEstacao());
    QVERIFY(m_estacao->erros.isEmpty());
}

// A controller that ends its box messages with nothing gets its replies as
// soon as one that ends them with a line end.
// A run stopped with texts still waiting drops them with its connections:
// the next run does not take them with nobody to answer, and the
// controller's resends are each taken once.
void TestLinhaVeltrisca::textosPendentesAoParar()
{
    JanelaTeste& janela = m_estacao->abrirJanela();
    janela.fabrica = [](JanelaTeste& j) { return std::make_unique<ValidacaoLenta>(j); };
    quint16 porta = m_estacao->iniciarLinhaVeltrisca(janela);
    QVERIFY(porta != 0);
    const QList<QByteArray> textos{"000100101000000300111D01%20150g", "000100101000000300211D01%20150g",
                                   "000100101000000300311D01%20150g"};
    {
        Controlador controlador;
        QVERIFY(controlador.conectar(porta));
        controlador.socket.write(textos.join("\r\n") + "\r\n");
        // The first box is being checked, the other two wait: stop.
        QTRY_COMPARE(janela.caixasEmValidacao.load(), 1);
        janela.pararEstacao();
        QTRY_VERIFY_WITH_TIMEOUT(m_estacao->execucoesLiberadas(), 10000);
    }
    // The box being checked is finished; "Parar" closed its connection.
    QCOMPARE(janela.caixasProcessadas(), 1);

    porta = m_estacao->iniciarLinhaVeltrisca(janela);
    QVERIFY(porta != 0);
    QTest::qWait(300);
    QCOMPARE(janela.caixasProcessadas(), 1);
    Controlador controlador;
    QVERIFY(controlador.conectar(porta));
    for (const QByteArray& texto : textos.mid(1))
        QCOMPARE(controlador.enviarCaixa(texto), kTransacaoOk);
    QCOMPARE(janela.caixasProcessadas(), 3);
    for (int id : {3001, 3002, 3003})
        QCOMPARE(m_estacao->contarRegistros(QStringLiteral("ID_PRE_ETIQUETA = %1").arg(id)), 1);
    QVERIFY(m_estacao->pararEstacao());
    QVERIFY(m_estacao->erros.isEmpty());
}

void TestLinhaVeltrisca::latenciaDoTextoSemFimDeLinha()
{
    JanelaTeste& janela = m_estacao->abrirJanela();
    const quint16 porta = m_estacao->iniciarLinhaVeltrisca(janela);
    QVERIFY(porta != 0);

    const auto mediana = [&](const QByteArray& fim, int primeiroId) {
        Controlador controlador;
        if (!controlador.conectar(porta))
            return -1.0;
        QList<double> tempos;
        for (int i = 0; i < 9; ++i) {
            const QByteArray texto = QStringLiteral("0001001010000%1").arg(primeiroId + i, 6, 10, QLatin1Char('0')).toLatin1()
                                     + "11D01%20150g" + fim;
            controlador.respostas.clear();
            // The reply is waited for in the event loop: a polling wait would
            // hold back the station's own events and add to the figure.
            QEventLoop espera;
            const QMetaObject::Connection leitura = connect(&controlador.socket, &QTcpSocket::readyRead, &espera, [&] {
                controlador.respostas += controlador.socket.readAll();
                if (controlador.respostas.endsWith(kTransacaoOk))
                    espera.quit();
            });
            QTimer::singleShot(5000, &espera, &QEventLoop::quit);
            QElapsedTimer relogio;
            relogio.start();
            controlador.socket.write(texto);
            espera.exec();
            tempos << relogio.nsecsElapsed() / 1e6;
            disconnect(leitura);
        }
        std::sort(tempos.begin(), tempos.end());
        return tempos.at(tempos.size() / 2);
    };
    // Pre-labels of the line for the second series.
    for (int id = 5001; id <= 5009; ++id)
        m_estacao->banco().sql(QStringLiteral("INSERT INTO KORVA_PCP.PRE_ETIQUETA (ID_PRE_ETIQUETA, ID_LINHA_PRODUCAO, "
                                              "SEQUENCIAL_PRODUTO) VALUES (?, 3, 1)"),
                               {id});
    const double comFim = mediana("\r\n", 3001);
    const double semFim = mediana(QByteArray(), 5001);
    qInfo("median reply time: %.1f ms after a line end, %.1f ms without one", comFim, semFim);
    QVERIFY(comFim >= 0 && semFim >= 0);
    // A whole box message is taken at once, without waiting for the quiet time.
    QVERIFY2(semFim - comFim < 50, qPrintable(QString::number(semFim - comFim)));

    QVERIFY(m_estacao->pararEstacao());
}

// A text that is no box message (its product code is no number) cannot be
// processed: the run ends, with one record of what was received, and no reply.
// A text that cannot be read as a box message is bad input: its one record
// (ERROR_9999 with the text and the reason), its "400: " reply on its
// connection, and the next good box is registered. Nobody who can reach the
// port stops the line.
void TestLinhaVeltrisca::textoIlegivelUmRegistroUmaResposta_data()
{
    QTest::addColumn<QByteArray>("texto");
    QTest::newRow("garbage") << QByteArray("\x00\x01\x02\xff\xfe\x80 garbage \x1b[0m \x7f", 23);
    QTest::newRow("quotes in the product") << QByteArray("0001'0101000000300111D01%20150g");
    QTest::newRow("percent in the box id") << QByteArray("000100101000%00300111D01%20150g");
    QTest::newRow("NUL in the box id") << QByteArray("000100101000000\0" "30011D01%20150g", 31);
    QTest::newRow("a question") << QByteArray("HELLO?");
    QTest::newRow("pieces not digits") << QByteArray("000100101000000300111DX1%20150g");
}

void TestLinhaVeltrisca::textoIlegivelUmRegistroUmaResposta()
{
    QFETCH(QByteArray, texto);
    JanelaTeste& janela = m_estacao->abrirJanela();
    const quint16 porta = m_estacao->iniciarLinhaVeltrisca(janela);
    QVERIFY(porta != 0);
    Controlador controlador;
    QVERIFY(controlador.conectar(porta));
    const QString filtro = QStringLiteral("MENSAGEM_ERRO LIKE 'ERROR_9999: Erro geral: %'");
    const int antes = m_estacao->contarRegistros(filtro);

    controlador.socket.write(texto);
    QTRY_VERIFY(controlador.lerRespostas().startsWith("400: ERROR_9999: Erro geral: "));
    QTest::qWait(100);
    const QByteArray resposta = controlador.lerRespostas();
    QVERIFY2(!resposta.contains('\0') && !resposta.contains('\r') && !resposta.contains('\n'), resposta.constData());
    QCOMPARE(m_estacao->contarRegistros(filtro), antes + 1);
    QCOMPARE(m_estacao->contarRegistros(filtro + QStringLiteral(" AND STRING_PLC IS NOT NULL")), antes + 1);

    QCOMPARE(controlador.enviarCaixa("000100101000000300111D01%20150g"), kTransacaoOk);
    QCOMPARE(janela.caixasProcessadas(), 2);
    QVERIFY(!janela.vErroThread);
    QVERIFY(m_estacao->pararEstacao());
    QVERIFY(m_estacao->erros.isEmpty());
}

// The line's controller simulator sends boxes of every outcome: each gets
// its one answer, each refused one its one record.
void TestLinhaVeltrisca::caixasValidadasComSimulador()
{
    BancoTeste& banco = m_estacao->banco();
    // Order 4's contrafilé goes to a destination that takes the first box of
    // each lot as a sample.
    banco.sql(QStringLiteral("INSERT INTO KORVA_PEC.DESTINO_ABATE (ID_DESTINO_ABATE, DESCRICAO, UTILIZA_SEPARACAO_LOTE, "
                             "QTDE_MAXIMA_KG_LOTE, TEMPO_PARADA_LOTE, COLETA_PRIMEIRA_CAIXA_LOTE, "
                             "QTDE_CAIXA_COLETA_LOTE, UTILIZA_COLETA_LOTE) VALUES (9, 'AMOSTRAS', 1, 500, 1, 1, 0, 1)"));
    banco.sql(QStringLiteral("INSERT INTO KORVA_VEN.ORDEM_VENDA (ID_ORDEM_VENDA, CODIGO_EMPRESA, ID_DESTINO_ABATE) "
                             "VALUES (9, 1, 9)"));
    banco.sql(QStringLiteral("UPDATE KORVA_PCP.TABELA_PCP SET ID_ORDEM_VENDA = 9 WHERE ID_TABELA_PCP = 4"));
    banco.sql(QStringLiteral("UPDATE KORVA_PCP.PRE_ETIQUETA SET SEQUENCIAL_PRODUTO = 2 WHERE ID_PRE_ETIQUETA = 3003"));

    JanelaTeste& janela = m_estacao->abrirJanela();
    const quint16 porta = m_estacao->iniciarLinhaVeltrisca(janela);
    QVERIFY(porta != 0);
    const qint64 ultimo =
        banco.sql(QStringLiteral("SELECT MAX(ID_PRODUCAO_AUTOMATICA) FROM KORVA_PCP.PRODUCAO_AUTOMATICA")).value(0).value(0).toLongLong();

    const QString longa = QStringLiteral("000100101000000300411D01%") + QString(4974, u'7') + u'g';
    QCOMPARE(longa.size(), 5000);
    struct Caso {
        QString mensagem;
        QString erro;   // empty: accepted
    };
    const QList<Caso> casos{
        {QStringLiteral("000100101000000300111D01%20150g"), QString()},
        {QStringLiteral("000100101000000999911D01%20150g"), erros::ERROR_0004},
        {QStringLiteral("000100101000000300211D01%40000g"), erros::ERROR_0009},
        {QStringLiteral("000100202000000300311D04%18420g"), erros::ERROR_0020},
        {longa, erros::ERROR_0002},
    };
    ControladorVeltrisca simulador;
    simulador.definirEstacao(QStringLiteral("127.0.0.1"), porta);
    simulador.definirTerminador("\r\n");
    QStringList respostas;
    connect(&simulador, &ControladorVeltrisca::respostaRecebida, this,
            [&](int, const QString& resposta) { respostas << resposta; });
    QSignalSpy fim(&simulador, &ControladorVeltrisca::terminado);
    for (const Caso& caso : casos)
        simulador.adicionarMensagens({caso.mensagem});
    simulador.iniciar();
    QVERIFY(fim.wait(30000));

    QStringList esperadas;
    for (const Caso& caso : casos)
        esperadas << (caso.erro.isEmpty() ? QString::fromLatin1(kTransacaoOk) : QStringLiteral("400: ") + caso.erro);
    QCOMPARE(respostas, esperadas);
    QCOMPARE(janela.caixasProcessadas(), casos.size());

    const QList<QVariantList> registros = banco.sql(
        QStringLiteral("SELECT MENSAGEM_ERRO, STRING_PLC, ID_PRE_ETIQUETA FROM KORVA_PCP.PRODUCAO_AUTOMATICA "
                       "WHERE ID_PRODUCAO_AUTOMATICA > ? ORDER BY ID_PRODUCAO_AUTOMATICA"),
        {ultimo});
    // One record per box: the registered box's own, then the refused ones'.
    QCOMPARE(registros.size(), casos.size());
    QCOMPARE(registros.at(0).value(0).toString(), QStringLiteral("Gerado Lote Entrada"));
    for (int i = 1; i < casos.size(); ++i) {
        const QVariantList& r = registros.at(i);
        QCOMPARE(r.value(0).toString(), casos[i].erro);
        // Kept to the column's 4000 characters.
        QCOMPARE(r.value(1).toString(), casos[i].mensagem.left(4000));
    }
    // The sample's pre-label is marked in its new lot.
    QCOMPARE(banco.sql(QStringLiteral("SELECT AMOSTRA, SEQUENCIA_ETIQUETA FROM KORVA_PCP.PRE_ETIQUETA "
                                      "WHERE ID_PRE_ETIQUETA = 3003")).value(0),
             (QVariantList{QStringLiteral("S"), 1}));

    QVERIFY(m_estacao->pararEstacao());
    QVERIFY(m_estacao->erros.isEmpty());
}

QTEST_MAIN(TestLinhaVeltrisca)
#include "tst_LinhaVeltrisca.moc"
