#include "EtiquetasPendentes.h"

#include <QDebug>
#include <QDeadlineTimer>
#include <QMutex>
#include <QSet>
#include <QWaitCondition>

#include "AnotacoesTsan.h"
#include "AvisoEtiquetas.h"
#include "ErroModulo.h"
#include "LeiturasEtiqueta.h"
#include "U_GeraEtiquetaProducao.h"

namespace etiquetas_pendentes {

namespace {

constexpr int kPausaInicialMs = 1000;
constexpr int kPausaMaximaMs = 10000;

struct Estado {
    QMutex trava;
    QWaitCondition sinal;
    QSet<qint64> naFila;                 // queued or being printed
    QSet<qint64> semLayout;              // cannot be made in this run: kept for the next
    QSet<qint64> descartar;              // asked by the operator
    QSet<qint64> naoExcluidas;           // printed (or dropped), the row's delete failed: never queued again
    bool encerrando = false;
    // The label its printer holds up, told to the operator (0: none).
    qint64 cabeca = 0;
    QString caixaCabeca;
    // A table read at a run's start and a label's row deleted after its
    // print do not interleave: a label is never both deleted and queued again.
    QMutex tabela;
};

Estado& estado()
{
    static Estado e;
    return e;
}

void log(const QString& texto) { qWarning().noquote() << texto; }

// The operator's figures follow the count and the label held up.
void publicar()
{
    Estado& e = estado();
    int n = 0;
    qint64 cabeca = 0;
    QString caixaCabeca;
    {
        QMutexLocker trava(&e.trava);
        n = int(e.naFila.size() + e.semLayout.size());
        cabeca = e.cabeca;
        caixaCabeca = e.caixaCabeca;
    }
    AvisoEtiquetas::instancia().Pendentes(n, cabeca, caixaCabeca);
}

// The label leaves the queue (printed, dropped or kept for later); it holds
// nothing up any more.
void sairDaFila(Estado& e, qint64 id)
{
    e.naFila.remove(id);
    e.descartar.remove(id);
    if (e.cabeca == id) {
        e.cabeca = 0;
        e.caixaCabeca.clear();
    }
}

// The label's row goes once the printer has it. A row that cannot be deleted
// now (the database busy) is printed again after a restart, never lost.
void concluir(const Pendente& p, bool guardada, const QString& motivo)
{
    Estado& e = estado();
    QMutexLocker tabela(&e.tabela);
    bool excluida = true;
    if (guardada) {
        try {
            Excluir(p.idRegistro);
        } catch (const std::exception& erro) {
            excluida = false;
            log(QStringLiteral("Etiqueta da caixa %1 (registro %2) %3, mas continua pendente na base: %4")
                    .arg(p.numeroCaixa)
                    .arg(p.idRegistro)
                    .arg(motivo, MensagemDoErro(erro)));
        }
    }
    QMutexLocker trava(&e.trava);
    // Deleted again at the next run's start; this process does not print it again.
    if (!excluida)
        e.naoExcluidas.insert(p.idRegistro);
    sairDaFila(e, p.idRegistro);
}

// The rows of labels done whose delete failed, tried again (the table lock held).
void excluirAsConcluidas()
{
    Estado& e = estado();
    QList<qint64> ids;
    {
        QMutexLocker trava(&e.trava);
        ids = e.naoExcluidas.values();
    }
    for (const qint64 id : ids) {
        try {
            Excluir(id);
        } catch (const std::exception&) {
            continue;
        }
        QMutexLocker trava(&e.trava);
        e.naoExcluidas.remove(id);
    }
}

bool descartada(qint64 id)
{
    Estado& e = estado();
    QMutexLocker trava(&e.trava);
    return e.descartar.contains(id);
}

bool encerrando()
{
    Estado& e = estado();
    QMutexLocker trava(&e.trava);
    return e.encerrando;
}

// Waits out the pause unless the module closes or the operator drops the label.
void pausar(qint64 id, int ms)
{
    Estado& e = estado();
    QDeadlineTimer prazo(ms);
    QMutexLocker trava(&e.trava);
    while (!e.encerrando && !e.descartar.contains(id) && !prazo.hasExpired())
        tsan::Esperar(e.sinal, e.trava, prazo);
}

// Runs on the label queue: the label until its printer takes it.
void imprimirNaFila(const Pendente& p, bool guardada)
{
    for (int tentativa = 1;; ++tentativa) {
        if (descartada(p.idRegistro)) {
            const QString texto = QStringLiteral("Etiqueta da caixa %1 (registro %2) descartada pelo operador")
                                      .arg(p.numeroCaixa)
                                      .arg(p.idRegistro);
            log(texto);
            concluir(p, guardada, QStringLiteral("descartada"));
            return;
        }
        // The operator hears of a label once; its new tries are logged, as
        // are the failures while the module closes (nobody is there to read).
        const ResultadoEtiqueta resultado =
            TGeraEtiquetaTesteira::ImprimirAgora(p.pedido, tentativa == 1 && !encerrando());
        if (resultado.impressa) {
            if (tentativa > 1)
                log(QStringLiteral("Etiqueta da caixa %1 (registro %2) impressa na tentativa %3")
                        .arg(p.numeroCaixa)
                        .arg(p.idRegistro)
                        .arg(tentativa));
            concluir(p, guardada, QStringLiteral("impressa"));
            return;
        }
        if (resultado.layoutInexistente || encerrando()) {
            // Trying again cannot help now: kept for the next run (or
            // process), when the database keeps it.
            log((guardada ? QStringLiteral("Etiqueta da caixa %1 (registro %2) pendente para a próxima execução")
                          : QStringLiteral("Etiqueta da caixa %1 (registro %2) não impressa"))
                    .arg(p.numeroCaixa)
                    .arg(p.idRegistro));
            Estado& e = estado();
            QMutexLocker trava(&e.trava);
            sairDaFila(e, p.idRegistro);
            if (guardada && !e.encerrando)
                e.semLayout.insert(p.idRegistro);
            return;
        }
        {
            Estado& e = estado();
            QMutexLocker trava(&e.trava);
            e.cabeca = p.idRegistro;
            e.caixaCabeca = p.numeroCaixa;
        }
        publicar();
        pausar(p.idRegistro, PausaAntesDaTentativaMs(tentativa));
    }
}

void enfileirar(Pendente p, bool guardada)
{
    const bool spooler = p.pedido.usaSpoolImpressora;
    EnfileirarTrabalhoEtiqueta([p = std::move(p), guardada] {
        imprimirNaFila(p, guardada);
        publicar();
    }, spooler);
}

} // namespace

int PausaAntesDaTentativaMs(int tentativa)
{
    const int expoente = qBound(0, tentativa - 1, 16);
    return int(qMin<qint64>(qint64(kPausaInicialMs) << expoente, kPausaMaximaMs));
}

void Imprimir(Pendente etiqueta, bool guardada)
{
    Estado& e = estado();
    {
        QMutexLocker trava(&e.trava);
        if (e.naFila.contains(etiqueta.idRegistro))
            return;
        e.naFila.insert(etiqueta.idRegistro);
    }
    enfileirar(std::move(etiqueta), guardada);
    publicar();
}

bool Retomar(const QString& terminal)
{
    Estado& e = estado();
    leituras_etiqueta::LerNovamente();
    if (!TabelaExiste()) {
        log(QStringLiteral("Tabela KORVA_PCP.ETIQUETA_PENDENTE ausente: as etiquetas desta execução não sobrevivem a um reinício"));
        return false;
    }
    QMutexLocker tabela(&e.tabela);
    excluirAsConcluidas();
    Lidas lidas;
    try {
        lidas = Ler(terminal);
    } catch (const std::exception& erro) {
        // Read at the next run's start; the new labels are kept all the same.
        log(QStringLiteral("Etiquetas pendentes não lidas: ") + MensagemDoErro(erro));
        return true;
    }
    for (const auto& [id, motivo] : lidas.ilegiveis)
        log(QStringLiteral("Etiqueta pendente do registro %1 ilegível, não impressa: %2").arg(id).arg(motivo));
    int retomadas = 0;
    for (Pendente& p : lidas.etiquetas) {
        {
            QMutexLocker trava(&e.trava);
            e.semLayout.remove(p.idRegistro);
            if (e.naFila.contains(p.idRegistro) || e.naoExcluidas.contains(p.idRegistro))
                continue;
            e.naFila.insert(p.idRegistro);
        }
        ++retomadas;
        enfileirar(std::move(p), true);
    }
    if (retomadas > 0)
        log(QStringLiteral("%1 etiquetas pendentes retomadas").arg(retomadas));
    tabela.unlock();
    publicar();
    return true;
}

int Aguardando()
{
    Estado& e = estado();
    QMutexLocker trava(&e.trava);
    return int(e.naFila.size() + e.semLayout.size());
}


void Descartar(qint64 idRegistro)
{
    Estado& e = estado();
    QMutexLocker trava(&e.trava);
    if (!e.naFila.contains(idRegistro))
        return;
    e.descartar.insert(idRegistro);
    e.sinal.wakeAll();
}

void Encerrar()
{
    Estado& e = estado();
    QMutexLocker trava(&e.trava);
    e.encerrando = true;
    e.sinal.wakeAll();
}

void Esquecer()
{
    Estado& e = estado();
    QMutexLocker trava(&e.trava);
    e.naFila.clear();
    e.semLayout.clear();
    e.descartar.clear();
    e.cabeca = 0;
    e.caixaCabeca.clear();
}

void Reabrir()
{
    Estado& e = estado();
    QMutexLocker trava(&e.trava);
    e.encerrando = false;
}

} // namespace etiquetas_pendentes
