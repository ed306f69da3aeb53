// The last controller text a Veltrisca station took, and the reply it gave,
// when the run or the process that took it ended before the controller had
// its reply; the controller sends the text again:
// - to a process started in place of one killed after the box's record was
//   committed: it answers with the reply that record stands for and writes
//   no second record. The station is station-host, a process of its own; the
//   test is the controller. The killed process's reply never leaves it: the
//   controller closes its connection as soon as the text is out, so the
//   station has no connection to answer on (as when the link drops), and the
//   process is killed only once the box's record is in the database;
// - to the next run of the same window, after a run ended by a failure (no
//   reply then): answered with that failure when its record was written,
//   taken again when the record could not be written.
// A box's row and its record are one transaction: a process killed between
// them leaves neither (the resend is one box), and a failure between them
// leaves the failure's record and no box row.
#include "PortaFixa.h"
#include "BancoTeste.h"
#include "EstacaoTeste.h"
#include "StandIn.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QProcess>
#include <QRandomGenerator>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {

constexpr qint64 kPrimeira = 300001;
constexpr int kLinha = 3;

QString mensagemCaixa(const QString& produto, qint64 preEtiqueta)
{
    return produto + QStringLiteral("%1").arg(preEtiqueta, 10, 10, QLatin1Char('0')) + QStringLiteral("11D01%20150g");
}

// Box rows of the whole database.
int contarCaixas(BancoTeste& banco)
{
    return banco.sql(QStringLiteral("SELECT COUNT(*) FROM KORVA_PCP.LOTE_ENTRADA")).value(0).value(0).toInt();
}

// The database refuses to register the box of pre-label `id` (its station
// record): the station's run ends on it, with the failure's record.
void recusarRegistroDaCaixa(BancoTeste& banco, qint64 id)
{
    banco.sql(QStringLiteral("CREATE TRIGGER KORVA_PCP.RECUSA_CAIXA BEFORE INSERT ON PRODUCAO_AUTOMATICA "
                             "WHEN NEW.MENSAGEM_ERRO = 'Gerado Lote Entrada' AND NEW.ID_PRE_ETIQUETA = %1 BEGIN "
                             "SELECT RAISE(ABORT, 'registro recusado'); END")
                  .arg(id));
}

} // namespace

class TestUltimoTextoProcesso : public QObject {
    Q_OBJECT
private slots:
    void textoReenviadoAoNovoProcesso_data();
    void textoReenviadoAoNovoProcesso();
    void falhaReenviadaNaMesmaJanela_data();
    void falhaReenviadaNaMesmaJanela();
    void mortaEntreCaixaERegistro();
    void falhaEntreCaixaERegistro_data();
    void falhaEntreCaixaERegistro();
    void reinicioAutomaticoAposTrava();

private:
    // The stand-in folder of a Veltrisca line (kLinha) at this test's port,
    // labels to a file, two pre-labels from kPrimeira.
    QString prepararLinha(BancoTeste& banco);
    std::unique_ptr<QProcess> iniciarEstacao(const QString& pastaBanco, const QString& nome);
    // A connection to the station, retried while the new process starts.
    std::unique_ptr<QTcpSocket> conectar();
    QString lerResposta(QTcpSocket& conexao);
    // Sends a text and reads no reply, as a controller whose link drops with
    // the station: the connection stays open (a text whose connection ends
    // is dropped unanswered) until the station's process is gone.
    bool enviarEPartir(const QString& texto);

    QTemporaryDir m_temp;
    quint16 m_porta = 0;
    std::unique_ptr<QTcpSocket> m_conexaoPerdida;
};

QString TestUltimoTextoProcesso::prepararLinha(BancoTeste& banco)
{
    const QString pastaBanco = QFileInfo(banco.conexaoHost().databaseName()).absolutePath();
    [&] { QVERIFY(platform::standin::exists(pastaBanco)); }();
    {
        QSqlDatabase conexao = banco.conexaoHost();
        platform::standin::pinClock(conexao, QDateTime(QDate::currentDate(), QTime(10, 0)));
    }
    m_porta = portaFixaLivre();
    banco.sql(QStringLiteral("UPDATE KORVA_PCP.PARAMETRO_BALANCA SET PORTA_IMPRESSORA_1 = ?"),
              {m_temp.filePath(QStringLiteral("etiquetas.prn"))});
    banco.sql(QStringLiteral("UPDATE KORVA_PCP.LINHA_PRODUCAO SET PORT_AUTOMATIZACAO = ? WHERE ID_LINHA_PRODUCAO = ?"),
              {int(m_porta), kLinha});
    banco.sql(QStringLiteral("UPDATE KORVA_PCP.ITEM_TABELA_PCP SET QUANTIDADE_PRODUZIR = 1000000"));
    banco.criarPreEtiquetas(kPrimeira, 2, kLinha);
    return pastaBanco;
}

