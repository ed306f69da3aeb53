/*
 * Builds and tears down a private demo station for the tests: its own temporary folder, terminal
 * name, database and module session, with errors, warnings and label messages gathered into lists.
 * The constructor redirects the environment and the device settings before it loads the module,
 * and the destructor starts from the window, so that the runs and the module are gone before the
 * database is. In between, the helpers change settings in the database, start the Veltrisca line
 * and wait, with the event loop running, for a run to listen or for runs to be freed.
 */
#include "EstacaoTeste.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTcpServer>

#include "ErroModulo.h"
#include "ModuleEntry.h"
#include "AvisoEtiquetas.h"
#include "U_MensagemPadrao.h"

#include <unistd.h>

EstacaoTeste::EstacaoTeste()
{
    m_tmpAnterior = qgetenv("TMPDIR");
    qputenv("TMPDIR", m_temp.path().toUtf8());
    // An unset variable and an empty one both read as an empty array, so this flag tells the
    // destructor whether to restore or remove the name.
    m_haviaCliente = qEnvironmentVariableIsSet("ClientName");
    m_clienteAnterior = qgetenv("ClientName");
    qputenv("ClientName", "ESTACAO-DEMO");
    m_saidaAnterior = DefinirSaidaAvisos([this](const TAviso& aviso) { avisos << aviso; });
    m_banco = std::make_unique<BancoTeste>();

    m_banco->sql(QStringLiteral("UPDATE KORVA_PCP.PARAMETRO_BALANCA SET PORTA_LEITOR = ?"),
                 {m_temp.filePath(QStringLiteral("sem-leitor"))});
    m_banco->sql(QStringLiteral("UPDATE KORVA_PCP.PARAMETRO_BALANCA SET PORTA_IMPRESSORA_1 = ?"),
                 {m_temp.filePath(QStringLiteral("impressora"))});
    m_banco->sql(QStringLiteral("UPDATE KORVA_PCP.PARAMETRO_BALANCA_ITEM SET PORTA = ? WHERE PORTA IS NOT NULL"),
                 {m_temp.filePath(QStringLiteral("sem-balanca"))});
    // The port was just given back to the system, so a connection finds no listener there until
    // usarControladorQuelmark sets a real one.
    m_banco->sql(QStringLiteral("UPDATE KORVA_PCP.LINHA_PRODUCAO SET PORT_AUTOMATIZACAO = ? "
                                "WHERE FORNECEDOR_ESTEIRA_AUTOMAT = 'Quelmark'"),
                 {portaLivre()});
    // Port 0 makes the system pick one at listen time, which is why iniciarLinhaVeltrisca reads
    // the number from the server itself.
    m_banco->sql(QStringLiteral("UPDATE KORVA_PCP.LINHA_PRODUCAO SET PORT_AUTOMATIZACAO = 0 "
                                "WHERE FORNECEDOR_ESTEIRA_AUTOMAT = 'Veltrisca'"));
    modulo::CarregarModulo();
    m_banco->gravarParametrosHost({{QStringLiteral("LANGUAGE"), QStringLiteral("1")},
                                   {QStringLiteral("DEFAULT COMPANY"), QStringLiteral("1")}});
    // The module works on a session that m_banco owns, so LibExit has to run before m_banco goes.
    modulo::DBSync(&m_banco->sessao());
    DefinirTratadorErro([this](const std::exception& erro) { erros << MensagemDoErro(erro); });
    // A label generator waits for the operator to read its message.
    qApp->installEventFilter(&m_operador);
}

OperadorTeste::OperadorTeste(QStringList& mensagens) : mensagens(mensagens)
{
    // Each label failure as told, whether it opened the message or updated it.
    connect(&AvisoEtiquetas::instancia(), &AvisoEtiquetas::falhaInformada, this,
            [this](const QString& texto) { this->mensagens << texto.trimmed(); });
}

// Closes each label message as it shows (not on a timer: a waiting station
// measured by the benchmarks must not pay for the test's own polling).
bool OperadorTeste::eventFilter(QObject* objeto, QEvent* evento)
{
    // The window first: the events of other objects include calls posted by
    // other threads, whose event objects Qt hands over out of ThreadSanitizer's sight.
    if (auto* mensagem = qobject_cast<TF_MensagemPadrao*>(objeto))
        if (evento->type() == QEvent::Show)
            // Later, once it is shown.
            QMetaObject::invokeMethod(this, [mensagem = QPointer(mensagem)] {
                // The click is queued, so the message may be destroyed or closed by now; the
                // QPointer and the visibility test cover both.
                if (mensagem && mensagem->isVisible())
                    mensagem->btnOk->click();
            }, Qt::QueuedConnection);
    // False lets the event go on to its target; the filter only watches.
    return false;
}

