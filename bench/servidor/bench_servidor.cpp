// Stations on one PostgreSQL server, at scale: N station-host processes
// (KORVA_BENCH_STATIONS, "1 2 4 8" by default), each on its own Veltrisca
// line of one database and fed by its own controller simulator over TCP, at
// a line's pace (a box KORVA_BENCH_PACE_MS after each reply, 2000 by
// default, KORVA_BENCH_BOXES_PACE boxes a station, 60) and at full speed
// (the next box as soon as the reply is in, KORVA_BENCH_BOXES_FULL boxes a
// station, 200). Each run gets a fresh database.
//
// The server is a private one this program makes and removes
// (scripts/postgres-cluster.sh, with pg_stat_statements loaded), or the one
// KORVA_TEST_SERVER names. What it did is read from the server itself
// (ServidorMedido) over the part of the run when every station works, from
// the moment the last one sent its first box to the moment the first one
// had its last reply:
//   - boxes per second together;
//   - the server's processor time per box;
//   - transactions per box (commits and rollbacks of the database);
//   - statements per box (each a round trip), by the station's connection
//     that sent them: the reading thread's ("cycle"), the label queue's
//     ("labels"), the window's ("window");
//   - connections per station: the most a station held at once;
//   - the lot lock (one box at a time over all stations decides on lots):
//     how long boxes waited for it and how long one held it.
// Reply latencies are per station over all its boxes. Lines are not in
// step: at a line's pace the controllers start spread over one pause. The
// figures go out as BENCH lines and as one table at the end. Logging every
// statement costs the server processor too: KORVA_BENCH_NO_STATEMENT_LOG=1
// leaves it off (and the statement counts out) to weigh it.
// KORVA_BENCH_PACES ("line full" by default) chooses the paces;
// KORVA_BENCH_STATION_HOST runs another build's station-host (to compare
// two builds in turns).
#include <QDeadlineTimer>
#include <QDir>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QUuid>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "BancoTeste.h"
#include "EstacaoEmProcesso.h"
#include "FiguraBench.h"
#include "LinhasVeltrisca.h"
#include "ServidorMedido.h"

using linhas_veltrisca::LinhaVeltrisca;

namespace {

int inteiroDoAmbiente(const char* nome, int padrao)
{
    const int valor = qEnvironmentVariableIntValue(nome);
    return valor > 0 ? valor : padrao;
}

QList<int> estacoesDoAmbiente()
{
    const QString texto = qEnvironmentVariable("KORVA_BENCH_STATIONS", QStringLiteral("1 2 4 8"));
    QList<int> lista;
    for (const QString& parte : texto.split(QRegularExpression(QStringLiteral("[ ,]+")), Qt::SkipEmptyParts))
        if (parte.toInt() > 0)
            lista << parte.toInt();
    return lista;
}

struct Ritmo {
    QString nome;
    int intervaloMs;
    int caixas;   // a station
};

// Which of a station's connections a session is, told by what it ran: the
// reading thread decides on lots, the label queue reads label layouts, the
// window reads its grid.
QString papelDaSessao(const QList<ServidorMedido::NoLog>& instrucoes)
{
    const auto contem = [&](const char* texto) {
        return std::any_of(instrucoes.begin(), instrucoes.end(), [&](const ServidorMedido::NoLog& i) {
            return i.texto.contains(QLatin1String(texto), Qt::CaseInsensitive);
        });
    };
    if (contem("lock table korva_pcp.lote_separacao"))
        return QStringLiteral("cycle");
    if (contem("korva_ven.layout_exp"))
        return QStringLiteral("labels");
    if (contem("trunc(pa.data_criacao)"))
        return QStringLiteral("window");
    return QStringLiteral("other");
}

// How long each box held the lot lock (SqlBloqueiaLotes), from its grant
// to the end of the box's transaction, in a cycle session's statements. One
// box at a time over all stations holds it: 1000 / this is the most boxes a
// second the lots let through.
QList<double> loteSeguradoMs(const QList<ServidorMedido::NoLog>& instrucoes)
{
    QList<double> duracoes;
    qint64 desde = -1;
    for (qsizetype i = 0; i < instrucoes.size(); ++i) {
        const QString& texto = instrucoes[i].texto;
        if (texto.startsWith(QLatin1String("lock table korva_pcp.lote_separacao"), Qt::CaseInsensitive)) {
            // Granted when its next statement comes.
            desde = i + 1 < instrucoes.size() ? instrucoes[i + 1].ms : -1;
        } else if (desde >= 0 && (texto == u"COMMIT" || texto == u"ROLLBACK")) {
            duracoes << double(instrucoes[i].ms - desde);
            desde = -1;
        }
    }
    return duracoes;
}

const QStringList kPapeis{QStringLiteral("cycle"), QStringLiteral("labels"), QStringLiteral("window"),
                          QStringLiteral("other")};

// One run's figures.
struct Resultado {
    int estacoes = 0;
    QString ritmo;
    QList<QPair<double, double>> latencias;   // p50, p99 per station
    double p99Pior = 0;
    int caixas = 0;                           // in the measured part
    double segundos = 0;
    double caixasPorSegundo = 0;
    double cpuMsPorCaixa = 0;
    double transacoesPorCaixa = 0;
    double instrucoesPorCaixa = 0;
    QMap<QString, double> instrucoesPorPapel;   // per box
    QMap<QString, int> sessoesPorPapel;         // a station's sessions of each kind (most over stations)
    int conexoesPorEstacao = 0;                 // most at once, most over stations
    int respostasPerdidasNoFim = 0;             // stations whose last reply did not go out
    double gradeMsPorCaixa = -1;                // the grid's statement on the server (pg_stat_statements)
    double esperaLoteMsPorCaixa = -1;           // the lot lock, waited for and taken
    double loteSeguradoMs = -1;                 // the lot lock held by a box (median, 1 ms steps)
};

} // namespace

