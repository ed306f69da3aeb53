#pragma once
#include <QMutex>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>

#include "TEtiqueta.h"

namespace platform {
class Query;
}
class TParametrosEtiquetaList;
class QFile;

// A critical section padded to its own 128-byte block.
class alignas(128) TFixCriticalSection {
public:
    void Enter() { m_trava.lock(); }
    void Leave() { m_trava.unlock(); }
    QMutex& trava() { return m_trava; }

private:
    QMutex m_trava;
};

// Held by every generator that prints to a port, for its whole run.
extern TFixCriticalSection BloqueioImpressao;

// What one request's print came to.
struct ResultadoEtiqueta {
    bool impressa = false;            // the printer took its last copy
    bool layoutInexistente = false;   // its layout has no row: trying again cannot help
};

// One label request printed away from its caller's thread: the copies of the
// request from its label layout. Requests run one after another, in the order
// they came, on the module's label thread; a failure is told to the operator
// without waiting (AvisoEtiquetas), so no label waits for a person. Created
// by CriarEtq, never reused.
class TGeraEtiquetaTesteira {
public:
    ~TGeraEtiquetaTesteira();
    TGeraEtiquetaTesteira(const TGeraEtiquetaTesteira&) = delete;
    TGeraEtiquetaTesteira& operator=(const TGeraEtiquetaTesteira&) = delete;

    // Copies the request and starts the run. The module keeps the generator
    // until its run has ended; a caller that waits for the end may keep the
    // answer and poll FprocessoTerminado.
    static std::shared_ptr<TGeraEtiquetaTesteira> CriarEtq(TEtiqueta etiqueta, bool etqInterna);

    // Prints the request on the calling thread (the label queue's); a
    // failure is told to the operator only when `avisarOperador`, and is
    // logged always.
    static ResultadoEtiqueta ImprimirAgora(TEtiqueta etiqueta, bool avisarOperador);

    bool processoTerminado() const { return FprocessoTerminado.load(); }
    const TEtiqueta& etiquetaGerada() const { return etiqueta; }
    bool ultimaEtiquetaImpressa() const { return etiquetaImpressa; }

    std::atomic<bool> FprocessoTerminado{false};

private:
    explicit TGeraEtiquetaTesteira(TEtiqueta pedido);

    void Execute();
    bool ImprimirEtiqueta();
    QString GerarNumeroCaixaEtiqueta();
    bool ComporLayoutCampos(const platform::Query& layout);
    QString MontarExpressaoCampo(const platform::Query& campo, const platform::Query& dados);
    // The label file as ComporLayoutCampos holds it open.
    int ImprimirArquivoPorta(QFile& arquivo, const QString& porta);
    int ImprimirArquivoSpool(QFile& arquivo);

    // Tells the operator mensagemSincronizada; does not wait.
    void ExibirMensagem();
    void Avisar(const QString& texto, int tamanhoFonte);

    bool etiquetaImpressa = false;
    bool avisarOperador = true;
    bool layoutInexistente = false;
    bool Impressaodll = false;
    QString mensagemSincronizada;
    qint32 tamanhoFonteMsg = 0;
    bool disparaSomErro = false;
    TEtiqueta etiqueta;
    QString dataBaseNameThread;
};

// The parameters a field layout's data statement gets, for the names it
// declares.
TParametrosEtiquetaList ParametrosLayoutCampos(const TEtiqueta& etiqueta, const QStringList& declarados);

// Runs a job on one of the module's label queues (the port's, or the
// spooler's for kept labels that ask for it), after the jobs queued on it
// before.
void EnfileirarTrabalhoEtiqueta(std::function<void()> trabalho, bool spooler = false);

// Waits for every queued generator, refusing their operator messages and
// cutting short their waits on printers from now on; the user-interface
// thread keeps answering while it waits. Called when the module is released.
void EncerrarGeradoresEtiqueta();
// Generators may start again (a module loaded anew).
void ReabrirGeradoresEtiqueta();
