/*
 * Puts a report on screen in a modal window and lets the user page, zoom, scroll and print it
 * through the embedded viewer. Execute lends the report to the viewer and opens the dialog;
 * showEvent then clears Executed and focuses the page box, and that focus, caught by eventFilter,
 * makes NumEdit1Enter produce the report. Page and status changes come back as viewer signals that
 * update the page box and the status line. The page box is also the keyboard centre: its keys
 * scroll the viewer, so focus is handed back to it after a zoom choice.
 */
#include "U_Preview.h"

#include "ErroModulo.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QSpinBox>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <array>

using platform::report::ReportViewer;

namespace {

// One line of the zoom box. The percentage is handed to the viewer even for the two fitted
// settings, which carry 100.
struct EntradaZoom {
    const char* texto;
    ReportViewer::ZoomSetting ajuste;
    int percentual;
};

// The position here is also the index in the combo box, so index 5 means "50%" and yields
// Percentage with 50. The first entry must stay the page-width one, because the constructor starts
// the viewer with that setting and showEvent displays index 0. The size is written out: with fewer
// entries than 9, the rest would have a null text.
constexpr std::array<EntradaZoom, 9> entradasZoom{{
    {QT_TRANSLATE_NOOP("TF_Preview", "Largura da Página"), ReportViewer::ZoomSetting::PageWidth, 100},
    {QT_TRANSLATE_NOOP("TF_Preview", "Página Inteira"), ReportViewer::ZoomSetting::WholePage, 100},
    {QT_TRANSLATE_NOOP("TF_Preview", "Tamanho Normal"), ReportViewer::ZoomSetting::Percentage, 100},
    {"10%", ReportViewer::ZoomSetting::Percentage, 10},
    {"25%", ReportViewer::ZoomSetting::Percentage, 25},
    {"50%", ReportViewer::ZoomSetting::Percentage, 50},
    {"75%", ReportViewer::ZoomSetting::Percentage, 75},
    {"100%", ReportViewer::ZoomSetting::Percentage, 100},
    {"150%", ReportViewer::ZoomSetting::Percentage, 150},
}};

// Page Up/Down move this many scroll steps before turning the page.
constexpr int passosPagina = 10;

// The parent owns the button, so callers keep a plain pointer and never delete it.
QToolButton* criarBotao(QWidget* parent, const char* nome, const QString& dica)
{
    auto* botao = new QToolButton(parent);
    botao->setObjectName(QString::fromLatin1(nome));
    botao->setToolTip(dica);
    botao->setAutoRaise(true);
    return botao;
}

}  // namespace

