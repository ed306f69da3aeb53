#include "SpoolImpressao.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>

#include <cups/cups.h>

#include "DeploymentSettings.h"

#include <atomic>
#include <functional>
#include <memory>

namespace platform::spool {

namespace {

QMutex g_mutex;
QString g_selecionada;

// A destination list released however the walk ends.
struct Destinos {
    cups_dest_t* lista = nullptr;
    int quantidade = 0;
    Destinos() { quantidade = cupsGetDests2(CUPS_HTTP_DEFAULT, &lista); }
    ~Destinos() { cupsFreeDests(quantidade, lista); }
    Destinos(const Destinos&) = delete;
    Destinos& operator=(const Destinos&) = delete;
};

int ultimoErro() { return int(cupsLastError()); }

// A printer's destination and details as the spooler gave them. Every job
// needs them and looking them up asks the spooler twice, so they are kept per
// printer; the jobs that use them only read them.
class Destino {
public:
    static std::shared_ptr<const Destino> procurar(const QByteArray& nome)
    {
        cups_dest_t* destino = cupsGetNamedDest(CUPS_HTTP_DEFAULT, nome.constData(), nullptr);
        if (!destino)
            return {};
        cups_dinfo_t* detalhes = cupsCopyDestInfo(CUPS_HTTP_DEFAULT, destino);
        if (!detalhes) {
            cupsFreeDests(1, destino);
            return {};
        }
        return std::shared_ptr<const Destino>(new Destino(destino, detalhes));
    }
    ~Destino()
    {
        cupsFreeDestInfo(m_detalhes);
        cupsFreeDests(1, m_destino);
    }
    Destino(const Destino&) = delete;
    Destino& operator=(const Destino&) = delete;

