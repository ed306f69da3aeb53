#pragma once
#include <QDeadlineTimer>
#include <QPointer>
#include <QString>
#include <QThread>
#include <QVariant>
#include <atomic>
#include <exception>
#include <memory>
#include <optional>

#include "AquisicaoMensagem.h"
#include "BibliotecaOPC.h"
#include "CaixasPostais.h"
#include "LeituraOPC.h"
#include "ComponentesExecucao.h"
#include "DadosCaixa.h"
#include "FigurasLinha.h"
#include "Query.h"
#include "Rotinas.h"
#include "TabelaEtiquetasPendentes.h"
#include "U_RotinaBalanca.h"

class QLineEdit;
class TF_ProducaoAutomatizada;
class TGeraEtiquetaTesteira;

// Thrown by a run's construction when its set-up stopped after telling the
// user why (no scale for the station, terminal without a serial port): the
// window then creates no run and shows nothing more.
class TExecucaoAbandonada : public std::exception {
public:
    const char* what() const noexcept override { return "execução abandonada"; }
};

// One run of an automated station: created suspended by the station window,
// it prepares the line's controller or peripherals, then takes box after box
// from the line until it is asked to terminate. Everything it touches is its
// own (its query copies, its snapshot of the window's rows, its components);
// of the window it uses only the mailboxes, the monitoring log and queued
// calls. The window frees it after its termination handler has run.
class TThreadLeitura : public QThread {
    Q_OBJECT
public:
    // Create: runs on the user-interface thread. Throws when the chosen line
    // cannot be run (no run is created then).
    TThreadLeitura(TF_ProducaoAutomatizada& janela, QLineEdit* edit);
    ~TThreadLeitura() override;

    // Asks the run to terminate and wakes it where it waits.
    void Terminate();
    bool Terminated() const { return m_terminar.load(); }

    // Clears the per-box fields of this run and the window's reader and scale mailboxes.
    void ZeraVariaveisThread();

    // The line's automation vendor ("Mirel", "Quelmark", "Veltrisca" or other).
    const QString& Esteira() const { return vEsteira; }

    // Ready / busy for the line, queued to the user-interface thread.
    void Aguardando();
    void Sincronizar();
    // Grid refresh, queued to the user-interface thread.
    void ExecutaBotaoAtualizar();
    // Closes the run's controller link and peripherals (user-interface thread).
    void DesconectarThread();
    // Closes the run's ports and sockets (user-interface thread); closing a
    // closed one does nothing.
    void FecharPerifericos();

    // ---- Peripheral set-up, run by the construction on the user-interface thread.
    void VerificarPerifericos();
    void CriaListaBalanca();
    void SetarConfiguracaoLeitor();
    void SetarConfiguracaoBalancaGenerica();
    void SetarConfiguracaoBalanca();

    // ---- Working components: copies of the window's queries, owned by the run.
    struct Consultas {
        std::unique_ptr<platform::Query> Q_Balanca, Q_ListaBalanca, Q_DetalhesProduto, Q_OrdemProducao,
            Q_Prioridade_OP, Q_OrdemProducaoDefault, Q_InsereLoteEntrada, Q_Tara, Q_Aux,
            Q_InsereProducao_Automatica, Q_Layout_Ordem, Q_Layout, Q_LinhaProducao, Q_ValidarEtiqueta,
            Q_DestinoOP, Q_LoteSeparacao, Q_PreEtiquetaQtdAmostra, Q_InsereLoteSeparacao, Q_PreEtiqueta,
            Q_AlteraPreEtiqueta, Q_BuscaOPAtiva;
        // Never created; stays null.
        std::unique_ptr<platform::Query> Q_AtualizaPreEtiqueta;
    } consultas;

    // The run's serial ports, splitters and sockets: created on the
    // user-interface thread, closed and freed there at the end of the run.
    TComponentesExecucao componentes;
    // The station's scale ports, one per distinct port (entries owned by
    // `componentes`); empty until CriaListaBalanca has run.
    std::optional<QList<QPointer<QObject>>> FListaDeBalanca;

