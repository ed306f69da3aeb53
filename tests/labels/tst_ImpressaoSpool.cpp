// Label output through a real print scheduler to the network label printer
// simulator: raw jobs and file jobs arrive byte for byte.
#include <QFile>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include "SaidaImpressora.h"
#include "ServidorCups.h"
#include "SimuladorImpressora.h"
#include "SpoolImpressao.h"

class TestImpressaoSpool : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void semImpressoraPadrao();
    void semImpressoraCorrespondente();
    void trabalhoRaw();
    void trabalhoArquivo();
    void dispositivoTexto();
    void impressoraRecusaEPara();
    void impressoraRemovida();

private:
    QTemporaryDir m_pasta;
    std::unique_ptr<SimuladorImpressora> m_impressora;
    std::unique_ptr<ServidorCups> m_cups;
    QList<QPair<QString, int>> m_avisos;
    AvisoImpressao aviso()
    {
        return [this](const QString& texto, int fonte) { m_avisos.append({texto, fonte}); };
    }
};

void TestImpressaoSpool::initTestCase()
{
    // The simulator listens before any queue can use it.
    m_impressora = std::make_unique<SimuladorImpressora>(m_pasta.filePath(QStringLiteral("trabalhos")));
    QVERIFY(m_impressora->escutar(0));
    m_cups = std::make_unique<ServidorCups>();
    QString erro;
    QVERIFY2(m_cups->iniciar({{QStringLiteral("Generic-Zebra"), m_impressora->porta()},
                              {QStringLiteral("Zebra-Expedicao"), m_impressora->porta()}},
                             &erro),
             qPrintable(erro));
}

void TestImpressaoSpool::cleanupTestCase()
{
    m_cups.reset();
    m_impressora.reset();
}

void TestImpressaoSpool::semImpressoraPadrao()
{
    // Nothing selected yet and no default destination.
    QVERIFY(platform::spool::ImpressoraSelecionada().isEmpty());
    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath(QStringLiteral("etiqueta"));
    QFile f(arquivo);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("^XA^XZ\r\n");
    f.close();
    m_avisos.clear();
    QVERIFY(ImprimirArquivoSpool(arquivo, aviso()) != 0);
    QCOMPARE(m_avisos.size(), 1);
    QVERIFY(m_avisos.first().first.startsWith(QStringLiteral("Impressora Padrão não localizada !\r")));
    QCOMPARE(m_avisos.first().second, 9);
}

void TestImpressaoSpool::semImpressoraCorrespondente()
{
    QVERIFY(!EnviarSpoolRaw(QStringLiteral("Laser"), QStringLiteral("^XA^XZ")));
    QVERIFY(platform::spool::ImpressoraSelecionada().isEmpty());
    QTest::qWait(300);
    QCOMPARE(m_impressora->totalTrabalhos(), 0);
}

void TestImpressaoSpool::trabalhoRaw()
{
    QSignalSpy trabalhos(m_impressora.get(), &SimuladorImpressora::trabalhoRecebido);
    const QString zpl = QStringLiteral("^XA^CI28^FO30,25^FDAção: 18,25 kg^FS^BCN,100,Y,N,N^FD00000042001^FS^XZ");
    EnviarImpressora(zpl, QStringLiteral("generic"));
    QVERIFY(trabalhos.wait(30000));
    QCOMPARE(m_impressora->trabalho(trabalhos.first().at(0).toInt()), zpl.toUtf8());
    QCOMPARE(platform::spool::ImpressoraSelecionada(), QStringLiteral("Generic-Zebra"));
}

void TestImpressaoSpool::trabalhoArquivo()
{
    // The selected printer (chosen by the raw job before) takes the file whole.
    QSignalSpy trabalhos(m_impressora.get(), &SimuladorImpressora::trabalhoRecebido);
    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath(QStringLiteral("etiqueta_55"));
    QByteArray conteudo;
    for (int i = 0; i < 2000; ++i)
        conteudo += "LINHA " + QByteArray::number(i) + " \xC7\r\n";
    QFile f(arquivo);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(conteudo);
    f.close();
    m_avisos.clear();
    QCOMPARE(ImprimirArquivoSpool(arquivo, aviso()), 0);
    QVERIFY(m_avisos.isEmpty());
    QVERIFY(trabalhos.wait(30000));
    QCOMPARE(m_impressora->trabalho(trabalhos.first().at(0).toInt()), conteudo);
}

