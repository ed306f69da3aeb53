/*
 * Opens the station window through EstacaoTeste, works it by keys, clicks and direct calls, and
 * checks what the operator would see: captions, colours, grid rows, log lines and the error table.
 * A test usually opens the window, picks a line with automatizar, refreshes or starts, then
 * compares widgets and the errors the station collected. The station object is rebuilt around each
 * test, but the active language and the ConferenciaEtiquetas instance belong to the whole process.
 * Runs execute in their own thread, so checks on their start and end wait, while checks on the
 * window's own state mostly do not.
 */
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QTextBlock>
#include <QTcpServer>
#include <QTimer>

#include "ConferenciaEtiquetas.h"
#include "ConsultasEstacao.h"
#include "CorLinhaErro.h"
#include "DateTimeValue.h"
#include "EstacaoTeste.h"
#include "ModeloRegistros.h"
#include "ReportDocument.h"
#include "RetratoEtiqueta.h"
#include "TabelaErros.h"
#include "TsiLangDispatcher.h"
#include "U_Datamodule_Library.h"

// The station window: its states, grid, monitoring log and error-code table.
class TestJanelaEstacao : public QObject {
    Q_OBJECT
private slots:
    void init() { m_estacao = std::make_unique<EstacaoTeste>(); }
    // Qt Test calls this even when a check made the test return early, so the station and its
    // window are destroyed before the next init.
    void cleanup() { m_estacao.reset(); }

    void estadosDoInicio();
    void f10SemEstacaoNaoFazNada();
    void corDaLinha_data();
    void corDaLinha();
    void gradeDoDiaColorida();
    void monitoragem();
    void tabelaDeErros();
    void linhaSemIndicacaoDeEtiquetaDeErroNaoInicia();
    void portaAberta();
    void cabeNaTela_data();
    void cabeNaTela();
    void etiquetaComoImpressa();

private:
    std::unique_ptr<EstacaoTeste> m_estacao;
};

void TestJanelaEstacao::estadosDoInicio()
{
    // The reference is to a window the station keeps, so it is valid only until cleanup or until
    // the station closes it.
    JanelaTeste& janela = m_estacao->abrirJanela();
    // Ready after showing: station, line and date known.
    QVERIFY(!janela.edtestacao->text().isEmpty());
    QCOMPARE(janela.DBLookupComboBox1->currentText(), QStringLiteral("LINHA 01 - DESOSSA MIREL"));
    QCOMPARE(janela.windowTitle(), QStringLiteral("Produção Automática - Mirel"));
    QCOMPARE(janela.edtprogresso->text(), QStringLiteral("Aguardando iniciar o processo..."));
    QCOMPARE(janela.btnInicio->text(), QStringLiteral("Iniciar"));
    // The start panel's colour carries the state: this green means ready, (204, 0, 0) running, and
    // the grey in the next test that starting is not possible.
    QCOMPARE(janela.CorInicio(), QColor(0, 128, 0));
    QVERIFY(janela.pnInicio->isEnabled());
    QVERIFY(!janela.TimerThread->isActive());

    // Line 4 (serial reader and scale); F10 starts, F10 stops.
    janela.automatizar(4, QDate(), false);
    // With false as its last argument automatizar only selects the line. Had it started a run, the
    // F10 below would stop it instead.
    QCOMPARE(janela.DBLookupComboBox1->currentText(), QStringLiteral("LINHA 04 - BALANÇA E LEITOR SERIAL"));
    // Key events need an active window. The first F10 goes to the line list, which shows that the
    // key also works while a child control has the focus.
    QVERIFY(QTest::qWaitForWindowActive(&janela));
    QTest::keyClick(janela.DBLookupComboBox1, Qt::Key_F10);
    QCOMPARE(janela.btnInicio->text(), QStringLiteral("Parar"));
    QCOMPARE(janela.CorInicio(), QColor(204, 0, 0));
    QCOMPARE(janela.edtprogresso->text(), QStringLiteral("Aguardando a pesagem..."));
    QVERIFY(janela.TimerThread->isActive());
    // In milliseconds: 1500000 / 60000 = 25 minutes.
    QCOMPARE(janela.TimerThread->interval(), 1500000);
    QVERIFY(!janela.DBLookupComboBox1->isEnabled());
    QVERIFY(!janela.cxDateEdit1->isEnabled());
    QVERIFY(janela.ThreadAtual());
    // The thread object exists as soon as the station starts, but the thread itself may begin a
    // moment later, hence the wait.
    QTRY_VERIFY(janela.ThreadAtual()->isRunning());

    // The operator cannot close a running station.
    QVERIFY(!janela.isHidden());
    QTest::keyClick(&janela, Qt::Key_Escape);
    QVERIFY(janela.isVisible());

    // The line list is disabled during a run, so this time the key goes to the window itself.
    QTest::keyClick(&janela, Qt::Key_F10);
    QCOMPARE(janela.btnInicio->text(), QStringLiteral("Iniciar"));
    QCOMPARE(janela.edtprogresso->text(), QStringLiteral("Parado"));
    QCOMPARE(janela.edtprogresso->palette().color(QPalette::Text), QColor(Qt::red));
    QCOMPARE(janela.CorInicio(), QColor(0, 128, 0));
    QVERIFY(janela.pnInicio->isEnabled());
    QVERIFY(!janela.TimerThread->isActive());
    QVERIFY(janela.DBLookupComboBox1->isEnabled());
    // The window already shows the stopped state while the run's thread may still be ending; only
    // its release needs waiting for. The checks after it make sure that late end does not alter
    // the window again.
    QTRY_VERIFY(m_estacao->execucoesLiberadas());
    // The run ended by request, not by failure: the window stays Ready.
    QCOMPARE(janela.btnInicio->text(), QStringLiteral("Iniciar"));
    QVERIFY(!janela.vErroThread);
    QCOMPARE(janela.edtprogresso->palette().color(QPalette::Text), QColor(Qt::red));
    QVERIFY(m_estacao->erros.isEmpty());
}

