/*
 * Checks how the terminal's parameters are loaded from the database and how they are then used to
 * open, test, detect and close scale and reader ports. initTestCase builds the database session
 * and adds two terminals that the loading tests read back; the device tests mostly fill the
 * parameters by hand and talk to pseudo-terminals or loopback sockets. Warnings go to a sink that
 * init installs and cleanup removes, so each test can count the messages it caused. The detection
 * test also writes to the database, and resets the row it uses before each run.
 */
#include <QDir>
#include <QSerialPort>
#include <QSettings>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <atomic>
#include <memory>

#include "Avisos.h"
#include "BancoTeste.h"
#include "Database.h"
#include "PseudoTerminal.h"
#include "Rotinas.h"
#include "SerialDevice.h"
#include "SerialPacketSplitter.h"
#include "SimuladorLeitor.h"
#include "U_RotinaBalanca.h"

// The terminal's parameters from the stand-in database, and the port and
// socket routines on pseudo-terminals and loopback sockets.
class TestRotinas : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void carregaSemLinhaDaPadroes();
    void carregaItem_data();
    void carregaItem();
    void carregaEstacaoDemo();

    void leitorSerialEntregaPacoteAparado();
    void balancaSerialDaPeso();
    void portaInexistenteAvisa();
    void componenteDesconhecidoAvisa();
    void avisoDeOutraThreadVaiParaAInterface();
    void balancaTcp();
    void portIniGravadoNoFechamentoERelido();
    void deteccao_data();
    void deteccao();

private:
    QString portaItem1();
    TParametrizacaoPeriferico parametrosBalanca(const QString& porta);

    std::unique_ptr<BancoTeste> m_banco;
    std::unique_ptr<platform::Database> m_database;
    QTemporaryDir m_temporaria;
    QList<TAviso> m_avisos;
    // The sink that was in place before init(), put back by cleanup() so that no warning reaches
    // this object after a test.
    TSaidaAvisos m_saidaAnterior;
};

void TestRotinas::initTestCase()
{
    // PORT.INI goes to the test's own temporary folder.
    qputenv("TMPDIR", QFile::encodeName(m_temporaria.path()));
    m_banco = std::make_unique<BancoTeste>();
    // The database object works on the session owned by m_banco, so m_banco is created first and
    // must live longer.
    m_database = std::make_unique<platform::Database>(QStringLiteral("Data_Base"));
    m_database->setHandle(&m_banco->sessao());

    // A terminal of its own: header settings, a default item without PADRAO
    // (null counts as default), a second item, and a header without items.
    m_banco->sql(QStringLiteral(
        "INSERT INTO KORVA_PCP.PARAMETRO_BALANCA (ID_PARAMETRO_BALANCA, CODIGO_EMPRESA, ESTACAO, BALANCA, PORTA, SLEEP, "
        "CARACTER_ESTAB, TAMANHO_STRING, PARIDADE, CONTROLE_FLUXO, BITS_PARADA, PORTA_LEITOR, "
        "UTILIZA_ESTABILIZACAO_BALANCAO, VARIACAO_VERIFICACAO_PESO) "
        "VALUES (50, 1, 'TERMINAL-T', 'Modelo Cabecalho', 'com7', 10, 'Estavel', 6, 'par', 'software', 1.5, 'ttyx', 0, 2.7)"));
    // Several header values are written in a form that the loading has to convert: lower-case port
    // names, a whole word for the stability character, words for parity and flow control, and a
    // fractional weight variation. carregaItem checks what becomes of them.
    m_banco->sql(QStringLiteral(
        "INSERT INTO KORVA_PCP.PARAMETRO_BALANCA_ITEM (ID_PARAMETRO_BALANCA_ITEM, ID_PARAMETRO_BALANCA, ID_BALANCA, "
        "PADRAO, COMUNICACAO, PORTA, SLEEP, TAMANHO_BUFFER, FORMA_ENVIO_PESO, IP_PORTA) "
        "VALUES (51, 50, 1, NULL, 'S', 'com9', 25, 14, NULL, 40001)"));
    // This item has its own port and wait, which must win over com7 and 10 of the header. It
    // leaves out the weight sending form, for which the loading is expected to give 1.
    m_banco->sql(QStringLiteral(
        "INSERT INTO KORVA_PCP.PARAMETRO_BALANCA_ITEM (ID_PARAMETRO_BALANCA_ITEM, ID_PARAMETRO_BALANCA, ID_BALANCA, "
        "PADRAO, COMUNICACAO, IP, IP_PORTA, FORMA_ENVIO_PESO) VALUES (52, 50, NULL, 0, 'I', '10.0.0.9', 4001, 7)"));
    // PADRAO is 0 here, so this item is reached only by asking for id 52. It has no port, wait or
    // model, which makes the header's values show through.
    m_banco->sql(QStringLiteral(
        "INSERT INTO KORVA_PCP.PARAMETRO_BALANCA (ID_PARAMETRO_BALANCA, CODIGO_EMPRESA, ESTACAO, BALANCA, PORTA, SLEEP) "
        "VALUES (60, 1, 'TERMINAL-SEM-ITENS', 'so cabecalho', 'com2', 5)"));
}

