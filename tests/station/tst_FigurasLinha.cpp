#include "ConsultaFiguras.h"
#include "EstacaoTeste.h"
#include "ExecucaoObservada.h"
#include "FigurasLinha.h"
#include "PainelFiguras.h"
#include "Query.h"

#include <QtTest>
#include <algorithm>

// The line's figures: fed box by box they give what the day's records give.
class TestFigurasLinha : public QObject {
    Q_OBJECT
private slots:
    void janelaDeCincoMinutos_data();
    void janelaDeCincoMinutos();
    void recusasPesosEOrdem();
    void novoDiaComecaDoZero();
    void restauradoIgualAoContado();
    void lidoDosRegistrosDoDia();
    void linhaComCadaDesfecho();
};

namespace {

const QDateTime kMeioDia(QDate(2026, 12, 18), QTime(12, 0, 0));

DesfechoCaixa registrada(const QDateTime& quando, qint64 gramas, qint64 padrao = 20000)
{
    return DesfechoCaixa{quando, {}, gramas, padrao, std::nullopt, std::nullopt};
}

DesfechoCaixa recusada(const QDateTime& quando, const QString& codigo)
{
    return DesfechoCaixa{quando, codigo, 0, 0, std::nullopt, std::nullopt};
}

} // namespace

// Boxes at these seconds after noon, looked at `agora` seconds after noon:
// a box counts for 300 s from its own second on.
void TestFigurasLinha::janelaDeCincoMinutos_data()
{
    QTest::addColumn<QList<int>>("caixas");
    QTest::addColumn<int>("agora");
    QTest::addColumn<double>("porMinuto");
    QTest::newRow("none") << QList<int>{} << 0 << 0.0;
    QTest::newRow("one, at once") << QList<int>{0} << 0 << 0.2;
    QTest::newRow("one, last second in") << QList<int>{0} << 299 << 0.2;
    QTest::newRow("one, just out") << QList<int>{0} << 300 << 0.0;
    QTest::newRow("ten in one second") << QList<int>{5, 5, 5, 5, 5, 5, 5, 5, 5, 5} << 10 << 2.0;
    QTest::newRow("edges of the window") << QList<int>{0, 1, 299, 300} << 300 << 0.6;
    QTest::newRow("a box in the future") << QList<int>{10} << 5 << 0.0;
    // Slot 0 again, five minutes later: the old second gives way.
    QTest::newRow("a slot reused") << QList<int>{0, 300, 300} << 300 << 0.4;
    QTest::newRow("long after") << QList<int>{0, 100, 200} << 3600 << 0.0;
}

void TestFigurasLinha::janelaDeCincoMinutos()
{
    QFETCH(QList<int>, caixas);
    QFETCH(int, agora);
    QFETCH(double, porMinuto);
    FigurasLinha figuras;
    for (int segundo : caixas)
        figuras.Registrar(registrada(kMeioDia.addSecs(segundo), 20000));
    const FigurasInstantaneo f = figuras.Instantaneo(kMeioDia.addSecs(agora));
    QCOMPARE(f.caixasPorMinuto, porMinuto);
    QCOMPARE(f.caixasNoDia, int(caixas.size()));   // the day keeps them all
}

