#include "BancadaOrdem.h"
#include "ConsultasLote.h"
#include "ErrosLeitura.h"
#include "DateTimeValue.h"
#include "LoteSeparacao.h"

#include <QtTest>

namespace {

const QDate kHoje = QDate::currentDate();

// A paleta box of line 3 (order 5) on pre-label `id`, weighing `gramas`.
QString caixa(int id, int gramas = 20150)
{
    return QStringLiteral("000100101") + QString::number(id).rightJustified(10, u'0') + QStringLiteral("11D01%")
           + QString::number(gramas).rightJustified(5, u'0') + u'g';
}

// Destination settings of a test: line 3's order 5 goes there.
struct Destino {
    double limiteKg = 100;
    double parada = 1;   // days
    int primeira = 0, aleatoria = 0, quantidade = 0, ultima = 0, coleta = 0, porOp = 0;
};

// One box's outcome and what the lot and the pre-label show afterwards.
struct Resultado {
    QString erro;
    qint64 lote = 0;
    qint64 sequenciaLote = 0;
    qint64 sequencia = 0;
    QString amostra;
    qint64 ultima = 0;
};

} // namespace

// Lot separation and sampling of validated boxes, on runs that are never started.
class TestLoteSeparacao : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }
    void amostragemEspacada_data();
    void amostragemEspacada();
    void decisaoDoLote();
    void textoDo0022();
    void primeiraCaixaDoDiaEAmostra();
    void loteContinuadoENovoLote();
    void pausaAbreNovoLote();
    void coletaEspacadaEm300E600();
    void coletaSemIntervaloNaoAmostra();
    void coletaNaoAleatoriaDa0018();
    void amostraColetadaDeVoltaNaLinha();
    void turnoDaNoite();
    void umRelogioPorCaixa();
    void controlePorOp0021();
    void outraOpIncompleta0022();

private:
    static void configurar(BancadaOrdem& b, const Destino& d)
    {
        b.sql(QStringLiteral(
                  "INSERT INTO KORVA_PEC.DESTINO_ABATE (ID_DESTINO_ABATE, DESCRICAO, SIGLA, UTILIZA_SEPARACAO_LOTE, "
                  "QTDE_MAXIMA_KG_LOTE, FORMATACAO_LOTE, TEMPO_PARADA_LOTE, COLETA_PRIMEIRA_CAIXA_LOTE, "
                  "COLETA_ALEATORIA_CAIXA_LOTE, QTDE_CAIXA_COLETA_LOTE, COLETA_ULTIMA_CAIXA_LOTE, UTILIZA_COLETA_LOTE, "
                  "CONTROLE_LOTE_POR_OP) VALUES (9, 'TESTE', 'TS', 1, ?, 'DDMMAA-SSS', ?, ?, ?, ?, ?, ?, ?)"),
              {d.limiteKg, d.parada, d.primeira, d.aleatoria, d.quantidade, d.ultima, d.coleta, d.porOp});
        b.sql(QStringLiteral("INSERT INTO KORVA_VEN.ORDEM_VENDA (ID_ORDEM_VENDA, CODIGO_EMPRESA, DESCRICAO, "
                             "ID_DESTINO_ABATE) VALUES (9, 1, 'TESTE', 9)"));
        b.sql(QStringLiteral("UPDATE KORVA_PCP.TABELA_PCP SET ID_ORDEM_VENDA = 9 WHERE ID_TABELA_PCP = 5"));
        // More pre-labels of line 3 for long runs.
        for (int id = 3011; id <= 3040; ++id)
            b.sql(QStringLiteral("INSERT INTO KORVA_PCP.PRE_ETIQUETA (ID_PRE_ETIQUETA, ID_ALFA, ID_LINHA_PRODUCAO, "
                                 "SEQUENCIAL_PRODUTO, AMOSTRA_AUTOMATICA) VALUES (?, ?, 3, 1, 0)"),
                  {id, QString::number(id)});
    }
    static BancadaOrdem* nova(const Destino& d, const QDateTime& relogio = QDateTime(kHoje, QTime(10, 0)))
    {
        auto* b = new BancadaOrdem;
        b->fixarRelogio(relogio);
        configurar(*b, d);
        return b;
    }
    // The box through validation and lot separation, as the cycle runs them.
    static Resultado passar(BancadaOrdem& b, int id, int gramas = 20150)
    {
        ExecucaoBancada& e = b.execucao();
        e.ZeraVariaveisThread();
        e.FRetorno = caixa(id, gramas);
        e.ValidarCaixa();
        if (e.vERRO.isEmpty())
            e.SepararLote();
        Resultado r;
        r.erro = e.vERRO;
        const QVariantList pe = b.sql(QStringLiteral(
            "SELECT pe.ID_LOTE_SEPARACAO, ls.SEQUENCIA_LOTE, pe.SEQUENCIA_ETIQUETA, pe.AMOSTRA, pe.ULTIMA_ETIQUETA_LOTE "
            "FROM KORVA_PCP.PRE_ETIQUETA pe LEFT JOIN KORVA_PCP.LOTE_SEPARACAO ls "
            "ON ls.ID_LOTE_SEPARACAO = pe.ID_LOTE_SEPARACAO WHERE pe.ID_PRE_ETIQUETA = ?"), {id}).value(0);
        r.lote = pe.value(0).toLongLong();
        r.sequenciaLote = pe.value(1).toLongLong();
        r.sequencia = pe.value(2).toLongLong();
        r.amostra = pe.value(3).toString();
        r.ultima = pe.value(4).toLongLong();
        return r;
    }
    static QVariantList lote(BancadaOrdem& b, qint64 id)
    {
        return b.sql(QStringLiteral("SELECT PESO_PRODUZIDO, SITUACAO, TOTAL_AMOSTRAS, PESO_LIMITE_LOTE "
                                    "FROM KORVA_PCP.LOTE_SEPARACAO WHERE ID_LOTE_SEPARACAO = ?"),
                     {id})
            .value(0);
    }
};

