#include "CaixasLinha.h"
#include "EstacaoTeste.h"
#include "ErrosLeitura.h"
#include "PortaFifo.h"
#include "StandIn.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

// A Quelmark line end to end: the station connects to the controller, which
// pushes its texts; "NO LEIDO" becomes an error record, a repeated text is
// not taken twice.
class TestLinhaQuelmark : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        m_estacao = std::make_unique<EstacaoTeste>();
        // Mid-morning of the day the demo's orders are programmed for, even
        // when the tests run before the production day starts.
        QSqlDatabase conexao = m_estacao->banco().conexaoHost();
        platform::standin::pinClock(conexao, QDateTime(QDate::currentDate(), QTime(10, 0)));
    }
    void cleanup() { m_estacao.reset(); }
    void textosDoControlador();
    void textosJuntosEPartidos();
    void textoIlegivel_data();
    void textoIlegivel();
    void etiquetaDeErroDaLinhaDaCaixa();

private:
    // Starts the Quelmark line against `controlador` and answers the station's connection.
    std::unique_ptr<QTcpSocket> conectar(QTcpServer& controlador, JanelaTeste*& janela)
    {
        m_estacao->usarControladorQuelmark(controlador.serverPort());
        janela = &m_estacao->abrirJanela();
        janela->automatizar(2, QDate(), true);
        if (!QTest::qWaitFor([&] { return controlador.hasPendingConnections(); }, 5000))
            return nullptr;
        return std::unique_ptr<QTcpSocket>(controlador.nextPendingConnection());
    }
    qint64 ultimoRegistro()
    {
        return m_estacao->banco()
            .sql(QStringLiteral("SELECT MAX(ID_PRODUCAO_AUTOMATICA) FROM KORVA_PCP.PRODUCAO_AUTOMATICA"))
            .value(0)
            .value(0)
            .toLongLong();
    }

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

    enviar(textoQuelmark(QStringLiteral("0000001"), 100101, 1, 20150));
    QTRY_COMPARE(janela.caixasProcessadas(), 1);

    const QString naoLido = textoQuelmarkNaoLido(100101, 1, 20150);
    enviar(naoLido);
    QTRY_COMPARE(m_estacao->contarRegistros(QStringLiteral("MENSAGEM_ERRO LIKE 'ERROR_0023%'")), naoLidosAntes + 1);
    // The same text again is the same box; the next box is taken.
    enviar(naoLido);
    enviar(textoQuelmark(QStringLiteral("0000002"), 100101, 1, 20150));
    QTRY_COMPARE(janela.caixasProcessadas(), 3);
    QCOMPARE(m_estacao->contarRegistros(QStringLiteral("MENSAGEM_ERRO LIKE 'ERROR_0023%'")), naoLidosAntes + 1);
    // The boxes read are registered, each with its box row; the unread one
    // is the only error record; they are in their lot.
    QCOMPARE(m_estacao->contarRegistros(QStringLiteral("ID_PRODUCAO_AUTOMATICA > 7")), 3);
    QCOMPARE(m_estacao->contarRegistros(QStringLiteral("ID_PRODUCAO_AUTOMATICA > 7 AND MENSAGEM_ERRO = "
                                                       "'Gerado Lote Entrada' AND ID_PRE_ETIQUETA IN (2001, 2002) "
                                                       "AND ID_LOTE_ENTRADA IN (SELECT ID_LOTE_ENTRADA FROM "
                                                       "KORVA_PCP.LOTE_ENTRADA)")),
             2);
    QCOMPARE(m_estacao->banco().sql(QStringLiteral("SELECT COUNT(DISTINCT ID_LOTE_SEPARACAO), COUNT(*) "
                                                   "FROM KORVA_PCP.PRE_ETIQUETA WHERE ID_LOTE_SEPARACAO IS NOT NULL")).value(0),
             (QVariantList{1, 2}));

    janela.pararEstacao();
    QTRY_VERIFY_WITH_TIMEOUT(m_estacao->execucoesLiberadas(), 10000);
    QVERIFY(m_estacao->erros.isEmpty());
}

void TestLinhaQuelmark::textosJuntosEPartidos()
{
    QTcpServer controlador;
    QVERIFY(controlador.listen(QHostAddress::LocalHost, 0));
    JanelaTeste* janela = nullptr;
    std::unique_ptr<QTcpSocket> estacao = conectar(controlador, janela);
    QVERIFY(estacao);

    // Two texts in one write are two boxes.
    estacao->write((textoQuelmark(QStringLiteral("0000001"), 100101, 1, 20150) + QStringLiteral("\r\n")
                    + textoQuelmark(QStringLiteral("0000002"), 100101, 1, 20150) + QStringLiteral("\r\n"))
                       .toLatin1());
    QTRY_COMPARE(janela->caixasProcessadas(), 2);
    // A text in two writes, far apart, is one box, taken whole.
    const QByteArray texto = textoQuelmark(QStringLiteral("0000003"), 100101, 1, 20150).toLatin1();
    estacao->write(texto.left(12));
    estacao->flush();
    QTest::qWait(300);
    estacao->write(texto.mid(12) + "\r\n");
    QTRY_COMPARE(janela->caixasProcessadas(), 3);
    QTest::qWait(300);
    QCOMPARE(janela->caixasProcessadas(), 3);
    QVERIFY(!janela->vErroThread);
    QVERIFY(janela->ThreadAtual() && janela->ThreadAtual()->isRunning());

    janela->pararEstacao();
    QTRY_VERIFY_WITH_TIMEOUT(m_estacao->execucoesLiberadas(), 10000);
    QVERIFY(m_estacao->erros.isEmpty());
}

