// The database server goes away under running stations and comes back: the
// stations, set to start again by themselves after a failure, stop saying
// why, resume without anyone touching them once the server is back, and
// every box message their controllers sent gets exactly one station record
// and one reply. The test stops and starts a private server of its own (the
// other server tests share theirs). Prints how long each station took to
// answer again after each start of the server.
#include "BancoTeste.h"
#include "LinhasVeltrisca.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

using namespace linhas_veltrisca;

// What a station-host says when its run ends on a failure of the station.
const QString kRunInterrompido = QStringLiteral("Execução da estação interrompida:");

// One line's station and its controller; the controller's output is read as it comes.
struct Linha : LinhaVeltrisca {
    explicit Linha(const LinhaVeltrisca& linha) : LinhaVeltrisca(linha) {}
    std::unique_ptr<QProcess> host;
    std::unique_ptr<QProcess> controlador;
    QString arquivoHost;                // station-host's output
    QByteArray pendente;
    QStringList saida;                  // the controller's lines
    QHash<int, QStringList> respostas;  // box number -> its replies
    QList<qint64> instantes;            // when each reply came (ms of the run's clock)
    int semResposta = 0;
    qint64 ultimoRegistroAntes = 0;     // the records before the run go up to this id
    qint64 caixasAntes = 0;             // the line's box rows before the run

    QString saidaHost() const
    {
        QFile arquivo(arquivoHost);
        arquivo.open(QIODevice::ReadOnly);
        return QString::fromUtf8(arquivo.readAll());
    }
    // For a failure: the ends of the station's and the controller's output,
    // line by line (a test message is cut short), and how the station ended.
    void relatar() const
    {
        qWarning("--- %s, station-host:", qPrintable(estacao));
        const QStringList linhasHost = saidaHost().split(u'\n');
        for (const QString& linha : linhasHost.mid(qMax(0, int(linhasHost.size()) - 60)))
            qWarning("%s", qPrintable(linha));
        if (host && host->state() == QProcess::NotRunning)
            qWarning("--- %s, station-host ended: exit %d%s", qPrintable(estacao), host->exitCode(),
                     host->exitStatus() == QProcess::CrashExit ? " (crashed)" : "");
        qWarning("--- %s, controller:", qPrintable(estacao));
        for (const QString& linha : saida.mid(qMax(0, int(saida.size()) - 15)))
            qWarning("%s", qPrintable(linha));
    }
};

// Fails the test function, with the line's output, unless `condicao` holds.
#define VERIFICAR_LINHA(condicao, linha)                                                         \
    do {                                                                                         \
        if (!(condicao)) {                                                                       \
            (linha).relatar();                                                                   \
            QFAIL(qPrintable((linha).estacao + QStringLiteral(": ") + QLatin1String(#condicao))); \
        }                                                                                        \
    } while (false)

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
    void caixaDesfeitaNoCommitGravadaUmaVez();

private:
    // scripts/postgres-cluster.sh on the test's server, waited for while the
    // controllers' output keeps being read; false with its output in `erro`.
    bool servidor(const QString& comando, QString& erro);

    // Stations of the first `estacoes` demo lines, set to start again after a
    // failure, each fed `caixas` box messages by its controller at a line's pace.
    void iniciarEstacoes(BancoTeste& banco, const QTemporaryDir& pasta, int estacoes, int caixas);
    // Waits for the controllers' and the station-hosts' ends.
    void aguardarFim();
    // Every box message got one reply, a registered box's, and exactly one
    // station record; the stations said why they stopped (at least
    // `paradas` times each), naming the database, and opened no error window.
    void verificarRegistros(const QString& nomeBanco, int caixas, int paradas);

    // Statements of the server's administrator on the test's database.
    void comoAdministrador(const QString& nomeBanco, const QStringList& comandos);

    QString m_pastaServidor;
    std::vector<Linha> m_linhas;
    QElapsedTimer m_relogio;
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
    m_linhas.clear();
    QString erro;
    if (!m_pastaServidor.isEmpty() && !servidor(QStringLiteral("remove"), erro))
        qWarning("%s", qPrintable(erro));
}

void TestQuedaServidor::comoAdministrador(const QString& nomeBanco, const QStringList& comandos)
{
    const QString nome = QStringLiteral("administrador");
    const auto fim = qScopeGuard([&] { QSqlDatabase::removeDatabase(nome); });
    QSqlDatabase conexao = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), nome);
    conexao.setHostName(m_pastaServidor);
    conexao.setDatabaseName(nomeBanco);
    conexao.setUserName(QStringLiteral("korva"));
    QVERIFY2(conexao.open(), qPrintable(conexao.lastError().text()));
    for (const QString& comando : comandos) {
        QSqlQuery consulta(conexao);
        QVERIFY2(consulta.exec(comando), qPrintable(consulta.lastError().text()));
    }
}

