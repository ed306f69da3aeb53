#pragma once
#include <QStringList>
#include <QVariant>

#include <memory>

#include "PesquisaBase.h"

class QCheckBox;

// What a caller asks of TF_PesquisaGlobal5Report.
struct TParametrosPesquisa {
    QString Sql;
    QVariant ResultField = 1;
    QVariant DefaultField = 2;
    QVariant DefaultOperator = 3;
    QString nomeCampoAtivo;  // the active flag's column (1 active, 0 inactive); empty for none
    pgStyle Style = pgWordSearch;
    bool utilizaMultiplasSelecao = false;
};

// Global search window with an active filter and multiple selection; the
// module keeps one instance while it is loaded.
class TF_PesquisaGlobal5Report : public TF_PesquisaBase {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal5Report(QWidget* parent = nullptr);

    // Shows the rows of parametrosPesquisa.Sql. On OK a list of the result
    // column's values (the chosen rows'), else none; the parameters are
    // reset either way. An error answers none and goes to the error handler.
    std::unique_ptr<QStringList> Open();

    TParametrosPesquisa parametrosPesquisa;

    QCheckBox* CK_Ativos = nullptr;
    QCheckBox* CK_Inativos = nullptr;
    QAction* SelecionarTodos1 = nullptr;
    QAction* DesmarcarTodos1 = nullptr;
    QAction* InverterSelecao1 = nullptr;

    // Sets SEL on every row: 1, 0, or the other value; the current row stays.
    void MarcarTodos(int valor);  // -1 inverts

protected:
    std::optional<QString> Filtro() const override;
    bool PodePesquisar() override;
    void ColunasLidas() override;
    void DepoisDaPesquisa() override;

private:
    void PesquisarDeNovo();
    QStringList Escolhidos() const;
    bool FiltroAtivo() const;

    bool m_selecao = false;
    bool m_comFiltro = false;
    int m_resultado = 1;
};

// The module's instance while it is loaded (owned by the module).
extern TF_PesquisaGlobal5Report* F_PesquisaGlobal5Report;
