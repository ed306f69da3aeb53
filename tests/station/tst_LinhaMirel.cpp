#include "CaixasLinha.h"
#include "ErrosLeitura.h"
#include "EstacaoTeste.h"
#include "StandIn.h"
#include "PlcEmThread.h"
#include "PortaFifo.h"

#include <QFile>
#include <QLineEdit>
#include <QMutex>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

// A Mirel line end to end: the run reaches the PLC simulator through the
// OPC client library beside this program.
class TestLinhaMirel : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { qputenv("WTCLIENT_TIMEOUT_MS", "2000"); }
    void init()
    {
        m_estacao = std::make_unique<EstacaoTeste>();
        // Mid-morning of the day the demo's orders are programmed for, even
        // when the tests run before the production day starts.
        QSqlDatabase conexao = m_estacao->banco().conexaoHost();
        platform::standin::pinClock(conexao, QDateTime(QDate::currentDate(), QTime(10, 0)));
    }
    void cleanup() { m_estacao.reset(); }
    void caixasComHandshake();
    void servidorRecusado();
    void falhaDeLeituraGravadaUmaVez();
    void caixaRegistradaECaixaRecusada();

private:
    static void apontarPara(const PlcEmThread& plc)
    {
        qputenv("WTCLIENT_SERVERS", QStringLiteral("Mirel.OPC.1=127.0.0.1:%1").arg(plc.porta()).toLatin1());
    }
    static QVariant tag(PlcEmThread& plc, const QString& nome)
    {
        return plc.executar([&](ServidorTagsPlc& s, RoteiroCaixasPlc&) { return s.valor(nome); });
    }

    std::unique_ptr<EstacaoTeste> m_estacao;
};

void TestLinhaMirel::caixasComHandshake()
{
    PlcEmThread plc;
    apontarPara(plc);
    plc.executar([](ServidorTagsPlc&, RoteiroCaixasPlc& r) {
        r.adicionarCaixas({mensagemCaixa(100101, 1, 1, 20150), mensagemCaixa(100101, 2, 1, 20150)});
        r.iniciar();
    });

    JanelaTeste& janela = m_estacao->abrirJanela();
    janela.automatizar(1, QDate(), true);
    // Each box is taken once: ready, read, busy, ready again.
    QTRY_COMPARE_WITH_TIMEOUT(janela.caixasProcessadas(), 2, 20000);
    QTRY_COMPARE(tag(plc, QStringLiteral("MESA.PRONTO")).toString(), QStringLiteral("1"));
    QCOMPARE(janela.caixasProcessadas(), 2);
    // Both boxes are valid: each is registered with its own record.
    QCOMPARE(m_estacao->contarRegistros(QStringLiteral("ID_PRODUCAO_AUTOMATICA > 7")), 2);
    QCOMPARE(m_estacao->contarRegistros(QStringLiteral("ID_PRODUCAO_AUTOMATICA > 7 AND MENSAGEM_ERRO = "
                                                       "'Gerado Lote Entrada' AND ID_LOTE_ENTRADA IS NOT NULL")),
             2);

    janela.pararEstacao();
    QTRY_VERIFY_WITH_TIMEOUT(m_estacao->execucoesLiberadas(), 10000);
    // Stopping tells the PLC the station is no longer ready.
    QTRY_COMPARE(tag(plc, QStringLiteral("MESA.PRONTO")).toString(), QStringLiteral("0"));
    QVERIFY(m_estacao->avisos.isEmpty());
    QVERIFY(m_estacao->erros.isEmpty());
}

void TestLinhaMirel::servidorRecusado()
{
    PlcEmThread plc;
    apontarPara(plc);
    plc.executar([](ServidorTagsPlc& s, RoteiroCaixasPlc&) { s.recusarConexoes(true); });
    const int registrosAntes = m_estacao->contarRegistros();

    JanelaTeste& janela = m_estacao->abrirJanela();
    janela.automatizar(1, QDate(), true);
    QTRY_COMPARE_WITH_TIMEOUT(m_estacao->avisosCom(QStringLiteral("ERROR_9995")).size(), 1, 10000);
    // No item is registered without a server, so no 9996 record follows.
    QCOMPARE(m_estacao->contarRegistros(), registrosAntes);

    // The station ends stopped, with no periodic restart to bring the
    // warning back: the operator starts again.
    QCOMPARE(janela.btnInicio->text(), QStringLiteral("Iniciar"));
    QVERIFY(!janela.TimerThread->isActive());
    QTRY_VERIFY_WITH_TIMEOUT(m_estacao->execucoesLiberadas(), 10000);
    QCOMPARE(janela.edtprogresso->text(), QStringLiteral("Parado"));
    QCOMPARE(janela.btnInicio->text(), QStringLiteral("Iniciar"));
    QCOMPARE(m_estacao->contarRegistros(), registrosAntes);
    QCOMPARE(m_estacao->avisosCom(QStringLiteral("ERROR_9995")).size(), 1);
}

