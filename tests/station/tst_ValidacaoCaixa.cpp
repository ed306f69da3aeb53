/*
 * Tests how a station cuts a box message into fields and validates it against the pre-label, line,
 * order, weight and pieces. The free functions for cutting, number conversion, weight bands and
 * warehouse choice are called directly with literal values. The validation tests build a message,
 * change the demo data with SQL on a fresh BancadaOrdem, pin its clock and run ValidarCaixa, then
 * compare vERRO with the expected code, which is empty for an accepted box. Messages with
 * unreadable numbers must throw instead. The remaining-pieces tests skip the validation and run
 * the SqlValidarEtiqueta query alone, so its arithmetic shows, fractions included.
 */
#include "BancadaOrdem.h"
#include "ConsultasValidacao.h"
#include "ErrosLeitura.h"
#include "ValidacaoCaixa.h"

#include <QtTest>
#include <stdexcept>

namespace {

// A box of line 3 (pre-labels 3001 to 3010): product, pre-label, pieces, grams.
QString caixa(const QString& produto, const QString& preEtiqueta, const QString& pecas, const QString& peso)
{
    // Nothing is padded here. The cut works by position, so a pre-label that is not ten characters
    // long, or pieces that are not two, shift the fields after them. kPaleta with 0000003001, 01
    // and 20150g gives 000100101000000300111D01%20150g.
    return produto + preEtiqueta + QStringLiteral("11D") + pecas + u'%' + peso;
}
// Both codes have the nine digits the cut reserves for the product. Where a code is bound straight
// to the query, in pecasRestantes, it goes without the leading zeros, as 100202.
const QString kPaleta = QStringLiteral("000100101");
const QString kContrafile = QStringLiteral("000100202");

} // namespace

// The cut of a box message and its checks against the pre-label, the line,
// the order, the weight and the pieces.
class TestValidacaoCaixa : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs the private slots as tests and feeds each one from the slot of the same name
    // ending in _data, so a pair must be renamed together. A helper such as validar stays outside
    // the slots, or it would be taken for a test.
    void corteDaMensagem_data();
    void corteDaMensagem();
    void numerosDaMensagem();
    void faixaDePesoPadrao_data();
    void faixaDePesoPadrao();
    void almoxarifadoEOrigem();
    void verificacoes_data();
    void verificacoes();
    void pesoPadraoRegistradoNoPesoDoProduto();
    void campoNaoNumericoIlegivel_data();
    void campoNaoNumericoIlegivel();
    void almoxarifadoDaOrdemDaPropriaCaixa();
    void pecasRestantes_data();
    void pecasRestantes();

private:
    // Runs one box through the validation and returns its error code. The message is assigned
    // after the reset, so whatever the reset clears, ValidarCaixa reads this box. The same bench
    // can therefore validate several boxes in turn, and an exception passes straight to the
    // caller.
    static QString validar(BancadaOrdem& bancada, const QString& mensagem)
    {
        ExecucaoBancada& execucao = bancada.execucao();
        execucao.ZeraVariaveisThread();
        execucao.FRetorno = mensagem;
        execucao.ValidarCaixa();
        return execucao.vERRO;
    }
};

// The fields go by position: nine characters of product, ten of box, one of temperature, one of
// line type, two of pieces after the D, and the weight after the percent sign. A message that ends
// early gives what it has and leaves the later fields empty.
void TestValidacaoCaixa::corteDaMensagem_data()
{
    QTest::addColumn<QString>("mensagem");
    QTest::addColumn<QStringList>("campos");   // product, box, temperature, line type, pieces, weight

    QTest::newRow("layout") << QStringLiteral("000100101000000300111D01%20150g")
                            << QStringList{"000100101", "0000003001", "1", "1", "01", "20150"};
    QTest::newRow("no g") << QStringLiteral("000100101000000300111D01%20150")
                          << QStringList{"000100101", "0000003001", "1", "1", "01", "20150"};
    // The weight part is 12g34g. Dropping one g leaves 1234g, which PesoEmQuilos refuses in
    // numerosDaMensagem, so a stray letter cannot pass for a weight.
    QTest::newRow("only the first g goes") << QStringLiteral("000100101000000300111D01%12g34g")
                                           << QStringList{"000100101", "0000003001", "1", "1", "01", "1234g"};
    QTest::newRow("short: box cut") << QStringLiteral("0001001010000003")
                                    << QStringList{"000100101", "0000003", "", "", "", ""};
    QTest::newRow("short: no weight") << QStringLiteral("000100101000000300111D0")
                                      << QStringList{"000100101", "0000003001", "1", "1", "0", ""};
    QTest::newRow("product only") << QStringLiteral("0001") << QStringList{"0001", "", "", "", "", ""};
}

