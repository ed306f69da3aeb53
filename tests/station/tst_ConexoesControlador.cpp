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

// A run whose checks take 20 ms a box, as on a loaded database: a burst's
// texts wait long enough for the order they are taken in to show.
class ValidacaoDemorada : public TThreadLeitura {
public:
    explicit ValidacaoDemorada(JanelaTeste& janela) : TThreadLeitura(janela, janela.edtprogresso) {}

protected:
    void ValidarCaixa() override
    {
        QThread::msleep(20);
        TThreadLeitura::ValidarCaixa();
    }
};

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
    configurar(QStringLiteral("controller_queue_texts"), 100);
    JanelaTeste& janela = m_estacao->abrirJanela();
    janela.fabrica = [](JanelaTeste& j) { return std::make_unique<ValidacaoDemorada>(j); };
    const quint16 porta = m_estacao->iniciarLinhaVeltrisca(janela);
    QVERIFY(porta != 0);
    Controlador enxurrada, linha;
    QVERIFY(enxurrada.conectar(porta));
    QVERIFY(linha.conectar(porta));

    // 500 texts of unknown pre-labels in one burst: at most the connection's
    // share waits, the rest is dropped.
    QByteArray rajada;
    for (int n = 0; n < 500; ++n)
        rajada += caixa(900000 + n) + "\r\n";
    enxurrada.socket.write(rajada);
    QTRY_VERIFY(!enxurrada.lerRespostas().isEmpty());

    // The line's box on its own connection is taken in its turn, while the
    // burst's texts still wait, not behind them.
    QCOMPARE(linha.enviarCaixa(caixa(3001)), kTransacaoOk);

    // The burst ends with no more than its share answered.
    qsizetype respondidas = 0;
    QTRY_VERIFY_WITH_TIMEOUT(([&] {
                                 const qsizetype agora = enxurrada.lerRespostas().count("400: ");
                                 const bool parado = agora == respondidas;
                                 respondidas = agora;
                                 return parado && janela.caixasProcessadas() == int(agora) + 1;
                             }()),
                             20000);
    QVERIFY2(respondidas <= 100 + 5, qPrintable(QString::number(respondidas)));
    // Records are numbered in the order their boxes were taken.
    const int depoisDaLinha = m_estacao->contarRegistros(
        QStringLiteral("MENSAGEM_ERRO LIKE 'ERROR_0004%' AND ID_PRODUCAO_AUTOMATICA > (SELECT ID_PRODUCAO_AUTOMATICA "
                       "FROM KORVA_PCP.PRODUCAO_AUTOMATICA WHERE ID_PRE_ETIQUETA = 3001)"));
    qInfo("burst: %lld of 500 texts answered, %d of them taken after the line's box", qlonglong(respondidas),
          depoisDaLinha);
    QVERIFY2(depoisDaLinha >= 10, qPrintable(QStringLiteral("%1 of %2").arg(depoisDaLinha).arg(respondidas)));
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
