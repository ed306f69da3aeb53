/*
 * Operates the print preview as a user would, with clicks, keys and list choices, and reads the
 * outcome from the viewer, the page box and the status text. Most tests build a Vitrine, which
 * owns a report and its window, and call mostrar() first, since page count and scrolling mean
 * nothing until the report has been produced. The hook that runs before printing counts
 * productions, which shows whether an action reuses the pages or makes them again. Two tests do
 * without it: the modal one needs a window run by Execute, and the language one reads a window
 * that is never shown.
 */
#include <QComboBox>
#include <QLabel>
#include <QPrinter>
#include <QScrollBar>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <climits>
#include <memory>

#include "RelatorioTeste.h"
#include "TsiLangDispatcher.h"
#include "U_Preview.h"

using platform::report::Report;
using platform::report::ReportViewer;

namespace {

// A preview shown modeless on a report of several pages, counting how
// often the report is produced.
struct Vitrine {
    // Declared before janela and so destroyed after it: the viewer holds a pointer to this report.
    Report relatorio = relatorioDeTeste(90);
    int producoes = 0;
    std::unique_ptr<TF_Preview> janela = std::make_unique<TF_Preview>();

    Vitrine()
    {
        // The hook captures this, so a Vitrine must stay where it was built; a moved one would
        // count in the old object.
        relatorio.beforePrint = [this](Report&) { ++producoes; };
        janela->ppViewer1->setReport(&relatorio);
        // A fixed size, as the zoom and scrolling tests need a page that outgrows the window at
        // 150%.
        janela->resize(800, 600);
    }

    bool mostrar()
    {
        janela->show();
        // Both conditions matter: focus checks need an active window, and page checks need the
        // report produced, which may come after show() has returned.
        return QTest::qWaitForWindowActive(janela.get()) && QTest::qWaitFor([this] { return janela->Executed; });
    }

    ReportViewer* viewer() const { return janela->ppViewer1; }
};

}  // namespace

class TestPreview : public QObject {
    Q_OBJECT

private slots:
    void produzUmaVezPorExibicao();
    void executeModal();
    void zoom_data();
    void zoom();
    void navegacao_data();
    void navegacao();
    void teclas_data();
    void teclas();
    void atalhos_data();
    void atalhos();
    void imprimeEmPdf();
    void zoomNoIdioma_data();
    void zoomNoIdioma();
};

void TestPreview::produzUmaVezPorExibicao()
{
    Vitrine v;
    QVERIFY(v.mostrar());
    QCOMPARE(v.producoes, 1);
    QCOMPARE(QApplication::focusWidget(), v.janela->NumEdit1);
    // The navigation tests use page 3 of the same 90 records, so fewer pages would break them too.
    QVERIFY(v.viewer()->pageCount() >= 3);
    QCOMPARE(v.viewer()->currentPage(), 1);
    QCOMPARE(v.janela->L_Status->text(), QStringLiteral("Página 1 de %1").arg(v.viewer()->pageCount()));

    // The page box getting the focus again does not produce the report again.
    v.janela->AdrockComboBox1->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), v.janela->AdrockComboBox1);
    v.janela->NumEdit1->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), v.janela->NumEdit1);
    QCOMPARE(v.producoes, 1);

    // A new showing does.
    v.janela->hide();
    QVERIFY(v.mostrar());
    QCOMPARE(v.producoes, 2);
}