void TestFigurasLinha::recusasPesosEOrdem()
{
    FigurasLinha figuras;
    const ProgressoOrdem ordem{4, 12, 1000, true};
    const LoteAberto lote{7, 2};
    DesfechoCaixa primeira = registrada(kMeioDia, 19500);   // 0.5 kg under
    primeira.ordem = ProgressoOrdem{5, 3, 10, false};
    figuras.Registrar(primeira);
    figuras.Registrar(recusada(kMeioDia.addSecs(1), QStringLiteral("ERROR_0009")));
    figuras.Registrar(recusada(kMeioDia.addSecs(2), QStringLiteral("ERROR_0004")));
    figuras.Registrar(recusada(kMeioDia.addSecs(3), QStringLiteral("ERROR_0009")));
    figuras.Registrar(recusada(kMeioDia.addSecs(4), QStringLiteral("ERROR_0020")));
    figuras.Registrar(registrada(kMeioDia.addSecs(5), 18000, 0));   // no standard weight
    DesfechoCaixa ultima = registrada(kMeioDia.addSecs(6), 21250);   // 1.25 kg over
    ultima.ordem = ordem;
    ultima.lote = lote;
    figuras.Registrar(ultima);

    const FigurasInstantaneo f = figuras.Instantaneo(kMeioDia.addSecs(60));
    QCOMPARE(f.caixasNoDia, 7);
    QCOMPARE(f.registradas, 3);
    QCOMPARE(f.recusadas, 4);
    // Commonest first; equals by code.
    const QList<QPair<QString, int>> recusas{
        {QStringLiteral("ERROR_0009"), 2}, {QStringLiteral("ERROR_0004"), 1}, {QStringLiteral("ERROR_0020"), 1}};
    QCOMPARE(f.recusasPorCodigo, recusas);
    QVERIFY(f.pesoMedioKg && qFuzzyCompare(*f.pesoMedioKg, (19.5 + 18.0 + 21.25) / 3));
    // Only the boxes with a standard weight: +0.75 kg over 40 kg.
    QCOMPARE(f.excessoKg, 0.75);
    QCOMPARE(f.excessoPercentual, std::optional<double>(100.0 * 0.75 / 40.0));
    QCOMPARE(f.ordem, std::optional<ProgressoOrdem>(ordem));
    QCOMPARE(f.lote, std::optional<LoteAberto>(lote));

    // A registered box without a lot: the line's lot is none now.
    figuras.Registrar(registrada(kMeioDia.addSecs(7), 20000));
    QVERIFY(!figuras.Instantaneo(kMeioDia.addSecs(60)).lote);

    // Nothing registered: no average, no giveaway percentage.
    FigurasLinha soRecusas;
    soRecusas.Registrar(recusada(kMeioDia, QStringLiteral("ERROR_0005")));
    const FigurasInstantaneo r = soRecusas.Instantaneo(kMeioDia);
    QVERIFY(!r.pesoMedioKg);
    QVERIFY(!r.excessoPercentual);
    QCOMPARE(r.excessoKg, 0.0);
    QCOMPARE(CodigoDoErro(QStringLiteral("ERROR_0015: Utilização de peso padrão")), QStringLiteral("ERROR_0015"));
    QCOMPARE(CodigoDoErro(QStringLiteral("texto sem código")), QStringLiteral("OUTRO"));
}

void TestFigurasLinha::novoDiaComecaDoZero()
{
    FigurasLinha figuras;
    const QDateTime tarde(kMeioDia.date(), QTime(23, 59, 0));
    figuras.Registrar(registrada(tarde, 20000));
    figuras.Registrar(recusada(tarde.addSecs(30), QStringLiteral("ERROR_0009")));
    // Past midnight the day's figures are empty; the last minutes' rate is not.
    const FigurasInstantaneo depois = figuras.Instantaneo(tarde.addSecs(90));
    QCOMPARE(depois.caixasNoDia, 0);
    QCOMPARE(depois.caixasPorMinuto, 0.4);
    // The next day's first box starts the new day.
    figuras.Registrar(recusada(tarde.addSecs(120), QStringLiteral("ERROR_0004")));
    const FigurasInstantaneo f = figuras.Instantaneo(tarde.addSecs(120));
    QCOMPARE(f.caixasNoDia, 1);
    QCOMPARE(f.recusasPorCodigo.value(0).first, QStringLiteral("ERROR_0004"));
    QCOMPARE(f.caixasPorMinuto, 0.6);
}

