/*
 * Tests how a run opens, uses and releases its reader, scale and controller connections. Each test
 * prepares the station's database and simulated devices, then starts a run through the window,
 * which asks a factory for an ExecucaoObservada. Opening happens while that run is being
 * constructed, so the tests can inspect its components straight away, send data and look for it in
 * the window's mailboxes. Stopping must close the connections at once and free them when the run
 * ends. Other tests cover devices that fail, settings that prevent a run, overlapping restarts and
 * a window closed during a warning.
 */
#include <QLineEdit>
#include <QPushButton>
#include <QSerialPort>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include "EstacaoTeste.h"
#include "PseudoTerminal.h"
#include "Rotinas.h"
#include "SerialPacketSplitter.h"
#include "SimuladorBalanca.h"
#include "SimuladorLeitor.h"

namespace {

const QString kAdvertencia = QStringLiteral(".:: Advertência ::.");
// Only a fragment, matched with contains, since the full warning also names the port.
const QString kPortaIndisponivel = QStringLiteral("não existe ou está indisponível");

// A run that says when its cycle is waiting for a box and then waits like an
// idle line without taking anything (so nothing clears or consumes the
// mailboxes), and may linger once asked to stop, as a run still finishing its
// box does, so that it overlaps the next one.
class ExecucaoObservada : public TThreadLeitura {
public:
    // `demoraAoTerminarMs` is how long the run stays alive after it was asked to stop; with 0 it
    // ends at once.
    explicit ExecucaoObservada(TF_ProducaoAutomatizada& janela, int demoraAoTerminarMs = 0)
        : TThreadLeitura(janela, janela.edtprogresso), m_demora(demoraAoTerminarMs)
    {
    }
    // Atomic because the run's thread sets it while the test's thread polls it.
    std::atomic<bool> esperando{false};

protected:
    QString GetValue() override
    {
        esperando = true;
        for (;;) {
            // The generation is read before Terminated is tested. The wait is for a generation
            // other than this one, so a change that arrives between the test and the wait is not
            // missed. In the opposite order the run could sleep through its own stop.
            const quint64 geracao = janela.quadroCaixas.Geracao();
            if (Terminated())
                break;
            janela.quadroCaixas.AguardarMudanca(geracao);
        }
        // The delay runs in the run's own thread, so the window stays free to start the next run
        // in the meantime.
        if (m_demora > 0)
            QThread::msleep(ulong(m_demora));
        return {};
    }

private:
    int m_demora;
};

ExecucaoObservada* observada(JanelaTeste& janela)
{
    // Gives null when there is no current run or when it is of another type, so callers check the
    // result before using it.
    return dynamic_cast<ExecucaoObservada*>(janela.ThreadAtual());
}

} // namespace

// Set-up and teardown of a run's reader, scale and controller sockets.
class TestPerifericos : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls init and cleanup around every data row, so each row gets a new station and
    // inherits no ports, warnings or database changes.
    void init() { m_estacao = std::make_unique<EstacaoTeste>(); }
    void cleanup()
    {
        // The station goes first, while the restart interval is still set. The variable belongs to
        // the whole process and would otherwise carry over to the next test; cleanup also runs
        // after a failed check.
        m_estacao.reset();
        qunsetenv("KORVA_STATION_RESTART_MS");
    }

    void leitorEBalancaSeriais_data();
    void leitorEBalancaSeriais();
    void balancaTcp();
    void clienteQuelmark_data();
    void clienteQuelmark();
    void servidorVeltrisca();
    void falhasNaoImpedemExecucao_data();
    void falhasNaoImpedemExecucao();
    void configuracaoAbandonaExecucao_data();
    void configuracaoAbandonaExecucao();
    void indiceDaBalancaInconsistente_data();
    void indiceDaBalancaInconsistente();
    void reiniciosSobrepostos_data();
    void reiniciosSobrepostos();
    void fecharDuranteAviso();

private:
    JanelaTeste& iniciar(int linha, int demoraAoTerminarMs = 0);
    void parar(JanelaTeste& janela);

    std::unique_ptr<EstacaoTeste> m_estacao;
};