    cups_dest_t* destino() const { return m_destino; }
    cups_dinfo_t* detalhes() const { return m_detalhes; }

private:
    Destino(cups_dest_t* destino, cups_dinfo_t* detalhes) : m_destino(destino), m_detalhes(detalhes) {}
    cups_dest_t* m_destino;
    cups_dinfo_t* m_detalhes;
};

QMutex g_travaDestinos;
QHash<QByteArray, std::shared_ptr<const Destino>> g_destinos;

// The kept destination of `nome`, looked up when none is kept or when
// `deNovo`; null when the spooler has no such printer.
std::shared_ptr<const Destino> destinoDe(const QByteArray& nome, bool deNovo)
{
    {
        QMutexLocker trava(&g_travaDestinos);
        const auto guardado = g_destinos.constFind(nome);
        if (!deNovo && guardado != g_destinos.constEnd())
            return *guardado;
    }
    std::shared_ptr<const Destino> destino = Destino::procurar(nome);
    QMutexLocker trava(&g_travaDestinos);
    if (destino)
        g_destinos.insert(nome, destino);
    else
        g_destinos.remove(nome);
    return destino;
}

// One enumerated attribute of a job or printer (`recurso`: "/jobs/N",
// "/printers/NAME") as the spooler reports it; 0 when it cannot be read.
int atributoEnum(ipp_op_t operacao, const char* uriDe, const QByteArray& recurso, const char* atributo)
{
    char uri[HTTP_MAX_URI];
    httpAssembleURI(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(), recurso.constData());
    ipp_t* pedido = ippNewRequest(operacao);
    ippAddString(pedido, IPP_TAG_OPERATION, IPP_TAG_URI, uriDe, nullptr, uri);
    ippAddString(pedido, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    ippAddString(pedido, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, atributo);
    ipp_t* resposta = cupsDoRequest(CUPS_HTTP_DEFAULT, pedido, "/");
    int valor = 0;
    if (resposta) {
        if (ipp_attribute_t* encontrado = ippFindAttribute(resposta, atributo, IPP_TAG_ENUM))
            valor = ippGetInteger(encontrado, 0);
        ippDelete(resposta);
    }
    return valor;
}

// The job's state (IPP_JSTATE_*; 0 when it cannot be read).
int estadoTrabalho(int trabalho)
{
    return atributoEnum(IPP_OP_GET_JOB_ATTRIBUTES, "job-uri", "/jobs/" + QByteArray::number(trabalho), "job-state");
}

// Held, stopped, cancelled or aborted: it will not print without a person.
bool retido(int estado) { return estado == IPP_JSTATE_HELD || estado >= IPP_JSTATE_STOPPED; }
bool naFila(int estado) { return estado == IPP_JSTATE_PENDING || estado == IPP_JSTATE_PROCESSING; }

// The printer was stopped (by a person, or by the spooler after an error):
// its queue keeps jobs without printing them.
bool impressoraParada(const QByteArray& impressora)
{
    return atributoEnum(IPP_OP_GET_PRINTER_ATTRIBUTES, "printer-uri", "/printers/" + impressora, "printer-state")
           == IPP_PSTATE_STOPPED;
}

std::atomic<bool> g_esperasCanceladas{false};

// The job of each printer last left waiting in its queue: a job behind it
// waits too, and is not waited for again.
QMutex g_travaEmEspera;
QHash<QByteArray, int> g_emEspera;

// Waits, within the deadline, for the spooler to print the job, asking at
// growing intervals (10 ms to 200 ms). Printed when completed; refused when
// held, stopped, cancelled or aborted, or when its printer is stopped. A
// job still in the queue at the deadline (a printer off or busy: the
// spooler sends it once the printer takes it) counts as printed; so does,
// after one look, a job queued behind such a job.
Resultado aguardarConclusao(const QByteArray& impressora, int trabalho)
{
    int anterior = 0;
    {
        QMutexLocker trava(&g_travaEmEspera);
        anterior = g_emEspera.value(impressora);
    }
    const bool atras = anterior > 0 && naFila(estadoTrabalho(anterior));
    const QDeadlineTimer prazo(atras ? 0 : deployment::printerPortTimeoutMs());
    int pausa = 10;
    for (;;) {
        const int estado = estadoTrabalho(trabalho);
        if (estado == IPP_JSTATE_COMPLETED) {
            QMutexLocker trava(&g_travaEmEspera);
            g_emEspera.remove(impressora);
            return {Etapa::Nenhuma, 0, trabalho};
        }
        if (retido(estado))
            return {Etapa::Concluir, estado, trabalho, true};
        if (prazo.hasExpired() || g_esperasCanceladas) {
            if (!naFila(estado))
                return {Etapa::Concluir, estado, trabalho, false};
            if (impressoraParada(impressora))
                return {Etapa::Concluir, estado, trabalho, true};
            QMutexLocker trava(&g_travaEmEspera);
            g_emEspera.insert(impressora, trabalho);
            return {Etapa::Nenhuma, 0, trabalho};
        }
        QThread::msleep(ulong(qBound(qint64(1), prazo.remainingTime(), qint64(pausa))));
        pausa = qMin(pausa * 2, 200);
    }
}

// Opens the printer (it must exist), adds a job, streams its data through
// `escrever` and schedules it by closing the document.
Resultado enviar(const QString& impressora, const QString& titulo,
                 const std::function<bool(http_t*)>& escrever)
{
    if (impressora.isEmpty())
        return {Etapa::AbrirImpressora, ultimoErro()};
    const QByteArray nome = impressora.toUtf8();
    const QByteArray nomeTrabalho = titulo.toUtf8();
    std::shared_ptr<const Destino> destino;
    int trabalho = 0;
    // A kept destination may be stale: when the spooler no longer knows it,
    // the printer is looked up again once.
    for (bool deNovo : {false, true}) {
        destino = destinoDe(nome, deNovo);
        if (!destino)
            return {Etapa::AbrirImpressora, ultimoErro()};
        cupsCreateDestJob(CUPS_HTTP_DEFAULT, destino->destino(), destino->detalhes(), &trabalho,
                          nomeTrabalho.constData(), 0, nullptr);
        if (trabalho > 0 || cupsLastError() != IPP_STATUS_ERROR_NOT_FOUND)
            break;
    }
    if (trabalho <= 0)
        return {Etapa::AdicionarTrabalho, ultimoErro()};

    cups_dest_t* dest = destino->destino();
    cups_dinfo_t* detalhes = destino->detalhes();
    auto cancelar = [&] { cupsCancelDestJob(CUPS_HTTP_DEFAULT, dest, trabalho); };
    if (cupsStartDestDocument(CUPS_HTTP_DEFAULT, dest, detalhes, trabalho, nomeTrabalho.constData(), CUPS_FORMAT_RAW,
                              0, nullptr, 1)
        != HTTP_STATUS_CONTINUE) {
        const int codigo = ultimoErro();
        cancelar();
        return {Etapa::TransferirDados, codigo, trabalho};
    }
    if (!escrever(CUPS_HTTP_DEFAULT)) {
        const int codigo = ultimoErro();
        cupsFinishDestDocument(CUPS_HTTP_DEFAULT, dest, detalhes);
        cancelar();
        return {Etapa::TransferirDados, codigo, trabalho};
    }
    if (cupsFinishDestDocument(CUPS_HTTP_DEFAULT, dest, detalhes) != IPP_STATUS_OK)
        return {Etapa::Escalonar, ultimoErro(), trabalho};
    return aguardarConclusao(nome, trabalho);
}

bool escreverBytes(http_t* http, const char* dados, qsizetype tamanho)
{
    return tamanho == 0 || cupsWriteRequestData(http, dados, size_t(tamanho)) == HTTP_STATUS_CONTINUE;
}

} // namespace

void CancelarEsperas(bool cancelar) { g_esperasCanceladas = cancelar; }

QStringList Impressoras()
{
    Destinos destinos;
    QStringList nomes;
    for (int i = 0; i < destinos.quantidade; ++i)
        if (!destinos.lista[i].instance)
            nomes << QString::fromUtf8(destinos.lista[i].name);
    return nomes;
}

QString ImpressoraSelecionada()
{
    {
        QMutexLocker trava(&g_mutex);
        if (!g_selecionada.isEmpty())
            return g_selecionada;
    }
    cups_dest_t* padrao = cupsGetNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr);
    if (!padrao)
        return {};
    const QString nome = QString::fromUtf8(padrao->name);
    cupsFreeDests(1, padrao);
    return nome;
}

void SelecionarImpressora(const QString& nome)
{
    QMutexLocker trava(&g_mutex);
    g_selecionada = nome;
}

Resultado EnviarRaw(const QString& impressora, const QString& titulo, const QByteArray& dados)
{
    return enviar(impressora, titulo,
                  [&](http_t* http) { return escreverBytes(http, dados.constData(), dados.size()); });
}

Resultado EnviarArquivoRaw(const QString& impressora, const QString& titulo, QFile& entrada)
{
    if (!entrada.isReadable())
        return {Etapa::TransferirDados, int(QFileDevice::OpenError)};
    if (!entrada.seek(0))
        return {Etapa::TransferirDados, int(entrada.error())};
    return enviar(impressora, titulo, [&](http_t* http) {
        char bloco[16384];
        for (;;) {
            const qint64 lidos = entrada.read(bloco, sizeof bloco);
            if (lidos < 0)
                return false;
            if (lidos == 0)
                return true;
            if (!escreverBytes(http, bloco, lidos))
                return false;
        }
    });
}

} // namespace platform::spool