std::unique_ptr<QProcess> TestUltimoTextoProcesso::iniciarEstacao(const QString& pastaBanco, const QString& nome)
{
    auto estacao = std::make_unique<QProcess>();
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.insert(QStringLiteral("TMPDIR"), m_temp.path());
    ambiente.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    estacao->setProcessEnvironment(ambiente);
    const QString saida = m_temp.filePath(nome + QStringLiteral(".log"));
    estacao->setStandardOutputFile(saida);
    estacao->setStandardErrorFile(saida, QIODevice::Append);
    estacao->start(QStringLiteral(STATION_HOST), {QStringLiteral("--database"), pastaBanco, QStringLiteral("--modeless"),
                                                   QStringLiteral("--line"), QString::number(kLinha),
                                                   QStringLiteral("--start")});
    return estacao;
}

std::unique_ptr<QTcpSocket> TestUltimoTextoProcesso::conectar()
{
    QElapsedTimer prazo;
    prazo.start();
    while (prazo.elapsed() < 60000) {
        auto conexao = std::make_unique<QTcpSocket>();
        conexao->connectToHost(QHostAddress::LocalHost, m_porta);
        if (conexao->waitForConnected(2000))
            return conexao;
        QTest::qWait(100);
    }
    return nullptr;
}

QString TestUltimoTextoProcesso::lerResposta(QTcpSocket& conexao)
{
    // Replies carry no line end: one is what came until the link went quiet
    // (a second reply to the same text would show up in it).
    QByteArray resposta;
    QElapsedTimer prazo;
    prazo.start();
    while (resposta.isEmpty() && prazo.elapsed() < 60000)
        if (conexao.waitForReadyRead(1000))
            resposta += conexao.readAll();
    while (conexao.waitForReadyRead(500))
        resposta += conexao.readAll();
    return QString::fromLatin1(resposta);
}

bool TestUltimoTextoProcesso::enviarEPartir(const QString& texto)
{
    std::unique_ptr<QTcpSocket> conexao = conectar();
    if (!conexao)
        return false;
    conexao->write(texto.toLatin1() + "\r\n");
    const bool escrito = conexao->waitForBytesWritten(5000);
    m_conexaoPerdida = std::move(conexao);
    return escrito;
}

void TestUltimoTextoProcesso::textoReenviadoAoNovoProcesso_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("desfecho");   // the record's mensagem_erro, as it starts
    QTest::addColumn<bool>("recusarRegistro");   // the database refuses the box's registration

    QTest::newRow("registered box") << mensagemCaixa(QStringLiteral("000100101"), kPrimeira)
                                    << QStringLiteral("Gerado Lote Entrada") << false;
    // Its record has no line: it must still be found as the line's last.
    QTest::newRow("unknown pre-label") << mensagemCaixa(QStringLiteral("000100101"), 999999999)
                                       << QStringLiteral("ERROR_0004") << false;
    // The run ends on it without a reply; its record is the failure's.
    QTest::newRow("failure that ends the run") << mensagemCaixa(QStringLiteral("000100101"), kPrimeira)
                                               << QStringLiteral("ERROR_9999") << true;
}

