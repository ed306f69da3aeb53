/*
 * Feeds scripted reads to a TMontadorTextos and compares the texts it hands out at once, the bytes
 * it holds back and its report on line ends. The table rows describe the reads and the expected
 * outcome, and one test body runs them through an assembler created for that row, so no bytes
 * carry over. A separate test covers the length limit.
 */
#include "TextosControlador.h"

#include <QtTest>

// How a controller's byte stream is cut into texts: at line ends, whatever
// the reads; the rest waits until the link goes quiet.
class TestTextosControlador : public QObject {
    Q_OBJECT
private slots:
    void cortes_data();
    void cortes();
    void textoLongoSemFimDeLinha();
};

void TestTextosControlador::cortes_data()
{
    QTest::addColumn<QList<QByteArray>>("leituras");
    QTest::addColumn<QList<QByteArray>>("textos");    // complete after the reads
    QTest::addColumn<QByteArray>("resto");            // taken when the link goes quiet
    // True in the rows whose reads contain a CR or LF, false in the others, even where a box
    // message completes a text without one.
    QTest::addColumn<bool>("usaFimDeLinha");

    using L = QList<QByteArray>;
    QTest::newRow("one text, CR LF") << L{"A1\r\n"} << L{"A1"} << QByteArray() << true;
    QTest::newRow("two texts in one read") << L{"A1\r\nB2\r\n"} << L{"A1", "B2"} << QByteArray() << true;
    QTest::newRow("LF only, CR only") << L{"A1\nB2\rC3\n"} << L{"A1", "B2", "C3"} << QByteArray() << true;
    // The CR already ends A1 in the second read; the LF opening the third belongs to the same line
    // end and must add nothing.
    QTest::newRow("split across reads") << L{"A", "1\r", "\nB2\r\n"} << L{"A1", "B2"} << QByteArray() << true;
    QTest::newRow("line end alone in the next read") << L{"A1", "\r\n"} << L{"A1"} << QByteArray() << true;
    QTest::newRow("empty lines are no texts") << L{"\r\n\r\nA1\r\n\n"} << L{"A1"} << QByteArray() << true;
    QTest::newRow("no line end: one text when quiet") << L{"0001", "00101"} << L{} << QByteArray("000100101") << false;
    QTest::newRow("text then an unfinished one") << L{"A1\r\nB"} << L{"A1"} << QByteArray("B") << true;
    const QByteArray caixa("000100101000000300111D01%20150g");
    QTest::newRow("whole box message: at once") << L{caixa} << L{caixa} << QByteArray() << false;
    QTest::newRow("box message split in its fields") << L{caixa.left(19), caixa.mid(19)} << L{caixa} << QByteArray()
                                                     << false;
    // The first 29 characters stop at "%2015", inside the weight, so nothing may be handed out
    // yet.
    QTest::newRow("box message split in its weight waits") << L{caixa.left(29)} << L{} << caixa.left(29) << false;
    QTest::newRow("line end after a whole box message adds nothing") << L{caixa, "\r\n"} << L{caixa} << QByteArray()
                                                                     << true;
    QTest::newRow("a g after a short text is no box") << L{"HELLO 12g"} << L{} << QByteArray("HELLO 12g") << false;
    QTest::newRow("a g after letters is no box") << L{caixa.left(25) + "20x50g"} << L{} << caixa.left(25) + "20x50g"
                                                 << false;
    // The explicit length is needed because the data starts with a zero byte, which would
    // otherwise end the array at once.
    QTest::newRow("binary bytes stay one text") << L{QByteArray("\x00\x01\xff\xfe garbage", 13)} << L{}
                                               << QByteArray("\x00\x01\xff\xfe garbage", 13) << false;
}

void TestTextosControlador::cortes()
{
    QFETCH(QList<QByteArray>, leituras);
    QFETCH(QList<QByteArray>, textos);
    QFETCH(QByteArray, resto);
    QFETCH(bool, usaFimDeLinha);

    TMontadorTextos montador;
    QList<QByteArray> obtidos;
    for (const QByteArray& leitura : leituras)
        obtidos << montador.Acrescentar(leitura);
    QCOMPARE(obtidos, textos);
    // Asked before Concluir, which hands out the rest and leaves the assembler empty, as the last
    // two checks confirm.
    QCOMPARE(montador.Pendente(), !resto.isEmpty());
    QCOMPARE(montador.UsaFimDeLinha(), usaFimDeLinha);
    QCOMPARE(montador.Concluir(), resto);
    QVERIFY(!montador.Pendente());
    QCOMPARE(montador.Concluir(), QByteArray());
}

void TestTextosControlador::textoLongoSemFimDeLinha()
{
    // A sender that never ends its text is cut at the limit, not kept.
    TMontadorTextos montador;
    const QByteArray bloco(TMontadorTextos::kLimiteTexto + 10, 'x');
    const QList<QByteArray> textos = montador.Acrescentar(bloco);
    // Of the limit plus 10 bytes, one full-length text comes out at once and 10 bytes stay
    // pending.
    QCOMPARE(textos.size(), 1);
    QCOMPARE(textos.first().size(), TMontadorTextos::kLimiteTexto);
    QCOMPARE(montador.Concluir().size(), 10);
}

QTEST_APPLESS_MAIN(TestTextosControlador)
#include "tst_TextosControlador.moc"