void TestValidacaoCaixa::corteDaMensagem()
{
    QFETCH(QString, mensagem);
    QFETCH(QStringList, campos);
    const TMensagemCaixa m = CortarMensagemCaixa(mensagem);
    // The extra parentheses are needed because braces do not shield the commas of the list from
    // the QCOMPARE macro.
    QCOMPARE((QStringList{m.codigoProduto, m.numeroCaixa, m.temperatura, m.tipoLinha, m.pecas, m.peso}), campos);
}

void TestValidacaoCaixa::numerosDaMensagem()
{
    // Zero and negative numbers are still numbers at this level. Refusing product 0 or box
    // 0000000000 is left to the validation, which answers 0001.
    QCOMPARE(NumeroInteiro(QStringLiteral("000100101")), std::optional<qint64>(100101));
    QCOMPARE(NumeroInteiro(QStringLiteral("0000000000")), std::optional<qint64>(0));
    QCOMPARE(NumeroInteiro(QStringLiteral("-1")), std::optional<qint64>(-1));
    for (const char* texto : {"", "00A100101", " 0001", "1.5", "-", "\x01\x02"})
        QVERIFY2(!NumeroInteiro(QString::fromLatin1(texto)), texto);

    // Grams to kilograms; what is not a number is nothing (0002 for the box).
    QCOMPARE(PesoEmQuilos(QStringLiteral("12345")), std::optional<double>(12.345));
    // Zero grams convert to 0 and not to an empty optional, so a box of 00000g gets its 0002 from
    // a check on the value, not from a failed conversion.
    QCOMPARE(PesoEmQuilos(QStringLiteral("00000")), std::optional<double>(0));
    // Grams are digits only: separators, exponents and signs are not weights.
    for (const char* texto : {"", "abc", "20,150", "20.150", "2.015e4", "2015e1", "+20150", "-20150", " 20150",
                              "20150 ", "1234g", "0x4EB6", "9999999999999999"})
        QVERIFY2(!PesoEmQuilos(QString::fromLatin1(texto)), texto);
    // The net weight is recorded as it is (a tare may hold fractions of a
    // gram); limits compare it to the gram.
    QCOMPARE(PesoLiquido(20.150, 1.2), 18.95);
    QCOMPARE(PesoLiquido(16.04, 1.2), 14.84);
    // 20.150 less 1.2345 is 18.9155 kg, kept with its half gram. Gramas then rounds 18915.5 up to
    // 18916.
    QCOMPARE(PesoLiquido(20.150, 1.2345), 18.9155);
    QCOMPARE(Gramas(18.9155), qint64(18916));
    // Sums of decimal fractions are not exact in binary, so 14.896 + 18.950 need not equal 33.846
    // as a double. In whole grams both are 33846.
    QCOMPARE(Gramas(14.896 + 18.950), Gramas(33.846));
}

// A standard weight of 18.0 with 0.5 allowed each way gives 17.5 to 18.5. Both edges belong to the
// band, and one gram beyond either is out.
void TestValidacaoCaixa::faixaDePesoPadrao_data()
{
    QTest::addColumn<double>("peso");
    QTest::addColumn<bool>("dentro");
    QTest::newRow("lower edge") << 17.5 << true;
    QTest::newRow("upper edge") << 18.5 << true;
    QTest::newRow("a gram under") << 17.499 << false;
    QTest::newRow("a gram over") << 18.501 << false;
}

void TestValidacaoCaixa::faixaDePesoPadrao()
{
    QFETCH(double, peso);
    QFETCH(bool, dentro);
    const TFaixaPesoPadrao faixa = FaixaPesoPadrao(peso, 18.0, 0.5, 0.5);
    QCOMPARE(faixa.minimo, 17.5);
    QCOMPARE(faixa.maximo, 18.5);
    QCOMPARE(faixa.dentro, dentro);
}

void TestValidacaoCaixa::almoxarifadoEOrigem()
{
    // The first argument wins unless it is 0, which counts as not set. Then comes the optional
    // second one, and the third only when the second is empty.
    QCOMPARE(AlmoxarifadoCaixa(20, 10.0, 30), 20.0);
    QCOMPARE(AlmoxarifadoCaixa(0, 10.0, 30), 10.0);
    QCOMPARE(AlmoxarifadoCaixa(0, std::nullopt, 30), 30.0);
    // D is the one letter here that changes, to P. The others map to themselves, and the
    // two-letter RP gives no origin at all.
    QCOMPARE(OrigemDoProcesso(QStringLiteral("D")), std::optional<QString>(QStringLiteral("P")));
    for (const char* tipo : {"E", "M", "I", "T"})
        QCOMPARE(OrigemDoProcesso(QString::fromLatin1(tipo)), std::optional<QString>(QString::fromLatin1(tipo)));
    QVERIFY(!OrigemDoProcesso(QStringLiteral("RP")));
}

