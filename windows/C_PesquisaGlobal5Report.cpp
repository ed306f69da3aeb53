/*
 * Runs a modal search that can filter by an active flag and return several rows. The caller fills
 * parametrosPesquisa, and Open copies what it needs into members, prepares the base search and
 * waits. The base asks the overrides here for the extra condition and the column layout, while
 * marks are kept in the SEL column of the grid model. Escolhidos turns the marks, or the current
 * row, into the answer, and the parameters are then reset for the next caller.
 */
#include "C_PesquisaGlobal5Report.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QMessageBox>
#include <QTableView>

#include "ErroModulo.h"

TF_PesquisaGlobal5Report* F_PesquisaGlobal5Report = nullptr;

namespace {

const QString kSel = QStringLiteral("SEL");
constexpr int kColunasGrade = 10;  // the selection column and nine of the query's

// The comparison is made on text, so the number 1 and the string "1 " both count as marked; null
// becomes an empty text and doesn't.
bool marcado(const QVariant& valor)
{
    return valor.toString().trimmed() == QLatin1String("1");
}

} // namespace

TF_PesquisaGlobal5Report::TF_PesquisaGlobal5Report(QWidget* parent) : TF_PesquisaBase(parent)
{
    setObjectName(QStringLiteral("F_PesquisaGlobal5Report"));
    m_ocultaRowid = true;

    CK_Ativos = new QCheckBox(tr("Ativos"), Panel_Pesquisa);
    CK_Ativos->setObjectName(QStringLiteral("CK_Ativos"));
    CK_Inativos = new QCheckBox(tr("Inativos"), Panel_Pesquisa);
    CK_Inativos->setObjectName(QStringLiteral("CK_Inativos"));
    Panel_Pesquisa->layout()->addWidget(CK_Ativos);
    Panel_Pesquisa->layout()->addWidget(CK_Inativos);
    // The clicked signal comes from the user only. The setChecked calls in Open don't emit it, so
    // they start no extra search.
    connect(CK_Ativos, &QCheckBox::clicked, this, [this] { ProtegerEvento([this] { PesquisarDeNovo(); }); });
    connect(CK_Inativos, &QCheckBox::clicked, this, [this] { ProtegerEvento([this] { PesquisarDeNovo(); }); });

    PopupMenuGrid->addSeparator();
    SelecionarTodos1 = PopupMenuGrid->addAction(tr("Selecionar Todos"));
    DesmarcarTodos1 = PopupMenuGrid->addAction(tr("Desmarcar Todos"));
    InverterSelecao1 = PopupMenuGrid->addAction(tr("Inverter Seleção"));
    connect(SelecionarTodos1, &QAction::triggered, this, [this] { MarcarTodos(1); });
    connect(DesmarcarTodos1, &QAction::triggered, this, [this] { MarcarTodos(0); });
    connect(InverterSelecao1, &QAction::triggered, this, [this] { MarcarTodos(-1); });
    // The double-click handling set up before this point is dropped, otherwise it would run along
    // with the new one. Here a double click marks the row in multiple selection and confirms the
    // choice otherwise.
    disconnect(Grid, &QTableView::doubleClicked, this, nullptr);
    connect(Grid, &QTableView::doubleClicked, this, [this](const QModelIndex& indice) {
        ProtegerEvento([this, indice] {
            if (m_selecao)
                DS_Pesquisa->definirValor(indice.row(), kSel, 1);
            else
                Confirmar();
        });
    });

    // The focused row: white on dark blue.
    QPalette cores = Grid->palette();
    cores.setColor(QPalette::Highlight, QColor(10, 36, 106));
    cores.setColor(QPalette::HighlightedText, Qt::white);
    Grid->setPalette(cores);
    // The model asks this function first for each cell and role; an invalid result leaves the cell
    // to the model's defaults. With the filter on, a row whose flag isn't 1 is written in red. In
    // multiple selection column 0 must be SEL, since it is drawn as a check box.
    DS_Pesquisa->estiloLinha = [this](int linha, int coluna, int papel) -> QVariant {
        if (papel == Qt::ForegroundRole && FiltroAtivo()
            && !marcado(DS_Pesquisa->valor(linha, parametrosPesquisa.nomeCampoAtivo)))
            return QColor(Qt::red);
        if (m_selecao && coluna == 0) {
            if (papel == Qt::CheckStateRole)
                return marcado(DS_Pesquisa->valor(linha, kSel)) ? Qt::Checked : Qt::Unchecked;
            // The empty string is a valid QVariant, so it stops the model from also writing the 0
            // or 1 beside the check box.
            if (papel == Qt::DisplayRole)
                return QString();
        }
        return {};
    };

    parametrosPesquisa = {};
}

bool TF_PesquisaGlobal5Report::FiltroAtivo() const
{
    return m_comFiltro;
}

std::optional<QString> TF_PesquisaGlobal5Report::Filtro() const
{
    // Both boxes checked or both clear mean no condition. With column ATIVO and only CK_Ativos
    // checked the result is "ATIVO" = 1, with the name in quotes.
    const auto coluna = pesquisa::nomeColuna(parametrosPesquisa.nomeCampoAtivo);
    if (!coluna || CK_Ativos->isChecked() == CK_Inativos->isChecked())
        return std::nullopt;
    return *coluna + (CK_Ativos->isChecked() ? QStringLiteral(" = 1 ") : QStringLiteral(" = 0 "));
}

