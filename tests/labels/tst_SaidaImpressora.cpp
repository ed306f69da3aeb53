// Label output to ports (files, pipes and devices) and to the text device.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPrinter>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "SaidaImpressora.h"

namespace {

// Checks how labels leave the station, with files, pipes and devices standing as printer ports so
// the bytes can be read back. Two ways out are compared: EnviarImpressora takes text and throws
// ErroImpressora on failure, while ImprimirArquivoPorta takes a file, returns 0 or 1 and tells the
// failure through a callback. The constructor writes this deadline into a settings file before a
// test runs, and the timing checks measure against the same constant. Ports and files live in one
// temporary folder shared by the tests.
constexpr int kPrazoPortaMs = 400;

// A pipe's read end held open by the test and never read: the pipe fills.
class PipeSemLeitura {
public:
    // Holding the read end lets a writer open the pipe, so the failure comes at the writing step
    // and not at the opening one.
    explicit PipeSemLeitura(const QString& caminho)
    {
        ::mkfifo(QFile::encodeName(caminho).constData(), 0600);
        // O_NONBLOCK makes this open return at once; a plain read-only open would wait for a
        // writer and stop the test here.
        m_fd = ::open(QFile::encodeName(caminho).constData(), O_RDONLY | O_NONBLOCK);
    }
    ~PipeSemLeitura()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // A copy would close the same descriptor twice.
    PipeSemLeitura(const PipeSemLeitura&) = delete;
    PipeSemLeitura& operator=(const PipeSemLeitura&) = delete;

private:
    int m_fd = -1;
};

} // namespace

class TestSaidaImpressora : public QObject {
    Q_OBJECT

private slots:
    void enviarImpressora_data();
    void enviarImpressora();
    void arquivoPorta_data();
    void arquivoPorta();
    void ansi();
    void dispositivoTextoEmPdf();
    void portaQueNaoAceita_data();
    void portaQueNaoAceita();
    void esperaCanceladaAoEncerrar();
    void linkEmPastaDeTodos();
    void prnNaoEArquivo();

public:
    // The members exist before this body runs, so the folder is ready although it is declared
    // further down.
    TestSaidaImpressora()
    {
        // The port deadline of these tests.
        qputenv("KORVA_STATION_SETTINGS", m_pasta.filePath(QStringLiteral("deployment.ini")).toUtf8());
        // The temporary QSettings is destroyed at the end of the statement, which writes the value
        // to disk for later readers.
        QSettings(m_pasta.filePath(QStringLiteral("deployment.ini")), QSettings::IniFormat)
            .setValue(QStringLiteral("station/printer_port_timeout_ms"), kPrazoPortaMs);
    }

private:
    // A file that cannot be opened gives a marker text, so "nothing was created" differs from
    // "created but empty".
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
    // The text goes out as UTF-8, ç as C3 A7 and ã as C3 A3, followed by one CR LF.
    QTest::newRow("utf-8 e fim de linha") << QStringLiteral("^XA^FDAção^FS^XZ") << true
                                          << QByteArray("^XA^FDA\xC3\xA7\xC3\xA3o^FS^XZ\r\n");
    // Blank text is neither sent nor an error, so this row expects no exception although its port
    // flag is false.
    QTest::newRow("texto em branco") << QStringLiteral("  \r\n ") << false << QByteArray("<ausente>");
    QTest::newRow("porta que nao abre") << QStringLiteral("^XA^XZ") << false << QByteArray("<ausente>");
}

void TestSaidaImpressora::enviarImpressora()
{
    QFETCH(QString, texto);
    QFETCH(bool, portaValida);
    QFETCH(QByteArray, saida);
    const bool branco = texto.trimmed().isEmpty();
    // A blank row gets a port that could be opened, so its absent file shows that nothing was
    // written. The failing row points into a folder that was never made.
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
    // Checked after both outcomes: a refused port must leave no file either.
    QCOMPARE(ler(porta), saida);
}