void TestJanelaEstacao::f10SemEstacaoNaoFazNada()
{
    JanelaTeste& janela = m_estacao->abrirJanela();
    janela.edtestacao->clear();
    // Called by hand after emptying the station name, so that the start panel is evaluated again
    // without a name.
    janela.HabilitarInicio();
    QCOMPARE(janela.CorInicio(), QColor(160, 160, 164));
    QVERIFY(!janela.pnInicio->isEnabled());

    QVERIFY(QTest::qWaitForWindowActive(&janela));
    QTest::keyClick(&janela, Qt::Key_F10);
    // Asks for a start from code as well, so both ways into a run are covered.
    janela.automatizar(-1, QDate(), true);
    QCOMPARE(janela.btnInicio->text(), QStringLiteral("Iniciar"));
    QVERIFY(!janela.ThreadAtual());
    // An empty list proves that no run was created at all; a null ThreadAtual alone would also fit
    // a run that had come and gone.
    QVERIFY(janela.criadas.isEmpty());
}

void TestJanelaEstacao::corDaLinha_data()
{
    QTest::addColumn<QVariant>("mensagem");
    QTest::addColumn<QColor>("cor");
    const QColor vermelho(255, 117, 117);
    const QColor amarelo(255, 255, 128);
    // A default QColor is invalid and stands for a line without a colour of its own.
    const QColor padrao;
    QTest::newRow("caixa já utilizada") << QVariant(QStringLiteral("ERROR_0005: Código com etiqueta de caixa gerada"))
                                        << amarelo;
    QTest::newRow("layout") << QVariant(QStringLiteral("ERROR_0019: Layout de etiqueta com diferença")) << vermelho;
    QTest::newRow("erro geral") << QVariant(QStringLiteral("ERROR_9999: Erro geral")) << vermelho;
    QTest::newRow("primeiro código") << QVariant(QStringLiteral("ERROR_0001: x")) << vermelho;
    // Leading spaces must go before the code is read: untrimmed, characters 7 to 10 would be
    // "OR_0" and give no number.
    QTest::newRow("espaços antes") << QVariant(QStringLiteral("   ERROR_0005: x")) << amarelo;
    QTest::newRow("registrada") << QVariant(QStringLiteral("Gerado Lote Entrada")) << padrao;
    QTest::newRow("nula") << QVariant() << padrao;
    QTest::newRow("vazia") << QVariant(QString()) << padrao;
    QTest::newRow("só ERROR") << QVariant(QStringLiteral("ERROR")) << padrao;
    // A code of zero counts as no error, although the text has the right form.
    QTest::newRow("código zero") << QVariant(QStringLiteral("ERROR_0000: x")) << padrao;
    QTest::newRow("minúsculas") << QVariant(QStringLiteral("error_0005: x")) << padrao;
    // "ERROR" elsewhere: whatever stands at characters 7 to 10 decides.
    QTest::newRow("ERROR no meio, dígitos 7-10") << QVariant(QStringLiteral("123456000512 ERROR")) << amarelo;
    // Counting from 1, "Falha " fills characters 1 to 6 and 0019 fills 7 to 10, so the line is
    // red. The row above has 0005 there and is yellow; the row below has "ERRO", which is no
    // number, so it keeps the default.
    QTest::newRow("ERROR no meio, outro código") << QVariant(QStringLiteral("Falha 0019 ERROR")) << vermelho;
    QTest::newRow("ERROR no meio, sem número") << QVariant(QStringLiteral("Aviso ERROR_0005")) << padrao;
}