void TestRotinas::cleanupTestCase()
{
    // The database goes first because it still holds the session that m_banco owns.
    m_database.reset();
    m_banco.reset();
}

void TestRotinas::init()
{
    m_avisos.clear();
    // The list has no lock. That is enough as long as warnings are delivered on the test's thread,
    // which avisoDeOutraThreadVaiParaAInterface checks for a call made from a worker.
    m_saidaAnterior = DefinirSaidaAvisos([this](const TAviso& aviso) { m_avisos << aviso; });
    QLocale::setDefault(QLocale::c());
}

void TestRotinas::cleanup()
{
    DefinirSaidaAvisos(m_saidaAnterior);
}

// Reads the stored port straight from the table, past the loading code, so the text comes back
// exactly as detection wrote it. The id is the one parametrosBalanca() puts into the parameters.
QString TestRotinas::portaItem1()
{
    return m_banco->sql(QStringLiteral("SELECT PORTA FROM KORVA_PCP.PARAMETRO_BALANCA_ITEM WHERE ID_PARAMETRO_BALANCA_ITEM = 1"))
        .value(0)
        .value(0)
        .toString();
}

TParametrizacaoPeriferico TestRotinas::parametrosBalanca(const QString& porta)
{
    TParametrizacaoPeriferico p;
    p.Parametrizado = true;
    // Pseudo-terminal paths have lower-case letters, as in /dev/pts/3, so a test that opens one
    // from these parameters also shows that the routines find the device despite the changed case.
    p.PortaComunicacao = porta.toUpper();   // as the loading stores it
    p.BitsSegundos = 9600;
    p.BitsDados = 8;
    p.BitsParada = 1;
    p.Paridade = ppNenhum;
    p.ControleFluxo = cfNenhum;
    p.id_parametro_balanca_item = 1.0;
    return p;
}

// An unknown station is no error: the result is marked as not parametrised and carries defaults.
// Both stabilisation flags are then 1 and not 0, while the ids read as 0.
void TestRotinas::carregaSemLinhaDaPadroes()
{
    const TParametrizacaoPeriferico p = CarregaParametrizacaoPeriferico(1, QStringLiteral("NINGUEM"), 0);
    QVERIFY(!p.Parametrizado);
    QCOMPARE(p.UtilizaEstabilizacaoBalanca, 1);
    QCOMPARE(p.UtilizaEstabilizacaoBalancao, 1);
    QVERIFY(p.TipoRotinaBalanca.isEmpty());
    QVERIFY(p.balancaComunicacao.isEmpty());
    QCOMPARE(p.Paridade, ppNenhum);
    QCOMPARE(p.id_parametro_balanca_item.toDouble(), 0.0);
    QCOMPARE(p.id_parametro_balanca.toDouble(), 0.0);
}

