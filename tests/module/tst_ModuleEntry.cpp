/*
 * Takes the module through loading, attachment to the host's session, opening of the station
 * window and release. Each test, and each data row, gets a fresh database and a freshly loaded
 * module, and reaches the module's windows through its global pointers. DBSync comes before the
 * station window is opened, because it hands over the session and the parameters the module works
 * with. Where a modal window is expected, an ObservadorModal must exist first, or the call would
 * wait for a user.
 */
#include <QApplication>
#include <QDialogButtonBox>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <memory>
#include <stdexcept>

#include "BancoTeste.h"
#include "C_PesquisaGlobal.h"
#include "C_PesquisaGlobal2.h"
#include "C_PesquisaGlobal5.h"
#include "C_PesquisaGlobal5Report.h"
#include "DatabaseError.h"
#include "ErroModulo.h"
#include "FormatoData.h"
#include "ModuleEntry.h"
#include "ObservadorModal.h"
#include "U_Datamodule_Library.h"
#include "U_Erro.h"
#include "U_ProducaoAutomatizada.h"

using Parametros = QList<QPair<QString, QString>>;

// The module's life as the host drives it, on a stand-in database.
class TestModuleEntry : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        m_banco = std::make_unique<BancoTeste>();
        modulo::CarregarModulo();
    }
    void cleanup()
    {
        // The module goes first, since its Database1 may still point to the session that m_banco
        // owns. After libExitLiberaUmaVez this is one more repeated call, which must do nothing.
        modulo::LibExit();
        m_banco.reset();
    }

    void cargaCriaObjetosGlobais();
    void dbsyncAdotaParametrosDoHost();
    void dbsyncIdioma_data();
    void dbsyncIdioma();
    void dbsyncInstalaJanelaDeErro();
    void erroNaJanelaDaEstacaoChegaNaJanelaDeErro();
    void relogiosCompativeis_data();
    void relogiosCompativeis();
    void modalComparaRelogios_data();
    void modalComparaRelogios();
    void naoModalIgnoraRelogio();
    void naoModalConsultaRelogio();
    void libExitLiberaUmaVez();

private:
    // The parameters must be written before DBSync, which reads them from the database and leaves
    // the table empty. Each call therefore has to supply its own set.
    void sincronizar(const Parametros& parametros = {{QStringLiteral("LANGUAGE"), QStringLiteral("1")}})
    {
        m_banco->gravarParametrosHost(parametros);
        modulo::DBSync(&m_banco->sessao());
    }

    std::unique_ptr<BancoTeste> m_banco;
};

void TestModuleEntry::cargaCriaObjetosGlobais()
{
    QWidget* janela = modulo::JanelaAplicacao();
    QVERIFY(janela);
    const QList<QWidget*> janelas = {F_PesquisaGlobal, F_PesquisaGlobal2, F_PesquisaGlobal5,
                                     F_PesquisaGlobal5Report, F_Erro};
    // The global windows exist from loading on, hidden and owned by the application window.
    for (QWidget* global : janelas) {
        QVERIFY(global);
        QCOMPARE(global->parentWidget(), janela);
        QVERIFY(!global->isVisible());
    }
    QVERIFY(DataModule_Library);
    QCOMPARE(platform::Database::find(QStringLiteral("data_base")), DataModule_Library->Database1);
    QCOMPARE(FormatoDataCurta(), QStringLiteral("dd/mm/yyyy"));

    // Loading again while loaded keeps the same objects.
    TF_Erro* erro = F_Erro;
    // If this built a second set, pointers taken earlier would no longer match the globals.
    modulo::CarregarModulo();
    QCOMPARE(F_Erro, erro);
}

void TestModuleEntry::dbsyncAdotaParametrosDoHost()
{
    sincronizar({{QStringLiteral("USER NAME"), QStringLiteral("OPERADOR")},
                 {QStringLiteral("DEFAULT COMPANY"), QStringLiteral("1")},
                 {QStringLiteral("LANGUAGE"), QStringLiteral("3")}});

    platform::Database* banco = DataModule_Library->Database1;
    // Addresses are compared: the module works on the host's own session object and not on a
    // second connection.
    QCOMPARE(banco->handle(), &m_banco->sessao());
    QCOMPARE(banco->params(), QStringList({QStringLiteral("USER NAME=OPERADOR"),
                                           QStringLiteral("DEFAULT COMPANY=1"), QStringLiteral("LANGUAGE=3")}));
    // The rows are gone once read, so a later call cannot pick up old values.
    QVERIFY(m_banco->sql(QStringLiteral("SELECT * FROM KORVA.KORVA_SESSION")).isEmpty());

    // A second call repeats everything with what the host left this time.
    sincronizar({{QStringLiteral("LANGUAGE"), QStringLiteral("2")}});
    // The new list replaces the old one: USER NAME and DEFAULT COMPANY from the first call are
    // gone, not merged.
    QCOMPARE(banco->params(), QStringList({QStringLiteral("LANGUAGE=2")}));
    QCOMPARE(banco->handle(), &m_banco->sessao());
    QCOMPARE(DataModule_Library->siLangDispatcher_Main->ActiveLanguage(), 2);
}

