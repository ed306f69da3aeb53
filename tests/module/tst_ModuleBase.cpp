/*
 * Checks how texts are picked from a translation file and how field values become text. The
 * localizer cases write a temporary file, load it, choose a language by index and then read one
 * key, with the caller's default as the fallback. The date cases turn a variant into text and, for
 * date-times, parse that text back to the same value. One more case builds the whole data module
 * with no translation file present and checks the defaults it starts with.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <stdexcept>

#include "FormatoData.h"
#include "TcxLocalizer.h"
#include "U_Datamodule_Library.h"

// Pieces of the module that need no database: component texts and the
// module's date formats.
class TestModuleBase : public QObject {
    Q_OBJECT

private slots:
    void localizadorEscolheIdioma_data();
    void localizadorEscolheIdioma();
    void localizadorArquivoIlegivel();
    void dataModuleSemArquivoDeTraducao();
    void datasComoTexto_data();
    void datasComoTexto();
};

void TestModuleBase::localizadorEscolheIdioma_data()
{
    QTest::addColumn<QByteArray>("conteudo");
    QTest::addColumn<QStringList>("idiomas");
    QTest::addColumn<QString>("texto");
    // Index 1 picks [1046]. The row also mixes a comment line, CRLF ends and quoted and bare
    // values, none of which may show in the result.
    QTest::newRow("segundo idioma") << QByteArray("; exported texts\n"
                                                  "[1033]\nsdxOk=\"OK\"\n"
                                                  "[1046]\r\nsdxOk=\"Confirmar\"\r\nsdxCancel=Cancelar\r\n"
                                                  "[3082]\nsdxOk=Aceptar\n")
                                    << QStringList{"1033", "1046", "3082"} << QStringLiteral("Confirmar");
    QTest::newRow("um só idioma") << QByteArray("[1046]\nsdxOk=Sim, confirmar\n") << QStringList{"1046"}
                                  << QStringLiteral("Sim, confirmar");
    // The bytes E7 E3 are not valid UTF-8; they must be read as single-byte characters to give
    // "çã".
    QTest::newRow("ANSI") << QByteArray("[1033]\nsdxOk=x\n[1046]\nsdxOk=Op\xe7\xe3o\n")
                          << QStringList{"1033", "1046"} << QStringLiteral("Opção");
    // A key before the first section belongs to no language, so the caller's default comes back.
    QTest::newRow("nenhum idioma") << QByteArray("sdxOk=solto\n") << QStringList{} << QStringLiteral("padrão");
}

void TestModuleBase::localizadorEscolheIdioma()
{
    QFETCH(QByteArray, conteudo);
    QFETCH(QStringList, idiomas);
    QFETCH(QString, texto);
    QTemporaryDir pasta;
    QFile arquivo(pasta.filePath(QStringLiteral("traducao.ini")));
    QVERIFY(arquivo.open(QIODevice::WriteOnly));
    arquivo.write(conteudo);
    arquivo.close();

    TcxLocalizer localizador;
    localizador.LoadFromFile(arquivo.fileName());
    // The index counts from zero. With the single-language file 1 is past the end, and the text of
    // the only language is still expected.
    localizador.setLanguageIndex(1);
    localizador.setActive(true);
    QCOMPARE(localizador.Languages(), idiomas);
    QCOMPARE(localizador.Text(QStringLiteral("sdxOk"), QStringLiteral("padrão")), texto);

    // Switched off, it gives the default again even though the texts stay loaded.
    localizador.setActive(false);
    QCOMPARE(localizador.Text(QStringLiteral("sdxOk"), QStringLiteral("padrão")), QStringLiteral("padrão"));
}

void TestModuleBase::localizadorArquivoIlegivel()
{
    // Present but not a readable file.
    QTemporaryDir pasta;
    const QString caminho = pasta.filePath(QStringLiteral("traducaodevexpress.ini"));
    // A directory under the file's name exists but cannot be opened as a file, so loading must
    // throw and leave the localizer inactive.
    QVERIFY(QDir().mkdir(caminho));
    TcxLocalizer localizador;
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, localizador.LoadFromFile(caminho));
    QVERIFY(!localizador.Active());
}

void TestModuleBase::dataModuleSemArquivoDeTraducao()
{
    // The checks below hold only while no translation file lies beside the test executable.
    QVERIFY(!QFileInfo::exists(TDataModule_Library::ArquivoTraducao()));
    QCOMPARE(QFileInfo(TDataModule_Library::ArquivoTraducao()).absolutePath(),
             QFileInfo(QCoreApplication::applicationFilePath()).absolutePath());
    TDataModule_Library dataModule;
    QVERIFY(!dataModule.cxLocalizer->Active());
    QCOMPARE(dataModule.siLangDispatcher_Main->ActiveLanguage(), 1);
    QCOMPARE(dataModule.Database1->paramValue(QStringLiteral("DEFAULT COMPANY")), QStringLiteral("1"));
}

void TestModuleBase::datasComoTexto_data()
{
    QTest::addColumn<QVariant>("valor");
    QTest::addColumn<QString>("texto");
    QTest::newRow("data") << QVariant(QDate(2025, 3, 4)) << QStringLiteral("04/03/2025");
    // At midnight the time part is dropped, so this reads like a plain date.
    QTest::newRow("meia-noite") << QVariant(QDateTime(QDate(2025, 12, 31), QTime(0, 0))) << QStringLiteral("31/12/2025");
    QTest::newRow("com hora") << QVariant(QDateTime(QDate(2025, 1, 9), QTime(7, 5, 3)))
                              << QStringLiteral("09/01/2025 07:05:03");
    QTest::newRow("tarde") << QVariant(QDateTime(QDate(2025, 1, 9), QTime(19, 45, 0)))
                           << QStringLiteral("09/01/2025 19:45:00");
    QTest::newRow("nulo") << QVariant() << QString();
    QTest::newRow("inteiro") << QVariant(42) << QStringLiteral("42");
    QTest::newRow("double inteiro") << QVariant(1234567.0) << QStringLiteral("1234567");
    QTest::newRow("double") << QVariant(0.1) << QStringLiteral("0.1");
    // Widened to double, 0.1f would print as 0.10000000149011612, so a float has to be formatted
    // at its own precision.
    QTest::newRow("single") << QVariant::fromValue(0.1f) << QStringLiteral("0.1");
}

void TestModuleBase::datasComoTexto()
{
    QFETCH(QVariant, valor);
    QFETCH(QString, texto);
    QCOMPARE(FormatoDataCurta(), QStringLiteral("dd/mm/yyyy"));
    QCOMPARE(VariantParaTexto(valor), texto);
    // The midnight row has no time in its text and must still parse back to 00:00.
    if (valor.typeId() == QMetaType::QDateTime)
        QCOMPARE(TextoParaDataHora(texto), valor.toDateTime());
}

QTEST_MAIN(TestModuleBase)
#include "tst_ModuleBase.moc"