void TestRotinas::carregaItem_data()
{
    QTest::addColumn<QString>("estacao");
    QTest::addColumn<int>("item");
    QTest::addColumn<double>("idItem");
    QTest::addColumn<QString>("porta");
    QTest::addColumn<int>("espera");
    QTest::addColumn<QString>("modelo");
    QTest::addColumn<int>("tamanhoBuffer");
    QTest::addColumn<int>("formaEnvio");
    QTest::addColumn<QString>("comunicacao");
    QTest::addColumn<int>("ipPorta");
    // Item 0: the item whose PADRAO is null; its own values over the header's, its model's name and routine.
    QTest::newRow("item padrao") << "TERMINAL-T" << 0 << 51.0 << "COM9" << 25 << "PLATAFORMA 300" << 14 << 1 << "S"
                                 << 40001;
    // An item by id: the header's values where the item has none, the header's model name without a model.
    QTest::newRow("item por id") << "TERMINAL-T" << 52 << 52.0 << "COM7" << 10 << "MODELO CABECALHO" << 0 << 7 << "I"
                                 << 4001;
    // With no item there is no item id, communication type or socket port, and the sending form
    // stays 0, unlike the 1 that an item with a null form gets.
    QTest::newRow("cabecalho sem itens") << "TERMINAL-SEM-ITENS" << 0 << 0.0 << "COM2" << 5 << "SO CABECALHO" << 0
                                         << 0 << "" << 0;
}

void TestRotinas::carregaItem()
{
    QFETCH(QString, estacao);
    QFETCH(int, item);
    QFETCH(double, idItem);
    QFETCH(QString, porta);
    QFETCH(int, espera);
    QFETCH(QString, modelo);
    QFETCH(int, tamanhoBuffer);
    QFETCH(int, formaEnvio);
    QFETCH(QString, comunicacao);
    QFETCH(int, ipPorta);
    const TParametrizacaoPeriferico p = CarregaParametrizacaoPeriferico(1, estacao, item);
    QVERIFY(p.Parametrizado);
    QCOMPARE(p.id_parametro_balanca_item.toDouble(), idItem);
    QCOMPARE(p.PortaComunicacao, porta);
    QCOMPARE(p.TempoEspera, espera);
    QCOMPARE(p.Balanca, modelo);
    // The routine is "G" in every row, including those where no model is linked and only the
    // header names the scale.
    QCOMPARE(p.TipoRotinaBalanca, QStringLiteral("G"));
    QCOMPARE(p.TamanhoBuffer, tamanhoBuffer);
    QCOMPARE(p.FormaEnvioPeso, formaEnvio);
    QCOMPARE(p.balancaComunicacao, comunicacao);
    QCOMPARE(p.balancaIpPorta, ipPorta);
    // These values come from the header alone, so they hold for both items of the terminal.
    // "Estavel" is cut to its first letter "E", the variation 2.7 loses its fraction and becomes
    // 2.0, and 'ttyx' is stored in upper case, while the 1.5 stop bits keep their fraction.
    if (estacao == QLatin1String("TERMINAL-T")) {
        QCOMPARE(p.CaracterEstab, QStringLiteral("E"));
        QCOMPARE(p.Paridade, ppPar);
        QCOMPARE(p.ControleFluxo, cfSoftware);
        QCOMPARE(p.BitsParada, 1.5);
        QCOMPARE(p.VariacaoVerificacaoPeso, 2.0);
        QCOMPARE(p.PortaComunicacaoLeitor, QStringLiteral("TTYX"));
        QCOMPARE(p.UtilizaEstabilizacaoBalancao, 0);
        QCOMPARE(p.id_parametro_balanca.toDouble(), 50.0);
    }
}

