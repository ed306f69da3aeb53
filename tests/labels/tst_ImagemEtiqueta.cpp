// The label as printed: ZPL drawn dot for dot, its barcodes read back by a
// scanner library and compared with the box's number.
#include <QGuiApplication>
#include <QTest>

#include "ImagemEtiqueta.h"
#include "LeitorZpl.h"

namespace {

// The smallest rectangle holding every dark dot of `area`.
QRect tinta(const QImage& imagem, QRect area = {})
{
    // A null rectangle, the default argument, stands for the whole picture. QRect::isNull needs
    // both sides to be 0, so a rectangle with one side of 0 is not taken as the whole.
    if (area.isNull())
        area = imagem.rect();
    // Callers pass areas that may stick out of the picture, such as a barcode's area grown by 3
    // dots. Clipping keeps pixel() within its valid coordinates. An area wholly outside becomes
    // empty, the loops do not run and the result is null.
    area &= imagem.rect();
    // Each edge starts beyond the far side, so the first dark dot replaces all four. After the
    // clipping no coordinate is below 0, which lets -1 in `direita` also mean that no dark dot was
    // found.
    int esquerda = area.right() + 1, direita = -1, topo = area.bottom() + 1, base = -1;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGray(imagem.pixel(x, y)) < 128) {
                esquerda = std::min(esquerda, x);
                direita = std::max(direita, x);
                topo = std::min(topo, y);
                base = std::max(base, y);
            }
    // Both corners belong to the rectangle: a single dark dot gives 1 x 1, not an empty one.
    return direita < 0 ? QRect() : QRect(QPoint(esquerda, topo), QPoint(direita, base));
}

// Counts the dots of a strong red. Black fails on the red channel and white on the other two, and
// a grey has equal channels, so ordinary label ink adds nothing.
int pontosVermelhos(const QImage& imagem)
{
    int vermelhos = 0;
    for (int y = 0; y < imagem.height(); ++y)
        for (int x = 0; x < imagem.width(); ++x) {
            const QColor c = imagem.pixelColor(x, y);
            vermelhos += c.red() > 200 && c.green() < 80 && c.blue() < 80;
        }
    return vermelhos;
}

// Turns the barcodes read from the picture into "type:data" strings. They are sorted because the
// order in which the reader finds them is no part of the tests; expected lists must therefore be
// written in sorted order too.
QStringList lidos(const EtiquetaDesenhada& d)
{
    QStringList textos;
    for (const CodigoLido& l : LerCodigosBarras(d.imagem, d.codigos.size()))
        textos << l.tipo + u':' + l.dados;
    textos.sort();
    return textos;
}

} // namespace

// Qt Test runs the private slots in the order declared. A slot with a `_data` partner runs once
// for each row of that table, and its QFETCH names and types must match the columns added there.
class TestImagemEtiqueta : public QObject {
    Q_OBJECT
private slots:
    void codigosLidos_data();
    void codigosLidos();
    void posicoesDoTexto_data();
    void posicoesDoTexto();
    void tamanhoDaEtiqueta();
    void campoReversoInverte();
    void entradasDanificadas_data();
    void entradasDanificadas();
    void etiquetaDeTexto();
    void codigoConfereNumero_data();
    void codigoConfereNumero();
    void etiquetaQueNaoConfereEMarcada();
};

