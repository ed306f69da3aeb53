// The labels of a Veltrisca station whose process is killed (kill -9) and
// started again on the same database. The station is station-host, a
// process of its own; the test is the controller and the label printer (a
// named pipe that can stall or be missing):
// - boxes registered while the printer takes nothing: their labels wait in
//   the database and the process started in its place prints each once, in
//   box order, before the line goes on;
// - a process killed while its printer takes labels: a box's label may be
//   printed again after the restart (the one the printer took just before
//   the kill), never lost, and labels still come out in box order.
#include "BancoTeste.h"
#include "EstacaoTeste.h"
#include "ImpressoraComFalhas.h"
#include "PortaFixa.h"
#include "StandIn.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QSet>
#include <QSettings>
#include <QSqlDatabase>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <algorithm>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace {

constexpr qint64 kPrimeira = 400001;
constexpr int kLinha = 3;
constexpr int kCaixas = 12;
const QString kTerminal = QStringLiteral("ESTACAO-DEMO");

QByteArray mensagemCaixa(qint64 preEtiqueta)
{
    return QStringLiteral("000100101%1").arg(preEtiqueta, 10, 10, QLatin1Char('0')).toLatin1() + "11D01%20150g\r\n";
}

// The printer stalled for sure: its reader may already wait in the port's
// open, which the stall does not reach; writers that open and close at once
// send it back to its check.
void pararDeVez(ImpressoraComFalhas& impressora)
{
    impressora.parar(true);
    const QByteArray porta = QFile::encodeName(impressora.porta());
    QElapsedTimer prazo;
    prazo.start();
    while (prazo.elapsed() < 300) {
        const int fd = ::open(porta.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0)
            ::close(fd);
        QThread::msleep(10);
    }
}

// A station-host process; killed and waited for when it goes, so that no
// station outlives its test.
class ProcessoEstacao {
public:
    ProcessoEstacao(const QString& pasta, const QString& pastaBanco, const QString& nome)
        : m_log(QDir(pasta).filePath(nome + QStringLiteral(".log")))
    {
        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        ambiente.insert(QStringLiteral("TMPDIR"), pasta);
        ambiente.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_processo.setProcessEnvironment(ambiente);
        m_processo.setStandardOutputFile(m_log);
        m_processo.setStandardErrorFile(m_log, QIODevice::Append);
        m_processo.start(QStringLiteral(STATION_HOST),
                         {QStringLiteral("--database"), pastaBanco, QStringLiteral("--station"), kTerminal,
                          QStringLiteral("--modeless"), QStringLiteral("--line"), QString::number(kLinha),
                          QStringLiteral("--start")});
    }
    ~ProcessoEstacao() { matar(); }
    ProcessoEstacao(const ProcessoEstacao&) = delete;
    ProcessoEstacao& operator=(const ProcessoEstacao&) = delete;

    bool vivo() const { return m_processo.state() != QProcess::NotRunning; }
    // kill -9, and the process reaped.
    bool matar()
    {
        if (!vivo())
            return true;
        m_processo.kill();
        return m_processo.waitForFinished(10000);
    }
    QString log() const { return m_log; }

private:
    QString m_log;
    QProcess m_processo;
};

} // namespace

class TestEtiquetasAposQueda : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void etiquetasRetidasImpressasAposQueda_data();
    void etiquetasRetidasImpressasAposQueda();
    void quedaDuranteImpressao_data();
    void quedaDuranteImpressao();

private:
    // Line kLinha of the stand-in at a port of the test's own, its labels to
    // the printer, pre-labels from kPrimeira, the port's deadline short so
    // that a failing printer is known at once.
    QString prepararLinha(BancoTeste& banco, const ImpressoraComFalhas& impressora, int preEtiquetas);
    // A controller connected to the station, tried again while it starts.
    std::unique_ptr<Controlador> conectar(const ProcessoEstacao& estacao);
    // The box numbers of the boxes registered from kPrimeira, in record order.
    QStringList caixasRegistradas(BancoTeste& banco);
    int etiquetasNaTabela(BancoTeste& banco);
    // Nothing listens on the line's port any more.
    bool portaLivre();

    std::unique_ptr<QTemporaryDir> m_pasta;
    quint16 m_porta = 0;
    QStringList m_logs;
};

void TestEtiquetasAposQueda::init()
{
    m_pasta = std::make_unique<QTemporaryDir>();
    QVERIFY(m_pasta->isValid());
    m_logs.clear();
}

void TestEtiquetasAposQueda::cleanup()
{
    // The stations' own words, when they are needed.
    if (QTest::currentTestFailed())
        for (const QString& log : std::as_const(m_logs)) {
            QFile arquivo(log);
            if (arquivo.open(QIODevice::ReadOnly))
                qInfo().noquote() << "----" << QFileInfo(log).fileName() << "----\n"
                                  << QString::fromUtf8(arquivo.readAll().right(6000));
        }
    m_pasta.reset();
}

