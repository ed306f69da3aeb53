/*
 * Runs the station window: the operator picks a line and a date, and the start button creates a
 * TThreadLeitura that works on its own thread. Serial packets, scale data and controller texts are
 * wired here into mailboxes and queues, and replies go back through ResponderConexao.
 * AjustarEstadoProcesso switches the window between running and stopped, and the button's caption
 * is the record of that state. When a thread finishes, FimDaExecucao settles the window and frees
 * the run. Runs can overlap during a restart, so the run number is compared with m_ultimaExecucao
 * before an old run may change the window.
 */
#include "U_ProducaoAutomatizada.h"

#include "AnotacoesTsan.h"

#include <algorithm>

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QDebug>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSettings>
#include <QShortcut>
#include <QSpinBox>
#include <QStyle>
#include <QTableView>
#include <QSerialPort>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QVBoxLayout>

#ifdef Q_OS_LINUX
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#endif

#include "AvisoEtiquetas.h"
#include "EtiquetasPendentes.h"
#include "ConsultasEstacao.h"
#include "ConsultasOrdem.h"
#include "ConsultasLote.h"
#include "ConsultasValidacao.h"
#include "RegistroProducao.h"
#include "CorLinhaErro.h"
#include "DeploymentSettings.h"
#include "ErroModulo.h"
#include "ErrosLeitura.h"
#include "ModeloRegistros.h"
#include "ConferenciaEtiquetas.h"
#include "PainelFiguras.h"
#include "PosicaoGrade.h"
#include "RetratoEtiqueta.h"
#include "Rotinas.h"
#include "SerialPacketSplitter.h"
#include "TabelaErros.h"
#include "TextosControlador.h"
#include "U_KORVA.h"
#include "U_ThreadLeitura.h"

// A QPointer turns null by itself when the window is destroyed, which matters because a modeless
// window deletes itself on close.
QPointer<TF_ProducaoAutomatizada> F_ProducaoAutomatizada;

namespace {

// In the user's language; compared with what the window shows.
QString kIniciar() { return TF_ProducaoAutomatizada::tr("Iniciar"); }
// Used as button caption and as state: HabilitarInicio compares the button's text with it, so it
// must stay different from kIniciar() in every translation.
QString kParar() { return TF_ProducaoAutomatizada::tr("Parar"); }
QString kParado() { return TF_ProducaoAutomatizada::tr("Parado"); }
const QColor kVerde(0, 128, 0);
const QColor kVermelhoEscuro(204, 0, 0);
const QColor kCinza(160, 160, 164);
// Shortest time between two refreshes of the grid after boxes: four a
// second is more than an operator reads.
constexpr qint64 kIntervaloGradeMs = 250;

// Every restart of a running station: 25 minutes, unless the deployment
// (a test) sets KORVA_STATION_RESTART_MS.
constexpr int kReinicioPadraoMs = 1500000;

// Sizes are in pixels, not points, so the fixed heights and widths used in this window do not
// depend on the screen's DPI setting.
QFont fonte(const QString& familia, int pixels, bool negrito = false)
{
    QFont f(familia);
    f.setPixelSize(pixels);
    f.setBold(negrito);
    return f;
}

QFrame* quadradoCor(const QColor& cor, QWidget* pai)
{
    auto* quadro = new QFrame(pai);
    quadro->setFixedSize(18, 18);
    quadro->setFrameShape(QFrame::Box);
    // Without this a plain QFrame does not paint its Window colour, and the legend square would
    // stay empty inside its border.
    quadro->setAutoFillBackground(true);
    QPalette p = quadro->palette();
    p.setColor(QPalette::Window, cor);
    quadro->setPalette(p);
    return quadro;
}

// The host the hidden diagnostic button probes, from the deployment file.
QString hostDiagnostico()
{
    QSettings ajustes(platform::deployment::settingsFile(), QSettings::IniFormat);
    return ajustes.value(QStringLiteral("diagnostico/host"), QStringLiteral("127.0.0.1")).toString();
}

} // namespace

TF_ProducaoAutomatizada::TF_ProducaoAutomatizada(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("F_ProducaoAutomatizada"));
    setWindowTitle(tr("Produção Automática - Mirel"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint
                   | Qt::WindowCloseButtonHint);
    resize(1137, 568);
    setWindowState(Qt::WindowMaximized);

    // Label failures are told beside this window and belong to it.
    AvisoEtiquetas::instancia().DefinirJanela(this);
    // Started once and never restarted, so the activity stamps of different connections can be
    // compared with each other in AceitarConexao.
    m_relogioConexoes.start();
    m_silencioTextosMs = platform::deployment::controllerQuietMs();
    m_maximoConexoes = platform::deployment::controllerMaxConnections();
    m_enderecosPermitidos = platform::deployment::controllerAllowedPeers();
    const int textosPorConexao = platform::deployment::controllerQueueTexts();
    // The limit counts per connection, so a connection that floods the queue uses up its own share
    // and not that of the others.
    vRetornossServerAutomatizacao.DefinirLimitePorConexao(textosPorConexao);
    vRetornossClientAutomatizacao.DefinirLimitePorConexao(textosPorConexao);
    PrepararConsultas();
    CriarControles();
    CriarComponentes();

    // Single shot: it counts down one pause after a failure. TimerThread below repeats and
    // replaces a healthy run at a fixed interval.
    TimerReinicio = new QTimer(this);
    TimerReinicio->setSingleShot(true);
    connect(TimerReinicio, &QTimer::timeout, this, [this] { ProtegerEvento([this] { ReiniciarAposFalha(); }); });
    TimerThread = new QTimer(this);
    TimerThread->setInterval(IntervaloReinicio());
    connect(TimerThread, &QTimer::timeout, this, [this] { ProtegerEvento([this] { TimerThreadTimer(); }); });
    m_timerGrade = new QTimer(this);
    m_timerGrade->setSingleShot(true);
    connect(m_timerGrade, &QTimer::timeout, this, [this] { ProtegerEvento([this] { AtualizarGradeDaExecucao(); }); });

    edtprogresso->setText(kParado());
    edtprogressoChange();
    // The station name is still empty at this point, so the button starts grey and disabled.
    // FormShow fills in the name and calls this again.
    HabilitarInicio();
}

TF_ProducaoAutomatizada::~TF_ProducaoAutomatizada()
{
    // The runs use the mailboxes and the log: they end before anything goes.
    TimerThread->stop();
    TimerReinicio->stop();
    // Every run is told to end before the first wait, so their shutdowns overlap instead of adding
    // up.
    for (const auto& execucao : m_execucoes)
        execucao->Terminate();
    // A QThread object must not be destroyed while its thread runs, so clear() below may only come
    // after these waits.
    for (const auto& execucao : m_execucoes)
        execucao->wait();
    m_threadAtual = nullptr;
    m_execucoes.clear();
    // The grid reads MainTable, which goes before the child widgets do.
    delete cxGrid1DBTableView1;
    delete DS_MainTable;
}

// Takes the override only when it is a whole number above zero: "5000" restarts every 5 seconds,
// while an unset variable, "abc", "0" or "-1" all give the default.
int TF_ProducaoAutomatizada::IntervaloReinicio()
{
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("KORVA_STATION_RESTART_MS", &ok);
    return ok && ms > 0 ? ms : kReinicioPadraoMs;
}