// Each row holds the ZPL, the expected readings and optionally the place of the bars. In `barras`
// a single side of 0 leaves just that side unchecked, while 0 x 0 skips the whole position check.
void TestImagemEtiqueta::codigosLidos_data()
{
    QTest::addColumn<QByteArray>("zpl");
    QTest::addColumn<QStringList>("esperados");   // sorted "type:data"
    // Where the bars go and how wide they are: 0 x 0 when not checked.
    QTest::addColumn<QRect>("barras");

    // Code 128 "ABCDE": 11 modules a character with start and check, 13 the
    // stop: (5 + 2) * 11 + 13 = 90 modules of 2 dots.
    QTest::newRow("code 128 at the module width")
        << QByteArray("^XA^FO50,40^BY2^BCN,80,Y,N,N^FDABCDE^FS^XZ") << QStringList{"CODE-128:ABCDE"}
        << QRect(50, 40, 180, 80);
    // The ">;" selects the subset that packs two digits into one symbol. It is an instruction, not
    // data, so the reader must return the ten digits alone.
    QTest::newRow("code 128 subset invocations")
        << QByteArray("^XA^FO20,20^BY2^BCN,60,N,N,N^FD>;0012345678^FS^XZ") << QStringList{"CODE-128:0012345678"} << QRect();
    // ^FT gives the bottom of the bars: baseline 140 less a height of 100 puts the top at 40.
    QTest::newRow("code 128 from the baseline")
        << QByteArray("^XA^FT50,140^BY3^BCN,100,Y,N,N^FD00000042001^FS^XZ") << QStringList{"CODE-128:00000042001"}
        << QRect(50, 40, 0, 100);
    // After ^FH an underscore and two hexadecimal digits stand for one byte. _5E is the caret,
    // which written plainly would begin a new command.
    QTest::newRow("code 128 hexadecimal escape")
        << QByteArray("^XA^FO20,20^BY2^BCN,60,N,N,N^FH^FD12_5E34^FS^XZ") << QStringList{"CODE-128:12^34"} << QRect();
    // Turned by 90 degrees, the bar height of 80 becomes the width of the area; its length
    // downwards is left unchecked.
    QTest::newRow("code 128 rotated")
        << QByteArray("^XA^FO40,20^BY2^BCR,80,N,N,N^FD98765^FS^XZ") << QStringList{"CODE-128:98765"}
        << QRect(40, 20, 80, 0);
    // An EAN-13 is 95 modules wide, 190 dots at 2 dots each. Check digit: 36 from the odd places
    // plus 3 x 33 from the even ones is 135, and 5 more reaches 140.
    QTest::newRow("EAN-13 twelve digits")
        << QByteArray("^XA^FO30,30^BY2^BEN,80,Y,N^FD789123456789^FS^XZ") << QStringList{"EAN-13:7891234567895"}
        << QRect(30, 30, 190, 0);
    // Five digits are filled with zeros on the left to twelve, 000000012345, and the check digit 7
    // follows: 6 + 3 x 9 = 33, then 7 to reach 40.
    QTest::newRow("EAN-13 short, padded")
        << QByteArray("^XA^FO30,30^BY2^BEN,80,Y,N^FD12345^FS^XZ") << QStringList{"EAN-13:0000000123457"} << QRect();
    // This code stores digits in pairs, so an odd count gets a 0 in front.
    QTest::newRow("2 of 5, odd count")
        << QByteArray("^XA^FO30,30^BY2^B2N,80,Y,N,N^FD12345^FS^XZ") << QStringList{"I2/5:012345"} << QRect();
    // Wide bars three times the narrow: start 4 + 3 pairs of 18 + stop 5 modules.
    QTest::newRow("2 of 5 at the ratio")
        << QByteArray("^XA^FO30,30^BY2,3.0^B2N,80,N,N,N^FD123456^FS^XZ") << QStringList{"I2/5:123456"}
        << QRect(30, 30, 126, 80);
    QTest::newRow("code 39")
        << QByteArray("^XA^FO30,30^BY2,2.5^B3N,N,80,Y,N^FDABC-123^FS^XZ") << QStringList{"CODE-39:ABC-123"} << QRect();
    // "QA," holds the error correction level and the automatic input mode, and is not part of the
    // data. The smallest QR symbol has 21 modules a side: 21 x 4 = 84 dots.
    QTest::newRow("QR, automatic")
        << QByteArray("^XA^FO30,30^BQN,2,4^FDQA,00000042001^FS^XZ") << QStringList{"QR-Code:00000042001"}
        << QRect(30, 30, 84, 84);
    // Without a magnification the same 21 modules take 42 dots, which is 2 dots each.
    QTest::newRow("QR, a 203 dpi printer's default modules")
        << QByteArray("^XA^FO30,30^BQN,2^FDQA,00000042001^FS^XZ") << QStringList{"QR-Code:00000042001"}
        << QRect(30, 30, 42, 42);
    QTest::newRow("code 128, shortest bars")
        << QByteArray("^XA^FO30,30^BY1^BCN,8,N,N,N^FD00000042001^FS^XZ") << QStringList{"CODE-128:00000042001"}
        << QRect();
    // In manual mode the data names its own kind: B for bytes, then a four-digit count. 0005 is
    // the length of "Caixa", so the two must change together.
    QTest::newRow("QR, manual byte mode")
        << QByteArray("^XA^FO30,30^BQN,2,4^FDHM,B0005Caixa^FS^XZ") << QStringList{"QR-Code:Caixa"} << QRect();
    // The home and the field origin add up: 100 + 10 and 50 + 10 give 110,60.
    QTest::newRow("label home moves the field")
        << QByteArray("^XA^LH100,50^FO10,10^BY2^BCN,60,N,N,N^FD1^FS^XZ") << QStringList{"CODE-128:1"}
        << QRect(110, 60, 0, 60);
    QTest::newRow("two barcodes")
        << QByteArray("^XA^FO20,20^BY2^BCN,60,N,N,N^FD111^FS^FO20,120^BY2^BEN,60,N,N^FD123456789012^FS^XZ")
        << QStringList{"CODE-128:111", "EAN-13:1234567890128"} << QRect();
    QTest::newRow("EAN-13 refuses letters, drawn nothing")
        << QByteArray("^XA^FO20,20^BY2^BEN,60,N,N^FDABC^FS^XZ") << QStringList{} << QRect();
}