// The factory has to be set before automatizar, which creates the run during the call. The QVERIFY
// and QCOMPARE macros leave the function with a plain return, so they cannot be used in this one,
// which returns a value; callers check the run themselves.
JanelaTeste& TestPerifericos::iniciar(int linha, int demoraAoTerminarMs)
{
    JanelaTeste& janela = m_estacao->abrirJanela();
    janela.fabrica = [demoraAoTerminarMs](JanelaTeste& j) {
        return std::make_unique<ExecucaoObservada>(j, demoraAoTerminarMs);
    };
    janela.automatizar(linha, QDate(), true);
    return janela;
}

// A failed check here leaves only this helper; the calling test goes on after it.
void TestPerifericos::parar(JanelaTeste& janela)
{
    janela.pararEstacao();
    QTRY_VERIFY(m_estacao->execucoesLiberadas());
    QCOMPARE(janela.btnInicio->text(), QStringLiteral("Iniciar"));
}

void TestPerifericos::leitorEBalancaSeriais_data()
{
    QTest::addColumn<QString>("rotina");
    QTest::addColumn<double>("peso");   // the weight the run's scale reads from the frame
    QTest::newRow("rotina genérica") << QStringLiteral("G") << 12.345;
    // Another routine leaves the scale at its defaults: every reading weighs 0.
    QTest::newRow("outra rotina") << QStringLiteral("P") << 0.0;
}

void TestPerifericos::leitorEBalancaSeriais()
{
    QFETCH(QString, rotina);
    QFETCH(double, peso);
    // The simulated reader frames each code with \x02 and \r, the characters that the station has
    // to remove.
    SimuladorLeitor leitor("\x02", "\r");
    PseudoTerminal balanca;
    const QString caminhoLeitor = leitor.abrirSerial();
    m_estacao->usarPortasSeriais(caminhoLeitor, balanca.slavePath());
    // The scale's routine is changed before the run starts, so that the run's set-up reads the new
    // value.
    m_estacao->banco().sql(QStringLiteral("UPDATE KORVA_PCP.BALANCA SET ROTINA = ? WHERE ID_BALANCA = 1"), {rotina});

    JanelaTeste& janela = iniciar(4);
    ExecucaoObservada* execucao = observada(janela);
    QVERIFY(execucao);
    QCOMPARE(m_estacao->avisos.size(), 0);
    // This refers to a member of the run, so it may be used only while the run is alive.
    TComponentesExecucao& c = execucao->componentes;
    QVERIFY(c.ComPortLeitor && c.ComPortLeitor->isOpen());
    QVERIFY(c.ComPortBalanca && c.ComPortBalanca->isOpen());
    // The TCP socket for a scale is created on a serial set-up too, but it must stay unconnected.
    QVERIFY(c.ssClientBalanca);
    QCOMPARE(c.ssClientBalanca->state(), QAbstractSocket::UnconnectedState);
    QVERIFY(!c.ssClientAutomatizacao && !c.ssServerAutomatizacao);
    // One scale port at index 0, and the default scale uses it.
    QVERIFY(execucao->FListaDeBalanca);
    QCOMPARE(execucao->FListaDeBalanca->size(), 1);
    // Both sides are cast to the same base pointer type, because QCOMPARE needs matching types; it
    // is the identity of the object that is compared.
    QCOMPARE(execucao->FListaDeBalanca->first().data(), static_cast<QObject*>(c.ComPortBalanca.data()));
    QCOMPARE(c.DataPacketBalanca->device(), static_cast<QIODevice*>(c.ComPortBalanca.data()));
    QCOMPARE(c.DataPacketBalanca->startText(), QByteArray("\x02"));
    QCOMPARE(c.DataPacketBalanca->stopText(), QByteArray("\x03"));
    QVERIFY(execucao->parametrizado);
    QCOMPARE(execucao->parametroPeriferico.id_parametro_balanca_item.toDouble(), 1.0);
    QVERIFY(!execucao->pesagemAtiva);

    // Reader and scale packets reach the mailboxes trimmed, without their control characters.
    QTRY_VERIFY(execucao->esperando);
    leitor.enviarCodigo(QStringLiteral("  0001001010000001001311D01  "));
    QTRY_COMPARE(janela.vRetornoComPortLeitor.Ler(), QStringLiteral("0001001010000001001311D01"));
    // The frame is sent in two pieces and must still arrive as one packet, cut at \x02 and \x03.
    // The hex escape ends before the S because S is not a hex digit.
    QVERIFY(balanca.write("\x02S 012"));
    QVERIFY(balanca.write(".345 kg\x03"));
    QTRY_COMPARE(janela.vRetornoComPortBalanca.Ler(), QStringLiteral("S 012.345 kg"));
    // The run's thread does no weighing here, so the test passes the text to the scale object
    // itself. "S 012.345 kg" gives 12.345 with routine G and 0 with routine P.
    execucao->objBalanca.processarString(janela.vRetornoComPortBalanca.Ler());
    QCOMPARE(double(execucao->objBalanca.Peso()), peso);

    // Stopping closes them at once; the run's end frees them.
    const QPointer<QSerialPort> portaLeitor = c.ComPortLeitor, portaBalanca = c.ComPortBalanca;
    janela.pararEstacao();
    // The run may already have ended by now, so a port that is gone counts as well as one that is
    // closed.
    QVERIFY(!portaLeitor || !portaLeitor->isOpen());
    QVERIFY(!portaBalanca || !portaBalanca->isOpen());
    QTRY_VERIFY(m_estacao->execucoesLiberadas());
    QVERIFY(!portaLeitor && !portaBalanca);
    // Being able to open both paths again shows that the system handles were released as well as
    // the objects.
    QVERIFY(TestarPortaSerial(caminhoLeitor) && TestarPortaSerial(balanca.slavePath()));
    QVERIFY(janela.ComPortLeitor->children().isEmpty() && janela.ComPortBalanca->children().isEmpty());
    QCOMPARE(m_estacao->avisos.size(), 0);
    QVERIFY(m_estacao->erros.isEmpty());
}