// Assigns the SQL texts and opens nothing. The methods that need a result bind its parameters and
// open it later, such as Q_EmpresaAfterScroll for Q_Processo.
void TF_ProducaoAutomatizada::PrepararConsultas()
{
    Q_Empresa.setSql(consultas::SqlEmpresa());
    MainTable.setSql(consultas::SqlMainTable());
    Q_Parametros.setSql(consultas::SqlParametros());
    Q_Processo.setSql(consultas::SqlProcesso());
    Q_ParametrosPLC.setSql(consultas::SqlParametrosPLC());
    Q_ParametrosProducao.setSql(consultas::SqlParametrosProducao());
    Q_ListError.setSql(consultas::SqlListError());
    Q_ValidaTodasLinhasQuelmark.setSql(consultas::SqlValidaTodasLinhasQuelmark());
    consultasThread.Q_InsereProducao_Automatica.setSql(consultas::SqlInsereProducaoAutomatica());
    consultasThread.Q_LinhaProducao.setSql(consultas::SqlLinhaProducao());
    consultasThread.Q_Balanca.setSql(consultas::SqlBalanca());
    consultasThread.Q_ListaBalanca.setSql(consultas::SqlListaBalanca());
    consultasThread.Q_OrdemProducaoDefault.setSql(consultas::SqlOrdemProducaoDefault());
    consultasThread.Q_Prioridade_OP.setSql(consultas::SqlPrioridadeOP());
    consultasThread.Q_OrdemProducao.setSql(consultas::SqlOrdemProducao());
    consultasThread.Q_DetalhesProduto.setSql(consultas::SqlDetalhesProduto());
    consultasThread.Q_Tara.setSql(consultas::SqlTara());
    consultasThread.Q_Layout_Ordem.setSql(consultas::SqlLayoutOrdem());
    consultasThread.Q_Layout.setSql(consultas::SqlLayout());
    consultasThread.Q_ValidarEtiqueta.setSql(consultas::SqlValidarEtiqueta());
    consultasThread.Q_DestinoOP.setSql(consultas::SqlDestinoOP());
    consultasThread.Q_LoteSeparacao.setSql(consultas::SqlLoteSeparacao());
    consultasThread.Q_PreEtiquetaQtdAmostra.setSql(consultas::SqlPreEtiquetaQtdAmostra());
    consultasThread.Q_PreEtiqueta.setSql(consultas::SqlPreEtiqueta());
    consultasThread.Q_InsereLoteSeparacao.setSql(consultas::SqlInsereLoteSeparacao());
    consultasThread.Q_AlteraPreEtiqueta.setSql(consultas::SqlAlteraPreEtiqueta());
    consultasThread.Q_BuscaOPAtiva.setSql(consultas::SqlBuscaOPAtiva());
    consultasThread.Q_InsereLoteEntrada.setSql(registros::SqlInsereLoteEntrada());
    // The other statements arrive with the steps that run them.
}