void TestLoteSeparacao::amostragemEspacada_data()
{
    QTest::addColumn<double>("limite");
    QTest::addColumn<int>("quantidade");   // n = quantidade - 1 without first and last boxes
    QTest::addColumn<double>("produzido");
    QTest::addColumn<double>("automaticas");
    QTest::addColumn<bool>("amostra");
    QTest::addColumn<bool>("semIntervalo");

    // n = 3, 900 kg: a sample from 300 kg, the next from 600 kg.
    QTest::newRow("below the first step") << 900.0 << 4 << 299.0 << 0.0 << false << false;
    QTest::newRow("first step") << 900.0 << 4 << 300.0 << 0.0 << true << false;
    QTest::newRow("299.5 rounds to the even 300") << 900.0 << 4 << 299.5 << 0.0 << true << false;
    QTest::newRow("298.5 rounds to the even 298") << 900.0 << 4 << 298.5 << 0.0 << false << false;
    QTest::newRow("after one sample, below 600") << 900.0 << 4 << 599.0 << 1.0 << false << false;
    QTest::newRow("after one sample, at 600") << 900.0 << 4 << 600.0 << 1.0 << true << false;
    QTest::newRow("step 901.5 / 3 = 300.5 rounds to 300") << 901.5 << 4 << 300.0 << 0.0 << true << false;
    QTest::newRow("n = 0: no sample") << 900.0 << 1 << 900.0 << 0.0 << false << true;
    QTest::newRow("step 0: no sample") << 0.0 << 4 << 900.0 << 0.0 << false << true;
}

void TestLoteSeparacao::amostragemEspacada()
{
    QFETCH(double, limite);
    QFETCH(int, quantidade);
    QFETCH(double, produzido);
    QFETCH(double, automaticas);
    QFETCH(bool, amostra);
    QFETCH(bool, semIntervalo);
    TDestinoLote destino;
    destino.coletaAleatoria = 1;
    destino.qtdeCaixaColeta = quantidade;
    destino.quantidadeProduzir = 10000;
    const TDecisaoAmostra d = DecidirAmostra(destino, 5, TLote{1, limite, produzido, double(quantidade)}, 20,
                                             automaticas);
    QCOMPARE(d.amostra, amostra);
    QCOMPARE(d.semIntervalo, semIntervalo);
    QVERIFY(!d.coletaNaoRealizada);
}

