/*
 * Runs the reading of a scale on made-up text: a frame is cut out of a character stream, its
 * weight field is parsed, and the reading is judged stable by a character or by repetition. The
 * TBalanca tests set the protocol fields first, then pass text to geraStringLeitura, which keeps a
 * buffer between calls, or to processarString, which keeps the last weight. The order of calls
 * inside a test therefore matters, and a fresh object is built for each row. Further tests cover a
 * byte packet splitter and the texts for numbers, parity and flow control.
 */
#include <QSignalSpy>
#include <QTest>
#include <tuple>

#include "ProtocoloBalanca.h"
#include "Rotinas.h"
#include "SerialPacketSplitter.h"
#include "FormatoData.h"
#include "U_RotinaBalanca.h"

// The scale string protocol, the packet splitter and the small text routines:
// pure logic, no port and no database.
class TestU_RotinaBalanca : public QObject {
    Q_OBJECT

private slots:
    // QTest calls init before each test function and each data row. The number tests change the
    // default locale, which is global to the process, so without this reset a later test would
    // inherit the last row's locale.
    void init() { QLocale::setDefault(QLocale::c()); }

    // QTest pairs these two slots by name: the _data slot fills the table, then the other runs
    // once per row.
    void geraStringLeitura_data();
    void geraStringLeitura();
    void geraStringLeituraLimitaBuffer();
    void extrairPeso_data();
    void extrairPeso();
    void estabilidadePorCaracter();
    void estabilidadePorRepeticao_data();
    void estabilidadePorRepeticao();
    void tamanhoBufferConfereQuadro();
    void quadroDoSimuladorDaPeso_data();
    void quadroDoSimuladorDaPeso();

    void divisorDePacotes_data();
    void divisorDePacotes();
    void divisorLimitaEnxurrada();

    void textoParaReal_data();
    void textoParaReal();
    void numerosDaEstacao_data();
    void numerosDaEstacao();
    void paridadeEFluxo_data();
    void paridadeEFluxo();
};

namespace {

QString stx() { return QString(QChar(2)); }

// The generic protocol of the demo scale: "S 012.345 kg".
void configurarDemo(TBalanca& b)
{
    // Positions count from 1: S is character 1, the weight starts at character 3 and its 7
    // characters are 012.345.
    b.PosicaoCaracterEstabilizacao = 1;
    b.CaracterPesoEstavel = QStringLiteral("S");
    b.PosicaoInicioPeso = 3;
    b.TamanhoPeso = 7;
    b.CasasDecimaisPeso = 3;
    b.UtilizaEstabilizacaoBalanca = 1;
}

} // namespace

void TestU_RotinaBalanca::geraStringLeitura_data()
{
    QTest::addColumn<QString>("recebido");
    QTest::addColumn<QString>("quadro");
    // What the buffer kept shows in the frame the next text completes.
    QTest::addColumn<QString>("seguinte");
    QTest::addColumn<QString>("quadroSeguinte");

    const QString corpo = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXY");   // 25 characters
    // The zw left over and the 23 q make 25 characters, a full frame length, yet no frame comes
    // out because no start character stands before them.
    QTest::newRow("quadro entre lixo") << QStringLiteral("xy") + stx() + corpo + QStringLiteral("zw") << corpo
                                       << QString(23, u'q') << QString();
    QTest::newRow("sem inicio") << QString(30, u'a') << QString() << stx() + QString(25, u'c') << QString(25, u'c');
    // 31 characters have arrived, more than a frame, but only the 10 after the start character
    // count. They wait in the buffer until 15 more make 25.
    QTest::newRow("inicio com 10 depois") << QString(20, u'a') + stx() + QStringLiteral("0123456789") << QString()
                                          << QString(15, u'x') << QStringLiteral("0123456789") + QString(15, u'x');
    QTest::newRow("menos que L") << stx() + QStringLiteral("abc") << QString() << QString(22, u'd')
                                 << QStringLiteral("abc") + QString(22, u'd');
}

void TestU_RotinaBalanca::geraStringLeitura()
{
    QFETCH(QString, recebido);
    QFETCH(QString, quadro);
    QFETCH(QString, seguinte);
    QFETCH(QString, quadroSeguinte);
    TBalanca b;
    // This is the code of the character stx() returns. The frame length stays at the object's
    // default, which the rows expect to be 25.
    b.CaracterInicioString = 2;
    QCOMPARE(b.geraStringLeitura(recebido), quadro);
    QCOMPARE(b.geraStringLeitura(seguinte), quadroSeguinte);
}

