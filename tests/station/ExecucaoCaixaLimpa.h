#pragma once
#include <atomic>

#include "Query.h"
#include "U_ProducaoAutomatizada.h"
#include "U_ThreadLeitura.h"

// A run whose box checks leave each box as they leave a clean one: the
// message cut, the order resolved on the window's line, the box's dates and
// tare. A test may break the label layout's statement for the boxes that
// follow, and reads how many statements the last registration ran.
class ExecucaoCaixaLimpa : public TThreadLeitura {
public:
    explicit ExecucaoCaixaLimpa(TF_ProducaoAutomatizada& janela) : TThreadLeitura(janela, janela.edtprogresso) {}
    std::atomic<bool> quebrarLayout{false};
    std::atomic<quint64> instrucoesRegistro{0};

protected:
    void ValidarCaixa() override
    {
        FCodigoProduto = QString::number(FRetorno.left(9).toLongLong());
        FNumeroCaixa = FRetorno.mid(9, 10);
        FPecas = FRetorno.mid(22, 2);
        Peso_Gravar = FRetorno.mid(25).chopped(1).toDouble() / 1000.0;
        if (vLinhaProducao == 0)
            vLinhaProducao = IdLinhaEscolhida();
        Operacao = v_origem = QStringLiteral("D");
        Origem = QStringLiteral("P");
        ResolverOrdemProducao(FCodigoProduto);
        if (m_sqlLayoutOrdem.isEmpty())
            m_sqlLayoutOrdem = consultas.Q_Layout_Ordem->sql();
        consultas.Q_Layout_Ordem->setSql(quebrarLayout ? QStringLiteral("select id_layout_exp from korva_ven.sem_tabela")
                                                       : m_sqlLayoutOrdem);
    }
    void RegistrarProducao() override
    {
        const quint64 antes = platform::statementsRunByThisThread();
        TThreadLeitura::RegistrarProducao();
        instrucoesRegistro = platform::statementsRunByThisThread() - antes;
    }

private:
    QString m_sqlLayoutOrdem;
};
