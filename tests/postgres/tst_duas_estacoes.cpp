// Stations on Veltrisca lines of one company, each its own station-host
// process fed by its own controller simulator, run at the same time on one
// database (the server with KORVA_TEST_SERVER, else a stand-in directory on
// this machine); then every box message has exactly one station record, no
// pre-label has two box rows, box numbers and the lots' sequences per date
// are unique, and each line's boxes went to its own orders. Prints boxes per
// second and reply latencies as benchmark figures.
#include "BancoTeste.h"
#include "EstacaoEmProcesso.h"
#include "FiguraBench.h"
#include "LinhasVeltrisca.h"

#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

using namespace linhas_veltrisca;

// Boxes per line (KORVA_CAIXAS_POR_LINHA for shorter trials).
const int kCaixas = qEnvironmentVariableIsSet("KORVA_CAIXAS_POR_LINHA") ? qEnvironmentVariableIntValue("KORVA_CAIXAS_POR_LINHA") : 500;

} // namespace

class TestDuasEstacoes : public QObject {
    Q_OBJECT
private slots:
    void linhasNoMesmoBanco_data();
    void linhasNoMesmoBanco();
};

void TestDuasEstacoes::linhasNoMesmoBanco_data()
{
    QTest::addColumn<int>("estacoes");
    QTest::newRow("one station") << 1;
    QTest::newRow("two stations") << 2;
}