void TestU_RotinaBalanca::geraStringLeituraLimitaBuffer()
{
    TBalanca b;
    b.CaracterInicioString = 2;
    for (int i = 0; i < 100; ++i)
        QVERIFY(b.geraStringLeitura(QString(30, u'a')).isEmpty());
    // The cap keeps the newest 200 characters: a frame of 25 after a start
    // character still comes through whole.
    QCOMPARE(b.geraStringLeitura(stx() + QString(25, u'b')), QString(25, u'b'));
}

void TestU_RotinaBalanca::extrairPeso_data()
{
    QTest::addColumn<QString>("campo");
    QTest::addColumn<double>("peso");
    QTest::addColumn<bool>("aceito");
    QTest::newRow("ponto") << QStringLiteral("01.234") << 1.234 << true;
    // With the line end the test appends, the six-character field holds 1,234 and the carriage
    // return, so a trailing control character must not spoil the number.
    QTest::newRow("virgula") << QStringLiteral("1,234") << 1.234 << true;
    // Rows marked false expect 7.5, the weight read just before: a field that is not a plain
    // number leaves the weight as it was and does not set it to zero.
    QTest::newRow("letra") << QStringLiteral("12A34") << 7.5 << false;
    // There is no separator here, so CasasDecimaisPeso places it: 1234 / 1000 = 1.234.
    QTest::newRow("espacos a esquerda") << QStringLiteral("  1234") << 1.234 << true;
    QTest::newRow("negativo") << QStringLiteral("-1234") << 7.5 << false;
    QTest::newRow("vazio") << QString() << 7.5 << false;
}

void TestU_RotinaBalanca::extrairPeso()
{
    QFETCH(QString, campo);
    QFETCH(double, peso);
    QFETCH(bool, aceito);
    TBalanca b;
    b.PosicaoInicioPeso = 1;
    b.TamanhoPeso = 6;
    b.CasasDecimaisPeso = 3;
    b.processarString(QStringLiteral("007500"));   // previous weight 7.5
    QCOMPARE(double(b.Peso()), 7.5);

    b.processarString(campo + QStringLiteral("\r\n"));
    QCOMPARE(double(b.Peso()), peso);
    // A rejected field reads as the previous weight, that is, a repetition.
    if (!aceito) {
        // Switches to judging by repetition. With 2 verifications the third equal reading is the
        // first stable one, so 007500 and both rejected readings must all count as 7.5.
        b.UtilizaEstabilizacaoBalanca = 0;
        b.QuantidadeVerificacoesPeso = 2;
        b.processarString(campo);
        QVERIFY(b.PesoEstavel());
    }
}

void TestU_RotinaBalanca::estabilidadePorCaracter()
{
    TBalanca b;
    configurarDemo(b);
    b.processarString(QStringLiteral("S 012.345 kg"));
    QVERIFY(b.StringProcessada);
    QCOMPARE(double(b.Peso()), 12.345);
    QVERIFY(b.PesoEstavel());
    // The weight is the same as before and only the first character differs, so repetition plays
    // no part while the stability character is in use.
    b.processarString(QStringLiteral("M 012.345 kg"));
    QVERIFY(!b.PesoEstavel());
}

void TestU_RotinaBalanca::estabilidadePorRepeticao_data()
{
    QTest::addColumn<int>("quantidade");
    QTest::addColumn<bool>("prt1");
    QTest::addColumn<QList<bool>>("estaveis");   // after readings 1, 2, 3, 4, 5 of one weight
    // The first reading sets the weight and does not count as a repetition. Readings 2, 3 and 4
    // are repetitions 1, 2 and 3, so stability begins at the fourth.
    QTest::newRow("3") << 3 << false << QList<bool>{false, false, false, true, true};
    QTest::newRow("0 nunca") << 0 << false << QList<bool>{false, false, false, false, false};
    QTest::newRow("0 com Prt1") << 0 << true << QList<bool>{true, true, true, true, true};
}