void TestImpressaoSpool::dispositivoTexto()
{
    // TSPRN draws the text on the selected printer's pages through its driver.
    QSignalSpy trabalhos(m_impressora.get(), &SimuladorImpressora::trabalhoRecebido);
    EnviarImpressora(QStringLiteral("LINHA 1\r\nLINHA 2"), QStringLiteral("TSPRN"));
    QVERIFY(trabalhos.wait(30000));
    const QByteArray pagina = m_impressora->trabalho(trabalhos.first().at(0).toInt());
    QVERIFY2(pagina.startsWith("%PDF") || pagina.startsWith("%!PS"), pagina.left(40).constData());
}

void TestImpressaoSpool::impressoraRecusaEPara()
{
    QTemporaryDir pasta;
    SimuladorImpressora impressora(pasta.path());
    QVERIFY(impressora.escutar(0));
    QSignalSpy trabalhos(&impressora, &SimuladorImpressora::trabalhoRecebido);

    // Off: the connection is refused.
    impressora.definirModo(SimuladorImpressora::Modo::Recusar);
    QTcpSocket recusada;
    recusada.connectToHost(QHostAddress::LocalHost, impressora.porta());
    QVERIFY(!recusada.waitForConnected(5000));

    // Jammed: the job is taken only once the printer reads again.
    impressora.definirModo(SimuladorImpressora::Modo::Parar);
    QTcpSocket conexao;
    conexao.connectToHost(QHostAddress::LocalHost, impressora.porta());
    QVERIFY(conexao.waitForConnected(5000));
    conexao.write("^XA^FDparada^FS^XZ");
    QVERIFY(conexao.waitForBytesWritten(5000));
    QTest::qWait(200);
    QCOMPARE(trabalhos.size(), 0);
    impressora.definirModo(SimuladorImpressora::Modo::Normal);
    conexao.disconnectFromHost();
    QVERIFY(trabalhos.wait(5000));
    QCOMPARE(impressora.trabalho(1), QByteArray("^XA^FDparada^FS^XZ"));
}

void TestImpressaoSpool::impressoraRemovida()
{
    using platform::spool::Etapa;
    QSignalSpy trabalhos(m_impressora.get(), &SimuladorImpressora::trabalhoRecebido);
    QVERIFY(platform::spool::EnviarRaw(QStringLiteral("Zebra-Expedicao"), QStringLiteral("t"), "^XA^XZ").ok());
    QVERIFY(trabalhos.wait(30000));

    // The scheduler set up again without that printer: its job is not added
    // to what was kept of it, the printer is found missing.
    m_cups->parar();
    QString erro;
    QVERIFY2(m_cups->iniciar({{QStringLiteral("Generic-Zebra"), m_impressora->porta()}}, &erro), qPrintable(erro));
    QCOMPARE(platform::spool::EnviarRaw(QStringLiteral("Zebra-Expedicao"), QStringLiteral("t"), "^XA^XZ").falha,
             Etapa::AbrirImpressora);

    // And set up again with it: printed.
    m_cups->parar();
    QVERIFY2(m_cups->iniciar({{QStringLiteral("Generic-Zebra"), m_impressora->porta()},
                              {QStringLiteral("Zebra-Expedicao"), m_impressora->porta()}},
                             &erro),
             qPrintable(erro));
    QVERIFY(platform::spool::EnviarRaw(QStringLiteral("Zebra-Expedicao"), QStringLiteral("t"), "^XA^FDde novo^XZ").ok());
    QVERIFY(trabalhos.wait(30000));
    QCOMPARE(m_impressora->trabalho(trabalhos.last().at(0).toInt()), QByteArray("^XA^FDde novo^XZ"));
}

QTEST_MAIN(TestImpressaoSpool)
#include "tst_ImpressaoSpool.moc"