void TestSaidaImpressora::arquivoPorta_data()
{
    QTest::addColumn<QByteArray>("arquivo");
    QTest::addColumn<bool>("portaValida");
    QTest::addColumn<int>("resposta");
    QTest::addColumn<QByteArray>("saida");
    QTest::addColumn<QString>("mensagem");
    // Line ends inside the file are dropped and one CR LF closes the label. The byte C7 passes
    // through unchanged, not converted to UTF-8 as the text route would do.
    QTest::newRow("tres linhas") << QByteArray("^XA\r\n^FD\xC7^FS\r\n^XZ\r\n") << true << 0
                                 << QByteArray("^XA^FD\xC7^FS^XZ\r\n") << QString();
    // An empty file counts as printed, with result 0, yet the port is not even created.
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
    // The callback collects each notice with its number, so the test can require exactly one on
    // failure and none on success.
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
    // These are Windows-1252 bytes: the euro sign, curly quotes and Ž sit at 80, 93, 94 and 8E,
    // where Latin-1 has control codes. The check mark has no place there and becomes a question
    // mark.
    QCOMPARE(bytes, QByteArray("A\xE7\xE3o \x80 \x93x\x94 \x8E ?"));
    // The way back restores everything but the replaced character, which stays a question mark.
    QCOMPARE(AnsiParaTexto(bytes), QStringLiteral("Ação € “x” Ž ?"));
}

// Printing to PDF needs no real printer. Page objects are counted in several spellings; the looser
// count asks for three because "/Page" also matches the "/Pages" node above the pages.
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

void TestSaidaImpressora::portaQueNaoAceita_data()
{
    // A port that takes nothing fails within its deadline with the message of
    // its step, and the next label goes on.
    QTest::addColumn<QString>("porta");
    QTest::addColumn<QByteArray>("etiqueta");
    QTest::addColumn<QString>("mensagem");
    QTest::addColumn<bool>("noPrazo");   // the failure waits out the deadline
    // Opening a pipe for writing cannot complete while nobody reads it, so the failure belongs to
    // the opening step and names the port.
    QTest::newRow("pipe que ninguem le") << QStringLiteral("pipe-sem-leitor") << QByteArray("^XA^XZ")
                                         << QStringLiteral("Problemas ao abrir a porta %1 da impressora !") << true;
    // More than a pipe holds: the writer would block for ever.
    QTest::newRow("pipe cheio") << QStringLiteral("pipe-cheio") << QByteArray(256 * 1024, 'X')
                                << QStringLiteral("Problemas ao enviar dados para a impressora !") << true;
    // /dev/full opens normally but refuses each write at once with "no space left", so there is no
    // deadline to wait out.
    QTest::newRow("dispositivo cheio") << QStringLiteral("/dev/full") << QByteArray("^XA^XZ")
                                       << QStringLiteral("Problemas ao enviar dados para a impressora !") << false;
}

void TestSaidaImpressora::portaQueNaoAceita()
{
    QFETCH(QString, porta);
    QFETCH(QByteArray, etiqueta);
    QFETCH(QString, mensagem);
    QFETCH(bool, noPrazo);
    if (!porta.startsWith(u'/'))
        porta = m_pasta.filePath(porta);
    // Declared outside the branch so that the read end stays open through both sends; closing it
    // earlier would change the error being tested.
    std::unique_ptr<PipeSemLeitura> cheio;
    if (porta.endsWith(QLatin1String("pipe-cheio")))
        cheio = std::make_unique<PipeSemLeitura>(porta);
    else if (porta.endsWith(QLatin1String("pipe-sem-leitor")))
        QVERIFY(::mkfifo(QFile::encodeName(porta).constData(), 0600) == 0);
    const QString arquivo = m_pasta.filePath(QStringLiteral("etiqueta-") + QString::fromLatin1(QTest::currentDataTag()));
    gravar(arquivo, etiqueta);

    QList<QString> avisos;
    QElapsedTimer relogio;
    relogio.start();
    QCOMPARE(ImprimirArquivoPorta(arquivo, porta, [&](const QString& t, int) { avisos << t; }), 1);
    // restart() returns the time so far and begins again from zero, so each route is timed alone.
    const qint64 arquivoMs = relogio.restart();
    // Only the opening message has a place for the port, so arg() is used just there.
    QCOMPARE(avisos, QList<QString>{mensagem.contains(QLatin1String("%1")) ? mensagem.arg(porta) : mensagem});
    // The same port is tried again by the text route, which must fail by itself and not hang after
    // the first failure.
    QVERIFY_THROWS_EXCEPTION(ErroImpressora, EnviarImpressora(QString::fromLatin1(etiqueta), porta));
    const qint64 textoMs = relogio.elapsed();
    for (const qint64 ms : {arquivoMs, textoMs}) {
        // The upper limit is 400 + 1500 = 1900 ms, leaving room for a slow machine.
        QVERIFY2(ms < kPrazoPortaMs + 1500, qPrintable(QString::number(ms)));
        // Where the wait must run out, at least 350 ms must pass; the 50 ms margin allows for
        // timer rounding.
        if (noPrazo)
            QVERIFY2(ms >= kPrazoPortaMs - 50, qPrintable(QString::number(ms)));
    }
}