void TestQuedaServidor::iniciarEstacoes(BancoTeste& banco, const QTemporaryDir& pasta, int estacoes, int caixas)
{
    m_linhas.clear();
    prepararPedidos(banco);
    for (const LinhaVeltrisca& linha : linhasDemo()) {
        if (int(m_linhas.size()) == estacoes)
            break;
        m_linhas.emplace_back(linha);
        prepararLinha(banco, linha, pasta.filePath(linha.estacao + QStringLiteral(".zpl")), caixas);
    }
    for (Linha& linha : m_linhas) {
        linha.ultimoRegistroAntes =
            banco.sql(QStringLiteral("SELECT COALESCE(MAX(ID_PRODUCAO_AUTOMATICA), 0) FROM KORVA_PCP.PRODUCAO_AUTOMATICA"))
                .value(0).value(0).toLongLong();
        linha.caixasAntes =
            banco.sql(QStringLiteral("SELECT COUNT(*) FROM KORVA_PCP.LOTE_ENTRADA WHERE ID_LINHA_PRODUCAO = ?"), {linha.id})
                .value(0).value(0).toLongLong();
    }
    const QString implantacao = pasta.filePath(QStringLiteral("deployment.ini"));
    {
        QFile arquivo(implantacao);
        QVERIFY(arquivo.open(QIODevice::WriteOnly));
        arquivo.write("[station]\nrestart_after_failure = true\n");
    }
    const QProcessEnvironment ambiente = ambienteHost(implantacao);

    m_relogio.start();
    for (Linha& linha : m_linhas) {
        linha.arquivoHost = pasta.filePath(linha.estacao + QStringLiteral(".log"));
        linha.host = std::make_unique<QProcess>();
        linha.host->setProcessEnvironment(ambiente);
        linha.host->setProcessChannelMode(QProcess::MergedChannels);
        linha.host->setStandardOutputFile(linha.arquivoHost);
        linha.host->start(QStringLiteral(STATION_HOST_PATH), argumentosHost(banco, linha, caixas));
        linha.controlador = std::make_unique<QProcess>();
        connect(linha.controlador.get(), &QProcess::readyReadStandardOutput, this, [&linha, this] {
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
                linha.instantes << m_relogio.elapsed();
            }
        });
        // A message whose connection the station closed under it goes again;
        // a reply may take as long as the server is away.
        linha.controlador->start(QStringLiteral(VELTRISCA_CONTROLLER_PATH),
                                 argumentosControlador(linha, caixas,
                                                       {QStringLiteral("--resend"), QStringLiteral("--interval-ms"),
                                                        QStringLiteral("40"), QStringLiteral("--reply-timeout-ms"),
                                                        QStringLiteral("60000")}));
    }
}

void TestQuedaServidor::aguardarFim()
{
    for (Linha& linha : m_linhas) {
        VERIFICAR_LINHA(QTest::qWaitFor([&] { return linha.controlador->state() == QProcess::NotRunning; }, 150000),
                        linha);
        VERIFICAR_LINHA(linha.host->state() == QProcess::NotRunning || linha.host->waitForFinished(60000), linha);
        VERIFICAR_LINHA(linha.host->exitStatus() == QProcess::NormalExit && linha.host->exitCode() == 0
                            && linha.saidaHost().contains(QLatin1String("LibExit done")),
                        linha);
    }
}

