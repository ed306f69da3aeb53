/*
 * Shows the error window and the accounting inconsistency window to a simulated user and checks
 * what each displays, records and prints. One demo database and one data module serve the whole
 * suite, while every test gets a new TF_Erro. Translate blocks while its window is open, so a test
 * first creates a Usuario, whose callback acts on each dialog and whose vistas lists the names
 * seen; the assertions follow once Translate has returned. A test that changes the shared database
 * handle has to put it back for the next ones.
 */
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QMessageBox>
#include <QPrinter>
#include <QTemporaryDir>
#include <QToolButton>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTableView>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <functional>
#include <memory>
#include <stdexcept>

#include "BancoTeste.h"
#include "ErroModulo.h"
#include "FormatoData.h"
#include "ReportDocument.h"
#include "ReportRenderer.h"
#include "U_Datamodule_Library.h"
#include "U_Erro.h"
#include "U_KORVA.h"
#include "U_ProcessarContabilizacaoInconsistencia.h"
#include "Usuario.h"

namespace {

// Returns the exception without throwing it, so it can be handed straight to Translate or thrown
// by a worker. The text is stored as UTF-8, which keeps the accents.
std::runtime_error erro(const QString& texto)
{
    return std::runtime_error(texto.toStdString());
}

} // namespace

// The error window on a demo database attached as the host attaches the module.
class TestU_Erro : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_banco = std::make_unique<BancoTeste>();
        m_dataModule = std::make_unique<TDataModule_Library>();
        // The data module only borrows the session, which belongs to m_banco, so the database has
        // to exist first.
        m_dataModule->Database1->setHandle(&m_banco->sessao());
    }
    void init() { m_janela = std::make_unique<TF_Erro>(); }
    void cleanup() { m_janela.reset(); }
    void cleanupTestCase()
    {
        // Reverse order of creation: the module still points at the session and must go before the
        // database does.
        m_dataModule.reset();
        m_banco.reset();
    }

    void traduz_data();
    void traduz();
    void bancoIndisponivelMostraTextoBruto();
    void segundoErroDuranteExibicaoSoRegistrado();
    void contabilizacao_data();
    void contabilizacao();
    void erroDeOutraThreadChegaNaThreadDaJanela();
    void relatorioInconsistencias();
    void imprimeSemVisualizacao_data();
    void imprimeSemVisualizacao();

private:
    std::unique_ptr<BancoTeste> m_banco;
    std::unique_ptr<TDataModule_Library> m_dataModule;
    std::unique_ptr<TF_Erro> m_janela;
};

void TestU_Erro::traduz_data()
{
    QTest::addColumn<QString>("bruto");
    QTest::addColumn<QString>("exibida");
    // The code in front of the message goes, and so does the following line that starts with
    // another ORA code. In the next case the second line has no code and stays. In the long case
    // the prefix takes 11 of the 2 000 characters, which leaves 1 989.
    QTest::newRow("oracle") << QStringLiteral("ORA-20001: Lote já fechado.\nORA-06512: at \"KORVA_PCP.PKG\", line 4")
                            << QStringLiteral("Lote já fechado.");
    QTest::newRow("duas linhas") << QStringLiteral("ORA-20002: Caixa recusada.\nPeso fora do limite.")
                                 << QStringLiteral("Caixa recusada.\nPeso fora do limite.");
    QTest::newRow("texto simples") << QStringLiteral("Falha ao gravar") << QStringLiteral("Falha ao gravar");
    // Only the first 2 000 characters are translated; all of it is technical.
    QTest::newRow("longa") << QStringLiteral("ORA-20003: ") + QString(3000, u'x') << QString(1989, u'x');
}

void TestU_Erro::traduz()
{
    QFETCH(QString, bruto);
    QFETCH(QString, exibida);
    // Stays -1 if no dialog ever reaches the callback, which cannot be confused with a real dialog
    // result.
    int resultado = -1;
    Usuario usuario([&](QDialog* janela) {
        // Enter closes it through "Fechar", whatever holds the focus, once
        // the window is active (a busy machine shows it before activating it).
        static_cast<void>(QTest::qWaitForWindowActive(janela));
        QTest::keyClick(janela, Qt::Key_Return);
        resultado = janela->result();
    });
    m_janela->Translate(erro(bruto));

    QCOMPARE(usuario.vistas, QStringList{QStringLiteral("F_Erro")});
    QCOMPARE(resultado, int(QDialog::Accepted));
    QCOMPARE(m_janela->Memo1->toPlainText(), exibida);
    QCOMPARE(m_janela->sMensagemTecnica, bruto);

    m_janela->Copiarinformaestcnicas1->trigger();
    const QStringList copiado = QApplication::clipboard()->text().split(u'\n');
    // For "Falha ao gravar" this gives six entries: title, text, empty, title, text, empty. The
    // last empty one means that the copied text ends with a line break.
    const QStringList esperado = QStringList{QStringLiteral("****** Mensagem Exibida ******")} + exibida.split(u'\n')
                                 + QStringList{QString(), QStringLiteral("****** Mensagem Técnica ******")}
                                 + bruto.split(u'\n') + QStringList{QString()};
    QCOMPARE(copiado, esperado);
}