class BenchServidor : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void escala();

private:
    Resultado medir(int estacoes, const Ritmo& ritmo);
    void imprimirTabela(const QList<Resultado>& resultados);

    QString m_pastaServidor;
    bool m_servidorProprio = false;
    std::unique_ptr<ServidorMedido> m_servidor;
};

void BenchServidor::initTestCase()
{
    m_pastaServidor = qEnvironmentVariable("KORVA_TEST_SERVER");
    if (m_pastaServidor.isEmpty()) {
        // The server's own user must reach the folder: right under /tmp.
        m_pastaServidor = QStringLiteral("/tmp/korva-bench-pg-") + QUuid::createUuid().toString(QUuid::Id128).left(12);
        QProcess script;
        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        ambiente.insert(QStringLiteral("PG_SERVER_OPTIONS"),
                        QStringLiteral("-c shared_preload_libraries=pg_stat_statements -c pg_stat_statements.track_planning=on"));
        script.setProcessEnvironment(ambiente);
        script.setProcessChannelMode(QProcess::MergedChannels);
        script.start(QStringLiteral(POSTGRES_CLUSTER_SCRIPT), {QStringLiteral("create"), m_pastaServidor});
        QVERIFY(script.waitForFinished(120000));
        QVERIFY2(script.exitCode() == 0, script.readAll().constData());
        m_servidorProprio = true;
        qputenv("KORVA_TEST_SERVER", m_pastaServidor.toUtf8());
    }
    m_servidor = std::make_unique<ServidorMedido>(m_pastaServidor);
    const QString erro = m_servidor->abrir();
    QVERIFY2(erro.isEmpty(), qPrintable(erro));
}

void BenchServidor::cleanupTestCase()
{
    m_servidor.reset();
    if (m_servidorProprio)
        QProcess::execute(QStringLiteral(POSTGRES_CLUSTER_SCRIPT), {QStringLiteral("remove"), m_pastaServidor});
}

