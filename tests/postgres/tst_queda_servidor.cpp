// The database server goes away under two running stations and comes back,
// twice: the stations, set to start again by themselves after a failure,
// stop saying why, resume without anyone touching them once the server is
// back, and every box message their controllers sent gets exactly one
// station record and one reply. The test stops and starts a private server
// of its own (the other server tests share theirs). Prints how long each
// station took to answer again after each start of the server.
#include "BancoTeste.h"
#include "LinhasVeltrisca.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <numeric>
#include <vector>

namespace {

using namespace linhas_veltrisca;

// Boxes per line, sent at about a line's pace.
constexpr int kCaixas = 150;
constexpr int kIntervaloCaixasMs = 40;
// How long the server stays away each time.
constexpr int kServidorParadoMs = 3000;
constexpr int kQuedas = 2;

// What a station-host says when its run ends on a failure of the station.
const QString kRunInterrompido = QStringLiteral("Execução da estação interrompida:");

// One line's station and its controller; the controller's output is read as it comes.
struct Linha : LinhaVeltrisca {
    explicit Linha(const LinhaVeltrisca& linha) : LinhaVeltrisca(linha) {}
    std::unique_ptr<QProcess> host;
    std::unique_ptr<QProcess> controlador;
    QByteArray pendente;
    QStringList saida;                  // the controller's lines
    QHash<int, QStringList> respostas;  // box number -> its replies
    QList<qint64> instantes;            // when each reply came (ms of the test's clock)
    int semResposta = 0;
};

double mediana(QList<double> valores)
{
    std::sort(valores.begin(), valores.end());
    const qsizetype n = valores.size();
    return n == 0 ? 0 : n % 2 ? valores[n / 2] : (valores[n / 2 - 1] + valores[n / 2]) / 2;
}

} // namespace

class TestQuedaServidor : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void estacoesRetomamAposQuedasDoServidor();

private:
    // scripts/postgres-cluster.sh on the test's server, waited for while the
    // controllers' output keeps being read; false with its output in `erro`.
    bool servidor(const QString& comando, QString& erro);

    QString m_pastaServidor;
};

bool TestQuedaServidor::servidor(const QString& comando, QString& erro)
{
    QProcess script;
    script.setProcessChannelMode(QProcess::MergedChannels);
    script.start(QStringLiteral(CLUSTER_SCRIPT_PATH), {comando, m_pastaServidor});
    if (!QTest::qWaitFor([&] { return script.state() == QProcess::NotRunning; }, 60000)) {
        script.kill();
        script.waitForFinished();
        erro = comando + QStringLiteral(": no end within 60 s");
        return false;
    }
    erro = QString::fromLocal8Bit(script.readAll());
    return script.exitStatus() == QProcess::NormalExit && script.exitCode() == 0;
}

void TestQuedaServidor::initTestCase()
{
    // Straight under /tmp: the server's own user must reach the folder.
    m_pastaServidor = QStringLiteral("/tmp/korva-queda-") + QUuid::createUuid().toString(QUuid::Id128).left(12);
    QString erro;
    QVERIFY2(servidor(QStringLiteral("create"), erro), qPrintable(erro));
    qputenv("KORVA_TEST_SERVER", m_pastaServidor.toUtf8());
}

void TestQuedaServidor::cleanupTestCase()
{
    QString erro;
    if (!m_pastaServidor.isEmpty() && !servidor(QStringLiteral("remove"), erro))
        qWarning("%s", qPrintable(erro));
}