void TestPerifericos::balancaTcp()
{
    SimuladorBalanca simulador{ProtocoloBalanca{}};
    simulador.definirIntervalo(20);
    simulador.definirPeso(12.345, true);
    const quint16 porta = simulador.escutarTcp();
    // Port 0 would mean that the simulator could not listen.
    QVERIFY(porta != 0);
    m_estacao->banco().sql(QStringLiteral("UPDATE KORVA_PCP.PARAMETRO_BALANCA_ITEM SET COMUNICACAO = 'I', PORTA = NULL, "
                                          "IP = '127.0.0.1', IP_PORTA = ? WHERE ID_PARAMETRO_BALANCA_ITEM = 1"),
                           {porta});
    SimuladorLeitor leitor("\x02", "\r");
    m_estacao->banco().sql(QStringLiteral("UPDATE KORVA_PCP.PARAMETRO_BALANCA SET PORTA_LEITOR = ?"), {leitor.abrirSerial()});

    JanelaTeste& janela = iniciar(4);
    ExecucaoObservada* execucao = observada(janela);
    QVERIFY(execucao);
    QCOMPARE(m_estacao->avisos.size(), 0);
    TComponentesExecucao& c = execucao->componentes;
    QVERIFY(c.ComPortLeitor->isOpen());
    QVERIFY(!c.ComPortBalanca->isOpen());
    QCOMPARE(c.ssClientBalanca->state(), QAbstractSocket::ConnectedState);
    QCOMPARE(c.ssClientBalanca->peerPort(), porta);
    QCOMPARE(execucao->FListaDeBalanca->size(), 1);
    QVERIFY(qobject_cast<QTcpSocket*>(execucao->FListaDeBalanca->first().data()));

    // Chunks pile up in the mailbox until the weighing takes them.
    QTRY_VERIFY(janela.vRetornossClientBalanca.Ler().count(u'\x02') >= 3);
    QString frame = execucao->objBalanca.geraStringLeitura(janela.vRetornossClientBalanca.Retirar());
    QCOMPARE(frame, QStringLiteral("S 012.345 kg"));
    execucao->objBalanca.processarString(frame);
    QCOMPARE(double(execucao->objBalanca.Peso()), 12.345);

    const QPointer<QTcpSocket> socket = c.ssClientBalanca;
    janela.pararEstacao();
    QVERIFY(!socket || socket->state() == QAbstractSocket::UnconnectedState);
    // The closing is also checked from the scale's side, where the connection count must fall to
    // 0.
    QTRY_COMPARE(simulador.clientesTcp(), 0);
    QTRY_VERIFY(m_estacao->execucoesLiberadas());
    QVERIFY(m_estacao->erros.isEmpty());
}