void TestJanelaEstacao::corDaLinha()
{
    QFETCH(QVariant, mensagem);
    QFETCH(QColor, cor);
    QCOMPARE(cores::CorLinha(mensagem), cor);
}

void TestJanelaEstacao::gradeDoDiaColorida()
{
    JanelaTeste& janela = m_estacao->abrirJanela();
    // The same model object serves all the refreshes below; its rows change, so row numbers found
    // earlier hold only until the next refresh.
    TModeloRegistros* modelo = janela.DS_MainTable;

    // "TODAS": every demo record of today, newest first.
    janela.automatizar(0, QDate(), false);
    // automatizar sets the line and the date; the grid is reloaded by this click, so the two calls
    // go together before rows are counted.
    janela.btnatualizarClick();
    QCOMPARE(modelo->rowCount(), 7);
    QList<int> ids;
    for (int linha = 0; linha < modelo->rowCount(); ++linha)
        ids << modelo->Valor(linha, QStringLiteral("ID_PRODUCAO_AUTOMATICA")).toInt();
    QCOMPARE(ids, (QList<int>{7, 6, 5, 4, 3, 2, 1}));

    // Looks a record up by its id and returns the background of its first column. An invalid
    // colour means either no background or no such id; the comparison of ids above rules out the
    // second case.
    auto fundo = [modelo](int id) {
        for (int linha = 0; linha < modelo->rowCount(); ++linha)
            if (modelo->Valor(linha, QStringLiteral("ID_PRODUCAO_AUTOMATICA")).toInt() == id)
            {
                const QVariant fundo = modelo->data(modelo->index(linha, 0), Qt::BackgroundRole);
                return fundo.isValid() ? fundo.value<QBrush>().color() : QColor();
            }
        return QColor();
    };
    QCOMPARE(fundo(3), QColor(255, 255, 128));   // 0005
    QCOMPARE(fundo(6), QColor(255, 117, 117));   // 0019
    QCOMPARE(fundo(1), QColor());                // registered box

    // A registered box shows its weights; a record without pre-label only its first columns.
    const int linhaRegistrada = ids.indexOf(1);
    // ids was filled in row order, so an index in it is also a row number: id 1 stands at index 6,
    // the last of the seven rows.
    QCOMPARE(modelo->data(modelo->index(linhaRegistrada, 2), Qt::DisplayRole).toString(), QStringLiteral("100101"));
    QCOMPARE(modelo->Valor(linhaRegistrada, QStringLiteral("PESO")).toDouble(), 21.35);
    QCOMPARE(modelo->Valor(linhaRegistrada, QStringLiteral("TARA")).toDouble(), 1.2);
    QCOMPARE(modelo->Valor(ids.indexOf(5), QStringLiteral("CODIGO_PRODUTO")), QVariant());
    // Only the slash of the date is checked, because the demo records are dated today and the full
    // text changes from day to day.
    QVERIFY(modelo->data(modelo->index(ids.indexOf(5), 0), Qt::DisplayRole).toString().contains(u'/'));

    // One line: its records only (the record without a line belongs to none).
    janela.automatizar(2, QDate(), false);
    janela.btnatualizarClick();
    QCOMPARE(modelo->rowCount(), 3);

    // Another day: nothing.
    janela.automatizar(0, janela.cxDateEdit1->date().addDays(-1), false);
    janela.btnatualizarClick();
    QCOMPARE(modelo->rowCount(), 0);
    QVERIFY(m_estacao->erros.isEmpty());
}

