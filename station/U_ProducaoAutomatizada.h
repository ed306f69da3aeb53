#pragma once
#include <QDialog>
#include <QElapsedTimer>
#include <QImage>
#include <QMutex>
#include <QPointer>
#include <QSet>
#include <QString>
#include <atomic>
#include <memory>
#include <vector>

#include "TEtiqueta.h"
#include "CaixasPostais.h"
#include "FigurasLinha.h"
#include "LogMonitoramento.h"
#include "Query.h"
#include "RotuloElidido.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSerialPort;
class QSpinBox;
class QTableView;
class QTcpServer;
class QTcpSocket;
class QTimer;
class RetratoEtiqueta;
class PainelFiguras;
class TModeloRegistros;
class TThreadLeitura;
namespace platform { class SerialPacketSplitter; }

// The station window an operator of an automated line works with: choose the
// line and the date, start and stop the station, watch the day's records.
// Its runs (TThreadLeitura) work behind it; the window outlives all of them.
class TF_ProducaoAutomatizada : public QDialog {
    Q_OBJECT
    Q_PROPERTY(int caixasProcessadas READ caixasProcessadas)
public:
    explicit TF_ProducaoAutomatizada(QWidget* parent = nullptr);
    ~TF_ProducaoAutomatizada() override;

    // Shows the window without blocking; it then frees itself when closed.
    void MostrarNaoModal();

    // ---- Automation of station-host.
    // Chooses the line (-1 keeps it) and the date (invalid keeps it), then
    // presses "Iniciar" when asked and the button allows it.
    Q_INVOKABLE void automatizar(int idLinha, QDate data, bool iniciar);
    // Stops the running station, as "Parar" or F10 do.
    Q_INVOKABLE void pararEstacao();
    // The labels waiting for their printer, in the legend strip.
    void MostrarEtiquetasPendentes(int aguardando);
    // Boxes processed by this window's runs.
    int caixasProcessadas() const { return m_caixasProcessadas.load(); }

    // ---- Operations used by the runs (any thread).
    // Adds a line to the monitoring log when "Monitorar" is checked; the memo
    // shows it from the user-interface thread.
    void Monitoragem(const QString& texto);
    void LimparMonitoragem();
    // Queues an error label of layout `idLayout`; true once queued (the
    // caller does not wait for the printer).
    bool ImpressaoErro(int qtdEtiquetas, const QString& numeroCaixa, double idIdioma, double idLayout);
    // The error label request ImpressaoErro prints.
    TEtiqueta PedidoEtiquetaErro(int qtdEtiquetas, const QString& numeroCaixa, double idIdioma, double idLayout) const;
    // vErroThread := true, vReiniciaThread := reinicia, unless a newer run has
    // replaced `run` (a finishing run never changes the state of the next one).
    // A `motivo` is the failure the window shows once the run has ended.
    void SinalizarErroThread(const TThreadLeitura& run, bool reinicia, const QString& motivo = QString());
    bool ReiniciaAutomaticamente() const { return m_reiniciaMarcado.load(); }
    void ContarCaixa()
    {
        ++m_caixasProcessadas;
        m_pausaReinicioMs = kPausaReinicioInicialMs;   // the line flows again
    }
    // A run ended by a failure, with the restart after failures on, is
    // started again after this pause, doubled for every failure that
    // follows without a box between them, up to kPausaReinicioMaximaMs.
    static constexpr int kPausaReinicioInicialMs = 2000;
    static constexpr int kPausaReinicioMaximaMs = 60000;
    QTimer* TimerReinicio = nullptr;
    // The grid's refresh after a box (user-interface thread). A line faster
    // than an operator can read gets at most one refresh an interval, the
    // last box's included: redrawing the grid per box would hold up this
    // thread, which also carries the controller's link.
    void AtualizarGradeAposCaixa();
    // A refresh the runs asked for; the database away is logged, not shown.
    void AtualizarGradeDaExecucao();
    // Held by a run from its first ready signal to the end of its last box:
    // at a periodic restart the new run waits until the finishing run has
    // ended its box, so one box is never taken or registered by two runs.
    QMutex vezDoCiclo;
    // A new run's number; the latest is the window's current run.
    quint64 NovaExecucao() { return ++m_ultimaExecucao; }
    QString NomeEstacaoJanela() const { return m_nomeEstacao; }

    // ---- Event handlers (user-interface thread).
    void HabilitarInicio();
    void btnInicioClick();
    void FormKeyDown(int key);
    void AjustarEstadoProcesso(int estado);
    void TimerThreadTimer();
    void ExecutarDepoisThread(TThreadLeitura* thread);
    void btnatualizarClick();
    void btnTabelaErrosClick();
    void cbMonitorarClick();
    void edtprogressoChange();
    void Q_EmpresaAfterScroll();
    // True when a TCP connection to host:port opens within 200 ms.
    bool PortIsOpen(quint16 porta, const QString& host);

