/*
 * Checks the calculations behind a box label through free functions: rounding to three decimals,
 * the tare shown, the lot text turned into a number, and the movement type and kind. The functions
 * get plain values and no database or window is involved. Each test takes its cases from the _data
 * slot of the same name, and the tare cases also rely on the rounding rule tested first.
 */
#include "EtiquetaCaixa.h"

#include <QtTest>

// The box label's own rules: roundings, tare, lot number, movement.
class TestEtiquetaCaixa : public QObject {
    Q_OBJECT
private slots:
    void arredondamento_data();
    void arredondamento();
    void tara_data();
    void tara();
    void numeroLote_data();
    void numeroLote();
    void movimento_data();
    void movimento();
};

void TestEtiquetaCaixa::arredondamento_data()
{
    QTest::addColumn<double>("valor");
    QTest::addColumn<double>("esperado");
    // 1.0005 is stored as a double slightly below its decimal value, so plain scaling and rounding
    // could give 1.000. The rule follows the decimal reading and expects 1.001.
    QTest::newRow("half up, binary below") << 1.0005 << 1.001;
    QTest::newRow("half up, 2.675 style") << 2.6745 << 2.675;
    QTest::newRow("below half") << 1.00049 << 1.0;
    QTest::newRow("negative half away from zero") << -1.0005 << -1.001;
    QTest::newRow("already three decimals") << 0.8 << 0.8;
    // QCOMPARE's tolerance for doubles is relative, so an expected 0.0 is met by an exact zero and
    // not by a small remainder.
    QTest::newRow("tiny rounds to zero") << 0.0004 << 0.0;
    QTest::newRow("tiny half") << 0.0005 << 0.001;
    QTest::newRow("carry into units") << 9.9995 << 10.0;
    QTest::newRow("zero") << 0.0 << 0.0;
    QTest::newRow("large") << 12345.6785 << 12345.679;
}

void TestEtiquetaCaixa::arredondamento()
{
    QFETCH(double, valor);
    QFETCH(double, esperado);
    QCOMPARE(ArredondarTresCasas(valor), esperado);
}

void TestEtiquetaCaixa::tara_data()
{
    QTest::addColumn<double>("p_tara");
    QTest::addColumn<double>("carretilha");
    QTest::addColumn<double>("gancheira");
    QTest::addColumn<double>("agregado");
    QTest::addColumn<double>("taraAgregada");
    QTest::addColumn<double>("esperado");
    // Outer box 0.8 and plastic 0.05 over a base tare of 1.0 (the box's tare
    // is then 0.25): the label shows the base tare again.
    QTest::newRow("plastic packaging") << 0.25 << 0.0 << 0.0 << 0.05 << 0.8 << 1.0;
    // Trolley and hook rack are taken off the box's tare: 3.2 - 1.5 - 0.7 = 1.0.
    QTest::newRow("trolley and hook rack off") << 3.2 << 1.5 << 0.7 << 0.0 << 0.0 << 1.0;
    QTest::newRow("aggregated tare added") << 1.0 << 0.0 << 0.0 << 0.0 << 0.8 << 1.8;
    // Rounding comes before the subtraction: 1.0005 becomes 1.001 and 0.0004 becomes 0, giving
    // 1.001. Rounding just the difference, 1.0001, would give 1.000.
    QTest::newRow("each part rounded") << 1.0005 << 0.0004 << 0.0 << 0.0 << 0.0 << 1.001;
}

void TestEtiquetaCaixa::tara()
{
    QFETCH(double, p_tara);
    QFETCH(double, carretilha);
    QFETCH(double, gancheira);
    QFETCH(double, agregado);
    QFETCH(double, taraAgregada);
    QFETCH(double, esperado);
    QCOMPARE(TaraEtiqueta(p_tara, carretilha, gancheira, agregado, taraAgregada), esperado);
}

void TestEtiquetaCaixa::numeroLote_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<double>("esperado");
    QTest::newRow("number") << QStringLiteral("1234") << 1234.0;
    QTest::newRow("spaces") << QStringLiteral(" 77 ") << 77.0;
    // A text with letters gives 0 as a whole; the 12 inside it is not picked out.
    QTest::newRow("letters") << QStringLiteral("L12A") << 0.0;
    QTest::newRow("empty") << QString() << 0.0;
}

void TestEtiquetaCaixa::numeroLote()
{
    QFETCH(QString, texto);
    QFETCH(double, esperado);
    QCOMPARE(NumeroLoteEtiqueta(texto), esperado);
}

void TestEtiquetaCaixa::movimento_data()
{
    QTest::addColumn<QString>("operacaoLote");
    QTest::addColumn<QVariant>("tipoRep");
    QTest::addColumn<QVariant>("tipoRcl");
    QTest::addColumn<double>("tipo");
    QTest::addColumn<QString>("especie");
    const QVariant nulo;
    // Both special types are filled in, yet without a lot operation the normal type 10 and kind
    // PRD stay.
    QTest::newRow("production") << QString() << QVariant(30.0) << QVariant(40.0) << 10.0 << QStringLiteral("PRD");
    QTest::newRow("reprocessing with type") << QStringLiteral("RP") << QVariant(30.0) << nulo << 30.0
                                            << QStringLiteral("REP");
    // A null type means the company has none: the type falls back to 10 while the kind still
    // becomes REP. The 40 of the reclassification must not slip in here.
    QTest::newRow("reprocessing, company without type") << QStringLiteral("RP") << nulo << QVariant(40.0) << 10.0
                                                        << QStringLiteral("REP");
    QTest::newRow("reclassification with type") << QStringLiteral("RC") << nulo << QVariant(40.0) << 40.0
                                                << QStringLiteral("RCL");
    // The same fallback the other way round: the reprocessing type 30 is set but must not be used
    // for RC.
    QTest::newRow("reclassification without type") << QStringLiteral("RC") << QVariant(30.0) << nulo << 10.0
                                                   << QStringLiteral("RCL");
}

void TestEtiquetaCaixa::movimento()
{
    QFETCH(QString, operacaoLote);
    QFETCH(QVariant, tipoRep);
    QFETCH(QVariant, tipoRcl);
    QFETCH(double, tipo);
    QFETCH(QString, especie);
    const TMovimentoEtiqueta m = MovimentoEtiqueta(operacaoLote, 10.0, QStringLiteral("PRD"), QStringLiteral("REP"),
                                                   QStringLiteral("RCL"), tipoRep, tipoRcl);
    QCOMPARE(m.tipoMovimento, tipo);
    QCOMPARE(m.especieMovimento, especie);
}

// The guiless variant starts a QCoreApplication, so the test runs without a display.
QTEST_GUILESS_MAIN(TestEtiquetaCaixa)
#include "tst_EtiquetaCaixa.moc"