void TestU_RotinaBalanca::estabilidadePorRepeticao()
{
    QFETCH(int, quantidade);
    QFETCH(bool, prt1);
    QFETCH(QList<bool>, estaveis);
    TBalanca b;
    configurarDemo(b);
    // With the stability character switched off, the M at the start of the readings is ignored and
    // the count of equal weights decides.
    b.UtilizaEstabilizacaoBalanca = 0;
    b.QuantidadeVerificacoesPeso = qint16(quantidade);
    b.UtilizaProtocoloPrt1 = prt1;
    for (int i = 0; i < estaveis.size(); ++i) {
        b.processarString(QStringLiteral("M 020.000 kg"));
        QVERIFY2(b.PesoEstavel() == estaveis[i], qPrintable(QStringLiteral("leitura %1").arg(i + 1)));
    }
    // A different weight starts the count again.
    b.processarString(QStringLiteral("M 021.000 kg"));
    // With a count of 3 or 0 the new weight is not stable. With Prt1 and a count of 0 even a first
    // reading is, so the expected value equals prt1.
    QCOMPARE(b.PesoEstavel(), prt1);
}

void TestU_RotinaBalanca::tamanhoBufferConfereQuadro()
{
    TBalanca b;
    configurarDemo(b);
    // S 012.345 kg is exactly 12 characters long, so a frame one character short must be refused.
    b.TamanhoBuffer = 12;
    b.processarString(QStringLiteral("S 012.345 kg"));
    QCOMPARE(double(b.Peso()), 12.345);
    b.processarString(QStringLiteral("S 099.999 k"));   // 11 characters
    // A frame of the wrong length is dropped whole: only StringProcessada tells the caller, while
    // weight and stability still describe the last good frame.
    QVERIFY(!b.StringProcessada);
    QCOMPARE(double(b.Peso()), 12.345);
    QVERIFY(b.PesoEstavel());
}

void TestU_RotinaBalanca::quadroDoSimuladorDaPeso_data()
{
    QTest::addColumn<bool>("ponto");
    QTest::addColumn<int>("decimais");
    QTest::addColumn<double>("peso");
    QTest::newRow("com ponto") << true << 3 << 12.345;
    QTest::newRow("sem ponto") << false << 2 << 250.5;
    // QCOMPARE compares doubles with a relative tolerance, which shrinks to nothing at zero, so
    // this row passes only on an exact 0.0.
    QTest::newRow("zero") << true << 3 << 0.0;
}

void TestU_RotinaBalanca::quadroDoSimuladorDaPeso()
{
    QFETCH(bool, ponto);
    QFETCH(int, decimais);
    QFETCH(double, peso);
    ProtocoloBalanca p;
    p.ponto = ponto;
    p.decimais = decimais;
    TBalanca b;
    configurarDemo(b);
    // The reader takes decimals, start character and length from the simulator's own settings, so
    // the test fails if the two sides stop agreeing on the frame.
    b.CasasDecimaisPeso = qint16(decimais);
    b.CaracterInicioString = p.inicio;
    b.TamanhoBuffer = qint16(p.tamanho);
    // Over TCP, in two chunks.
    const QString linha = QString::fromLatin1(quadroBalanca(p, peso, true) + quadroBalanca(p, peso, false));
    // Five characters do not complete a frame. They must be kept, or the second chunk would lack
    // its start character.
    QVERIFY(b.geraStringLeitura(linha.left(5)).isEmpty());
    const QString quadro = b.geraStringLeitura(linha.mid(5));
    // The text holds two frames that differ in the last argument, true then false. The one
    // returned must be the first, which the stability check below also needs.
    QCOMPARE(quadro, QString::fromLatin1(conteudoQuadro(p, peso, true)));
    b.processarString(quadro);
    QCOMPARE(double(b.Peso()), peso);
    QVERIFY(b.PesoEstavel());
}