    // ---- Mailboxes, written by the component events, read by the runs.
    TQuadroCaixas quadroCaixas;
    TCaixaPostal vRetornoComPortLeitor{quadroCaixas};
    TCaixaPostal vRetornoComPortBalanca{quadroCaixas};
    TCaixaPostal vRetornossClientBalanca{quadroCaixas};
    // The controllers' texts, complete and in order, each with its connection.
    TFilaTextos vRetornossClientAutomatizacao{quadroCaixas};
    TFilaTextos vRetornossServerAutomatizacao{quadroCaixas};
    TCaixaPostal vControleValor{quadroCaixas};
    // The reply given for vControleValor, for a controller that sends it again.
    TRespostaControlador vRespostaControleValor{quadroCaixas};
    // The text of the box a run lost its database under (registered or not,
    // it could not tell); the next run reads which from the line's latest
    // record. Touched only by a run holding vezDoCiclo.
    QString vTextoSemDesfecho;
    // The TCP scale's text piles up between weighings; only its tail counts.
    static constexpr qsizetype kLimiteTextoBalancaTcp = 4096;
    std::atomic<bool> vErroThread{false};
    std::atomic<bool> vReiniciaThread{false};
    int codControleConexao = 0;

    TLogMonitoramento logMonitoramento;
    // The line's figures: the runs count each box in them, a run's start
    // restores them from the day's records; the panel shows them.
    FigurasLinha figuras;

    // ---- Queries on "Data_Base".
    platform::Query Q_Empresa;
    platform::Query MainTable;
    platform::Query Q_Parametros;
    platform::Query Q_ParametrosProducao;
    platform::Query Q_Processo;
    platform::Query Q_ValidaTodasLinhasQuelmark;
    platform::Query Q_ParametrosPLC;
    platform::Query Q_ListError;
    // The statements each run copies for itself.
    struct ConsultasThread {
        platform::Query Q_DetalhesProduto, Q_OrdemProducao, Q_Prioridade_OP, Q_OrdemProducaoDefault,
            Q_Layout_Ordem, Q_Layout, Q_Tara, Q_Balanca, Q_ListaBalanca, Q_LinhaProducao,
            Q_InsereProducao_Automatica, Q_InsereLoteEntrada, Q_Aux, Q_ValidarEtiqueta, Q_DestinoOP,
            Q_LoteSeparacao, Q_PreEtiqueta, Q_PreEtiquetaQtdAmostra, Q_InsereLoteSeparacao, Q_AlteraPreEtiqueta,
            Q_BuscaOPAtiva;
    } consultasThread;

    // ---- Communication components: the design-time instances own the runs'
    // own components of the same role and lend them their handlers.
    QSerialPort* ComPortLeitor = nullptr;
    platform::SerialPacketSplitter* DataPacketLeitor = nullptr;
    QSerialPort* ComPortBalanca = nullptr;
    platform::SerialPacketSplitter* DataPacketBalanca = nullptr;
    QTcpSocket* ssClientBalanca = nullptr;
    QTcpSocket* ssClientAutomatizacao = nullptr;
    QTcpServer* ssServerAutomatizacao = nullptr;

    // The handlers of each role, taken over by a component: its data goes to
    // the role's mailbox; its socket errors are dropped.
    void LigarDataPacketLeitor(platform::SerialPacketSplitter* dataPacket);
    void LigarDataPacketBalanca(platform::SerialPacketSplitter* dataPacket);
    void LigarSsClientBalanca(QTcpSocket* socket);
    void LigarSsClientAutomatizacao(QTcpSocket* socket);
    void LigarSsServerAutomatizacao(QTcpServer* servidor);
    // Sends a reply on the controller connection `conexao` (user-interface
    // thread); false when that connection is gone.
    bool ResponderConexao(quint64 conexao, const QByteArray& resposta);
    // Drops the waiting texts of a run's controller connections: the client
    // socket's and those of the server's accepted connections.
    void DescartarTextosDasConexoes(QTcpSocket* cliente, QTcpServer* servidor);

    // Closes the peripherals of every run not yet freed, so that a new run
    // finds its ports and addresses free while older runs are still finishing.
    void FecharPerifericosDasExecucoes();