void TestUltimoTextoProcesso::textoReenviadoAoNovoProcesso()
{
    QFETCH(QString, texto);
    QFETCH(QString, desfecho);
    QFETCH(bool, recusarRegistro);

    BancoTeste banco;
    if (banco.noServidor())
        QSKIP("station-host is given a stand-in database folder");
    const QString pastaBanco = prepararLinha(banco);
    if (recusarRegistro)
        recusarRegistroDaCaixa(banco, kPrimeira);
    auto registros = [&banco](const QString& stringPlc) {
        QStringList desfechos;
        for (const QVariantList& l : banco.sql(QStringLiteral("SELECT MENSAGEM_ERRO FROM KORVA_PCP.PRODUCAO_AUTOMATICA "
                                                              "WHERE STRING_PLC = ? ORDER BY ID_PRODUCAO_AUTOMATICA"),
                                               {stringPlc}))
            desfechos << l.value(0).toString();
        return desfechos;
    };
    const int caixasAntes = contarCaixas(banco);

    // The first process takes the text; the controller is gone before the reply.
    std::unique_ptr<QProcess> primeiro = iniciarEstacao(pastaBanco, QStringLiteral("primeiro"));
    QVERIFY(enviarEPartir(texto));
    QTRY_COMPARE_WITH_TIMEOUT(registros(texto).size(), 1, 60000);
    primeiro->kill();
    QVERIFY(primeiro->waitForFinished(10000));
    QCOMPARE(primeiro->exitStatus(), QProcess::CrashExit);
    const QString registro = registros(texto).first();
    QVERIFY2(registro.startsWith(desfecho), qPrintable(registro));
    const QString respostaDoRegistro = registro == QLatin1String("Gerado Lote Entrada")
                                           ? QStringLiteral("200: Transação OK")
                                           : QStringLiteral("400: ") + registro;

    // The process started in its place answers the text sent again as its
    // record says, and records nothing more for it.
    std::unique_ptr<QProcess> segundo = iniciarEstacao(pastaBanco, QStringLiteral("segundo"));
    std::unique_ptr<QTcpSocket> conexao = conectar();
    QVERIFY(conexao);
    conexao->write(texto.toLatin1() + "\r\n");
    QCOMPARE(lerResposta(*conexao), respostaDoRegistro);
    QCOMPARE(registros(texto), QStringList{registro});
    const int caixasDepois = contarCaixas(banco);
    QCOMPARE(caixasDepois - caixasAntes, registro == QLatin1String("Gerado Lote Entrada") ? 1 : 0);

    // A new text is taken as always.
    const QString seguinte = mensagemCaixa(QStringLiteral("000100101"), kPrimeira + 1);
    conexao->write(seguinte.toLatin1() + "\r\n");
    QCOMPARE(lerResposta(*conexao), QStringLiteral("200: Transação OK"));
    QCOMPARE(registros(seguinte), QStringList{QStringLiteral("Gerado Lote Entrada")});
    QCOMPARE(contarCaixas(banco), caixasDepois + 1);

    segundo->kill();
    segundo->waitForFinished(10000);
}

void TestUltimoTextoProcesso::falhaReenviadaNaMesmaJanela_data()
{
    QTest::addColumn<bool>("registroGravado");
    QTest::newRow("failure recorded") << true;
    // Another program holds the records' schema past the busy time-out.
    QTest::newRow("failure not recorded") << false;
}

