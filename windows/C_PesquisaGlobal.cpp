/*
 * Runs a modal search over a statement the caller has placed in Query, and hands back one value of
 * the chosen row. Open resets the window, reads the rows through Ler and then waits for the user.
 * Searching again and sorting by a title both go through Ler as well, which rebuilds the SQL from
 * Query and m_ordem each time. Query itself stays unchanged, so a sort never piles up on an
 * earlier one.
 */
#include "C_PesquisaGlobal.h"

#include <QAction>
#include <QComboBox>
#include <QLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>

#include "ErroModulo.h"

TF_PesquisaGlobal* F_PesquisaGlobal = nullptr;

namespace {
// The text after the direction is an SQL comment. OrdenarPor compares the whole suffix, so both
// constants must stay exactly as they are stored in m_ordem.
const QString kAsc = QStringLiteral(" ASC /* ORDER ASC */");
const QString kDesc = QStringLiteral(" DESC /* ORDER DESC */");
}

TF_PesquisaGlobal::TF_PesquisaGlobal(QWidget* parent) : TF_PesquisaBase(parent)
{
    setObjectName(QStringLiteral("F_PesquisaGlobal"));
    B_Pesquisar->setText(tr("&Pesquisar"));
    Pesquisar1->setText(tr("&Pesquisar"));
    // This window searches by its own modes, on the caller's parameter.
    for (QWidget* w : std::initializer_list<QWidget*>{CB_Campo, CB_Operador, RB_Maiusculas, RB_Minusculas, RB_Identico})
        w->hide();
    RB_Conteudo = new QRadioButton(tr("Conteúdo"), Panel_Pesquisa);
    RB_IniciadoPor = new QRadioButton(tr("Iniciado por"), Panel_Pesquisa);
    RB_FinalizadoPor = new QRadioButton(tr("Finalizado por"), Panel_Pesquisa);
    RB_Conteudo->setChecked(true);
    for (QRadioButton* modo : {RB_Conteudo, RB_IniciadoPor, RB_FinalizadoPor})
        Panel_Pesquisa->layout()->addWidget(modo);
    // Searching with an empty text lists every row here.
    disconnect(E_Pesquisa, &QLineEdit::textChanged, this, nullptr);
    B_Pesquisar->setEnabled(true);
}

void TF_PesquisaGlobal::Ler()
{
    Q_Pesquisa.close();
    // With a sort the caller's statement becomes a subquery, so the new order by works on its
    // result columns and doesn't clash with an order the statement already has.
    Q_Pesquisa.setSql(m_ordem.isEmpty() ? Query.sql()
                                        : QStringLiteral("SELECT * FROM (\n") + Query.sql()
                                              + QStringLiteral("\n)\norder by ") + m_ordem);
    Q_Pesquisa.clearBinds();
    if (WordSearch) {
        // The text is trimmed and put in upper case, so " ana " gives "ANA%", "%ANA" or "%ANA%"
        // depending on the mode. The caller's statement has to compare it with upper-case data.
        const QString texto = E_Pesquisa->text().trimmed().toUpper();
        const QString valor = RB_IniciadoPor->isChecked()     ? texto + u'%'
                              : RB_FinalizadoPor->isChecked() ? u'%' + texto
                                                              : u'%' + texto + u'%';
        Q_Pesquisa.bind(QStringLiteral("WordSearch"), valor);
    }
    Q_Pesquisa.open();
    DS_Pesquisa->carregar(Q_Pesquisa);
    ColunasLidas();
    if (DS_Pesquisa->rowCount() > 0)
        Grid->setCurrentIndex(DS_Pesquisa->index(0, 0));
}

void TF_PesquisaGlobal::Pesquisar()
{
    Ler();
}

void TF_PesquisaGlobal::OrdenarPor(int colunaGrade)
{
    // The grid column is used directly as an index into the query's fields. An index out of range
    // gives an empty name, which nomeColuna refuses, and the click is ignored.
    const auto coluna = pesquisa::nomeColuna(DS_Pesquisa->campos().value(colunaGrade));
    if (!coluna)
        return;
    const QString ordemAnterior = m_ordem;
    const QString sqlAnterior = Q_Pesquisa.sql();
    const int colunaAnterior = ColunaOrdem();
    const Qt::SortOrder sentidoAnterior = SentidoOrdem();
    // A second click on the same title reverses the order.
    const bool decrescente = m_ordem == *coluna + kAsc;
    // Ler reads m_ordem, so it must be set before the call; the old state was saved above for the
    // case that the read fails.
    m_ordem = *coluna + (decrescente ? kDesc : kAsc);
    MarcarOrdem(colunaGrade, decrescente ? Qt::DescendingOrder : Qt::AscendingOrder);
    try {
        Ler();
    } catch (const std::exception&) {
        QMessageBox::critical(this, tr(".:: Advertência ::."), tr("Erro no filtro!"));
        // The statement read before, with the same parameter values.
        m_ordem = ordemAnterior;
        Q_Pesquisa.close();
        Q_Pesquisa.setSql(sqlAnterior);
        Q_Pesquisa.open();
        DS_Pesquisa->carregar(Q_Pesquisa);
        MarcarOrdem(colunaAnterior, sentidoAnterior);
    }
}

QVariant TF_PesquisaGlobal::Open()
{
    Results.clear();
    try {
        // The instance is reused between calls, so text, sort and results of the previous search
        // are cleared before the first read. The chosen mode button is kept.
        E_Pesquisa->clear();
        m_ordem.clear();
        MarcarOrdem(-1);
        Panel_Pesquisa->setVisible(WordSearch);
        Pesquisar1->setEnabled(WordSearch);
        Ler();
        if (exec() == QDialog::Accepted) {
            const int linha = LinhaAtual();
            // Without a current row Results stays empty, and GetResults then answers null.
            if (linha >= 0)
                Results = DS_Pesquisa->linhas().at(linha);
            return GetResults(ResultField);
        }
    } catch (const std::exception& erro) {
        Q_Pesquisa.close();
        TratarErro(erro);
    }
    return {};
}

QVariant TF_PesquisaGlobal::GetResults(int i) const
{
    // With 3 values, 1 to 3 are valid; 0 and 4 give null.
    return i >= 1 && i <= Results.size() ? Results.at(i - 1) : QVariant();
}