// Builds the widgets from top to bottom and connects the operator's controls last, when the
// widgets their handlers touch all exist.
void TF_ProducaoAutomatizada::CriarControles()
{
    auto* principal = new QVBoxLayout(this);
    principal->setContentsMargins(8, 8, 8, 4);
    principal->setSpacing(6);

    // Line and date above, station and start/stop with the two small
    // buttons below: in one row they were wider than a plant's screen.
    auto* topo = new QGridLayout;
    topo->setHorizontalSpacing(8);
    topo->setVerticalSpacing(4);
    const QFont rotulo = fonte(QStringLiteral("Tahoma"), 14, true);

    Label1 = new QLabel(tr("Linha de Produção"), this);
    Label1->setFont(rotulo);
    DBLookupComboBox1 = new QComboBox(this);
    DBLookupComboBox1->setObjectName(QStringLiteral("DBLookupComboBox1"));
    DBLookupComboBox1->setFont(fonte(QStringLiteral("Tahoma"), 20));
    DBLookupComboBox1->setMinimumWidth(380);
    // The combo box takes its width from the minimum set above instead of from its longest entry,
    // so a long line name does not widen the window.
    DBLookupComboBox1->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    Label1->setBuddy(DBLookupComboBox1);

    Label2 = new QLabel(tr("Data de Produção"), this);
    Label2->setFont(rotulo);
    cxDateEdit1 = new QDateEdit(this);
    cxDateEdit1->setObjectName(QStringLiteral("cxDateEdit1"));
    cxDateEdit1->setCalendarPopup(true);
    cxDateEdit1->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    cxDateEdit1->setFont(fonte(QStringLiteral("Tahoma"), 20));
    Label2->setBuddy(cxDateEdit1);

    Label3 = new QLabel(tr("Estação de Trabalho"), this);
    Label3->setFont(rotulo);
    // The name from its start, cut at its end when long (whole in the tooltip).
    edtestacao = new RotuloElidido(this);
    edtestacao->setObjectName(QStringLiteral("edtestacao"));
    edtestacao->setEnabled(false);
    edtestacao->setFont(fonte(QStringLiteral("Tahoma"), 20));
    edtestacao->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    edtestacao->setMargin(2);

    pnInicio = new QFrame(this);
    pnInicio->setObjectName(QStringLiteral("pnInicio"));
    // As wide as "Iniciar" was; wider where its text needs it.
    pnInicio->setMinimumSize(114, 32);
    pnInicio->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // ColorirInicio colours this frame through its palette, which shows only when the frame fills
    // its own background.
    pnInicio->setAutoFillBackground(true);
    auto* layoutInicio = new QHBoxLayout(pnInicio);
    layoutInicio->setContentsMargins(0, 0, 0, 0);
    btnInicio = new QPushButton(kIniciar(), pnInicio);
    btnInicio->setObjectName(QStringLiteral("btnInicio"));
    btnInicio->setFlat(true);
    btnInicio->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    btnInicio->setFont(fonte(QStringLiteral("Tahoma"), 20, true));
    // Transparent and without a border, so the green, red or grey of pnInicio behind it is what
    // the operator sees as the button's colour.
    btnInicio->setStyleSheet(QStringLiteral("QPushButton { color: white; border: none; background: transparent; }"));
    btnInicio->setCursor(Qt::PointingHandCursor);
    layoutInicio->addWidget(btnInicio);

    btnatualizar = new QPushButton(this);
    btnatualizar->setObjectName(QStringLiteral("btnatualizar"));
    btnatualizar->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    btnatualizar->setToolTip(tr("Atualiza Informações"));
    // The button carries an icon and no text, so assistive tools need a name given here.
    btnatualizar->setAccessibleName(tr("Atualiza Informações"));
    btnatualizar->setFixedSize(32, 32);

    btnTabelaErros = new QPushButton(this);
    btnTabelaErros->setObjectName(QStringLiteral("btnTabelaErros"));
    btnTabelaErros->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    btnTabelaErros->setToolTip(tr("Tabela de Erros PLC/ERP"));
    btnTabelaErros->setAccessibleName(tr("Tabela de Erros PLC/ERP"));
    btnTabelaErros->setFixedSize(32, 32);

    // No operator use: kept hidden.
    btnPing = new QPushButton(QStringLiteral("Ping"), this);
    btnPing->hide();
    edtDiagnostico = new QSpinBox(this);
    edtDiagnostico->hide();
    btnPortIsOpen = new QPushButton(QStringLiteral("Port"), this);
    btnPortIsOpen->setObjectName(QStringLiteral("btnPortIsOpen"));
    btnPortIsOpen->hide();

    auto* botoes = new QHBoxLayout;
    botoes->setSpacing(8);
    botoes->addStretch(1);
    botoes->addWidget(pnInicio);
    botoes->addWidget(btnatualizar);
    botoes->addWidget(btnTabelaErros);
    botoes->addWidget(btnPing);
    botoes->addWidget(edtDiagnostico);
    botoes->addWidget(btnPortIsOpen);
    topo->addWidget(Label1, 0, 0);
    topo->addWidget(DBLookupComboBox1, 0, 1);
    topo->addWidget(Label2, 0, 2);
    topo->addWidget(cxDateEdit1, 0, 3);
    topo->addWidget(Label3, 1, 0);
    topo->addWidget(edtestacao, 1, 1);
    topo->addLayout(botoes, 1, 2, 1, 2);
    topo->setColumnStretch(1, 1);
    principal->addLayout(topo);

    edtprogresso = new QLineEdit(this);
    edtprogresso->setObjectName(QStringLiteral("edtprogresso"));
    edtprogresso->setReadOnly(true);
    edtprogresso->setFont(fonte(QStringLiteral("Tahoma"), 32, true));
    // Read only and out of the tab order, so the keyboard focus stays with the controls the
    // operator uses.
    edtprogresso->setFocusPolicy(Qt::NoFocus);
    principal->addWidget(edtprogresso);

    // The line's figures, above the grid.
    painelFiguras = new PainelFiguras(figuras, this);
    principal->addWidget(painelFiguras);

    // The day's records.
    DS_MainTable = new TModeloRegistros(MainTable, this);
    cxGrid1DBTableView1 = new QTableView(this);
    cxGrid1DBTableView1->setObjectName(QStringLiteral("cxGrid1DBTableView1"));
    cxGrid1DBTableView1->setModel(DS_MainTable);
    cxGrid1DBTableView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxGrid1DBTableView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxGrid1DBTableView1->setSelectionMode(QAbstractItemView::SingleSelection);
    // Columns wider than the window scroll instead of being cut.
    cxGrid1DBTableView1->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    cxGrid1DBTableView1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    cxGrid1DBTableView1->setWordWrap(true);
    cxGrid1DBTableView1->verticalHeader()->hide();
    // Cells wrap their text, so row heights differ and have to follow the contents.
    cxGrid1DBTableView1->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    cxGrid1DBTableView1->setFont(fonte(QStringLiteral("Tahoma"), 13));
    QHeaderView* cabecalho = cxGrid1DBTableView1->horizontalHeader();
    cabecalho->setSectionResizeMode(QHeaderView::ResizeToContents);
    cabecalho->setStretchLastSection(true);
    cabecalho->setSectionsClickable(false);
    // The last label as printed, beside the grid while "Etiqueta" is checked.
    retratoEtiqueta = new RetratoEtiqueta(this);
    retratoEtiqueta->hide();
    connect(&ConferenciaEtiquetas::instancia(), &ConferenciaEtiquetas::etiquetaConferida, retratoEtiqueta,
            &RetratoEtiqueta::Mostrar);
    auto* gradeERetrato = new QHBoxLayout;
    gradeERetrato->addWidget(cxGrid1DBTableView1, 1);
    gradeERetrato->addWidget(retratoEtiqueta);
    principal->addLayout(gradeERetrato, 1);

    // Monitoring log, shown while "Monitorar" is checked.
    pnMonitorar = new QFrame(this);
    pnMonitorar->setFixedHeight(83);
    auto* layoutMonitorar = new QVBoxLayout(pnMonitorar);
    layoutMonitorar->setContentsMargins(0, 0, 0, 0);
    mmMonitorar = new QPlainTextEdit(pnMonitorar);
    mmMonitorar->setObjectName(QStringLiteral("mmMonitorar"));
    mmMonitorar->setReadOnly(true);
    layoutMonitorar->addWidget(mmMonitorar);
    mmMonitorar->hide();
    pnMonitorar->hide();
    principal->addWidget(pnMonitorar);

    // Legend strip.
    auto* legenda = new QHBoxLayout;
    legenda->setSpacing(6);
    const QFont negrito = fonte(QStringLiteral("Tahoma"), 13, true);
    const QFont normal = fonte(QStringLiteral("Tahoma"), 13);
    auto* lbLegendas = new QLabel(tr("Legendas:"), this);
    lbLegendas->setFont(negrito);
    pnERROR_9999 = quadradoCor(cores::ERROR_9999, this);
    pnERROR_9999->setObjectName(QStringLiteral("pnERROR_9999"));
    lbERROR_9999 = new QLabel(tr("Erros gerais"), this);
    lbERROR_9999->setFont(normal);
    pnERROR_0005 = quadradoCor(cores::ERROR_0005, this);
    pnERROR_0005->setObjectName(QStringLiteral("pnERROR_0005"));
    lbERROR_0005 = new QLabel(tr("Caixa já utilizada"), this);
    lbERROR_0005->setFont(normal);
    auto* lbF10 = new QLabel(QStringLiteral("F10"), this);
    lbF10->setFont(negrito);
    auto* lbParar = new QLabel(tr("- Parar Automação Mirel"), this);
    lbParar->setFont(normal);
    cbMonitorar = new QCheckBox(tr("Monitorar"), this);
    cbMonitorar->setObjectName(QStringLiteral("cbMonitorar"));
    cbMonitorar->setFont(normal);
    cbEtiqueta = new QCheckBox(tr("Etiqueta"), this);
    cbEtiqueta->setObjectName(QStringLiteral("cbEtiqueta"));
    cbEtiqueta->setFont(normal);
    cbEtiqueta->setToolTip(tr("Mostra a última etiqueta como foi impressa"));
    cbReiniciaThread = new QCheckBox(tr("Reiniciar Processo Automaticamente"), this);
    cbReiniciaThread->setObjectName(QStringLiteral("cbReiniciaThread"));
    cbReiniciaThread->setChecked(false);
    cbReiniciaThread->hide();

    legenda->addWidget(lbLegendas);
    legenda->addSpacing(6);
    legenda->addWidget(pnERROR_9999);
    legenda->addWidget(lbERROR_9999);
    legenda->addSpacing(12);
    legenda->addWidget(pnERROR_0005);
    legenda->addWidget(lbERROR_0005);
    legenda->addSpacing(24);
    legenda->addWidget(lbF10);
    legenda->addWidget(lbParar);
    legenda->addStretch(1);
    // Labels registered and not yet taken by their printer.
    lbEtiquetasPendentes = new QLabel(this);
    lbEtiquetasPendentes->setObjectName(QStringLiteral("lbEtiquetasPendentes"));
    lbEtiquetasPendentes->setFont(negrito);
    // Shows the labels already waiting when the window opens; the connection made next keeps the
    // number current afterwards.
    MostrarEtiquetasPendentes(etiquetas_pendentes::Aguardando());
    connect(&AvisoEtiquetas::instancia(), &AvisoEtiquetas::pendentesAlterados, this,
            &TF_ProducaoAutomatizada::MostrarEtiquetasPendentes);
    legenda->addWidget(lbEtiquetasPendentes);
    legenda->addSpacing(12);
    legenda->addWidget(cbReiniciaThread);
    legenda->addWidget(cbEtiqueta);
    legenda->addWidget(cbMonitorar);
    principal->addLayout(legenda);

    // Events.
    connect(DBLookupComboBox1, &QComboBox::currentIndexChanged, this,
            [this](int indice) { ProtegerEvento([this, indice] { MoverLinha(indice); }); });
    // A new date only rechecks the start button. The grid takes it at its next refresh, because
    // btnatualizarClick reads the date at that moment.
    connect(cxDateEdit1, &QDateEdit::dateChanged, this, [this] { ProtegerEvento([this] { HabilitarInicio(); }); });
    connect(cxDateEdit1, &QDateEdit::editingFinished, this, [this] { ProtegerEvento([this] { HabilitarInicio(); }); });
    connect(btnInicio, &QPushButton::clicked, this, [this] { ProtegerEvento([this] { btnInicioClick(); }); });
    connect(btnatualizar, &QPushButton::clicked, this, [this] { ProtegerEvento([this] { btnatualizarClick(); }); });
    connect(btnTabelaErros, &QPushButton::clicked, this,
            [this] { ProtegerEvento([this] { btnTabelaErrosClick(); }); });
    connect(cbMonitorar, &QCheckBox::clicked, this, [this] { ProtegerEvento([this] { cbMonitorarClick(); }); });
    // Connected before the setChecked below, so a box switched on by the deployment setting also
    // reaches m_reiniciaMarcado.
    connect(cbReiniciaThread, &QCheckBox::toggled, this, [this](bool marcado) { m_reiniciaMarcado = marcado; });
    connect(cbEtiqueta, &QCheckBox::toggled, retratoEtiqueta, &QWidget::setVisible);
    // False changes nothing, since the box was created unchecked, and then no toggled signal is
    // sent.
    cbReiniciaThread->setChecked(platform::deployment::restartAfterFailure());
    connect(edtprogresso, &QLineEdit::textChanged, this, [this] { ProtegerEvento([this] { edtprogressoChange(); }); });
    connect(btnPortIsOpen, &QPushButton::clicked, this, [this] {
        ProtegerEvento([this] {
            const bool aberta = PortIsOpen(9095, hostDiagnostico());
            QMessageBox::information(this, QString(), aberta ? QStringLiteral("OPEN") : QStringLiteral("NOT OPEN"));
        });
    });
    // The window sees F10 wherever the focus is.
    auto* f10 = new QShortcut(QKeySequence(Qt::Key_F10), this);
    f10->setContext(Qt::WindowShortcut);
    connect(f10, &QShortcut::activated, this, [this] { ProtegerEvento([this] { FormKeyDown(Qt::Key_F10); }); });
}