// Qt Test builds the rows before init() runs, so the module's global objects cannot be used here.
void TestModuleEntry::dbsyncIdioma_data()
{
    QTest::addColumn<Parametros>("parametros");
    QTest::addColumn<int>("idioma");
    const QString idioma = QStringLiteral("LANGUAGE");
    const QPair<QString, QString> empresa(QStringLiteral("DEFAULT COMPANY"), QStringLiteral("1"));
    // Languages run from 1 to 3. A missing, empty, non-numeric or out-of-range value, such as 7,
    // falls back to 1.
    QTest::newRow("sem LANGUAGE") << Parametros{empresa} << 1;
    QTest::newRow("nenhum parâmetro") << Parametros{} << 1;
    QTest::newRow("não numérico") << Parametros{empresa, {idioma, QStringLiteral("ES")}} << 1;
    QTest::newRow("vazio") << Parametros{{idioma, QString()}} << 1;
    QTest::newRow("espanhol") << Parametros{{idioma, QStringLiteral("2")}} << 2;
    QTest::newRow("inglês") << Parametros{empresa, {idioma, QStringLiteral("3")}} << 3;
    QTest::newRow("fora dos idiomas") << Parametros{{idioma, QStringLiteral("7")}} << 1;
}

void TestModuleEntry::dbsyncIdioma()
{
    QFETCH(Parametros, parametros);
    QFETCH(int, idioma);
    // Start from another language, so that "1" is an answer and not a leftover.
    DataModule_Library->siLangDispatcher_Main->setActiveLanguage(3);
    sincronizar(parametros);
    QCOMPARE(DataModule_Library->siLangDispatcher_Main->ActiveLanguage(), idioma);
    // Spanish and English come from the translations built into the module.
    QCOMPARE(DataModule_Library->siLangDispatcher_Main->TraducaoInstalada(), idioma != 1);
    // Qt's own texts and the locale (calendars, numbers shown) follow the language.
    const QLocale::Language linguas[] = {QLocale::Portuguese, QLocale::Spanish, QLocale::English};
    // Languages count from 1 and the array from 0: idioma 2 reads linguas[1], Spanish.
    QCOMPARE(QLocale().language(), linguas[idioma - 1]);
    const QString fechar[] = {QStringLiteral("Fechar"), QStringLiteral("Cerrar"), QStringLiteral("Close")};
    QDialogButtonBox botoes(QDialogButtonBox::Close);
    // The button text may carry an '&' that marks its shortcut key; it is removed so that only the
    // word is compared.
    QCOMPARE(botoes.button(QDialogButtonBox::Close)->text().remove(u'&'), fechar[idioma - 1]);
    // Numbers on labels and from the scale keep the locale the station runs under.
    QCOMPARE(LocaleDaSessao(), QLocale::system());
}

void TestModuleEntry::dbsyncInstalaJanelaDeErro()
{
    const auto falhar = [] { throw std::runtime_error("falha no evento"); };

    {
        // Before the host attaches the module an error is only logged.
        ObservadorModal antes;
        // The expected warning is also a check: the test fails if it is not logged.
        QTest::ignoreMessage(QtWarningMsg, "falha no evento");
        ProtegerEvento(falhar);
        // A modal window would have run an event loop, and the observer would have noted it there.
        QCOMPARE(antes.janelas().size(), 0);
    }

    sincronizar();
    ObservadorModal depois;
    ProtegerEvento(falhar);
    QCOMPARE(depois.janelas().size(), 1);
    QCOMPARE(depois.janelas().first().nome, QStringLiteral("F_Erro"));
    // The message stays readable after the window is closed, because F_Erro is a lasting global
    // object.
    QCOMPARE(F_Erro->sMensagemTecnica, QStringLiteral("falha no evento"));
}

