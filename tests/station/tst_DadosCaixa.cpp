/*
 * Checks how a box gets its number, production day, tare and label layout, partly through plain
 * functions and partly through a run on a BancadaOrdem whose tables the tests change by SQL. Qt
 * Test calls a slot ending in _data first and then runs its partner once per row, so a new case is
 * normally just a new row. The tests that need the bench build their own, change its rows, hand
 * the run a box with caixa and, apart from the numbering test, call ResolverOrdemProducao before
 * they read the run's fields. The parameters and table rows must be in place before that call.
 */
#include <QTest>

#include "BancadaOrdem.h"
#include "DadosCaixa.h"
#include "DateTimeValue.h"

// Lets QVariant carry the struct, which a test data column of this type needs. It has to stand
// outside any namespace and before the first use of the type in a column.
Q_DECLARE_METATYPE(TValoresTara)

// A box's own data: its number, production day, tare and label layout.
class TestDadosCaixa : public QObject {
    Q_OBJECT
private slots:
    void numeroNaMascara_data();
    void numeroNaMascara();
    void diaDeTrabalho_data();
    void diaDeTrabalho();
    void taraDaCaixa_data();
    void taraDaCaixa();

    // From here on the tests work on the bench's tables; the ones above call plain functions with
    // values alone.
    void numeroDaCaixa_data();
    void numeroDaCaixa();
    void datasDaCaixa();
    void taraUsaAsPecasDeCadaCaixa();
    void layoutDaEtiqueta_data();
    void layoutDaEtiqueta();
};

void TestDadosCaixa::numeroNaMascara_data()
{
    // The row values below carry the LL suffix because Qt Test checks the streamed type against
    // the column's: a plain int would not match qint64 and would abort the run.
    QTest::addColumn<qint64>("valor");
    QTest::addColumn<QString>("mascara");
    QTest::addColumn<QString>("esperado");
    QTest::newRow("máscara vazia") << 57LL << QString() << QStringLiteral("00000057");
    QTest::newRow("padrão") << 1234LL << QStringLiteral("00000000") << QStringLiteral("00001234");
    QTest::newRow("texto copiado") << 42LL << QStringLiteral("CX-0000") << QStringLiteral("CX-0042");
    QTest::newRow("maior que a máscara") << 123456789LL << QStringLiteral("00000000") << QStringLiteral("123456789");
    QTest::newRow("maior, com texto") << 123456LL << QStringLiteral("CX-0000") << QStringLiteral("CX-123456");
    // A 0 forces a digit and a # shows one only if the number has it, so 57 under ####0 gives 57
    // without padding. Zero has no digits of its own: ### gives an empty text, while ##0 gives 0.
    QTest::newRow("# opcional") << 57LL << QStringLiteral("####0") << QStringLiteral("57");
    QTest::newRow("zero só com #") << 0LL << QStringLiteral("###") << QString();
    QTest::newRow("zero com 0") << 0LL << QStringLiteral("##0") << QStringLiteral("0");
    // This value is 2^53 + 1, which a double cannot hold. A formatter that went through floating
    // point would end in 2 instead of 3.
    QTest::newRow("64 bits") << 9007199254740993LL << QStringLiteral("000") << QStringLiteral("9007199254740993");
    // A mask without places: each box still gets its own number.
    QTest::newRow("sem casas") << 1LL << QStringLiteral("CX-") << QStringLiteral("CX-1");
    QTest::newRow("sem casas, outro valor") << 2LL << QStringLiteral("CX-") << QStringLiteral("CX-2");
}

void TestDadosCaixa::numeroNaMascara()
{
    QFETCH(qint64, valor);
    QFETCH(QString, mascara);
    QFETCH(QString, esperado);
    QCOMPARE(FormatarNumeroMascara(valor, mascara), esperado);
}

