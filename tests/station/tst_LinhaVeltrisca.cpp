#include "EstacaoTeste.h"
#include "ErrosLeitura.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

namespace {
const QByteArray kTransacaoOk("200: Transa\xe7\xe3o OK");

// The line's controller: connected to the run's server, it keeps every
// answer it got.
struct Controlador {
    QTcpSocket socket;
    QByteArray respostas;

    bool conectar(quint16 porta)
    {
        socket.connectToHost(QHostAddress::LocalHost, porta);
        return socket.waitForConnected(5000);
    }
    // The answers so far, after a short wait for more.
    QByteArray lerRespostas()
    {
        socket.waitForReadyRead(50);
        respostas += socket.readAll();
        return respostas;
    }
};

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
    }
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

private:
    // Starts line 3 and answers the port its run listens on.
    quint16 iniciarLinha(JanelaTeste& janela)
    {
        janela.automatizar(3, QDate(), true);
        QTcpServer* servidor = nullptr;
        [&] {
            QTRY_VERIFY(janela.ThreadAtual() && janela.ThreadAtual()->componentes.ssServerAutomatizacao
                        && janela.ThreadAtual()->componentes.ssServerAutomatizacao->isListening());
            servidor = janela.ThreadAtual()->componentes.ssServerAutomatizacao;
        }();
        return servidor ? servidor->serverPort() : 0;
    }

    std::unique_ptr<EstacaoTeste> m_estacao;
};

void TestLinhaVeltrisca::cadaCaixaRespondidaUmaVez()
{
    JanelaTeste& janela = m_estacao->abrirJanela();
    const quint16 porta = iniciarLinha(janela);
    QVERIFY(porta != 0);

    Controlador controlador;
    QVERIFY(controlador.conectar(porta));

    const QByteArray primeira("000100101000000300111D01%20150g");
    controlador.socket.write(primeira);
    QTRY_COMPARE(controlador.lerRespostas(), kTransacaoOk);

    // The same text again is the same box: not taken twice, answered with
    // the reply it got. The next box is taken.
    controlador.respostas.clear();
    controlador.socket.write(primeira);
    QTRY_COMPARE(controlador.lerRespostas(), kTransacaoOk);
    QCOMPARE(janela.caixasProcessadas(), 1);
    controlador.respostas.clear();
    controlador.socket.write("000100202000000300241D04%18420g");
    QTRY_COMPARE(controlador.lerRespostas(), kTransacaoOk);
    QCOMPARE(janela.caixasProcessadas(), 2);

    janela.pararEstacao();
    QTRY_VERIFY_WITH_TIMEOUT(m_estacao->execucoesLiberadas(), 10000);
    QVERIFY(m_estacao->erros.isEmpty());
}

void TestLinhaVeltrisca::pararEnquantoAguardaMensagem()
{
    JanelaTeste& janela = m_estacao->abrirJanela();
    QVERIFY(iniciarLinha(janela) != 0);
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
    const quint16 porta = iniciarLinha(janela);
    QVERIFY(porta != 0);
    Controlador controlador;
    QVERIFY(controlador.conectar(porta));

    // Each box gets its own answer: the refused one the error text, in the
    // system's 8-bit code page; the record is written once.
    const QString filtro = QStringLiteral("MENSAGEM_ERRO = '%1'").arg(erros::ERROR_0004);
    const int recusadasAntes = m_estacao->contarRegistros(filtro);
    controlador.socket.write("000100101000000300211D01%20150g");
    QTRY_COMPARE(controlador.lerRespostas(), QByteArray("400: ") + erros::ERROR_0004.toLatin1());
    controlador.respostas.clear();
    controlador.socket.write("000100101000000300311D01%20150g");
    QTRY_COMPARE(controlador.lerRespostas(), kTransacaoOk);
    QCOMPARE(m_estacao->contarRegistros(filtro), recusadasAntes + 1);

    janela.pararEstacao();
    QTRY_VERIFY_WITH_TIMEOUT(m_estacao->execucoesLiberadas(), 10000);
    QVERIFY(m_estacao->erros.isEmpty());
}

QTEST_MAIN(TestLinhaVeltrisca)
#include "tst_LinhaVeltrisca.moc"