    // The window's rows as they were when the run was created.
    struct Instantaneo {
        platform::Query Q_Empresa, Q_Parametros, Q_Processo, Q_ParametrosProducao;
        QString NomeEstacao;
    } janelaNoInicio;

    // ---- Run state.
    QPointer<QLineEdit> FEdit;   // touched only on the user-interface thread
    QString FRetorno;
    QString vERRO;
    QString vEsteira;
    qint32 vImprimiEtiquetaErro = 0;
    qint32 vLinhaProducao = 0;
    // The line a Quelmark box's acquisition checked (Q_LinhaProducao) in this
    // cycle, 0 for none: validation, which follows at once, does not read the
    // same row again. (A reader box is weighed in between: checked twice.)
    qint32 linhaVerificadaNoCiclo = 0;
    qint32 vLimite = 0;
    // Cleared from the user-interface thread when the run is disconnected.
    std::atomic<bool> pesagemAtiva{false};
    QString vDTRAnterior;
    QString TagServer, TagIdent, TagRead, TagWrite;
    qint32 QtdeTagLeitura = 0;

    // ---- Scale and reader of the serial-reader mode.
    TParametrizacaoPeriferico parametroPeriferico;
    TBalanca objBalanca;
    bool parametrizado = false;
    bool vHabilitado_UE = false;

    // ---- OPC client of a "Mirel" run: connected and given its items on the
    // user-interface thread by the construction, read by the cycle.
    std::unique_ptr<TLeituraOPC> opc;

    // ---- Fields of the current box, read from its message.
    QString FCodigoProduto, FNumeroCaixa, FTemperatura, FTipoLinha, FPecas, FPeso, FPesoUN;
    double Peso_Gravar = 0;

    // ---- Order, product, lot and record of the current box.
    QString FSequencialProduto;
    double utiliza_rendimento = 0;
    QVariant data_producao, data_impressa, data_Validade, data_abate;
    QString Operacao, v_origem, numero_lote, operacao_lote;
    QString sexo;
    double generica = 0, idioma_padrao = 0, idioma = 0, layout_impressao = 0, vIdTabelaPcP = 0,
           parametro_lote = 0, codigo_almoxarifado = 0, peso_embalagem_externa = 0, tara_embalagem = 0,
           peso_embalagem_agregado = 0, taraAgregada = 0, vUtilizaEmbalagemPlastica = 0, id_lote_anterior = 0,
           valida_qtde_peca = 0, loteSobra = 0, vPesoPadraoReal = 0, pesopadraoMinimo = 0, pesopadraoMaximo = 0,
           vIdProcesso = 0, vIdItemTabelaPCP = 0, segunda_via = 0, reimpressao = 0, reprocessa = 0,
           reclassifica = 0, ultima_etiqueta = 0, producao = 0, Estorno = 0, multiplas_etiquetas = 0;
    bool layout_padrao = true;
    bool validaPesoMinimoMaximo = false;
    QString numero_caixa, Origem, v_especieMovimento, numero_op, v_especieReprocessamento,
        v_especieReclassificacao;
    double campo = 0, tipo_movimento = 0, peca_minima = 0, peca_maxima = 0, peso_maximo = 0, peso_minimo = 0,
           peso_bruto_repl = 0, peso_liq_repl = 0, tara_repl = 0, ligou = 0, p_quantidade = 0, p_tara = 0,
           p_pesoCarretilha = 0, p_pesoGancheira = 0, vTaraTotalRecipiente = 0, vtaraVara = 0,
           vIdLoteEntrada = 0, nId_Pallet = 0, nId_PalletAnterior = 0, v_permite_data_abate_impres_etq = 0,
           v_imprime_data_abate_reprocesso = 0;
    bool utilizaControlePC = false, DataProducaoDataAbate = false;
    // utiliza_rendimento is a system setting, read once per run.
    bool utilizaRendimentoLido = false;
    // The current box's pre-label as validation read it, for lot separation.
    struct TPreEtiquetaCaixa {
        double codigoEmpresa = 0;      // of the pre-label's line
        QString amostra;
        double idLoteSeparacao = 0;    // 0: not in a lot yet
    } preEtiquetaCaixa;
    bool data_etiqueta_informada_op = false;
    QDateTime p_data;
    // The box's error record when its unit wrote it (a sample, a lot
    // refusal); 0 when the cycle writes it.
    double idRegistroErro = 0;