// Each row holds the SQL to run first, the conveyor, the message and the expected code. Rows with
// two faults at once fix the order of the checks, so moving a check in ValidarCaixa can change the
// code they get.
void TestValidacaoCaixa::verificacoes_data()
{
    QTest::addColumn<QStringList>("preparo");
    QTest::addColumn<QString>("esteira");
    QTest::addColumn<QString>("mensagem");
    QTest::addColumn<QString>("erro");

    const QString paleta = caixa(kPaleta, "0000003001", "01", "20150g");
    // A sample is pending while AMOSTRA is S and the collection date is null. The placeholder
    // takes the pre-label's id.
    const QString amostraPendente =
        QStringLiteral("UPDATE KORVA_PCP.PRE_ETIQUETA SET AMOSTRA = 'S', DATA_COLETA_AMOSTRA = NULL WHERE ID_PRE_ETIQUETA = %1");
    // The placeholder is the ID_LOTE_ENTRADA. A value there marks the pre-label as used, while
    // NULL leaves a mere error record, after which the box may still be validated.
    const QString registro = QStringLiteral(
        "INSERT INTO KORVA_PCP.PRODUCAO_AUTOMATICA (ID_PRODUCAO_AUTOMATICA, ID_LINHA_PRODUCAO, ID_PRE_ETIQUETA, "
        "ID_LOTE_ENTRADA, MENSAGEM_ERRO) VALUES (100, 3, 3001, %1, 'x')");
    const QString preEtiquetaLinha5 = QStringLiteral(
        "INSERT INTO KORVA_PCP.PRE_ETIQUETA (ID_PRE_ETIQUETA, ID_LINHA_PRODUCAO, SEQUENCIAL_PRODUTO) VALUES (5001, 5, 1)");
    const QString veltrisca = QStringLiteral("Veltrisca");
    using L = QStringList;

    QTest::newRow("valid box") << L{} << veltrisca << paleta << QString();
    QTest::newRow("product 0") << L{} << veltrisca << caixa("000000000", "0000003001", "01", "20150g") << erros::ERROR_0001;
    QTest::newRow("box 0000000000") << L{} << veltrisca << caixa(kPaleta, "0000000000", "01", "20150g") << erros::ERROR_0001;
    // This box is both used and awaiting its sample. The answer 0005 shows that the used check
    // comes before the sample check.
    QTest::newRow("used box with an uncollected sample: 0005")
        << L{registro.arg(1), amostraPendente.arg(3001)} << veltrisca << paleta << erros::ERROR_0005;
    QTest::newRow("an earlier error record does not use the box") << L{registro.arg("NULL")} << veltrisca << paleta << QString();
    QTest::newRow("unknown pre-label") << L{} << veltrisca << caixa(kPaleta, "0000009999", "01", "20150g") << erros::ERROR_0004;
    QTest::newRow("inactive line") << L{preEtiquetaLinha5} << veltrisca << caixa(kPaleta, "0000005001", "01", "20150g")
                                   << erros::ERROR_0014;
    // Line 8 is the user's, but of a company the user may not work with.
    QTest::newRow("line of a company not allowed")
        << L{QStringLiteral("INSERT INTO KORVA_PCP.PRE_ETIQUETA (ID_PRE_ETIQUETA, ID_LINHA_PRODUCAO, SEQUENCIAL_PRODUTO) "
                            "VALUES (8001, 8, 1)")}
        << veltrisca << caixa(kPaleta, "0000008001", "01", "20150g") << erros::ERROR_0014;
    QTest::newRow("uncollected sample on an inactive line: 0018")
        << L{preEtiquetaLinha5, amostraPendente.arg(5001)} << veltrisca << caixa(kPaleta, "0000005001", "01", "20150g")
        << erros::ERROR_0018;
    QTest::newRow("uncollected sample") << L{amostraPendente.arg(3001)} << veltrisca << paleta << erros::ERROR_0018;
    // The same sample flag as in the pending rows, but a filled collection date is enough to let
    // the box through.
    QTest::newRow("collected sample")
        << L{QStringLiteral("UPDATE KORVA_PCP.PRE_ETIQUETA SET AMOSTRA = 'S', DATA_COLETA_AMOSTRA = 46000 "
                            "WHERE ID_PRE_ETIQUETA = 3001")}
        << veltrisca << paleta << QString();
    QTest::newRow("weight 00000g") << L{} << veltrisca << caixa(kPaleta, "0000003001", "01", "00000g") << erros::ERROR_0002;
    QTest::newRow("weight abcg") << L{} << veltrisca << caixa(kPaleta, "0000003001", "01", "abcg") << erros::ERROR_0002;
    for (const char* peso : {"20,150g", "2.015e4g", "20.150g"})
        QTest::newRow(qPrintable(QStringLiteral("weight %1").arg(QLatin1String(peso))))
            << L{} << veltrisca << caixa(kPaleta, "0000003001", "01", QString::fromLatin1(peso)) << erros::ERROR_0002;
    // The conveyor decides how 00 pieces is reported: 0010 on Mirel, while on Veltrisca the box
    // goes on to the item's own minimum and fails with 0011.
    QTest::newRow("pieces 00 on a Mirel line") << L{} << QStringLiteral("Mirel")
                                               << caixa(kPaleta, "0000003001", "00", "20150g") << erros::ERROR_0010;
    QTest::newRow("pieces 00 elsewhere: the item's minimum")
        << L{} << veltrisca << caixa(kPaleta, "0000003001", "00", "20150g") << erros::ERROR_0011;
    QTest::newRow("pieces over the item's maximum") << L{} << veltrisca << caixa(kPaleta, "0000003001", "03", "20150g")
                                                    << erros::ERROR_0012;
    QTest::newRow("no order for the product") << L{} << veltrisca << caixa("000000123", "0000003001", "01", "20150g")
                                              << erros::ERROR_0006;
    // The contrafilé of order 4: 15 to 22 kg net, tare 0.25 kg with 4 pieces.
    QTest::newRow("minimum, inclusive") << L{} << veltrisca << caixa(kContrafile, "0000003002", "04", "15250g") << QString();
    // 15249 g less the 250 g tare is 14999 g net, one gram short of the 15 kg minimum. The row
    // before it nets exactly 15000 g and passes.
    QTest::newRow("a gram under the minimum") << L{} << veltrisca << caixa(kContrafile, "0000003002", "04", "15249g")
                                              << erros::ERROR_0008;
    QTest::newRow("maximum, inclusive") << L{} << veltrisca << caixa(kContrafile, "0000003002", "04", "22250g") << QString();
    // 22251 g less 250 g is 22001 g net, one gram over the 22 kg maximum.
    QTest::newRow("a gram over the maximum") << L{} << veltrisca << caixa(kContrafile, "0000003002", "04", "22251g")
                                             << erros::ERROR_0009;
    // The paleta's limits come from its 21.2 kg gross weight: 14.84 to 36.04 kg
    // net, with its 1.2 kg box.
    QTest::newRow("computed minimum, inclusive") << L{} << veltrisca << caixa(kPaleta, "0000003001", "01", "16040g")
                                                 << QString();
    // 37240 g less the 1200 g box is 36040 g, which is 170 percent of 21.2 kg. The minimum is 70
    // percent: 16040 g less 1200 g is 14840 g.
    QTest::newRow("computed maximum, inclusive") << L{} << veltrisca << caixa(kPaleta, "0000003001", "01", "37240g")
                                                 << QString();
    QTest::newRow("a gram over the computed maximum") << L{} << veltrisca
                                                      << caixa(kPaleta, "0000003001", "01", "37241g") << erros::ERROR_0009;
    // Product 2 is the contrafilé, whose standard weight is 18 kg. The half kilo each way gives a
    // net band of 17.5 to 18.5 kg, so with the 0.25 kg tare the gross edges are 17750 g and 18750
    // g.
    const QString pesoPadrao = QStringLiteral(
        "UPDATE KORVA_VEN.PRODUTO SET PERMITE_PESO_PADRAO = 1, TIPO_PESO_PADRAO = 'V', VARIACAO_PESO_PADRAO_MINIMO = 0.5, "
        "VARIACAO_PESO_PADRAO_MAXIMO = 0.5 WHERE SEQUENCIAL_PRODUTO = 2");
    QTest::newRow("standard weight band, lower edge")
        << L{pesoPadrao} << veltrisca << caixa(kContrafile, "0000003002", "04", "17750g") << QString();
    QTest::newRow("standard weight band, upper edge")
        << L{pesoPadrao} << veltrisca << caixa(kContrafile, "0000003002", "04", "18750g") << QString();
    // The net weight is 17499 g, well inside the 15 to 22 kg limits but one gram under the band.
    // Only the band can refuse it, hence 0015 and not 0008.
    QTest::newRow("outside the band but within the limits: 0015")
        << L{pesoPadrao} << veltrisca << caixa(kContrafile, "0000003002", "04", "17749g") << erros::ERROR_0015;
    QTest::newRow("above the band: 0015")
        << L{pesoPadrao} << veltrisca << caixa(kContrafile, "0000003002", "04", "18751g") << erros::ERROR_0015;
    // Order 2 of line 1 checks pieces against raw material: five heads, the
    // contrafilé item counts one piece a head.
    QTest::newRow("pieces equal to the remaining count")
        << L{} << veltrisca << caixa(kContrafile, "0000000001", "05", "18420g") << QString();
    // Five heads at one piece each allow 5 pieces, so 05 passes in the row above and 06 does not.
    QTest::newRow("one piece over the remaining count")
        << L{} << veltrisca << caixa(kContrafile, "0000000001", "06", "18420g") << erros::ERROR_0017;
    // The inserted box already holds 2 of the 5 pieces. That leaves 3, and a box of 4 is refused
    // although it would have passed without the insert.
    QTest::newRow("boxes of the order lower the remaining count")
        << L{QStringLiteral("INSERT INTO KORVA_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, SEQUENCIAL_PRODUTO, QUANTIDADE, "
                            "ID_TABELA_PCP, ID_ITEM_TABELA_PCP) VALUES (50, 2, 2, 2, 4)")}
        << veltrisca << caixa(kContrafile, "0000000001", "04", "18420g") << erros::ERROR_0017;
}