void TestPerifericos::clienteQuelmark_data()
{
    QTest::addColumn<int>("linha");
    QTest::newRow("linha Quelmark") << 2;
    QTest::newRow("TODAS, com linha Quelmark do usuário") << 0;
}

void TestPerifericos::clienteQuelmark()
{
    QFETCH(int, linha);
    QTcpServer controlador;
    // Port 0 lets the system pick a free port, which is then written to the station's settings.
    // The controller must be listening before the run starts, since the run connects during
    // set-up.
    QVERIFY(controlador.listen(QHostAddress::LocalHost, 0));
    m_estacao->usarControladorQuelmark(controlador.serverPort());

    JanelaTeste& janela = iniciar(linha);
    ExecucaoObservada* execucao = observada(janela);
    QVERIFY(execucao);
    QCOMPARE(m_estacao->avisos.size(), 0);
    QCOMPARE(execucao->Esteira(), QStringLiteral("Quelmark"));
    TComponentesExecucao& c = execucao->componentes;
    QCOMPARE(c.ssClientAutomatizacao->state(), QAbstractSocket::ConnectedState);
    QVERIFY(!c.ComPortLeitor && !c.ssServerAutomatizacao && !c.ssClientBalanca);
    QTRY_COMPARE(janela.edtprogresso->text(), QStringLiteral("ERP Disponível - Aguardando Retorno Server Quelmark..."));

    QTRY_VERIFY(controlador.hasPendingConnections());
    // The accepted socket belongs to the server object, so the test does not delete it.
    QTcpSocket* conexao = controlador.nextPendingConnection();
    conexao->write(" 01ABC1234000123000D0112.34 \r\n");
    // Only the line end is removed. The blanks at both ends stay, unlike in the reader and scale
    // mailboxes, where texts are trimmed.
    QTRY_COMPARE(janela.vRetornossClientAutomatizacao.Textos(), QStringList{QStringLiteral(" 01ABC1234000123000D0112.34 ")});

    janela.pararEstacao();
    QTRY_COMPARE(conexao->state(), QAbstractSocket::UnconnectedState);
    QTRY_VERIFY(m_estacao->execucoesLiberadas());
    QVERIFY(janela.ssClientAutomatizacao->findChildren<QTcpSocket*>().isEmpty());
    QVERIFY(m_estacao->erros.isEmpty());
}

