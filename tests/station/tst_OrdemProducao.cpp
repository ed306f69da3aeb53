/*
 * Tests how a box is matched to a production order and item, and which values the run takes from
 * them. The database tests build a BancadaOrdem, change its rows with SQL, announce the box with
 * caixa, call ResolverOrdemProducao and read the outcome from the run's public fields. Rows,
 * clock, line and window process must be in place before that call, since the choice depends on
 * them. The rules for weight limits and expiry dates are plain functions, tested without a
 * database. The remaining tests cover closing an item, the demo data and the candidate list.
 */
#include <QTest>
#include <QThread>

#include "BancadaOrdem.h"
#include "DatabaseError.h"
#include "DateTimeValue.h"
#include "ErrosLeitura.h"
#include "OrdemProducao.h"
#include "U_KORVA.h"

namespace {

// A fixed production day keeps the expected dates constant: 30 days later is 9 April 2026, 60 days
// later is 9 May.
const QDate kHoje(2026, 3, 10);

// Builds the INSERT for one open order (situation 'A') of company 1. `programacao` goes into the
// statement as a raw SQL expression, so callers can pass NULL or TRUNC(ORA_SYSDATE()) - 1; a
// literal date would have to bring its own quotes.
QString ordem(qint64 id, int linha, int prioridade, const QString& programacao = QStringLiteral("NULL"))
{
    // QString::arg fills the lowest-numbered marker still left, and every copy of it. The chain
    // order is therefore id, line, priority, schedule, whatever the order in the text, and the
    // first arg sets both the key and the 'OP 10' description.
    return QStringLiteral("INSERT INTO KORVA_PCP.TABELA_PCP (ID_TABELA_PCP, CODIGO_EMPRESA, DESCRICAO, SITUACAO, "
                          "PRIORIDADE, DATA_PROGRAMACAO, ID_LINHA_PRODUCAO, OPERACAO) "
                          "VALUES (%1, 1, 'OP %1', 'A', %3, %4, %2, 'P')")
        .arg(id)
        .arg(linha)
        .arg(prioridade)
        .arg(programacao);
}

// Builds the INSERT for one item of order `op`. By default the item is open ('A') and tied to no
// process; `processo` is written unquoted, so "2" becomes the number 2.
QString item(qint64 id, qint64 op, int produto, int prioridade, const QString& situacao = QStringLiteral("A"),
             const QString& processo = QStringLiteral("NULL"))
{
    // The two text values go in through a single arg call for %5 and %6, so a percent sign inside
    // one of them would not be taken for a marker of the other.
    return QStringLiteral("INSERT INTO KORVA_PCP.ITEM_TABELA_PCP (ID_ITEM_TABELA_PCP, ID_TABELA_PCP, "
                          "SEQUENCIAL_PRODUTO, SITUACAO, PRIORIDADE_PRODUCAO, ID_PROCESSO, QUANTIDADE_PRODUZIR, "
                          "TIPO_UNIDADE_MEDIDA) VALUES (%1, %2, %3, '%5', %4, %6, 100, 'U')")
        .arg(id)
        .arg(op)
        .arg(produto)
        .arg(prioridade)
        .arg(situacao, processo);
}

// The run's window process is the first one of `linha` (none: any process).
void processoDaLinha(ExecucaoBancada& execucao, int linha)
{
    // The parameter must be bound before open, which then leaves the query on its first record.
    // ResolverOrdemProducao takes the window process from this query, so tests that depend on a
    // process call this helper before resolving.
    platform::Query& processo = execucao.janelaNoInicio.Q_Processo;
    processo.bind(QStringLiteral("ID_LINHA_PRODUCAO"), linha);
    processo.open();
}

// The resolved order and item (0 for none).
QPair<qint64, qint64> resolvida(ExecucaoBancada& execucao)
{
    // The details query may be closed or empty when no order was found, and reading a field then
    // would make no sense. Both cases give item 0.
    const platform::Query& detalhes = *execucao.consultas.Q_DetalhesProduto;
    const qint64 item = detalhes.isOpen() && !detalhes.isEmpty()
                            ? detalhes.fieldByName(QStringLiteral("ID_ITEM_TABELA_PCP")).value().toLongLong()
                            : 0;
    // Empty text converts to 0, so a box without an order needs no test of its own. An error also
    // forces the item to 0, even if the details query still holds a record.
    return {execucao.numero_op.toLongLong(), execucao.vERRO.isEmpty() ? item : 0};
}

} // namespace