// A new bench is built for each row, so the SQL of one row cannot affect the next.
void TestValidacaoCaixa::verificacoes()
{
    QFETCH(QStringList, preparo);
    QFETCH(QString, esteira);
    QFETCH(QString, mensagem);
    QFETCH(QString, erro);
    BancadaOrdem bancada;
    // A fixed hour on the current day keeps the result from depending on when the tests run.
    bancada.fixarRelogio(QDateTime(QDate::currentDate(), QTime(10, 0)));
    for (const QString& comando : preparo)
        bancada.sql(comando);
    // The conveyor is set before validar, whose reset must leave it alone. The two rows with 00
    // pieces rely on this, since they differ only in the conveyor.
    bancada.execucao().vEsteira = esteira;
    QCOMPARE(validar(bancada, mensagem), erro);
    // With no pre-label there is no line to take, so the line number must stay 0.
    if (erro == erros::ERROR_0004)
        QCOMPARE(bancada.execucao().vLinhaProducao, 0);
}

// With a standard weight in force two weights come out of a validation: the one to be recorded and
// the one really measured.
void TestValidacaoCaixa::pesoPadraoRegistradoNoPesoDoProduto()
{
    BancadaOrdem bancada;
    bancada.fixarRelogio(QDateTime(QDate::currentDate(), QTime(10, 0)));
    bancada.sql(QStringLiteral("UPDATE KORVA_VEN.PRODUTO SET PERMITE_PESO_PADRAO = 1, TIPO_PESO_PADRAO = 'V', "
                               "VARIACAO_PESO_PADRAO_MINIMO = 0.5, VARIACAO_PESO_PADRAO_MAXIMO = 0.5 "
                               "WHERE SEQUENCIAL_PRODUTO = 2"));
    QCOMPARE(validar(bancada, caixa(kContrafile, "0000003002", "04", "18000g")), QString());
    // 18.000 kg less the 0.25 kg tare is 17.75 kg net, inside the band. That measured weight is
    // kept in vPesoPadraoReal, while Peso_Gravar takes the standard 18 kg.
    QCOMPARE(bancada.execucao().vPesoPadraoReal, 17.75);
    QCOMPARE(bancada.execucao().Peso_Gravar, 18.0);

    // Without the standard weight the net weight is the box's, converted from grams.
    BancadaOrdem outra;
    outra.fixarRelogio(QDateTime(QDate::currentDate(), QTime(10, 0)));
    // The 11.145 kg net is below the 14.84 kg minimum, so the box is refused with 0008.
    // Peso_Gravar holds the net weight all the same, so it must be set before the limits are
    // checked.
    QCOMPARE(validar(outra, caixa(kPaleta, "0000003001", "01", "12345g")), erros::ERROR_0008);
    QCOMPARE(outra.execucao().Peso_Gravar, 11.145);   // 12.345 kg less the 1.2 kg box
}

