// Template label fills per second: a 2 KB ZPL template with 20 placeholders
// filled from one result row, as the label generator does for each label.
#include <QElapsedTimer>
#include <QTest>

#include "FiguraBench.h"
#include "U_EtiquetaZPL.h"

class BenchModelo : public QObject {
    Q_OBJECT
private slots:
    // Builds one template and one row, checks a single fill outside the clock, then times the same
    // fill over and over.
    void preenchimentosPorSegundo();
};

void BenchModelo::preenchimentosPorSegundo()
{
    QStringList colunas, valores;
    QString modelo = QStringLiteral("^XA^CI28^PW800^LL1200^LH0,0\n");
    for (int i = 0; i < 20; ++i) {
        // Entry i of colunas pairs with entry i of valores; the index is padded to two digits, so
        // the names run from CAMPO_00 to CAMPO_19.
        colunas << QStringLiteral("CAMPO_%1").arg(i, 2, 10, QLatin1Char('0'));
        valores << QStringLiteral("VALOR %1 DA CAIXA 000100101").arg(i);
        // Fields alternate between x = 40 and x = 420 and step down 50 dots: i = 3 lands at
        // 420,210.
        modelo += QStringLiteral("^FO%1,%2^A0N,28,28^FD%3: <<%4>>^FS\n")
                      .arg(40 + (i % 2) * 380)
                      .arg(60 + i * 50)
                      .arg(QStringLiteral("Descricao do campo %1").arg(i))
                      .arg(colunas.last());
    }
    // Fixed graphics and text pad the template to 2 KB, as a real layout's do.
    const QString enchimento = QStringLiteral("^FO40,1100^GB720,4,4^FS\n");
    // The 4 reserves room for the closing "^XZ\n". With 24-character filler lines the result ends
    // between 2025 and 2048 characters.
    while (modelo.size() + enchimento.size() + 4 <= 2048)
        modelo += enchimento;
    modelo += QStringLiteral("^XZ\n");
    QVERIFY(modelo.size() >= 1900 && modelo.size() <= 2100);

    const QString preenchido = PreencherModelo(modelo, colunas, valores);
    QVERIFY(!preenchido.contains(QStringLiteral("<<")));
    QVERIFY(preenchido.contains(valores.last()));

    QList<double> taxas;
    // Summed and checked after the loop, so the timed fills have a result that is used.
    qsizetype tamanhos = 0;
    for (int rodada = 0; rodada < 5; ++rodada) {
        QElapsedTimer relogio;
        relogio.start();
        qint64 feitos = 0;
        while (relogio.elapsed() < 1000) {
            // Batches of 200 keep clock reads rare. The last batch runs past 1000 ms, so the rate
            // divides by the real elapsed time: 12000 fills in 1004 ms give about 11952 per
            // second.
            for (int i = 0; i < 200; ++i, ++feitos)
                tamanhos += PreencherModelo(modelo, colunas, valores).size();
        }
        taxas << double(feitos) * 1000.0 / double(relogio.elapsed());
    }
    QVERIFY(tamanhos > 0);
    QVERIFY(bench::relatar("template_fills_per_second", bench::mediana(taxas), "fills/s", bench::Alvo::MaiorOuIgual,
                           10000, 0));
}

QTEST_GUILESS_MAIN(BenchModelo)
#include "bench_modelo.moc"
