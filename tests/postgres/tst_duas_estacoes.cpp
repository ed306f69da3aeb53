// Stations on Veltrisca lines of one company, each its own station-host
// process fed by its own controller simulator, run at the same time on one
// database (the server with KORVA_TEST_SERVER, else a stand-in directory on
// this machine); then every box message has exactly one station record, no
// pre-label has two box rows, box numbers and the lots' sequences per date
// are unique, and each line's boxes went to its own orders. Prints boxes per
// second and reply latencies as benchmark figures.
#include "BancoTeste.h"
#include "FiguraBench.h"
#include "LinhasVeltrisca.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <vector>
#include <memory>

namespace {

using namespace linhas_veltrisca;

// Boxes per line (KORVA_CAIXAS_POR_LINHA for shorter trials).
const int kCaixas = qEnvironmentVariableIsSet("KORVA_CAIXAS_POR_LINHA") ? qEnvironmentVariableIntValue("KORVA_CAIXAS_POR_LINHA") : 500;

// One line's station and its controller; the controller's output, read as it
// comes, times each reply.
struct Linha : LinhaVeltrisca {
    explicit Linha(const LinhaVeltrisca& linha) : LinhaVeltrisca(linha) {}
    std::unique_ptr<QProcess> host;
    std::unique_ptr<QProcess> controlador;
    QByteArray pendente;
    QHash<int, qint64> enviadas;
    QList<double> latenciasMs;
    int respostas200 = 0;
    QString resumo;
};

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
    std::vector<Linha> linhas;
    for (const LinhaVeltrisca& linha : linhasDemo()) {
        linhas.emplace_back(linha);
        prepararLinha(banco, linha, pasta.filePath(linha.estacao + QStringLiteral(".zpl")), kCaixas);
    }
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
    for (Linha& linha : linhas) {
        linha.host = std::make_unique<QProcess>();
        linha.host->setProcessEnvironment(ambiente);
        // Its output goes to a file: waiting on one process reads no other's pipe.
        linha.host->setProcessChannelMode(QProcess::MergedChannels);
        linha.host->setStandardOutputFile(pasta.filePath(linha.estacao + QStringLiteral(".log")));
        linha.host->start(QStringLiteral(STATION_HOST_PATH), argumentosHost(banco, linha, kCaixas));
        // The controller connects once the station listens.
        linha.controlador = std::make_unique<QProcess>();
        connect(linha.controlador.get(), &QProcess::readyReadStandardOutput, this, [&linha, &relogio] {
            linha.pendente += linha.controlador->readAllStandardOutput();
            static const QRegularExpression caixa(QStringLiteral("^box (\\d+) (sent|reply): ?(.*)$"));
            qsizetype fim;
            while ((fim = linha.pendente.indexOf('\n')) >= 0) {
                const QString texto = QString::fromUtf8(linha.pendente.left(fim)).trimmed();
                linha.pendente.remove(0, fim + 1);
                const auto m = caixa.match(texto);
                if (texto.startsWith(QLatin1String("summary:")))
                    linha.resumo = texto;
                if (!m.hasMatch())
                    continue;
                const int numero = m.captured(1).toInt();
                if (m.captured(2) == u"sent") {
                    linha.enviadas.insert(numero, relogio.nsecsElapsed());
                } else {
                    linha.latenciasMs << (relogio.nsecsElapsed() - linha.enviadas.value(numero)) / 1e6;
                    if (m.captured(3).startsWith(u"200"))
                        ++linha.respostas200;
                }
            }
        });
        linha.controlador->start(QStringLiteral(VELTRISCA_CONTROLLER_PATH), argumentosControlador(linha, kCaixas));
    }
    // Each box is answered within a few seconds at most; the whole run gets
    // a minute per hundred boxes.
    const int limiteMs = 60000 + kCaixas * 600;
    const auto saidaHost = [&](const Linha& linha) {
        QFile arquivo(pasta.filePath(linha.estacao + QStringLiteral(".log")));
        arquivo.open(QIODevice::ReadOnly);
        return arquivo.readAll().right(3000);
    };
    // The controllers' output is read as it comes (both at once) until both end.
    QEventLoop espera;
    int ativos = int(linhas.size());
    for (Linha& linha : linhas)
        connect(linha.controlador.get(), &QProcess::finished, &espera, [&] {
            if (--ativos == 0)
                espera.quit();
        });
    QTimer::singleShot(limiteMs, &espera, &QEventLoop::quit);
    if (ativos > 0)
        espera.exec();
    for (Linha& linha : linhas) {
        QVERIFY2(linha.controlador->state() == QProcess::NotRunning,
                 qPrintable(linha.estacao + u'\n' + QString::fromUtf8(saidaHost(linha))));
        // A host may have ended already while the controllers were read
        // (waitForFinished answers false for it): only one still running is waited for.
        if (linha.host->state() != QProcess::NotRunning && !linha.host->waitForFinished(60000))
            QFAIL(qPrintable(linha.estacao + QStringLiteral(": station-host did not end within 60 s of its run's end\n")
                             + QString::fromUtf8(saidaHost(linha))));
        QVERIFY2(linha.host->exitStatus() == QProcess::NormalExit && linha.host->exitCode() == 0
                     && saidaHost(linha).contains("LibExit done"),
                 qPrintable(QString::fromUtf8(saidaHost(linha))));
    }
    const double segundos = relogio.nsecsElapsed() / 1e9;
    QList<double> latencias;
    for (Linha& linha : linhas) {
        // Every box is answered once, and registered.
        QVERIFY2(linha.latenciasMs.size() == kCaixas, qPrintable(linha.resumo + u'\n' + QString::fromUtf8(saidaHost(linha))));
        QVERIFY2(linha.respostas200 == kCaixas, qPrintable(linha.resumo));
        qInfo("%s: %s", qPrintable(linha.estacao), qPrintable(linha.resumo));
        latencias += linha.latenciasMs;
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
    for (const Linha& linha : linhas) {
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