void TestLoteSeparacao::decisaoDoLote()
{
    TDestinoLote destino;
    destino.tempoParada = 1;
    const TLote lote{1, 100, 80, 2};
    TUltimaCaixaLote ultima;
    ultima.totalPesoLiquido = 80;
    ultima.diasDesdePesagem = 0.01;
    QVERIFY(ContinuaLote(destino, lote, ultima, 20, 0));           // exactly at the limit
    QVERIFY(!ContinuaLote(destino, lote, ultima, 20.001, 0));      // a gram over
    QVERIFY(!ContinuaLote(destino, std::nullopt, ultima, 1, 0));   // no lot yet
    // Samples still planned keep an over-weight lot open only when sampling is on.
    QVERIFY(!ContinuaLote(destino, lote, ultima, 30, 0));
    destino.utilizaColeta = 1;
    QVERIFY(ContinuaLote(destino, lote, ultima, 30, 0));
    QVERIFY(!ContinuaLote(destino, lote, ultima, 30, 2));
    // A pause longer than allowed, or no box weighed yet.
    ultima.diasDesdePesagem = 1.001;
    QVERIFY(!ContinuaLote(destino, lote, ultima, 1, 0));
    ultima.diasDesdePesagem.reset();
    QVERIFY(!ContinuaLote(destino, lote, ultima, 1, 0));

    // The lot's last box: planned samples all taken (none planned: never), or
    // the order's quantity reached with an average box.
    QVERIFY(!UltimaEtiquetaLote(0, TLote{1, 100, 20, 0}, 20, 2000));
    QVERIFY(UltimaEtiquetaLote(2, TLote{1, 100, 20, 2}, 20, 2000));
    QVERIFY(UltimaEtiquetaLote(0, TLote{1, 100, 1980, 0}, 20, 2000));
}

void TestLoteSeparacao::textoDo0022()
{
    QCOMPARE(FormatarMilharDuasCasas(1234.5, QLocale(QLocale::Portuguese, QLocale::Brazil)), QStringLiteral("1.234,50"));
    QCOMPARE(FormatarMilharDuasCasas(1234567.891, QLocale::c()), QStringLiteral("1,234,567.89"));
    QCOMPARE(FormatarMilharDuasCasas(0.5, QLocale::c()), QStringLiteral("0.50"));
    QCOMPARE(TextoErro0022(6, 1234.5, QLocale(QLocale::Portuguese, QLocale::Brazil)),
             QStringLiteral("ERROR_0022: Operação não permitida! A O.P ( 6 ), falta pesar 1.234,50 Kg, "
                            "é necessário concluir a mesma!"));
}

void TestLoteSeparacao::primeiraCaixaDoDiaEAmostra()
{
    std::unique_ptr<BancadaOrdem> b(nova(Destino{.primeira = 1, .quantidade = 1, .coleta = 1}));
    // Another product's lot of the day: lots are numbered per date over all products.
    b->sql(QStringLiteral("INSERT INTO KORVA_PCP.LOTE_SEPARACAO (ID_LOTE_SEPARACAO, DATA_LOTE, SEQUENCIAL_PRODUTO, "
                          "SEQUENCIA_LOTE, SITUACAO) VALUES (900, ?, 2, 1, 'A')"),
           {platform::dateTimeToDays(QDateTime(kHoje, QTime(6, 0)))});
    const Resultado r = passar(*b, 3001);
    QCOMPARE(r.erro, erros::ERROR_0020);
    QCOMPARE(r.sequenciaLote, 2);
    QCOMPARE(r.sequencia, 1);
    QCOMPARE(r.amostra, QStringLiteral("S"));
    QCOMPARE(lote(*b, r.lote), (QVariantList{18.95, QStringLiteral("A"), 2, 100}));
    QCOMPARE(b->valor(QStringLiteral("SELECT AMOSTRA_AUTOMATICA || USER_SEPARACAO_AMOSTRA FROM KORVA_PCP.PRE_ETIQUETA "
                                     "WHERE ID_PRE_ETIQUETA = 3001")).toString(),
             QStringLiteral("1OPERADOR"));

    // The pre-label as the lot list shows it: the lot's printed code in the
    // destination's format ("DDMMAA-SSS"), the sample caption, the label code.
    platform::Query q;
    q.setSql(consultas::SqlPreEtiqueta());
    q.bind(QStringLiteral("SEQUENCIAL_PRODUTO"), 0);
    q.bind(QStringLiteral("ID_PRE_ETIQUETA"), 3001);
    q.bind(QStringLiteral("ID_TABELA_PCP"), 0);
    q.bind(QStringLiteral("DATA_PRODUCAO"), QDateTime(kHoje, QTime(0, 0)));
    q.open();
    QCOMPARE(q.recordCount(), 1);
    QCOMPARE(q.fieldByName(QStringLiteral("ETIQUETA_LOTE")).asString(), kHoje.toString(QStringLiteral("ddMMyy")) + "-002");
    QCOMPARE(q.fieldByName(QStringLiteral("DESCRICAO_AMOSTRA")).asString(), QStringLiteral("Pesagem Selecionada para Amostra"));
    QCOMPARE(q.fieldByName(QStringLiteral("ETIQUETA")).asString(), QStringLiteral("0001001010000003001"));
    QCOMPARE(q.fieldByName(QStringLiteral("HORA_CRIACAO")).asString(), QStringLiteral("10:00"));
    QCOMPARE(q.fieldByName(QStringLiteral("MEDIA_PESO_LIQUIDO")).asFloat(), 18.95);
}

