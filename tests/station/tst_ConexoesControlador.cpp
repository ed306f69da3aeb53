#include "EstacaoTeste.h"
#include "ErrosLeitura.h"

#include <QSettings>
#include <QTcpServer>
#include <QtTest>

// The controller server of a Veltrisca line under connections a plant's
// network may bring: a flood on one connection, more connections than the
// station keeps, a peer that is not one of the line's controllers.
namespace {

// A box message of line 3's paleta on pre-label `id`.
QByteArray caixa(int id)
{
    return QByteArray("000100101") + QByteArray::number(id).rightJustified(10, '0') + "11D01%20150g";
}

void configurar(const QString& chave, const QVariant& valor)
{
    QSettings ajustes(qEnvironmentVariable("KORVA_STATION_SETTINGS"), QSettings::IniFormat);
    ajustes.setValue(QStringLiteral("station/") + chave, valor);
}

} // namespace

class TestConexoesControlador : public QObject {
    Q_OBJECT
private slots:
    void init() { m_estacao = std::make_unique<EstacaoTeste>(); }
    void cleanup() { m_estacao.reset(); }
    void enxurradaLimitadaEVezDeCadaConexao();
    void conexoesAlemDoLimite();
    void enderecoNaoPermitido();

private:
    std::unique_ptr<EstacaoTeste> m_estacao;
};

void TestConexoesControlador::enxurradaLimitadaEVezDeCadaConexao()
{
    configurar(QStringLiteral("controller_queue_texts"), 4);
    JanelaTeste& janela = m_estacao->abrirJanela();
    const quint16 porta = m_estacao->iniciarLinhaVeltrisca(janela);
    QVERIFY(porta != 0);
    Controlador enxurrada, linha;
    QVERIFY(enxurrada.conectar(porta));
    QVERIFY(linha.conectar(porta));

    // 500 texts of unknown pre-labels in one burst, then the line's box on
    // its own connection: the box is taken within a turn or two, and the
    // burst beyond its connection's share is dropped.
    QByteArray rajada;
    for (int n = 0; n < 500; ++n)
        rajada += caixa(900000 + n) + "\r\n";
    enxurrada.socket.write(rajada);
    QTRY_VERIFY(!enxurrada.lerRespostas().isEmpty());
    QCOMPARE(linha.enviarCaixa(caixa(3001)), kTransacaoOk);
    QTest::qWait(500);
    const qsizetype respondidas = enxurrada.lerRespostas().count("400: ");
    QVERIFY2(respondidas <= 4 + 2, qPrintable(QString::number(respondidas)));
    QCOMPARE(janela.caixasProcessadas(), int(respondidas) + 1);
    QVERIFY(m_estacao->pararEstacao());
    QVERIFY(m_estacao->erros.isEmpty());
}

void TestConexoesControlador::conexoesAlemDoLimite()
{
    configurar(QStringLiteral("controller_max_connections"), 2);
    JanelaTeste& janela = m_estacao->abrirJanela();
    const quint16 porta = m_estacao->iniciarLinhaVeltrisca(janela);
    QVERIFY(porta != 0);
    Controlador antiga, ativa, nova;
    QVERIFY(antiga.conectar(porta));
    QTest::qWait(50);
    QVERIFY(ativa.conectar(porta));
    QCOMPARE(ativa.enviarCaixa(caixa(3001)), kTransacaoOk);

    // A third connection: the one idle longest is closed, the others work.
    QVERIFY(nova.conectar(porta));
    QTRY_COMPARE(antiga.socket.state(), QAbstractSocket::UnconnectedState);
    QCOMPARE(nova.enviarCaixa(caixa(3002)), kTransacaoOk);
    QCOMPARE(ativa.enviarCaixa(caixa(3003)), kTransacaoOk);
    QVERIFY(m_estacao->pararEstacao());
    QVERIFY(m_estacao->erros.isEmpty());
}

void TestConexoesControlador::enderecoNaoPermitido()
{
    configurar(QStringLiteral("controller_allowed_peers"), QStringLiteral("10.9.8.7, 10.9.8.6"));
    configurar(QStringLiteral("controller_listen_address"), QStringLiteral("127.0.0.1"));
    JanelaTeste& janela = m_estacao->abrirJanela();
    const quint16 porta = m_estacao->iniciarLinhaVeltrisca(janela);
    QVERIFY(porta != 0);
    QCOMPARE(janela.ThreadAtual()->componentes.ssServerAutomatizacao->serverAddress(), QHostAddress(QHostAddress::LocalHost));
    const int registros = m_estacao->contarRegistros();

    // This machine is not one of the line's controllers: closed, nothing taken.
    for (int tentativa = 0; tentativa < 3; ++tentativa) {
        Controlador intruso;
        QVERIFY(intruso.conectar(porta));
        intruso.socket.write(caixa(3001) + "\r\n");
        QTRY_COMPARE(intruso.socket.state(), QAbstractSocket::UnconnectedState);
        QCOMPARE(intruso.lerRespostas(), QByteArray());
    }
    QTest::qWait(200);
    QCOMPARE(m_estacao->contarRegistros(), registros);
    QCOMPARE(janela.caixasProcessadas(), 0);
    QVERIFY(m_estacao->pararEstacao());
}

QTEST_MAIN(TestConexoesControlador)
#include "tst_ConexoesControlador.moc"
