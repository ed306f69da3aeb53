/*
 * Offers a modal search over a statement passed as an argument, leaving the condition, the reading
 * and the grid to TF_PesquisaBase. Open prepares the search, waits for the user and takes the
 * value from the current row.
 */
#include "C_PesquisaGlobal2.h"

#include <QAction>
#include <QPushButton>

#include <QTableView>

#include "ErroModulo.h"

TF_PesquisaGlobal2* F_PesquisaGlobal2 = nullptr;

TF_PesquisaGlobal2::TF_PesquisaGlobal2(QWidget* parent) : TF_PesquisaBase(parent)
{
    setObjectName(QStringLiteral("F_PesquisaGlobal2"));
    B_Pesquisar->setText(tr("&Pesquisar"));
    Pesquisar1->setText(tr("&Pesquisar"));
}

QVariant TF_PesquisaGlobal2::Open(const QString& sql, int resultField, int campoPadrao, int operadorPadrao,
                                  pgStyle estilo)
{
    using pesquisa::Operador;
    try {
        ResultField = resultField;
        WordSearch = estilo == pgWordSearch;
        // Contendo comes first in this list, while TF_PesquisaGlobal5 starts with Iniciado.
        // Preparar is inside the try, so a failing statement ends in the error handler and a null
        // answer.
        Preparar(sql,
                 {Operador::Contendo, Operador::Iniciado, Operador::Finalizado, Operador::Igual, Operador::Menor,
                  Operador::MenorIgual, Operador::Maior, Operador::MaiorIgual, Operador::Diferente},
                 campoPadrao, operadorPadrao, WordSearch, {});
        if (exec() == QDialog::Accepted)
            return ValorColuna(LinhaAtual(), ResultField);
    } catch (const std::exception& erro) {
        Q_Pesquisa.close();
        TratarErro(erro);
    }
    return {};
}