void TestDadosCaixa::diaDeTrabalho_data()
{
    QTest::addColumn<QTime>("hora");
    QTest::addColumn<QString>("inicioDia");
    QTest::addColumn<int>("dias");   // production day relative to the clock's date
    // The start time belongs to the new day: 05:59 against 06:00 still counts for yesterday (-1),
    // 06:00 sharp already for today (0).
    QTest::newRow("antes do início") << QTime(5, 59) << QStringLiteral("06:00") << -1;
    QTest::newRow("no início") << QTime(6, 0) << QStringLiteral("06:00") << 0;
    QTest::newRow("logo após a meia-noite") << QTime(0, 0, 30) << QStringLiteral("06:00") << -1;
    QTest::newRow("fim do dia") << QTime(23, 59, 59, 900) << QStringLiteral("06:00") << 0;
    QTest::newRow("sem início") << QTime(0, 0, 30) << QString() << 0;
    QTest::newRow("início sem zero") << QTime(5, 30) << QStringLiteral("5:00") << 0;
    QTest::newRow("início sem zero, antes") << QTime(4, 59) << QStringLiteral("5:00") << -1;
    // A start that cannot be read counts as no start, so the clock's own date stays even at
    // 00:00:30.
    QTest::newRow("início ilegível") << QTime(0, 0, 30) << QStringLiteral("seis") << 0;
}

void TestDadosCaixa::diaDeTrabalho()
{
    QFETCH(QTime, hora);
    QFETCH(QString, inicioDia);
    QFETCH(int, dias);
    const QDate hoje(2026, 3, 10);
    // The configured text is normalized before use, so that 5:00 works like 05:00. A failed
    // normalization becomes an empty start, which leaves the date unshifted.
    const QString inicio = NormalizarHoraInicioDia(inicioDia).value_or(QString());
    QCOMPARE(DiaDeTrabalho(QDateTime(hoje, hora), inicio), hoje.addDays(dias));
}

void TestDadosCaixa::taraDaCaixa_data()
{
    QTest::addColumn<TValoresTara>("valores");
    QTest::addColumn<QList<double>>("esperado");   // p_tara, taraAgregada, carretilha, gancheira

    TValoresTara semPlastico;
    semPlastico.pesoEmbalagem = 1.2;
    semPlastico.taraTotal = 1.2;
    QTest::newRow("sem plástico") << semPlastico << QList<double>{1.2, 0, 0, 0};

    // A programmed tare replaces the box's total rather than adding to it: 0.9 is expected, not
    // 1.2 + 0.9.
    TValoresTara programada = semPlastico;
    programada.taraEmbalagemPrg = 0.9;
    QTest::newRow("tara programada") << programada << QList<double>{0.9, 0, 0, 0};

    // With plastic packaging the outer box less its plastic comes off the programmed tare, 1.0 -
    // (0.8 - 0.05) = 0.25, and the outer box weight of 0.8 is reported apart as taraAgregada.
    TValoresTara plastico;
    plastico.utilizaEmbalagemPlastica = 1;
    plastico.pesoEmbalagemPlastica = 0.05;
    plastico.pesoEmbalagem = 0.8;
    plastico.taraEmbalagemPrg = 1.0;
    QTest::newRow("desconto do plástico") << plastico << QList<double>{0.25, 0.8, 0, 0};

    // Class CCO adds the trolley: 1.2 + 2.0 = 3.2. The company's hook rack tare of 1.5 is set too
    // but stays out, since utilizaGancheira is not set.
    TValoresTara carretilha = semPlastico;
    carretilha.tipoClassificacao = QStringLiteral("CCO");
    carretilha.taraCarretilhaEmpresa = 2.0;
    carretilha.taraGancheiraEmpresa = 1.5;
    QTest::newRow("CCO, carretilha da empresa") << carretilha << QList<double>{3.2, 0, 2.0, 0};

    TValoresTara doProduto = carretilha;
    // A product's own trolley tare takes the place of the company's: 1.2 + 2.5 = 3.7.
    doProduto.taraCarretilhaProduto = 2.5;
    QTest::newRow("CCO, carretilha do produto") << doProduto << QList<double>{3.7, 0, 2.5, 0};

    TValoresTara gancheira = carretilha;
    // The hook rack comes on top of the trolley, 1.2 + 2.0 + 1.5 = 4.7. With the product's own 0.5
    // in place of the company's 1.5 the sum is 3.7.
    gancheira.utilizaGancheira = 1;
    QTest::newRow("CCO com gancheira") << gancheira << QList<double>{4.7, 0, 2.0, 1.5};
    gancheira.taraGancheiraProduto = 0.5;
    QTest::newRow("CCO, gancheira do produto") << gancheira << QList<double>{3.7, 0, 2.0, 0.5};

    TValoresTara outraClasse = gancheira;
    // All trolley and hook rack values stay filled in, so the class alone brings the tare back to
    // 1.2.
    outraClasse.tipoClassificacao = QStringLiteral("SSO");
    QTest::newRow("gancheira só em CCO") << outraClasse << QList<double>{1.2, 0, 0, 0};

    TValoresTara negativa = plastico;
    // 0.5 - (0.8 - 0.05) would be -0.25. The tare is held at 0 and taraNegativa reports it, while
    // taraAgregada keeps its 0.8.
    negativa.taraEmbalagemPrg = 0.5;
    QTest::newRow("negativa vira zero") << negativa << QList<double>{0, 0.8, 0, 0};
}

