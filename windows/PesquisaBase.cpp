/*
 * Builds a search dialog and keeps its grid in step with one wrapped statement. Preparar stores
 * the statement and the operators, then Reabrir assembles the text from m_montagem, binds the
 * value held in m_predicado, opens Q_Pesquisa and loads the rows into DS_Pesquisa. A search or a
 * title click changes only its own part of m_montagem and goes through Reabrir again, so the other
 * parts stay in force. Preparar has to run before a search, because it fills the lists that
 * Pesquisar reads. After each successful read ColunasLidas hides, sizes and marks the columns.
 */
#include "PesquisaBase.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "ErroModulo.h"

namespace {

// The bar becomes the button's parent; the returned pointer serves for signals and later access,
// not for deletion.
QToolButton* botaoBarra(QToolBar* barra, const QString& nome, const QString& texto)
{
    auto* botao = new QToolButton(barra);
    botao->setObjectName(nome);
    botao->setText(texto);
    botao->setAutoRaise(true);
    botao->setStyleSheet(QStringLiteral("QToolButton { font-weight: bold; }"));
    barra->addWidget(botao);
    return botao;
}

// The wait cursor while a statement runs, restored on every path.
class CursorEspera {
public:
    // Qt keeps override cursors on a stack, so each construction needs exactly one matching
    // restore.
    CursorEspera() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~CursorEspera() { QGuiApplication::restoreOverrideCursor(); }
    // A copy would restore the cursor a second time in its destructor, hence no copies.
    CursorEspera(const CursorEspera&) = delete;
    CursorEspera& operator=(const CursorEspera&) = delete;
};

} // namespace