// A restore of what the records hold gives the figures counted box by box.
void TestFigurasLinha::restauradoIgualAoContado()
{
    FigurasLinha contadas;
    FigurasDoDia dia;
    dia.dia = kMeioDia.date();
    const QDateTime agora = kMeioDia.addSecs(600);
    for (int n = 0; n < 40; ++n) {
        const QDateTime quando = kMeioDia.addSecs(n * 15);
        if (n % 4 == 3) {
            contadas.Registrar(recusada(quando, QStringLiteral("ERROR_0009")));
            ++dia.recusas[QStringLiteral("ERROR_0009")];
        } else {
            contadas.Registrar(registrada(quando, 19000 + 37 * n));
            ++dia.registradas;
            dia.gramasLiquido += 19000 + 37 * n;
            dia.gramasExcesso += 19000 + 37 * n - 20000;
            dia.gramasPadrao += 20000;
        }
        if (quando.secsTo(agora) < FigurasLinha::kSegundosJanela)
            dia.recentes.append({quando, 1});
    }
    FigurasLinha restauradas;
    restauradas.Registrar(recusada(kMeioDia.addSecs(-5), QStringLiteral("ERROR_0001")));   // replaced
    restauradas.Restaurar(dia);
    QCOMPARE(restauradas.Instantaneo(agora), contadas.Instantaneo(agora));
    QCOMPARE(restauradas.Instantaneo(agora.addSecs(120)), contadas.Instantaneo(agora.addSecs(120)));
}

namespace {

// A station record, written as the module writes them (Oracle SQL on the
// module's connection); `usuario` empty: the session's own user.
void registro(qint64 id, const QVariant& linha, const QVariant& lote, const QString& mensagem, const QDateTime& quando,
              const QString& usuario = {}, const QVariant& preEtiqueta = {})
{
    platform::Query q;
    q.setSql(QStringLiteral("insert into korva_pcp.producao_automatica (id_producao_automatica, id_linha_producao, "
                            "id_lote_entrada, id_pre_etiqueta, mensagem_erro, data_criacao, usuario_criacao) "
                            "values (:id, :linha, :lote, :pre, :mensagem, :quando, nvl(:usuario, user))"));
    q.bind(QStringLiteral("id"), id);
    q.bind(QStringLiteral("linha"), linha);
    q.bind(QStringLiteral("lote"), lote);
    q.bind(QStringLiteral("pre"), preEtiqueta);
    q.bind(QStringLiteral("mensagem"), mensagem);
    q.bind(QStringLiteral("quando"), quando);
    q.bind(QStringLiteral("usuario"), usuario.isEmpty() ? QVariant() : QVariant(usuario));
    q.execSql();
}

// A paleta box row of order 4 (item 7), registered.
void caixa(qint64 id, double peso, double pesoPadraoReal)
{
    platform::Query q;
    q.setSql(QStringLiteral("insert into korva_pcp.lote_entrada (id_lote_entrada, sequencial_produto, peso, "
                            "peso_padrao_real, id_tabela_pcp, id_item_tabela_pcp, producao) "
                            "values (:id, 1, :peso, nullif(:real, 0), 4, 7, 1)"));
    q.bind(QStringLiteral("id"), id);
    q.bind(QStringLiteral("peso"), peso);
    q.bind(QStringLiteral("real"), pesoPadraoReal);
    q.execSql();
}

} // namespace