void TestDuasEstacoes::linhasNoMesmoBanco()
{
    QFETCH(int, estacoes);
    BancoTeste banco;
    QTemporaryDir pasta;

    // Both lines' orders fill lots of the same product and date at once.
    prepararPedidos(banco);
    std::vector<LinhaVeltrisca> linhas = linhasDemo();
    for (const LinhaVeltrisca& linha : linhas)
        prepararLinha(banco, linha, pasta.filePath(linha.estacao + QStringLiteral(".zpl")), kCaixas);
    linhas.erase(linhas.begin() + estacoes, linhas.end());
    const QProcessEnvironment ambiente = ambienteHost(pasta.filePath(QStringLiteral("deployment.ini")));

    // Every statement of the module is one transaction on the server (a
    // block with several statements one for all): the database's count of
    // transactions gives the statements per box.
    const QString transacoes = QStringLiteral("SELECT xact_commit + xact_rollback FROM pg_stat_database "
                                              "WHERE datname = current_database()");
    const qint64 transacoesAntes = banco.noServidor() ? banco.sql(transacoes).value(0).value(0).toLongLong() : 0;

    QElapsedTimer relogio;
    relogio.start();
    std::vector<std::unique_ptr<EstacaoEmProcesso>> emProcesso;
    QList<EstacaoEmProcesso*> estacoesEmProcesso;
    for (const LinhaVeltrisca& linha : linhas) {
        emProcesso.push_back(std::make_unique<EstacaoEmProcesso>(linha, relogio));
        emProcesso.back()->iniciar({QStringLiteral(STATION_HOST_PATH), QStringLiteral(VELTRISCA_CONTROLLER_PATH)}, banco,
                                   ambiente, pasta.filePath(linha.estacao + QStringLiteral(".log")), kCaixas, 0);
        estacoesEmProcesso << emProcesso.back().get();
    }
    // Each box is answered within a few seconds at most; the whole run gets
    // a minute per hundred boxes.
    const QString falha = aguardarEstacoes(estacoesEmProcesso, 60000 + kCaixas * 600);
    QVERIFY2(falha.isEmpty(), qPrintable(falha));
    const double segundos = relogio.nsecsElapsed() / 1e9;
    QList<double> latencias;
    for (const auto& estacao : emProcesso) {
        // Every box is answered once, and registered.
        const QList<double> daEstacao = estacao->latenciasMs();
        QVERIFY2(daEstacao.size() == kCaixas, qPrintable(estacao->resumo() + u'\n' + estacao->saidaHost()));
        QVERIFY2(estacao->aceitas() == kCaixas, qPrintable(estacao->resumo()));
        qInfo("%s: %s", qPrintable(estacao->linha().estacao), qPrintable(estacao->resumo()));
        latencias += daEstacao;
    }
    // Figures of the run: "<backend>_<stations>_<figure>", all stations' replies together.
    std::sort(latencias.begin(), latencias.end());
    const QByteArray prefixo = QByteArray(banco.noServidor() ? "server_" : "standin_")
                               + QByteArray(QTest::currentDataTag()).replace(' ', '_') + '_';
    const auto figura = [&](const char* nome, double valor, const char* unidade) {
        bench::relatar((prefixo + nome).constData(), valor, unidade);
    };
    figura("boxes", estacoes * kCaixas, "boxes");
    figura("boxes_per_second", estacoes * kCaixas / segundos, "boxes/s");
    figura("latency_median", latencias.value(latencias.size() / 2), "ms");
    figura("latency_p99", latencias.value(qsizetype(std::ceil(latencias.size() * 0.99)) - 1), "ms");
    if (banco.noServidor()) {
        QTest::qWait(1500); // the sessions' counts reach the statistics within a second
        figura("transactions_per_box",
               double(banco.sql(transacoes).value(0).value(0).toLongLong() - transacoesAntes) / (estacoes * kCaixas),
               "transactions");
    }

    const auto contar = [&](const QString& sql, const QVariantList& valores = {}) {
        return banco.sql(sql, valores).value(0).value(0).toLongLong();
    };
    for (const LinhaVeltrisca& linha : linhas) {
        const QVariantList faixa{linha.primeiraPreEtiqueta, linha.primeiraPreEtiqueta + kCaixas - 1};
        // Every box message has exactly one station record.
        QCOMPARE(contar(QStringLiteral("SELECT COUNT(*) FROM KORVA_PCP.PRODUCAO_AUTOMATICA WHERE ID_PRE_ETIQUETA BETWEEN ? AND ?"),
                        faixa),
                 qint64(kCaixas));
        QCOMPARE(contar(QStringLiteral("SELECT COUNT(DISTINCT ID_PRE_ETIQUETA) FROM KORVA_PCP.PRODUCAO_AUTOMATICA "
                                       "WHERE ID_PRE_ETIQUETA BETWEEN ? AND ?"),
                        faixa),
                 qint64(kCaixas));
        // Each line's boxes went to its own orders.
        QCOMPARE(contar(QStringLiteral("SELECT COUNT(*) FROM KORVA_PCP.LOTE_ENTRADA E JOIN KORVA_PCP.TABELA_PCP T "
                                       "ON T.ID_TABELA_PCP = E.ID_TABELA_PCP WHERE E.ID_LINHA_PRODUCAO = ? "
                                       "AND T.ID_LINHA_PRODUCAO = ?"),
                        {linha.id, linha.id}),
                 qint64(kCaixas));
    }
    // No pre-label has two box rows; box numbers are unique.
    QCOMPARE(contar(QStringLiteral("SELECT COUNT(*) FROM (SELECT ID_PRE_ETIQUETA FROM KORVA_PCP.PRODUCAO_AUTOMATICA "
                                   "WHERE ID_LOTE_ENTRADA IS NOT NULL GROUP BY ID_PRE_ETIQUETA "
                                   "HAVING COUNT(DISTINCT ID_LOTE_ENTRADA) > 1) D")),
             qint64(0));
    QCOMPARE(contar(QStringLiteral("SELECT COUNT(*) FROM KORVA_PCP.LOTE_ENTRADA WHERE ID_LINHA_PRODUCAO IN (3, 9)")),
             qint64(estacoes * kCaixas));
    QCOMPARE(contar(QStringLiteral("SELECT COUNT(*) FROM (SELECT NUMERO_CAIXA FROM KORVA_PCP.LOTE_ENTRADA "
                                   "GROUP BY NUMERO_CAIXA HAVING COUNT(*) > 1) D")),
             qint64(0));
    // Both lines cut the paleta: their boxes share the product's lots. Each
    // lot's weight is its own boxes' and no two of its boxes share a sequence.
    QCOMPARE(contar(QStringLiteral("SELECT COUNT(*) FROM KORVA_PCP.LOTE_SEPARACAO LS "
                                   "WHERE ROUND(LS.PESO_PRODUZIDO * 1000) <> ROUND(COALESCE((SELECT SUM(PE.PESO_LIQUIDO) "
                                   "FROM KORVA_PCP.PRE_ETIQUETA PE WHERE PE.ID_LOTE_SEPARACAO = LS.ID_LOTE_SEPARACAO), 0) "
                                   "* 1000)")),
             qint64(0));
    QCOMPARE(contar(QStringLiteral("SELECT COUNT(*) FROM (SELECT 1 FROM KORVA_PCP.PRE_ETIQUETA "
                                   "WHERE ID_LOTE_SEPARACAO IS NOT NULL "
                                   "GROUP BY ID_LOTE_SEPARACAO, SEQUENCIA_ETIQUETA HAVING COUNT(*) > 1) D")),
             qint64(0));
    QCOMPARE(contar(QStringLiteral("SELECT COUNT(*) FROM KORVA_PCP.LOTE_SEPARACAO WHERE PESO_PRODUZIDO > PESO_LIMITE_LOTE")),
             qint64(0));
    // The lots of a date are numbered once each.
    QVERIFY(contar(QStringLiteral("SELECT COUNT(*) FROM KORVA_PCP.LOTE_SEPARACAO")) > 0);
    QCOMPARE(contar(QStringLiteral("SELECT COUNT(*) FROM (SELECT 1 FROM KORVA_PCP.LOTE_SEPARACAO "
                                   "GROUP BY CODIGO_EMPRESA, TRUNC(DATA_LOTE), SEQUENCIA_LOTE HAVING COUNT(*) > 1) D")),
             qint64(0));
}

QTEST_GUILESS_MAIN(TestDuasEstacoes)
#include "tst_duas_estacoes.moc"