QString TestEtiquetasAposQueda::prepararLinha(BancoTeste& banco, const ImpressoraComFalhas& impressora, int preEtiquetas)
{
    const QString pastaBanco = QFileInfo(banco.conexaoHost().databaseName()).absolutePath();
    [&] { QVERIFY(platform::standin::exists(pastaBanco)); }();
    {
        QSqlDatabase conexao = banco.conexaoHost();
        platform::standin::pinClock(conexao, QDateTime(QDate::currentDate(), QTime(10, 0)));
    }
    m_porta = portaFixaLivre();
    banco.sql(QStringLiteral("UPDATE KORVA_PCP.PARAMETRO_BALANCA SET PORTA_IMPRESSORA_1 = ?"), {impressora.porta()});
    banco.sql(QStringLiteral("UPDATE KORVA_PCP.LINHA_PRODUCAO SET PORT_AUTOMATIZACAO = ? WHERE ID_LINHA_PRODUCAO = ?"),
              {int(m_porta), kLinha});
    banco.sql(QStringLiteral("UPDATE KORVA_PCP.ITEM_TABELA_PCP SET QUANTIDADE_PRODUZIR = 1000000"));
    banco.criarPreEtiquetas(kPrimeira, preEtiquetas, kLinha);
    // The host reads the deployment file the test's database named.
    QSettings(qEnvironmentVariable("KORVA_STATION_SETTINGS"), QSettings::IniFormat)
        .setValue(QStringLiteral("station/printer_port_timeout_ms"), 500);
    return pastaBanco;
}

std::unique_ptr<Controlador> TestEtiquetasAposQueda::conectar(const ProcessoEstacao& estacao)
{
    if (!m_logs.contains(estacao.log()))
        m_logs << estacao.log();
    QElapsedTimer prazo;
    prazo.start();
    while (prazo.elapsed() < 60000 && estacao.vivo()) {
        auto controlador = std::make_unique<Controlador>();
        if (controlador->conectar(m_porta))
            return controlador;
        QTest::qWait(100);
    }
    return nullptr;
}

QStringList TestEtiquetasAposQueda::caixasRegistradas(BancoTeste& banco)
{
    QStringList numeros;
    for (const QVariantList& l : banco.sql(QStringLiteral("SELECT le.NUMERO_CAIXA FROM KORVA_PCP.PRODUCAO_AUTOMATICA pa "
                                                          "JOIN KORVA_PCP.LOTE_ENTRADA le ON le.ID_LOTE_ENTRADA = pa.ID_LOTE_ENTRADA "
                                                          "WHERE pa.ID_PRE_ETIQUETA >= ? ORDER BY pa.ID_PRODUCAO_AUTOMATICA"),
                                           {kPrimeira}))
        numeros << l.value(0).toString();
    return numeros;
}

int TestEtiquetasAposQueda::etiquetasNaTabela(BancoTeste& banco)
{
    return banco.sql(QStringLiteral("SELECT COUNT(*) FROM KORVA_PCP.ETIQUETA_PENDENTE WHERE NOME_TERMINAL = ?"), {kTerminal})
        .value(0)
        .value(0)
        .toInt();
}

bool TestEtiquetasAposQueda::portaLivre()
{
    QTcpSocket sonda;
    sonda.connectToHost(QHostAddress::LocalHost, m_porta);
    return !sonda.waitForConnected(2000);
}

void TestEtiquetasAposQueda::etiquetasRetidasImpressasAposQueda_data()
{
    QTest::addColumn<bool>("recusando");   // the port missing; else nobody reads it
    QTest::newRow("printer stalled") << false;
    QTest::newRow("printer off") << true;
}

void TestEtiquetasAposQueda::etiquetasRetidasImpressasAposQueda()
{
    QFETCH(bool, recusando);
    BancoTeste banco;
    if (banco.noServidor())
        QSKIP("station-host is given a stand-in database folder");
    ImpressoraComFalhas impressora(m_pasta->path());
    const QString pastaBanco = prepararLinha(banco, impressora, kCaixas + 1);
    if (recusando)
        impressora.recusar(true);
    else
        pararDeVez(impressora);

    // Every box registered and answered while the printer takes nothing.
    {
        ProcessoEstacao primeiro(m_pasta->path(), pastaBanco, QStringLiteral("primeiro"));
        std::unique_ptr<Controlador> controlador = conectar(primeiro);
        QVERIFY(controlador);
        for (int n = 0; n < kCaixas; ++n)
            QCOMPARE(controlador->enviarCaixa(mensagemCaixa(kPrimeira + n), kTransacaoOk, 20000), kTransacaoOk);
        QVERIFY(primeiro.matar());
    }
    QCOMPARE(impressora.etiquetas(), 0);
    const QStringList registradas = caixasRegistradas(banco);
    QCOMPARE(registradas.size(), kCaixas);
    QCOMPARE(QSet<QString>(registradas.begin(), registradas.end()).size(), kCaixas);
    QCOMPARE(etiquetasNaTabela(banco), kCaixas);

    // The printer back, the process started in its place prints them all,
    // once each, in box order.
    impressora.recusar(false);
    impressora.parar(false);
    ProcessoEstacao segundo(m_pasta->path(), pastaBanco, QStringLiteral("segundo"));
    m_logs << segundo.log();
    QElapsedTimer impressao;
    impressao.start();
    QTRY_VERIFY_WITH_TIMEOUT(impressora.etiquetas() >= kCaixas && etiquetasNaTabela(banco) == 0, 40000);
    qInfo("%d labels left by the killed process printed %lld ms after the restart", impressora.etiquetas(),
          impressao.elapsed());
    QCOMPARE(impressora.caixas(), registradas);

    // The line goes on: the next box's label follows them.
    std::unique_ptr<Controlador> controlador = conectar(segundo);
    QVERIFY(controlador);
    QCOMPARE(controlador->enviarCaixa(mensagemCaixa(kPrimeira + kCaixas), kTransacaoOk, 20000), kTransacaoOk);
    const QStringList todas = caixasRegistradas(banco);
    QCOMPARE(todas.size(), kCaixas + 1);
    QCOMPARE(todas.mid(0, kCaixas), registradas);
    QTRY_VERIFY_WITH_TIMEOUT(impressora.caixas().size() >= kCaixas + 1 && etiquetasNaTabela(banco) == 0, 20000);
    QCOMPARE(impressora.caixas(), todas);

    QVERIFY(segundo.matar());
    QVERIFY(portaLivre());
}