    // ---- Controls.
    QLabel* Label1 = nullptr;
    QComboBox* DBLookupComboBox1 = nullptr;
    QLabel* Label2 = nullptr;
    QDateEdit* cxDateEdit1 = nullptr;
    QLabel* Label3 = nullptr;
    RotuloElidido* edtestacao = nullptr;
    QLineEdit* edtprogresso = nullptr;
    QFrame* pnInicio = nullptr;
    QPushButton* btnInicio = nullptr;
    QPushButton* btnatualizar = nullptr;
    QPushButton* btnTabelaErros = nullptr;
    PainelFiguras* painelFiguras = nullptr;
    QTableView* cxGrid1DBTableView1 = nullptr;
    TModeloRegistros* DS_MainTable = nullptr;
    QFrame* pnERROR_9999 = nullptr;
    QLabel* lbERROR_9999 = nullptr;
    QFrame* pnERROR_0005 = nullptr;
    QLabel* lbERROR_0005 = nullptr;
    QLabel* lbEtiquetasPendentes = nullptr;
    QCheckBox* cbMonitorar = nullptr;
    QCheckBox* cbEtiqueta = nullptr;
    RetratoEtiqueta* retratoEtiqueta = nullptr;
    QCheckBox* cbReiniciaThread = nullptr;
    QFrame* pnMonitorar = nullptr;
    QPlainTextEdit* mmMonitorar = nullptr;
    QPushButton* btnPing = nullptr;
    QSpinBox* edtDiagnostico = nullptr;
    QPushButton* btnPortIsOpen = nullptr;
    QTimer* TimerThread = nullptr;

    // The window's current run (null when none); used by the window only.
    TThreadLeitura* ThreadAtual() const { return m_threadAtual; }
    // Runs not yet freed (the current one and any still finishing).
    int ExecucoesVivas() const { return int(m_execucoes.size()); }
    // Colour of the start panel.
    QColor CorInicio() const;

protected:
    // Creates a run for the current line; a test may hand in its own kind.
    virtual std::unique_ptr<TThreadLeitura> CriarThreadLeitura();

    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;

private:
    void CriarControles();
    void CriarComponentes();
    void FormShow();
    void FormClose();
    void PrepararConsultas();
    void CarregarLinhas();
    void MoverLinha(int indice);
    void ColorirInicio(const QColor& cor);
    // Queues a refresh of the monitoring memo (any thread).
    void AgendarMonitoragem();
    void MostrarMonitoragem();
    void LigarDataPacket(platform::SerialPacketSplitter* dataPacket, TCaixaPostal& caixa);
    void FimDaExecucao(TThreadLeitura* thread);
    // CriarThreadLeitura, with a close asked meanwhile carried out afterwards;
    // null when the set-up was abandoned.
    std::unique_ptr<TThreadLeitura> CriarExecucao();
    bool Executando() const;
    static int IntervaloReinicio();

    std::vector<std::unique_ptr<TThreadLeitura>> m_execucoes;
    TThreadLeitura* m_threadAtual = nullptr;
    std::atomic<quint64> m_ultimaExecucao{0};
    quint64 m_ultimaConexao = 0;
    // Quiet time after which a controller text without a line end is complete.
    int m_silencioTextosMs = 500;
    int m_maximoConexoes = 16;
    QStringList m_enderecosPermitidos;      // empty: any controller may connect
    QSet<QString> m_recusasRelatadas;       // refused addresses already logged
    QElapsedTimer m_relogioConexoes;        // orders connections by their last activity
    QString m_motivoParada;                 // the failure that ended the last run
    std::atomic<int> m_pausaReinicioMs{kPausaReinicioInicialMs};
    void AgendarReinicio();
    // The pending restart after a failure: "Iniciar", unless the operator
    // has acted meanwhile; a start that fails is scheduled again.
    void ReiniciarAposFalha();
    // A new connection: the peer is allowed, and the server keeps at most
    // m_maximoConexoes (the one idle longest goes).
    bool AceitarConexao(QTcpServer* servidor, QTcpSocket* cliente);
    std::atomic<int> m_caixasProcessadas{0};
    std::atomic<bool> m_reiniciaMarcado{false};
    QString m_nomeEstacao;
    QTimer* m_timerGrade = nullptr;
    QElapsedTimer m_ultimaGrade;
    std::atomic<bool> m_memoAgendado{false};
    quint64 m_epocaMemo = 0;
    qsizetype m_linhasMemo = 0;
    bool m_logoCarregado = false;
    QImage m_logo;
    bool m_fechando = false;
    bool m_criandoExecucao = false;
    bool m_fecharAoCriar = false;
};

// The station window while it exists (cleared automatically when it is freed).
extern QPointer<TF_ProducaoAutomatizada> F_ProducaoAutomatizada;