// Each row spoils a numeric field. The literal with the NUL is split in two because an octal
// escape takes up to three digits: unsplit, the characters after the backslash would be read as
// one escape and the id would lose its length. The explicit 10 keeps the text from ending at the
// NUL.
void TestValidacaoCaixa::campoNaoNumericoIlegivel_data()
{
    QTest::addColumn<QString>("mensagem");
    QTest::newRow("product code") << caixa("0001A0101", "0000003001", "01", "20150g");
    QTest::newRow("box number") << caixa(kPaleta, "00000030X1", "01", "20150g");
    QTest::newRow("pieces") << caixa(kPaleta, "0000003001", "0X", "20150g");
    QTest::newRow("garbage") << QString::fromLatin1("\x01\x02\xff garbage \x1b[0m");
    // A NUL in the box id would cut the id short: the text is no box message.
    QTest::newRow("NUL in the box id") << caixa(kPaleta, QString::fromLatin1("000000\0" "301", 10), "01", "20150g");
    // This id has only nine characters, so the cut takes a tenth from what follows and the box
    // field becomes 000'%30011, which is not a number.
    QTest::newRow("quote and percent") << caixa(kPaleta, "000'%3001", "01", "20150g");
}

// Unreadable product, box or pieces raise TTextoIlegivel and give no error code. A bad weight is
// different: abcg is answered with 0002 in verificacoes.
void TestValidacaoCaixa::campoNaoNumericoIlegivel()
{
    QFETCH(QString, mensagem);
    BancadaOrdem bancada;
    bancada.fixarRelogio(QDateTime(QDate::currentDate(), QTime(10, 0)));
    // Bad input, not a failure of the station: the cycle records it and goes on.
    QVERIFY_THROWS_EXCEPTION(TTextoIlegivel, validar(bancada, mensagem));
}