// The roles are reversed here: the station listens and the controller connects to it. A stop must
// therefore drop the connected controller and also refuse new ones.
void TestPerifericos::servidorVeltrisca()
{
    JanelaTeste& janela = iniciar(3);
    ExecucaoObservada* execucao = observada(janela);
    QVERIFY(execucao);
    QCOMPARE(m_estacao->avisos.size(), 0);
    TComponentesExecucao& c = execucao->componentes;
    QVERIFY(c.ssServerAutomatizacao && c.ssServerAutomatizacao->isListening());
    QVERIFY(!c.ssClientAutomatizacao && !c.ComPortLeitor);
    // The port is noted while the server exists, because it is needed again after the run has
    // ended.
    const quint16 porta = c.ssServerAutomatizacao->serverPort();

    // The controller connects to the station; its text arrives without its
    // line end, untrimmed.
    QTcpSocket controlador;
    controlador.connectToHost(QHostAddress::LocalHost, porta);
    QVERIFY(controlador.waitForConnected(5000));
    controlador.write(" 000100101000000100311D01%20150g \r\n");
    // The "%20" arrives as sent; the text is not decoded on its way to the mailbox.
    QTRY_COMPARE(janela.vRetornossServerAutomatizacao.Textos(), QStringList{QStringLiteral(" 000100101000000100311D01%20150g ")});

    const QPointer<QTcpServer> servidor = c.ssServerAutomatizacao;
    janela.pararEstacao();
    QVERIFY(!servidor || !servidor->isListening());
    QTRY_COMPARE(controlador.state(), QAbstractSocket::UnconnectedState);
    QTRY_VERIFY(m_estacao->execucoesLiberadas());
    QTcpSocket tarde;
    tarde.connectToHost(QHostAddress::LocalHost, porta);
    // Nothing listens on the port any more, so this late connection must fail.
    QVERIFY(!tarde.waitForConnected(2000));
    QVERIFY(m_estacao->erros.isEmpty());
}

// Each row breaks one connection in a way that must only warn. Without an address the Quelmark
// line gives two warnings, first that the port could not be opened and then that it is
// unavailable.
void TestPerifericos::falhasNaoImpedemExecucao_data()
{
    QTest::addColumn<int>("linha");
    QTest::addColumn<QString>("preparo");     // SQL run first; "?" is a port held by the test
    QTest::addColumn<QStringList>("avisos");  // a fragment of each warning, in order

    QTest::newRow("leitor e balança inexistentes") << 4 << QString()
                                                    << QStringList{kPortaIndisponivel, kPortaIndisponivel};
    QTest::newRow("controlador Quelmark fora do ar") << 2 << QString() << QStringList{kPortaIndisponivel};
    QTest::newRow("controlador Quelmark sem endereço")
        << 2 << QStringLiteral("UPDATE KORVA_PCP.LINHA_PRODUCAO SET HOST_AUTOMATIZACAO = NULL WHERE ID_LINHA_PRODUCAO = 2")
        << QStringList{QStringLiteral("Não foi possível abrir a porta de comunicação \"Endereço"), kPortaIndisponivel};
    QTest::newRow("porta Veltrisca ocupada")
        << 3 << QStringLiteral("UPDATE KORVA_PCP.LINHA_PRODUCAO SET PORT_AUTOMATIZACAO = ? WHERE ID_LINHA_PRODUCAO = 3")
        << QStringList{QStringLiteral("Não foi possível abrir a porta de comunicação \"")};
}

void TestPerifericos::falhasNaoImpedemExecucao()
{
    QFETCH(int, linha);
    QFETCH(QString, preparo);
    QFETCH(QStringList, avisos);
    QTcpServer ocupante;
    // The port is held for the whole test, so the station cannot listen on it in the row that asks
    // for it. The other rows leave it unused.
    QVERIFY(ocupante.listen(QHostAddress::Any, 0));
    if (!preparo.isEmpty())
        m_estacao->banco().sql(preparo, preparo.contains(u'?') ? QVariantList{ocupante.serverPort()} : QVariantList{});

    JanelaTeste& janela = iniciar(linha);
    QVERIFY(observada(janela));
    QTRY_VERIFY(janela.ThreadAtual()->isRunning());
    QCOMPARE(janela.btnInicio->text(), QStringLiteral("Parar"));
    // The counts are compared first, so the loop below cannot read past the end of the list.
    QCOMPARE(m_estacao->avisos.size(), avisos.size());
    for (qsizetype i = 0; i < avisos.size(); ++i) {
        QVERIFY2(m_estacao->avisos[i].texto.contains(avisos[i]), qPrintable(m_estacao->avisos[i].texto));
        QCOMPARE(m_estacao->avisos[i].titulo, kAdvertencia);
        QCOMPARE(m_estacao->avisos[i].icone, QMessageBox::Warning);
    }
    parar(janela);
    QVERIFY(m_estacao->erros.isEmpty());
}