void TestJanelaEstacao::monitoragem()
{
    JanelaTeste& janela = m_estacao->abrirJanela();
    janela.Monitoragem(QStringLiteral("antes de ligar"));
    // With monitoring off the line is dropped, not kept for later.
    QVERIFY(janela.logMonitoramento.Linhas().isEmpty());

    QTest::mouseClick(janela.cbMonitorar, Qt::LeftButton);
    QVERIFY(janela.mmMonitorar->isVisible());
    janela.Monitoragem(QStringLiteral("primeira"));
    janela.Monitoragem(QStringLiteral("segunda"));
    // The wait lets the event loop run, so the test does not depend on the memo being filled
    // within the Monitoragem call.
    QTRY_COMPARE(janela.mmMonitorar->blockCount(), 2);
    const QString primeira = janela.mmMonitorar->document()->firstBlock().text();
    // The milliseconds follow a colon, not a point, as in "09/03/2026 14:05:07:123: primeira".
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d:\\d{3}: primeira$"))
                 .match(primeira)
                 .hasMatch(),
             qPrintable(primeira));

    // Unchecking hides the log and keeps its lines; nothing is added meanwhile.
    QTest::mouseClick(janela.cbMonitorar, Qt::LeftButton);
    QVERIFY(!janela.mmMonitorar->isVisible());
    janela.Monitoragem(QStringLiteral("desligado"));
    // Gives a line still queued for the memo its chance to arrive, so that the count of 2 below
    // means something.
    QCoreApplication::processEvents();
    QCOMPARE(janela.logMonitoramento.Linhas().size(), 2);
    QVERIFY(janela.mmMonitorar->toPlainText().contains(QLatin1String("segunda")));

    // Checking again starts a clear log.
    QTest::mouseClick(janela.cbMonitorar, Qt::LeftButton);
    QVERIFY(janela.mmMonitorar->isVisible());
    QVERIFY(janela.mmMonitorar->toPlainText().isEmpty());
    QVERIFY(janela.logMonitoramento.Linhas().isEmpty());
}