void TestRotinas::carregaEstacaoDemo()
{
    const TParametrizacaoPeriferico serial = CarregaParametrizacaoPeriferico(1, QStringLiteral("ESTACAO-DEMO"), 0);
    QVERIFY(serial.Parametrizado);
    QCOMPARE(serial.balancaComunicacao, QStringLiteral("S"));
    // The path is stored in upper case like any port name, so it can't be passed to the file
    // system as it stands.
    QCOMPARE(serial.PortaComunicacao, QStringLiteral("/TMP/KORVA-BALANCA"));
    QCOMPARE(serial.StringInicioLeitor, QStringLiteral("\x02"));
    QCOMPARE(serial.StringFimLeitor, QStringLiteral("\r"));
    QCOMPARE(serial.TamanhoBuffer, 12);

    const TParametrizacaoPeriferico tcp = CarregaParametrizacaoPeriferico(1, QStringLiteral("ESTACAO-TCP"), 0);
    QCOMPARE(tcp.balancaComunicacao, QStringLiteral("I"));
    QCOMPARE(tcp.balancaIP, QStringLiteral("127.0.0.1"));
    QCOMPARE(tcp.balancaIpPorta, 4001);
}

void TestRotinas::leitorSerialEntregaPacoteAparado()
{
    SimuladorLeitor leitor("\x02", "\r");
    TParametrizacaoPeriferico p;
    p.Parametrizado = true;
    p.PortaComunicacaoLeitor = leitor.abrirSerial().toUpper();
    p.BitsSegundosLeitor = 115200;   // not a reader rate: the port keeps its own
    p.BitsDadosLeitor = 8;
    p.BitsParadaLeitor = 1;
    p.ParidadeLeitor = ppNenhum;
    p.StringInicioLeitor = QStringLiteral("\x02");
    p.StringFimLeitor = QStringLiteral("\r");

    QSerialPort porta;
    // A rate unlike the requested 115200, so the check after the configuration can tell a port
    // that was left alone from one that was changed.
    porta.setBaudRate(4800);
    platform::SerialPacketSplitter divisor;
    QString caixa;
    connect(&divisor, &platform::SerialPacketSplitter::packet, this,
            [&caixa](const QByteArray& pacote) { caixa = platform::SerialPacketSplitter::text(pacote).trimmed(); });
    // The splitter is neither attached nor given its marks in this test. ConfigurarPortaLeitor
    // does both from the parameters, or no packet would arrive below.
    QVERIFY(ConfigurarPortaLeitor(&porta, &divisor, p));
    QVERIFY(m_avisos.isEmpty());
    QCOMPARE(porta.baudRate(), 4800);

    // This text has no start mark, so it must not end up in the packet that follows. The spaces
    // around the code do arrive within the packet and are removed by trimmed() in the handler.
    leitor.enviarBruto("lixo");
    leitor.enviarCodigo(QStringLiteral(" 0001001010000001003D01 "));
    QTRY_COMPARE_WITH_TIMEOUT(caixa, QStringLiteral("0001001010000001003D01"), 5000);
    FecharPortaPeriferico(&porta);
    QVERIFY(!porta.isOpen());
}

void TestRotinas::balancaSerialDaPeso()
{
    PseudoTerminal linha;
    QSerialPort porta;
    platform::SerialPacketSplitter divisor;
    // ConfigurarPortaBalanca gets only the port, so here the test itself attaches the splitter and
    // sets its marks.
    divisor.attach(&porta);
    divisor.setStartText("\x02");
    divisor.setStopText("\x03");
    TBalanca balanca;
    TParametrizacaoPeriferico p = parametrosBalanca(linha.slavePath());
    p.TipoRotinaBalanca = QStringLiteral("G");
    p.PosicoesInicioPeso = 3;
    p.TamanhoString = 7;
    p.NumeroDecimais = 3;
    ConfigurarBalancaGenerica(balanca, p);
    connect(&divisor, &platform::SerialPacketSplitter::packet, this,
            [&balanca](const QByteArray& pacote) { balanca.processarString(platform::SerialPacketSplitter::text(pacote)); });

    QVERIFY(ConfigurarPortaBalanca(&porta, p));
    QCOMPARE(porta.baudRate(), 9600);
    // The frame is sent in two pieces to show that the splitter joins them: "S 0" and "21.500 kg"
    // make "S 021.500 kg", whose characters 3 to 9 are "021.500", that is 21.5. In such literals a
    // hex escape takes in every hex digit after it; "S" is not one, so \x02 ends where it should.
    linha.write("\x02S 0");
    linha.write("21.500 kg\x03");
    QTRY_COMPARE_WITH_TIMEOUT(double(balanca.Peso()), 21.5, 5000);
    FecharPortaPeriferico(&porta);
}