TF_Preview::TF_Preview(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("F_Preview"));
    setWindowTitle(tr("Visualização"));

    ppViewer1 = new ReportViewer(this);
    ppViewer1->setObjectName(QStringLiteral("ppViewer1"));
    ppViewer1->setPageColor(palette().color(QPalette::Base));
    ppViewer1->setBackgroundColor(palette().color(QPalette::Dark));
    ppViewer1->setDeadSpace(30);
    // The same values as the first entry of entradasZoom, so the zoom box and the viewer agree
    // when the window first opens.
    ppViewer1->setZoomPercentage(100);
    ppViewer1->setZoomSetting(ReportViewer::ZoomSetting::PageWidth);
    // The viewer must not take the focus on a click, since the scrolling keys are handled only
    // while the page box has it.
    ppViewer1->setFocusPolicy(Qt::NoFocus);

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    L_Status = new QLabel(QStringLiteral("..."), Panel1);
    L_Status->setObjectName(QStringLiteral("L_Status"));
    auto* barraStatus = new QHBoxLayout(Panel1);
    barraStatus->setContentsMargins(4, 2, 4, 2);
    barraStatus->addWidget(L_Status);

    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    B_Imprime = criarBotao(ToolBar1, "B_Imprime", tr("Imprimir o relatório"));
    B_Imprime->setText(tr("&Imprime"));
    B_Sair = criarBotao(ToolBar1, "B_Sair", tr("Fechar a janela"));
    B_Sair->setText(tr("&Sair"));
    ToolBar1->addWidget(B_Imprime);
    ToolBar1->addWidget(B_Sair);
    ToolBar1->addSeparator();

    auto* navegacao = new QWidget(ToolBar1);
    SpeedButton3 = criarBotao(navegacao, "SpeedButton3", tr("Primeira página"));
    SpeedButton4 = criarBotao(navegacao, "SpeedButton4", tr("Página anterior"));
    SpeedButton5 = criarBotao(navegacao, "SpeedButton5", tr("Próxima página"));
    SpeedButton6 = criarBotao(navegacao, "SpeedButton6", tr("Última página"));
    SpeedButton3->setIcon(style()->standardIcon(QStyle::SP_MediaSkipBackward));
    SpeedButton4->setIcon(style()->standardIcon(QStyle::SP_MediaSeekBackward));
    SpeedButton5->setIcon(style()->standardIcon(QStyle::SP_MediaSeekForward));
    SpeedButton6->setIcon(style()->standardIcon(QStyle::SP_MediaSkipForward));
    NumEdit1 = new QSpinBox(navegacao);
    NumEdit1->setObjectName(QStringLiteral("NumEdit1"));
    NumEdit1->setAlignment(Qt::AlignCenter);
    // Only page 1 can be entered until the viewer reports its pages; ppViewer1PageChange then
    // widens the range.
    NumEdit1->setRange(1, 1);
    NumEdit1->setValue(1);
    NumEdit1->setToolTip(tr("Ir para a página ..."));
    NumEdit1->setButtonSymbols(QAbstractSpinBox::NoButtons);
    NumEdit1->setMinimumWidth(60);
    auto* linhaNavegacao = new QHBoxLayout(navegacao);
    linhaNavegacao->setContentsMargins(4, 0, 4, 0);
    linhaNavegacao->addWidget(SpeedButton3);
    linhaNavegacao->addWidget(SpeedButton4);
    linhaNavegacao->addWidget(new QLabel(tr("Paginação"), navegacao));
    linhaNavegacao->addWidget(NumEdit1);
    linhaNavegacao->addWidget(SpeedButton5);
    linhaNavegacao->addWidget(SpeedButton6);
    ToolBar1->addWidget(navegacao);
    ToolBar1->addSeparator();

    auto* zoom = new QWidget(ToolBar1);
    AdrockComboBox1 = new QComboBox(zoom);
    AdrockComboBox1->setObjectName(QStringLiteral("AdrockComboBox1"));
    AdrockComboBox1->setToolTip(tr("Zoom"));
    for (const EntradaZoom& entrada : entradasZoom)
        AdrockComboBox1->addItem(tr(entrada.texto));
    auto* linhaZoom = new QHBoxLayout(zoom);
    linhaZoom->setContentsMargins(4, 0, 4, 0);
    linhaZoom->addWidget(new QLabel(tr("Zoom"), zoom));
    linhaZoom->addWidget(AdrockComboBox1);
    ToolBar1->addWidget(zoom);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ToolBar1);
    // The stretch factor gives the viewer all the spare height, while the toolbar and the status
    // line keep their own.
    layout->addWidget(ppViewer1, 1);
    layout->addWidget(Panel1);

    criarMenu();

    connect(B_Imprime, &QToolButton::clicked, this, [this] { ProtegerEvento([this] { B_ImprimeClick(); }); });
    connect(B_Sair, &QToolButton::clicked, this, &TF_Preview::B_SairClick);
    connect(SpeedButton3, &QToolButton::clicked, ppViewer1, &ReportViewer::firstPage);
    connect(SpeedButton4, &QToolButton::clicked, ppViewer1, &ReportViewer::priorPage);
    connect(SpeedButton5, &QToolButton::clicked, ppViewer1, &ReportViewer::nextPage);
    connect(SpeedButton6, &QToolButton::clicked, ppViewer1, &ReportViewer::lastPage);
    // editingFinished comes both on Enter and when the box loses the focus, so a typed page is
    // opened either way.
    connect(NumEdit1, &QSpinBox::editingFinished, this, [this] { ProtegerEvento([this] { NumEdit1Exit(); }); });
    // activated is emitted only for a choice made by the user, which lets showEvent set the index
    // without changing the zoom.
    connect(AdrockComboBox1, &QComboBox::activated, this,
            [this](int indice) { ProtegerEvento([this, indice] { AdrockComboBox1Change(indice); }); });
    connect(ppViewer1, &ReportViewer::pageChanged, this, &TF_Preview::ppViewer1PageChange);
    connect(ppViewer1, &ReportViewer::statusChanged, this, &TF_Preview::ppViewer1StatusChange);
    // Needs PopupMenu1 from criarMenu, because the filter walks its actions.
    NumEdit1->installEventFilter(this);
}