void TF_ProducaoAutomatizada::MostrarEtiquetasPendentes(int aguardando)
{
    lbEtiquetasPendentes->setText(tr("Etiquetas pendentes: %1").arg(aguardando));
    // Red while a label waits: a box is on the line without its label.
    lbEtiquetasPendentes->setStyleSheet(aguardando > 0 ? QStringLiteral("color: #c00000;") : QString());
}

// Creates the serial ports, sockets and server and connects their data to the mailboxes. It opens
// no port, connects no socket and does not start listening.
void TF_ProducaoAutomatizada::CriarComponentes()
{
    // Both serial devices get the same settings: 9600 baud, 8 data bits, no parity and one stop
    // bit.
    const auto portaSerial = [this](const QString& nome) {
        QSerialPort* porta = novaPortaSerial(this);
        porta->setObjectName(nome);
        porta->setBaudRate(9600);
        porta->setDataBits(QSerialPort::Data8);
        porta->setParity(QSerialPort::NoParity);
        porta->setStopBits(QSerialPort::OneStop);
        return porta;
    };
    ComPortLeitor = portaSerial(QStringLiteral("ComPortLeitor"));
    ComPortBalanca = portaSerial(QStringLiteral("ComPortBalanca"));
    DataPacketLeitor = new platform::SerialPacketSplitter(this);
    // Received bytes go from the port to the splitter, which reports whole packets;
    // LigarDataPacket then puts each packet into a mailbox.
    DataPacketLeitor->attach(ComPortLeitor);
    DataPacketBalanca = new platform::SerialPacketSplitter(this);
    DataPacketBalanca->attach(ComPortBalanca);
    ssClientBalanca = new QTcpSocket(this);
    ssClientAutomatizacao = new QTcpSocket(this);
    ssServerAutomatizacao = new QTcpServer(this);

    LigarDataPacketLeitor(DataPacketLeitor);
    LigarDataPacketBalanca(DataPacketBalanca);
    LigarSsClientBalanca(ssClientBalanca);
    LigarSsClientAutomatizacao(ssClientAutomatizacao);
    LigarSsServerAutomatizacao(ssServerAutomatizacao);
}

// Serial devices and controllers send single-byte text.
void TF_ProducaoAutomatizada::LigarDataPacket(platform::SerialPacketSplitter* dataPacket, TCaixaPostal& caixa)
{
    // The lambda keeps a reference, so the mailbox must live at least as long as this connection.
    // Spaces and line ends around the packet are removed: " 123\r\n" arrives as "123".
    connect(dataPacket, &platform::SerialPacketSplitter::packet, this, [&caixa](const QByteArray& pacote) {
        caixa.Escrever(platform::SerialPacketSplitter::text(pacote).trimmed());
    });
}

void TF_ProducaoAutomatizada::LigarDataPacketLeitor(platform::SerialPacketSplitter* dataPacket)
{
    LigarDataPacket(dataPacket, vRetornoComPortLeitor);
}

void TF_ProducaoAutomatizada::LigarDataPacketBalanca(platform::SerialPacketSplitter* dataPacket)
{
    LigarDataPacket(dataPacket, vRetornoComPortBalanca);
}

void TF_ProducaoAutomatizada::LigarSsClientBalanca(QTcpSocket* socket)
{
    // Every chunk is kept until the weighing takes it: a frame may span chunks.
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
        // Latin-1 turns each byte into exactly one character, so a chunk can end anywhere without
        // damaging the text. A multi-byte encoding could be split between two reads.
        vRetornossClientBalanca.Acrescentar(QString::fromLatin1(socket->readAll()), kLimiteTextoBalancaTcp);
    });
}

namespace {

// Dynamic property with the connection's id. Queued texts carry the same id, which is how
// ResponderConexao finds the socket a reply belongs to.
const char* const kPropriedadeConexao = "conexaoControlador";
// Replies a connection may have waiting to go out (bytes).
constexpr qint64 kRespostasPendentesMaximo = 256 * 1024;
// When the connection last received anything (ns of the window's clock).
const char* const kPropriedadeAtividade = "atividadeControlador";

// A controller that vanished without closing its connection (cable pulled,
// machine switched off) is noticed within about half a minute instead of
// the system's two hours, and its connection closed.
void VigiarConexao(QTcpSocket* socket)
{
    socket->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
#ifdef Q_OS_LINUX
    const int descritor = int(socket->socketDescriptor());
    // After 10 seconds without traffic the system sends up to 3 probes 5 seconds apart, so a dead
    // peer is given up after about 10 + 3 * 5 = 25 seconds. On other systems keep-alive is on with
    // the system's own timing.
    const int ocioso = 10, intervalo = 5, tentativas = 3;
    ::setsockopt(descritor, IPPROTO_TCP, TCP_KEEPIDLE, &ocioso, sizeof ocioso);
    ::setsockopt(descritor, IPPROTO_TCP, TCP_KEEPINTVL, &intervalo, sizeof intervalo);
    ::setsockopt(descritor, IPPROTO_TCP, TCP_KEEPCNT, &tentativas, sizeof tentativas);
#endif
}

} // namespace

void TF_ProducaoAutomatizada::LigarSsClientAutomatizacao(QTcpSocket* socket)
{
    // Client and server connections draw from one counter, so an id names one connection only and
    // a late reply cannot reach a newer one. This socket keeps its id for as long as it exists,
    // even when it connects again.
    const quint64 conexao = ++m_ultimaConexao;
    socket->setProperty(kPropriedadeConexao, conexao);
    LigarTextosControlador(socket, vRetornossClientAutomatizacao, conexao, m_silencioTextosMs);
}

void TF_ProducaoAutomatizada::LigarSsServerAutomatizacao(QTcpServer* servidor)
{
    // Accepted connections are children of the server and go with it. Each
    // is its own stream of texts; a reply goes back on the connection its
    // text came from.
    // Out of descriptors, the system refuses to accept: waiting a moment
    // instead of being told again at once keeps a core from spinning.
    connect(servidor, &QTcpServer::acceptError, servidor, [servidor](QAbstractSocket::SocketError) {
        servidor->pauseAccepting();
        // The server is the timer's context object, so nothing is resumed if the server is
        // destroyed within that second.
        QTimer::singleShot(1000, servidor, [servidor] { servidor->resumeAccepting(); });
    });
    connect(servidor, &QTcpServer::newConnection, this, [this, servidor] {
        // Takes everything that is pending, so no accepted connection has to wait for another
        // signal.
        while (QTcpSocket* cliente = servidor->nextPendingConnection()) {
            // AceitarConexao has already closed a refused socket and scheduled its deletion. It
            // must not be used here any more, and the loop goes on with the next one.
            if (!AceitarConexao(servidor, cliente))
                continue;
            const quint64 conexao = ++m_ultimaConexao;
            cliente->setProperty(kPropriedadeConexao, conexao);
            VigiarConexao(cliente);
            LigarTextosControlador(cliente, vRetornossServerAutomatizacao, conexao, m_silencioTextosMs);
            // A connection the peer abandoned is closed and freed; socket
            // errors never reach the cycle.
            connect(cliente, &QAbstractSocket::errorOccurred, cliente, [cliente](QAbstractSocket::SocketError erro) {
                // A normal close by the peer also arrives as an error, and the socket then
                // disconnects by itself. Any other error on a socket still open is ended with
                // abort(), which leads to the disconnected signal below.
                if (erro != QAbstractSocket::RemoteHostClosedError && cliente->state() != QAbstractSocket::UnconnectedState)
                    cliente->abort();
            });
            // Deletion is deferred to the event loop, so the text reader's own disconnected
            // handler still finds the socket and can drop its waiting texts.
            connect(cliente, &QTcpSocket::disconnected, cliente, &QObject::deleteLater);
        }
    });
}