// Unlike a device that fails to open, these settings leave no usable scale configuration, so the
// run is given up after one warning.
void TestPerifericos::configuracaoAbandonaExecucao_data()
{
    QTest::addColumn<QString>("preparo");
    QTest::addColumn<QString>("aviso");
    QTest::newRow("sem balança padrão")
        << QStringLiteral("UPDATE KORVA_PCP.PARAMETRO_BALANCA_ITEM SET PADRAO = 0")
        << QStringLiteral("ATENÇÃO! Não existem balanças parametrizadas. Por favor verifique.");
    QTest::newRow("terminal sem porta serial")
        << QStringLiteral("UPDATE KORVA_PCP.PARAMETRO_BALANCA SET TERMINAL_SEM_PORTA_SERIAL = 1")
        << QStringLiteral("ATENÇÃO! Terminal sem porta serial configurada. Por favor verifique.");
}

void TestPerifericos::configuracaoAbandonaExecucao()
{
    QFETCH(QString, preparo);
    QFETCH(QString, aviso);
    m_estacao->banco().sql(preparo);
    // Counted after the row's SQL has run, so any difference at the end comes from the abandoned
    // run.
    const int antes = m_estacao->contarRegistros();

    JanelaTeste& janela = iniciar(4);
    QCOMPARE(m_estacao->avisos.size(), 1);
    QCOMPARE(m_estacao->avisos.first().texto, aviso);
    QCOMPARE(m_estacao->avisos.first().titulo, QStringLiteral("Aviso"));
    // No run, nothing shown beyond the warning, and nothing of it left behind.
    QVERIFY(!janela.ThreadAtual());
    QVERIFY(janela.criadas.isEmpty());
    QCOMPARE(janela.ExecucoesVivas(), 0);
    QCOMPARE(janela.btnInicio->text(), QStringLiteral("Iniciar"));
    // An active timer would start the run again by itself later on.
    QVERIFY(!janela.TimerThread->isActive());
    QVERIFY(m_estacao->erros.isEmpty());
    QCOMPARE(m_estacao->contarRegistros(), antes);
    // The run's components are created as children of these window objects. An abandoned run must
    // leave none of them behind.
    for (QObject* dono : {static_cast<QObject*>(janela.ComPortLeitor), static_cast<QObject*>(janela.DataPacketLeitor),
                          static_cast<QObject*>(janela.ComPortBalanca), static_cast<QObject*>(janela.DataPacketBalanca),
                          static_cast<QObject*>(janela.ssClientBalanca)})
        QVERIFY(dono->children().isEmpty());
}

void TestPerifericos::indiceDaBalancaInconsistente_data()
{
    QTest::addColumn<QStringList>("preparo");
    QTest::addColumn<QString>("aviso");
    // An item neither serial nor TCP numbers an address but adds no port.
    QTest::newRow("índice fora da lista")
        << QStringList{QStringLiteral("INSERT INTO KORVA_PCP.PARAMETRO_BALANCA_ITEM (ID_PARAMETRO_BALANCA_ITEM, "
                                      "ID_PARAMETRO_BALANCA, ID_BALANCA, PADRAO, COMUNICACAO, PORTA, "
                                      "DETECTAR_PORTA_SERIAL, PROTOCOLO_CAPTURA_PESO, TAMANHO_BUFFER) "
                                      "VALUES (3, 1, 1, 0, 'X', '/a', 0, 0, 12)")}
        << QStringLiteral("(índice 1) não está na lista");
    // Two addresses without a port share the list's one entry, a TCP socket.
    QTest::newRow("entrada de outro tipo")
        << QStringList{QStringLiteral("UPDATE KORVA_PCP.PARAMETRO_BALANCA_ITEM SET COMUNICACAO = 'I', PORTA = NULL, "
                                      "IP = '127.0.0.1', IP_PORTA = 4001, PADRAO = 0 WHERE ID_PARAMETRO_BALANCA_ITEM = 1"),
                       QStringLiteral("INSERT INTO KORVA_PCP.PARAMETRO_BALANCA_ITEM (ID_PARAMETRO_BALANCA_ITEM, "
                                      "ID_PARAMETRO_BALANCA, ID_BALANCA, PADRAO, COMUNICACAO, PORTA, IP, IP_PORTA, "
                                      "DETECTAR_PORTA_SERIAL, PROTOCOLO_CAPTURA_PESO, TAMANHO_BUFFER) "
                                      "VALUES (3, 1, 1, 1, 'S', NULL, '127.0.0.1', 3000, 0, 0, 12)")}
        << QStringLiteral("a posição 0 da lista de portas de balança da estação não é uma porta serial");
}