TF_PesquisaBase::TF_PesquisaBase(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("Pesquisa "));
    resize(640, 420);

    ToolBar1 = new QToolBar(this);
    B_OK = botaoBarra(ToolBar1, QStringLiteral("B_OK"), tr("&OK"));
    B_Cancela = botaoBarra(ToolBar1, QStringLiteral("B_Cancela"), tr("&Cancela"));
    B_Tabela = botaoBarra(ToolBar1, QStringLiteral("B_Tabela"), tr("&Tabela"));
    // Inside a toolbar a widget's visibility follows the action that addWidget created for it, so
    // the action is hidden and not the button. B_Tabela was added last, which makes its action the
    // last one; a button added after it would be hidden in its place.
    ToolBar1->actions().last()->setVisible(false);
    // Handlers that may read the database go through ProtegerEvento, since Qt does not support an
    // exception travelling out of a slot into its event loop.
    connect(B_OK, &QToolButton::clicked, this, [this] { ProtegerEvento([this] { Confirmar(); }); });
    connect(B_Cancela, &QToolButton::clicked, this, &QDialog::reject);

    Panel_Pesquisa = new QFrame(this);
    Panel_Pesquisa->setObjectName(QStringLiteral("Panel_Pesquisa"));
    E_Pesquisa = new QLineEdit(Panel_Pesquisa);
    E_Pesquisa->setObjectName(QStringLiteral("E_Pesquisa"));
    CB_Campo = new QComboBox(Panel_Pesquisa);
    CB_Campo->setObjectName(QStringLiteral("CB_Campo"));
    CB_Operador = new QComboBox(Panel_Pesquisa);
    CB_Operador->setObjectName(QStringLiteral("CB_Operador"));
    RB_Maiusculas = new QRadioButton(tr("&Maiúsculas"), Panel_Pesquisa);
    RB_Minusculas = new QRadioButton(tr("Mi&núsculas"), Panel_Pesquisa);
    RB_Identico = new QRadioButton(tr("&Idêntico"), Panel_Pesquisa);
    // Radio buttons with the same parent exclude each other, so one case option is checked from
    // the start.
    RB_Maiusculas->setChecked(true);
    B_Pesquisar = new QPushButton(tr("&Localizar"), Panel_Pesquisa);
    B_Pesquisar->setObjectName(QStringLiteral("B_Pesquisar"));
    B_Pesquisar->setAutoDefault(false);  // Enter in the text searches once, by itself
    auto* painel = new QHBoxLayout(Panel_Pesquisa);
    for (QWidget* w : std::initializer_list<QWidget*>{CB_Campo, CB_Operador, E_Pesquisa, RB_Maiusculas,
                                                      RB_Minusculas, RB_Identico, B_Pesquisar})
        painel->addWidget(w);
    // The text gets the panel's room, never less than a word or two.
    E_Pesquisa->setMinimumWidth(E_Pesquisa->fontMetrics().horizontalAdvance(QLatin1Char('M')) * 16);
    painel->setStretchFactor(E_Pesquisa, 1);
    connect(E_Pesquisa, &QLineEdit::textChanged, this, [this] { AtualizarBotaoPesquisar(); });
    connect(E_Pesquisa, &QLineEdit::returnPressed, this, [this] { ProtegerEvento([this] { Pesquisar(); }); });
    connect(B_Pesquisar, &QPushButton::clicked, this, [this] { ProtegerEvento([this] { Pesquisar(); }); });
    // textChanged has not fired yet, so the button's first state is set by hand.
    AtualizarBotaoPesquisar();

    auto* menuPainel = new QMenu(this);
    QAction* localizar = menuPainel->addAction(tr("&Localizar"));
    localizar->setShortcut(QKeySequence(Qt::Key_Return));
    connect(localizar, &QAction::triggered, this, [this] { ProtegerEvento([this] { Pesquisar(); }); });
    Panel_Pesquisa->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Panel_Pesquisa, &QWidget::customContextMenuRequested, this,
            [this, menuPainel](const QPoint& p) { menuPainel->popup(Panel_Pesquisa->mapToGlobal(p)); });

    DS_Pesquisa = new ModeloConsulta(this);
    Grid = new QTableView(this);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->setModel(DS_Pesquisa);
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid->verticalHeader()->hide();
    Grid->horizontalHeader()->setSectionsClickable(true);
    Grid->horizontalHeader()->setHighlightSections(true);
    Grid->horizontalHeader()->setSortIndicatorShown(true);
    // Section -1 means no marker until a read sets one.
    Grid->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    Grid->horizontalHeader()->setStretchLastSection(true);
    connect(Grid->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int coluna) { ProtegerEvento([this, coluna] { OrdenarPor(coluna); }); });
    connect(Grid, &QTableView::doubleClicked, this, [this] { ProtegerEvento([this] { Confirmar(); }); });

    PopupMenuGrid = new QMenu(this);
    Pesquisar1 = PopupMenuGrid->addAction(tr("&Localizar"));
    Pesquisar1->setShortcut(QKeySequence(Qt::Key_F3));
    // In the grid's menu this only moves the focus to the text; the search itself runs from the
    // panel.
    connect(Pesquisar1, &QAction::triggered, this, [this] { E_Pesquisa->setFocus(); });
    OK1 = PopupMenuGrid->addAction(tr("OK"));
    OK1->setShortcut(QKeySequence(Qt::Key_Return));
    // Return confirms only while the grid has the focus. With a window-wide shortcut it would
    // compete with Return in E_Pesquisa, which has to run the search.
    OK1->setShortcutContext(Qt::WidgetShortcut);
    connect(OK1, &QAction::triggered, this, [this] { ProtegerEvento([this] { Confirmar(); }); });
    Cancela1 = PopupMenuGrid->addAction(tr("Cancela"));
    Cancela1->setShortcut(QKeySequence(Qt::Key_Escape));
    connect(Cancela1, &QAction::triggered, this, &QDialog::reject);
    // A shortcut works outside the popup only when its action belongs to a widget: F3 is put on
    // the whole window, Return on the grid alone.
    addAction(Pesquisar1);
    Grid->addAction(OK1);
    Grid->setContextMenuPolicy(Qt::CustomContextMenu);
    // A scroll area reports this position in the coordinates of its viewport, so the viewport does
    // the mapping; the grid itself would be off by the title row.
    connect(Grid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { PopupMenuGrid->popup(Grid->viewport()->mapToGlobal(p)); });

    auto* caixa = new QVBoxLayout(this);
    caixa->addWidget(ToolBar1);
    caixa->addWidget(Panel_Pesquisa);
    caixa->addWidget(Grid, 1);

    // finished is emitted for OK and for Cancel alike, so the query is closed on both ways out.
    // ValorColuna reads DS_Pesquisa, not this query.
    connect(this, &QDialog::finished, this, [this] { Q_Pesquisa.close(); });
}