// The day's records of line 3 at noon, one of each kind the figures count
// or leave out.
void TestFigurasLinha::lidoDosRegistrosDoDia()
{
    EstacaoTeste estacao;
    BancoTeste& banco = estacao.banco();
    // Clear of the demo's own records of today.
    const QDateTime meioDia(QDate::currentDate().addDays(-10), QTime(12, 0, 0));
    const auto as = [&](int h, int m, int s) { return QDateTime(meioDia.date(), QTime(h, m, s)); };
    banco.sql(QStringLiteral("INSERT INTO KORVA_PCP.LOTE_SEPARACAO (ID_LOTE_SEPARACAO, DATA_LOTE, SEQUENCIAL_PRODUTO, "
                             "SEQUENCIA_LOTE) VALUES (77, CURRENT_DATE, 1, 3)"));
    banco.sql(QStringLiteral("INSERT INTO KORVA_PCP.PRE_ETIQUETA (ID_PRE_ETIQUETA, ID_ALFA, ID_LINHA_PRODUCAO, "
                             "SEQUENCIAL_PRODUTO, ID_LOTE_SEPARACAO) VALUES (880001, '880001', 3, 1, 77)"));
    caixa(9001, 18.8, 0);      // 1.2 kg under the paleta's 20 kg
    caixa(9002, 20.0, 20.3);   // weighed 20.3 kg, registered at its standard weight
    const QString recusa9 = QStringLiteral("ERROR_0009: Peso acima do permitido");
    registro(8001, 3, 9001, QStringLiteral("Gerado Lote Entrada"), as(11, 59, 50));
    registro(8002, 3, {}, recusa9, as(11, 58, 0));
    registro(8003, 3, {}, recusa9, as(10, 0, 0));
    registro(8004, 3, {}, QStringLiteral("ERROR_0005: Código com etiqueta"), as(11, 59, 59));
    registro(8005, {}, {}, QStringLiteral("ERROR_0004: Código não gerado"), as(11, 57, 0));
    registro(8006, 3, 9002, QStringLiteral("Gerado Lote Entrada"), as(11, 40, 0), {}, 880001);
    // Left out: a registered box's second record, another user's unknown
    // box, another line, a run that could not start, yesterday, tomorrow.
    registro(8007, 3, 9002, QStringLiteral("ERROR_9992: Erro na impressão"), as(11, 40, 1));
    registro(8008, {}, {}, QStringLiteral("ERROR_0004: Código não gerado"), as(11, 59, 0), QStringLiteral("OUTRA"));
    registro(8009, 4, {}, recusa9, as(11, 59, 0));
    registro(8010, 3, {}, QStringLiteral("ERROR_9994: Erro ao buscar nomes"), as(11, 30, 0));
    registro(8011, 3, {}, recusa9, meioDia.addSecs(-12 * 3600 - 1));
    registro(8012, 3, {}, recusa9, meioDia.addSecs(12 * 3600));
    const double produzido = banco.sql(QStringLiteral("SELECT SUM(PESO) FROM KORVA_PCP.LOTE_ENTRADA "
                                                      "WHERE ID_ITEM_TABELA_PCP = 7 AND PRODUCAO = 1"))
                                 .value(0)
                                 .value(0)
                                 .toDouble();

    FigurasDoDia dia = figuras::LerFigurasDoDia(3, meioDia);
    QCOMPARE(dia.dia, meioDia.date());
    QCOMPARE(dia.registradas, 2);
    const QMap<QString, int> recusas{{QStringLiteral("ERROR_0004"), 1}, {QStringLiteral("ERROR_0005"), 1},
                                     {QStringLiteral("ERROR_0009"), 2}};
    QCOMPARE(dia.recusas, recusas);
    QCOMPARE(dia.gramasLiquido, qint64(18800 + 20300));
    QCOMPARE(dia.gramasExcesso, qint64(-1200 + 300));
    QCOMPARE(dia.gramasPadrao, qint64(40000));
    std::sort(dia.recentes.begin(), dia.recentes.end());
    const QList<QPair<QDateTime, int>> recentes{
        {as(11, 57, 0), 1}, {as(11, 58, 0), 1}, {as(11, 59, 50), 1}, {as(11, 59, 59), 1}};
    QCOMPARE(dia.recentes, recentes);
    QVERIFY(dia.ordem);
    QCOMPARE(dia.ordem->ordem, qint64(4));
    QCOMPARE(dia.ordem->aProduzir, 2000.0);
    QVERIFY(qFuzzyCompare(dia.ordem->produzido, produzido));
    QVERIFY(!dia.ordem->emCaixas);
    QCOMPARE(dia.lote, std::optional<LoteAberto>(LoteAberto{77, 3}));

    // A day without records: nothing, and no order or lot.
    const FigurasDoDia vazio = figuras::LerFigurasDoDia(3, meioDia.addDays(-2));
    QCOMPARE(vazio.registradas, 0);
    QVERIFY(vazio.recusas.isEmpty());
    QVERIFY(!vazio.ordem);
    QVERIFY(!vazio.lote);
}