EstacaoTeste::~EstacaoTeste()
{
    fecharJanela();
    modulo::LibExit();
    m_banco.reset();
    DefinirSaidaAvisos(m_saidaAnterior);
    if (m_haviaCliente)
        qputenv("ClientName", m_clienteAnterior);
    else
        qunsetenv("ClientName");
    qputenv("TMPDIR", m_tmpAnterior);
}

QStringList EstacaoTeste::avisosCom(const QString& trecho) const
{
    QStringList textos;
    for (const TAviso& aviso : avisos)
        if (aviso.texto.contains(trecho))
            textos << aviso.texto;
    return textos;
}

JanelaTeste& EstacaoTeste::abrirJanela()
{
    auto* janela = new JanelaTeste;
    m_janela = janela;
    janela->show();
    return *janela;
}

void EstacaoTeste::fecharJanela()
{
    // After a first call the pointer is null, so the destructor can call this again after a test
    // did.
    if (!m_janela)
        return;
    m_janela->pararEstacao();
    m_janela->close();
    // If closing already destroyed the window, data() is null and the delete does nothing.
    delete m_janela.data();
}

QStringList EstacaoTeste::logsSalvos() const
{
    QStringList caminhos;
    // The station's own folder in the test's temporary folder; links planted
    // there are not logs.
    const QDir pasta(m_temp.filePath(QStringLiteral("korva-") + QString::number(::geteuid())));
    for (const QString& nome : pasta.entryList({QStringLiteral("logEsteira*.doc")}, QDir::Files | QDir::NoSymLinks, QDir::Name))
        caminhos << pasta.filePath(nome);
    return caminhos;
}

int EstacaoTeste::contarRegistros(const QString& condicao)
{
    // The condition goes into the statement as written, so it must be valid SQL; a missing row or
    // value ends as 0.
    return m_banco->sql(QStringLiteral("SELECT COUNT(*) FROM KORVA_PCP.PRODUCAO_AUTOMATICA WHERE ") + condicao)
        .value(0)
        .value(0)
        .toInt();
}

void EstacaoTeste::usarPortasSeriais(const QString& leitor, const QString& balanca)
{
    m_banco->sql(QStringLiteral("UPDATE KORVA_PCP.PARAMETRO_BALANCA SET PORTA_LEITOR = ? WHERE ESTACAO = 'ESTACAO-DEMO'"),
                 {leitor});
    m_banco->sql(QStringLiteral("UPDATE KORVA_PCP.PARAMETRO_BALANCA_ITEM SET PORTA = ? WHERE ID_PARAMETRO_BALANCA_ITEM = 1"),
                 {balanca});
}

void EstacaoTeste::usarControladorQuelmark(quint16 porta)
{
    m_banco->sql(QStringLiteral("UPDATE KORVA_PCP.LINHA_PRODUCAO SET HOST_AUTOMATIZACAO = '127.0.0.1', "
                                "PORT_AUTOMATIZACAO = ? WHERE ID_LINHA_PRODUCAO = 2"),
                 {int(porta)});
}

quint16 EstacaoTeste::iniciarLinhaVeltrisca(JanelaTeste& janela)
{
    janela.automatizar(3, QDate(), true);
    // Asked afresh on each poll, since the run and its server may appear, or go, while events are
    // processed.
    const auto servidor = [&]() -> QTcpServer* {
        TThreadLeitura* execucao = janela.ThreadAtual();
        QTcpServer* s = execucao ? execucao->componentes.ssServerAutomatizacao : nullptr;
        return s && s->isListening() ? s : nullptr;
    };
    return QTest::qWaitFor([&] { return servidor() != nullptr; }, 5000) ? servidor()->serverPort() : 0;
}

// The failure texts still reach mensagensEtiqueta, as they come by signal and not through this
// filter.
void EstacaoTeste::deixarMensagensAbertas() { qApp->removeEventFilter(&m_operador); }

bool EstacaoTeste::pararEstacao()
{
    if (m_janela)
        m_janela->pararEstacao();
    return QTest::qWaitFor([this] { return execucoesLiberadas(); }, 10000);
}

bool EstacaoTeste::execucoesLiberadas() const
{
    if (!m_janela)
        return true;
    // A QPointer turns null when its run is destroyed, so one that is still set means a live run.
    for (const auto& execucao : m_janela->criadas)
        if (execucao)
            return false;
    return m_janela->ExecucoesVivas() == 0;
}

quint16 portaLivre(const QHostAddress& endereco)
{
    QTcpServer reserva;
    reserva.listen(endereco, 0);
    return reserva.serverPort();
}