// Decides whether an accepted socket may stay. An address that is not permitted is closed and
// false is returned; at the limit, older connections are closed to make room for the new one. On
// false the caller must not touch the socket again.
bool TF_ProducaoAutomatizada::AceitarConexao(QTcpServer* servidor, QTcpSocket* cliente)
{
    const QHostAddress endereco = cliente->peerAddress();
    // An empty list permits every address.
    const bool permitido =
        m_enderecosPermitidos.isEmpty() || std::any_of(m_enderecosPermitidos.cbegin(), m_enderecosPermitidos.cend(),
                                                       [&](const QString& permitido) {
                                                           // Entries must be literal addresses, since
                                                           // QHostAddress resolves no host names. The tolerant
                                                           // comparison also matches an IPv4 address that a
                                                           // dual-stack server reports in its IPv6-mapped form.
                                                           return endereco.isEqual(QHostAddress(permitido));
                                                       });
    if (!permitido) {
        const QString texto = endereco.toString();
        // Each refused address is reported once per window. A device that keeps trying would
        // otherwise fill the log.
        if (!m_recusasRelatadas.contains(texto)) {
            m_recusasRelatadas.insert(texto);
            const QString aviso = QStringLiteral("Conexão recusada: o endereço %1 não está entre os controladores permitidos")
                                      .arg(texto);
            qWarning().noquote() << aviso;
            Monitoragem(aviso);
        }
        cliente->abort();
        // Deleted explicitly, because the disconnected connection that frees accepted sockets is
        // made only after this method returns true.
        cliente->deleteLater();
        return false;
    }
    // Full: the connection idle longest makes room (its texts go with it).
    QList<QTcpSocket*> abertas;
    // The new socket is already a child of the server, so it is left out: it must neither count
    // against the limit nor be closed to make room for itself.
    for (QTcpSocket* aberta : servidor->findChildren<QTcpSocket*>())
        if (aberta != cliente && aberta->state() == QAbstractSocket::ConnectedState)
            abertas << aberta;
    // With a limit of 4 and 4 connections open, one is closed and the new one becomes the fourth.
    // The loop closes several when more than the limit are open.
    while (abertas.size() >= m_maximoConexoes) {
        // Idle longest; of two as idle, the older connection.
        const auto ociosa = std::min_element(abertas.cbegin(), abertas.cend(), [](QTcpSocket* a, QTcpSocket* b) {
            const auto chave = [](QTcpSocket* s) {
                // Pairs compare by activity first and by id second: (500, 7) is closed before
                // (500, 9), and both before (900, 3).
                return std::pair{s->property(kPropriedadeAtividade).toLongLong(),
                                 s->property(kPropriedadeConexao).toULongLong()};
            };
            return chave(a) < chave(b);
        });
        QTcpSocket* fechar = *ociosa;
        // Taken out of the list by hand, because abort() closes the socket without removing it
        // from this copy.
        abertas.removeOne(fechar);
        // The text is built before abort(), which clears the socket's peer address.
        const QString aviso = QStringLiteral("Conexões do controlador no limite (%1): a mais ociosa, de %2, foi fechada")
                                  .arg(m_maximoConexoes)
                                  .arg(fechar->peerAddress().toString());
        qInfo().noquote() << aviso;
        Monitoragem(aviso);
        fechar->abort();
    }
    // Stamped on acceptance too, so a new connection that has not sent anything yet does not look
    // like the one idle longest.
    cliente->setProperty(kPropriedadeAtividade, m_relogioConexoes.nsecsElapsed());
    connect(cliente, &QTcpSocket::readyRead, cliente, [this, cliente] {
        cliente->setProperty(kPropriedadeAtividade, m_relogioConexoes.nsecsElapsed());
    });
    return true;
}

// Writes a reply to the server connection with this id. False means the connection is gone, or was
// closed just now for not reading its replies; true means the bytes were handed to the socket, not
// that the peer has received them. Sockets belong to the window's thread, so this must run there.
bool TF_ProducaoAutomatizada::ResponderConexao(quint64 conexao, const QByteArray& resposta)
{
    // Every run's server is a child of the window's server, every accepted
    // connection a child of its run's server.
    const QList<QTcpSocket*> clientes = ssServerAutomatizacao->findChildren<QTcpSocket*>();
    for (QTcpSocket* cliente : clientes)
        if (cliente->property(kPropriedadeConexao).toULongLong() == conexao
            && cliente->state() == QAbstractSocket::ConnectedState) {
            // A peer that sends and never reads its replies would have them
            // pile up here without end: it is let go of.
            if (cliente->bytesToWrite() > kRespostasPendentesMaximo) {
                const QString aviso = QStringLiteral("Conexão de %1 encerrada: o controlador não lê as respostas")
                                          .arg(cliente->peerAddress().toString());
                qWarning().noquote() << aviso;
                Monitoragem(aviso);
                cliente->abort();
                return false;
            }
            // The limit is checked before this write, so the waiting bytes can exceed it by one
            // reply, and the next call then closes the connection.
            cliente->write(resposta);
            return true;
        }
    return false;
}

// Removes the texts a stopping run leaves in the queues, so the next run does not answer for boxes
// of the previous one. Either argument may be null and is then skipped. Client and server texts
// wait in separate queues, so each id is looked up in its own.
void TF_ProducaoAutomatizada::DescartarTextosDasConexoes(QTcpSocket* cliente, QTcpServer* servidor)
{
    auto descartar = [this](TFilaTextos& fila, const QTcpSocket* socket) {
        const QVariant conexao = socket->property(kPropriedadeConexao);
        // A socket that was never wired to a queue carries no id and has no texts to drop.
        if (!conexao.isValid())
            return;
        if (const qsizetype descartados = fila.Descartar(conexao.toULongLong()); descartados > 0)
            Monitoragem(QStringLiteral("Execução encerrada: %1 texto(s) do controlador sem resposta descartado(s)")
                            .arg(descartados));
    };
    if (cliente)
        descartar(vRetornossClientAutomatizacao, cliente);
    if (servidor)
        for (const QTcpSocket* conexao : servidor->findChildren<QTcpSocket*>())
            descartar(vRetornossServerAutomatizacao, conexao);
}

// Goes through every run still held, so a replaced run that has not finished yet is included.
void TF_ProducaoAutomatizada::FecharPerifericosDasExecucoes()
{
    for (const auto& execucao : m_execucoes)
        execucao->FecharPerifericos();
}

void TF_ProducaoAutomatizada::MostrarNaoModal()
{
    // Only modeless use frees on close: a modal window is freed by whoever ran it.
    setAttribute(Qt::WA_DeleteOnClose);
    showMaximized();
}

void TF_ProducaoAutomatizada::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored. Running FormShow for them would reset the date, the line and the progress text of
    // a running station.
    if (!event->spontaneous())
        ProtegerEvento([this] { FormShow(); });
}

// Loads what the window needs when it is shown. Q_Empresa comes first, because the line list, the
// title and the company code bound to the parameter queries are all taken from it. The grid
// refresh comes last, since it needs both the line and the date.
void TF_ProducaoAutomatizada::FormShow()
{
    Q_Empresa.close();
    Q_Empresa.open();
    Q_ValidaTodasLinhasQuelmark.close();
    Q_ValidaTodasLinhasQuelmark.open();
    CarregarLinhas();

    const bool mirel = Q_Empresa.fieldByName(QStringLiteral("FORNECEDOR_ESTEIRA_AUTOMAT")).asString()
                       == QLatin1String("Mirel");
    setWindowTitle(mirel ? tr("Produção Automática - Mirel")
                         : tr("Produção Automática - Conexão Balança/Leitor Serial"));
    HabilitarInicio();

    {
        // Signals stay blocked while the date is set; the start button is rechecked below, once
        // the station name is there as well.
        const QSignalBlocker bloqueio(cxDateEdit1);
        cxDateEdit1->setDate(DataHoraServidor().date());
    }
    m_nomeEstacao = NomeEstacao();
    edtestacao->setText(m_nomeEstacao);
    edtestacao->setToolTip(m_nomeEstacao);
    HabilitarInicio();

    const double empresa = Q_Empresa.fieldByName(QStringLiteral("codigo_empresa")).asFloat();
    // Closed before it is bound and opened again, because the window can be shown more than once
    // and must then read the parameters anew.
    Q_Parametros.close();
    Q_Parametros.bind(QStringLiteral("codigo_empresa"), empresa);
    Q_Parametros.open();
    if (!Q_ParametrosProducao.sql().isEmpty()) {
        Q_ParametrosProducao.close();
        Q_ParametrosProducao.bind(QStringLiteral("codigo_empresa"), empresa);
        Q_ParametrosProducao.bind(QStringLiteral("NOME_ESTACAO"), m_nomeEstacao);
        Q_ParametrosProducao.open();
    }

    edtprogresso->setText(tr("Aguardando iniciar o processo..."));
    TimerThread->stop();
    TimerThread->setInterval(IntervaloReinicio());
    codControleConexao = 10;

    // The operator sees the day's records at once.
    btnatualizarClick();
}

