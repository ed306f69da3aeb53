#include "CaixasLinha.h"
#include "EstacaoTeste.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

// A Quelmark line end to end: the station connects to the controller, which
// pushes its texts; "NO LEIDO" becomes an error record, a repeated text is
// not taken twice.
class TestLinhaQuelmark : public QObject {
    Q_OBJECT
private slots:
    void init() { m_estacao = std::make_unique<EstacaoTeste>(); }
    void cleanup() { m_estacao.reset(); }
    void textosDoControlador();

private:
    std::unique_ptr<EstacaoTeste> m_estacao;
};

void TestLinhaQuelmark::textosDoControlador()
{
    QTcpServer controlador;
    QVERIFY(controlador.listen(QHostAddress::LocalHost, 0));
    m_estacao->usarControladorQuelmark(controlador.serverPort());
    const int naoLidosAntes = m_estacao->contarRegistros(QStringLiteral("MENSAGEM_ERRO LIKE 'ERROR_0023%'"));

    JanelaTeste& janela = m_estacao->abrirJanela();
    janela.automatizar(2, QDate(), true);
    QTRY_VERIFY(controlador.hasPendingConnections());
    std::unique_ptr<QTcpSocket> estacao(controlador.nextPendingConnection());
    QVERIFY(estacao);
    auto enviar = [&](const QString& texto) {
        estacao->write((texto + QStringLiteral("\r\n")).toLatin1());
        estacao->flush();
    };

    enviar(textoQuelmark(QStringLiteral("0000001"), 100101, 1, 12340));
    QTRY_COMPARE(janela.caixasProcessadas(), 1);

    const QString naoLido = textoQuelmarkNaoLido(100101, 1, 12340);
    enviar(naoLido);
    QTRY_COMPARE(m_estacao->contarRegistros(QStringLiteral("MENSAGEM_ERRO LIKE 'ERROR_0023%'")), naoLidosAntes + 1);
    // The same text again is the same box; the next box is taken. (Each text
    // is let through before the next: two texts in one read arrive joined.)
    const quint64 antes = janela.quadroCaixas.Geracao();
    enviar(naoLido);
    QTRY_VERIFY(janela.quadroCaixas.Geracao() > antes);
    enviar(textoQuelmark(QStringLiteral("0000002"), 100101, 1, 12340));
    QTRY_COMPARE(janela.caixasProcessadas(), 3);
    QCOMPARE(m_estacao->contarRegistros(QStringLiteral("MENSAGEM_ERRO LIKE 'ERROR_0023%'")), naoLidosAntes + 1);

    janela.pararEstacao();
    QTRY_VERIFY_WITH_TIMEOUT(m_estacao->execucoesLiberadas(), 10000);
    QVERIFY(m_estacao->erros.isEmpty());
}

QTEST_MAIN(TestLinhaQuelmark)
#include "tst_LinhaQuelmark.moc"