void TestUltimoTextoProcesso::falhaReenviadaNaMesmaJanela()
{
    QFETCH(bool, registroGravado);
    EstacaoTeste estacao;
    if (!registroGravado && estacao.banco().noServidor())
        QSKIP("the schema is locked through the stand-in's file");
    JanelaTeste& janela = estacao.abrirJanela();
    auto iniciar = [&janela]() -> quint16 {
        janela.automatizar(kLinha, QDate(), true);
        QTcpServer* servidor = nullptr;
        [&] {
            QTRY_VERIFY(janela.ThreadAtual() && janela.ThreadAtual()->componentes.ssServerAutomatizacao
                        && janela.ThreadAtual()->componentes.ssServerAutomatizacao->isListening());
            servidor = janela.ThreadAtual()->componentes.ssServerAutomatizacao;
        }();
        return servidor ? servidor->serverPort() : 0;
    };
    // A box whose registration the database refuses ends the run.
    recusarRegistroDaCaixa(estacao.banco(), 3001);
    const QByteArray texto = mensagemCaixa(QStringLiteral("000100101"), 3001).toLatin1();
    const QString filtro = QStringLiteral("STRING_PLC = '%1'").arg(QString::fromLatin1(texto));

    const QString nomeTrava = QStringLiteral("trava-falha");
    if (!registroGravado) {
        QSqlDatabase trava = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nomeTrava);
        trava.setDatabaseName(QDir(estacao.banco().pastaBanco()).filePath(QStringLiteral("KORVA_PCP.sqlite")));
        QVERIFY(trava.open());
        QVERIFY(QSqlQuery(trava).exec(QStringLiteral("BEGIN EXCLUSIVE")));
    }
    {
        Controlador controlador;
        QVERIFY(controlador.conectar(iniciar()));
        controlador.socket.write(texto + "\r\n");
        QTRY_VERIFY_WITH_TIMEOUT(estacao.execucoesLiberadas(), 30000);
        QCOMPARE(controlador.lerRespostas(), QByteArray());
    }
    if (!registroGravado) {
        QVERIFY(QSqlQuery(QSqlDatabase::database(nomeTrava)).exec(QStringLiteral("COMMIT")));
        QSqlDatabase::removeDatabase(nomeTrava);
        QCOMPARE(estacao.contarRegistros(filtro), 0);
        // Taken again, the text gets its one record (and ends this run too).
        Controlador controlador;
        QVERIFY(controlador.conectar(iniciar()));
        controlador.socket.write(texto + "\r\n");
        QTRY_VERIFY_WITH_TIMEOUT(estacao.execucoesLiberadas(), 30000);
        QCOMPARE(controlador.lerRespostas(), QByteArray());
    }
    QCOMPARE(estacao.contarRegistros(filtro), 1);
    const QString registro = estacao.banco()
                                 .sql(QStringLiteral("SELECT MENSAGEM_ERRO FROM KORVA_PCP.PRODUCAO_AUTOMATICA WHERE ")
                                      + filtro)
                                 .value(0)
                                 .value(0)
                                 .toString();
    QVERIFY2(registro.startsWith(QLatin1String("ERROR_9999")), qPrintable(registro));

    // The next run answers the text sent again with the failure, once.
    Controlador controlador;
    QVERIFY(controlador.conectar(iniciar()));
    controlador.socket.write(texto + "\r\n");
    const QByteArray esperada = (QStringLiteral("400: ") + registro).toLatin1();
    QTRY_COMPARE(controlador.lerRespostas(), esperada);
    QTest::qWait(200);
    QCOMPARE(controlador.lerRespostas(), esperada);
    QCOMPARE(estacao.contarRegistros(filtro), 1);
    janela.pararEstacao();
    QTRY_VERIFY_WITH_TIMEOUT(estacao.execucoesLiberadas(), 10000);
}

void TestUltimoTextoProcesso::mortaEntreCaixaERegistro()
{
    BancoTeste banco;
    if (banco.noServidor())
        QSKIP("station-host is given a stand-in database folder");
    const QString pastaBanco = prepararLinha(banco);
    const QString texto = mensagemCaixa(QStringLiteral("000100101"), kPrimeira);
    const int caixasAntes = contarCaixas(banco);
    // The box's record is held up once its box row is written: its insert
    // counts rows for as long as the process lives.
    banco.sql(QStringLiteral("CREATE TABLE KORVA_PCP.ESPERA (X INTEGER)"));
    banco.sql(QStringLiteral("WITH RECURSIVE N(X) AS (SELECT 1 UNION ALL SELECT X + 1 FROM N WHERE X < 2000) "
                             "INSERT INTO KORVA_PCP.ESPERA SELECT X FROM N"));
    banco.sql(QStringLiteral("CREATE TRIGGER KORVA_PCP.ESPERA_REGISTRO BEFORE INSERT ON PRODUCAO_AUTOMATICA "
                             "WHEN NEW.MENSAGEM_ERRO = 'Gerado Lote Entrada' BEGIN "
                             "SELECT COUNT(*) FROM ESPERA A, ESPERA B, ESPERA C, ESPERA D; END"));

    std::unique_ptr<QProcess> primeiro = iniciarEstacao(pastaBanco, QStringLiteral("primeiro"));
    QVERIFY(enviarEPartir(texto));
    // The station is inside the record's insert when it has held the write
    // lock for a second on end (a box's other statements take milliseconds).
    {
        const QString nome = QStringLiteral("sonda");
        QSqlDatabase sonda = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nome);
        sonda.setDatabaseName(QDir(pastaBanco).filePath(QStringLiteral("KORVA_PCP.sqlite")));
        sonda.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
        QVERIFY(sonda.open());
        int ocupada = 0;
        QElapsedTimer prazo;
        prazo.start();
        while (ocupada < 5 && prazo.elapsed() < 60000) {
            QSqlQuery q(sonda);
            if (q.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
                q.exec(QStringLiteral("ROLLBACK"));
                ocupada = 0;
            } else {
                ++ocupada;
            }
            QTest::qWait(200);
        }
        sonda.close();
        sonda = QSqlDatabase();
        QSqlDatabase::removeDatabase(nome);
        QCOMPARE(ocupada, 5);
    }
    primeiro->kill();
    QVERIFY(primeiro->waitForFinished(10000));
    banco.sql(QStringLiteral("DROP TRIGGER KORVA_PCP.ESPERA_REGISTRO"));
    // Nothing of the box stays: no box row without its record.
    QCOMPARE(contarCaixas(banco), caixasAntes);

    // The text sent again to the process started in its place is one box.
    std::unique_ptr<QProcess> segundo = iniciarEstacao(pastaBanco, QStringLiteral("segundo"));
    std::unique_ptr<QTcpSocket> conexao = conectar();
    QVERIFY(conexao);
    conexao->write(texto.toLatin1() + "\r\n");
    QCOMPARE(lerResposta(*conexao), QStringLiteral("200: Transação OK"));
    const QList<QVariantList> registros =
        banco.sql(QStringLiteral("SELECT MENSAGEM_ERRO, ID_LOTE_ENTRADA FROM KORVA_PCP.PRODUCAO_AUTOMATICA WHERE STRING_PLC = ?"),
                  {texto});
    QCOMPARE(registros.size(), 1);
    QCOMPARE(registros.first().value(0).toString(), QStringLiteral("Gerado Lote Entrada"));
    QCOMPARE(contarCaixas(banco), caixasAntes + 1);
    QCOMPARE(banco.sql(QStringLiteral("SELECT COUNT(*) FROM KORVA_PCP.LOTE_ENTRADA WHERE ID_LOTE_ENTRADA = ?"),
                       {registros.first().value(1)})
                 .value(0)
                 .value(0)
                 .toInt(),
             1);
    segundo->kill();
    segundo->waitForFinished(10000);
}