void TestJanelaEstacao::tabelaDeErros()
{
    JanelaTeste& janela = m_estacao->abrirJanela();
    janela.Q_ListError.open();
    // 22 codes from 0001 to 0022 plus 7 from 9992 to 9998 make 29.
    QCOMPARE(janela.Q_ListError.recordCount(), 29);
    // 0001 to 0022 and 9992 to 9998: 0023 and the general error 9999 are not in the table.
    QStringList codigos;
    for (janela.Q_ListError.first(); !janela.Q_ListError.eof(); janela.Q_ListError.next())
        codigos << janela.Q_ListError.fieldByName(QStringLiteral("CODIGO")).asString();
    QCOMPARE(codigos.first(), QStringLiteral("ERROR_0001"));
    QCOMPARE(codigos.last(), QStringLiteral("ERROR_9998"));
    // Indexes start at 0, so 21 is the last code of the first range and 22 the first of the
    // second.
    QCOMPARE(codigos.value(21), QStringLiteral("ERROR_0022"));
    QCOMPARE(codigos.value(22), QStringLiteral("ERROR_9992"));

    // Searches from the first record each time and leaves the dataset's cursor where it stopped.
    // Returns description, LABEL1 and LABEL2 in that order, or an empty list for an unknown code.
    auto linha = [&janela](const QString& codigo) {
        for (janela.Q_ListError.first(); !janela.Q_ListError.eof(); janela.Q_ListError.next())
            if (janela.Q_ListError.fieldByName(QStringLiteral("CODIGO")).asString() == codigo)
                return QStringList{janela.Q_ListError.fieldByName(QStringLiteral("DESCRICAO")).asString(),
                                   janela.Q_ListError.fieldByName(QStringLiteral("LABEL1")).asString(),
                                   janela.Q_ListError.fieldByName(QStringLiteral("LABEL2")).asString()};
        return QStringList();
    };
    QCOMPARE(linha(QStringLiteral("ERROR_0005")),
             (QStringList{QStringLiteral("Código com etiqueta de caixa gerada (Caixa já utilizada)"),
                          QStringLiteral("CB1_Balanza = CCCCCCCCCSSSSSSSSSSTPP Peso = 12345g"),
                          QStringLiteral("CCCCCCCCCSSSSSSSSSSTPP%12345g")}));
    QCOMPARE(linha(QStringLiteral("ERROR_0010")).first(),
             QStringLiteral("ERROR_0010: Não leitura de quantidade de peças"));
    QCOMPARE(linha(QStringLiteral("ERROR_0006")).last(), QStringLiteral("CCCCCCCCCSSSSSSSSSSTPP"));
    // This code has no label texts. QString compares a null and an empty string as equal, so
    // either passes.
    QCOMPARE(linha(QStringLiteral("ERROR_0020")),
             (QStringList{QStringLiteral("Caixa selecionada para Coleta de Amostra."), QString(), QString()}));
    QCOMPARE(linha(QStringLiteral("ERROR_0021")).first(),
             QStringLiteral("O.P já atingiu a quantidade de peso programada para este produto."));
    QCOMPARE(linha(QStringLiteral("ERROR_9994")).first(),
             QStringLiteral("Erro ao buscar nomes da tag's na tabela de parâmetros"));

    // The report: one row per code, logo loaded once, printable to PDF.
    int cargasLogo = 0;
    platform::report::Report relatorio =
        tabela_erros::Relatorio(janela.Q_ListError, [&cargasLogo](QImage&) { ++cargasLogo; });
    // The last search left the cursor on ERROR_9994, the 25th record. All 29 rows are still
    // expected, so the report must not depend on where the cursor stands.
    QCOMPARE(relatorio.rows.size(), 29);
    QCOMPARE(relatorio.header.title, QStringLiteral("Tabela de Erros do PLC / ERP"));
    QCOMPARE(relatorio.columns.value(0).title, QStringLiteral("Código DataMatrix"));
    QCOMPARE(relatorio.columns.value(1).title, QStringLiteral("Descrição do Erro"));
    QCOMPARE(relatorio.footer.text, QStringLiteral("Brevanta - Sistemas Coperativos"));
    // The first cell of a row holds three lines: the code and its two label texts. The description
    // has the second column.
    QCOMPARE(relatorio.rows.value(0).value(0),
             (QStringList{QStringLiteral("ERROR_0001"),
                          QStringLiteral("CB1_Balanza = 0000000000000000000000 Peso = 12345g"),
                          QStringLiteral("0000000000000000000000%12345g")}));
    const QString pdf = m_estacao->pastaTemporaria() + QStringLiteral("/tabela.pdf");
    QVERIFY(platform::report::printToPdf(relatorio, pdf));
    // Counted after printing, so a second load during the PDF output would show up here too.
    QCOMPARE(cargasLogo, 1);
    QFile arquivo(pdf);
    QVERIFY(arquivo.open(QIODevice::ReadOnly));
    // A PDF file starts with these five bytes, so an empty file or one of another kind fails.
    QVERIFY(arquivo.read(5) == "%PDF-");
}