void TestModuleEntry::erroNaJanelaDaEstacaoChegaNaJanelaDeErro()
{
    sincronizar();
    modulo::Ex_F_ProducaoAutomatizada(false);
    QVERIFY(F_ProducaoAutomatizada);

    // The database goes away under the window: its refresh fails, and so does
    // the translation, so the error window shows the raw text.
    DataModule_Library->Database1->setHandle(nullptr);
    ObservadorModal usuario;
    // Only the start of the message is matched, as the rest carries the text of the failure.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Falha ao apresentar o erro:")));
    F_ProducaoAutomatizada->btnatualizar->click();
    // The session is put back before the checks, because a failed check returns at once and
    // cleanup() would then find the module detached.
    DataModule_Library->Database1->setHandle(&m_banco->sessao());

    // One click gives one window: the failed translation is logged and does not open a second one.
    QCOMPARE(usuario.janelas().size(), 1);
    QCOMPARE(usuario.janelas().first().nome, QStringLiteral("F_Erro"));
    QVERIFY(!F_Erro->sMensagemTecnica.isEmpty());
    F_ProducaoAutomatizada->close();
}

void TestModuleEntry::relogiosCompativeis_data()
{
    QTest::addColumn<qint64>("diferencaMs");
    QTest::addColumn<bool>("compativeis");
    // The limit is 10,800,000 ms and is inclusive in both directions; a single millisecond more is
    // already too much.
    const qint64 tresHoras = 3 * 3600 * 1000;
    QTest::newRow("iguais") << qint64(0) << true;
    QTest::newRow("servidor 3 h adiante") << tresHoras << true;
    QTest::newRow("servidor 3 h atrás") << -tresHoras << true;
    QTest::newRow("servidor 3 h e 1 ms adiante") << tresHoras + 1 << false;
    QTest::newRow("servidor 3 h e 1 ms atrás") << -tresHoras - 1 << false;
    QTest::newRow("dias de diferença") << qint64(2 * 86400 * 1000) << false;
}

void TestModuleEntry::relogiosCompativeis()
{
    QFETCH(qint64, diferencaMs);
    QFETCH(bool, compativeis);
    // Times whose day fractions are not exact in binary.
    for (const QTime hora : {QTime(0, 0), QTime(10, 17, 23, 457), QTime(22, 59, 59, 999)}) {
        // The date has to take part in the comparison: three hours before 00:00 on 14 March is
        // 21:00 on the 13th, which must still count as compatible.
        const QDateTime local(QDate(2025, 3, 14), hora);
        QCOMPARE(modulo::RelogiosCompativeis(local.addMSecs(diferencaMs), local), compativeis);
    }
}

void TestModuleEntry::modalComparaRelogios_data()
{
    QTest::addColumn<qint64>("adiantamento");
    QTest::addColumn<bool>("abreJanela");
    QTest::newRow("mesma hora") << qint64(0) << true;
    QTest::newRow("3 h adiante") << qint64(3 * 3600) << true;
    // In seconds this is -10799, one second inside the limit, which leaves room for time that
    // passes between the two clock readings.
    QTest::newRow("2 h 59 min 59 s atrás") << qint64(-3 * 3600 + 1) << true;
    QTest::newRow("3 h e 1 s adiante") << qint64(3 * 3600 + 1) << false;
    QTest::newRow("3 h e 1 s atrás") << qint64(-3 * 3600 - 1) << false;
}