void TestSaidaImpressora::esperaCanceladaAoEncerrar()
{
    // Closing the module: a label waiting on a port gives up at once.
    const QString porta = m_pasta.filePath(QStringLiteral("pipe-ao-encerrar"));
    QVERIFY(::mkfifo(QFile::encodeName(porta).constData(), 0600) == 0);
    // Set before sending, so the wait finds the cancellation already in force.
    CancelarEsperasPorta(true);
    QElapsedTimer relogio;
    relogio.start();
    QVERIFY_THROWS_EXCEPTION(ErroImpressora, EnviarImpressora(QStringLiteral("^XA^XZ"), porta));
    // The cancellation stays on until it is switched off, and the tests after this one print
    // again.
    CancelarEsperasPorta(false);
    // Under 200 ms, half the deadline, shows that the send ended by cancellation and not by
    // timeout.
    QVERIFY2(relogio.elapsed() < kPrazoPortaMs / 2, qPrintable(QString::number(relogio.elapsed())));
}

void TestSaidaImpressora::linkEmPastaDeTodos()
{
    // In a folder anyone may write to, a link at the port's name may be
    // anyone's: it is not followed. In the station's own folders it is.
    const QString alvo = m_pasta.filePath(QStringLiteral("alvo"));
    gravar(alvo, "original");
    // The shared folder goes first because the other pass overwrites the target; in the reverse
    // order "original" would be gone before it is checked.
    for (const bool deTodos : {true, false}) {
        const QString pasta = m_pasta.filePath(deTodos ? QStringLiteral("de-todos") : QStringLiteral("propria"));
        QVERIFY(QDir().mkpath(pasta));
        // Qt's permission flags are hexadecimal digits for owner, current user, group and others:
        // 0x7777 opens the folder to all, 0x7700 only to its owner.
        QVERIFY(QFile::setPermissions(pasta, deTodos ? QFileDevice::Permissions(0x7777) : QFileDevice::Permissions(0x7700)));
        const QString porta = pasta + QStringLiteral("/lp0");
        QVERIFY(QFile::link(alvo, porta));
        try {
            EnviarImpressora(QStringLiteral("^XA^XZ"), porta);
            QVERIFY(!deTodos);
            // The link's target is replaced, not added to: "original" is gone and only the label
            // remains.
            QCOMPARE(ler(alvo), QByteArray("^XA^XZ\r\n"));
        } catch (const ErroImpressora&) {
            QVERIFY(deTodos);
            QCOMPARE(ler(alvo), QByteArray("original"));
        }
    }
}

void TestSaidaImpressora::prnNaoEArquivo()
{
    // "PRN" is the system's printer, not a file of that name: without a
    // spooler printer the label is not printed, and no file appears.
    qputenv("CUPS_SERVER", m_pasta.filePath(QStringLiteral("sem-cups.sock")).toUtf8());
    const QString anterior = QDir::currentPath();
    // A relative name such as PRN would be created in the current folder, so that is moved to the
    // temporary one, where a stray file can be looked for.
    QVERIFY(QDir::setCurrent(m_pasta.path()));
    QVERIFY_THROWS_EXCEPTION(ErroImpressora, EnviarImpressora(QStringLiteral("^XA^XZ"), QStringLiteral("PRN")));
    // The current folder belongs to the whole process, so it is put back for whatever runs next.
    QDir::setCurrent(anterior);
    QVERIFY(!QFile::exists(m_pasta.filePath(QStringLiteral("PRN"))));
}

// QPrinter needs a GUI application object, which this macro creates before the tests run.
QTEST_MAIN(TestSaidaImpressora)
#include "tst_SaidaImpressora.moc"