void TestJanelaEstacao::linhaSemIndicacaoDeEtiquetaDeErroNaoInicia()
{
    m_estacao->banco().sql(
        QStringLiteral("UPDATE KORVA_PCP.LINHA_PRODUCAO SET IMPRIME_ETIQUETA_ERRO = NULL WHERE ID_LINHA_PRODUCAO = 4"));
    JanelaTeste& janela = m_estacao->abrirJanela();
    janela.automatizar(4, QDate(), true);
    QCOMPARE(m_estacao->erros.size(), 1);
    // The message must name the column, so that whoever reads it knows which setting of the line
    // to fill in.
    QVERIFY2(m_estacao->erros.first().contains(QLatin1String("IMPRIME_ETIQUETA_ERRO")),
             qPrintable(m_estacao->erros.first()));
    QCOMPARE(janela.btnInicio->text(), QStringLiteral("Iniciar"));
    QVERIFY(!janela.ThreadAtual());
    // Besides there being no current run, none may be left alive in the background after the
    // refused start.
    QCOMPARE(janela.ExecucoesVivas(), 0);
    QVERIFY(janela.DBLookupComboBox1->isEnabled());
}

void TestJanelaEstacao::portaAberta()
{
    JanelaTeste& janela = m_estacao->abrirJanela();
    QTcpServer servidor;
    // No port is given, so the system picks a free one and the test cannot clash with another
    // program. Closing the server then makes the same port refuse connections.
    QVERIFY(servidor.listen(QHostAddress::LocalHost));
    const quint16 porta = servidor.serverPort();
    QVERIFY(janela.PortIsOpen(porta, QStringLiteral("127.0.0.1")));
    servidor.close();
    QVERIFY(!janela.PortIsOpen(porta, QStringLiteral("127.0.0.1")));
    // An address that never answers gives up after the connect time-out.
    QElapsedTimer relogio;
    relogio.start();
    // The address lies in a range reserved for documentation, so no host should answer there. The
    // bound below is only an upper one: a network that rejects the address at once passes as well.
    QVERIFY(!janela.PortIsOpen(9095, QStringLiteral("192.0.2.1")));
    QVERIFY(relogio.elapsed() < 2000);
}

namespace {

// True when `controle` lies whole inside each widget around it, up to `janela`.
bool inteiroNaJanela(const QWidget* controle, const QWidget* janela)
{
    // geometry() is in the parent's coordinates and so is the parent's rect(), which is why the
    // check climbs one level at a time. Running out of parents means the control is not inside
    // `janela` at all.
    for (const QWidget* w = controle; w != janela; w = w->parentWidget())
        if (!w->parentWidget() || !w->parentWidget()->rect().contains(w->geometry()))
            return false;
    return true;
}

// What the operator works with: buttons, check boxes, fields and lists the
// window shows, outside the grid.
QList<QWidget*> controlesVisiveis(TF_ProducaoAutomatizada& janela)
{
    QList<QWidget*> controles;
    for (QWidget* w : janela.findChildren<QWidget*>()) {
        // The two text fields are named one by one: a cast to QLineEdit would also catch the inner
        // editor of the date field.
        const bool controle = qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w)
                              || qobject_cast<QAbstractSpinBox*>(w) || w == janela.edtestacao || w == janela.edtprogresso;
        // isVisibleTo asks whether the control would show when the window does. The grid is left
        // out because a QTableView has a corner button of its own, which the button cast would
        // accept.
        if (controle && w->isVisibleTo(&janela) && !janela.cxGrid1DBTableView1->isAncestorOf(w))
            controles << w;
    }
    return controles;
}

// True once the window has taken the size and laid itself out.
bool redimensionar(QWidget& janela, QSize tamanho)
{
    // A maximized window would not keep the requested size, so the state is reset first.
    janela.setWindowState(Qt::WindowNoState);
    janela.resize(tamanho);
    // The window system may apply the size later or refuse it; after 2 seconds the caller gets
    // false instead of measuring a wrong layout.
    if (!QTest::qWaitFor([&] { return janela.size() == tamanho; }, 2000))
        return false;
    // Recomputes the layout now, then delivers the pending events, so that positions read
    // afterwards belong to the new size.
    janela.layout()->activate();
    QCoreApplication::processEvents();
    return true;
}

} // namespace

