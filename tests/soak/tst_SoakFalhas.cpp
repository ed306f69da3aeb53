// A thousand boxes through a Veltrisca line while everything around the
// station fails at random: the controller's link drops under a box, the label
// printer stalls or refuses, another connection locks the database past the
// busy time-out, the station restarts every few seconds, and the station's
// process is killed and started again. The faults follow a seeded generator;
// the seed is printed, and KORVA_SOAK_SEED replays a run.
//
// Afterwards: every box message got exactly one reply at the controller and
// exactly one outcome record, and the reply is the one its record stands for
// (a process started after a kill reads the last text taken and its reply
// back from the line's latest record); no pre-label has two linked box rows;
// the database passes its integrity check; every box row has its record (a
// box's row and its record are committed together, so a kill between them
// leaves neither); once a last process has printed what the others left,
// every registered box has its label (its number in the label's bar code),
// none is printed for a box not registered, and a box has two only where a
// kill fell between the printer taking its label and the label's row being
// deleted (at most one per kill). Tolerated, counted and printed: boxes
// answered with the failure of a run (the database locked past the busy
// time-out), and those duplicate labels.
#include "PortaFixa.h"
#include "BancoTeste.h"
#include "ControladorVeltrisca.h"
#include "ImpressoraComFalhas.h"
#include "StandIn.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <cstdio>

namespace {

constexpr qint64 kPrimeira = 200001;
// The station's connections wait this long for a lock (the stand-in's busy time-out).
constexpr int kEsperaTravaMs = 10000;

} // namespace

class TestSoakFalhas : public QObject {
    Q_OBJECT
private slots:
    void milCaixasComFalhas();

private:
    void iniciarEstacao();
    void matarEstacao();

    QString m_pastaBanco;
    QTemporaryDir m_temp;
    QProcess* m_estacao = nullptr;
    int m_processos = 0;
};

void TestSoakFalhas::iniciarEstacao()
{
    m_estacao = new QProcess(this);
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.insert(QStringLiteral("TMPDIR"), m_temp.path());
    ambiente.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    ambiente.insert(QStringLiteral("KORVA_STATION_RESTART_MS"), QStringLiteral("3000"));
    m_estacao->setProcessEnvironment(ambiente);
    const QString saida = m_temp.filePath(QStringLiteral("station-host-%1.log").arg(++m_processos));
    m_estacao->setStandardOutputFile(saida);
    m_estacao->setStandardErrorFile(saida, QIODevice::Append);
    m_estacao->start(QStringLiteral(STATION_HOST), {QStringLiteral("--database"), m_pastaBanco, QStringLiteral("--modeless"),
                                                    QStringLiteral("--line"), QStringLiteral("3"), QStringLiteral("--start")});
    QVERIFY(m_estacao->waitForStarted(10000));
}

void TestSoakFalhas::matarEstacao()
{
    m_estacao->kill();
    m_estacao->waitForFinished(10000);
    m_estacao->deleteLater();
    m_estacao = nullptr;
}