// Which production order and item a box belongs to, and what the box takes from them.
class TestOrdemProducao : public QObject {
    Q_OBJECT
private slots:
    void escolhaDaOrdem_data();
    void escolhaDaOrdem();
    void itemConcluidoNoMeioTempo();
    void limitesDoPeso_data();
    void limitesDoPeso();
    void validade_data();
    void validade();
    void valoresDeCadaCaixa();
    void destinoDaOrdem();
    void conclusaoDoItem_data();
    void conclusaoDoItem();
    void caixasDoDemoTemOrdem();
    void listaDeCandidatasPorConexao();
};

// Each row lists the SQL to run, the line, its type and the time of day, then the expected order
// and item. An expected order of 0 means that the box must end in ERROR_0006.
void TestOrdemProducao::escolhaDaOrdem_data()
{
    QTest::addColumn<QStringList>("preparo");
    QTest::addColumn<int>("linha");
    QTest::addColumn<QString>("tipoLinha");
    QTest::addColumn<QTime>("hora");
    QTest::addColumn<qint64>("op");
    QTest::addColumn<qint64>("item");

    const QTime dia(10, 0);
    // The order's priority is compared first, then the item's. Order 11 (priority 1) beats order
    // 10 (priority 2), and within it item 111 (priority 1) beats item 110 (priority 2), although
    // both losers were inserted first.
    QTest::newRow("prioridade 1 vence 2")
        << QStringList{ordem(10, 3, 2), item(100, 10, 1, 1), ordem(11, 3, 1), item(110, 11, 1, 2), item(111, 11, 1, 1)}
        << 3 << "D" << dia << 11LL << 111LL;
    // Item 112 is paused ('P') and passed over, but order 11 still wins through item 113. Its item
    // priority of 3 does not lose to item 100's priority of 1, because the order's priority ranks
    // above the item's.
    QTest::newRow("item pausado não vence")
        << QStringList{ordem(11, 3, 1), item(112, 11, 1, 1, "P"), item(113, 11, 1, 3), ordem(10, 3, 2),
                       item(100, 10, 1, 1)}
        << 3 << "D" << dia << 11LL << 113LL;
    // The only item of order 11 is concluded ('C'), so that order has nothing to offer and the
    // choice falls to order 10 in spite of its lower priority.
    QTest::newRow("item concluído fica de fora")
        << QStringList{ordem(11, 3, 1), item(111, 11, 1, 1, "C"), ordem(10, 3, 2), item(100, 10, 1, 1)} << 3 << "D"
        << dia << 10LL << 100LL;
    QTest::newRow("processo da janela")
        << QStringList{ordem(12, 4, 1), item(120, 12, 1, 1, "A", "2"), item(121, 12, 1, 2, "A", "1")} << 4 << "D"
        << dia << 12LL << 121LL;
    QTest::newRow("oculta no turno")
        << QStringList{ordem(11, 3, 1), item(110, 11, 1, 1), ordem(10, 3, 2), item(100, 10, 1, 1),
                       "INSERT INTO KORVA_PCP.TURNO_TABELA_PCP VALUES (11, 3, 'I', 0)"}
        << 3 << "D" << dia << 10LL << 100LL;
    // Orders programmed for the day come in without the shift's view: the
    // hidden one of higher priority must not rank above the visible one.
    QTest::newRow("programada oculta no turno")
        << QStringList{ordem(30, 3, 1, "TRUNC(ORA_SYSDATE())"), item(300, 30, 1, 1),
                       ordem(31, 3, 2, "TRUNC(ORA_SYSDATE())"), item(310, 31, 1, 1),
                       "INSERT INTO KORVA_PCP.TURNO_TABELA_PCP VALUES (30, 3, 'I', 0)"}
        << 3 << "D" << dia << 31LL << 310LL;
    // With equal order priorities the item decides: item 410 has priority 1 against 2 for item
    // 400, so the later order 41 wins.
    QTest::newRow("empate de prioridade")
        << QStringList{ordem(40, 3, 1), item(400, 40, 1, 2), ordem(41, 3, 1), item(410, 41, 1, 1)} << 3 << "D" << dia
        << 41LL << 410LL;
    // Order 20 has priority 9 and would lose to order 21 on rank alone. Naming it as the company's
    // default order makes it win, except on a line of type I, where rank decides again and order
    // 21 is taken.
    const QStringList padrao{ordem(20, 3, 9), item(200, 20, 1, 1), ordem(21, 3, 1), item(210, 21, 1, 1),
                             "UPDATE KORVA_PCP.PARAMETROS SET ID_TABELA_PCP = 20"};
    QTest::newRow("ordem padrão da empresa") << padrao << 3 << "D" << dia << 20LL << 200LL;
    QTest::newRow("linha I ignora a padrão") << padrao << 3 << "I" << dia << 21LL << 210LL;
    // Order 30 is programmed for yesterday and order 31 for today. The production day starts at
    // 06:00, so 05:30 still belongs to yesterday and takes order 30, while 06:00 exactly already
    // counts as today and takes order 31.
    const QStringList programadas{ordem(30, 3, 1, "TRUNC(ORA_SYSDATE()) - 1"), item(300, 30, 1, 1),
                                  ordem(31, 3, 1, "TRUNC(ORA_SYSDATE())"), item(310, 31, 1, 1)};
    QTest::newRow("programada, antes do início do dia") << programadas << 3 << "D" << QTime(5, 30) << 30LL << 300LL;
    QTest::newRow("programada, no início do dia") << programadas << 3 << "D" << QTime(6, 0) << 31LL << 310LL;
    // Long ids must come through unchanged. Qt's default text form of a double keeps six
    // significant digits, which would turn 2026000001 into 2.026e+09, and reading that back as an
    // integer would give 0.
    QTest::newRow("ids de 10 dígitos")
        << QStringList{ordem(2026000001, 3, 1), item(2026000002, 2026000001, 1, 1)} << 3 << "D" << dia
        << 2026000001LL << 2026000002LL;
    // With production control on, the latest history entry decides. Order 10 was started 0.1 day
    // (2.4 hours) ago but has since been stopped, so the started order 11 is taken although its
    // priority is lower.
    QTest::newRow("controle de produção: só a iniciada")
        << QStringList{"UPDATE KORVA_PCP.PARAMETROS SET UTILIZA_CONTROLE_PRODUCAO = 1", ordem(10, 3, 1),
                       item(100, 10, 1, 1), ordem(11, 3, 2), item(110, 11, 1, 1),
                       "INSERT INTO KORVA_PCP.HISTORICO_HORAS_TABELA_PCP VALUES "
                       "(1, 10, ORA_SYSDATE() - 0.1, 'Iniciada', 'S'), (2, 10, ORA_SYSDATE(), 'Parada', 'S'), "
                       "(3, 11, ORA_SYSDATE(), 'Iniciada', 'S')"}
        << 3 << "D" << dia << 11LL << 110LL;
    QTest::newRow("sem ordem") << QStringList{} << 3 << "D" << dia << 0LL << 0LL;
    // Box code 100101 is product 1, while the order's only item is for product 2.
    QTest::newRow("ordem de outro produto")
        << QStringList{ordem(10, 3, 1), item(100, 10, 2, 1)} << 3 << "D" << dia << 0LL << 0LL;
    // The same order and item would fit a line of type D; type RE finds no order this way and
    // reports the error.
    QTest::newRow("linha RE") << QStringList{ordem(10, 3, 1), item(100, 10, 1, 1)} << 3 << "RE" << dia << 0LL << 0LL;
}