void TestImagemEtiqueta::codigosLidos()
{
    QFETCH(QByteArray, zpl);
    QFETCH(QStringList, esperados);
    QFETCH(QRect, barras);
    const EtiquetaDesenhada d = DesenharEtiqueta(zpl);
    QCOMPARE(lidos(d), esperados);
    if (barras.isNull())
        return;
    // The position check looks at the first barcode only, so a row that fills `barras` must draw
    // exactly one. A failed QCOMPARE leaves the function, so first() is not reached on an empty
    // list.
    QCOMPARE(d.codigos.size(), 1);
    const QRect area = d.codigos.first().area;
    QCOMPARE(area.topLeft(), barras.topLeft());
    if (barras.width() > 0)
        QCOMPARE(area.width(), barras.width());
    if (barras.height() > 0)
        QCOMPARE(area.height(), barras.height());
    // The bars are drawn where the field says.
    QCOMPARE(tinta(d.imagem, area.adjusted(-3, -3, 3, 3)).topLeft(), barras.topLeft());
}

// `dentro` catches ink that is misplaced or too large, `toca` catches ink that is too small or
// stops short. A row needs both, since a tiny mark in the right corner would satisfy `dentro`
// alone.
void TestImagemEtiqueta::posicoesDoTexto_data()
{
    QTest::addColumn<QByteArray>("zpl");
    // The dark dots of the label lie inside `dentro` and reach into `toca`.
    QTest::addColumn<QRect>("dentro");
    QTest::addColumn<QRect>("toca");

    QTest::newRow("field origin is the top left")
        << QByteArray("^XA^FO40,30^A0N,40,40^FDTEXTO^FS^XZ") << QRect(40, 30, 400, 40) << QRect(40, 30, 8, 14);
    // With the baseline at 100 and a height of 40 the text begins at 60. `toca` covers rows 97 to
    // 100, so the letters must come down to the baseline.
    QTest::newRow("typeset origin is the baseline")
        << QByteArray("^XA^FT40,100^A0N,40,40^FDTEXTO^FS^XZ") << QRect(40, 60, 400, 41) << QRect(40, 97, 200, 4);
    QTest::newRow("label home")
        << QByteArray("^XA^LH30,20^FO10,10^A0N,30,30^FDA^FS^XZ") << QRect(40, 30, 40, 30) << QRect(40, 30, 6, 30);
    // Read with the next row: eight letters at width 20 must end before x = 140, while at width 40
    // they must have ink between 200 and 219. Ignoring the width parameter would fail one of the
    // two.
    QTest::newRow("the font's width narrows the text")
        << QByteArray("^XA^FO10,10^A0N,40,20^FDMMMMMMMM^FS^XZ") << QRect(10, 10, 130, 40) << QRect(10, 10, 4, 40);
    QTest::newRow("at its height's width")
        << QByteArray("^XA^FO10,10^A0N,40,40^FDMMMMMMMM^FS^XZ") << QRect(10, 10, 260, 40) << QRect(200, 10, 20, 40);
    // The field has no ^A of its own. Ink is required from row 55 down, 45 dots below the origin,
    // which a small fallback font would not reach.
    QTest::newRow("default font from ^CF")
        << QByteArray("^XA^CF0,60^FO10,10^FDMM^FS^XZ") << QRect(10, 10, 200, 60) << QRect(10, 55, 200, 15);
    // The middle of a 400 dot block is x = 200, and both rectangles are centred on it.
    QTest::newRow("block centres its line")
        << QByteArray("^XA^FO0,0^FB400,1,0,C^A0N,30,30^FDII^FS^XZ") << QRect(180, 0, 40, 30) << QRect(190, 0, 20, 30);
    QTest::newRow("block right-justified")
        << QByteArray("^XA^FO0,0^FB400,1,0,R^A0N,30,30^FDII^FS^XZ") << QRect(360, 0, 40, 30) << QRect(385, 0, 15, 30);
    // Three lines of 30 with two gaps of 10 make 110 dots. The third line starts at 10 + 2 x (30 +
    // 10) = 90, where `toca` looks for ink.
    QTest::newRow("block wraps onto its lines")
        << QByteArray("^XA^FO10,10^FB150,3,10,L^A0N,30,30^FDUMA DUAS TRES QUATRO^FS^XZ") << QRect(10, 10, 150, 110)
        << QRect(10, 90, 150, 30);
    QTest::newRow("block cut at its line count")
        << QByteArray("^XA^FO10,10^FB150,1,0,L^A0N,30,30^FDUMA DUAS TRES QUATRO^FS^XZ") << QRect(10, 10, 150, 30)
        << QRect(10, 10, 20, 30);
    QTest::newRow("rotated reads downwards")
        << QByteArray("^XA^FO100,20^A0R,30,30^FDTEXTO^FS^XZ") << QRect(100, 20, 30, 200) << QRect(100, 20, 30, 10);
    // The far corner of the frame: 20 + 100 - 3 = 117 and 30 + 50 - 3 = 77, so the right and
    // bottom strokes must lie inside the box's size.
    QTest::newRow("box")
        << QByteArray("^XA^FO20,30^GB100,50,3^FS^XZ") << QRect(20, 30, 100, 50) << QRect(117, 77, 3, 3);
    // `dentro` starts above the field origin and ends below the font height, leaving room for the
    // tilde and the cedilla.
    QTest::newRow("UTF-8 text")
        << QByteArray("^XA^CI28^FO10,10^A0N,30,30^FDÇÃO^FS^XZ") << QRect(10, 0, 200, 45) << QRect(10, 10, 100, 30);
}