// Builds the context menu and registers its shortcuts for the whole window. eventFilter reads the
// same actions, so an entry added here is also kept away from the page box's own editing keys.
void TF_Preview::criarMenu()
{
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    // The action is captured by copy, because it runs long after this helper and its arguments are
    // gone.
    const auto item = [this](const QString& texto, const QKeySequence& atalho, auto acao) {
        QAction* action = PopupMenu1->addAction(texto);
        action->setShortcut(atalho);
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, this, [acao] { ProtegerEvento(acao); });
        addAction(action);  // the shortcut works without opening the menu
    };
    item(tr("Imprime"), QKeySequence(Qt::CTRL | Qt::Key_P), [this] { B_ImprimeClick(); });
    item(tr("Ir para página ..."), QKeySequence(Qt::CTRL | Qt::Key_G),
         [this] { NumEdit1->setFocus(Qt::ShortcutFocusReason); });
    item(tr("Zoom"), QKeySequence(Qt::CTRL | Qt::Key_Z),
         [this] { AdrockComboBox1->setFocus(Qt::ShortcutFocusReason); });
    item(tr("Sair"), QKeySequence(Qt::Key_Escape), [this] { B_SairClick(); });

    setContextMenuPolicy(Qt::CustomContextMenu);
    // The signal gives a position inside the dialog, whereas popup expects screen coordinates.
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& posicao) { PopupMenu1->popup(mapToGlobal(posicao)); });
}

// The report must be attached before exec, since showing the window already leads to its
// production. It has to stay alive until exec returns.
void TF_Preview::Execute(platform::report::Report& report)
{
    ppViewer1->setReport(&report);
    setWindowState(windowState() | Qt::WindowMaximized);
    exec();
    // The caller may release the report before this window.
    ppViewer1->setReport(nullptr);
}

// Prints the report the viewer currently holds, which Execute attaches only while the window is
// open. A false result is turned into a warning by B_ImprimeClick.
bool TF_Preview::Imprimir(QPrinter& printer)
{
    return ppViewer1->print(printer);
}

void TF_Preview::showEvent(QShowEvent* event)
{
    // Must come before the focus change below; with the flag still set from an earlier showing,
    // NumEdit1Enter would return at once and the new report would not be produced.
    Executed = false;
    AdrockComboBox1->setCurrentIndex(0);  // shown, not applied
    QDialog::showEvent(event);
    // The FocusIn event that follows is what starts the production of the report.
    NumEdit1->setFocus(Qt::OtherFocusReason);
}