void TestLinhaQuelmark::textoIlegivel_data()
{
    QTest::addColumn<QByteArray>("texto");
    QTest::newRow("weight not a number") << QByteArray("010000001;100101001;1x.34");
    QTest::newRow("binary bytes") << QByteArray("\x01\x02" "ABCDEFG\xff\xfe;zz\x00zzzzzz;\x80\x81\x82\x83\x84", 25);
}

// A complete text that cannot be read is bad input: one record with the text
// and the reason, and the run goes on with the next box.
void TestLinhaQuelmark::textoIlegivel()
{
    QFETCH(QByteArray, texto);
    QTcpServer controlador;
    QVERIFY(controlador.listen(QHostAddress::LocalHost, 0));
    JanelaTeste* janela = nullptr;
    std::unique_ptr<QTcpSocket> estacao = conectar(controlador, janela);
    QVERIFY(estacao);
    const qint64 ultimo = ultimoRegistro();

    estacao->write(texto + "\r\n");
    QTRY_COMPARE(janela->caixasProcessadas(), 1);
    const QList<QVariantList> novos = m_estacao->banco().sql(
        QStringLiteral("SELECT STRING_PLC, MENSAGEM_ERRO FROM KORVA_PCP.PRODUCAO_AUTOMATICA WHERE ID_PRODUCAO_AUTOMATICA > ?"),
        {ultimo});
    QCOMPARE(novos.size(), 1);
    // Kept as received; a NUL as "\0", which a server's text column takes.
    QCOMPARE(novos.first().value(0).toString(),
             QString::fromLatin1(texto).replace(QChar(0), QStringLiteral("\\0")));
    QVERIFY2(novos.first().value(1).toString().startsWith(erros::ERROR_9999 + QStringLiteral(": ")),
             qPrintable(novos.first().value(1).toString()));
    QVERIFY(!janela->vErroThread);

    estacao->write((textoQuelmark(QStringLiteral("0000001"), 100101, 1, 20150) + QStringLiteral("\r\n")).toLatin1());
    QTRY_COMPARE(janela->caixasProcessadas(), 2);
    QCOMPARE(m_estacao->contarRegistros(QStringLiteral("ID_PRODUCAO_AUTOMATICA > %1 AND MENSAGEM_ERRO = "
                                                       "'Gerado Lote Entrada'").arg(ultimo)),
             1);
    QVERIFY(janela->ThreadAtual() && janela->ThreadAtual()->isRunning());

    janela->pararEstacao();
    QTRY_VERIFY_WITH_TIMEOUT(m_estacao->execucoesLiberadas(), 10000);
    QVERIFY(m_estacao->erros.isEmpty());
}

void TestLinhaQuelmark::etiquetaDeErroDaLinhaDaCaixa()
{
    // A run of every line ("TODAS", the Quelmark lines): an error label takes
    // its layout from the box's own line, not from the fixed row, which has
    // none; a text whose line is unknown gets no label, and the log says why.
    BancoTeste& banco = m_estacao->banco();
    PortaFifo impressora(m_estacao->pastaTemporaria() + QStringLiteral("/impressora-fifo"));
    banco.sql(QStringLiteral("UPDATE KORVA_PCP.PARAMETRO_BALANCA SET PORTA_IMPRESSORA_1 = ?"), {impressora.caminho()});
    QTcpServer controlador;
    QVERIFY(controlador.listen(QHostAddress::LocalHost, 0));
    m_estacao->usarControladorQuelmark(controlador.serverPort());
    JanelaTeste& janela = m_estacao->abrirJanela();
    janela.cbMonitorar->click();
    janela.automatizar(0, QDate(), true);
    QTRY_VERIFY(controlador.hasPendingConnections());
    std::unique_ptr<QTcpSocket> estacao(controlador.nextPendingConnection());
    QVERIFY(estacao);
    estacao->write((textoQuelmarkNaoLido(100101, 1, 20150) + QStringLiteral("\r\n")).toLatin1());
    QTRY_COMPARE(janela.caixasProcessadas(), 1);
    // Over the box's weight limit: refused on line 2.
    estacao->write((textoQuelmark(QStringLiteral("0000001"), 100101, 1, 90000) + QStringLiteral("\r\n")).toLatin1());
    QTRY_COMPARE(janela.caixasProcessadas(), 2);
    const QString id = QString::number(ultimoRegistro());
    QCOMPARE(m_estacao->contarRegistros(QStringLiteral("ID_PRODUCAO_AUTOMATICA = %1 AND ID_LINHA_PRODUCAO = 2 "
                                                       "AND ID_LOTE_ENTRADA IS NULL").arg(id)),
             1);

    QTRY_COMPARE_WITH_TIMEOUT(impressora.etiquetas().size(), 1, 15000);
    QVERIFY(impressora.etiquetas().first().contains(QStringLiteral("CAIXA REJEITADA")));
    QVERIFY(impressora.etiquetas().first().contains(QStringLiteral("^FD") + id + QStringLiteral("^FS")));
    QVERIFY2(m_estacao->mensagensEtiqueta.isEmpty(), qPrintable(m_estacao->mensagensEtiqueta.join(u'\n')));
    QVERIFY(janela.logMonitoramento.Linhas().join(u'\n').contains(QStringLiteral("linha da caixa desconhecida")));
    janela.pararEstacao();
    QTRY_VERIFY_WITH_TIMEOUT(m_estacao->execucoesLiberadas(), 10000);
    QVERIFY(m_estacao->erros.isEmpty());
}

QTEST_MAIN(TestLinhaQuelmark)
#include "tst_LinhaQuelmark.moc"