void TestQuedaServidor::verificarRegistros(const QString& nomeBanco, int caixas, int paradas)
{
    // The test's own connections may have gone with the server: the checks
    // read on a new one.
    const QString nomeVerificacao = QStringLiteral("verificacao");
    const auto semVerificacao = qScopeGuard([&] { QSqlDatabase::removeDatabase(nomeVerificacao); });
    QSqlDatabase verificacao = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), nomeVerificacao);
    verificacao.setHostName(m_pastaServidor);
    verificacao.setDatabaseName(nomeBanco);
    verificacao.setUserName(QStringLiteral("korva"));
    QVERIFY2(verificacao.open(), qPrintable(verificacao.lastError().text()));
    const auto consultar = [&](const QString& sql, const QVariantList& valores) {
        QSqlQuery consulta(verificacao);
        consulta.prepare(sql);
        for (const QVariant& valor : valores)
            consulta.addBindValue(valor);
        consulta.exec();
        return consulta;
    };
    const auto contar = [&](const QString& sql, const QVariantList& valores) {
        QSqlQuery consulta = consultar(sql, valores);
        return consulta.next() ? consulta.value(0).toLongLong() : -1;
    };

    for (const Linha& linha : m_linhas) {
        // Every box message got one reply, a registered box's, and no
        // message was given up.
        VERIFICAR_LINHA(linha.semResposta == 0, linha);
        for (int caixa = 1; caixa <= caixas; ++caixa) {
            const QStringList respostas = linha.respostas.value(caixa);
            if (respostas.size() != 1 || !respostas.first().startsWith(u"200")) {
                linha.relatar();
                QFAIL(qPrintable(QStringLiteral("%1, box %2: %3 replies (%4)")
                                     .arg(linha.estacao)
                                     .arg(caixa)
                                     .arg(respostas.size())
                                     .arg(respostas.join(QStringLiteral(" | ")))));
            }
        }
        // ... and exactly one station record, its box registered once: none
        // missing, none doubled, no record of a failure beside it.
        QCOMPARE(contar(QStringLiteral("SELECT COUNT(DISTINCT ID_PRE_ETIQUETA) FROM KORVA_PCP.PRODUCAO_AUTOMATICA "
                                       "WHERE ID_PRE_ETIQUETA BETWEEN ? AND ?"),
                        {linha.primeiraPreEtiqueta, linha.primeiraPreEtiqueta + caixas - 1}),
                 qint64(caixas));
        const qint64 registros = contar(QStringLiteral("SELECT COUNT(*) FROM KORVA_PCP.PRODUCAO_AUTOMATICA "
                                                       "WHERE ID_LINHA_PRODUCAO = ? AND ID_PRODUCAO_AUTOMATICA > ?"),
                                        {linha.id, linha.ultimoRegistroAntes});
        if (registros != caixas) {
            QSqlQuery outros = consultar(QStringLiteral("SELECT ID_PRE_ETIQUETA, STRING_PLC, MENSAGEM_ERRO "
                                                        "FROM KORVA_PCP.PRODUCAO_AUTOMATICA WHERE ID_LINHA_PRODUCAO = ? "
                                                        "AND ID_PRODUCAO_AUTOMATICA > ? "
                                                        "AND MENSAGEM_ERRO <> 'Gerado Lote Entrada'"),
                                         {linha.id, linha.ultimoRegistroAntes});
            QStringList texto;
            while (outros.next())
                texto << QStringLiteral("%1 | %2 | %3").arg(outros.value(0).toString(), outros.value(1).toString(),
                                                           outros.value(2).toString());
            QFAIL(qPrintable(QStringLiteral("%1: %2 records, those of no registered box:\n%3")
                                 .arg(linha.estacao)
                                 .arg(registros)
                                 .arg(texto.join(u'\n'))));
        }
        QCOMPARE(contar(QStringLiteral("SELECT COUNT(*) FROM KORVA_PCP.LOTE_ENTRADA WHERE ID_LINHA_PRODUCAO = ?"), {linha.id})
                     - linha.caixasAntes,
                 qint64(caixas));
        // The station said why it stopped, naming the database.
        const QString saida = linha.saidaHost();
        const QStringList motivos = saida.split(u'\n').filter(kRunInterrompido);
        VERIFICAR_LINHA(motivos.size() >= paradas, linha);
        for (const QString& motivo : motivos)
            QVERIFY2(motivo.contains(QLatin1String("banco de dados"), Qt::CaseInsensitive), qPrintable(motivo));
        // No error window waited for someone to close it (the error window
        // logs when it cannot translate its text, or is still open).
        VERIFICAR_LINHA(!saida.contains(QLatin1String("Falha ao apresentar o erro"))
                            && !saida.contains(QLatin1String("Erro durante a apresentação de outro erro")),
                        linha);
        qInfo("%s: %d boxes answered, %d station stops logged", qPrintable(linha.estacao), int(linha.respostas.size()),
              int(motivos.size()));
    }
}

