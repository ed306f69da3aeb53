#pragma once
#include <QDialog>
#include <QList>
#include <QVariant>

#include "ModeloConsulta.h"
#include "MontagemPesquisa.h"
#include "Query.h"

class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QTableView;
class QToolBar;
class QToolButton;

// Search style: without or with the search panel.
enum pgStyle { pgSingle = 0, pgWordSearch = 1 };

// What the module's search windows share: the wrapped statement, the search
// panel (text, column, operator, case), the grid and its context menu, OK and
// Cancel. The windows differ in their operators, in hiding ROWID and in what
// happens after a search or a title click.
class TF_PesquisaBase : public QDialog {
    Q_OBJECT
public:
    explicit TF_PesquisaBase(QWidget* parent = nullptr);

    QToolBar* ToolBar1 = nullptr;
    QToolButton* B_OK = nullptr;
    QToolButton* B_Cancela = nullptr;
    QToolButton* B_Tabela = nullptr;
    QFrame* Panel_Pesquisa = nullptr;
    QLineEdit* E_Pesquisa = nullptr;
    QComboBox* CB_Campo = nullptr;
    QComboBox* CB_Operador = nullptr;
    QRadioButton* RB_Maiusculas = nullptr;
    QRadioButton* RB_Minusculas = nullptr;
    QRadioButton* RB_Identico = nullptr;
    QPushButton* B_Pesquisar = nullptr;
    QTableView* Grid = nullptr;
    ModeloConsulta* DS_Pesquisa = nullptr;
    QMenu* PopupMenuGrid = nullptr;
    QAction* Pesquisar1 = nullptr;
    QAction* OK1 = nullptr;
    QAction* Cancela1 = nullptr;

    platform::Query Q_Pesquisa;

    // Runs the search of the panel (the button, Enter in the text).
    virtual void Pesquisar();
    // Sorts by a column of the grid (a title click).
    virtual void OrdenarPor(int colunaGrade);

    // The value of a 1-based column of a row; null out of range.
    QVariant ValorColuna(int linha, int coluna) const;
    int LinhaAtual() const;

protected:
    // Sets up a search over a statement and reads it the first time.
    void Preparar(const QString& sql, const QList<pesquisa::Operador>& operadores, int campoPadrao,
                  int operadorPadrao, bool comPainel, const QString& ordem);
    // Reads the statement again; a database error reaches the caller.
    void Reabrir();
    // The grid's columns (the result's names, in order) after a read.
    virtual void ColunasLidas();
    virtual void DepoisDaPesquisa() {}
    // OK: the window closes accepted; a window may check its rows first.
    virtual void Confirmar();
    // The active filter's condition, when the window has one.
    virtual std::optional<QString> Filtro() const { return std::nullopt; }
    // False keeps the search from running (a message was shown).
    virtual bool PodePesquisar() { return true; }
    // The grid's sort marker: the column the rows are ordered by (-1: none).
    void MarcarOrdem(int colunaGrade, Qt::SortOrder sentido = Qt::AscendingOrder);
    int ColunaOrdem() const { return m_colunaOrdem; }
    Qt::SortOrder SentidoOrdem() const { return m_sentidoOrdem; }

    bool m_ocultaRowid = false;
    pesquisa::Montagem m_montagem;
    QList<pesquisa::Operador> m_operadores;

private:
    void AtualizarBotaoPesquisar();
    void MostrarColunasDePesquisa();
    void AjustarColunas();
    void MarcarOrdemInicial(const QString& ordem);

    std::optional<pesquisa::Predicado> m_predicado;
    int m_colunaOrdem = -1;
    Qt::SortOrder m_sentidoOrdem = Qt::AscendingOrder;
};