void TestU_Erro::bancoIndisponivelMostraTextoBruto()
{
    // Without a session the translation cannot be done, and the window has to fall back to the raw
    // text, ORA code included.
    m_dataModule->Database1->setHandle(nullptr);
    Usuario usuario([](QDialog* janela) { janela->accept(); });
    // Must be registered before the call. The test also fails if the expected warning never comes.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Falha ao apresentar o erro:")));
    m_janela->Translate(erro(QStringLiteral("ORA-20001: Sem conexão")));
    // Restored before the first comparison, because a failing QCOMPARE leaves the function and the
    // next tests would run without a database.
    m_dataModule->Database1->setHandle(&m_banco->sessao());

    QCOMPARE(usuario.vistas, QStringList{QStringLiteral("F_Erro")});
    QCOMPARE(m_janela->Memo1->toPlainText(), QStringLiteral("ORA-20001: Sem conexão"));
    QCOMPARE(m_janela->sMensagemTecnica, QStringLiteral("ORA-20001: Sem conexão"));
}

void TestU_Erro::segundoErroDuranteExibicaoSoRegistrado()
{
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("segundo erro$")));
    Usuario usuario([this](QDialog* janela) {
        // Runs while the first window is still open. The nested call must return without a second
        // window and leave only a warning, and then accept() lets the outer call finish.
        m_janela->Translate(erro(QStringLiteral("segundo erro")));
        janela->accept();
    });
    m_janela->Translate(erro(QStringLiteral("primeiro erro")));

    QCOMPARE(usuario.vistas.size(), 1);
    QCOMPARE(m_janela->Memo1->toPlainText(), QStringLiteral("primeiro erro"));
    QCOMPARE(m_janela->sMensagemTecnica, QStringLiteral("primeiro erro"));
}

void TestU_Erro::contabilizacao_data()
{
    QTest::addColumn<int>("inconsistencias");
    QTest::addColumn<QStringList>("vistas");
    QTest::newRow("com inconsistências") << 2 << QStringList{QStringLiteral("F_ProcessarContabilizacaoInconsistencia")};
    QTest::newRow("sem inconsistências") << 0 << QStringList{};
}

void TestU_Erro::contabilizacao()
{
    QFETCH(int, inconsistencias);
    QFETCH(QStringList, vistas);
    for (int i = 0; i < inconsistencias; ++i)
        m_banco->sql(QStringLiteral("INSERT INTO KORVA_FIS.INCONSISTENCIA_CONTABILIZACAO "
                                    "(CODIGO_EMPRESA, DATA, CHAVE, ESPECIE, DOCUMENTO, DESCRICAO_ERRO) "
                                    "VALUES (1, 46000 + ?, 'CH', 'NF', ?, 'Conta sem contrapartida')"),
                     {i, QStringLiteral("DOC%1").arg(i)});
    // A marker: this kind of error goes to the inconsistency window, and the error window must
    // keep its earlier technical text.
    m_janela->sMensagemTecnica = QStringLiteral("anterior");
    int linhasNaGrade = -1;
    Usuario usuario([&](QDialog* janela) {
        if (auto* grade = janela->findChild<QTableView*>(QStringLiteral("cxGrid1")))
            linhasNaGrade = grade->model()->rowCount();
        // The global pointer refers to the window only while it is open; after Translate it must
        // be null again.
        QVERIFY(F_ProcessarContabilizacaoInconsistencia == janela);
        QTest::keyClick(janela, Qt::Key_Escape);
    });

    // With no inconsistencies recorded, nothing at all is shown, not even the error window.
    m_janela->Translate(erro(QStringLiteral("ORA-20999: falha CTB_ONLINE na contabilização")));

    QCOMPARE(usuario.vistas, vistas);
    if (inconsistencias > 0)
        QCOMPARE(linhasNaGrade, inconsistencias);
    QVERIFY(!F_ProcessarContabilizacaoInconsistencia);
    QCOMPARE(m_janela->sMensagemTecnica, QStringLiteral("anterior"));
    // The session table must be empty afterwards, whether or not the window was opened.
    QCOMPARE(m_banco->sql(QStringLiteral("SELECT COUNT(*) FROM KORVA_FIS.INCONSISTENCIA_CONTABILIZACAO_SESSAO"))
                 .value(0).value(0).toInt(),
             0);
}

void TestU_Erro::erroDeOutraThreadChegaNaThreadDaJanela()
{
    QThread* threadDoTratador = nullptr;
    QString recebido;
    DefinirTratadorErro([&](const std::exception& e) {
        threadDoTratador = QThread::currentThread();
        recebido = MensagemDoErro(e);
    });
    std::unique_ptr<QThread> trabalho(QThread::create([] { ProtegerEvento([] { throw erro(QStringLiteral("da thread")); }); }));
    trabalho->start();
    // wait() blocks this thread without running its events, so an error queued for it is delivered
    // only in QTRY_COMPARE below, which processes events while it waits.
    QVERIFY(trabalho->wait(10000));
    QTRY_COMPARE(recebido, QStringLiteral("da thread"));
    // The text alone would also arrive if the handler ran in the worker; only this check proves
    // the change of thread.
    QCOMPARE(threadDoTratador, QThread::currentThread());
    // The handler refers to local variables of this test, so it may not stay registered after the
    // function ends.
    DefinirTratadorErro({});
}