void TestQuedaServidor::estacoesRetomamAposQuedasDoServidor()
{
    constexpr int kCaixas = 150;
    constexpr int kQuedas = 2;
    constexpr int kServidorParadoMs = 3000;
    BancoTeste banco;
    QVERIFY(banco.noServidor());
    QTemporaryDir pasta;
    iniciarEstacoes(banco, pasta, 2, kCaixas);
    if (QTest::currentTestFailed())
        return;

    // The server goes away while both lines run, and comes back.
    QList<double> retomadasMs;
    for (int queda = 1; queda <= kQuedas; ++queda) {
        const int antes = queda * kCaixas / (kQuedas + 2);
        for (const Linha& linha : m_linhas)
            VERIFICAR_LINHA(QTest::qWaitFor([&] { return linha.instantes.size() >= antes; }, 60000), linha);
        QString erro;
        QVERIFY2(servidor(QStringLiteral("stop"), erro), qPrintable(erro));
        QTest::qWait(kServidorParadoMs);
        QVERIFY2(servidor(QStringLiteral("start"), erro), qPrintable(erro));
        const qint64 volta = m_relogio.elapsed();
        // Each station answers its line again, unattended.
        for (const Linha& linha : m_linhas) {
            const auto respondeu = [&] { return !linha.instantes.isEmpty() && linha.instantes.last() >= volta; };
            VERIFICAR_LINHA(QTest::qWaitFor(respondeu, 90000), linha);
            const qint64 primeira = *std::find_if(linha.instantes.begin(), linha.instantes.end(),
                                                  [&](qint64 instante) { return instante >= volta; });
            retomadasMs << double(primeira - volta);
            qInfo("server start %d: %s answered its line again after %lld ms", queda, qPrintable(linha.estacao),
                  primeira - volta);
        }
    }
    aguardarFim();
    if (QTest::currentTestFailed())
        return;
    verificarRegistros(banco.nomeBancoServidor(), kCaixas, kQuedas);
    qInfo("answering again after a server start: median %.0f ms, longest %.0f ms", mediana(retomadasMs),
          *std::max_element(retomadasMs.cbegin(), retomadasMs.cend()));
}

void TestQuedaServidor::caixaDesfeitaNoCommitGravadaUmaVez()
{
    // The server ends the station's session at the commit of box 3's unit,
    // once: the unit is rolled back, the station learns of it only as a lost
    // connection. The box is taken again and registered once, its reply one.
    constexpr int kCaixas = 6;
    BancoTeste banco;
    QVERIFY(banco.noServidor());
    const auto linha = linhasDemo().front();
    comoAdministrador(banco.nomeBancoServidor(),
                      {QStringLiteral("CREATE SEQUENCE public.queda_no_commit"),
                       QStringLiteral("GRANT SELECT ON SEQUENCE public.queda_no_commit TO PUBLIC"),
                       QStringLiteral("CREATE FUNCTION public.queda_no_commit() RETURNS trigger LANGUAGE plpgsql "
                                      "SECURITY DEFINER AS $$ BEGIN IF nextval('public.queda_no_commit') = 1 THEN "
                                      "PERFORM pg_terminate_backend(pg_backend_pid()); END IF; RETURN NULL; END $$"),
                       QStringLiteral("CREATE CONSTRAINT TRIGGER queda_no_commit AFTER INSERT ON korva_pcp.producao_automatica "
                                      "DEFERRABLE INITIALLY DEFERRED FOR EACH ROW WHEN (NEW.id_pre_etiqueta = %1) "
                                      "EXECUTE FUNCTION public.queda_no_commit()")
                           .arg(linha.primeiraPreEtiqueta + 2)});
    if (QTest::currentTestFailed())
        return;
    QTemporaryDir pasta;
    iniciarEstacoes(banco, pasta, 1, kCaixas);
    if (QTest::currentTestFailed())
        return;
    aguardarFim();
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(banco.sql(QStringLiteral("SELECT last_value FROM public.queda_no_commit")).value(0).value(0).toInt(), 2);
    verificarRegistros(banco.nomeBancoServidor(), kCaixas, 1);
}

QTEST_GUILESS_MAIN(TestQuedaServidor)
#include "tst_queda_servidor.moc"