void TestPerifericos::indiceDaBalancaInconsistente()
{
    QFETCH(QStringList, preparo);
    QFETCH(QString, aviso);
    for (const QString& comando : preparo)
        m_estacao->banco().sql(comando);

    JanelaTeste& janela = iniciar(4);
    ExecucaoObservada* execucao = observada(janela);
    QVERIFY(execucao);
    // Other warnings may come up in the same set-up, such as one for the reader, so only those
    // about the inconsistent configuration are counted. All of them must still carry the same
    // title.
    const QStringList inconsistentes = m_estacao->avisosCom(QStringLiteral("Configuração de balanças inconsistente"));
    QCOMPARE(inconsistentes.size(), 1);
    QVERIFY2(inconsistentes.first().contains(aviso), qPrintable(inconsistentes.first()));
    for (const TAviso& a : m_estacao->avisos)
        QCOMPARE(a.titulo, kAdvertencia);
    // The scale stays unconfigured; the run goes on.
    QVERIFY(!execucao->componentes.ComPortBalanca->isOpen());
    QCOMPARE(execucao->componentes.ssClientBalanca->state(), QAbstractSocket::UnconnectedState);
    QTRY_VERIFY(execucao->esperando);
    parar(janela);
    QVERIFY(m_estacao->erros.isEmpty());
}

void TestPerifericos::reiniciosSobrepostos_data()
{
    QTest::addColumn<int>("linha");
    QTest::newRow("leitor e balança seriais") << 4;
    QTest::newRow("servidor Veltrisca") << 3;
}