void TestDadosCaixa::taraDaCaixa()
{
    QFETCH(TValoresTara, valores);
    QFETCH(QList<double>, esperado);
    const TTaraCaixa t = CalcularTaraCaixa(valores);
    QCOMPARE(t.p_tara, esperado[0]);
    QCOMPARE(t.taraAgregada, esperado[1]);
    QCOMPARE(t.p_pesoCarretilha, esperado[2]);
    QCOMPARE(t.p_pesoGancheira, esperado[3]);
    // The flag is expected for one row, picked by its name. Renaming that row, or adding another
    // with a negative tare, means changing this line as well.
    QCOMPARE(t.taraNegativa, QTest::currentDataTag() == QByteArray("negativa vira zero"));
}

void TestDadosCaixa::numeroDaCaixa_data()
{
    QTest::addColumn<QString>("formato");
    QTest::addColumn<int>("imprimeEmpresa");
    QTest::addColumn<QVariant>("fabrica");
    QTest::addColumn<bool>("comNumeracao");
    QTest::addColumn<QString>("esperado");
    QTest::newRow("padrão") << QString() << 0 << QVariant(QStringLiteral("12")) << true << QStringLiteral("00000057");
    // The factory code is appended with three digits: 57 becomes 00000057 and code 12 becomes 012.
    QTest::newRow("com a fábrica") << QString() << 1 << QVariant(QStringLiteral("12")) << true
                                   << QStringLiteral("00000057012");
    QTest::newRow("máscara própria") << QStringLiteral("CX-0000") << 0 << QVariant() << true << QStringLiteral("CX-0057");
    // Once the company is to be printed, a missing or non-numeric factory code gives an empty
    // number. The row above shows that the same missing code does no harm when it is not printed.
    QTest::newRow("sem fábrica") << QString() << 1 << QVariant() << true << QString();
    QTest::newRow("fábrica não numérica") << QString() << 1 << QVariant(QStringLiteral("A1")) << true << QString();
    QTest::newRow("sem numeração") << QString() << 0 << QVariant(QStringLiteral("12")) << false << QString();
}

void TestDadosCaixa::numeroDaCaixa()
{
    QFETCH(QString, formato);
    QFETCH(int, imprimeEmpresa);
    QFETCH(QVariant, fabrica);
    QFETCH(bool, comNumeracao);
    QFETCH(QString, esperado);
    BancadaOrdem bancada(2);
    // The sequence stands at 56, so the next number drawn is the 57 of the expected texts.
    bancada.sql(QStringLiteral("UPDATE main.ORA_SEQUENCE SET LAST_NUMBER = 56 WHERE SEQUENCE_NAME = 'SQ_NUMERO_CAIXA'"));
    bancada.sql(QStringLiteral("UPDATE KORVA_PCP.LINHA_PRODUCAO SET CODIGO_FABRICA = ? WHERE ID_LINHA_PRODUCAO = 2"),
                {fabrica});
    bancada.sql(QStringLiteral("UPDATE KORVA_PCP.PARAMETRO_NUMERO_ETIQUETA SET FORMATO_NUMERO_CAIXA = ?, "
                               "IMPRIME_EMPRESA = ?"),
                {formato.isEmpty() ? QVariant() : QVariant(formato), imprimeEmpresa});
    if (!comNumeracao)
        bancada.sql(QStringLiteral("DELETE FROM KORVA_PCP.PARAMETRO_NUMERO_ETIQUETA"));

    QCOMPARE(bancada.execucao().GerarNumeroCaixa(), esperado);
    // A number that cannot be made draws nothing from the sequence.
    const qint64 ultimo = bancada.valor(QStringLiteral("SELECT LAST_NUMBER FROM main.ORA_SEQUENCE "
                                                       "WHERE SEQUENCE_NAME = 'SQ_NUMERO_CAIXA'"))
                              .toLongLong();
    QCOMPARE(ultimo, esperado.isEmpty() ? 56 : 57);
}