void TestPreview::executeModal()
{
    Report relatorio = relatorioDeTeste(29);
    int producoes = 0;
    relatorio.beforePrint = [&](Report&) { ++producoes; };
    TF_Preview janela;

    bool produzidoAoAbrir = false;
    // Execute does not return until the window closes, so a timer running inside its event loop
    // has to look at the window and close it.
    QTimer sonda;
    QElapsedTimer prazo;
    prazo.start();
    connect(&sonda, &QTimer::timeout, &janela, [&] {
        if (!janela.isVisible())
            return;
        produzidoAoAbrir = janela.Executed;
        // Once the report is produced the window closes; after ten seconds it closes anyway, so a
        // missing production fails the test instead of hanging it.
        if (produzidoAoAbrir || prazo.hasExpired(10000))
            janela.B_Sair->click();
    });
    sonda.start(10);
    janela.Execute(relatorio);

    QVERIFY(produzidoAoAbrir);
    QCOMPARE(producoes, 1);
    QVERIFY(janela.windowState().testFlag(Qt::WindowMaximized));
    // The report belongs to the caller and may be gone after Execute, so the viewer must have let
    // go of it.
    QCOMPARE(janela.ppViewer1->report(), nullptr);
}

void TestPreview::zoom_data()
{
    QTest::addColumn<QString>("entrada");
    // Kept as int because the test data needs a registered type; the percentage is 0 where the
    // setting does not use it.
    QTest::addColumn<int>("ajuste");  // ReportViewer::ZoomSetting
    QTest::addColumn<int>("percentual");

    using Z = ReportViewer::ZoomSetting;
    QTest::newRow("largura") << QStringLiteral("Largura da Página") << int(Z::PageWidth) << 0;
    QTest::newRow("inteira") << QStringLiteral("Página Inteira") << int(Z::WholePage) << 0;
    QTest::newRow("normal") << QStringLiteral("Tamanho Normal") << int(Z::Percentage) << 100;
    for (int p : {10, 25, 50, 75, 100, 150})
        QTest::newRow(qPrintable(QStringLiteral("%1%").arg(p)))
            << QStringLiteral("%1%").arg(p) << int(Z::Percentage) << p;
}

void TestPreview::zoom()
{
    QFETCH(QString, entrada);
    QFETCH(int, ajuste);
    QFETCH(int, percentual);

    Vitrine v;
    QVERIFY(v.mostrar());
    QCOMPARE(v.janela->AdrockComboBox1->currentIndex(), 0);
    // The first entry is shown, not applied: the viewer keeps its own setting.
    v.viewer()->setZoomPercentage(50);
    v.viewer()->setZoomSetting(ReportViewer::ZoomSetting::Percentage);
    // Puts the focus on the list, so the later check proves that choosing an entry hands it back
    // to the page box.
    v.janela->AdrockComboBox1->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), v.janela->AdrockComboBox1);

    const int indice = v.janela->AdrockComboBox1->findText(entrada);
    QVERIFY(indice >= 0);
    v.janela->AdrockComboBox1->setCurrentIndex(indice);
    // setCurrentIndex does not emit activated, which Qt sends only for a choice by the user, so
    // the signal is sent by hand.
    emit v.janela->AdrockComboBox1->activated(indice);

    // The fit leaves 60 pixels free in each direction. A viewport of 780 x 540 gives 720 / 612 =
    // 1.18 for the width and 480 / 792 = 0.61 for the height; the whole page takes the smaller.
    const QSize area = v.viewer()->viewport()->size() - QSize(60, 60);
    const qreal larguraPt = 612, alturaPt = 792;  // Letter
    qreal esperado = 0;
    switch (ReportViewer::ZoomSetting(ajuste)) {
    case ReportViewer::ZoomSetting::PageWidth:
        esperado = area.width() / larguraPt;
        break;
    case ReportViewer::ZoomSetting::WholePage:
        esperado = std::min(area.width() / larguraPt, area.height() / alturaPt);
        break;
    case ReportViewer::ZoomSetting::Percentage:
        // The scale is in pixels per point, with 72 points to the inch: 150% on a 96 dpi screen
        // gives 1.5 x 96 / 72 = 2.
        esperado = percentual / 100.0 * v.viewer()->logicalDpiX() / 72.0;
        break;
    }
    QCOMPARE(v.viewer()->scale(), esperado);
    QTRY_COMPARE(QApplication::focusWidget(), v.janela->NumEdit1);
    QCOMPARE(v.producoes, 1);
}