bool TF_PesquisaGlobal5Report::PodePesquisar()
{
    // At least one box must be checked, but only when there is a flag column to filter by.
    if (parametrosPesquisa.nomeCampoAtivo.isEmpty() || CK_Ativos->isChecked() || CK_Inativos->isChecked())
        return true;
    QMessageBox::information(this, tr(".:: Advertência ::."),
                             tr("Informe uma das situações, \"Ativo\" ou \"Inativo\" !"));
    return false;
}

void TF_PesquisaGlobal5Report::PesquisarDeNovo()
{
    if (PodePesquisar())
        Reabrir();
}

void TF_PesquisaGlobal5Report::ColunasLidas()
{
    // The base lays out the columns first; the limits below are applied on top of that.
    TF_PesquisaBase::ColunasLidas();
    const int colunas = DS_Pesquisa->columnCount();
    const int inicio = m_selecao ? 1 : 0;
    // In multiple selection columns 0 to 9 stay, SEL and nine of the query's; without it columns 0
    // to 8 stay. Later ones are hidden but remain in the model, so their values can still be
    // returned.
    for (int i = inicio; i < colunas; ++i)
        if (i - inicio >= kColunasGrade - 1)
            Grid->setColumnHidden(i, true);
    // The count includes SEL and hidden columns. Up to three columns fill the width; more can be
    // resized by the user.
    Grid->horizontalHeader()->setSectionResizeMode(colunas > 3 ? QHeaderView::Interactive : QHeaderView::Stretch);
}

void TF_PesquisaGlobal5Report::DepoisDaPesquisa()
{
    // A single row is accepted at once, even in multiple selection; Escolhidos therefore doesn't
    // ask for a mark in that case.
    if (DS_Pesquisa->rowCount() == 1)
        done(QDialog::Accepted);
}

void TF_PesquisaGlobal5Report::MarcarTodos(int valor)
{
    if (!m_selecao)
        return;
    const QModelIndex atual = Grid->currentIndex();
    for (int linha = 0; linha < DS_Pesquisa->rowCount(); ++linha) {
        // A value of 0 or 1 is written as it is, while a negative one turns 1 into 0 and anything
        // else into 1.
        const int novo = valor >= 0 ? valor : (marcado(DS_Pesquisa->valor(linha, kSel)) ? 0 : 1);
        DS_Pesquisa->definirValor(linha, kSel, novo);
    }
    Grid->setCurrentIndex(atual);
}

QStringList TF_PesquisaGlobal5Report::Escolhidos() const
{
    QStringList valores;
    const int linhas = DS_Pesquisa->rowCount();
    // SEL takes the first place in multiple selection, so result column 1 is then read from column
    // 2.
    const int coluna = m_resultado + (m_selecao ? 1 : 0);
    // Without marks to go by, or with one row only, the current row is the answer; the list is
    // empty when there is none.
    if (!m_selecao || linhas == 1) {
        const int linha = LinhaAtual();
        if (linha >= 0)
            valores << ValorColuna(linha, coluna).toString();
        return valores;
    }
    for (int linha = 0; linha < linhas; ++linha)
        if (marcado(DS_Pesquisa->valor(linha, kSel)))
            valores << ValorColuna(linha, coluna).toString();
    return valores;
}

std::unique_ptr<QStringList> TF_PesquisaGlobal5Report::Open()
{
    using pesquisa::Operador;
    // Stays null unless the user confirms. A list that exists but is empty means OK with nothing
    // marked, so callers must tell the two apart.
    std::unique_ptr<QStringList> resposta;
    try {
        TParametrosPesquisa& p = parametrosPesquisa;
        // When no flag column is given, the word ATIVO anywhere in the statement, in any case,
        // turns the filter on for that column.
        if (p.nomeCampoAtivo.isEmpty() && p.Sql.toUpper().contains(QLatin1String("ATIVO")))
            p.nomeCampoAtivo = QStringLiteral("ATIVO");
        m_selecao = p.utilizaMultiplasSelecao;
        m_resultado = p.ResultField.toInt();
        m_comFiltro = !p.nomeCampoAtivo.isEmpty();
        CK_Ativos->setVisible(m_comFiltro);
        CK_Inativos->setVisible(m_comFiltro);
        // Each search starts with active rows only. The boxes are set before Preparar because
        // Filtro reads them.
        CK_Ativos->setChecked(true);
        CK_Inativos->setChecked(false);
        // The caller's statement is enclosed as subquery T, so conditions added after it refer to
        // its result columns.
        m_montagem.abertura = QStringLiteral("SELECT T.*  FROM (");
        m_montagem.fechamento = QStringLiteral(") T ");
        Preparar(p.Sql,
                 {Operador::Iniciado, Operador::Finalizado, Operador::Contendo, Operador::Igual, Operador::Menor,
                  Operador::MenorIgual, Operador::Maior, Operador::MaiorIgual, Operador::Diferente},
                 p.DefaultField.toInt(), p.DefaultOperator.toInt(), p.Style == pgWordSearch, {});
        if (exec() == QDialog::Accepted)
            resposta = std::make_unique<QStringList>(Escolhidos());
    } catch (const std::exception& erro) {
        Q_Pesquisa.close();
        resposta.reset();
        TratarErro(erro);
    }
    // Reached after OK, cancel and a handled error alike, so no setting leaks into the next call.
    parametrosPesquisa = {};
    m_comFiltro = false;
    return resposta;
}