void TestPerifericos::reiniciosSobrepostos()
{
    QFETCH(int, linha);
    const int execucoes = 6;
    // Restarts come every 40 ms, while each run lingers 150 ms after its stop, so new runs are set
    // up while older ones are still finishing. The variable is set before the window is opened.
    qputenv("KORVA_STATION_RESTART_MS", "40");
    SimuladorLeitor leitor("\x02", "\r");
    PseudoTerminal balanca;
    m_estacao->usarPortasSeriais(leitor.abrirSerial(), balanca.slavePath());
    // The port is chosen beforehand and stays the same for all runs, so each new server has to
    // take over the port of the run before it.
    const quint16 porta = portaLivre(QHostAddress::Any);
    m_estacao->banco().sql(
        QStringLiteral("UPDATE KORVA_PCP.LINHA_PRODUCAO SET PORT_AUTOMATIZACAO = ? WHERE ID_LINHA_PRODUCAO = 3"), {porta});

    // Each run, right after its set-up: were its ports open, was it listening?
    QList<bool> prontas;
    JanelaTeste& janela = m_estacao->abrirJanela();
    janela.fabrica = [&prontas](JanelaTeste& j) {
        auto execucao = std::make_unique<ExecucaoObservada>(j, 150);
        const TComponentesExecucao& c = execucao->componentes;
        prontas << (c.ssServerAutomatizacao ? c.ssServerAutomatizacao->isListening()
                                            : c.ComPortLeitor->isOpen() && c.ComPortBalanca->isOpen());
        return execucao;
    };
    janela.automatizar(linha, QDate(), true);
    // A controller stays connected to the first run when it is stopped.
    QTcpSocket controlador;
    // With a connection still open on the port, the next run must nevertheless be able to listen
    // on it.
    if (linha == 3) {
        controlador.connectToHost(QHostAddress::LocalHost, porta);
        QVERIFY(controlador.waitForConnected(5000));
    }

    QTRY_VERIFY_WITH_TIMEOUT(janela.criadas.size() >= execucoes, 30000);
    // No further restart may replace the current run while it is being checked.
    janela.TimerThread->stop();
    // The expected list takes its length from the recorded one, because more than six runs may
    // have been created by now.
    QCOMPARE(prontas, QList<bool>(prontas.size(), true));
    QVERIFY2(m_estacao->avisos.isEmpty(), qPrintable(m_estacao->avisos.value(0).texto));

    // Once the older runs have finished, the current one still holds its own.
    QTRY_COMPARE(janela.ExecucoesVivas(), 1);
    ExecucaoObservada* atual = observada(janela);
    QVERIFY(atual);
    QTRY_VERIFY(atual->esperando);
    if (linha == 3) {
        QVERIFY(atual->componentes.ssServerAutomatizacao->isListening());
        QTcpSocket novo;
        novo.connectToHost(QHostAddress::LocalHost, porta);
        QVERIFY(novo.waitForConnected(5000));
        novo.write("depois");
        // Only the new connection has written anything, so its text must be the single entry. It
        // arrives even without a line end.
        QTRY_COMPARE(janela.vRetornossServerAutomatizacao.Textos(), QStringList{QStringLiteral("depois")});
    } else {
        QVERIFY(atual->componentes.ComPortLeitor->isOpen() && atual->componentes.ComPortBalanca->isOpen());
        leitor.enviarCodigo(QStringLiteral("depois"));
        QTRY_COMPARE(janela.vRetornoComPortLeitor.Ler(), QStringLiteral("depois"));
        QVERIFY(balanca.write("\x02S 001.000 kg\x03"));
        QTRY_COMPARE(janela.vRetornoComPortBalanca.Ler(), QStringLiteral("S 001.000 kg"));
    }
    parar(janela);
    QVERIFY(m_estacao->avisos.isEmpty());
    QVERIFY(m_estacao->erros.isEmpty());
}

void TestPerifericos::fecharDuranteAviso()
{
    // The host closes the window while a set-up warning is up: a message box
    // spins its own event loop, where a deferred delete would free the window
    // under the set-up. The close waits for the set-up instead.
    JanelaTeste& janela = m_estacao->abrirJanela();
    janela.setAttribute(Qt::WA_DeleteOnClose);
    // The guarded pointer shows when the window is deleted; `janela` itself must not be used after
    // that.
    QPointer<JanelaTeste> viva = &janela;
    QPointer<TThreadLeitura> execucao;
    janela.fabrica = [&execucao](JanelaTeste& j) {
        auto nova = std::make_unique<ExecucaoObservada>(j);
        // The pointer is kept before ownership passes to the window, so the test can see the run
        // being freed.
        execucao = nova.get();
        return nova;
    };
    int avisos = 0;
    // This replaces the station's own collection of warnings, so the test counts them itself.
    DefinirSaidaAvisos([&](const TAviso&) {
        ++avisos;
        QEventLoop caixa;
        // The timer fires inside the nested loop, as a user's click would during a message box.
        // Sending the deferred deletes at once means that a window already marked for deletion
        // would vanish here, and the check of `viva` after automatizar would notice.
        QTimer::singleShot(0, &caixa, [&] {
            if (viva)
                viva->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            caixa.quit();
        });
        caixa.exec();
    });
    janela.automatizar(4, QDate(), true);   // reader and scale do not exist: two warnings
    QCOMPARE(avisos, 2);
    // The window has been asked to close during both warnings and must still exist when the set-up
    // returns. It goes away only afterwards, once the event loop runs, and takes the run with it.
    QVERIFY(viva);
    QTRY_VERIFY(!viva);
    QVERIFY(!execucao);
    QVERIFY(m_estacao->erros.isEmpty());
}

QTEST_MAIN(TestPerifericos)
#include "tst_Perifericos.moc"