void TestOrdemProducao::escolhaDaOrdem()
{
    QFETCH(QStringList, preparo);
    QFETCH(int, linha);
    QFETCH(QString, tipoLinha);
    QFETCH(QTime, hora);
    QFETCH(qint64, op);
    QFETCH(qint64, item);

    BancadaOrdem bancada(linha);
    ExecucaoBancada& execucao = bancada.execucao();
    // The demo's own orders would compete with those of the row, so they are removed, items before
    // the orders they refer to.
    bancada.sql(QStringLiteral("DELETE FROM KORVA_PCP.ITEM_TABELA_PCP"));
    bancada.sql(QStringLiteral("DELETE FROM KORVA_PCP.TABELA_PCP"));
    bancada.alterarParametros(QStringLiteral("ID_TABELA_PCP = NULL, HORA_INICIO_DIA = '06:00'"));
    // The clock is set before the row's statements run, because some of them take their dates from
    // ORA_SYSDATE().
    bancada.fixarRelogio(QDateTime(kHoje, hora));
    for (const QString& comando : preparo)
        bancada.sql(comando);
    // The line type is set both in the database and in the run's fields, so that code reading
    // either place sees the same type.
    bancada.sql(QStringLiteral("UPDATE KORVA_PCP.LINHA_PRODUCAO SET TIPO_PROCESSO = ? WHERE ID_LINHA_PRODUCAO = ?"),
                {tipoLinha, linha});
    processoDaLinha(execucao, linha);
    execucao.Operacao = tipoLinha;
    execucao.v_origem = tipoLinha;

    bancada.caixa(QStringLiteral("100101"));
    execucao.ResolverOrdemProducao(QStringLiteral("100101"));
    QCOMPARE(execucao.vERRO, op == 0 ? erros::ERROR_0006 : QString());
    // Comparing order and item as a pair also covers the rows with no order, where both must be 0.
    QCOMPARE(resolvida(execucao), qMakePair(op, item));
}