void TestRotinas::portaInexistenteAvisa()
{
    const QString texto = QStringLiteral("Porta de Comunicação parametrizada \"/DEV/NAO-EXISTE\" não existe ou está indisponível.");
    QSerialPort porta;
    // parametrosBalanca() turns the name into upper case, which is why the scale and the reader
    // give the same warning text.
    QVERIFY(!ConfigurarPortaBalanca(&porta, parametrosBalanca(QStringLiteral("/dev/nao-existe"))));
    TParametrizacaoPeriferico leitor;
    leitor.Parametrizado = true;
    leitor.PortaComunicacaoLeitor = QStringLiteral("/DEV/NAO-EXISTE");
    platform::SerialPacketSplitter divisor;
    QVERIFY(!ConfigurarPortaLeitor(&porta, &divisor, leitor));
    QVERIFY(!porta.isOpen());
    QCOMPARE(m_avisos.size(), 2);
    for (const TAviso& aviso : std::as_const(m_avisos)) {
        QCOMPARE(aviso.titulo, QStringLiteral(".:: Advertência ::."));
        QCOMPARE(aviso.texto, texto);
        QCOMPARE(aviso.icone, QMessageBox::Warning);
    }
    // A regular file is no serial device either.
    QVERIFY(!TestarPortaSerial(QCoreApplication::applicationFilePath()));
}

void TestRotinas::componenteDesconhecidoAvisa()
{
    QObject outro;
    QVERIFY(!ConfigurarPortaBalanca(&outro, parametrosBalanca(QStringLiteral("COM1"))));
    // The null splitter does no harm here because an object that is neither a serial port nor a
    // socket is turned away with the warning.
    QVERIFY(!ConfigurarPortaLeitor(&outro, nullptr, TParametrizacaoPeriferico{}));
    QCOMPARE(m_avisos.size(), 2);
    QCOMPARE(m_avisos.at(0).texto, QStringLiteral("Dispositivo desconhecido.\rEntre em contato com o suporte técnico!"));
    QCOMPARE(m_avisos.at(1).texto, m_avisos.at(0).texto);
}

void TestRotinas::avisoDeOutraThreadVaiParaAInterface()
{
    QThread* threadDoAviso = nullptr;
    // Replaces the sink from init() for this test only; cleanup() restores the earlier one in
    // either case.
    DefinirSaidaAvisos([&](const TAviso& aviso) {
        threadDoAviso = QThread::currentThread();
        m_avisos << aviso;
    });
    // Atomic: the test reads it once isFinished(), whose lock is inside Qt.
    std::atomic<bool> voltou = false;
    std::unique_ptr<QThread> trabalho(QThread::create([&] {
        QObject outro;
        ConfigurarPortaBalanca(&outro, TParametrizacaoPeriferico{});
        voltou = true;   // only after the message was closed
    }));
    trabalho->start();
    // The worker is held until its warning has been handled on this thread, so this thread must
    // keep running events. Blocking in wait() would leave each thread waiting for the other.
    QTRY_VERIFY_WITH_TIMEOUT(trabalho->isFinished(), 5000);
    QVERIFY(voltou);
    QCOMPARE(threadDoAviso, QThread::currentThread());
    QCOMPARE(m_avisos.size(), 1);
}