// The text is not trimmed: a single blank already enables the button, and Pesquisar applies the
// same test.
void TF_PesquisaBase::AtualizarBotaoPesquisar()
{
    B_Pesquisar->setEnabled(!E_Pesquisa->text().isEmpty());
}

void TF_PesquisaBase::Preparar(const QString& sql, const QList<pesquisa::Operador>& operadores, int campoPadrao,
                               int operadorPadrao, bool comPainel, const QString& ordem)
{
    m_montagem.sql = sql;
    // Condition and value are dropped together, so that the first read of a new statement does not
    // carry the search of the previous one.
    m_montagem.condicao.reset();
    m_montagem.ordem = ordem;
    m_predicado.reset();
    m_operadores = operadores;
    CB_Operador->clear();
    for (pesquisa::Operador operador : operadores)
        CB_Operador->addItem(pesquisa::nomeOperador(operador));
    // Defaults count from 1 and the list from 0: a default of 2 selects index 1. Zero or a number
    // past the end selects nothing, and Pesquisar then does nothing until the operator chooses.
    CB_Operador->setCurrentIndex(operadorPadrao >= 1 && operadorPadrao <= operadores.size() ? operadorPadrao - 1 : -1);
    E_Pesquisa->clear();
    Panel_Pesquisa->setVisible(comPainel);
    Pesquisar1->setEnabled(comPainel);
    // Cleared before the read, because ColunasLidas draws the marker from this field and would
    // otherwise mark a column of the previous result.
    m_colunaOrdem = -1;

    // The read comes first: the column list takes its names from the opened query and the marker
    // looks up its column in the loaded model.
    Reabrir();
    MostrarColunasDePesquisa();
    MarcarOrdemInicial(ordem);
    // Counted in the filtered list: with ROWID, CODIGO, NOME and ROWID hidden, a default of 1
    // selects CODIGO.
    CB_Campo->setCurrentIndex(campoPadrao >= 1 && campoPadrao <= CB_Campo->count() ? campoPadrao - 1 : -1);
}

void TF_PesquisaBase::MostrarColunasDePesquisa()
{
    CB_Campo->clear();
    for (const QString& campo : Q_Pesquisa.fieldNames())
        if (!(m_ocultaRowid && campo.compare(QLatin1String("ROWID"), Qt::CaseInsensitive) == 0))
            CB_Campo->addItem(campo);
}

void TF_PesquisaBase::Reabrir()
{
    const CursorEspera espera;
    // The filter is asked for on every read, so a window whose filter has changed only needs to
    // call Reabrir.
    m_montagem.filtro = Filtro();
    Q_Pesquisa.close();
    Q_Pesquisa.setSql(pesquisa::montar(m_montagem));
    Q_Pesquisa.clearBinds();
    // The parameter stands in the text only together with the condition. Both are tested because a
    // derived window can change m_montagem but cannot reach the private m_predicado.
    if (m_predicado && m_montagem.condicao)
        Q_Pesquisa.bind(pesquisa::kParametro, m_predicado->valor);
    try {
        Q_Pesquisa.open();
    } catch (...) {
        // The model is emptied before the error goes on, so the grid does not show old rows beside
        // a statement that failed.
        DS_Pesquisa->limpar();
        throw;
    }
    DS_Pesquisa->carregar(Q_Pesquisa);
    ColunasLidas();
    // The first row becomes current, so OK has a row to work with right after a read.
    if (DS_Pesquisa->rowCount() > 0)
        Grid->setCurrentIndex(DS_Pesquisa->index(0, 0));
}