void TF_ProducaoAutomatizada::CarregarLinhas()
{
    // Clearing and filling the combo box moves its current index, which would run MoverLinha on a
    // list that is half built. With signals blocked, Q_EmpresaAfterScroll is called by hand once
    // the list is complete.
    const QSignalBlocker bloqueio(DBLookupComboBox1);
    DBLookupComboBox1->clear();
    const int coluna = int(Q_Empresa.fieldNames().indexOf(QStringLiteral("DESCRICAO")));
    const int colunaId = int(Q_Empresa.fieldNames().indexOf(QStringLiteral("ID_LINHA_PRODUCAO")));
    for (const QVariantList& linha : Q_Empresa.rows()) {
        // The row of every line is shown in the operator's language; the
        // statement's own "TODAS" stays the value the runs compare.
        const QVariant id = linha.value(colunaId);
        // Id 0 marks the row that stands for every line. Null is tested separately because toInt()
        // turns it into 0 as well.
        const bool todas = !id.isNull() && id.toInt() == 0;
        DBLookupComboBox1->addItem(todas ? tr("TODAS") : linha.value(coluna).toString());
    }
    Q_Empresa.first();
    // Combo box index and row number in Q_Empresa are kept equal, starting at 0. MoverLinha and
    // automatizar rely on this, so the entries must stay in the order of the rows. Without rows
    // nothing is selected.
    DBLookupComboBox1->setCurrentIndex(Q_Empresa.isEmpty() ? -1 : 0);
    Q_EmpresaAfterScroll();
}

void TF_ProducaoAutomatizada::MoverLinha(int indice)
{
    // Clearing the selection sends -1. Choosing the current row again is ignored too, which saves
    // reopening Q_Processo for the line it already holds.
    if (indice < 0 || indice >= Q_Empresa.recordCount() || indice == Q_Empresa.recNo())
        return;
    Q_Empresa.setRecNo(indice);
    Q_EmpresaAfterScroll();
}

// Brings the window in step with the current row of Q_Empresa. It is called by hand after each
// move made here; code that moves the row without calling it leaves Q_Processo on the previous
// line.
void TF_ProducaoAutomatizada::Q_EmpresaAfterScroll()
{
    HabilitarInicio();
    Q_Processo.close();
    Q_Processo.bind(QStringLiteral("ID_LINHA_PRODUCAO"),
                    Q_Empresa.fieldByName(QStringLiteral("id_linha_producao")).asFloat());
    Q_Processo.open();
}

void TF_ProducaoAutomatizada::ColorirInicio(const QColor& cor)
{
    QPalette p = pnInicio->palette();
    p.setColor(QPalette::Window, cor);
    pnInicio->setPalette(p);
}

QColor TF_ProducaoAutomatizada::CorInicio() const
{
    return pnInicio->palette().color(QPalette::Window);
}

// The caption is the only record of the state. False means the window was stopped, not that the
// thread has ended: a run told to end may still be finishing.
bool TF_ProducaoAutomatizada::Executando() const
{
    return btnInicio->text() != kIniciar();
}

// Grey and disabled while the station name, the line or the date is missing; otherwise red while
// running and green when ready. It must be called again after one of these three changes, because
// F10 and automatizar also test whether pnInicio is enabled.
void TF_ProducaoAutomatizada::HabilitarInicio()
{
    if (!edtestacao->text().isEmpty() && !DBLookupComboBox1->currentText().isEmpty()
        && !cxDateEdit1->text().isEmpty()) {
        if (btnInicio->text() == kParar()) {
            ColorirInicio(kVermelhoEscuro);
        } else {
            ColorirInicio(kVerde);
            pnInicio->setEnabled(true);
        }
    } else {
        ColorirInicio(kCinza);
        pnInicio->setEnabled(false);
    }
}

std::unique_ptr<TThreadLeitura> TF_ProducaoAutomatizada::CriarThreadLeitura()
{
    return std::make_unique<TThreadLeitura>(*this, edtprogresso);
}

// Toggles the station. While running it asks the current run to end and returns without waiting;
// while stopped it creates a run, stores it and starts it. Errors during the start are passed on
// after the window is back in its stopped state.
void TF_ProducaoAutomatizada::btnInicioClick()
{
    // The operator's choice comes before a pending automatic restart.
    TimerReinicio->stop();
    m_motivoParada.clear();
    if (btnInicio->text() != kIniciar()) {
        // Cleared so that ExecutarDepoisThread does not put the window back into the running state
        // when the terminated run ends.
        vReiniciaThread = false;
        AjustarEstadoProcesso(0);
        return;
    }
    std::unique_ptr<TThreadLeitura> execucao = CriarExecucao();
    if (!execucao)
        return;
    TThreadLeitura* thread = execucao.get();
    // The termination handler runs on this thread once the run has returned.
    connect(thread, &QThread::finished, this, [this, thread] { ProtegerEvento([this, thread] { FimDaExecucao(thread); }); },
            Qt::QueuedConnection);
    // The list owns the run until FimDaExecucao removes it, so a run that is still ending survives
    // being replaced as m_threadAtual.
    m_execucoes.push_back(std::move(execucao));
    m_threadAtual = thread;
    try {
        AjustarEstadoProcesso(1);
    } catch (...) {
        // The start read the database and failed before the run began: the
        // run is dropped and the window stopped again, not left "running"
        // without a run.
        if (!thread->isRunning() && !thread->isFinished()) {
            // Called while m_threadAtual is still set, because it disconnects and terminates the
            // run through that pointer. Only then is the pointer cleared and the run destroyed.
            AjustarEstadoProcesso(0);
            m_threadAtual = nullptr;
            std::erase_if(m_execucoes, [thread](const auto& e) { return e.get() == thread; });
        }
        // Passed on so the caller can react: ReiniciarAposFalha, for one, plans another attempt.
        throw;
    }
    // A controller that refused the connection leaves the station stopped;
    // the run started above ends at once.
    if (thread->PararNaPartida())
        AjustarEstadoProcesso(0);
}

// Creates a run, or returns null when the set-up was given up after telling the user. Other
// exceptions go on to the caller.
std::unique_ptr<TThreadLeitura> TF_ProducaoAutomatizada::CriarExecucao()
{
    // The set-up may show modal warnings, whose event loops run the host's
    // events too: a close asked meanwhile must not free the window under the
    // set-up, so it waits until the set-up is over.
    m_criandoExecucao = true;
    // A scope guard, so the flag is lowered on every way out, exceptions included. Left raised, it
    // would make closeEvent refuse every later close.
    const auto fim = qScopeGuard([this] {
        m_criandoExecucao = false;
        if (std::exchange(m_fecharAoCriar, false))
            QMetaObject::invokeMethod(
                this,
                tsan::Entregue([this] {
                    ProtegerEvento([this] {
                        // This runs from the event loop, after btnInicioClick has finished
                        // starting the run. The run is therefore stopped first and the window
                        // closed afterwards.
                        pararEstacao();
                        close();
                    });
                }),
                Qt::QueuedConnection);
    });
    try {
        return CriarThreadLeitura();
    } catch (const TExecucaoAbandonada&) {
        // The user has been told why; no run.
        return nullptr;
    }
}

void TF_ProducaoAutomatizada::FormKeyDown(int key)
{
    // The disabled button must not be bypassed by the keyboard, so F10 obeys the same condition as
    // the mouse.
    if (key == Qt::Key_F10 && pnInicio->isEnabled())
        btnInicioClick();
}

void TF_ProducaoAutomatizada::keyPressEvent(QKeyEvent* event)
{
    // Escape would close the dialog; it may not while the station runs.
    if (event->key() == Qt::Key_Escape && Executando()) {
        event->accept();
        return;
    }
    // F10 reaching the window without its shortcut (the window was not active).
    if (event->key() == Qt::Key_F10) {
        event->accept();
        ProtegerEvento([this] { FormKeyDown(Qt::Key_F10); });
        return;
    }
    QDialog::keyPressEvent(event);
}