void TestU_RotinaBalanca::divisorDePacotes_data()
{
    QTest::addColumn<QByteArray>("inicio");
    QTest::addColumn<QByteArray>("fim");
    QTest::addColumn<QList<QByteArray>>("leituras");
    QTest::addColumn<QList<QByteArray>>("pacotes");
    using L = QList<QByteArray>;
    // The literals are split after \x02 because a hex escape takes in all hex digits that follow,
    // and A, B and C are such digits.
    QTest::newRow("um quadro") << QByteArray("\x02") << QByteArray("\x03") << L{"\x02" "ABC\x03"} << L{"ABC"};
    QTest::newRow("partido em tres") << QByteArray("\x02") << QByteArray("\x03") << L{"xx\x02" "A", "B", "C\x03yy"}
                                     << L{"ABC"};
    // The unfinished C after the third start byte is not delivered.
    QTest::newRow("dois numa leitura") << QByteArray("\x02") << QByteArray("\x03")
                                       << L{"\x02" "A\x03\x02" "B\x03\x02" "C"} << L{"A", "B"};
    // A second start before any stop discards what came between, so AB is lost and the packet is
    // CD.
    QTest::newRow("inicio repetido") << QByteArray("\x02") << QByteArray("\x03") << L{"\x02" "AB\x02" "CD\x03"}
                                     << L{"CD"};
    // Both marks are cut across two reads, so the splitter has to match them on the joined bytes
    // and not on one read alone.
    QTest::newRow("textos de varios caracteres") << QByteArray("<<") << QByteArray(">>") << L{"lixo<", "<123>", ">"}
                                                 << L{"123"};
    QTest::newRow("so fim") << QByteArray() << QByteArray("\r") << L{"123\r45", "6\r"} << L{"123", "456"};
    // Without a stop text the next start ends a packet: 34 comes out only when the second read
    // brings another start byte.
    QTest::newRow("so inicio") << QByteArray("\x02") << QByteArray() << L{"\x02" "12\x02" "34", "\x02"}
                               << L{"12", "34"};
    QTest::newRow("nenhum") << QByteArray() << QByteArray() << L{"ab", "cd"} << L{"ab", "cd"};
}

void TestU_RotinaBalanca::divisorDePacotes()
{
    QFETCH(QByteArray, inicio);
    QFETCH(QByteArray, fim);
    QFETCH(QList<QByteArray>, leituras);
    QFETCH(QList<QByteArray>, pacotes);
    platform::SerialPacketSplitter divisor;
    divisor.setStartText(inicio);
    divisor.setStopText(fim);
    QList<QByteArray> recebidos;
    // Sender and receiver live in the same thread, so the slot runs inside feed and the list is
    // complete when the loop ends.
    connect(&divisor, &platform::SerialPacketSplitter::packet, this, [&](const QByteArray& p) { recebidos << p; });
    for (const QByteArray& leitura : leituras)
        divisor.feed(leitura);
    QCOMPARE(recebidos, pacotes);
}

void TestU_RotinaBalanca::divisorLimitaEnxurrada()
{
    platform::SerialPacketSplitter divisor;
    divisor.setStartText("\x02");
    divisor.setStopText("\x03");
    divisor.setMaxBufferSize(100);
    QSignalSpy pacotes(&divisor, &platform::SerialPacketSplitter::packet);
    divisor.feed("\x02");
    // A million bytes arrive against a limit of 100 with no stop byte among them. The stop that
    // follows must deliver nothing, and the next start must begin a clean packet.
    for (int i = 0; i < 1000; ++i)
        divisor.feed(QByteArray(1000, 'z'));
    divisor.feed("\x03");
    QCOMPARE(pacotes.count(), 0);   // the endless frame was dropped, not delivered
    divisor.feed("\x02" "ok\x03");
    QCOMPARE(pacotes.count(), 1);
    QCOMPARE(pacotes.at(0).at(0).toByteArray(), QByteArray("ok"));
}

void TestU_RotinaBalanca::textoParaReal_data()
{
    QTest::addColumn<QLocale>("local");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<double>("valor");
    const QLocale br(QLocale::Portuguese, QLocale::Brazil);
    // TextoParaReal accepts group separators, unlike TextoParaNumero further down. The -1.0 in the
    // last rows is the fallback the test passes in.
    QTest::newRow("virgula decimal") << br << QStringLiteral("1.234,5") << 1234.5;
    QTest::newRow("ponto decimal") << QLocale::c() << QStringLiteral("1234.5") << 1234.5;
    QTest::newRow("nao numero") << br << QStringLiteral("abc") << -1.0;
    QTest::newRow("vazio") << br << QString() << -1.0;
}

void TestU_RotinaBalanca::textoParaReal()
{
    QFETCH(QLocale, local);
    QFETCH(QString, texto);
    QFETCH(double, valor);
    QLocale::setDefault(local);
    QCOMPARE(TextoParaReal(texto, -1.0), valor);
    // The minus sign, the point and the space go as well as the letters, under whichever locale
    // the row has set.
    QCOMPARE(ApenasNumeros(QStringLiteral("a1-2.3 4b")), QStringLiteral("1234"));
}