// The choice of an item and the reading of its details are separate steps. If the item closes
// between them, the box must end in ERROR_0016, unlike the ERROR_0006 of a box that never had an
// order.
void TestOrdemProducao::itemConcluidoNoMeioTempo()
{
    BancadaOrdem bancada(3);
    ExecucaoBancada& execucao = bancada.execucao();
    // Another station concludes the item between the choice and its reading.
    execucao.depoisDaSelecao = [&] {
        bancada.sql(QStringLiteral("UPDATE KORVA_PCP.ITEM_TABELA_PCP SET SITUACAO = 'C' WHERE ID_ITEM_TABELA_PCP = 9"));
    };
    bancada.caixa(QStringLiteral("100101"));
    execucao.ResolverOrdemProducao(QStringLiteral("100101"));
    QCOMPARE(execucao.vERRO, erros::ERROR_0016);
}

// A limit of 0 on the item means that none is set, and each side falls back by itself. For a gross
// weight of 10 the fallback is 7 to 17; an item minimum of 8 without a maximum therefore gives 8
// to 17.
void TestOrdemProducao::limitesDoPeso_data()
{
    QTest::addColumn<double>("minimoItem");
    QTest::addColumn<double>("maximoItem");
    QTest::addColumn<double>("pesoBruto");
    QTest::addColumn<double>("minimo");
    QTest::addColumn<double>("maximo");
    QTest::newRow("do peso bruto") << 0.0 << 0.0 << 10.0 << 7.0 << 17.0;
    QTest::newRow("do item") << 8.0 << 12.5 << 10.0 << 8.0 << 12.5;
    QTest::newRow("só o mínimo do item") << 8.0 << 0.0 << 10.0 << 8.0 << 17.0;
}

void TestOrdemProducao::limitesDoPeso()
{
    QFETCH(double, minimoItem);
    QFETCH(double, maximoItem);
    QFETCH(double, pesoBruto);
    QFETCH(double, minimo);
    QFETCH(double, maximo);
    const TLimitesPeso limites = LimitesPeso(minimoItem, maximoItem, pesoBruto);
    QCOMPARE(limites.minimo, minimo);
    QCOMPARE(limites.maximo, maximo);
}

// The rows follow the order of precedence. Reprocessing uses only the production date plus the
// given days: it ignores the item's date and, without days, gives no date even if the product has
// 60. Otherwise the item's own date comes first, then the order's days, then the product's days. A
// count of 0 is treated as no days.
void TestOrdemProducao::validade_data()
{
    QTest::addColumn<bool>("reprocesso");
    QTest::addColumn<QVariant>("dataItem");
    QTest::addColumn<QVariant>("dias");
    QTest::addColumn<QVariant>("diasProduto");
    QTest::addColumn<QVariant>("esperado");
    const QDateTime producao(kHoje, QTime(0, 0));
    const QVariant nulo;
    const QVariant doItem(producao.addDays(45));
    QTest::newRow("reprocesso: produção + dias") << true << doItem << QVariant(30) << nulo
                                                 << QVariant(producao.addDays(30));
    QTest::newRow("reprocesso sem dias") << true << doItem << nulo << QVariant(60) << nulo;
    QTest::newRow("data da ordem") << false << doItem << QVariant(30) << nulo << doItem;
    QTest::newRow("dias da ordem") << false << nulo << QVariant(30) << nulo << QVariant(producao.addDays(30));
    QTest::newRow("dias do produto") << false << nulo << QVariant(0) << QVariant(60) << QVariant(producao.addDays(60));
    QTest::newRow("sem dias") << false << nulo << QVariant(0) << nulo << nulo;
}

