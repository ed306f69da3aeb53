/*
 * Paginates generated reports and writes them to PDF, checking the geometry of the pages and the
 * files that come out. The main test is data driven: it walks the pages in order with one running
 * record number and one running height, so a lost, repeated or misplaced row shows up at once. The
 * others cover wrapping of long text, the hook that runs before printing, and a path that cannot
 * be written. Each test starts from its own relatorioDeTeste, so they share no state and can run
 * in any order.
 */
#include <QFileInfo>
#include <QFontMetricsF>
#include <QTemporaryDir>
#include <QtTest>

#include "RelatorioTeste.h"
#include "ReportDocument.h"
#include "ReportLayout.h"

using namespace platform::report;

class TestReport : public QObject {
    Q_OBJECT

private slots:
    void paginacao_data();
    void paginacao();
    void textoLongoAumentaALinha();
    void pdfComLogoCarregadoUmaVez();
    void pdfEmCaminhoInvalido();
};

void TestReport::paginacao_data()
{
    QTest::addColumn<int>("registros");
    QTest::addColumn<int>("linhasPorCelula");
    // The value is an index into rows, so it must stay below registros of the same case.
    QTest::addColumn<int>("registroGigante");  // -1: none taller than a page

    QTest::newRow("sem registros") << 0 << 2 << -1;
    QTest::newRow("29 registros de duas linhas") << 29 << 2 << -1;
    QTest::newRow("200 registros de uma linha") << 200 << 1 << -1;
    QTest::newRow("registro maior que a página no meio") << 10 << 2 << 5;
    QTest::newRow("registro maior que a página no início") << 3 << 2 << 0;
}

void TestReport::paginacao()
{
    QFETCH(int, registros);
    QFETCH(int, linhasPorCelula);
    QFETCH(int, registroGigante);

    Report relatorio = relatorioDeTeste(registros);
    // Only shortens: the first cell keeps at most linhasPorCelula lines and gains none.
    for (ReportRow& row : relatorio.rows)
        row[0] = row[0].mid(0, linhasPorCelula);
    if (registroGigante >= 0)
        relatorio.rows[registroGigante][1] = QStringList(200, QStringLiteral("linha"));

    const ReportLayout layout = paginate(relatorio);
    QVERIFY(!layout.pages.isEmpty());
    const PageLayout& primeira = layout.pages.first();
    const qreal alturaLinha = QFontMetricsF(layoutFont(relatorio.fonts.detail)).height();

    int proximo = 0;
    qreal alturaTotal = 0;
    for (const PageLayout& pagina : layout.pages) {
        // Header, column titles and footer on every page, in the same place.
        QVERIFY(!pagina.header.isEmpty());
        QVERIFY(!pagina.logo.isEmpty());
        QVERIFY(!pagina.columnTitles.isEmpty());
        QVERIFY(!pagina.footer.isEmpty());
        QCOMPARE(pagina.header, primeira.header);
        QCOMPARE(pagina.columnTitles, primeira.columnTitles);
        QCOMPARE(pagina.footer, primeira.footer);
        QVERIFY(pagina.body.top() >= pagina.columnTitles.bottom());
        QVERIFY(pagina.footer.top() >= pagina.body.bottom());
        if (registros > 0)
            QVERIFY(!pagina.rows.isEmpty());

        qreal y = pagina.body.top();
        for (const PlacedRow& linha : pagina.rows) {
            // The number runs on across pages. For 29 records the rows must read 0 to 28 in order,
            // and proximo ends at 29.
            QCOMPARE(linha.record, proximo++);
            // Rows touch: each top is the bottom of the row before. The comparison is relative, so
            // it suits values away from zero.
            QVERIFY(qFuzzyCompare(linha.rect.top(), y));
            QVERIFY(linha.rect.height() >= linhasPorCelula * alturaLinha);
            // Whole rows only; a row taller than the body has its page alone.
            if (pagina.rows.size() > 1)
                QVERIFY(linha.rect.bottom() <= pagina.body.bottom() + 0.01);
            y = linha.rect.bottom();
            alturaTotal += linha.rect.height();
        }
    }
    QCOMPARE(proximo, registros);

    // A page ends only where its next row would not fit.
    for (int i = 1; i < layout.pages.size(); ++i) {
        // For example, with a last row ending at 700, a next row of 30 and a body ending at 720,
        // the break is right because 730 > 720. A giant row always meets this, being taller than
        // the body.
        const PageLayout& anterior = layout.pages[i - 1];
        const QRectF seguinte = layout.pages[i].rows.first().rect;
        QVERIFY(anterior.rows.last().rect.bottom() + seguinte.height() > anterior.body.bottom());
    }
    // Without records the total is 0, so this also demands exactly one page for the empty report.
    if (alturaTotal <= primeira.body.height())
        QCOMPARE(layout.pages.size(), 1);
    if (registroGigante >= 0) {
        const auto pagina = std::find_if(layout.pages.begin(), layout.pages.end(), [&](const PageLayout& p) {
            return p.rows.first().record == registroGigante;
        });
        QVERIFY(pagina != layout.pages.end());
        QCOMPARE(pagina->rows.size(), 1);
    }
}

void TestReport::textoLongoAumentaALinha()
{
    Report relatorio = relatorioDeTeste(2);
    // One list entry of 40 x 15 = 600 characters: the extra height can come only from wrapping,
    // not from more lines in the cell.
    relatorio.rows[1][1] = QStringList(QStringLiteral("texto comprido ").repeated(40));

    const ReportLayout layout = paginate(relatorio);
    const QList<PlacedRow>& linhas = layout.pages.first().rows;
    QCOMPARE(linhas.size(), 2);
    QVERIFY(linhas[1].rect.height() > 2 * linhas[0].rect.height());
}

void TestReport::pdfComLogoCarregadoUmaVez()
{
    QTemporaryDir pasta;
    QVERIFY(pasta.isValid());
    Report relatorio = relatorioDeTeste(29);
    int chamadas = 0;
    int cargasDoLogo = 0;
    relatorio.beforePrint = [&](Report& r) {
        ++chamadas;
        // Loads only while the logo is null, so the second production must find the image that the
        // first one stored.
        if (r.header.logoVisible && r.header.logo.isNull()) {
            ++cargasDoLogo;
            r.header.logo = QImage(120, 40, QImage::Format_RGB32);
            r.header.logo.fill(Qt::darkBlue);
        }
    };

    for (const QString& nome : {QStringLiteral("a.pdf"), QStringLiteral("b.pdf")}) {
        const QString caminho = pasta.filePath(nome);
        QVERIFY(printToPdf(relatorio, caminho));
        QVERIFY(QFileInfo(caminho).size() > 2000);
        // paginate also runs here, once per file. As chamadas must end at 2, pagination alone may
        // not call the hook.
        QCOMPARE(paginasDoPdf(caminho), int(paginate(relatorio).pages.size()));
    }
    // The hook runs on every production and what it fills stays in the report.
    QCOMPARE(chamadas, 2);
    QCOMPARE(cargasDoLogo, 1);
}

void TestReport::pdfEmCaminhoInvalido()
{
    Report relatorio = relatorioDeTeste(3);
    QTemporaryDir pasta;
    // The subfolder is never created, so printToPdf has to report the failure through its return
    // value.
    QVERIFY(!printToPdf(relatorio, pasta.filePath(QStringLiteral("nao-existe/relatorio.pdf"))));
}

QTEST_MAIN(TestReport)
#include "tst_Report.moc"