void TestImagemEtiqueta::posicoesDoTexto()
{
    QFETCH(QByteArray, zpl);
    QFETCH(QRect, dentro);
    QFETCH(QRect, toca);
    const EtiquetaDesenhada d = DesenharEtiqueta(zpl);
    const QRect achada = tinta(d.imagem);
    // Comes first so that a blank picture is reported as such and not as ink in the wrong place.
    QVERIFY2(!achada.isNull(), "nothing drawn");
    QVERIFY2(dentro.contains(achada), qPrintable(QStringLiteral("ink at %1,%2 %3x%4")
                                                     .arg(achada.x()).arg(achada.y()).arg(achada.width()).arg(achada.height())));
    QVERIFY2(!tinta(d.imagem, toca).isNull(), "no ink where the field reaches");
}

void TestImagemEtiqueta::tamanhoDaEtiqueta()
{
    // ^PW and ^LL give the label's size; without them the picture holds what
    // is drawn and a margin.
    QCOMPARE(DesenharEtiqueta("^XA^PW812^LL406^FO10,10^A0N,30,30^FDA^FS^XZ").imagem.size(), QSize(812, 406));
    // The box ends at 210 across and 110 down. The strict lower limits demand some margin after
    // it, the upper ones keep it under 50 dots.
    const QImage livre = DesenharEtiqueta("^XA^FO10,10^GB200,100,2^FS^XZ").imagem;
    QVERIFY(livre.width() > 210 && livre.width() < 260);
    QVERIFY(livre.height() > 110 && livre.height() < 160);
    // What falls outside the label is cut, as on paper.
    QCOMPARE(DesenharEtiqueta("^XA^PW100^LL50^FO10,10^GB400,400,2^FS^XZ").imagem.size(), QSize(100, 50));
    // Only the first format that draws something is the label.
    const EtiquetaDesenhada duas = DesenharEtiqueta("^XA^FO10,10^BY2^BCN,50,N^FD1^FS^XZ^XA^FO10,10^BY2^BCN,50,N^FD2^FS^XZ");
    QCOMPARE(lidos(duas), QStringList{"CODE-128:1"});
}