void TestLoteSeparacao::loteContinuadoENovoLote()
{
    // No sampling: 100 kg lots of 18.95 kg boxes; two planned samples are
    // not waited for when sampling is off.
    std::unique_ptr<BancadaOrdem> b(nova(Destino{.quantidade = 2}));
    QList<Resultado> r;
    for (int id = 3001; id <= 3006; ++id)
        r << passar(*b, id);
    for (int i = 0; i < 5; ++i) {
        QCOMPARE(r[i].erro, QString());
        QCOMPARE(r[i].lote, r[0].lote);
        QCOMPARE(r[i].sequencia, i + 1);
        // No samples planned: no box is the lot's last by its sample count.
        QCOMPARE(r[i].ultima, 0);
    }
    // The fifth box leaves no room for an average one: the lot closes.
    QCOMPARE(lote(*b, r[0].lote), (QVariantList{94.75, QStringLiteral("F"), 2, 100}));
    // The sixth would bring the lot over its limit: a new lot.
    QVERIFY(r[5].lote != r[0].lote);
    QCOMPARE(r[5].sequenciaLote, 2);
    QCOMPARE(r[5].sequencia, 1);
    QCOMPARE(lote(*b, r[5].lote).value(0).toDouble(), 18.95);
}

void TestLoteSeparacao::pausaAbreNovoLote()
{
    std::unique_ptr<BancadaOrdem> b(nova(Destino{.parada = 30.0 / 1440}));
    const Resultado primeira = passar(*b, 3001);
    b->fixarRelogio(QDateTime(kHoje, QTime(10, 29)));
    const Resultado continuada = passar(*b, 3002);
    b->fixarRelogio(QDateTime(kHoje, QTime(11, 0)));
    const Resultado depoisDaPausa = passar(*b, 3003);
    QCOMPARE(continuada.lote, primeira.lote);
    // No samples planned: no box is the lot's last by its sample count.
    QCOMPARE(primeira.ultima, 0);
    QCOMPARE(continuada.ultima, 0);
    QVERIFY(depoisDaPausa.lote != primeira.lote);
    QCOMPARE(depoisDaPausa.sequencia, 1);
    QCOMPARE(lote(*b, primeira.lote).value(1).toString(), QStringLiteral("F"));
}

void TestLoteSeparacao::coletaEspacadaEm300E600()
{
    // n = 3 over 900 kg: samples once the lot holds 300 kg and 600 kg; boxes of 36 kg.
    std::unique_ptr<BancadaOrdem> b(nova(Destino{.limiteKg = 900, .aleatoria = 1, .quantidade = 4, .coleta = 1}));
    QList<int> amostras;
    for (int i = 1; i <= 20; ++i) {
        const Resultado r = passar(*b, 3000 + i, 37200);
        QVERIFY2(r.erro.isEmpty() || r.erro == erros::ERROR_0020, qPrintable(r.erro));
        if (r.erro == erros::ERROR_0020)
            amostras << i;
    }
    // Before box 10 the lot holds 324 kg, before box 18 612 kg.
    QCOMPARE(amostras, (QList<int>{10, 18}));
    // Sample boxes stay in the lot's weight.
    QCOMPARE(b->valor(QStringLiteral("SELECT MAX(PESO_PRODUZIDO) FROM KORVA_PCP.LOTE_SEPARACAO")).toDouble(), 720.0);
}

void TestLoteSeparacao::coletaSemIntervaloNaoAmostra()
{
    // n = 0 + 0 + 1 - 1 = 0: no step to sample at; the box goes on.
    std::unique_ptr<BancadaOrdem> b(nova(Destino{.aleatoria = 1, .quantidade = 1, .coleta = 1}));
    const Resultado r = passar(*b, 3001);
    QCOMPARE(r.erro, QString());
    QCOMPARE(r.amostra, QStringLiteral("N"));
    QVERIFY(r.lote != 0);
}

