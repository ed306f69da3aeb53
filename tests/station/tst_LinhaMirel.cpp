#include "CaixasLinha.h"
#include "EstacaoTeste.h"
#include "PlcEmThread.h"

#include <QtTest>

// A Mirel line end to end: the run reaches the PLC simulator through the
// OPC client library beside this program.
class TestLinhaMirel : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { qputenv("WTCLIENT_TIMEOUT_MS", "2000"); }
    void init() { m_estacao = std::make_unique<EstacaoTeste>(); }
    void cleanup() { m_estacao.reset(); }
    void caixasComHandshake();
    void servidorRecusado();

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
        r.adicionarCaixas({mensagemCaixa(123, 1, 1, 12340), mensagemCaixa(123, 2, 1, 12340)});
        r.iniciar();
    });

    JanelaTeste& janela = m_estacao->abrirJanela();
    janela.automatizar(1, QDate(), true);
    // Each box is taken once: ready, read, busy, ready again.
    QTRY_COMPARE_WITH_TIMEOUT(janela.caixasProcessadas(), 2, 20000);
    QTRY_COMPARE(tag(plc, QStringLiteral("MESA.PRONTO")).toString(), QStringLiteral("1"));
    QCOMPARE(janela.caixasProcessadas(), 2);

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

    janela.pararEstacao();
    QTRY_VERIFY_WITH_TIMEOUT(m_estacao->execucoesLiberadas(), 10000);
    QCOMPARE(m_estacao->contarRegistros(), registrosAntes);
}

QTEST_MAIN(TestLinhaMirel)
#include "tst_LinhaMirel.moc"
