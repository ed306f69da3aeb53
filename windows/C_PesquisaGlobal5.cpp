/*
 * Offers the same kind of modal search as TF_PesquisaGlobal2, with an optional sort and a shortcut
 * for a single hit. Open prepares the search and waits; DepoisDaPesquisa can accept the dialog in
 * the user's place, after which Open reads the current row as usual.
 */
#include "C_PesquisaGlobal5.h"

#include <QTableView>

#include "ErroModulo.h"

TF_PesquisaGlobal5* F_PesquisaGlobal5 = nullptr;

TF_PesquisaGlobal5::TF_PesquisaGlobal5(QWidget* parent) : TF_PesquisaBase(parent)
{
    setObjectName(QStringLiteral("F_PesquisaGlobal5"));
    m_ocultaRowid = true;
}

QVariant TF_PesquisaGlobal5::Open(const QString& sql, int resultField, int campoPadrao, int operadorPadrao,
                                  pgStyle estilo, const QString& ordem)
{
    using pesquisa::Operador;
    try {
        ResultField = resultField;
        WordSearch = estilo == pgWordSearch;
        // Trimming turns a sort text made only of blanks into an empty one.
        Preparar(sql,
                 {Operador::Iniciado, Operador::Finalizado, Operador::Contendo, Operador::Igual, Operador::Menor,
                  Operador::MenorIgual, Operador::Maior, Operador::MaiorIgual, Operador::Diferente},
                 campoPadrao, operadorPadrao, WordSearch, ordem.trimmed());
        if (exec() == QDialog::Accepted)
            return ValorColuna(LinhaAtual(), ResultField);
    } catch (const std::exception& erro) {
        Q_Pesquisa.close();
        TratarErro(erro);
    }
    return {};
}

void TF_PesquisaGlobal5::DepoisDaPesquisa()
{
    // One row found: that is the choice.
    if (DS_Pesquisa->rowCount() == 1)
        done(QDialog::Accepted);
}