void TestSoakFalhas::milCaixasComFalhas()
{
    const int kCaixas = qEnvironmentVariableIntValue("KORVA_SOAK_BOXES") > 0
                            ? qEnvironmentVariableIntValue("KORVA_SOAK_BOXES")
                            : 1000;
    bool semente_dada = false;
    const quint32 semente = quint32(qEnvironmentVariable("KORVA_SOAK_SEED").toULong(&semente_dada));
    const quint32 usada = semente_dada ? semente : QRandomGenerator::system()->generate();
    std::printf("SOAK seed=%u (replay with KORVA_SOAK_SEED=%u)\n", usada, usada);
    std::fflush(stdout);
    QRandomGenerator sorte(usada);

    BancoTeste banco;
    m_pastaBanco = QFileInfo(banco.conexaoHost().databaseName()).absolutePath();
    QVERIFY(platform::standin::exists(m_pastaBanco));
    // Mid-morning of a production day, whenever the test runs.
    {
        QSqlDatabase conexao = banco.conexaoHost();
        platform::standin::pinClock(conexao, QDateTime(QDate::currentDate(), QTime(10, 0)));
    }
    ImpressoraComFalhas impressora(m_temp.path());
    const quint16 porta = portaFixaLivre();
    banco.sql(QStringLiteral("UPDATE KORVA_PCP.PARAMETRO_BALANCA SET PORTA_IMPRESSORA_1 = ?"), {impressora.porta()});
    banco.sql(QStringLiteral("UPDATE KORVA_PCP.LINHA_PRODUCAO SET PORT_AUTOMATIZACAO = ? WHERE ID_LINHA_PRODUCAO = 3"),
              {int(porta)});
    banco.sql(QStringLiteral("UPDATE KORVA_PCP.ITEM_TABELA_PCP SET QUANTIDADE_PRODUZIR = 1000000"));
    banco.criarPreEtiquetas(kPrimeira, kCaixas, 3);
    const qint64 ultimoRegistro =
        banco.sql(QStringLiteral("SELECT COALESCE(MAX(ID_PRODUCAO_AUTOMATICA), 0) FROM KORVA_PCP.PRODUCAO_AUTOMATICA"))
            .value(0).value(0).toLongLong();
    const qint64 ultimoLote =
        banco.sql(QStringLiteral("SELECT COALESCE(MAX(ID_LOTE_ENTRADA), 0) FROM KORVA_PCP.LOTE_ENTRADA")).value(0).value(0).toLongLong();

    // Another program's connection, which locks the records' schema at times.
    const QString nomeTrava = QStringLiteral("soak-trava");
    {
        QSqlDatabase trava = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nomeTrava);
        trava.setDatabaseName(QDir(m_pastaBanco).filePath(QStringLiteral("KORVA_PCP.sqlite")));
        trava.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=2000"));
        QVERIFY(trava.open());
    }

    QStringList mensagens;
    for (int i = 0; i < kCaixas; ++i)
        mensagens << QStringLiteral("000100101%1").arg(kPrimeira + i, 10, 10, QLatin1Char('0')) + QStringLiteral("11D01%20150g");

    ControladorVeltrisca controlador;
    controlador.definirEstacao(QStringLiteral("127.0.0.1"), porta);
    controlador.definirTerminador("\r\n");
    // Long enough for a box that waits out a lock, a kill and a start.
    controlador.definirTempoResposta(120000);
    controlador.definirIntervaloReconexao(100);
    controlador.definirReenvio(true);
    controlador.adicionarMensagens(mensagens);

    // What the controller saw, per message number (1-based).
    QHash<int, QStringList> respostas;
    int pendente = 0;   // the message sent and not yet answered
    int semRespostaNaQueda = 0;   // kills while a message was unanswered
    struct Contagem {
        int quedasLink = 0, mortes = 0, travas = 0, travasFalhas = 0, paradasImpressora = 0, recusasImpressora = 0;
    } falhas;

    connect(&controlador, &ControladorVeltrisca::mensagemEnviada, this, [&](int numero, const QString&) {
        pendente = numero;
        // The link fails under this box, before or after the station took it.
        if (sorte.bounded(100) < 2) {
            ++falhas.quedasLink;
            QTimer::singleShot(int(sorte.bounded(40)), &controlador, [&controlador] { controlador.derrubarConexao(); });
        }
    });
    connect(&controlador, &ControladorVeltrisca::respostaRecebida, this, [&](int numero, const QString& resposta) {
        respostas[numero] << resposta;
        if (pendente == numero)
            pendente = 0;
    });
    QSignalSpy fim(&controlador, &ControladorVeltrisca::terminado);

    iniciarEstacao();
    QElapsedTimer relogio, desdeMorte;
    relogio.start();
    desdeMorte.start();
    bool travada = false, impressoraParada = false, impressoraRecusando = false;

    // One draw a second decides the next fault.
    QTimer falhador;
    falhador.setInterval(1000);
    connect(&falhador, &QTimer::timeout, this, [&] {
        const quint32 sorteio = sorte.bounded(1000);
        if (desdeMorte.elapsed() > 6000 && sorteio < 120) {
            if (pendente)
                ++semRespostaNaQueda;
            ++falhas.mortes;
            matarEstacao();
            iniciarEstacao();
            desdeMorte.restart();
        } else if (!travada && sorteio >= 120 && sorteio < 160) {
            QSqlQuery inicio(QSqlDatabase::database(nomeTrava, false));
            if (!inicio.exec(QStringLiteral("BEGIN EXCLUSIVE"))) {
                ++falhas.travasFalhas;
                return;
            }
            ++falhas.travas;
            travada = true;
            QTimer::singleShot(kEsperaTravaMs + 1000 + int(sorte.bounded(2000)), this, [&] {
                QSqlQuery(QSqlDatabase::database(nomeTrava, false)).exec(QStringLiteral("COMMIT"));
                travada = false;
            });
        } else if (!impressoraParada && sorteio >= 160 && sorteio < 220) {
            ++falhas.paradasImpressora;
            impressoraParada = true;
            impressora.parar(true);
            QTimer::singleShot(1000 + int(sorte.bounded(3000)), this, [&] {
                impressora.parar(false);
                impressoraParada = false;
            });
        } else if (!impressoraRecusando && sorteio >= 220 && sorteio < 250) {
            ++falhas.recusasImpressora;
            impressoraRecusando = true;
            impressora.recusar(true);
            QTimer::singleShot(1000 + int(sorte.bounded(2000)), this, [&] {
                impressora.recusar(false);
                impressoraRecusando = false;
            });
        }
    });
    falhador.start();
    controlador.iniciar();
    QVERIFY(fim.wait(1500000));
    falhador.stop();
    const double segundos = relogio.elapsed() / 1000.0;
    matarEstacao();
    if (travada)
        QSqlQuery(QSqlDatabase::database(nomeTrava, false)).exec(QStringLiteral("COMMIT"));
    impressora.parar(false);
    impressora.recusar(false);
    // A last process, with the printer well, prints what the others left.
    const int pendentesNoFim =
        banco.sql(QStringLiteral("SELECT COUNT(*) FROM KORVA_PCP.ETIQUETA_PENDENTE")).value(0).value(0).toInt();
    iniciarEstacao();
    QTRY_VERIFY_WITH_TIMEOUT(
        banco.sql(QStringLiteral("SELECT COUNT(*) FROM KORVA_PCP.ETIQUETA_PENDENTE")).value(0).value(0).toInt() == 0, 120000);
    matarEstacao();

    // Every message one reply, none twice.
    QCOMPARE(controlador.resumo().semResposta, 0);
    QCOMPARE(int(respostas.size()), kCaixas);
    for (auto it = respostas.cbegin(); it != respostas.cend(); ++it)
        QVERIFY2(it.value().size() == 1, qPrintable(QStringLiteral("%1: %2").arg(it.key()).arg(it.value().join(u'|'))));

    // Every message its outcome records, by the text the station recorded.
    QHash<QString, QStringList> desfechos;
    for (const QVariantList& l :
         banco.sql(QStringLiteral("SELECT STRING_PLC, MENSAGEM_ERRO FROM KORVA_PCP.PRODUCAO_AUTOMATICA "
                                  "WHERE ID_PRODUCAO_AUTOMATICA > ? ORDER BY ID_PRODUCAO_AUTOMATICA"),
                   {ultimoRegistro}))
        desfechos[l.at(0).toString()] << l.at(1).toString();
    int registradas = 0, falhasDaExecucao = 0, dobradas = 0, semRegistro = 0;
    for (int i = 0; i < kCaixas; ++i) {
        const int numero = i + 1;
        const QStringList& d = desfechos.value(mensagens.at(i));
        const QString contexto = QStringLiteral("message %1 (%2): records [%3], reply [%4]")
                                     .arg(numero)
                                     .arg(mensagens.at(i), d.join(u'|'), respostas.value(numero).join(u'|'));
        if (d.size() != 1) {
            ++(d.isEmpty() ? semRegistro : dobradas);
            std::printf("SOAK not exactly one record: %s\n", qPrintable(contexto));
            continue;
        }
        const QString resposta = respostas.value(numero).value(0);
        if (d.first() == QStringLiteral("Gerado Lote Entrada")) {
            QVERIFY2(resposta == QStringLiteral("200: Transação OK"), qPrintable(contexto));
            ++registradas;
            continue;
        }
        // The only other outcome here: the run failed on the box (the
        // database locked past the busy time-out), and the controller's
        // resend was answered with that failure.
        QVERIFY2(d.first().startsWith(QStringLiteral("ERROR_9999")), qPrintable(contexto));
        QVERIFY2(resposta == QStringLiteral("400: ") + d.first(), qPrintable(contexto));
        ++falhasDaExecucao;
        std::printf("SOAK answered with the run's failure: %s\n", qPrintable(contexto));
    }
    std::fflush(stdout);
    QCOMPARE(dobradas, 0);
    QCOMPARE(semRegistro, 0);
    // No record of a text that was never sent.
    for (auto it = desfechos.cbegin(); it != desfechos.cend(); ++it)
        QVERIFY2(mensagens.contains(it.key()) || it.key().isEmpty(), qPrintable(it.key()));

    // No pre-label with two box rows; no box row without its record.
    QCOMPARE(banco.sql(QStringLiteral("SELECT COUNT(*) FROM (SELECT ID_PRE_ETIQUETA FROM KORVA_PCP.PRODUCAO_AUTOMATICA "
                                      "WHERE ID_LOTE_ENTRADA IS NOT NULL GROUP BY ID_PRE_ETIQUETA "
                                      "HAVING COUNT(DISTINCT ID_LOTE_ENTRADA) > 1)"))
                 .value(0).value(0).toInt(),
             0);
    const int caixasSemRegistro =
        banco.sql(QStringLiteral("SELECT COUNT(*) FROM KORVA_PCP.LOTE_ENTRADA le WHERE le.ID_LOTE_ENTRADA > ? AND NOT EXISTS "
                                 "(SELECT 1 FROM KORVA_PCP.PRODUCAO_AUTOMATICA pa WHERE pa.ID_LOTE_ENTRADA = le.ID_LOTE_ENTRADA)"),
                  {ultimoLote})
            .value(0).value(0).toInt();

    // Every registered box its label; a second one only where a kill fell
    // between the print and the row's delete.
    QHash<QString, int> impressas;
    for (const QString& numero : impressora.caixas())
        ++impressas[numero];
    int semEtiqueta = 0, etiquetasDuplicadas = 0, caixasRegistradas = 0;
    for (const QVariantList& l : banco.sql(QStringLiteral("SELECT NUMERO_CAIXA FROM KORVA_PCP.LOTE_ENTRADA WHERE ID_LOTE_ENTRADA > ?"),
                                           {ultimoLote})) {
        ++caixasRegistradas;
        const int n = impressas.take(l.value(0).toString());
        if (n == 0) {
            ++semEtiqueta;
            std::printf("SOAK box without label: %s\n", qPrintable(l.value(0).toString()));
        }
        etiquetasDuplicadas += qMax(0, n - 1);
    }
    for (auto it = impressas.cbegin(); it != impressas.cend(); ++it)
        std::printf("SOAK label of no registered box: %s (%d)\n", qPrintable(it.key()), it.value());

    const QList<QVariantList> integridade = banco.sql(QStringLiteral("PRAGMA integrity_check"));
    QCOMPARE(integridade.size(), 1);
    QCOMPARE(integridade.first().first().toString(), QStringLiteral("ok"));

    std::printf("SOAK seed=%u boxes=%d seconds=%.1f station_processes=%d kills=%d link_drops=%d db_locks=%d "
                "db_locks_not_taken=%d printer_stalls=%d printer_refusals=%d labels_read=%d "
                "kills_with_box_unanswered=%d registered=%d answered_with_run_failure=%d doubled=%d "
                "box_rows_without_record=%d labels_pending_after_last_kill=%d boxes_without_label=%d "
                "duplicate_labels=%d labels_of_no_box=%d\n",
                usada, kCaixas, segundos, m_processos, falhas.mortes, falhas.quedasLink, falhas.travas,
                falhas.travasFalhas, falhas.paradasImpressora, falhas.recusasImpressora, impressora.etiquetas(),
                semRespostaNaQueda, registradas, falhasDaExecucao, dobradas, caixasSemRegistro, pendentesNoFim,
                semEtiqueta, etiquetasDuplicadas, int(impressas.size()));
    std::fflush(stdout);
    QSqlDatabase::removeDatabase(nomeTrava);
    QCOMPARE(caixasSemRegistro, 0);
    QCOMPARE(semEtiqueta, 0);
    QCOMPARE(int(impressas.size()), 0);
    QVERIFY2(etiquetasDuplicadas <= falhas.mortes, qPrintable(QString::number(etiquetasDuplicadas)));
    QCOMPARE(impressora.etiquetas(), caixasRegistradas + etiquetasDuplicadas);
}

QTEST_GUILESS_MAIN(TestSoakFalhas)
#include "tst_SoakFalhas.moc"