void TestDadosCaixa::datasDaCaixa()
{
    BancadaOrdem bancada(4);
    ExecucaoBancada& execucao = bancada.execucao();
    bancada.alterarParametros(QStringLiteral("HORA_INICIO_DIA = '06:00'"));
    const QDate hoje(2026, 3, 10);
    // The clock is fixed at 05:30, before the 06:00 start set above, so the production day falls
    // on the day before.
    bancada.fixarRelogio(QDateTime(hoje, QTime(5, 30)));
    bancada.caixa(QStringLiteral("100101"));
    // The default order of line 4 for process 1: production day before the day start.
    execucao.janelaNoInicio.Q_Processo.bind(QStringLiteral("ID_LINHA_PRODUCAO"), 4);
    execucao.janelaNoInicio.Q_Processo.open();
    execucao.ResolverOrdemProducao(QStringLiteral("100101"));
    QCOMPARE(execucao.vERRO, QString());
    // Production and label date take the production day, 9 March at midnight. The slaughter date
    // keeps the clock's own date and time, 10 March 05:30, without the shift.
    QCOMPARE(execucao.data_producao.toDateTime(), QDateTime(hoje.addDays(-1), QTime(0, 0)));
    QCOMPARE(execucao.p_data, QDateTime(hoje.addDays(-1), QTime(0, 0)));
    QCOMPARE(execucao.data_impressa.toDateTime(), execucao.p_data);
    QCOMPARE(execucao.data_abate.toDateTime(), QDateTime(hoje, QTime(5, 30)));
    QCOMPARE(execucao.tipo_movimento, 101.0);

    // An item's own dates override the clock's.
    const QDate doItem(2026, 3, 2);
    // The three dates differ, 2 March for production, 3 March for the label and 28 February for
    // slaughter, so a mix-up between the columns would show. They are written as day numbers
    // through dateTimeToDays.
    bancada.sql(QStringLiteral("UPDATE KORVA_PCP.ITEM_TABELA_PCP SET DATA_PRODUCAO = ?, DATA_ETIQUETA = ?, "
                               "DATA_ABATE = ? WHERE ID_ITEM_TABELA_PCP = 1"),
                {platform::dateTimeToDays(QDateTime(doItem, QTime(0, 0))),
                 platform::dateTimeToDays(QDateTime(doItem.addDays(1), QTime(0, 0))),
                 platform::dateTimeToDays(QDateTime(doItem.addDays(-2), QTime(0, 0)))});
    bancada.caixa(QStringLiteral("100101"));
    execucao.ResolverOrdemProducao(QStringLiteral("100101"));
    QCOMPARE(execucao.data_producao.toDateTime(), QDateTime(doItem, QTime(0, 0)));
    QCOMPARE(execucao.data_impressa.toDateTime(), QDateTime(doItem.addDays(1), QTime(0, 0)));
    QCOMPARE(execucao.data_abate.toDateTime(), QDateTime(doItem.addDays(-2), QTime(0, 0)));
}