void TestLoteSeparacao::coletaNaoAleatoriaDa0018()
{
    std::unique_ptr<BancadaOrdem> b(nova(Destino{.primeira = 1, .coleta = 1}));
    QCOMPARE(passar(*b, 3001).erro, erros::ERROR_0020);
    const Resultado segunda = passar(*b, 3002);
    QCOMPARE(segunda.erro, erros::ERROR_0018);
    QCOMPARE(segunda.amostra, QStringLiteral("N"));
    // The lot keeps the refused box's weight.
    QCOMPARE(lote(*b, segunda.lote).value(0).toDouble(), 37.9);
}

void TestLoteSeparacao::amostraColetadaDeVoltaNaLinha()
{
    std::unique_ptr<BancadaOrdem> b(nova(Destino{.primeira = 1, .coleta = 1}));
    const Resultado amostra = passar(*b, 3001);
    QCOMPARE(amostra.erro, erros::ERROR_0020);
    b->sql(QStringLiteral("UPDATE KORVA_PCP.PRE_ETIQUETA SET DATA_COLETA_AMOSTRA = ? WHERE ID_PRE_ETIQUETA = 3001"),
           {platform::dateTimeToDays(QDateTime(kHoje, QTime(10, 5)))});
    const Resultado devolta = passar(*b, 3001);
    QCOMPARE(devolta.erro, QString());
    QCOMPARE(devolta.lote, amostra.lote);
    QCOMPARE(devolta.sequencia, 1);
    QCOMPARE(devolta.amostra, QStringLiteral("S"));
    QCOMPARE(lote(*b, amostra.lote).value(0).toDouble(), 18.95);
}

void TestLoteSeparacao::turnoDaNoite()
{
    // 02:00 is before the 05:00 day start: the boxes belong to yesterday,
    // and the second one finds the first one's lot.
    std::unique_ptr<BancadaOrdem> b(nova(Destino{}, QDateTime(kHoje, QTime(2, 0))));
    const Resultado primeira = passar(*b, 3001);
    b->fixarRelogio(QDateTime(kHoje, QTime(2, 5)));
    const Resultado segunda = passar(*b, 3002);
    QCOMPARE(primeira.erro, QString());
    QCOMPARE(segunda.lote, primeira.lote);
    QCOMPARE(segunda.sequencia, 2);
    QCOMPARE(b->valor(QStringLiteral("SELECT TRUNC(DATA_LOTE) FROM KORVA_PCP.LOTE_SEPARACAO WHERE ID_LOTE_SEPARACAO = ?"),
                      {primeira.lote})
                 .toDouble(),
             platform::dateTimeToDays(QDateTime(kHoje.addDays(-1), QTime(0, 0))));
}

void TestLoteSeparacao::umRelogioPorCaixa()
{
    // The server clock is read once per box, when its order is resolved:
    // the pre-label's lot time is that reading, also when the clock has
    // moved past the day's start meanwhile (the box stays yesterday's).
    const QDateTime leitura(kHoje, QTime(4, 59, 59));
    std::unique_ptr<BancadaOrdem> b(nova(Destino{}, leitura));
    ExecucaoBancada& e = b->execucao();
    e.ZeraVariaveisThread();
    e.FRetorno = caixa(3001);
    e.ValidarCaixa();
    QCOMPARE(e.vERRO, QString());
    b->fixarRelogio(QDateTime(kHoje, QTime(5, 0, 1)));
    e.SepararLote();
    QCOMPARE(e.vERRO, QString());
    const QVariantList pe = b->sql(QStringLiteral("SELECT pe.DATA_CRIACAO, ls.DATA_LOTE FROM KORVA_PCP.PRE_ETIQUETA pe "
                                                  "JOIN KORVA_PCP.LOTE_SEPARACAO ls ON ls.ID_LOTE_SEPARACAO = pe.ID_LOTE_SEPARACAO "
                                                  "WHERE pe.ID_PRE_ETIQUETA = 3001"))
                                .value(0);
    QCOMPARE(platform::daysToDateTime(pe.value(0).toDouble()), leitura);
    QCOMPARE(platform::daysToDateTime(pe.value(1).toDouble()).date(), kHoje.addDays(-1));
}