void TestU_Erro::relatorioInconsistencias()
{
    // 300 characters. The grid keeps the first 250, which are 240 "a" and 10 "b", while the report
    // must hold all 300.
    const QString longa = QString(240, u'a') + QString(60, u'b');
    m_banco->sql(QStringLiteral("INSERT INTO KORVA_FIS.INCONSISTENCIA_CONTABILIZACAO "
                                "(CODIGO_EMPRESA, DATA, CHAVE, ESPECIE, DOCUMENTO, DESCRICAO_ERRO) "
                                "VALUES (1, 46000, 'CH1', 'NF', '123', ?)"),
                 {longa});
    // Selects the company used by the inserted row; it has to come before AbrirInconsistencias,
    // which works out the company name and the period.
    m_banco->sql(QStringLiteral("SELECT KORVA__PKG_KORVA__SET_EMPRESA(1)"));
    TF_ProcessarContabilizacaoInconsistencia janela;
    janela.AbrirInconsistencias();
    // The source rows go before anything is checked, so the grid and the report must rely on what
    // the window has already taken.
    m_banco->sql(QStringLiteral("DELETE FROM KORVA_FIS.INCONSISTENCIA_CONTABILIZACAO"));

    // Today comes from the database server, as the workstation's clock may show another date.
    const QString hoje = DataParaTexto(DataHoraServidor().date());
    QCOMPARE(janela.sPeriodoContabil, hoje + QStringLiteral(" a ") + hoje);
    QCOMPARE(janela.sEmpresaContabil, NomeEmpresa(1));
    // Cut in the grid, whole in the report.
    QCOMPARE(janela.cxGrid1->model()->index(0, 5).data().toString(), longa.left(250));

    platform::report::Report relatorio = janela.Relatorio();
    const platform::report::ReportDocument documento(relatorio);
    QCOMPARE(documento.pageSizePt(), QPageSize(QPageSize::A4).size(QPageSize::Point));
    QCOMPARE(documento.report().rows.value(0).value(5), QStringList{longa});
    QCOMPARE(documento.report().header.lines,
             (QStringList{QStringLiteral("Empresa: ") + NomeEmpresa(1), QStringLiteral("Período: ") + janela.sPeriodoContabil}));
    QCOMPARE(platform::report::pageNumberText(documento.report(), 1, documento.pageCount()), QStringLiteral("Pag.: 1"));

    // The process number in the name keeps two runs at the same time from writing the same file.
    const QString pdf = QDir::temp().filePath(QStringLiteral("inconsistencias-%1.pdf").arg(QCoreApplication::applicationPid()));
    QVERIFY(platform::report::printToPdf(relatorio, pdf));
    QVERIFY(QFileInfo(pdf).size() > 0);
    QFile::remove(pdf);
}

void TestU_Erro::imprimeSemVisualizacao_data()
{
    QTest::addColumn<bool>("pastaExiste");
    QTest::addColumn<QStringList>("avisos");
    QTest::newRow("impressa") << true << QStringList{};
    QTest::newRow("falha avisada") << false << QStringList{QStringLiteral("Não foi possível imprimir o relatório.")};
}

void TestU_Erro::imprimeSemVisualizacao()
{
    QFETCH(bool, pastaExiste);
    QFETCH(QStringList, avisos);
    QTemporaryDir pasta;
    // The folder "falta" does not exist, which makes printing fail without needing a real printer.
    const QString arquivo = pasta.filePath(pastaExiste ? QStringLiteral("relatorio.pdf") : QStringLiteral("falta/relatorio.pdf"));
    QPrinter impressora(QPrinter::HighResolution);
    impressora.setOutputFormat(QPrinter::PdfFormat);
    impressora.setOutputFileName(arquivo);
    TF_ProcessarContabilizacaoInconsistencia janela;
    // The window keeps a pointer to a local printer, which is declared before it and so outlives
    // it.
    janela.impressora = &impressora;
    QStringList vistos;
    Usuario usuario([&](QDialog* dialogo) {
        // Every dialog is closed but only message boxes are noted, so the successful case must end
        // without any warning.
        if (auto* caixa = qobject_cast<QMessageBox*>(dialogo))
            vistos << caixa->text();
        dialogo->reject();
    });
    janela.B_Imprime->click();
    QCOMPARE(vistos, avisos);
    // size() is 0 for a file that does not exist, so one comparison serves both cases.
    QCOMPARE(QFileInfo(arquivo).size() > 0, pastaExiste);
}

QTEST_MAIN(TestU_Erro)
#include "tst_U_Erro.moc"
