#include "EstacaoEmProcesso.h"

#include <QEventLoop>
#include <QFile>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <sys/prctl.h>

namespace {

// A child the system ends when the process that started it dies (a run
// stopped by its time-out leaves no station behind).
void terminaComOPai(QProcess& processo)
{
    processo.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
}

} // namespace

EstacaoEmProcesso::EstacaoEmProcesso(const linhas_veltrisca::LinhaVeltrisca& linha, const QElapsedTimer& relogio)
    : m_linha(linha), m_relogio(relogio)
{
    terminaComOPai(m_host);
    terminaComOPai(m_controlador);
    connect(&m_controlador, &QProcess::readyReadStandardOutput, this, &EstacaoEmProcesso::lerControlador);
}

EstacaoEmProcesso::~EstacaoEmProcesso()
{
    // A run cut short leaves no process behind.
    for (QProcess* processo : {&m_controlador, &m_host})
        if (processo->state() != QProcess::NotRunning) {
            processo->kill();
            processo->waitForFinished(5000);
        }
}

void EstacaoEmProcesso::iniciar(const ProgramasLinha& programas, const BancoTeste& banco,
                                const QProcessEnvironment& ambiente, const QString& arquivoLog, int caixas,
                                int intervaloMs)
{
    iniciarEstacao(programas, banco, ambiente, arquivoLog, caixas);
    // The controller connects once the station listens.
    iniciarControlador(intervaloMs);
}

void EstacaoEmProcesso::iniciarEstacao(const ProgramasLinha& programas, const BancoTeste& banco,
                                       const QProcessEnvironment& ambiente, const QString& arquivoLog, int caixas)
{
    m_arquivoLog = arquivoLog;
    m_programaControlador = programas.controlador;
    m_ambiente = ambiente;
    m_caixas = QList<Caixa>(caixas);
    m_host.setProcessEnvironment(ambiente);
    // Its output goes to a file: waiting on one process reads no other's pipe.
    m_host.setProcessChannelMode(QProcess::MergedChannels);
    m_host.setStandardOutputFile(arquivoLog);
    m_host.start(programas.stationHost, linhas_veltrisca::argumentosHost(banco, m_linha, caixas));
}

void EstacaoEmProcesso::iniciarControlador(int intervaloMs)
{
    // The station's reply has no line end: it is taken as soon as it is
    // whole, with no quiet time added to its latency.
    m_controlador.setProcessEnvironment(m_ambiente);
    m_controlador.start(m_programaControlador,
                        linhas_veltrisca::argumentosControlador(
                            m_linha, int(m_caixas.size()),
                            {QStringLiteral("--reply-gap-ms"), QStringLiteral("0"), QStringLiteral("--interval-ms"),
                             QString::number(intervaloMs)}));
}

bool EstacaoEmProcesso::escutando() const
{
    QTcpSocket sonda;
    sonda.connectToHost(QHostAddress::LocalHost, m_linha.porta);
    const bool conectada = sonda.waitForConnected(200);
    sonda.abort();
    return conectada;
}

void EstacaoEmProcesso::lerControlador()
{
    const qint64 agora = m_relogio.nsecsElapsed();
    m_pendente += m_controlador.readAllStandardOutput();
    static const QRegularExpression caixa(QStringLiteral("^box (\\d+) (sent|reply): ?(.*)$"));
    qsizetype fim;
    while ((fim = m_pendente.indexOf('\n')) >= 0) {
        const QString texto = QString::fromUtf8(m_pendente.left(fim)).trimmed();
        m_pendente.remove(0, fim + 1);
        if (texto.startsWith(QLatin1String("summary:")))
            m_resumo = texto;
        const auto m = caixa.match(texto);
        const int numero = m.hasMatch() ? m.captured(1).toInt() : 0;
        if (numero < 1 || numero > m_caixas.size())
            continue;
        Caixa& c = m_caixas[numero - 1];
        if (m.captured(2) == u"sent") {
            c.enviadaNs = agora;
        } else {
            c.respondidaNs = agora;
            c.aceita = m.captured(3).startsWith(u"200");
        }
    }
}

QString EstacaoEmProcesso::saidaHost() const
{
    QFile arquivo(m_arquivoLog);
    if (!arquivo.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(arquivo.readAll().right(3000));
}

QList<double> EstacaoEmProcesso::latenciasMs() const
{
    QList<double> latencias;
    for (const Caixa& c : m_caixas)
        if (c.enviadaNs >= 0 && c.respondidaNs >= c.enviadaNs)
            latencias << double(c.respondidaNs - c.enviadaNs) / 1e6;
    return latencias;
}

int EstacaoEmProcesso::aceitas() const
{
    return int(std::count_if(m_caixas.begin(), m_caixas.end(), [](const Caixa& c) { return c.aceita; }));
}

QString aguardarEstacoes(const QList<EstacaoEmProcesso*>& estacoes, int limiteMs)
{
    // The controllers' output is read as it comes (all at once) until all end.
    QEventLoop espera;
    int ativos = 0;
    for (EstacaoEmProcesso* estacao : estacoes) {
        if (estacao->controlador().state() == QProcess::NotRunning)
            continue;
        ++ativos;
        QObject::connect(&estacao->controlador(), &QProcess::finished, &espera, [&] {
            if (--ativos == 0)
                espera.quit();
        });
    }
    QTimer::singleShot(limiteMs, &espera, &QEventLoop::quit);
    if (ativos > 0)
        espera.exec();
    for (EstacaoEmProcesso* estacao : estacoes) {
        const QString& nome = estacao->linha().estacao;
        if (estacao->controlador().state() != QProcess::NotRunning)
            return nome + QStringLiteral(": the controller did not end\n") + estacao->saidaHost();
        // A host may have ended already while the controllers were read
        // (waitForFinished answers false for it): only one still running is waited for.
        if (estacao->host().state() != QProcess::NotRunning && !estacao->host().waitForFinished(60000))
            return nome + QStringLiteral(": station-host did not end within 60 s of its run's end\n")
                   + estacao->saidaHost();
        if (estacao->host().exitStatus() != QProcess::NormalExit || estacao->host().exitCode() != 0
            || !estacao->saidaHost().contains(QLatin1String("LibExit done")))
            return nome + QStringLiteral(": station-host failed\n") + estacao->saidaHost();
    }
    return {};
}