void TestPreview::navegacao_data()
{
    QTest::addColumn<int>("inicio");  // -1: last page
    // Either the name of a button or text for the page box, whose last character stands for the
    // key that ends the entry: \n for Enter, \t for Tab.
    QTest::addColumn<QString>("acao");
    QTest::addColumn<int>("esperada");

    QTest::newRow("próxima") << 1 << "SpeedButton5" << 2;
    QTest::newRow("anterior na primeira") << 1 << "SpeedButton4" << 1;
    QTest::newRow("anterior") << 3 << "SpeedButton4" << 2;
    QTest::newRow("última") << 1 << "SpeedButton6" << -1;
    QTest::newRow("próxima na última") << -1 << "SpeedButton5" << -1;
    QTest::newRow("primeira") << -1 << "SpeedButton3" << 1;
    QTest::newRow("caixa com Enter") << 1 << "3\n" << 3;
    QTest::newRow("caixa ao sair") << 1 << "2\t" << 2;
    // The box refuses a number beyond the last page; the page stays.
    QTest::newRow("caixa além da última") << 2 << "999\n" << 2;
    QTest::newRow("caixa em zero") << 2 << "0\n" << 2;
}

void TestPreview::navegacao()
{
    QFETCH(int, inicio);
    QFETCH(QString, acao);
    QFETCH(int, esperada);

    Vitrine v;
    QVERIFY(v.mostrar());
    // The page count is known only at run time, so -1 in the data is replaced by it here.
    const int ultima = v.viewer()->pageCount();
    v.viewer()->gotoPage(inicio < 0 ? ultima : inicio);

    if (acao.startsWith(QLatin1String("SpeedButton"))) {
        auto* botao = v.janela->findChild<QToolButton*>(acao);
        QVERIFY(botao);
        botao->click();
    } else {
        QSpinBox* caixa = v.janela->NumEdit1;
        // Typing must replace the number in the box; without the selection a 3 would be added to
        // the digits already there.
        caixa->selectAll();
        QTest::keyClicks(caixa, acao.chopped(1));
        QTest::keyClick(caixa, acao.endsWith(QLatin1Char('\n')) ? Qt::Key_Return : Qt::Key_Tab);
    }

    const int pagina = esperada < 0 ? ultima : esperada;
    QCOMPARE(v.viewer()->currentPage(), pagina);
    QCOMPARE(v.janela->NumEdit1->value(), pagina);
    // Viewer, page box and status text must agree, even after an entry that was refused.
    QCOMPARE(v.janela->L_Status->text(), QStringLiteral("Página %1 de %2").arg(pagina).arg(ultima));
}

namespace {
// The extremes of int cannot be mistaken for a number of steps such as -10 or 10.
constexpr int topo = INT_MIN;
constexpr int fundo = INT_MAX;
}