void TestImagemEtiqueta::campoReversoInverte()
{
    // A reversed text over a filled box comes out white on black.
    const QImage imagem = DesenharEtiqueta("^XA^FO10,10^GB300,60,60^FS^FO20,20^FR^A0N,40,40^FDXX^FS^XZ").imagem;
    const QRect caixa(10, 10, 300, 60);
    // The box is as thick as it is high, hence solid black. Text drawn black on it would leave no
    // white dot, so the white ones counted here come from the reversal.
    int brancos = 0;
    for (int y = caixa.top(); y <= caixa.bottom(); ++y)
        for (int x = caixa.left(); x <= caixa.right(); ++x)
            brancos += qGray(imagem.pixel(x, y)) > 128;
    QVERIFY2(brancos > 100, qPrintable(QString::number(brancos)));
    // The outline of the ink is still the box: reversing must not spill outside it or eat away its
    // edges.
    QCOMPARE(tinta(imagem), caixa);
}

void TestImagemEtiqueta::entradasDanificadas_data()
{
    QTest::addColumn<QByteArray>("entrada");
    // What still reads from what could be drawn.
    QTest::addColumn<QStringList>("esperados");
    // Deliberately lacks ^XZ: rows use it unfinished, or add an ending of their own. mid(3) drops
    // its ^XA where a row supplies a different beginning.
    const QByteArray bom = "^XA^FO20,20^BY2^BCN,60,N,N,N^FD4242^FS";
    QTest::newRow("empty") << QByteArray() << QStringList{};
    QTest::newRow("only a caret") << QByteArray("^") << QStringList{};
    QTest::newRow("no end of format") << bom << QStringList{"CODE-128:4242"};
    QTest::newRow("field never closed") << QByteArray("^XA^FO20,20^BY2^BCN,60,N,N,N^FD4242") << QStringList{"CODE-128:4242"};
    QTest::newRow("cut inside a command") << bom + "^FO10,20^A0N,3" << QStringList{"CODE-128:4242"};
    QTest::newRow("unknown commands skipped") << QByteArray("^XA^ZZ9^QQ^MMT~JR^LRY") + bom.mid(3) + "^XZ"
                                              << QStringList{"CODE-128:4242"};
    QTest::newRow("huge numbers") << QByteArray("^XA^PW99999999^LL-5^FO99999,-99999^A0N,99999,99999^FDX^FS"
                                                "^FO0,0^GB99999,99999,99999^FS^BY999,9,99999^FO1,1^BCN,99999^FD1^FS^XZ")
                                  << QStringList{};
    // Parameters that are not numbers must fall back to values that still give a readable barcode.
    QTest::newRow("letters for numbers") << QByteArray("^XA^FOx,y^BYa,b,c^BCN,z,Q,Q,Q^FD77^FS^XZ")
                                         << QStringList{"CODE-128:77"};
    // Even with two digits to a symbol, 5000 digits need 2500 x 11 = 27500 modules of bars.
    // Nothing is expected to read.
    QTest::newRow("long code 128 data") << QByteArray("^XA^FO0,0^BCN,50^FD") + QByteArray(5000, '7') + "^FS^XZ"
                                        << QStringList{};
    // The length is given because the zero byte near the start would otherwise end the string
    // there. It counts the 23 bytes written and the literal's closing zero, so it must follow any
    // change to the bytes.
    QTest::newRow("binary junk") << QByteArray("^XA\x00\xff\x01^FO\x80,\x7f^FD\xc3\x28^FS^XZ", 24) << QStringList{};
    QTest::newRow("escape at the end") << QByteArray("^XA^FO10,10^A0N,20,20^FH^FDab_4^FS^XZ") << QStringList{};
    QTest::newRow("many empty fields") << QByteArray("^XA") + QByteArray("^FS").repeated(20000) + "^XZ" << QStringList{};
    QTest::newRow("QR without data") << QByteArray("^XA^FO10,10^BQN,2,4^FDQA,^FS^XZ") << QStringList{};
    QTest::newRow("text, not ZPL, with a caret") << QByteArray("linha 1\n^ solto\n") << QStringList{};
}