Resultado BenchServidor::medir(int estacoes, const Ritmo& ritmo)
{
    Resultado r;
    r.estacoes = estacoes;
    r.ritmo = ritmo.nome;
    BancoTeste banco;
    QTemporaryDir pasta;
    // Every line's orders fill lots of the same product and date at once.
    linhas_veltrisca::prepararPedidos(banco);
    const std::vector<LinhaVeltrisca> linhas = linhas_veltrisca::linhasDemo(estacoes);
    for (const LinhaVeltrisca& linha : linhas)
        linhas_veltrisca::prepararLinha(banco, linha, pasta.filePath(linha.estacao + QStringLiteral(".zpl")), ritmo.caixas);
    m_servidor->acompanhar(banco.nomeBancoServidor(), qEnvironmentVariableIntValue("KORVA_BENCH_NO_STATEMENT_LOG") == 1);

    const QProcessEnvironment ambiente = linhas_veltrisca::ambienteHost(pasta.filePath(QStringLiteral("deployment.ini")));

    // The server is read every 200 ms: its figures, and which station each
    // session is (its application name names the terminal).
    QElapsedTimer relogio;
    relogio.start();
    QList<ServidorMedido::Amostra> amostras;
    QHash<qint64, QString> estacaoDaSessao;
    QMap<QString, int> conexoesMaximas;
    const auto amostrar = [&] {
        amostras << m_servidor->amostrar(relogio.nsecsElapsed());
        QMap<QString, int> agora;
        const QHash<qint64, QString> sessoes = m_servidor->sessoes();
        for (auto s = sessoes.begin(); s != sessoes.end(); ++s)
            for (const LinhaVeltrisca& linha : linhas)
                if (s.value().endsWith(u' ' + linha.estacao)) {
                    estacaoDaSessao.insert(s.key(), linha.estacao);
                    ++agora[linha.estacao];
                }
        for (auto a = agora.begin(); a != agora.end(); ++a)
            conexoesMaximas[a.key()] = std::max(conexoesMaximas.value(a.key()), a.value());
    };
    amostrar();
    QTimer amostrador;
    amostrador.setInterval(200);
    QObject::connect(&amostrador, &QTimer::timeout, amostrar);
    amostrador.start();

    std::vector<std::unique_ptr<EstacaoEmProcesso>> emProcesso;
    QList<EstacaoEmProcesso*> lista;
    for (const LinhaVeltrisca& linha : linhas) {
        emProcesso.push_back(std::make_unique<EstacaoEmProcesso>(linha, relogio));
        emProcesso.back()->iniciarEstacao({qEnvironmentVariable("KORVA_BENCH_STATION_HOST", QStringLiteral(STATION_HOST_PATH)),
                                           QStringLiteral(VELTRISCA_CONTROLLER_PATH)},
                                          banco, ambiente, pasta.filePath(linha.estacao + QStringLiteral(".log")),
                                          ritmo.caixas);
        lista << emProcesso.back().get();
    }
    // Lines are not in step: once every station listens, the controllers
    // start spread evenly over one pause (at full speed, all at once).
    QDeadlineTimer prazoEscuta(120000);
    for (EstacaoEmProcesso* estacao : std::as_const(lista))
        while (!estacao->escutando() && !prazoEscuta.hasExpired() && estacao->host().state() != QProcess::NotRunning)
            QTest::qWait(100);
    for (qsizetype i = 0; i < lista.size(); ++i) {
        if (i > 0 && ritmo.intervaloMs > 0)
            QTest::qWait(ritmo.intervaloMs / int(lista.size()));
        lista[i]->iniciarControlador(ritmo.intervaloMs);
    }
    const int limiteMs = 120000 + ritmo.caixas * (ritmo.intervaloMs + 1000);
    const QString falha = aguardarEstacoes(lista, limiteMs);
    amostrador.stop();
    amostrar();
    if (!falha.isEmpty()) {
        QTest::qFail(qPrintable(falha), __FILE__, __LINE__);
        return r;
    }

    // The part of the run when every station works.
    qint64 inicio = 0;
    qint64 fim = std::numeric_limits<qint64>::max();
    QList<double> todas;
    for (const auto& estacao : emProcesso) {
        const QList<double> latencias = estacao->latenciasMs();
        // Every box is answered "200", but the last one's reply may be lost:
        // station-host closes the window (and its controller connection) as
        // soon as it counts the last box, which may be before the window
        // wrote that box's reply. A line's controller sends such a box again
        // once reconnected; here it is only counted.
        const bool ultimaPerdida = estacao->caixas().last().respondidaNs < 0;
        r.respostasPerdidasNoFim += ultimaPerdida;
        if (latencias.size() + ultimaPerdida != ritmo.caixas || estacao->aceitas() + ultimaPerdida != ritmo.caixas) {
            QTest::qFail(qPrintable(estacao->linha().estacao + u' ' + estacao->resumo() + u'\n' + estacao->saidaHost()),
                         __FILE__, __LINE__);
            return r;
        }
        r.latencias << qMakePair(bench::percentil(latencias, 0.5), bench::percentil(latencias, 0.99));
        r.p99Pior = std::max(r.p99Pior, r.latencias.last().second);
        todas += latencias;
        inicio = std::max(inicio, estacao->caixas().first().enviadaNs);
        fim = std::min(fim, estacao->caixas().at(ritmo.caixas - 1 - int(ultimaPerdida)).respondidaNs);
    }
    if (r.respostasPerdidasNoFim > 0)
        qWarning("%d stations closed before their last box's reply went out", r.respostasPerdidasNoFim);
    // Taken at the readings of the server around it.
    auto a0 = std::find_if(amostras.cbegin(), amostras.cend(), [&](const auto& a) { return a.ns >= inicio; });
    auto a1 = std::find_if(amostras.crbegin(), amostras.crend(), [&](const auto& a) { return a.ns <= fim; });
    if (a0 == amostras.cend() || a1 == amostras.crend() || a1->ns - a0->ns < 1000000000) {
        // Too short to measure apart: the whole run.
        a0 = amostras.cbegin();
        a1 = amostras.crbegin();
    }
    const ServidorMedido::Amostra antes = *a0;
    const ServidorMedido::Amostra depois = *a1;
    for (const auto& estacao : emProcesso)
        for (const EstacaoEmProcesso::Caixa& c : estacao->caixas())
            r.caixas += c.respondidaNs > antes.ns && c.respondidaNs <= depois.ns;
    r.segundos = double(depois.ns - antes.ns) / 1e9;
    const double caixas = std::max(1, r.caixas);
    r.caixasPorSegundo = r.caixas / r.segundos;
    r.cpuMsPorCaixa = (depois.segundosCpu - antes.segundosCpu) * 1000.0 / caixas;
    r.transacoesPorCaixa = double(depois.transacoes - antes.transacoes) / caixas;

    // Statements: the session's kind from all it ran; counted in the measured part.
    const QHash<qint64, QList<ServidorMedido::NoLog>> daExecucao =
        m_servidor->instrucoesNoLog(amostras.first().posicaoLog, amostras.last().posicaoLog);
    const QHash<qint64, QList<ServidorMedido::NoLog>> medidas =
        m_servidor->instrucoesNoLog(antes.posicaoLog, depois.posicaoLog);
    QList<double> lotes;
    QMap<QString, QMap<QString, int>> sessoes;   // station -> kind -> sessions
    for (auto s = daExecucao.begin(); s != daExecucao.end(); ++s) {
        const QString papel = papelDaSessao(s.value());
        ++sessoes[estacaoDaSessao.value(s.key(), QStringLiteral("?"))][papel];
        const double n = double(medidas.value(s.key()).size()) / caixas;
        if (papel == u"cycle")
            lotes += loteSeguradoMs(medidas.value(s.key()));
        r.instrucoesPorPapel[papel] += n;
        r.instrucoesPorCaixa += n;
    }
    for (auto e = sessoes.begin(); e != sessoes.end(); ++e)
        for (auto p = e.value().begin(); e.key() != u"?" && p != e.value().end(); ++p)
            r.sessoesPorPapel[p.key()] = std::max(r.sessoesPorPapel.value(p.key()), p.value());
    if (!lotes.isEmpty())
        r.loteSeguradoMs = bench::percentil(lotes, 0.5);
    for (int n : conexoesMaximas)
        r.conexoesPorEstacao = std::max(r.conexoesPorEstacao, n);
    // Sessions too short for any reading (a station's first look at the database) name no station.
    const QMap<QString, int> semEstacao = sessoes.value(QStringLiteral("?"));
    for (auto p = semEstacao.begin(); p != semEstacao.end(); ++p)
        qInfo("sessions of no known station: %d of kind %s", p.value(), qPrintable(p.key()));

    // The statements' own figures over the whole run.
    const QList<ServidorMedido::Instrucao> instrucoes = m_servidor->instrucoes();
    if (!instrucoes.isEmpty()) {
        const double todasCaixas = double(estacoes) * ritmo.caixas;
        r.gradeMsPorCaixa = r.esperaLoteMsPorCaixa = 0;
        for (const ServidorMedido::Instrucao& i : instrucoes) {
            if (i.texto.contains(QLatin1String("trunc(pa.data_criacao)"), Qt::CaseInsensitive))
                r.gradeMsPorCaixa += i.msTotal / todasCaixas;
            if (i.texto.contains(QLatin1String("lock table korva_pcp.lote_separacao"), Qt::CaseInsensitive))
                r.esperaLoteMsPorCaixa += i.msTotal / todasCaixas;
        }
        // Where the statements' time goes: planning (each statement comes as
        // text with its values, so it is planned every time) and execution,
        // the lot lock's waiting left out.
        double planejamento = 0, execucao = 0;
        for (const ServidorMedido::Instrucao& i : instrucoes) {
            planejamento += i.msPlanejamento / todasCaixas;
            if (!i.texto.contains(QLatin1String("lock table korva_pcp.lote_separacao"), Qt::CaseInsensitive))
                execucao += (i.msTotal - i.msPlanejamento) / todasCaixas;
        }
        qInfo("%d stations, %s: statements' planning %.2f ms a box, execution %.2f ms a box (lot lock waits left out)",
              estacoes, qPrintable(ritmo.nome), planejamento, execucao);
        qInfo("%d stations, %s: the server's costliest statements (ms a box, calls a box):", estacoes,
              qPrintable(ritmo.nome));
        for (const ServidorMedido::Instrucao& i : instrucoes.first(std::min<qsizetype>(8, instrucoes.size())))
            qInfo("  %7.3f ms %6.2f  %s", i.msTotal / todasCaixas, double(i.chamadas) / todasCaixas,
                  qPrintable(i.texto.simplified().left(110)));
    }

    // One BENCH line per figure.
    const QByteArray prefixo = "server_" + QByteArray::number(estacoes) + "_stations_" + ritmo.nome.toLatin1() + '_';
    const auto figura = [&](const char* nome, double valor, const char* unidade, bench::Alvo alvo = bench::Alvo::Nenhum,
                            double limite = 0) { return bench::relatar((prefixo + nome).constData(), valor, unidade, alvo, limite); };
    for (qsizetype i = 0; i < r.latencias.size(); ++i) {
        figura(("station_" + QByteArray::number(i + 1) + "_latency_p50").constData(), r.latencias[i].first, "ms");
        figura(("station_" + QByteArray::number(i + 1) + "_latency_p99").constData(), r.latencias[i].second, "ms");
    }
    figura("latency_p99_all", bench::percentil(todas, 0.99), "ms");
    figura("boxes_per_second", r.caixasPorSegundo, "boxes/s");
    figura("server_cpu_per_box", r.cpuMsPorCaixa, "ms");
    figura("transactions_per_box", r.transacoesPorCaixa, "transactions");
    figura("statements_per_box", r.instrucoesPorCaixa, "statements");
    for (auto p = r.instrucoesPorPapel.begin(); p != r.instrucoesPorPapel.end(); ++p)
        figura(("statements_per_box_" + p.key().toLatin1()).constData(), p.value(), "statements");
    figura("connections_per_station", r.conexoesPorEstacao, "connections");
    if (r.loteSeguradoMs >= 0)
        figura("lot_lock_held_median", r.loteSeguradoMs, "ms");
    if (r.gradeMsPorCaixa >= 0) {
        figura("grid_server_ms_per_box", r.gradeMsPorCaixa, "ms");
        figura("lot_lock_ms_per_box", r.esperaLoteMsPorCaixa, "ms");
    }
    return r;
}