// Watches the page box only. Returning true swallows the event; anything else goes on to the box,
// so digits and Enter still work as usual.
bool TF_Preview::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == NumEdit1) {
        switch (event->type()) {
        case QEvent::FocusIn:
            // Rendering runs the report's own hooks, which may fail.
            ProtegerEvento([this] { NumEdit1Enter(); });
            break;
        case QEvent::ShortcutOverride: {
            // The box's text editor would keep Ctrl+Z (undo) and the like
            // from the window's menu.
            const auto* tecla = static_cast<QKeyEvent*>(event);
            // On a match the event is swallowed without being accepted, and Qt then goes on to the
            // shortcut. Ctrl+Z thus moves to the zoom box instead of undoing the typed number.
            const QKeySequence sequencia(tecla->keyCombination());
            for (const QAction* action : PopupMenu1->actions())
                if (action->shortcut() == sequencia)
                    return true;
            break;
        }
        case QEvent::KeyPress: {
            const auto* tecla = static_cast<QKeyEvent*>(event);
            // A handled key must not reach the spin box, where Up and Down would change the page
            // number instead of scrolling.
            if (NumEdit1KeyDown(tecla->key(), tecla->modifiers()))
                return true;
            break;
        }
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TF_Preview::B_ImprimeClick()
{
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialogo(&printer, this);
    // Cancelling the printer dialog ends quietly; only a failed print shows the warning.
    if (dialogo.exec() != QDialog::Accepted)
        return;
    if (!Imprimir(printer))
        QMessageBox::warning(this, tr(".:: Advertência ::."),
                             tr("Não foi possível imprimir o relatório."));
}

void TF_Preview::B_SairClick()
{
    close();
}

void TF_Preview::AdrockComboBox1Change(int index)
{
    // Guards the array access, for instance against -1, which a combo box uses for no selection.
    if (index < 0 || index >= int(entradasZoom.size()))
        return;
    const EntradaZoom& entrada = entradasZoom[std::size_t(index)];
    ppViewer1->setZoomPercentage(entrada.percentual);
    ppViewer1->setZoomSetting(entrada.ajuste);
    // Gives the keyboard back to page scrolling. The report is not produced again, because
    // Executed is already set.
    NumEdit1->setFocus(Qt::OtherFocusReason);
}

// Runs whenever the page box gains the focus, but produces the report only the first time in a
// showing.
void TF_Preview::NumEdit1Enter()
{
    if (Executed)
        return;
    ppViewer1->produce();
    // Set only after produce has returned, so if it throws, the next focus tries again.
    Executed = true;
}

void TF_Preview::NumEdit1Exit()
{
    // The spin box's range keeps the value between 1 and the last page count reported.
    ppViewer1->gotoPage(NumEdit1->value());
}

// Returns true for each key it takes, even when there is nowhere left to move, so that the spin
// box never sees it.
bool TF_Preview::NumEdit1KeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    const bool ctrl = modifiers.testFlag(Qt::ControlModifier);
    switch (key) {
    case Qt::Key_PageUp:
        if (!ppViewer1->atTop())
            ppViewer1->scrollBySteps(0, -passosPagina);
        else if (ppViewer1->currentPage() > 1) {
            // Reading backwards continues at the end of the previous page: from the top of page 3
            // to the bottom of page 2. At the top of page 1 nothing moves.
            ppViewer1->priorPage();
            ppViewer1->scrollToBottom();
        }
        return true;
    case Qt::Key_PageDown:
        if (!ppViewer1->atBottom())
            ppViewer1->scrollBySteps(0, passosPagina);
        else if (ppViewer1->currentPage() < ppViewer1->pageCount()) {
            // The reverse of Page Up: with 4 pages, the bottom of page 2 leads to the top of page
            // 3, and the bottom of page 4 stays put.
            ppViewer1->nextPage();
            ppViewer1->scrollToTop();
        }
        return true;
    case Qt::Key_End:
        // With Ctrl the key goes to the last page, without it to the bottom of the current one;
        // Home mirrors this.
        ctrl ? ppViewer1->lastPage() : ppViewer1->scrollToBottom();
        return true;
    case Qt::Key_Home:
        ctrl ? ppViewer1->firstPage() : ppViewer1->scrollToTop();
        return true;
    case Qt::Key_Up:
        ppViewer1->scrollBySteps(0, -1);
        return true;
    case Qt::Key_Down:
        ppViewer1->scrollBySteps(0, 1);
        return true;
    case Qt::Key_Left:
        ppViewer1->scrollBySteps(-1, 0);
        return true;
    case Qt::Key_Right:
        ppViewer1->scrollBySteps(1, 0);
        return true;
    default:
        return false;
    }
}

void TF_Preview::ppViewer1PageChange(int page)
{
    // The range comes before the value, since a spin box clamps: with the initial range of 1 to 1,
    // page 3 would become 1. An empty report with 0 pages still gives the valid range 1 to 1.
    NumEdit1->setRange(1, std::max(1, ppViewer1->pageCount()));
    // Setting the value in code does not emit editingFinished, so this does not call gotoPage in
    // turn.
    NumEdit1->setValue(std::max(1, page));
}

void TF_Preview::ppViewer1StatusChange(const QString& text)
{
    L_Status->setText(text);
}