void TestOrdemProducao::validade()
{
    QFETCH(bool, reprocesso);
    QFETCH(QVariant, dataItem);
    QFETCH(QVariant, dias);
    QFETCH(QVariant, diasProduto);
    QFETCH(QVariant, esperado);
    // The product's days are passed as a callback, so the test can record whether
    // DataValidadeCaixa asked for them at all.
    TValidade v{reprocesso, dataItem, dias, QDateTime(kHoje, QTime(0, 0))};
    bool consultou = false;
    const QVariant obtido = DataValidadeCaixa(v, [&] {
        consultou = true;
        return diasProduto;
    });
    // Null is compared first, because a null QVariant turns into an invalid date and a plain date
    // comparison would not tell a missing value from a bad one.
    QCOMPARE(obtido.isNull(), esperado.isNull());
    if (!esperado.isNull())
        QCOMPARE(obtido.toDateTime(), esperado.toDateTime());
    // The product is looked up only when the order gives nothing.
    QCOMPARE(consultou, !reprocesso && dataItem.isNull() && dias.toDouble() <= 0);
}

// Two boxes go through the same run. The first fills the limits, lot, tare and dates; the second
// finds no order and must leave all of them empty, so that no box is checked against the values of
// the one before it.
void TestOrdemProducao::valoresDeCadaCaixa()
{
    BancadaOrdem bancada(4);
    ExecucaoBancada& execucao = bancada.execucao();
    processoDaLinha(execucao, 4);
    bancada.fixarRelogio(QDateTime(kHoje, QTime(10, 0)));

    // The demo's contrafilé on line 4: limits, pieces and lot of its item.
    bancada.caixa(QStringLiteral("100202"), QStringLiteral("04"));
    execucao.ResolverOrdemProducao(QStringLiteral("100202"));
    QCOMPARE(execucao.vERRO, QString());
    QCOMPARE(execucao.numero_op, QStringLiteral("1"));
    QCOMPARE(execucao.FSequencialProduto, QStringLiteral("2"));
    QCOMPARE(execucao.vIdProcesso, 1.0);
    QCOMPARE(execucao.peso_minimo, 15.0);
    QCOMPARE(execucao.peso_maximo, 22.0);
    QCOMPARE(execucao.peca_minima, 2.0);
    QCOMPARE(execucao.peca_maxima, 6.0);
    QCOMPARE(execucao.parametro_lote, 1.0);
    QCOMPARE(execucao.numero_lote, QStringLiteral("L2543"));
    QCOMPARE(execucao.operacao_lote, QStringLiteral("P"));
    QCOMPARE(execucao.idioma_padrao, 14.0);
    // Ninety days after 10 March is 8 June 2026. The expected time is midnight although the clock
    // stands at 10:00, so the time of day must not enter the date.
    QCOMPARE(execucao.data_Validade.toDateTime(), QDateTime(kHoje.addDays(90), QTime(0, 0)));
    QVERIFY(execucao.p_tara > 0);

    // The paleta has no material any more: no details, and nothing of the box before.
    bancada.sql(QStringLiteral("UPDATE KORVA_VEN.PRODUTO SET CODIGO_MATERIAL = NULL WHERE SEQUENCIAL_PRODUTO = 1"));
    bancada.caixa(QStringLiteral("100101"));
    execucao.ResolverOrdemProducao(QStringLiteral("100101"));
    QCOMPARE(execucao.vERRO, erros::ERROR_0006);
    QCOMPARE(execucao.peso_minimo, 0.0);
    QCOMPARE(execucao.peso_maximo, 0.0);
    QCOMPARE(execucao.peca_maxima, 0.0);
    QCOMPARE(execucao.p_tara, 0.0);
    QCOMPARE(execucao.numero_lote, QString());
    QVERIFY(execucao.data_Validade.isNull());
    QVERIFY(execucao.data_producao.isNull());
}