void BenchServidor::escala()
{
    const QStringList paces = qEnvironmentVariable("KORVA_BENCH_PACES", QStringLiteral("line full")).split(u' ');
    QList<Ritmo> ritmos;
    if (paces.contains(QLatin1String("line")))
        ritmos << Ritmo{QStringLiteral("line_pace"), inteiroDoAmbiente("KORVA_BENCH_PACE_MS", 2000),
                        inteiroDoAmbiente("KORVA_BENCH_BOXES_PACE", 60)};
    if (paces.contains(QLatin1String("full")))
        ritmos << Ritmo{QStringLiteral("full_speed"), 0, inteiroDoAmbiente("KORVA_BENCH_BOXES_FULL", 200)};
    QVERIFY2(!ritmos.isEmpty(), "KORVA_BENCH_PACES names no pace (line, full)");
    QList<Resultado> resultados;
    bool ok = true;
    for (const int estacoes : estacoesDoAmbiente())
        for (const Ritmo& ritmo : ritmos) {
            QElapsedTimer duracao;
            duracao.start();
            try {
                resultados << medir(estacoes, ritmo);
            } catch (const std::exception& erro) {
                QFAIL(erro.what());
            }
            if (QTest::currentTestFailed())
                return;
            qInfo("%d stations, %s: %.0f s", estacoes, qPrintable(ritmo.nome), double(duracao.elapsed()) / 1000.0);
            const Resultado& r = resultados.last();
            if (ritmo.intervaloMs > 0 && estacoes == 8)
                ok &= bench::relatar("server_8_stations_line_pace_latency_p99_worst_station", r.p99Pior, "ms",
                                     bench::Alvo::MenorOuIgual, 50);
            // What one 2-core server carries when its processor is the limit.
            if (ritmo.intervaloMs == 0 && r.cpuMsPorCaixa > 0)
                bench::relatar(("server_" + QByteArray::number(estacoes) + "_stations_full_speed_2_core_server_boxes_per_second")
                                   .constData(),
                               2000.0 / r.cpuMsPorCaixa, "boxes/s");
        }
    imprimirTabela(resultados);
    QVERIFY(ok);
}