void TestUltimoTextoProcesso::falhaEntreCaixaERegistro_data()
{
    QTest::addColumn<QString>("causa");
    // The record's insert fails once the box row is written.
    QTest::newRow("record refused") << QStringLiteral("falha");
    // Another program holds the records' schema from before the box until
    // past the busy time-out.
    QTest::newRow("database locked across the box") << QStringLiteral("trava");
}

void TestUltimoTextoProcesso::falhaEntreCaixaERegistro()
{
    QFETCH(QString, causa);
    EstacaoTeste estacao;
    if (estacao.banco().noServidor())
        QSKIP("the failure is set up through the stand-in's files");
    BancoTeste& banco = estacao.banco();
    JanelaTeste& janela = estacao.abrirJanela();
    const QByteArray texto = mensagemCaixa(QStringLiteral("000100101"), 3001).toLatin1();
    const QString filtro = QStringLiteral("STRING_PLC = '%1'").arg(QString::fromLatin1(texto));

    const quint16 porta = estacao.iniciarLinhaVeltrisca(janela);
    QVERIFY(porta);
    Controlador controlador;
    QVERIFY(controlador.conectar(porta));
    // A box first: the run has opened its connection and read what it reads
    // once before the database is disturbed.
    QCOMPARE(controlador.enviarCaixa("000100202000000300241D04%18420g\r\n"), kTransacaoOk);
    const int caixasAntes = contarCaixas(banco);

    const QString nomeTrava = QStringLiteral("trava-caixa");
    QElapsedTimer travada;
    if (causa == QLatin1String("falha")) {
        banco.sql(QStringLiteral("CREATE TRIGGER KORVA_PCP.RECUSA_REGISTRO BEFORE INSERT ON PRODUCAO_AUTOMATICA "
                                 "WHEN NEW.MENSAGEM_ERRO = 'Gerado Lote Entrada' BEGIN "
                                 "SELECT RAISE(ABORT, 'registro recusado'); END"));
    } else {
        QSqlDatabase trava = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nomeTrava);
        trava.setDatabaseName(QDir(banco.pastaBanco()).filePath(QStringLiteral("KORVA_PCP.sqlite")));
        QVERIFY(trava.open());
        QVERIFY(QSqlQuery(trava).exec(QStringLiteral("BEGIN EXCLUSIVE")));
        travada.start();
    }
    controlador.respostas.clear();
    controlador.socket.write(texto + "\r\n");
    if (causa == QLatin1String("trava")) {
        // Past the station's busy time-out (10 s), then let go.
        QTest::qWait(qMax<qint64>(0, 13000 - travada.elapsed()));
        QVERIFY(QSqlQuery(QSqlDatabase::database(nomeTrava)).exec(QStringLiteral("COMMIT")));
        QSqlDatabase::removeDatabase(nomeTrava);
    }
    // The run ends on the failure (no reply then) with its one record.
    QTRY_VERIFY_WITH_TIMEOUT(estacao.execucoesLiberadas(), 30000);
    QCOMPARE(controlador.lerRespostas(), QByteArray());
    QCOMPARE(estacao.contarRegistros(filtro), 1);
    const QVariantList registro =
        banco.sql(QStringLiteral("SELECT MENSAGEM_ERRO, ID_LOTE_ENTRADA FROM KORVA_PCP.PRODUCAO_AUTOMATICA WHERE ") + filtro)
            .value(0);
    QVERIFY2(registro.value(0).toString().startsWith(QLatin1String("ERROR_9999")), qPrintable(registro.value(0).toString()));
    // No half-written box: no box row, and the record points at none.
    QVERIFY(registro.value(1).isNull());
    QCOMPARE(contarCaixas(banco), caixasAntes);
}