void TestRotinas::balancaTcp()
{
    QTcpServer balanca;
    // No port is given, so the system picks a free one, which is then copied into the parameters.
    QVERIFY(balanca.listen(QHostAddress::LocalHost));
    TParametrizacaoPeriferico p;
    p.Parametrizado = true;
    p.balancaComunicacao = QStringLiteral("I");
    p.balancaIP = QStringLiteral("127.0.0.1");
    p.balancaIpPorta = balanca.serverPort();

    QTcpSocket socket;
    QVERIFY(!ConfigurarPortaBalanca(&socket, p));   // never true for a socket
    // As the return value is false even when the connection succeeds, this check is what tells
    // success from failure.
    QVERIFY(VerificaConexaoSocket(&socket));
    QVERIFY(m_avisos.isEmpty());
    FecharPortaPeriferico(&socket);
    QCOMPARE(socket.state(), QAbstractSocket::UnconnectedState);

    // Nobody listening.
    const quint16 fechada = balanca.serverPort();
    // The port number was saved just before because serverPort() returns 0 once the server no
    // longer listens.
    balanca.close();
    QVERIFY(!ConfigurarPortaBalanca(&socket, p));
    QVERIFY(!VerificaConexaoSocket(&socket));
    QCOMPARE(m_avisos.size(), 1);
    QCOMPARE(m_avisos.at(0).texto,
             QStringLiteral("Porta de Comunicação parametrizada \"127.0.0.1:%1\" não existe ou está indisponível.").arg(fechada));

    // No address.
    p.balancaIP.clear();
    QVERIFY(!ConfigurarPortaBalanca(&socket, p));
    QCOMPARE(m_avisos.size(), 2);
    // A missing address gives a different message from a refused connection. Only its beginning is
    // compared, where the empty address leaves nothing before the colon.
    QVERIFY(m_avisos.at(1).texto.startsWith(QStringLiteral("Não foi possível abrir a porta de comunicação \":%1\r").arg(fechada)));
}

void TestRotinas::portIniGravadoNoFechamentoERelido()
{
    SimuladorLeitor leitor("\x02", "\x03");
    const QString caminho = leitor.abrirSerial();
    {
        QSerialPort porta(caminho);
        porta.setBaudRate(19200);
        QVERIFY(porta.open(QIODevice::ReadWrite));
        // Closing through this routine is what stores the port's name and rate in PORT.INI. The
        // inner scope then destroys the port, so the later one starts with nothing but what the
        // file holds.
        FecharPortaPeriferico(&porta);
        QVERIFY(!porta.isOpen());
    }
    const QString ini = DiretorioTemporarioSistema() + QStringLiteral("PORT.INI");
    // Makes sure that the file is the one in the test's own folder, set through TMPDIR in
    // initTestCase, and not one left in the system's folder.
    QVERIFY(ini.startsWith(QDir::toNativeSeparators(m_temporaria.path())));
    QVERIFY(QFile::exists(ini));

    // Without parameters the reader takes the stored port and opens it.
    TParametrizacaoPeriferico semParametros;
    semParametros.StringInicioLeitor = QStringLiteral("\x02");
    semParametros.StringFimLeitor = QStringLiteral("\x03");
    QSerialPort porta;
    platform::SerialPacketSplitter divisor;
    QSignalSpy pacotes(&divisor, &platform::SerialPacketSplitter::packet);
    // Parametrizado is false here, so the name and the 19200 rate checked below can only come from
    // the file. The start and stop marks are still taken from the parameters.
    QVERIFY(ConfigurarPortaLeitor(&porta, &divisor, semParametros));
    QCOMPARE(platform::serial::systemLocation(porta.portName()), caminho);
    QCOMPARE(porta.baudRate(), 19200);
    leitor.enviarCodigo(QStringLiteral("123"));
    QTRY_COMPARE_WITH_TIMEOUT(pacotes.count(), 1, 5000);
    FecharPortaPeriferico(&porta);

    // The scale loads the settings too but, without a port name of its own, opens nothing.
    QSerialPort balanca;
    QVERIFY(!ConfigurarPortaBalanca(&balanca, semParametros));
    QCOMPARE(platform::serial::systemLocation(balanca.portName()), caminho);
    QVERIFY(!balanca.isOpen());
    QVERIFY(m_avisos.isEmpty());
}