void TestValidacaoCaixa::almoxarifadoDaOrdemDaPropriaCaixa()
{
    // Line 3 has no warehouse of its own: the box takes its order's material's.
    BancadaOrdem bancada;
    bancada.fixarRelogio(QDateTime(QDate::currentDate(), QTime(10, 0)));
    // Clearing the line's warehouse forces the fallback. The two materials then get different
    // warehouses, so the result tells which order the box was matched to.
    bancada.sql(QStringLiteral("UPDATE KORVA_PCP.LINHA_PRODUCAO SET CODIGO_ALMOXARIFADO_PRODUCAO = NULL "
                               "WHERE ID_LINHA_PRODUCAO = 3"));
    bancada.sql(QStringLiteral("UPDATE KORVA_MAT.MATERIAL SET CODIGO_ALMOXARIFADO = 11 WHERE CODIGO_MATERIAL = 1001"));
    bancada.sql(QStringLiteral("UPDATE KORVA_MAT.MATERIAL SET CODIGO_ALMOXARIFADO = 12 WHERE CODIGO_MATERIAL = 1002"));
    QCOMPARE(validar(bancada, caixa(kPaleta, "0000003001", "01", "20150g")), QString());
    QCOMPARE(bancada.execucao().codigo_almoxarifado, 11.0);
    // The second box runs on the same bench on purpose. A warehouse left over from the first would
    // show as 11 here and not 12.
    QCOMPARE(validar(bancada, caixa(kContrafile, "0000003002", "04", "18420g")), QString());
    QCOMPARE(bancada.execucao().codigo_almoxarifado, 12.0);
}