void TestPreview::teclas_data()
{
    QTest::addColumn<int>("pagina");     // start page; -1: last
    QTest::addColumn<int>("posicao");    // start: topo, fundo or the middle (0)
    QTest::addColumn<int>("tecla");
    QTest::addColumn<bool>("ctrl");
    QTest::addColumn<int>("paginaEsperada");
    // Zero means something else here than in posicao: no movement, not the middle of the page.
    QTest::addColumn<int>("vertical");   // topo, fundo or steps from the start
    QTest::addColumn<int>("horizontal"); // steps from the start

    QTest::newRow("PgDn no meio") << 2 << 0 << int(Qt::Key_PageDown) << false << 2 << 10 << 0;
    // Paging past an edge changes the page and lands on the near side of the next one: down
    // arrives at the top, up at the bottom. On the last or first page nothing moves.
    QTest::newRow("PgDn no fundo") << 2 << fundo << int(Qt::Key_PageDown) << false << 3 << topo << 0;
    QTest::newRow("PgDn no fundo da última") << -1 << fundo << int(Qt::Key_PageDown) << false << -1 << fundo << 0;
    QTest::newRow("PgUp no meio") << 2 << 0 << int(Qt::Key_PageUp) << false << 2 << -10 << 0;
    QTest::newRow("PgUp no topo") << 2 << topo << int(Qt::Key_PageUp) << false << 1 << fundo << 0;
    QTest::newRow("PgUp no topo da primeira") << 1 << topo << int(Qt::Key_PageUp) << false << 1 << topo << 0;
    QTest::newRow("End") << 2 << 0 << int(Qt::Key_End) << false << 2 << fundo << 0;
    // Ctrl+End goes to the top of the last page, not to its end.
    QTest::newRow("Ctrl+End") << 2 << 0 << int(Qt::Key_End) << true << -1 << topo << 0;
    QTest::newRow("Home") << 2 << 0 << int(Qt::Key_Home) << false << 2 << topo << 0;
    QTest::newRow("Ctrl+Home") << 2 << 0 << int(Qt::Key_Home) << true << 1 << topo << 0;
    QTest::newRow("seta acima") << 2 << 0 << int(Qt::Key_Up) << false << 2 << -1 << 0;
    QTest::newRow("seta abaixo") << 2 << 0 << int(Qt::Key_Down) << false << 2 << 1 << 0;
    QTest::newRow("seta à esquerda") << 2 << 0 << int(Qt::Key_Left) << false << 2 << 0 << -1;
    QTest::newRow("seta à direita") << 2 << 0 << int(Qt::Key_Right) << false << 2 << 0 << 1;
}

void TestPreview::teclas()
{
    QFETCH(int, pagina);
    QFETCH(int, posicao);
    QFETCH(int, tecla);
    QFETCH(bool, ctrl);
    QFETCH(int, paginaEsperada);
    QFETCH(int, vertical);
    QFETCH(int, horizontal);

    Vitrine v;
    QVERIFY(v.mostrar());
    // At 150% the page is larger than the window both ways.
    const int indice = v.janela->AdrockComboBox1->findText(QStringLiteral("150%"));
    emit v.janela->AdrockComboBox1->activated(indice);
    QScrollBar* barraV = v.viewer()->verticalScrollBar();
    QScrollBar* barraH = v.viewer()->horizontalScrollBar();
    // Starting from the middle, ten steps either way must fit. A maximum above 20 steps leaves at
    // least ten on each side, so the bar never stops short and the exact comparison below holds.
    QVERIFY(barraV->maximum() > 20 * ReportViewer::scrollStep);
    QVERIFY(barraH->maximum() > 2 * ReportViewer::scrollStep);

    const int ultima = v.viewer()->pageCount();
    v.viewer()->gotoPage(pagina < 0 ? ultima : pagina);
    // Set after gotoPage, because changing page can move the bars.
    barraV->setValue(posicao == topo ? 0 : posicao == fundo ? barraV->maximum() : barraV->maximum() / 2);
    barraH->setValue(barraH->maximum() / 2);
    const int inicioV = barraV->value();
    const int inicioH = barraH->value();

    QTRY_COMPARE(QApplication::focusWidget(), v.janela->NumEdit1);
    // The key goes to the page box, which has the focus, not to the viewer. The window must pass
    // it on, though a spin box would normally use the arrows, Home and End itself.
    QTest::keyClick(v.janela->NumEdit1, Qt::Key(tecla), ctrl ? Qt::ControlModifier : Qt::NoModifier);

    QCOMPARE(v.viewer()->currentPage(), paginaEsperada < 0 ? ultima : paginaEsperada);
    // The maximum is read after the key, so it belongs to the page now shown.
    const int esperadoV = vertical == topo    ? 0
                          : vertical == fundo ? barraV->maximum()
                                              : inicioV + vertical * ReportViewer::scrollStep;
    QCOMPARE(barraV->value(), esperadoV);
    QCOMPARE(barraH->value(), inicioH + horizontal * ReportViewer::scrollStep);
    // Up and Down must scroll without also changing the number in the box.
    QCOMPARE(v.janela->NumEdit1->value(), v.viewer()->currentPage());
}