void TestModuleEntry::modalComparaRelogios()
{
    QFETCH(qint64, adiantamento);
    QFETCH(bool, abreJanela);
    sincronizar();
    m_banco->adiantarRelogio(adiantamento);

    ObservadorModal usuario;
    // This returns only once the observer has closed whatever opened, be it the station window or
    // the warning.
    modulo::Ex_F_ProducaoAutomatizada(true);

    // Exactly one window in either case: the warning takes the place of the station window and
    // does not precede it.
    QCOMPARE(usuario.janelas().size(), 1);
    const ObservadorModal::Janela& mostrada = usuario.janelas().first();
    if (abreJanela) {
        QCOMPARE(mostrada.nome, QStringLiteral("F_ProducaoAutomatizada"));
        QCOMPARE(mostrada.titulo, QStringLiteral("Produção Automática - Mirel"));
    } else {
        QCOMPARE(mostrada.classe, QStringLiteral("QMessageBox"));
        QCOMPARE(mostrada.titulo, QStringLiteral(".:: Advertência ::."));
        QCOMPARE(mostrada.texto, QStringLiteral("Data/hora do servidor é muito diferente do computador local."));
        QCOMPARE(mostrada.botoes, QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(mostrada.icone, QMessageBox::Warning);
    }
    // The modal call frees the station window in both cases.
    QVERIFY(F_ProducaoAutomatizada.isNull());
}

void TestModuleEntry::naoModalIgnoraRelogio()
{
    sincronizar();
    // Five days is far past the three-hour limit that stops the modal call, yet the modeless
    // window must open without a warning.
    m_banco->adiantarRelogio(5 * 86400);

    ObservadorModal usuario;
    modulo::Ex_F_ProducaoAutomatizada(false);
    QVERIFY(F_ProducaoAutomatizada);
    QVERIFY(F_ProducaoAutomatizada->isVisible());
    QVERIFY(!F_ProducaoAutomatizada->isModal());
    // Fifty milliseconds give the observer's 10 ms timer several chances to catch a warning that
    // comes late.
    QTest::qWait(50);
    QCOMPARE(usuario.janelas().size(), 0);

    // Closed by the user, it frees itself; a later call opens a new one.
    F_ProducaoAutomatizada->close();
    // The window may be freed only once control is back in the event loop, so the check keeps
    // processing events until the pointer clears.
    QTRY_VERIFY(F_ProducaoAutomatizada.isNull());
    modulo::Ex_F_ProducaoAutomatizada(false);
    QVERIFY(F_ProducaoAutomatizada);
}

void TestModuleEntry::naoModalConsultaRelogio()
{
    sincronizar();
    // Without a working connection the server clock cannot be read: the
    // modeless call must fail, which shows that it asks.
    m_banco->conexaoHost().close();
    // The error has to reach the caller as an exception and leave no half-opened window behind.
    QVERIFY_THROWS_EXCEPTION(platform::DatabaseError, modulo::Ex_F_ProducaoAutomatizada(false));
    QVERIFY(F_ProducaoAutomatizada.isNull());
}

void TestModuleEntry::libExitLiberaUmaVez()
{
    sincronizar();
    modulo::Ex_F_ProducaoAutomatizada(false);
    // A guarded pointer of its own: it turns null only when the window is really destroyed,
    // whereas the global could merely have been cleared.
    QPointer<TF_ProducaoAutomatizada> estacao = F_ProducaoAutomatizada.data();

    int liberados = 0;
    const QList<QObject*> globais = {F_PesquisaGlobal, F_PesquisaGlobal2, F_PesquisaGlobal5,
                                     F_PesquisaGlobal5Report, F_Erro, DataModule_Library};
    QStringList ordem;
    // The name is copied on connecting, so the handler asks nothing of an object that is being
    // destroyed. It writes to local variables, which requires the objects to die before this
    // function returns.
    for (QObject* objeto : globais)
        connect(objeto, &QObject::destroyed, this, [&, nome = objeto->objectName()] {
            ++liberados;
            ordem << nome;
        });

    modulo::LibExit();
    QCOMPARE(liberados, 6);
    // The order matters: the windows go first and the data module last, so no window outlives the
    // data module.
    QCOMPARE(ordem, QStringList({QStringLiteral("F_PesquisaGlobal"), QStringLiteral("F_PesquisaGlobal2"),
                                 QStringLiteral("F_PesquisaGlobal5"), QStringLiteral("F_PesquisaGlobal5Report"),
                                 QStringLiteral("F_Erro"), QStringLiteral("DataModule_Library")}));
    QVERIFY(!F_PesquisaGlobal && !F_PesquisaGlobal2 && !F_PesquisaGlobal5 && !F_PesquisaGlobal5Report);
    QVERIFY(!F_Erro && !DataModule_Library);
    QVERIFY(!modulo::JanelaAplicacao());
    // A station window still open goes with the module.
    QVERIFY(estacao.isNull());
    // The database's name must leave the registry too, or a lookup would return a freed object.
    QVERIFY(!platform::Database::find(QStringLiteral("Data_Base")));

    // The counter must stay at 6: a second release finds nothing left to destroy.
    modulo::LibExit();
    QCOMPARE(liberados, 6);

    // Released, the module refuses work instead of touching freed objects.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, modulo::DBSync(&m_banco->sessao()));
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, modulo::Ex_F_ProducaoAutomatizada(true));
}

// Widgets need a QApplication, which this macro creates before the tests run.
QTEST_MAIN(TestModuleEntry)
#include "tst_ModuleEntry.moc"