void BenchServidor::imprimirTabela(const QList<Resultado>& resultados)
{
    QString tabela = QStringLiteral(
        "\n| stations | pace | boxes | boxes/s | reply p50/p99 per station (ms) | server CPU per box (ms) | "
        "2-core server boxes/s | transactions per box | statements per box: all (cycle/labels/window/other) | "
        "connections per station (sessions: cycle/labels/window/other) | grid on the server (ms per box) | "
        "lot lock waited (ms per box) | lot lock held (ms, median) |\n|---|---|---|---|---|---|---|---|---|---|---|---|---|\n");
    for (const Resultado& r : resultados) {
        QStringList latencias;
        for (const auto& [p50, p99] : r.latencias)
            latencias << QStringLiteral("%1/%2").arg(p50, 0, 'f', 1).arg(p99, 0, 'f', 1);
        QStringList porPapel;
        QStringList sessoes;
        for (const QString& papel : kPapeis) {
            porPapel << QString::number(r.instrucoesPorPapel.value(papel), 'f', 1);
            sessoes << QString::number(r.sessoesPorPapel.value(papel));
        }
        const auto ouNada = [](double v) { return v < 0 ? QStringLiteral("-") : QString::number(v, 'f', 2); };
        tabela += QStringLiteral("| %1 | %2 | %3 | %4 | %5 | %6 | %7 | %8 | %9 (%10) | %11 (%12) | %13 | %14 | %15 |\n")
                      .arg(r.estacoes)
                      .arg(r.ritmo)
                      .arg(r.caixas)
                      .arg(r.caixasPorSegundo, 0, 'f', 1)
                      .arg(latencias.join(QStringLiteral(", ")))
                      .arg(r.cpuMsPorCaixa, 0, 'f', 2)
                      .arg(r.cpuMsPorCaixa > 0 ? 2000.0 / r.cpuMsPorCaixa : 0, 0, 'f', 0)
                      .arg(r.transacoesPorCaixa, 0, 'f', 1)
                      .arg(r.instrucoesPorCaixa, 0, 'f', 1)
                      .arg(porPapel.join(u'/'))
                      .arg(r.conexoesPorEstacao)
                      .arg(sessoes.join(u'/'))
                      .arg(ouNada(r.gradeMsPorCaixa))
                      .arg(ouNada(r.esperaLoteMsPorCaixa))
                      .arg(r.loteSeguradoMs < 0 ? QStringLiteral("-") : QString::number(r.loteSeguradoMs, 'f', 0));
    }
    std::printf("%s\n", qPrintable(tabela));
    std::fflush(stdout);
}

int main(int argc, char** argv)
{
    // The whole scale is one test function of many minutes: QtTest's own
    // watchdog would stop it at 5, also when run by hand.
    if (!qEnvironmentVariableIsSet("QTEST_FUNCTION_TIMEOUT"))
        qputenv("QTEST_FUNCTION_TIMEOUT", "3600000");
    QCoreApplication aplicacao(argc, argv);
    BenchServidor bench;
    return QTest::qExec(&bench, argc, argv);
}
#include "bench_servidor.moc"