    // ---- Production order of the box (OrdemProducao.cpp) and the box's own
    // data (DadosCaixa.cpp). A box's problem is left in vERRO.
    void ResolverOrdemProducao(const QString& codigoProduto);
    virtual void SelecionarOrdemProducao(const QString& codigoProduto);
    void BuscarOrdemPorPrioridade();
    // Concludes the box's order item once it is produced; leaves the item's
    // figures in progressoOrdem.
    void VerificaQuantidadeProduzida();
    // The order item of the box being registered as VerificaQuantidadeProduzida
    // read it, with the box; none until read.
    std::optional<ProgressoOrdem> progressoOrdem;
    void DataProducaoCaixa();
    void CalcularTara();
    // Empty when no number can be made; never throws.
    QString GerarNumeroCaixa();
    // True when the line's numbering can make a box number (nothing drawn).
    bool NumeracaoDisponivel();
    // 0 when the product's layout is inactive or missing.
    double BuscarLayoutEtiqueta();
    // The registered box's label (EtiquetaCaixa.cpp), inside the box's
    // unit: written beside its record `idRegistro`, and printed once the
    // unit is committed (EntregarEtiqueta). A request that cannot be made
    // leaves ERROR_9992 in vERRO and nothing written.
    void ImprimirEtiquetaCaixa(qint32 qtdEtiquetas, const QString& numeroCaixa, double idRegistro);
    // A label request of this cycle's record `idRegistro`, written in the
    // caller's open unit when the database keeps labels.
    void GuardarEtiqueta(double idRegistro, const QString& numeroCaixa, TEtiqueta etiqueta);
    // The label the committed unit wrote goes to the label queue; a label
    // of a unit rolled back is forgotten (DescartarEtiqueta).
    void EntregarEtiqueta();
    void DescartarEtiqueta() { etiquetaDoCiclo.reset(); }
    // The database keeps this run's labels until printed (read at its start).
    bool etiquetasGuardadas = false;
    std::optional<etiquetas_pendentes::Pendente> etiquetaDoCiclo;
    // The production movement type and its species, read once per run.
    std::optional<std::pair<double, QString>> especieProducao;

    // The line id of the window's current line when the run was created (0: "TODAS").
    qint32 IdLinhaEscolhida() const;
    // True when preparing the line's controller failed (9993, 9994, 9995).
    bool FalhouNaPartida() const { return m_falhaPartida; }
    // True when the window must stop again as soon as it started this run
    // (the controller refused the connection: the operator starts again).
    bool PararNaPartida() const { return m_pararNaPartida; }
    // Which run of the window this is (1, 2, ...).
    quint64 Numero() const { return m_numero; }
    TF_ProducaoAutomatizada& Janela() const { return janela; }

    // Sends a reply to a "Veltrisca" controller on the connection the box's
    // text came from (queued to the user-interface thread), and keeps it for
    // a controller that sends the text again.
    virtual void ResponderEsteira(const QString& resposta);

protected:
    void run() override;
    // The cycle; runs on the thread.
    void Execute();

    // Steps later parts of the station fill. GetValue waits for the next box
    // message and returns it, or an empty text once the run is asked to terminate.
    virtual QString GetValue();
    // Cuts and checks the box message (ValidacaoCaixa.cpp).
    virtual void ValidarCaixa();
    // Assigns the box to its separation lot and decides on sampling (LoteSeparacao.cpp).
    virtual void SepararLote();
    // The box's unit (RegistroProducao.cpp): its lot step (SepararLote) and
    // its registration, or the lot step and its error record, commit
    // together or not at all. A registered box then gets its label, its
    // reply and the ready signal (registros::ConcluirCaixa).
    virtual void RegistrarProducao();