namespace {

// A paleta box of line 3 on pre-label `id`, `gramas` on the scale (1.2 kg box).
QByteArray caixaPaleta(const QByteArray& id, int gramas)
{
    return QByteArray("000100101") + id.rightJustified(10, '0') + "11D01%"
           + QByteArray::number(gramas).rightJustified(5, '0') + 'g';
}

// The figures as the database holds them after a run, worked out here from
// the records themselves: each record a box, but the second record of a
// registered box.
FigurasInstantaneo figurasDoBanco(BancoTeste& banco, const QDateTime& agora)
{
    FigurasDoDia dia;
    dia.dia = agora.date();
    int caixas = 0;
    qint64 ultimaRegistrada = 0;
    for (const QVariantList& r : banco.sql(QStringLiteral(
             "SELECT pa.ID_PRODUCAO_AUTOMATICA, pa.ID_LOTE_ENTRADA, pa.MENSAGEM_ERRO, le.PESO, le.PESO_PADRAO_REAL, "
             "p.PESO_LIQUIDO FROM KORVA_PCP.PRODUCAO_AUTOMATICA pa "
             "LEFT JOIN KORVA_PCP.LOTE_ENTRADA le ON le.ID_LOTE_ENTRADA = pa.ID_LOTE_ENTRADA "
             "LEFT JOIN KORVA_VEN.PRODUTO p ON p.SEQUENCIAL_PRODUTO = le.SEQUENCIAL_PRODUTO"))) {
        const QString mensagem = r.value(2).toString();
        if (r.value(1).isNull()) {
            ++dia.recusas[mensagem.startsWith(QLatin1String("ERROR_")) ? mensagem.left(10) : QStringLiteral("OUTRO")];
        } else if (mensagem.startsWith(QLatin1String("ERROR_"))) {
            continue;
        } else {
            ++dia.registradas;
            const qint64 gramas = qRound64((r.value(4).isNull() ? r.value(3) : r.value(4)).toDouble() * 1000);
            const qint64 padrao = qRound64(r.value(5).toDouble() * 1000);
            dia.gramasLiquido += gramas;
            if (padrao > 0) {
                dia.gramasExcesso += gramas - padrao;
                dia.gramasPadrao += padrao;
            }
            ultimaRegistrada = std::max(ultimaRegistrada, r.value(0).toLongLong());
        }
        ++caixas;
    }
    dia.recentes.append({agora, caixas});   // a run well within five minutes
    const QVariantList ultima = banco.sql(QStringLiteral(
        "SELECT le.ID_TABELA_PCP, i.QUANTIDADE_PRODUZIR, i.TIPO_UNIDADE_MEDIDA, "
        "(SELECT SUM(x.PESO) FROM KORVA_PCP.LOTE_ENTRADA x WHERE x.ID_ITEM_TABELA_PCP = i.ID_ITEM_TABELA_PCP "
        "AND x.PRODUCAO = 1), ls.ID_LOTE_SEPARACAO, ls.SEQUENCIA_LOTE "
        "FROM KORVA_PCP.PRODUCAO_AUTOMATICA pa "
        "JOIN KORVA_PCP.LOTE_ENTRADA le ON le.ID_LOTE_ENTRADA = pa.ID_LOTE_ENTRADA "
        "JOIN KORVA_PCP.ITEM_TABELA_PCP i ON i.ID_ITEM_TABELA_PCP = le.ID_ITEM_TABELA_PCP "
        "JOIN KORVA_PCP.PRE_ETIQUETA pe ON pe.ID_PRE_ETIQUETA = pa.ID_PRE_ETIQUETA "
        "JOIN KORVA_PCP.LOTE_SEPARACAO ls ON ls.ID_LOTE_SEPARACAO = pe.ID_LOTE_SEPARACAO "
        "WHERE pa.ID_PRODUCAO_AUTOMATICA = ?"), {ultimaRegistrada}).value(0);
    if (!ultima.isEmpty()) {
        dia.ordem = ProgressoOrdem{ultima.value(0).toLongLong(), ultima.value(3).toDouble(), ultima.value(1).toDouble(),
                                   ultima.value(2).toString() == QLatin1String("U")};
        dia.lote = LoteAberto{ultima.value(4).toLongLong(), ultima.value(5).toLongLong()};
    }
    FigurasLinha figuras;
    figuras.Restaurar(dia);
    return figuras.Instantaneo(agora);
}

QByteArray textoDe(const FigurasInstantaneo& f)
{
    QStringList recusas;
    for (const auto& [codigo, n] : f.recusasPorCodigo)
        recusas << codigo + u'=' + QString::number(n);
    return QStringLiteral("%1/min, %2 boxes, %3 registered, %4 refused (%5), %6 kg average, %7 kg over (%8 %), "
                          "order %9 %10/%11, lot %12 (%13)")
        .arg(f.caixasPorMinuto)
        .arg(f.caixasNoDia)
        .arg(f.registradas)
        .arg(f.recusadas)
        .arg(recusas.join(u' '))
        .arg(f.pesoMedioKg.value_or(-1))
        .arg(f.excessoKg)
        .arg(f.excessoPercentual.value_or(-1))
        .arg(f.ordem ? f.ordem->ordem : -1)
        .arg(f.ordem ? f.ordem->produzido : -1)
        .arg(f.ordem ? f.ordem->aProduzir : -1)
        .arg(f.lote ? f.lote->sequencia : -1)
        .arg(f.lote ? f.lote->id : -1)
        .toUtf8();
}

} // namespace