void TestJanelaEstacao::cabeNaTela_data()
{
    QTest::addColumn<int>("idioma");
    QTest::addColumn<QString>("todas");
    QTest::newRow("português") << 1 << QStringLiteral("TODAS");
    QTest::newRow("espanhol") << 2 << QStringLiteral("TODAS");
    // The only row that can tell a translated list entry from an untranslated one, since
    // Portuguese and Spanish share the word.
    QTest::newRow("inglês") << 3 << QStringLiteral("ALL");
}

// In every language the window fits a plant's screen: its least size within
// 1280x720, and at 1280x800 every control whole inside it and the station's
// name read from its start. The row of every line reads in the operator's
// language and still runs as that row.
void TestJanelaEstacao::cabeNaTela()
{
    QFETCH(int, idioma);
    QFETCH(QString, todas);
    // The language is shared by the whole process. The guard puts Portuguese back on any way out,
    // a failed check included; otherwise the following tests would compare their Portuguese texts
    // with another language.
    const auto portugues = qScopeGuard([] { DataModule_Library->siLangDispatcher_Main->setActiveLanguage(1); });
    DataModule_Library->siLangDispatcher_Main->setActiveLanguage(idioma);
    JanelaTeste& janela = m_estacao->abrirJanela();

    // Kept for later: the long station name must leave this size unchanged, and the window is
    // shrunk to it.
    const QSize minimo = janela.minimumSizeHint();
    QVERIFY2(minimo.width() <= 1280 && minimo.height() <= 720,
             qPrintable(QStringLiteral("least size %1x%2").arg(minimo.width()).arg(minimo.height())));

    QVERIFY(redimensionar(janela, QSize(1280, 800)));
    QStringList fora, vistos;
    for (QWidget* controle : controlesVisiveis(janela)) {
        vistos << controle->objectName();
        if (!inteiroNaJanela(controle, &janela))
            fora << controle->metaObject()->className() + QStringLiteral(" ") + controle->objectName();
    }
    QVERIFY2(fora.isEmpty(), qPrintable(fora.join(QStringLiteral(", "))));
    // Guards the check above: if the search found no controls, none would lie outside and the test
    // would pass without having looked at them.
    for (const QString nome : {"DBLookupComboBox1", "cxDateEdit1", "edtestacao", "btnInicio", "btnatualizar",
                               "btnTabelaErros", "cbMonitorar"})
        QVERIFY2(vistos.contains(nome), qPrintable(nome));
    QCOMPARE(janela.edtestacao->TextoVisivel(), QStringLiteral("ESTACAO-DEMO"));

    // A name longer than its room keeps its start and does not widen the window.
    const QString longo = QStringLiteral("ESTACAO-DESOSSA-VELTRISCA-LINHA-03-CAMARA-FRIA-SAIDA-NORTE-TURNO-B");
    janela.edtestacao->setText(longo);
    QCOMPARE(janela.minimumSizeHint(), minimo);
    QVERIFY(redimensionar(janela, minimo));
    const QString visivel = janela.edtestacao->TextoVisivel();
    // The first 12 characters, "ESTACAO-DESO", must be readable, and the ellipsis shows that the
    // rest was cut on screen only.
    QVERIFY2(visivel.startsWith(longo.left(12)) && visivel.endsWith(u'…'), qPrintable(visivel));

    // At its least width the grid's columns scroll instead of being cut.
    janela.automatizar(0, QDate(), false);
    QCOMPARE(janela.DBLookupComboBox1->currentText(), todas);
    // Only the displayed text is translated. The record behind it keeps "TODAS" in all three
    // languages.
    QCOMPARE(janela.Q_Empresa.fieldByName(QStringLiteral("descricao")).asString(), QStringLiteral("TODAS"));
    janela.btnatualizarClick();
    QCoreApplication::processEvents();
    QTableView* grade = janela.cxGrid1DBTableView1;
    QVERIFY(grade->model()->rowCount() > 0);
    // length() is the width of all the columns together. Either they fit in the visible area or
    // the scroll bar must be there to reach them.
    QVERIFY(grade->horizontalHeader()->length() <= grade->viewport()->width()
            || grade->horizontalScrollBar()->isVisible());
    QVERIFY(m_estacao->erros.isEmpty());
}