// Each row gives the order item, the product code, the SQL to run first and the pieces still
// allowed. The base is the heads weighed times the item's pieces a head, less what the boxes
// already hold, as in 5 x 1 - 2 = 3.
void TestValidacaoCaixa::pecasRestantes_data()
{
    QTest::addColumn<int>("item");
    QTest::addColumn<QString>("produto");
    QTest::addColumn<QStringList>("preparo");
    QTest::addColumn<double>("restante");
    using L = QStringList;

    // The demo: order 2 has five deboning weighings of the paleta (group 1);
    // its contrafilé item (4, group 2) counts 1 piece a head, its paleta item (3) 2.
    const auto pesagem = [](int id, int ordemProducao, int linha) {
        // The product is fixed at 2, the contrafilé. Only the id, the production order and the
        // line vary between the rows.
        return QStringLiteral("INSERT INTO KORVA_PEC.PESAGEM_DESOSSA (ID_PESAGEM_DESOSSA, ID_ORDEM_PRODUCAO, "
                              "ID_LINHA_PRODUCAO, SEQUENCIAL_PRODUTO) VALUES (%1, %2, %3, 2)")
            .arg(id).arg(ordemProducao).arg(linha);
    };
    const auto caixaDaOrdem = [](int id, int ordem, int item, int produto, int pecas) {
        return QStringLiteral("INSERT INTO KORVA_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, ID_TABELA_PCP, ID_ITEM_TABELA_PCP, "
                              "SEQUENCIAL_PRODUTO, QUANTIDADE) VALUES (%1, %2, %3, %4, %5)")
            .arg(id).arg(ordem).arg(item).arg(produto).arg(pecas);
    };
    const auto fator = [](int item, const char* valor) {
        // The factor comes as text so that NULL can be written into the statement as well as a
        // number.
        return QStringLiteral("UPDATE KORVA_PCP.ITEM_TABELA_PCP SET FATOR_RASTREABILIDADE_DESOSSA = %1 "
                              "WHERE ID_ITEM_TABELA_PCP = %2").arg(QString::fromLatin1(valor)).arg(item);
    };
    // Moves the paleta, product 1, into group 2 beside the contrafilé, so that its boxes count
    // against the contrafilé's pieces.
    const QString mesmoGrupo = QStringLiteral(
        "UPDATE KORVA_PCP.GRUPO_MATERIA_PRIMA SET ID_GRUPO_MATERIA_PRIMA = 2 WHERE SEQUENCIAL_PRODUTO = 1");
    // Carcasses slaughtered for order 2's day and company, weighed on offal line 6.
    const L abate{
        QStringLiteral("INSERT INTO KORVA_PEC.ORDEM_COMPRA_GADO (ID_ORDEM_COMPRA_GADO, CODIGO_EMPRESA, DATA_ABATE) "
                       "SELECT 1, 1, DATA_PROGRAMACAO FROM KORVA_PCP.TABELA_PCP WHERE ID_TABELA_PCP = 2"),
        QStringLiteral("INSERT INTO KORVA_PEC.LOTE_ABATE (ID_LOTE_ABATE, ID_ORDEM_COMPRA_GADO) VALUES (1, 1)"),
        QStringLiteral("INSERT INTO KORVA_PEC.REGISTRO_ABATE (ID_REGISTRO_ABATE, ID_LOTE_ABATE, RESULTADO_CLASSIFICACAO) "
                       "VALUES (1, 1, 'EX'), (2, 1, 'NR'), (3, 1, 'RE')")};
    // The carcasses belong to slaughter lot 1, so the statements of abate must run first. The row
    // for order 3 swaps the first of them for its own cattle order through abate.mid(1) and keeps
    // the lot and the registers. Its one carcass is classed RE, which order 2 would not count, and
    // gives the 1.0.
    const auto carcaca = [](int id, int registro, int linha, int item) {
        return QStringLiteral("INSERT INTO KORVA_PEC.CARCACA_PESAGEM (ID_CARCACA_PESAGEM, ID_LOTE_ABATE, ID_REGISTRO_ABATE, "
                              "ID_LINHA_PRODUCAO, ID_ITEM_TABELA_PCP) VALUES (%1, 1, %2, %3, %4)")
            .arg(id).arg(registro).arg(linha).arg(item);
    };

    QTest::newRow("five heads, 1 piece a head") << 4 << "100202" << L{} << 5.0;
    QTest::newRow("five heads, 2 pieces a head") << 3 << "100101" << L{} << 10.0;
    QTest::newRow("weighings of another order or off deboning lines do not count")
        << 4 << "100202"
        << L{QStringLiteral("INSERT INTO KORVA_PCP.ORDEM_PRODUCAO (ID_ORDEM_PRODUCAO, ID_TABELA_PCP) VALUES (2, 1)"),
             pesagem(10, 2, 4), pesagem(11, 1, 6)}
        << 5.0;
    QTest::newRow("a weighing of the product's own group counts too") << 4 << "100202" << L{pesagem(12, 1, 4)} << 6.0;
    QTest::newRow("boxes of the product") << 4 << "100202" << L{caixaDaOrdem(50, 2, 4, 2, 2)} << 3.0;
    // Three paleta pieces at 2 a head are 1.5 heads, and 5 - 1.5 leaves 3.5. With a factor of 0 or
    // null, as in the next two rows, the 3 pieces count whole and leave 2.
    QTest::newRow("boxes of the group's other products through their factor")
        << 4 << "100202" << L{mesmoGrupo, caixaDaOrdem(50, 2, 3, 1, 3)} << 3.5;
    QTest::newRow("another product's factor 0 counts its pieces")
        << 4 << "100202" << L{mesmoGrupo, fator(3, "0"), caixaDaOrdem(50, 2, 3, 1, 3)} << 2.0;
    QTest::newRow("another product's null factor counts as 1")
        << 4 << "100202" << L{mesmoGrupo, fator(3, "NULL"), caixaDaOrdem(50, 2, 3, 1, 3)} << 2.0;
    // Products 1 and 3 are in the group the contrafilé is composed of, with 3 pieces and 1 piece
    // boxed. Only the larger count is taken off, 5 - 3 = 2, where their sum would leave 1.
    QTest::newRow("the largest product of the groups it is composed of")
        << 4 << "100202"
        << L{QStringLiteral("INSERT INTO KORVA_PCP.FAMILIA_COMPOSICAO_PRODUTO (ID_FAMILIA_COMPOSICAO, SEQUENCIAL_PRODUTO, "
                            "ID_GRUPO_MATERIA_PRIMA) VALUES (1, 2, 1)"),
             QStringLiteral("INSERT INTO KORVA_PCP.GRUPO_MATERIA_PRIMA (SEQUENCIAL_PRODUTO, ID_GRUPO_MATERIA_PRIMA) "
                            "VALUES (3, 1)"),
             caixaDaOrdem(50, 2, 3, 1, 3), caixaDaOrdem(51, 2, 3, 3, 1)}
        << 2.0;
    // Here the paleta is composed of the contrafilé's group. Its 2 pieces count whole, 5 - 2 = 3,
    // and are not divided by its factor of 2.
    QTest::newRow("products composed of its group")
        << 4 << "100202"
        << L{QStringLiteral("INSERT INTO KORVA_PCP.FAMILIA_COMPOSICAO_PRODUTO (ID_FAMILIA_COMPOSICAO, SEQUENCIAL_PRODUTO, "
                            "ID_GRUPO_MATERIA_PRIMA) VALUES (1, 1, 2)"),
             caixaDaOrdem(50, 2, 3, 1, 2)}
        << 3.0;
    // The carcasses classed EX and NR add 2 to the five heads. The third, classed RE, adds
    // nothing.
    QTest::newRow("carcasses classified EX and NR for destination model N")
        << 4 << "100202" << (abate + L{carcaca(1, 1, 6, 4), carcaca(2, 2, 6, 4), carcaca(3, 3, 6, 4)}) << 7.0;
    QTest::newRow("only EX for model S; not on other lines or items")
        << 4 << "100202"
        << (abate + L{QStringLiteral("UPDATE KORVA_PEC.DESTINO_ABATE SET MODELO_RASTREABILIDADE = 'S' "
                                     "WHERE ID_DESTINO_ABATE = 2"),
                      carcaca(1, 1, 6, 4), carcaca(2, 2, 6, 4), carcaca(3, 1, 4, 4), carcaca(4, 1, 6, 3)})
        << 6.0;
    // Order 3 without a sales order: its carcasses count while a home market exists.
    QTest::newRow("carcasses of an item without a sales order")
        << 6 << "100202"
        << (L{QStringLiteral("UPDATE KORVA_PCP.TABELA_PCP SET ID_ORDEM_VENDA = NULL WHERE ID_TABELA_PCP = 3"),
              fator(6, "1"),
              QStringLiteral("INSERT INTO KORVA_PEC.ORDEM_COMPRA_GADO (ID_ORDEM_COMPRA_GADO, CODIGO_EMPRESA, DATA_ABATE) "
                             "SELECT 1, 1, DATA_PROGRAMACAO FROM KORVA_PCP.TABELA_PCP WHERE ID_TABELA_PCP = 3")}
            + abate.mid(1) + L{carcaca(1, 3, 6, 6)})
        << 1.0;
}

// The query is declared after the bench and so is destroyed before it, while the database it reads
// is still there.
void TestValidacaoCaixa::pecasRestantes()
{
    QFETCH(int, item);
    QFETCH(QString, produto);
    QFETCH(QStringList, preparo);
    QFETCH(double, restante);
    BancadaOrdem bancada;
    for (const QString& comando : preparo)
        bancada.sql(comando);
    platform::Query q;
    q.setSql(consultas::SqlValidarEtiqueta());
    q.bind(QStringLiteral("CODIGO_PRODUTO"), produto);
    q.bind(QStringLiteral("ID_ITEM_TABELA_PCP"), item);
    q.open();
    // Read as a floating value because the count can be a fraction, such as 3.5.
    QCOMPARE(q.fieldByName(QStringLiteral("QUANTIDADE_PC_RESTANTE")).asFloat(), restante);
}

// QTEST_MAIN supplies main(). The class uses Q_OBJECT inside a .cpp file, so the generated moc
// file has to be included after it, under this file's own name.
QTEST_MAIN(TestValidacaoCaixa)
#include "tst_ValidacaoCaixa.moc"