void TestU_RotinaBalanca::numerosDaEstacao_data()
{
    // One rule under every locale: the weighing loop's weight is written
    // with the session's decimal separator and read back the same, sub-gram
    // readings included; a text with group separators is refused.
    QTest::addColumn<QLocale>("local");
    QTest::addColumn<double>("quilos");
    QTest::addColumn<QString>("texto");
    const QLocale br(QLocale::Portuguese, QLocale::Brazil);
    const QLocale es(QLocale::Spanish, QLocale::Spain);
    for (const auto& [nome, local, virgula] : {std::tuple{"pt_BR", br, true}, {"es_ES", es, true}, {"C", QLocale::c(), false}}) {
        // Expected texts are written with a point, which becomes a comma for the two locales that
        // use one.
        const auto comSeparador = [virgula](const char* t) { return QString::fromLatin1(t).replace(u'.', virgula ? u',' : u'.'); };
        QTest::addRow("%s subgrama", nome) << local << 0.0004 << comSeparador("0.0004");
        // A value this small is expected in exponent form. There is no point to replace, but the
        // exponent letter follows the locale: 1E-05 for pt_BR and es_ES, 1e-05 for C.
        QTest::addRow("%s dez miligramas", nome) << local << 0.00001 << comSeparador("1e-05").toUpper().replace(u'E', virgula ? u'E' : u'e');
        QTest::addRow("%s caixa", nome) << local << 12.345 << comSeparador("12.345");
        QTest::addRow("%s milhar", nome) << local << 1234.5 << comSeparador("1234.5");
    }
}

void TestU_RotinaBalanca::numerosDaEstacao()
{
    QFETCH(QLocale, local);
    QFETCH(double, quilos);
    QFETCH(QString, texto);
    QLocale::setDefault(local);
    QCOMPARE(RealParaTexto(quilos), texto);
    double lido = -1;
    QVERIFY(TextoParaNumero(texto, lido));
    QCOMPARE(lido, quilos);
    // Built from the locale's own separators, this gives 1.234,5 in pt_BR and 1,234.5 in C.
    const QString agrupado = QStringLiteral("1") + local.groupSeparator() + QStringLiteral("234") + local.decimalPoint()
                             + QStringLiteral("5");
    QVERIFY2(!TextoParaNumero(agrupado, lido), qPrintable(agrupado));
}

void TestU_RotinaBalanca::paridadeEFluxo_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<int>("paridade");
    QTest::addColumn<int>("fluxo");
    QTest::newRow("nenhum") << QStringLiteral("NENHUM") << int(ppNenhum) << int(cfNenhum);
    QTest::newRow("par minusculo") << QStringLiteral("par") << int(ppPar) << int(cfNenhum);
    QTest::newRow("impar com acento") << QStringLiteral("ímpar") << int(ppImpar) << int(cfNenhum);
    // Case does not matter but the accent does: IMPAR without it is not matched and gives
    // ppEspaco, as do the empty text and the flow control words.
    QTest::newRow("impar sem acento") << QStringLiteral("IMPAR") << int(ppEspaco) << int(cfNenhum);
    QTest::newRow("marca") << QStringLiteral("Marca") << int(ppMarca) << int(cfNenhum);
    QTest::newRow("vazio") << QString() << int(ppEspaco) << int(cfNenhum);
    QTest::newRow("hardware") << QStringLiteral("hardware") << int(ppEspaco) << int(cfHardware);
    QTest::newRow("software") << QStringLiteral("SOFTWARE") << int(ppEspaco) << int(cfSoftware);
}

void TestU_RotinaBalanca::paridadeEFluxo()
{
    QFETCH(QString, texto);
    QFETCH(int, paridade);
    QFETCH(int, fluxo);
    QCOMPARE(int(ParidadeDoTexto(texto)), paridade);
    QCOMPARE(int(ControleFluxoDoTexto(texto)), fluxo);
}

// The class is declared in this source file, so its generated moc code has to be included after
// it; the tests need no GUI application.
QTEST_GUILESS_MAIN(TestU_RotinaBalanca)
#include "tst_U_RotinaBalanca.moc"