// Three boxes show where the piece control flag comes from: the order's destination, the line's
// switch that overrides it, and a failed read of the destination.
void TestOrdemProducao::destinoDaOrdem()
{
    BancadaOrdem bancada(1);
    ExecucaoBancada& execucao = bancada.execucao();
    // Order 2 of line 1 goes to the European Union: piece control.
    bancada.caixa(QStringLiteral("100101"));
    execucao.ResolverOrdemProducao(QStringLiteral("100101"));
    QCOMPARE(execucao.numero_op, QStringLiteral("2"));
    QVERIFY(execucao.utilizaControlePC);
    QVERIFY(!execucao.DataProducaoDataAbate);

    // Line 2's order goes there too, but the line switches piece control off.
    bancada.sql(QStringLiteral("UPDATE KORVA_PCP.TABELA_PCP SET ID_ORDEM_VENDA = 1 WHERE ID_TABELA_PCP = 3"));
    bancada.sql(QStringLiteral("UPDATE KORVA_PCP.LINHA_PRODUCAO SET DESATIVAR_CONTROLE_PC_PRODUZ = 1 "
                               "WHERE ID_LINHA_PRODUCAO = 2"));
    execucao.vLinhaProducao = 2;
    bancada.caixa(QStringLiteral("100101"));
    execucao.ResolverOrdemProducao(QStringLiteral("100101"));
    QCOMPARE(execucao.numero_op, QStringLiteral("3"));
    QVERIFY(!execucao.utilizaControlePC);
    execucao.vLinhaProducao = 1;

    // A destination that cannot be read leaves both flags off; the box goes on.
    bancada.sql(QStringLiteral("ALTER TABLE KORVA_PEC.DESTINO_ABATE RENAME COLUMN UTILIZA_CONTROLE_PECA TO OUTRA"));
    bancada.caixa(QStringLiteral("100101"));
    execucao.ResolverOrdemProducao(QStringLiteral("100101"));
    QCOMPARE(execucao.vERRO, QString());
    QVERIFY(!execucao.utilizaControlePC);
    QVERIFY(!execucao.DataProducaoDataAbate);
}

// The tolerance is not added to the target. A plan of 3 closes at the third box, not above 3.3; a
// plan of 50 by weight stays open at 20 and 40 and closes at 50, not at 55. Without a planned
// quantity the first box closes the item.
void TestOrdemProducao::conclusaoDoItem_data()
{
    QTest::addColumn<QString>("produto");
    QTest::addColumn<qint64>("idItem");
    QTest::addColumn<QString>("unidade");
    QTest::addColumn<QVariant>("planejado");
    QTest::addColumn<QList<double>>("pesos");
    QTest::addColumn<int>("fechaNa");   // the box that concludes the item
    // Line 3: item 8 (contrafilé) and item 9 (paleta); both with 10 % tolerance.
    QTest::newRow("por caixas") << QStringLiteral("100202") << 8LL << QStringLiteral("U") << QVariant(3)
                                << QList<double>{18, 18, 18, 18} << 3;
    QTest::newRow("por peso") << QStringLiteral("100101") << 9LL << QStringLiteral("P") << QVariant(50)
                              << QList<double>{20, 20, 10, 5} << 3;
    QTest::newRow("sem quantidade") << QStringLiteral("100101") << 9LL << QStringLiteral("P") << QVariant()
                                    << QList<double>{20, 20} << 1;
}

void TestOrdemProducao::conclusaoDoItem()
{
    QFETCH(QString, produto);
    QFETCH(qint64, idItem);
    QFETCH(QString, unidade);
    QFETCH(QVariant, planejado);
    QFETCH(QList<double>, pesos);
    QFETCH(int, fechaNa);
    BancadaOrdem bancada(3);
    ExecucaoBancada& execucao = bancada.execucao();
    bancada.sql(QStringLiteral("UPDATE KORVA_PCP.ITEM_TABELA_PCP SET QUANTIDADE_PRODUZIR = ?, TOLERANCIA = 10, "
                               "TIPO_UNIDADE_MEDIDA = ? WHERE ID_ITEM_TABELA_PCP = ?"),
                {planejado, unidade, idItem});
    // Boxes are counted from 1 so that they compare directly with `fechaNa`; the weight is
    // therefore at `caixa - 1`. The list goes one box past the closing one to see what happens
    // afterwards.
    for (int caixa = 1; caixa <= pesos.size(); ++caixa) {
        bancada.caixa(produto);
        execucao.ResolverOrdemProducao(produto);
        if (caixa > fechaNa) {
            // A concluded item takes no more boxes (they go to another order, if any).
            QVERIFY(resolvida(execucao).second != idItem);
            break;
        }
        QCOMPARE(execucao.vERRO, QString());
        // The test stores the produced box itself, since VerificaQuantidadeProduzida must find it
        // among the item's entries to count it. The id 1000 + caixa keeps the rows distinct.
        bancada.sql(QStringLiteral("INSERT INTO KORVA_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, PESO, PRODUCAO, "
                                   "ID_ITEM_TABELA_PCP) VALUES (?, ?, 1, ?)"),
                    {1000 + caixa, pesos[caixa - 1], idItem});
        execucao.VerificaQuantidadeProduzida();
        const QString situacao =
            bancada.valor(QStringLiteral("SELECT SITUACAO FROM KORVA_PCP.ITEM_TABELA_PCP WHERE ID_ITEM_TABELA_PCP = ?"),
                          {idItem})
                .toString();
        QCOMPARE(situacao, caixa >= fechaNa ? QStringLiteral("C") : QStringLiteral("A"));
    }
}