void TestRotinas::deteccao_data()
{
    QTest::addColumn<int>("ondeFala");     // 0 configured port, 1 second candidate, -1 nowhere
    QTest::addColumn<bool>("configuradaIgualAchada");
    QTest::addColumn<bool>("grava");
    // The port is written to the database only when the scale is found somewhere other than the
    // port in the parameters. In the third row the search does find it on a candidate, but that
    // candidate is already the configured one, so nothing is saved.
    QTest::newRow("porta configurada responde") << 0 << false << false;
    QTest::newRow("achada em outra porta") << 1 << false << true;
    QTest::newRow("achada na porta parametrizada") << 1 << true << false;
    QTest::newRow("nao achada") << -1 << false << false;
}

void TestRotinas::deteccao()
{
    QFETCH(int, ondeFala);
    QFETCH(bool, configuradaIgualAchada);
    QFETCH(bool, grava);
    // An earlier row may have stored a new port, so the column starts from a known text that no
    // detection would write. Finding it unchanged afterwards proves that nothing was saved.
    m_banco->sql(QStringLiteral("UPDATE KORVA_PCP.PARAMETRO_BALANCA_ITEM SET PORTA = 'ANTIGA' WHERE ID_PARAMETRO_BALANCA_ITEM = 1"));

    PseudoTerminal configurada, muda, balanca;
    PseudoTerminal* falante = ondeFala == 0 ? &configurada : ondeFala == 1 ? &balanca : nullptr;
    // The frame is written before the detection starts and waits in the pseudo-terminal. Nothing
    // else sends data later, since the detection call keeps this thread busy until it returns.
    if (falante)
        falante->write("\x02S 012.345 kg\x03");

    TParametrizacaoPeriferico p = parametrosBalanca(configuradaIgualAchada ? balanca.slavePath() : configurada.slavePath());
    p.detectar_porta_serial = 1;
    QSerialPort porta(configurada.slavePath());
    // The silent line comes first among the candidates, so the search has to give up on it and go
    // on to reach the scale on the second.
    DetectarPortaBalanca(p, porta, {muda.slavePath(), balanca.slavePath()});

    QCOMPARE(portaItem1(), grava ? balanca.slavePath() : QStringLiteral("ANTIGA"));
    // The port is left open whatever the outcome. When no line answers, it is back on the port it
    // started with, and a single warning is given.
    QVERIFY(porta.isOpen());
    if (ondeFala < 0) {
        QCOMPARE(platform::serial::systemLocation(porta.portName()), configurada.slavePath());
        QCOMPARE(m_avisos.size(), 1);
        QCOMPARE(m_avisos.at(0).texto, QStringLiteral("Atenção! Balança não localizada! Verifique se a Balança está "
                                                      "ligada e conectada na Estação de Trabalho!!"));
    } else {
        QCOMPARE(platform::serial::systemLocation(porta.portName()), falante->slavePath());
        QVERIFY(m_avisos.isEmpty());
    }

    // Without the item's flag nothing is tried.
    p.detectar_porta_serial = 0;
    QSerialPort parada;
    // The candidate list is not empty here, so it is the flag alone that keeps the port closed.
    DetectarPortaBalanca(p, parada, {balanca.slavePath()});
    QVERIFY(!parada.isOpen());
}

QTEST_MAIN(TestRotinas)
#include "tst_Rotinas.moc"
