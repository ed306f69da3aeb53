#include "SpoolImpressao.h"

#include <QFile>
#include <QMutex>
#include <QMutexLocker>

#include <cups/cups.h>

#include <functional>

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

// Opens the printer (it must exist), adds a job, streams its data through
// `escrever` and schedules it by closing the document.
Resultado enviar(const QString& impressora, const QString& titulo,
                 const std::function<bool(http_t*)>& escrever)
{
    const QByteArray nome = impressora.toUtf8();
    cups_dest_t* destino = impressora.isEmpty()
                               ? nullptr
                               : cupsGetNamedDest(CUPS_HTTP_DEFAULT, nome.constData(), nullptr);
    if (!destino)
        return {Etapa::AbrirImpressora, ultimoErro()};
    cupsFreeDests(1, destino);

    const QByteArray nomeTrabalho = titulo.toUtf8();
    const int trabalho = cupsCreateJob(CUPS_HTTP_DEFAULT, nome.constData(), nomeTrabalho.constData(), 0, nullptr);
    if (trabalho <= 0)
        return {Etapa::AdicionarTrabalho, ultimoErro()};

    auto cancelar = [&] { cupsCancelJob2(CUPS_HTTP_DEFAULT, nome.constData(), trabalho, 0); };
    if (cupsStartDocument(CUPS_HTTP_DEFAULT, nome.constData(), trabalho, nomeTrabalho.constData(), CUPS_FORMAT_RAW, 1)
        != HTTP_STATUS_CONTINUE) {
        const int codigo = ultimoErro();
        cancelar();
        return {Etapa::TransferirDados, codigo};
    }
    if (!escrever(CUPS_HTTP_DEFAULT)) {
        const int codigo = ultimoErro();
        cupsFinishDocument(CUPS_HTTP_DEFAULT, nome.constData());
        cancelar();
        return {Etapa::TransferirDados, codigo};
    }
    if (cupsFinishDocument(CUPS_HTTP_DEFAULT, nome.constData()) != IPP_STATUS_OK)
        return {Etapa::Escalonar, ultimoErro()};
    return {};
}

bool escreverBytes(http_t* http, const char* dados, qsizetype tamanho)
{
    return tamanho == 0 || cupsWriteRequestData(http, dados, size_t(tamanho)) == HTTP_STATUS_CONTINUE;
}

} // namespace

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

Resultado EnviarArquivoRaw(const QString& impressora, const QString& titulo, const QString& arquivo)
{
    QFile entrada(arquivo);
    if (!entrada.open(QIODevice::ReadOnly))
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
