// The station's own folder in the shared temporary folder, and the new files
// made in it: what another user planted at their names (links, dangling or
// not, a file, a folder) is never followed nor written.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

#include "PastaPrivada.h"
#include "U_KORVA.h"

namespace {

// The folder's own mode bits, read without following a link.
mode_t modo(const QString& caminho)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(caminho).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

void gravar(const QString& caminho, const QByteArray& dados)
{
    QFile f(caminho);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(dados);
}

QByteArray ler(const QString& caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<ausente>");
}

} // namespace

class TestPastaPrivada : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void pastaDaEstacao_data();
    void pastaDaEstacao();
    void arquivoNovo_data();
    void arquivoNovo();
    void arquivoNovoSemPasta();

private:
    std::unique_ptr<QTemporaryDir> m_temp;
    QByteArray m_tmpAnterior;
};

// Each case has a temporary folder of its own as the system's.
void TestPastaPrivada::init()
{
    m_temp = std::make_unique<QTemporaryDir>();
    QVERIFY(m_temp->isValid());
    m_tmpAnterior = qgetenv("TMPDIR");
    qputenv("TMPDIR", m_temp->path().toUtf8());
}

void TestPastaPrivada::cleanup()
{
    qputenv("TMPDIR", m_tmpAnterior);
    m_temp.reset();
}

void TestPastaPrivada::pastaDaEstacao_data()
{
    // What is at <tmp>/korva-<uid> before the station asks for its folder.
    QTest::addColumn<QString>("ocupante");
    QTest::addColumn<bool>("aceita");
    QTest::newRow("nada: criada") << "nada" << true;
    QTest::newRow("pasta nossa 0700") << "pasta 0700" << true;
    QTest::newRow("pasta nossa 0777: volta a 0700") << "pasta 0777" << true;
    QTest::newRow("link para uma pasta") << "link" << false;
    QTest::newRow("link pendente") << "link pendente" << false;
    QTest::newRow("arquivo") << "arquivo" << false;
    QTest::newRow("pasta de outro usuário") << "pasta alheia" << false;
}

void TestPastaPrivada::pastaDaEstacao()
{
    QFETCH(QString, ocupante);
    QFETCH(bool, aceita);
    const QString pasta = m_temp->filePath(QStringLiteral("korva-%1").arg(::geteuid()));
    const QString alvo = m_temp->filePath(QStringLiteral("alvo"));
    if (ocupante.startsWith(QLatin1String("pasta"))) {
        QVERIFY(QDir().mkdir(pasta));
        QCOMPARE(::chmod(QFile::encodeName(pasta).constData(), ocupante == u"pasta 0700" ? 0700 : 0777), 0);
    } else if (ocupante == u"link") {
        QVERIFY(QDir().mkdir(alvo));
        QCOMPARE(::chmod(QFile::encodeName(alvo).constData(), 0777), 0);
        QVERIFY(QFile::link(alvo, pasta));
    } else if (ocupante == u"link pendente") {
        QVERIFY(QFile::link(alvo, pasta));
    } else if (ocupante == u"arquivo") {
        gravar(pasta, "de outro");
    }
    if (ocupante == u"pasta alheia") {
        if (::geteuid() != 0)
            QSKIP("giving a folder to another user needs root");
        QCOMPARE(::chown(QFile::encodeName(pasta).constData(), 65534, 65534), 0);
    }
    if (!aceita)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Pasta privada recusada")));

    const QString resposta = PastaPrivadaEstacao();

    if (aceita) {
        QCOMPARE(resposta, pasta + u'/');
        QVERIFY(QFileInfo(pasta).isDir() && !QFileInfo(pasta).isSymLink());
        QCOMPARE(modo(pasta), mode_t(0700));
        return;
    }
    QVERIFY(resposta.isEmpty());
    // Nothing was followed nor changed: the link's target keeps its rights
    // and stays empty, a dangling one is not made, another's folder keeps
    // its mode.
    if (ocupante == u"link") {
        QCOMPARE(modo(alvo), mode_t(0777));
        QVERIFY(QDir(alvo).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System));
    }
    if (ocupante == u"link pendente")
        QVERIFY(!QFileInfo::exists(alvo));
    if (ocupante == u"pasta alheia")
        QCOMPARE(modo(pasta), mode_t(0777));
    if (ocupante == u"arquivo")
        QCOMPARE(ler(pasta), QByteArray("de outro"));
}

void TestPastaPrivada::arquivoNovo_data()
{
    // What holds the name `base.doc` before the file is made.
    QTest::addColumn<QString>("ocupante");
    QTest::addColumn<QString>("criado");
    QTest::newRow("nome livre") << "nada" << "base.doc";
    QTest::newRow("arquivo existente") << "arquivo" << "base_1.doc";
    QTest::newRow("link para um arquivo") << "link" << "base_1.doc";
    QTest::newRow("link pendente") << "link pendente" << "base_1.doc";
    QTest::newRow("nome e primeiro sufixo tomados") << "dois" << "base_2.doc";
}

void TestPastaPrivada::arquivoNovo()
{
    QFETCH(QString, ocupante);
    QFETCH(QString, criado);
    const QString base = m_temp->filePath(QStringLiteral("base"));
    const QString alvo = m_temp->filePath(QStringLiteral("alvo"));
    if (ocupante == u"arquivo" || ocupante == u"dois")
        gravar(base + QStringLiteral(".doc"), "antes");
    if (ocupante == u"dois")
        gravar(base + QStringLiteral("_1.doc"), "antes");
    if (ocupante == u"link") {
        gravar(alvo, "alvo");
        QVERIFY(QFile::link(alvo, base + QStringLiteral(".doc")));
    }
    if (ocupante == u"link pendente")
        QVERIFY(QFile::link(alvo, base + QStringLiteral(".doc")));

    QFile arquivo;
    QVERIFY(CriarArquivoNovo(arquivo, base, QStringLiteral(".doc")));
    QCOMPARE(arquivo.fileName(), m_temp->filePath(criado));
    arquivo.write("novo");
    arquivo.close();

    QCOMPARE(ler(m_temp->filePath(criado)), QByteArray("novo"));
    QVERIFY(!QFileInfo(arquivo.fileName()).isSymLink());
    QCOMPARE(modo(arquivo.fileName()), mode_t(0600));
    if (ocupante == u"arquivo" || ocupante == u"dois")
        QCOMPARE(ler(base + QStringLiteral(".doc")), QByteArray("antes"));
    if (ocupante == u"link")
        QCOMPARE(ler(alvo), QByteArray("alvo"));
    if (ocupante == u"link pendente")
        QVERIFY(!QFileInfo::exists(alvo));
}

void TestPastaPrivada::arquivoNovoSemPasta()
{
    // A folder that is not there fails at once, not after every suffix.
    QFile arquivo;
    QVERIFY(!CriarArquivoNovo(arquivo, m_temp->filePath(QStringLiteral("sem/pasta/base")), QStringLiteral(".doc")));
    QCOMPARE(arquivo.fileName(), m_temp->filePath(QStringLiteral("sem/pasta/base.doc")));
}

QTEST_GUILESS_MAIN(TestPastaPrivada)
#include "tst_PastaPrivada.moc"