void TF_PesquisaBase::ColunasLidas()
{
    const QStringList campos = DS_Pesquisa->campos();
    // Set for every column and not just for ROWID, so a position hidden for an earlier result
    // becomes visible again when another field takes it.
    for (int i = 0; i < campos.size(); ++i)
        Grid->setColumnHidden(i, m_ocultaRowid && campos.at(i).compare(QLatin1String("ROWID"), Qt::CaseInsensitive) == 0);
    AjustarColunas();
    Grid->horizontalHeader()->setSortIndicator(m_colunaOrdem, m_sentidoOrdem);
}

void TF_PesquisaBase::AjustarColunas()
{
    QHeaderView* titulos = Grid->horizontalHeader();
    // Each column as wide as its title and its values (of the first rows
    // read), a long text cut at some sixty characters; the last column takes
    // what room is left.
    titulos->setResizeContentsPrecision(200);
    Grid->resizeColumnsToContents();
    // With an "x" 7 pixels wide the limit is 420 pixels; narrower columns keep their measured
    // width.
    const int maxima = Grid->fontMetrics().horizontalAdvance(QLatin1Char('x')) * 60;
    for (int i = 0; i < titulos->count(); ++i)
        if (titulos->sectionSize(i) > maxima)
            titulos->resizeSection(i, maxima);
    // Later reads leave the window at the size the operator may have given it.
    if (isVisible())
        return;
    // Before the window first shows, it widens to its columns, within the screen.
    int largura = Grid->frameWidth() * 2 + Grid->verticalScrollBar()->sizeHint().width();
    for (int i = 0; i < titulos->count(); ++i)
        if (!titulos->isSectionHidden(i))
            largura += titulos->sectionSize(i);
    const QMargins margens = layout()->contentsMargins();
    largura += margens.left() + margens.right();
    const QRect tela = screen() ? screen()->availableGeometry() : QRect(0, 0, 1280, 800);
    // The present width is the lower bound and also limits the upper one from below, because
    // std::clamp needs low <= high. With a width of 640 on a 1920 screen the upper bound is 1728:
    // columns needing 900 give 900, 2000 give 1728 and 300 stay at 640.
    resize(std::clamp(largura, width(), std::max(width(), tela.width() * 9 / 10)), height());
}

// Moves the marker without sorting anything. The position is kept in the fields because
// ColunasLidas sets the marker again after each read.
void TF_PesquisaBase::MarcarOrdem(int colunaGrade, Qt::SortOrder sentido)
{
    m_colunaOrdem = colunaGrade;
    m_sentidoOrdem = sentido;
    Grid->horizontalHeader()->setSortIndicator(colunaGrade, sentido);
}