    // Start-up of the line's link.
    void ConectarServidorOPC(const QString& servidor);
    void AdicionarItemOPC(const QString& tag, qint16 slot);

    TF_ProducaoAutomatizada& janela;

private:
    void CriarConsultasThread();
    void PrepararOPC();
    void LiberarReferenciasThread();
    void FecharComponentes();
    void VerificarClienteQuelmark(const platform::Query& linha);
    void VerificarServidorVeltrisca();
    void VerificarLeitorEBalanca();
    // The scale list's serial port for the default scale, or null after a warning.
    QSerialPort* PortaDaBalancaPadrao();
    void SalvarLog();
    void Log(const QString& texto);
    // A failed start-up: the error, the window told, and its record for the line.
    void ErroPartida(const QString& erro, qint32 idLinha);
    // GetValue of each mode.
    QString GetValueLeitor();
    QString GetValueMirel();
    QString GetValueControlador();
    // The next controller text to take; a repeat of the last one taken is
    // skipped (a "Veltrisca" controller gets its reply again).
    std::optional<TTextoRecebido> ProximoTextoControlador(TFilaTextos& fila);
    // A window without a last controller text (a new process, or a run that
    // lost its database under a box) takes it, and the reply it was given,
    // from the line's latest record: once per run. Throws DatabaseUnavailable.
    void RecuperarUltimoTexto();
    void EnviarResposta(quint64 conexao, const QString& resposta);
    // Waits for a change of the window's mailboxes (or a stop) until the deadline.
    void AguardarCaixas(quint64 geracao, QDeadlineTimer prazo = QDeadlineTimer(QDeadlineTimer::Forever));
    TEstadoAquisicao EstadoAquisicao() const;
    // The acquisition's statements on the run's queries for a controller's
    // text; its line check is noted in linhaVerificadaNoCiclo.
    TConsultasAquisicao ConsultasDaAquisicao();
    void AplicarAquisicao(const TAquisicao& aquisicao);
    // Discards the reader's and the scale's port buffers (user-interface thread).
    void DescartarBuffers();
    // Writes the ready tag on the user-interface thread; the cycle reads the
    // PLC again only after the writes it queued are done.
    void EscreverProntoQueued(const QString& valor);
    // The progress text, set on the window's thread.
    void MostrarProgressoQueued(QString texto);
    // A run ended by a failure: the window told, the failure's record (not
    // with the database away), the text it ended kept or left to be taken again.
    void TratarFalhaExecucao(bool bancoIndisponivel);

    // Order resolution and box data helpers.
    void LimparDadosOrdem();
    // Opens the product's details for the chosen order and item; false (and
    // ERROR_0006) without them.
    bool AbrirDetalhesProduto(const QString& codigoProduto);
    void TomarValoresDoItem(const QString& codigoProduto);
    void AbrirPrioridade(const QString& codigoProduto);
    void TomarCandidato(const platform::Query& candidatos);
    void LerDestinoOrdem();
    // The server clock of the box in hand: one reading per box, from the
    // resolution of its order to its record.
    QDateTime RelogioCaixa();
    // The company's day start, normalised; an unreadable one is logged and empty.
    QString HoraInicioDia();
    // The selected process of the window (0: any).
    double ProcessoSelecionado() const;
    const TDadosLinhaCaixa& DadosLinha();
    std::optional<QDateTime> m_relogioCaixa;
    std::optional<TDadosLinhaCaixa> m_dadosLinha;
    std::optional<TNumeracaoLinha> m_numeracao;

    std::atomic<bool> m_terminar{false};
    // Ready-tag writes queued and not yet made.
    std::atomic<int> m_escritasPendentes{0};
    // The last failed PLC read recorded (error and characters read): the
    // same failure is recorded once until the values read change.
    std::optional<QString> m_falhaLeituraRelatada;
    bool m_falhaPartida = false;
    bool m_pararNaPartida = false;
    // The controller connection the current box's text came from.
    quint64 m_conexaoCaixa = 0;
    const quint64 m_numero;
    TBibliotecaOPC m_bibliotecaOPC;
};