void TestDadosCaixa::taraUsaAsPecasDeCadaCaixa()
{
    // Contrafilé: box 0.8 kg with 0.05 kg of plastic per piece.
    BancadaOrdem bancada(3);
    ExecucaoBancada& execucao = bancada.execucao();
    bancada.caixa(QStringLiteral("100202"), QStringLiteral("04"));
    execucao.ResolverOrdemProducao(QStringLiteral("100202"));
    QCOMPARE(execucao.vERRO, QString());
    QCOMPARE(execucao.taraAgregada, 0.8);
    // Four pieces bring the total to 0.8 + 0.20 = 1.0; less 0.75 for the outer box without its
    // plastic, that leaves 0.25.
    QCOMPARE(execucao.p_tara, (0.8 + 4 * 0.05) - (0.8 - 0.05));

    // Zero or blank pieces add no plastic: 0.8 - 0.75 = 0.05. Both follow a box of four pieces on
    // the same run, so a count left over from that box would give 0.25.
    for (const QString& pecas : {QStringLiteral("00"), QString()}) {
        bancada.caixa(QStringLiteral("100202"), pecas);
        execucao.ResolverOrdemProducao(QStringLiteral("100202"));
        QVERIFY(qAbs(execucao.p_tara - 0.05) < 1e-9);
    }
}

void TestDadosCaixa::layoutDaEtiqueta_data()
{
    QTest::addColumn<QString>("operacao");
    QTest::addColumn<int>("informarReprocesso");
    QTest::addColumn<QVariant>("layoutItem");
    QTest::addColumn<int>("ativoMaterial");
    QTest::addColumn<double>("esperado");
    QTest::newRow("do material") << QStringLiteral("D") << 0 << QVariant() << 1 << 101.0;
    QTest::newRow("do item") << QStringLiteral("D") << 0 << QVariant(103) << 1 << 103.0;
    // The reprocessing layout needs both operation RP and the parameter switched on; the next row
    // switches it off and falls back to the item's 103.
    QTest::newRow("reprocesso") << QStringLiteral("RP") << 1 << QVariant(103) << 1 << 104.0;
    QTest::newRow("reprocesso não informado") << QStringLiteral("RP") << 0 << QVariant(103) << 1 << 103.0;
    // Operation RE passes over the item's 103 and takes the material's 101, even with the
    // parameter on.
    QTest::newRow("RE usa o do material") << QStringLiteral("RE") << 1 << QVariant(103) << 1 << 101.0;
    // With no item layout and the material's one inactive, the result is 0 and vERRO stays empty.
    QTest::newRow("material inativo") << QStringLiteral("D") << 0 << QVariant() << 0 << 0.0;
}

void TestDadosCaixa::layoutDaEtiqueta()
{
    QFETCH(QString, operacao);
    QFETCH(int, informarReprocesso);
    QFETCH(QVariant, layoutItem);
    QFETCH(int, ativoMaterial);
    QFETCH(double, esperado);
    BancadaOrdem bancada(3);
    ExecucaoBancada& execucao = bancada.execucao();
    bancada.sql(QStringLiteral("INSERT INTO KORVA_VEN.LAYOUT_EXP (ID_LAYOUT_EXP, DESCRICAO, ATIVO) VALUES "
                               "(103, 'CAIXA - CLIENTE', 1), (104, 'CAIXA - REPROCESSO', 1)"));
    // Order 5's item of the paleta names its layouts (the reprocessing one only with a normal one).
    bancada.sql(QStringLiteral("UPDATE KORVA_PCP.ITEM_TABELA_PCP SET ID_LAYOUT_EXP = ?, ID_LAYOUT_EXP_REPROCESSO = "
                               "CASE WHEN ? IS NULL THEN NULL ELSE 104 END WHERE ID_ITEM_TABELA_PCP = 9"),
                {layoutItem, layoutItem});
    bancada.sql(QStringLiteral("UPDATE KORVA_VEN.LAYOUT_EXP SET ATIVO = ? WHERE ID_LAYOUT_EXP = 101"), {ativoMaterial});
    bancada.alterarParametros(QStringLiteral("INFORMAR_LAYOUT_REPROCESSO = %1").arg(informarReprocesso));
    bancada.caixa(QStringLiteral("100101"));
    execucao.ResolverOrdemProducao(QStringLiteral("100101"));
    QCOMPARE(execucao.vERRO, QString());
    // Set after the order is resolved, so the operation bears on the layout choice alone.
    execucao.Operacao = operacao;
    QCOMPARE(execucao.BuscarLayoutEtiqueta(), esperado);
}

// The test class is declared in this .cpp, so its moc output has to be included below it.
QTEST_MAIN(TestDadosCaixa)
#include "tst_DadosCaixa.moc"