void TestPreview::atalhos_data()
{
    QTest::addColumn<QString>("focoInicial");
    QTest::addColumn<QKeySequence>("atalho");
    QTest::addColumn<QString>("focoEsperado");  // empty: the window closes

    QTest::newRow("Ctrl+Z leva ao zoom") << "NumEdit1" << QKeySequence(Qt::CTRL | Qt::Key_Z) << "AdrockComboBox1";
    QTest::newRow("Ctrl+G leva à página") << "AdrockComboBox1" << QKeySequence(Qt::CTRL | Qt::Key_G) << "NumEdit1";
    QTest::newRow("Esc fecha") << "NumEdit1" << QKeySequence(Qt::Key_Escape) << "";
}

void TestPreview::atalhos()
{
    QFETCH(QString, focoInicial);
    QFETCH(QKeySequence, atalho);
    QFETCH(QString, focoEsperado);

    Vitrine v;
    QVERIFY(v.mostrar());
    auto* inicial = v.janela->findChild<QWidget*>(focoInicial);
    inicial->setFocus();
    // The starting focus has to be real before the shortcut is sent, otherwise the final check
    // could pass without any move.
    QTRY_COMPARE(QApplication::focusWidget(), inicial);

    QTest::keySequence(v.janela.get(), atalho);

    if (focoEsperado.isEmpty())
        QTRY_VERIFY(!v.janela->isVisible());
    else
        QTRY_COMPARE(QApplication::focusWidget(), v.janela->findChild<QWidget*>(focoEsperado));
}

void TestPreview::imprimeEmPdf()
{
    Vitrine v;
    QVERIFY(v.mostrar());
    QTemporaryDir pasta;
    QPrinter impressora(QPrinter::HighResolution);
    impressora.setOutputFormat(QPrinter::PdfFormat);
    impressora.setOutputFileName(pasta.filePath(QStringLiteral("previa.pdf")));

    QVERIFY(v.janela->Imprimir(impressora));
    // The file must have as many pages as the preview shows, although printing lays the report out
    // for another device.
    QCOMPARE(paginasDoPdf(impressora.outputFileName()), v.viewer()->pageCount());
    QCOMPARE(v.producoes, 2);  // printing produces the report again
}


// The zoom list speaks the station's language; the percentages stay as they are.
void TestPreview::zoomNoIdioma_data()
{
    QTest::addColumn<int>("idioma");
    QTest::addColumn<QStringList>("inicio");
    QTest::newRow("português") << 1 << QStringList{"Largura da Página", "Página Inteira", "Tamanho Normal", "10%"};
    QTest::newRow("espanhol") << 2 << QStringList{"Ancho de página", "Página completa", "Tamaño normal", "10%"};
    QTest::newRow("inglês") << 3 << QStringList{"Page width", "Whole page", "Normal size", "10%"};
}

void TestPreview::zoomNoIdioma()
{
    QFETCH(int, idioma);
    QFETCH(QStringList, inicio);
    const QLocale anterior;
    // Choosing a language can change the default locale of the whole process. The guard restores
    // it even when a failing comparison leaves the function early.
    const auto restaurar = qScopeGuard([&anterior] { QLocale::setDefault(anterior); });
    TsiLangDispatcher idiomas;
    // Has to come before the window is built, as the entries are read without showing it.
    idiomas.setActiveLanguage(idioma);
    TF_Preview janela;
    QStringList itens;
    // Compares only the first four entries: the three worded ones and "10%", which stands for the
    // percentages that stay the same.
    for (int i = 0; i < inicio.size(); ++i)
        itens << janela.AdrockComboBox1->itemText(i);
    QCOMPARE(itens, inicio);
}

QTEST_MAIN(TestPreview)
#include "tst_U_Preview.moc"
