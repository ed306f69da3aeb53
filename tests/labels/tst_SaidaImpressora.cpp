// Label output to ports (files and devices) and to the text device.
#include <QFile>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>

#include "SaidaImpressora.h"

class TestSaidaImpressora : public QObject {
    Q_OBJECT

private slots:
    void enviarImpressora_data();
    void enviarImpressora();
    void arquivoPorta_data();
    void arquivoPorta();
    void ansi();
    void dispositivoTextoEmPdf();

private:
    QByteArray ler(const QString& caminho)
    {
        QFile f(caminho);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<ausente>");
    }
    void gravar(const QString& caminho, const QByteArray& dados)
    {
        QFile f(caminho);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(dados);
    }
    QTemporaryDir m_pasta;
};

void TestSaidaImpressora::enviarImpressora_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<bool>("portaValida");
    QTest::addColumn<QByteArray>("saida");
    QTest::newRow("utf-8 e fim de linha") << QStringLiteral("^XA^FDAção^FS^XZ") << true
                                          << QByteArray("^XA^FDA\xC3\xA7\xC3\xA3o^FS^XZ\r\n");
    QTest::newRow("texto em branco") << QStringLiteral("  \r\n ") << false << QByteArray("<ausente>");
    QTest::newRow("porta que nao abre") << QStringLiteral("^XA^XZ") << false << QByteArray("<ausente>");
}

void TestSaidaImpressora::enviarImpressora()
{
    QFETCH(QString, texto);
    QFETCH(bool, portaValida);
    QFETCH(QByteArray, saida);
    const bool branco = texto.trimmed().isEmpty();
    const QString porta = portaValida || branco ? m_pasta.filePath(QString::fromLatin1(QTest::currentDataTag()))
                                                : m_pasta.filePath(QStringLiteral("sem/pasta/lp0"));
    try {
        EnviarImpressora(texto, porta);
        QVERIFY(portaValida || branco);
    } catch (const ErroImpressora& erro) {
        QVERIFY(!portaValida && !branco);
        QCOMPARE(erro.mensagem(), QStringLiteral("Problemas ao abrir conexão com a porta ") + porta
                                      + QStringLiteral(" da impressora !"));
    }
    QCOMPARE(ler(porta), saida);
}

void TestSaidaImpressora::arquivoPorta_data()
{
    QTest::addColumn<QByteArray>("arquivo");
    QTest::addColumn<bool>("portaValida");
    QTest::addColumn<int>("resposta");
    QTest::addColumn<QByteArray>("saida");
    QTest::addColumn<QString>("mensagem");
    QTest::newRow("tres linhas") << QByteArray("^XA\r\n^FD\xC7^FS\r\n^XZ\r\n") << true << 0
                                 << QByteArray("^XA^FD\xC7^FS^XZ\r\n") << QString();
    QTest::newRow("arquivo vazio") << QByteArray() << true << 0 << QByteArray("<ausente>") << QString();
    QTest::newRow("porta que nao abre") << QByteArray("^XA^XZ") << false << 1 << QByteArray("<ausente>")
                                        << QStringLiteral("Problemas ao abrir a porta %1 da impressora !");
}

void TestSaidaImpressora::arquivoPorta()
{
    QFETCH(QByteArray, arquivo);
    QFETCH(bool, portaValida);
    QFETCH(QString, mensagem);
    const QString tag = QString::fromLatin1(QTest::currentDataTag());
    const QString nomeArquivo = m_pasta.filePath(QStringLiteral("etiqueta_") + tag);
    gravar(nomeArquivo, arquivo);
    const QString porta = m_pasta.filePath(portaValida ? QStringLiteral("lp-") + tag : QStringLiteral("sem/pasta/lp0"));
    QList<QPair<QString, int>> avisos;
    QTEST(ImprimirArquivoPorta(nomeArquivo, porta, [&](const QString& t, int f) { avisos.append({t, f}); }),
          "resposta");
    QTEST(ler(porta), "saida");
    if (mensagem.isEmpty()) {
        QVERIFY(avisos.isEmpty());
    } else {
        QCOMPARE(avisos.size(), 1);
        QCOMPARE(avisos.first().first, mensagem.arg(porta));
        QCOMPARE(avisos.first().second, 20);
    }
    // A missing file: not printed, nothing said.
    QCOMPARE(ImprimirArquivoPorta(m_pasta.filePath(QStringLiteral("nao-existe")), porta,
                                  [&](const QString& t, int f) { avisos.append({t, f}); }),
             1);
}

void TestSaidaImpressora::ansi()
{
    const QString texto = QStringLiteral("Ação € “x” Ž ✓");
    const QByteArray bytes = TextoParaAnsi(texto);
    QCOMPARE(bytes, QByteArray("A\xE7\xE3o \x80 \x93x\x94 \x8E ?"));
    QCOMPARE(AnsiParaTexto(bytes), QStringLiteral("Ação € “x” Ž ?"));
}

void TestSaidaImpressora::dispositivoTextoEmPdf()
{
    const QString pdf = m_pasta.filePath(QStringLiteral("texto.pdf"));
    QPrinter impressora;
    impressora.setOutputFormat(QPrinter::PdfFormat);
    impressora.setOutputFileName(pdf);
    QString texto;
    for (int i = 0; i < 150; ++i)
        texto += QStringLiteral("LINHA %1\r\n").arg(i);
    QVERIFY(ImprimirDispositivoTexto(impressora, texto));
    const QByteArray conteudo = ler(pdf);
    QVERIFY(conteudo.startsWith("%PDF"));
    // 150 lines do not fit one page.
    QVERIFY(conteudo.count("/Type /Page\n") + conteudo.count("/Type /Page ") + conteudo.count("/Type/Page\n") >= 2
            || conteudo.count("/Page") >= 3);
}

QTEST_MAIN(TestSaidaImpressora)
#include "tst_SaidaImpressora.moc"