void TestLoteSeparacao::controlePorOp0021()
{
    // One lot per order, as large as the order's 30 kg.
    std::unique_ptr<BancadaOrdem> b(nova(Destino{.limiteKg = 1000, .porOp = 1}));
    b->sql(QStringLiteral("UPDATE KORVA_PCP.ITEM_TABELA_PCP SET QUANTIDADE_PRODUZIR = 30 WHERE ID_ITEM_TABELA_PCP = 9"));
    const Resultado primeira = passar(*b, 3001);
    QCOMPARE(primeira.erro, QString());
    QCOMPARE(lote(*b, primeira.lote).value(3).toDouble(), 30.0);
    const Resultado segunda = passar(*b, 3002);
    QCOMPARE(segunda.erro, erros::ERROR_0021);
    // Refused before any lot or pre-label changes.
    QCOMPARE(segunda.lote, 0);
    QCOMPARE(lote(*b, primeira.lote).value(0).toDouble(), 18.95);
}

void TestLoteSeparacao::outraOpIncompleta0022()
{
    // Order 6 of the same line, day, product and destination has 65.5 kg in
    // lots and 1234.5 kg to go: order 5's box is refused.
    std::unique_ptr<BancadaOrdem> b(nova(Destino{.limiteKg = 1300, .porOp = 1}));
    const double hoje = platform::dateTimeToDays(QDateTime(kHoje, QTime(0, 0)));
    b->sql(QStringLiteral("UPDATE KORVA_PCP.TABELA_PCP SET DATA_PROGRAMACAO = ? WHERE ID_TABELA_PCP = 5"), {hoje});
    b->sql(QStringLiteral("INSERT INTO KORVA_PCP.TABELA_PCP (ID_TABELA_PCP, CODIGO_EMPRESA, DESCRICAO, SITUACAO, "
                          "PRIORIDADE, DATA_PROGRAMACAO, ID_LINHA_PRODUCAO, OPERACAO, ID_ORDEM_VENDA) "
                          "VALUES (6, 1, 'OP 6', 'A', 9, ?, 3, 'P', 9)"),
           {hoje});
    b->sql(QStringLiteral("INSERT INTO KORVA_PCP.ITEM_TABELA_PCP (ID_ITEM_TABELA_PCP, ID_TABELA_PCP, SEQUENCIAL_PRODUTO, "
                          "SITUACAO, QUANTIDADE_PRODUZIR, TIPO_UNIDADE_MEDIDA) VALUES (60, 6, 1, 'A', 2000, 'P')"));
    b->sql(QStringLiteral("INSERT INTO KORVA_PCP.LOTE_SEPARACAO (ID_LOTE_SEPARACAO, DATA_LOTE, SEQUENCIAL_PRODUTO, "
                          "SEQUENCIA_LOTE, PESO_LIMITE_LOTE, PESO_PRODUZIDO, TOTAL_AMOSTRAS, SITUACAO) "
                          "VALUES (900, ?, 1, 1, 2000, 65.5, 0, 'A')"),
           {hoje + 0.3});
    b->sql(QStringLiteral("INSERT INTO KORVA_PCP.PRE_ETIQUETA (ID_PRE_ETIQUETA, ID_LINHA_PRODUCAO, SEQUENCIAL_PRODUTO, "
                          "ID_TABELA_PCP, PESO_LIQUIDO, ID_LOTE_SEPARACAO, SEQUENCIA_ETIQUETA, DATA_CRIACAO) "
                          "VALUES (6001, 3, 1, 6, 65.5, 900, 1, ?)"),
           {hoje + 0.3});
    const auto estado = [&] {
        return b->sql(QStringLiteral("SELECT (SELECT COUNT(*) FROM KORVA_PCP.LOTE_SEPARACAO), "
                                     "(SELECT SUM(PESO_PRODUZIDO) FROM KORVA_PCP.LOTE_SEPARACAO), "
                                     "(SELECT COUNT(*) FROM KORVA_PCP.PRE_ETIQUETA WHERE ID_LOTE_SEPARACAO IS NOT NULL)"));
    };
    const auto antes = estado();
    const Resultado r = passar(*b, 3001);
    QCOMPARE(r.erro, QStringLiteral("ERROR_0022: Operação não permitida! A O.P ( 6 ), falta pesar 1.234,50 Kg, "
                                    "é necessário concluir a mesma!"));
    QCOMPARE(estado(), antes);
}

QTEST_MAIN(TestLoteSeparacao)
#include "tst_LoteSeparacao.moc"