void TestOrdemProducao::caixasDoDemoTemOrdem()
{
    struct Esperado {
        int linha;
        QString produto;
        qint64 op, item;
    };
    const QList<Esperado> esperados{{1, "100101", 2, 3}, {1, "100202", 2, 4}, {2, "100101", 3, 5},
                                    {2, "100202", 3, 6}, {3, "100101", 5, 9}, {3, "100202", 4, 8},
                                    {4, "100101", 1, 1}, {4, "100202", 1, 2}};
    BancadaOrdem bancada;
    ExecucaoBancada& execucao = bancada.execucao();
    // Only the time is fixed, at 10:00; the date stays the current one.
    bancada.fixarRelogio(QDateTime(QDate::currentDate(), QTime(10, 0)));
    for (const Esperado& e : esperados) {
        execucao.vLinhaProducao = e.linha;
        processoDaLinha(execucao, e.linha);
        bancada.caixa(e.produto, QStringLiteral("02"));
        execucao.ResolverOrdemProducao(e.produto);
        // All cases share one test function, so the line and product go into each failure message
        // to show which one broke.
        const QString caso = QStringLiteral("linha %1, produto %2").arg(e.linha).arg(e.produto);
        QVERIFY2(execucao.vERRO.isEmpty(), qPrintable(caso + u' ' + execucao.vERRO));
        QVERIFY2(resolvida(execucao) == qMakePair(e.op, e.item), qPrintable(caso));
        QVERIFY2(execucao.p_tara > 0 && execucao.peso_maximo > execucao.peso_minimo, qPrintable(caso));
        QVERIFY2(execucao.data_producao.toDateTime().isValid() && execucao.data_Validade.toDateTime().isValid(),
                 qPrintable(caso));
        QVERIFY2(!execucao.GerarNumeroCaixa().isEmpty(), qPrintable(caso));
        QVERIFY2(execucao.BuscarLayoutEtiqueta() == 101.0, qPrintable(caso));
    }
}

void TestOrdemProducao::listaDeCandidatasPorConexao()
{
    // Each connection keeps its own list, as a database session does.
    BancadaOrdem bancada;
    ApagaClausulaIn(9);
    GravaClausulaIn(9, 1.0);
    GravaClausulaIn(9, 2.0);
    QList<double> daOutra;
    QString falha;
    // The second thread erases and refills key 9. If the list were shared, this would wipe the
    // values 1 and 2 written above. Results leave the thread through `daOutra` and `falha`, and
    // the checks are made in the test's own thread.
    QThread* outra = QThread::create([&] {
        try {
            ApagaClausulaIn(9);
            GravaClausulaIn(9, 7.0);
            platform::Query lista;
            lista.setSql(QStringLiteral("select numero from korva.clausula_in where chave = 9"));
            lista.open();
            // An exception that left the thread's function would end the whole program, so it is
            // turned into text and compared later.
            for (lista.first(); !lista.eof(); lista.next())
                daOutra << lista.field(0).asFloat();
        } catch (const std::exception& erro) {
            falha = QString::fromUtf8(erro.what());
        }
    });
    outra->start();
    // The two results are read only after the thread has ended, which also makes it legal to
    // delete the QThread object.
    QVERIFY(outra->wait(30000));
    delete outra;
    QCOMPARE(falha, QString());
    QCOMPARE(daOutra, QList<double>{7.0});
    platform::Query minha;
    minha.setSql(QStringLiteral("select numero from korva.clausula_in where chave = 9 order by numero"));
    minha.open();
    QCOMPARE(minha.recordCount(), 2);
    QCOMPARE(minha.field(0).asFloat(), 1.0);
}

QTEST_MAIN(TestOrdemProducao)
#include "tst_OrdemProducao.moc"