void TestImagemEtiqueta::entradasDanificadas()
{
    QFETCH(QByteArray, entrada);
    QFETCH(QStringList, esperados);
    const EtiquetaDesenhada d = DesenharEtiqueta(entrada);
    // Whatever the input, even an empty one, a picture must come back, and its sides must stay
    // within kMaxLadoImagem despite sizes asked for in the ZPL.
    QVERIFY(!d.imagem.isNull());
    QVERIFY(d.imagem.width() <= kMaxLadoImagem && d.imagem.height() <= kMaxLadoImagem);
    QCOMPARE(lidos(d), esperados);
}

void TestImagemEtiqueta::etiquetaDeTexto()
{
    // A label that is not ZPL is shown as its lines, one under the other.
    const EtiquetaDesenhada d = DesenharEtiqueta("CAIXA 00000042001\r\nPeso: 18,250 kg\r\n");
    // The line break at the end must not produce a third, empty line, and the exact comparison
    // below also shows that the carriage return is removed.
    QCOMPARE(d.textos.size(), 2);
    QCOMPARE(d.textos.at(1).texto, QStringLiteral("Peso: 18,250 kg"));
    QVERIFY(d.textos.at(1).area.top() > d.textos.at(0).area.top());
    QVERIFY(!tinta(d.imagem, d.textos.at(0).area).isNull());
    QVERIFY(!tinta(d.imagem, d.textos.at(1).area).isNull());
    QVERIFY(d.codigos.isEmpty());
    // Latin-1 bytes are not lost.
    QCOMPARE(DesenharEtiqueta("Pe\xe7" "as").textos.first().texto, QStringLiteral("Peças"));
}