void TestEtiquetasAposQueda::quedaDuranteImpressao_data()
{
    QTest::addColumn<int>("caixasAntes");   // boxes the killed process answered
    QTest::newRow("killed after the first box") << 1;
    QTest::newRow("killed mid-run") << kCaixas / 2;
}

void TestEtiquetasAposQueda::quedaDuranteImpressao()
{
    QFETCH(int, caixasAntes);
    BancoTeste banco;
    if (banco.noServidor())
        QSKIP("station-host is given a stand-in database folder");
    ImpressoraComFalhas impressora(m_pasta->path());
    const QString pastaBanco = prepararLinha(banco, impressora, kCaixas);

    int impressasNaQueda = 0;
    int naTabelaNaQueda = 0;
    {
        ProcessoEstacao primeiro(m_pasta->path(), pastaBanco, QStringLiteral("primeiro"));
        std::unique_ptr<Controlador> controlador = conectar(primeiro);
        QVERIFY(controlador);
        for (int n = 0; n < caixasAntes; ++n)
            QCOMPARE(controlador->enviarCaixa(mensagemCaixa(kPrimeira + n), kTransacaoOk, 20000), kTransacaoOk);
        QVERIFY(primeiro.matar());
        impressasNaQueda = impressora.etiquetas();
        naTabelaNaQueda = etiquetasNaTabela(banco);
    }

    ProcessoEstacao segundo(m_pasta->path(), pastaBanco, QStringLiteral("segundo"));
    std::unique_ptr<Controlador> controlador = conectar(segundo);
    QVERIFY(controlador);
    for (int n = caixasAntes; n < kCaixas; ++n)
        QCOMPARE(controlador->enviarCaixa(mensagemCaixa(kPrimeira + n), kTransacaoOk, 20000), kTransacaoOk);
    const QStringList registradas = caixasRegistradas(banco);
    QCOMPARE(registradas.size(), kCaixas);
    QCOMPARE(QSet<QString>(registradas.begin(), registradas.end()).size(), kCaixas);

    auto todasImpressas = [&] {
        const QStringList impressas = impressora.caixas();
        return std::all_of(registradas.begin(), registradas.end(), [&](const QString& c) { return impressas.contains(c); });
    };
    QTRY_VERIFY_WITH_TIMEOUT(todasImpressas() && etiquetasNaTabela(banco) == 0, 40000);
    const QStringList impressas = impressora.caixas();
    QHash<QString, int> vezes;
    for (const QString& c : impressas)
        ++vezes[c];
    int repetidas = 0;
    for (const QString& c : registradas) {
        QVERIFY2(vezes.value(c) >= 1 && vezes.value(c) <= 2, qPrintable(c + QStringLiteral(": ") + QString::number(vezes.value(c))));
        repetidas += vezes.value(c) - 1;
    }
    qInfo("%d boxes registered, %lld labels printed (%d before the kill, %d rows left by it), %d printed twice",
          kCaixas, qint64(impressas.size()), impressasNaQueda, naTabelaNaQueda, repetidas);
    QCOMPARE(vezes.size(), kCaixas);   // no label of a box that was not registered
    QVERIFY2(repetidas <= 1, qPrintable(impressas.join(u' ')));
    // Box order: the label printed again comes right after its first print.
    QStringList emOrdem;
    for (const QString& c : impressas)
        if (emOrdem.isEmpty() || emOrdem.last() != c)
            emOrdem << c;
    QCOMPARE(emOrdem, registradas);

    QVERIFY(segundo.matar());
    QVERIFY(portaLivre());
}

QTEST_MAIN(TestEtiquetasAposQueda)
#include "tst_EtiquetasAposQueda.moc"