// A database another program holds past the busy time-out ends the run: the
// window says why, and with the restart after failures on, the station starts
// again by itself once the pause is over; the box the controller sends again
// is taken once, nothing is lost or doubled.
void TestUltimoTextoProcesso::reinicioAutomaticoAposTrava()
{
    EstacaoTeste estacao;
    if (estacao.banco().noServidor())
        QSKIP("the schema is locked through the stand-in's file");
    QSettings(qEnvironmentVariable("KORVA_STATION_SETTINGS"), QSettings::IniFormat)
        .setValue(QStringLiteral("station/restart_after_failure"), true);
    JanelaTeste& janela = estacao.abrirJanela();
    const quint16 porta = estacao.iniciarLinhaVeltrisca(janela);
    QVERIFY(porta != 0);
    const QByteArray texto = mensagemCaixa(QStringLiteral("000100101"), 3001).toLatin1();
    const QString filtro = QStringLiteral("ID_PRE_ETIQUETA = 3001");

    const QString nomeTrava = QStringLiteral("trava-reinicio");
    {
        QSqlDatabase trava = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nomeTrava);
        trava.setDatabaseName(QDir(estacao.banco().pastaBanco()).filePath(QStringLiteral("KORVA_PCP.sqlite")));
        QVERIFY(trava.open());
        QVERIFY(QSqlQuery(trava).exec(QStringLiteral("BEGIN EXCLUSIVE")));
        Controlador controlador;
        QVERIFY(controlador.conectar(porta));
        controlador.socket.write(texto + "\r\n");
        QTRY_VERIFY_WITH_TIMEOUT(janela.edtprogresso->text().startsWith(QStringLiteral("Parado: ERROR_9999")), 40000);
        QVERIFY2(janela.edtprogresso->text().contains(QLatin1String("locked")), qPrintable(janela.edtprogresso->text()));
        QVERIFY(janela.TimerReinicio->isActive());
        QVERIFY(QSqlQuery(trava).exec(QStringLiteral("COMMIT")));
        trava.close();
    }
    QSqlDatabase::removeDatabase(nomeTrava);
    QCOMPARE(estacao.contarRegistros(filtro), 0);

    // Started again by itself: the box sent again is registered, once.
    QTRY_VERIFY_WITH_TIMEOUT(janela.btnInicio->text() == QLatin1String("Parar") && janela.ThreadAtual()
                                 && janela.ThreadAtual()->componentes.ssServerAutomatizacao
                                 && janela.ThreadAtual()->componentes.ssServerAutomatizacao->isListening(),
                             15000);
    Controlador controlador;
    QVERIFY(controlador.conectar(janela.ThreadAtual()->componentes.ssServerAutomatizacao->serverPort()));
    QCOMPARE(controlador.enviarCaixa(texto + "\r\n"), kTransacaoOk);
    QCOMPARE(estacao.contarRegistros(filtro), 1);
    QCOMPARE(estacao.contarRegistros(filtro + QStringLiteral(" AND MENSAGEM_ERRO = 'Gerado Lote Entrada'")), 1);
    QVERIFY(estacao.pararEstacao());
}

QTEST_MAIN(TestUltimoTextoProcesso)
#include "tst_UltimoTextoProcesso.moc"