// A line's run with boxes of every outcome the line gives (registered, a
// lot's first box taken as a sample, over the weight limit, an unknown
// pre-label, a pre-label used twice, a text that is no box message, a
// registered box whose label cannot be made and has a second record): the
// window's figures are those of the day's records, and a new window's run
// restores the same figures from them.
void TestFigurasLinha::linhaComCadaDesfecho()
{
    EstacaoTeste estacao;
    BancoTeste& banco = estacao.banco();
    // The day starts empty: the demo's records of today are not this run's.
    banco.sql(QStringLiteral("DELETE FROM KORVA_PCP.PRODUCAO_AUTOMATICA"));
    // Orders 4 and 5 of the paleta go to a destination with 100 kg lots whose first box is a sample.
    banco.sql(QStringLiteral("INSERT INTO KORVA_PEC.DESTINO_ABATE (ID_DESTINO_ABATE, DESCRICAO, SIGLA, "
                             "UTILIZA_SEPARACAO_LOTE, QTDE_MAXIMA_KG_LOTE, FORMATACAO_LOTE, TEMPO_PARADA_LOTE, "
                             "COLETA_PRIMEIRA_CAIXA_LOTE, COLETA_ALEATORIA_CAIXA_LOTE, QTDE_CAIXA_COLETA_LOTE, "
                             "COLETA_ULTIMA_CAIXA_LOTE, UTILIZA_COLETA_LOTE, CONTROLE_LOTE_POR_OP) "
                             "VALUES (9, 'TESTE', 'TS', 1, 100, 'DDMMAA-SSS', 1, 1, 1, 0, 0, 1, 0)"));
    banco.sql(QStringLiteral("INSERT INTO KORVA_VEN.ORDEM_VENDA (ID_ORDEM_VENDA, CODIGO_EMPRESA, DESCRICAO, "
                             "ID_DESTINO_ABATE) VALUES (9, 1, 'TESTE', 9)"));
    banco.sql(QStringLiteral("UPDATE KORVA_PCP.TABELA_PCP SET ID_ORDEM_VENDA = 9 WHERE ID_TABELA_PCP IN (4, 5)"));
    banco.sql(QStringLiteral("UPDATE KORVA_PCP.ITEM_TABELA_PCP SET QUANTIDADE_PRODUZIR = 100000 "
                             "WHERE ID_TABELA_PCP IN (4, 5)"));
    const int primeira = 50001;
    banco.criarPreEtiquetas(primeira, 40, 3);

    JanelaTeste& janela = estacao.abrirJanela();
    janela.fabrica = [](JanelaTeste& j) { return std::make_unique<ExecucaoObservada>(j); };
    Controlador controlador;
    const quint16 porta = estacao.iniciarLinhaVeltrisca(janela);
    QVERIFY(porta != 0 && controlador.conectar(porta));
    QList<QByteArray> registradas;
    for (int n = 0; n < 30; ++n) {
        const QByteArray id = QByteArray::number(primeira + n);
        QByteArray texto;
        switch (n % 10) {
        case 6: texto = caixaPaleta(id, 40000); break;                                    // 0009
        case 7: texto = caixaPaleta(QByteArray::number(900000 + n), 20000); break;         // 0004
        case 8: texto = caixaPaleta(registradas.value(n % 3, id), 20500 + n); break;      // 0005
        case 9: texto = caixaPaleta("00000ABCDE", 20000 + n); break;                      // not a box
        default: texto = caixaPaleta(id, 20400 + 97 * n); registradas << id; break;
        }
        // One registered box whose label cannot be made: two records, one box.
        auto* execucao = static_cast<ExecucaoObservada*>(janela.ThreadAtual());
        execucao->quebrarLayout = n == 12;
        QVERIFY2(!controlador.enviar(texto).isEmpty(), texto.constData());
    }
    QCOMPARE(estacao.contarRegistros(QStringLiteral("MENSAGEM_ERRO LIKE 'ERROR_9992%' AND ID_LOTE_ENTRADA IS NOT NULL")), 1);
    const QDateTime agora = QDateTime::currentDateTime();
    const FigurasInstantaneo esperadas = figurasDoBanco(banco, agora);
    const FigurasInstantaneo contadas = janela.figuras.Instantaneo(agora);
    QCOMPARE(textoDe(contadas), textoDe(esperadas));
    QCOMPARE(contadas, esperadas);
    // Every outcome is there: registered, samples, and the refusals.
    QCOMPARE(contadas.caixasNoDia, 30);
    for (const char* codigo : {"ERROR_0020", "ERROR_0009", "ERROR_0004", "ERROR_0005", "ERROR_9999"})
        QVERIFY2(std::any_of(contadas.recusasPorCodigo.cbegin(), contadas.recusasPorCodigo.cend(),
                             [&](const auto& r) { return r.first == QLatin1String(codigo); }),
                 codigo);
    QVERIFY(contadas.excessoPercentual && contadas.ordem && contadas.lote);
    janela.painelFiguras->Atualizar();
    QCOMPARE(janela.painelFiguras->Valor(PainelFiguras::NoDia), QStringLiteral("30"));
    // The strip (ten figures) leaves room in a 1280-px window.
    const int largura = janela.painelFiguras->minimumSizeHint().width();
    QVERIFY2(largura <= 1100, qPrintable(QString::number(largura)));

    // A new window: its run restores the day's figures from the records.
    QVERIFY(estacao.pararEstacao());
    estacao.fecharJanela();
    JanelaTeste& outra = estacao.abrirJanela();
    QVERIFY(estacao.iniciarLinhaVeltrisca(outra) != 0);
    QVERIFY(QTest::qWaitFor([&] { return outra.figuras.Instantaneo(agora) == esperadas; }, 5000));
    QVERIFY(estacao.pararEstacao());
    QVERIFY2(estacao.erros.isEmpty(), qPrintable(estacao.erros.join(u'\n')));
}

QTEST_MAIN(TestFigurasLinha)
#include "tst_FigurasLinha.moc"