// Switches the whole window: 1 means running, any other value means stopped. The running branch
// also starts m_threadAtual if it has never run; the stopped branch asks it to end but does not
// wait, and FimDaExecucao frees it later.
void TF_ProducaoAutomatizada::AjustarEstadoProcesso(int estado)
{
    if (estado == 1) {
        // Both flags are reset before the thread starts, since the run may report an error through
        // SinalizarErroThread as soon as it is running.
        vErroThread = false;
        vReiniciaThread = cbReiniciaThread->isChecked();
        edtprogresso->setText(tr("Aguardando a pesagem..."));
        btnInicio->setText(kParar());
        ColorirInicio(kVermelhoEscuro);
        TimerThread->start();
        if (m_threadAtual) {
            // A run that could not prepare its line stays flagged.
            if (m_threadAtual->FalhouNaPartida()) {
                // Needed again because the flags were reset a few lines above. The run is started
                // all the same, so its finished signal brings it to FimDaExecucao, where the
                // window is set to stopped.
                vErroThread = true;
                vReiniciaThread = false;
            }
            // The run's values are set before start(), so its thread sees them from its first
            // step.
            m_threadAtual->ZeraVariaveisThread();
            const QVariant rendimento = LeConfiguracaoSistema(QStringLiteral("utiliza_rendimento"));
            // A setting that does not exist counts as 0.
            m_threadAtual->utiliza_rendimento = rendimento.isNull() ? 0.0 : rendimento.toDouble();
            m_threadAtual->idioma = 0;
            // QThread would allow a finished thread to be started again; this test rules that out,
            // since each start gets a new run.
            if (!m_threadAtual->isRunning() && !m_threadAtual->isFinished())
                m_threadAtual->start(QThread::NormalPriority);
        }
        // Line and date stay fixed while the station runs. automatizar tests these same enabled
        // flags before it changes either of them.
        DBLookupComboBox1->setEnabled(false);
        cxDateEdit1->setEnabled(false);
        return;
    }

    edtprogresso->setText(kParado());
    btnInicio->setText(kIniciar());
    ColorirInicio(kVerde);
    TimerThread->stop();
    FecharPortaPeriferico(ssClientAutomatizacao);
    // The stopped branch is also reached when a run has ended by itself or was stopped before. The
    // test keeps it from being disconnected and terminated twice.
    if (m_threadAtual && !m_threadAtual->Terminated()) {
        m_threadAtual->DesconectarThread();
        m_threadAtual->Terminate();
    }
    DBLookupComboBox1->setEnabled(true);
    cxDateEdit1->setEnabled(true);
}

// Works because the timer runs only while the station does: the first click always finds it
// running and stops it, the second finds it stopped and starts it. The old run may still be ending
// when the new one starts.
void TF_ProducaoAutomatizada::TimerThreadTimer()
{
    // Stop the run, then start a new one with a new thread.
    btnInicioClick();
    btnInicioClick();
}

// Called by a run to report why it stops. The reason is a QString read by the window, so it is not
// written here but posted to the window's thread. It is posted before the thread's finished signal
// and thus arrives ahead of FimDaExecucao.
void TF_ProducaoAutomatizada::SinalizarErroThread(const TThreadLeitura& run, bool reinicia, const QString& motivo)
{
    // A replaced run that fails while ending must not mark its successor as failed.
    if (run.Numero() != m_ultimaExecucao.load())
        return;
    vErroThread = true;
    vReiniciaThread = reinicia;
    // Read on this window's thread once the run has ended, which comes after this.
    QMetaObject::invokeMethod(
        this, tsan::Entregue([this, motivo] { m_motivoParada = motivo; }), Qt::QueuedConnection);
}

void TF_ProducaoAutomatizada::ReiniciarAposFalha()
{
    // The station may have been started, or its fields emptied, during the pause. A click would
    // then stop a running station or start one that is not ready.
    if (btnInicio->text() != kIniciar() || !pnInicio->isEnabled())
        return;
    try {
        // This also clears m_motivoParada, so the handler below has to store a new reason before
        // AgendarReinicio shows it.
        btnInicioClick();
    } catch (const std::exception& erro) {
        // Nobody is there to read an error window: a restart that cannot
        // start (the database still away) is one more failure, shown as the
        // run's are and tried again after a longer pause.
        m_motivoParada = erros::ERROR_9999 + QStringLiteral(": ") + MensagemDoErro(erro);
        qWarning().noquote() << "Reinício automático da estação falhou:" << m_motivoParada;
        AgendarReinicio();
    }
}

// Waits for the current pause and doubles the next one up to the maximum: after 5000 ms comes
// 10000 ms, then 20000 ms. The operator reads whole seconds, so 1500 ms is shown as 1 s.
void TF_ProducaoAutomatizada::AgendarReinicio()
{
    const int pausa = m_pausaReinicioMs.load();
    m_pausaReinicioMs = std::min(pausa * 2, kPausaReinicioMaximaMs);
    edtprogresso->setText(tr("Parado: %1 - reinício automático em %2 s").arg(m_motivoParada).arg(pausa / 1000));
    Monitoragem(QStringLiteral("Reinício automático em %1 ms").arg(pausa));
    TimerReinicio->start(pausa);
}

// The last step of a run, executed on the window's thread. It settles the window first and
// destroys the run afterwards.
void TF_ProducaoAutomatizada::FimDaExecucao(TThreadLeitura* thread)
{
    // The finished signal is sent shortly before the thread has really ended, and the object may
    // only be destroyed after that.
    thread->wait();
    ProtegerEvento([this, thread] { ExecutarDepoisThread(thread); });
    if (m_threadAtual == thread)
        m_threadAtual = nullptr;
    // This destroys the run, so the pointer must not be used after this statement.
    std::erase_if(m_execucoes, [thread](const auto& execucao) { return execucao.get() == thread; });
}

void TF_ProducaoAutomatizada::ExecutarDepoisThread(TThreadLeitura* thread)
{
    // A run replaced by a newer one (periodic restart) leaves the window alone.
    if (!thread || thread->Numero() != m_ultimaExecucao.load())
        return;
    edtprogresso->setText(kParado());
    if (vErroThread) {
        // Comes first because it writes "Parado" into the progress field. The reason replaces that
        // text, and AgendarReinicio replaces the reason with the countdown.
        AjustarEstadoProcesso(0);
        // The operator sees why the line stopped.
        if (!m_motivoParada.isEmpty())
            edtprogresso->setText(tr("Parado: %1").arg(m_motivoParada));
        // Without a stored reason there is no automatic restart. An operator's stop clears both
        // the reason and the flag, so it is not undone here.
        if (vReiniciaThread && !m_motivoParada.isEmpty())
            AgendarReinicio();
        return;
    }
    if (vReiniciaThread && thread->Terminated())
        AjustarEstadoProcesso(1);
}

// Limits grid refreshes after boxes. When the last one is old enough the grid is read at once,
// otherwise the timer is set for the rest of the interval and serves the boxes that arrive until
// then.
void TF_ProducaoAutomatizada::AtualizarGradeAposCaixa()
{
    // The refresh already due shows this box too.
    if (m_timerGrade->isActive())
        return;
    // If the last refresh was 100 ms ago, the timer waits 250 - 100 = 150 ms; after 400 ms the
    // refresh runs at once. Before the first refresh the interval counts as already over.
    const qint64 desde = m_ultimaGrade.isValid() ? m_ultimaGrade.elapsed() : kIntervaloGradeMs;
    if (desde >= kIntervaloGradeMs)
        AtualizarGradeDaExecucao();
    else
        m_timerGrade->start(int(kIntervaloGradeMs - desde));
}

void TF_ProducaoAutomatizada::AtualizarGradeDaExecucao()
{
    // Only an unavailable database is absorbed here. Other errors go on to the caller as they do
    // for the operator's own refresh.
    try {
        btnatualizarClick();
    } catch (const platform::DatabaseUnavailable& erro) {
        // Not the operator's refresh: no error window waits for someone to
        // close it. The run stops on the same cause and shows it; the grid
        // keeps its rows until the next refresh.
        qWarning().noquote() << "Grade não atualizada:" << MensagemDoErro(erro);
    }
}