void TestLinhaMirel::falhaDeLeituraGravadaUmaVez()
{
    // The PLC holds a box whose second data tag is not a character code.
    PlcEmThread plc;
    apontarPara(plc);
    plc.executar([](ServidorTagsPlc& s, RoteiroCaixasPlc& r) {
        s.definirTag(r.nomes().dado(0), 48);
        s.definirTag(r.nomes().dado(1), QStringLiteral("abc"));
        s.definirTag(r.nomes().identificador, 1);
    });
    const QString filtro = QStringLiteral("MENSAGEM_ERRO LIKE 'ERROR_9997%'");
    const int antes = m_estacao->contarRegistros(filtro);

    JanelaTeste& janela = m_estacao->abrirJanela();
    janela.automatizar(1, QDate(), true);
    QTRY_COMPARE_WITH_TIMEOUT(m_estacao->contarRegistros(filtro), antes + 1, 10000);
    // Read again and again while the PLC holds it, it is recorded once...
    QTest::qWait(1500);
    QCOMPARE(m_estacao->contarRegistros(filtro), antes + 1);
    // ...until the values read change.
    plc.executar([](ServidorTagsPlc& s, RoteiroCaixasPlc& r) { s.definirTag(r.nomes().dado(1), QStringLiteral("xyz")); });
    QTRY_COMPARE_WITH_TIMEOUT(m_estacao->contarRegistros(filtro), antes + 2, 10000);
    QTest::qWait(500);
    QCOMPARE(m_estacao->contarRegistros(filtro), antes + 2);

    janela.pararEstacao();
    QTRY_VERIFY_WITH_TIMEOUT(m_estacao->execucoesLiberadas(), 10000);
    QVERIFY(m_estacao->erros.isEmpty());
}

void TestLinhaMirel::caixaRegistradaECaixaRecusada()
{
    // A good box of line 1's pre-label 3 and an over-weight one of pre-label 4.
    // The writes of the ready tag, kept past the simulator's end.
    QStringList escritasPronto;
    QMutex trava;
    PlcEmThread plc;
    apontarPara(plc);
    plc.executar([&](ServidorTagsPlc& s, RoteiroCaixasPlc& r) {
        QObject::connect(&s, &ServidorTagsPlc::tagEscrita, &s, [&](const QString& nome, const QVariant& valor) {
            if (nome == QLatin1String("MESA.PRONTO")) {
                const QMutexLocker bloqueio(&trava);
                escritasPronto << valor.toString();
            }
        });
        r.adicionarCaixas({mensagemCaixa(100101, 3, 1, 20150), mensagemCaixa(100101, 4, 1, 90000)});
        r.iniciar();
    });
    BancoTeste& banco = m_estacao->banco();
    // The printer port is a pipe that keeps every label, the error label too.
    PortaFifo impressora(m_estacao->pastaTemporaria() + QStringLiteral("/impressora-fifo"));
    banco.sql(QStringLiteral("UPDATE KORVA_PCP.PARAMETRO_BALANCA SET PORTA_IMPRESSORA_1 = ?"), {impressora.caminho()});
    const int lotesAntes = banco.sql(QStringLiteral("SELECT COUNT(*) FROM KORVA_PCP.LOTE_ENTRADA")).value(0).value(0).toInt();

    JanelaTeste& janela = m_estacao->abrirJanela();
    janela.automatizar(1, QDate(), true);
    QTRY_COMPARE_WITH_TIMEOUT(janela.caixasProcessadas(), 2, 20000);
    QTRY_COMPARE(tag(plc, QStringLiteral("MESA.PRONTO")).toString(), QStringLiteral("1"));

    const QList<QVariantList> registros = banco.sql(QStringLiteral(
        "SELECT ID_PRE_ETIQUETA, MENSAGEM_ERRO, ID_LOTE_ENTRADA FROM KORVA_PCP.PRODUCAO_AUTOMATICA "
        "WHERE ID_PRE_ETIQUETA IN (3, 4) ORDER BY ID_PRODUCAO_AUTOMATICA"));
    QCOMPARE(registros.size(), 2);
    QCOMPARE(registros[0][1].toString(), QStringLiteral("Gerado Lote Entrada"));
    QVERIFY(!registros[0][2].isNull());
    QCOMPARE(registros[1][1].toString(), erros::ERROR_0009);
    QVERIFY(registros[1][2].isNull());
    QCOMPARE(banco.sql(QStringLiteral("SELECT COUNT(*) FROM KORVA_PCP.LOTE_ENTRADA")).value(0).value(0).toInt(),
             lotesAntes + 1);
    // The box label reached the printer port with the box's number.
    const QString numero = banco.sql(QStringLiteral("SELECT NUMERO_CAIXA FROM KORVA_PCP.LOTE_ENTRADA WHERE ID_LOTE_ENTRADA = ?"),
                                     {registros[0][2]}).value(0).value(0).toString();
    // The box label with the box's number, and the error label of the refused box.
    QTRY_COMPARE_WITH_TIMEOUT(impressora.etiquetas().size(), 2, 15000);
    QVERIFY(impressora.etiquetas().at(0).contains(QStringLiteral("^FD") + numero + QStringLiteral("^FS")));
    QVERIFY(impressora.etiquetas().at(1).contains(QStringLiteral("CAIXA REJEITADA")));

    janela.pararEstacao();
    QTRY_VERIFY_WITH_TIMEOUT(m_estacao->execucoesLiberadas(), 10000);
    // Ready, then busy and ready again for each box, then not ready at the stop.
    const QMutexLocker bloqueio(&trava);
    QCOMPARE(escritasPronto.join(QString()), QStringLiteral("101010"));
    QVERIFY(m_estacao->erros.isEmpty());
}

QTEST_MAIN(TestLinhaMirel)
#include "tst_LinhaMirel.moc"