void TF_PesquisaBase::MarcarOrdemInicial(const QString& ordem)
{
    // The caller's order, when it is one column by name or place ("2", "NOME DESC").
    static const QRegularExpression umaColuna(QStringLiteral("^\\s*\"?(\\w+)\"?(?:\\s+(ASC|DESC))?\\s*$"),
                                              QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = umaColuna.match(ordem);
    // A list such as "NOME, CODIGO" or an expression does not match, and the grid then shows no
    // marker although the rows are ordered.
    if (!m.hasMatch()) {
        MarcarOrdem(-1);
        return;
    }
    bool numero = false;
    // "2" converts and means the second column, grid index 1; "NOME" does not convert and is
    // looked up by name without regard to case.
    const int posicao = m.captured(1).toInt(&numero);
    const QStringList& campos = DS_Pesquisa->campos();
    const auto nome = std::find_if(campos.cbegin(), campos.cend(), [&m](const QString& campo) {
        return campo.compare(m.captured(1), Qt::CaseInsensitive) == 0;
    });
    const int coluna = numero ? posicao - 1 : (nome == campos.cend() ? -1 : int(nome - campos.cbegin()));
    // Without a direction the second group is empty, which counts as ascending, as in SQL.
    const bool decrescente = m.captured(2).compare(QLatin1String("DESC"), Qt::CaseInsensitive) == 0;
    // A place outside the result, such as "0" or "9" with three columns, becomes -1 and shows no
    // marker.
    MarcarOrdem(coluna >= 0 && coluna < DS_Pesquisa->columnCount() ? coluna : -1,
                decrescente ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void TF_PesquisaBase::Pesquisar()
{
    if (E_Pesquisa->text().isEmpty() || CB_Campo->currentIndex() < 0 || CB_Operador->currentIndex() < 0)
        return;
    // Asked before anything is changed, so a refusal leaves the last condition and the rows as
    // they are.
    if (!PodePesquisar())
        return;
    pesquisa::Condicao condicao;
    condicao.coluna = CB_Campo->currentText();
    // The list and m_operadores were filled in the same order by Preparar, so one index serves
    // both.
    condicao.operador = m_operadores.value(CB_Operador->currentIndex());
    condicao.caixa = RB_Minusculas->isChecked()  ? pesquisa::Caixa::Minusculas
                     : RB_Identico->isChecked() ? pesquisa::Caixa::Identico
                                                : pesquisa::Caixa::Maiusculas;
    condicao.texto = E_Pesquisa->text();
    m_predicado = pesquisa::predicado(condicao);
    if (!m_predicado)
        return;
    // Replaces the previous condition: a new search starts from the whole statement and does not
    // narrow the last result. The order is kept.
    m_montagem.condicao = m_predicado->texto;
    Reabrir();
    DepoisDaPesquisa();
}

// A title click always reads in ascending order, also on the column already marked. The rows are
// sorted by the database through a new read, not in the grid.
void TF_PesquisaBase::OrdenarPor(int colunaGrade)
{
    const auto coluna = pesquisa::nomeColuna(DS_Pesquisa->campos().value(colunaGrade));
    if (!coluna)
        return;
    // Saved because the new order must be in place before Reabrir, which uses it for the text and
    // for the marker. After a failure the old order returns, so the next read does not repeat the
    // one that failed.
    const QString ordemAnterior = m_montagem.ordem;
    const int colunaAnterior = m_colunaOrdem;
    const Qt::SortOrder sentidoAnterior = m_sentidoOrdem;
    m_montagem.ordem = *coluna;
    m_colunaOrdem = colunaGrade;
    m_sentidoOrdem = Qt::AscendingOrder;
    try {
        Reabrir();
    } catch (...) {
        // The marker keeps showing the order the rows had.
        m_montagem.ordem = ordemAnterior;
        MarcarOrdem(colunaAnterior, sentidoAnterior);
        throw;
    }
}

// Without a current cell the first row counts as chosen; -1 is left for an empty result.
int TF_PesquisaBase::LinhaAtual() const
{
    const int linha = Grid->currentIndex().row();
    return linha >= 0 ? linha : (DS_Pesquisa->rowCount() > 0 ? 0 : -1);
}

QVariant TF_PesquisaBase::ValorColuna(int linha, int coluna) const
{
    if (linha < 0 || linha >= DS_Pesquisa->linhas().size())
        return {};
    const QVariantList& valores = DS_Pesquisa->linhas().at(linha);
    // Columns count from 1 and include a hidden ROWID, while rows count from 0: column 2 reads
    // valores.at(1), and column 0 gives a null value.
    return coluna >= 1 && coluna <= valores.size() ? valores.at(coluna - 1) : QVariant();
}

// Accepts without looking at the rows, so after OK on an empty result LinhaAtual gives -1.
void TF_PesquisaBase::Confirmar()
{
    done(QDialog::Accepted);
}