// The last label as printed shows beside the grid while "Etiqueta" is
// checked, with what its check found; the window still fits a plant's screen.
void TestJanelaEstacao::etiquetaComoImpressa()
{
    JanelaTeste& janela = m_estacao->abrirJanela();
    QVERIFY(redimensionar(janela, QSize(1280, 800)));
    QVERIFY(!janela.cbEtiqueta->isChecked());
    QVERIFY(!janela.retratoEtiqueta->isVisible());

    janela.cbEtiqueta->click();
    QVERIFY(janela.retratoEtiqueta->isVisible());
    QVERIFY(inteiroNaJanela(janela.retratoEtiqueta, &janela));
    // The picture must not squeeze the grid: of the 1280 pixels more than 800 stay with it.
    QVERIFY(janela.cxGrid1DBTableView1->width() > 800);
    const QSize minimo = janela.minimumSizeHint();
    QVERIFY2(minimo.width() <= 1280 && minimo.height() <= 720,
             qPrintable(QStringLiteral("least size %1x%2").arg(minimo.width()).arg(minimo.height())));

    struct Caso {
        ResultadoConferencia resultado;
        const char* numero;
        const char* situacao;
        bool vermelho;
    };
    // The mismatch comes first on purpose of order: the matching label after it must also remove
    // the red left by the first.
    for (const Caso& caso : {Caso{ResultadoConferencia::NaoConfere, "00009001001", "NÃO confere", true},
                             Caso{ResultadoConferencia::Confere, "00009002001", "confere", false}}) {
        EtiquetaConferida etiqueta;
        // Sets the proportions checked at the end: 812 / 609 is about 1.333.
        etiqueta.imagem = QImage(812, 609, QImage::Format_RGB32);
        etiqueta.imagem.fill(Qt::white);
        etiqueta.numeroCaixa = QString::fromLatin1(caso.numero);
        etiqueta.resultado = caso.resultado;
        // The window learns of the label only through this signal of the shared instance; the test
        // emits it in place of a real check. The text is read straight afterwards, so it must be
        // updated within the emit.
        emit ConferenciaEtiquetas::instancia().etiquetaConferida(etiqueta);
        const QString situacao = janela.retratoEtiqueta->Situacao();
        // Both situations end in "confere", so the ending alone does not tell them apart; the box
        // number and the colour check below do.
        QVERIFY2(situacao.contains(etiqueta.numeroCaixa) && situacao.endsWith(QString::fromUtf8(caso.situacao)),
                 qPrintable(situacao));
        auto* linha = janela.retratoEtiqueta->findChild<QLabel*>(QStringLiteral("situacaoEtiqueta"));
        // #cc0000 is (204, 0, 0), the same red the start panel shows during a run.
        QCOMPARE(linha->styleSheet().contains(QLatin1String("#cc0000")), caso.vermelho);
    }
    // The picture fits its room, keeping the label's proportions.
    const QList<QLabel*> rotulos = janela.retratoEtiqueta->findChildren<QLabel*>();
    // The view also has labels with text only; the picture is the one whose pixmap is not null.
    const auto comImagem = std::find_if(rotulos.begin(), rotulos.end(), [](QLabel* r) { return !r->pixmap().isNull(); });
    QVERIFY(comImagem != rotulos.end());
    const QSize imagem = (*comImagem)->pixmap().size();
    QVERIFY(imagem.width() <= janela.retratoEtiqueta->width());
    // Scaling to whole pixels shifts the ratio a little: 400 by 299 gives 1.338, off by less than
    // 0.005, and passes. A picture stretched to a square gives 1.0 and fails.
    QVERIFY(qAbs(double(imagem.width()) / imagem.height() - 812.0 / 609.0) < 0.02);

    janela.cbEtiqueta->click();
    QVERIFY(!janela.retratoEtiqueta->isVisible());
    QVERIFY(m_estacao->erros.isEmpty());
}

// Widgets need a QApplication, which this macro creates before running the tests.
QTEST_MAIN(TestJanelaEstacao)
#include "tst_U_ProducaoAutomatizada.moc"