void TestQuedaServidor::estacoesRetomamAposQuedasDoServidor()
{
    BancoTeste banco;
    QVERIFY(banco.noServidor());
    QTemporaryDir pasta;
    prepararPedidos(banco);
    std::vector<Linha> linhas;
    for (const LinhaVeltrisca& linha : linhasDemo()) {
        linhas.emplace_back(linha);
        prepararLinha(banco, linha, pasta.filePath(linha.estacao + QStringLiteral(".zpl")), kCaixas);
    }
    const QString implantacao = pasta.filePath(QStringLiteral("deployment.ini"));
    {
        QFile arquivo(implantacao);
        QVERIFY(arquivo.open(QIODevice::WriteOnly));
        arquivo.write("[station]\nrestart_after_failure = true\n");
    }
    const QProcessEnvironment ambiente = ambienteHost(implantacao);
    const auto saidaHost = [&](const Linha& linha) {
        QFile arquivo(pasta.filePath(linha.estacao + QStringLiteral(".log")));
        arquivo.open(QIODevice::ReadOnly);
        return QString::fromUtf8(arquivo.readAll());
    };

    QElapsedTimer relogio;
    relogio.start();
    for (Linha& linha : linhas) {
        linha.host = std::make_unique<QProcess>();
        linha.host->setProcessEnvironment(ambiente);
        linha.host->setProcessChannelMode(QProcess::MergedChannels);
        linha.host->setStandardOutputFile(pasta.filePath(linha.estacao + QStringLiteral(".log")));
        linha.host->start(QStringLiteral(STATION_HOST_PATH), argumentosHost(banco, linha, kCaixas));
        linha.controlador = std::make_unique<QProcess>();
        connect(linha.controlador.get(), &QProcess::readyReadStandardOutput, this, [&linha, &relogio] {
            linha.pendente += linha.controlador->readAllStandardOutput();
            static const QRegularExpression caixa(QStringLiteral("^box (\\d+) (reply: ?(.*)|no reply)$"));
            qsizetype fim;
            while ((fim = linha.pendente.indexOf('\n')) >= 0) {
                const QString texto = QString::fromUtf8(linha.pendente.left(fim)).trimmed();
                linha.pendente.remove(0, fim + 1);
                linha.saida << texto;
                const auto m = caixa.match(texto);
                if (!m.hasMatch())
                    continue;
                if (m.captured(2) == u"no reply") {
                    ++linha.semResposta;
                    continue;
                }
                linha.respostas[m.captured(1).toInt()] << m.captured(3);
                linha.instantes << relogio.elapsed();
            }
        });
        // A message whose connection the station closed under it goes again;
        // a reply may take as long as the server is away.
        linha.controlador->start(QStringLiteral(VELTRISCA_CONTROLLER_PATH),
                                 argumentosControlador(linha, kCaixas,
                                                       {QStringLiteral("--resend"), QStringLiteral("--interval-ms"),
                                                        QString::number(kIntervaloCaixasMs),
                                                        QStringLiteral("--reply-timeout-ms"), QStringLiteral("120000")}));
    }
    // What a failure shows: the ends of the station's and the controller's output.
    const auto contexto = [&](const Linha& linha) {
        return linha.estacao + QStringLiteral("\n--- station-host:\n") + saidaHost(linha).right(1500)
               + QStringLiteral("\n--- controller:\n") + linha.saida.mid(linha.saida.size() - 6).join(u'\n');
    };

    // The server goes away while both lines run, and comes back.
    QList<double> retomadasMs;
    for (int queda = 1; queda <= kQuedas; ++queda) {
        const int antes = queda * kCaixas / (kQuedas + 2);
        for (const Linha& linha : linhas)
            QVERIFY2(QTest::qWaitFor([&] { return linha.instantes.size() >= antes; }, 60000), qPrintable(contexto(linha)));
        QString erro;
        QVERIFY2(servidor(QStringLiteral("stop"), erro), qPrintable(erro));
        QTest::qWait(kServidorParadoMs);
        QVERIFY2(servidor(QStringLiteral("start"), erro), qPrintable(erro));
        const qint64 volta = relogio.elapsed();
        // Each station answers its line again, unattended.
        for (const Linha& linha : linhas) {
            const auto respondeu = [&] { return !linha.instantes.isEmpty() && linha.instantes.last() >= volta; };
            QVERIFY2(QTest::qWaitFor(respondeu, 90000), qPrintable(contexto(linha)));
            const qint64 primeira = *std::find_if(linha.instantes.begin(), linha.instantes.end(),
                                                  [&](qint64 instante) { return instante >= volta; });
            retomadasMs << double(primeira - volta);
            qInfo("server start %d: %s answered its line again after %lld ms", queda, qPrintable(linha.estacao),
                  primeira - volta);
        }
    }

    // The rest of the boxes; then each station-host stops after its boxes.
    for (Linha& linha : linhas) {
        QVERIFY2(QTest::qWaitFor([&] { return linha.controlador->state() == QProcess::NotRunning; }, 120000),
                 qPrintable(contexto(linha)));
        QVERIFY2(linha.host->state() == QProcess::NotRunning || linha.host->waitForFinished(60000),
                 qPrintable(contexto(linha)));
        QVERIFY2(linha.host->exitStatus() == QProcess::NormalExit && linha.host->exitCode() == 0
                     && saidaHost(linha).contains(QLatin1String("LibExit done")),
                 qPrintable(contexto(linha)));
    }

    const auto contar = [&](const QString& sql, const QVariantList& valores) {
        return banco.sql(sql, valores).value(0).value(0).toLongLong();
    };
    for (const Linha& linha : linhas) {
        // Every box message got one reply, a registered box's, and no
        // message was given up.
        QCOMPARE(linha.semResposta, 0);
        for (int caixa = 1; caixa <= kCaixas; ++caixa) {
            const QStringList respostas = linha.respostas.value(caixa);
            QVERIFY2(respostas.size() == 1 && respostas.first().startsWith(u"200"),
                     qPrintable(QStringLiteral("box %1: %2\n").arg(caixa).arg(respostas.join(QStringLiteral(" | ")))
                                + contexto(linha)));
        }
        // ... and exactly one station record, its box registered once: none
        // missing, none doubled, no record of a failure beside it.
        const QVariantList faixa{linha.primeiraPreEtiqueta, linha.primeiraPreEtiqueta + kCaixas - 1};
        QCOMPARE(contar(QStringLiteral("SELECT COUNT(DISTINCT ID_PRE_ETIQUETA) FROM KORVA_PCP.PRODUCAO_AUTOMATICA "
                                       "WHERE ID_PRE_ETIQUETA BETWEEN ? AND ?"),
                        faixa),
                 qint64(kCaixas));
        QCOMPARE(contar(QStringLiteral("SELECT COUNT(*) FROM KORVA_PCP.PRODUCAO_AUTOMATICA WHERE ID_LINHA_PRODUCAO = ?"),
                        {linha.id}),
                 qint64(kCaixas));
        QCOMPARE(contar(QStringLiteral("SELECT COUNT(*) FROM KORVA_PCP.LOTE_ENTRADA WHERE ID_LINHA_PRODUCAO = ?"),
                        {linha.id}),
                 qint64(kCaixas));
        // The station said why it stopped, naming the database, once a server stop at least.
        const QString saida = saidaHost(linha);
        const QStringList paradas = saida.split(u'\n').filter(kRunInterrompido);
        QVERIFY2(paradas.size() >= kQuedas, qPrintable(contexto(linha)));
        for (const QString& parada : paradas)
            QVERIFY2(parada.contains(QLatin1String("banco de dados"), Qt::CaseInsensitive), qPrintable(parada));
        qInfo("%s: %lld replies, %d station stops logged", qPrintable(linha.estacao),
              std::accumulate(linha.respostas.cbegin(), linha.respostas.cend(), 0LL,
                              [](qint64 total, const QStringList& r) { return total + r.size(); }),
              int(paradas.size()));
    }
    qInfo("answering again after a server start: median %.0f ms, longest %.0f ms", mediana(retomadasMs),
          *std::max_element(retomadasMs.cbegin(), retomadasMs.cend()));
}

QTEST_GUILESS_MAIN(TestQuedaServidor)
#include "tst_queda_servidor.moc"