void TestImagemEtiqueta::codigoConfereNumero_data()
{
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<QString>("dados");
    QTest::addColumn<QString>("numero");
    QTest::addColumn<bool>("confere");
    QTest::newRow("same text") << "CODE-128" << "00000042001" << "00000042001" << true;
    QTest::newRow("another number") << "CODE-128" << "00000042002" << "00000042001" << false;
    QTest::newRow("leading zeros count") << "CODE-128" << "42001" << "00000042001" << false;
    QTest::newRow("2 of 5 pads an odd count") << "I2/5" << "012345" << "12345" << true;
    QTest::newRow("pad only on 2 of 5") << "CODE-128" << "012345" << "12345" << false;
    QTest::newRow("EAN-13 adds its check digit") << "EAN-13" << "0000000123457" << "12345" << true;
    // 4 is the correct check digit for 12346, so this row fails on the number itself and not on a
    // malformed code. The UPC-A row with another number works the same way.
    QTest::newRow("EAN-13 with another number") << "EAN-13" << "0000000123464" << "12345" << false;
    // Scanners may report an EAN-13 that begins with 0 as a UPC-A without that digit. Putting it
    // back gives 0000000123457, the code of 12345.
    QTest::newRow("UPC-A is an EAN-13 after a 0") << "UPC-A" << "000000123457" << "12345" << true;
    QTest::newRow("UPC-A with another number") << "UPC-A" << "000000123464" << "12345" << false;
    // Two empty strings are equal, yet a missing number must never count as a match.
    QTest::newRow("no box number") << "CODE-128" << "" << "" << false;
}

void TestImagemEtiqueta::codigoConfereNumero()
{
    QFETCH(QString, tipo);
    QFETCH(QString, dados);
    QFETCH(QString, numero);
    QFETCH(bool, confere);
    QCOMPARE(CodigoConfereNumero(CodigoLido{tipo, dados}, numero), confere);
}

void TestImagemEtiqueta::etiquetaQueNaoConfereEMarcada()
{
    const QByteArray modelo = "^XA^FO30,30^A0N,30,30^FDCaixa^FS^FO30,80^BY3^BCN,100,Y,N,N^FD%1^FS^XZ";
    // replace() changes the array it is called on, so each label starts from a fresh copy of the
    // template.
    const RetratoEtiqueta certa = RetratarEtiqueta(QByteArray(modelo).replace("%1", "00000042001"), "00000042001");
    QCOMPARE(certa.conferencia.resultado, ResultadoConferencia::Confere);
    QCOMPARE(pontosVermelhos(certa.imagem), 0);

    // The template's barcode field holds another value than the box's number.
    const RetratoEtiqueta errada = RetratarEtiqueta(QByteArray(modelo).replace("%1", "00000042999"), "00000042001");
    QCOMPARE(errada.conferencia.resultado, ResultadoConferencia::NaoConfere);
    QCOMPARE(errada.conferencia.lidos.size(), 1);
    QCOMPARE(errada.conferencia.lidos.first().dados, QStringLiteral("00000042999"));
    QVERIFY(pontosVermelhos(errada.imagem) > 1000);

    // A barcode that cannot be drawn reads as nothing: not matching either.
    const RetratoEtiqueta ilegivel =
        RetratarEtiqueta("^XA^FO30,30^BY2^BEN,60,N,N^FDCAIXA^FS^XZ", QStringLiteral("00000042001"));
    // The field asks for an EAN-13 of letters, so there are no bars to read. The result must still
    // differ from SemCodigo below: a label meant to carry a barcode fails, one without any barcode
    // field is left unmarked.
    QCOMPARE(ilegivel.conferencia.resultado, ResultadoConferencia::NaoConfere);
    QVERIFY(pontosVermelhos(ilegivel.imagem) > 0);

    // A label without barcodes has nothing to compare.
    const RetratoEtiqueta semCodigo = RetratarEtiqueta("^XA^FO30,30^A0N,30,30^FDCaixa^FS^XZ", "00000042001");
    QCOMPARE(semCodigo.conferencia.resultado, ResultadoConferencia::SemCodigo);
    QCOMPARE(pontosVermelhos(semCodigo.imagem), 0);
}

QTEST_MAIN(TestImagemEtiqueta)
#include "tst_ImagemEtiqueta.moc"