void TF_ProducaoAutomatizada::btnatualizarClick()
{
    // The clock starts before the read, so a refresh that fails still counts and a broken
    // connection is not tried again for every box. A refresh by the operator also delays the next
    // automatic one.
    m_ultimaGrade.start();
    // Only the newest page is read; the view keeps the operator's place
    // unless it follows the newest records.
    PosicaoGrade posicao(*cxGrid1DBTableView1);
    DS_MainTable->Atualizar(cxDateEdit1->date(), Q_Empresa.fieldByName(QStringLiteral("id_linha_producao")).asFloat(),
                            posicao.SegueNovos(), posicao.LinhasVisiveis());
    // Must come after the update, because the position was noted on the old rows and is applied to
    // the new ones.
    posicao.Restaurar();
}

void TF_ProducaoAutomatizada::btnTabelaErrosClick()
{
    // Read again on every click, so the preview shows the table as it is now.
    Q_ListError.close();
    Q_ListError.open();
    MostrarTabelaErros(this, Q_ListError, [this](QImage& logo) {
        // Loaded once per window; a failure leaves no logo.
        if (!m_logoCarregado) {
            // Set before loading, so a failed attempt is not repeated each time the report asks
            // for the logo.
            m_logoCarregado = true;
            if (std::unique_ptr<QImage> imagem = LogotipoEmpresa())
                m_logo = *imagem;
        }
        logo = m_logo;
    });
}

void TF_ProducaoAutomatizada::cbMonitorarClick()
{
    if (cbMonitorar->isChecked()) {
        // Emptied before recording is switched on, so no line of the new session can be lost to
        // the clearing.
        logMonitoramento.Limpar();
        logMonitoramento.SetAtivo(true);
        MostrarMonitoragem();
        pnMonitorar->show();
        mmMonitorar->show();
    } else {
        // From here on Monitoragem returns at its first test, so hidden monitoring costs next to
        // nothing.
        logMonitoramento.SetAtivo(false);
        mmMonitorar->hide();
        pnMonitorar->hide();
    }
}

void TF_ProducaoAutomatizada::Monitoragem(const QString& texto)
{
    // Most lines come while monitoring is off (a waiting Mirel run logs
    // several per poll): they must not cost the local time of day.
    if (!logMonitoramento.Ativo())
        return;
    // A refresh is planned only when Registrar answers true.
    if (logMonitoramento.Registrar(texto))
        AgendarMonitoragem();
}

void TF_ProducaoAutomatizada::LimparMonitoragem()
{
    logMonitoramento.Limpar();
    AgendarMonitoragem();
}

void TF_ProducaoAutomatizada::AgendarMonitoragem()
{
    // One pending refresh at a time shows every change made meanwhile.
    if (!m_memoAgendado.exchange(true))
        QMetaObject::invokeMethod(this, tsan::Entregue([this] { ProtegerEvento([this] { MostrarMonitoragem(); }); }), Qt::QueuedConnection);
}

// Brings the memo up to date with the log by adding only what is new. m_epocaMemo and m_linhasMemo
// record how far the memo has got, so both must change together with its text.
void TF_ProducaoAutomatizada::MostrarMonitoragem()
{
    // Lowered before the log is read. A line added during the read then plans another refresh; if
    // the flag were lowered afterwards, that line could stay unseen until the next one.
    m_memoAgendado = false;
    const TLogMonitoramento::Novidades novidades = logMonitoramento.Desde(m_epocaMemo, m_linhasMemo);
    if (novidades.recomecar) {
        mmMonitorar->clear();
        m_linhasMemo = 0;
    }
    m_epocaMemo = novidades.epoca;
    for (const QString& linha : novidades.linhas)
        mmMonitorar->appendPlainText(linha);
    // With 40 lines shown and 3 new ones the count becomes 43. After a restart of the log it has
    // been set to 0 above and counts the new lines only.
    m_linhasMemo += novidades.linhas.size();
}

void TF_ProducaoAutomatizada::edtprogressoChange()
{
    QPalette p = edtprogresso->palette();
    // The comparison is with the exact word, so only the bare "Parado" is red; a text that also
    // gives the reason is black.
    p.setColor(QPalette::Text, edtprogresso->text() == kParado() ? QColor(Qt::red) : QColor(Qt::black));
    edtprogresso->setPalette(p);
}

// Tests whether a TCP connection can be made. It blocks its caller for up to 200 ms, and for the
// hidden button that is the window itself. Closed, filtered and too slow all give false.
bool TF_ProducaoAutomatizada::PortIsOpen(quint16 porta, const QString& host)
{
    QTcpSocket conexao;
    conexao.connectToHost(host, porta);
    const bool conectou = conexao.waitForConnected(200);
    conexao.abort();
    return conectou;
}

// Lets the host set up and start the station without the operator. A line of -1 or an invalid date
// leaves that field as it is, and both are left alone while the station runs because their
// controls are disabled.
void TF_ProducaoAutomatizada::automatizar(int idLinha, QDate data, bool iniciar)
{
    ProtegerEvento([&] {
        if (idLinha != -1 && DBLookupComboBox1->isEnabled()) {
            const int coluna = int(Q_Empresa.fieldNames().indexOf(QStringLiteral("ID_LINHA_PRODUCAO")));
            // The index found among these rows can be used for the combo box directly, as
            // CarregarLinhas keeps both in the same order. Selecting it triggers MoverLinha, which
            // moves the query too.
            const auto& linhas = Q_Empresa.rows();
            int indice = -1;
            for (int i = 0; i < linhas.size() && coluna >= 0; ++i)
                if (linhas[i].value(coluna).toInt() == idLinha)
                    indice = i;
            if (indice < 0)
                qWarning().noquote() << "Linha de produção" << idLinha << "não disponível para este usuário";
            else
                DBLookupComboBox1->setCurrentIndex(indice);
        }
        if (data.isValid() && cxDateEdit1->isEnabled())
            cxDateEdit1->setDate(data);
        // Refreshes the state of pnInicio, which the next condition relies on.
        HabilitarInicio();
        // btnInicioClick is a toggle, so the test for a running station keeps a second call from
        // stopping it.
        if (iniciar && pnInicio->isEnabled() && !Executando())
            btnInicioClick();
    });
}

void TF_ProducaoAutomatizada::pararEstacao()
{
    ProtegerEvento([this] {
        // The same toggle seen from the other side: without this test, stopping a stopped station
        // would start it.
        if (Executando() && pnInicio->isEnabled())
            btnInicioClick();
    });
}

// Releases the window from its run before closing. The run is asked to end but not waited for; the
// destructor does the waiting.
void TF_ProducaoAutomatizada::FormClose()
{
    // A periodic restart due now would otherwise start a new run in a window that is closing.
    TimerThread->stop();
    if (m_threadAtual) {
        if (!m_threadAtual->Terminated())
            m_threadAtual->Terminate();
        m_threadAtual = nullptr;
    }
    // No run started before closing counts as the window's current one.
    ++m_ultimaExecucao;
    // The caption can still say that the station runs, and this flag is what lets reject() go
    // through nevertheless.
    m_fechando = true;
}

void TF_ProducaoAutomatizada::closeEvent(QCloseEvent* event)
{
    if (m_criandoExecucao) {
        // Only noted here; the guard in CriarExecucao stops the station and closes the window once
        // the set-up is over.
        m_fecharAoCriar = true;
        event->ignore();
        return;
    }
    // The operator cannot close a running station; the host can.
    if (Executando() && event->spontaneous()) {
        event->ignore();
        return;
    }
    // Must run before the base class, because QDialog::closeEvent calls reject() and ignores the
    // close if the dialog stays visible. FormClose has set m_fechando by then.
    ProtegerEvento([this] { FormClose(); });
    QDialog::closeEvent(event);
}

void TF_ProducaoAutomatizada::reject()
{
    // Keeps a running station's dialog from being dismissed by a path other than a close already
    // accepted in closeEvent.
    if (Executando() && !m_fechando)
        return;
    QDialog::reject();
}
