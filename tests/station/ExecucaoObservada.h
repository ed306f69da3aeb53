#pragma once
#include <atomic>

#include "Query.h"
#include "U_ProducaoAutomatizada.h"
#include "U_ThreadLeitura.h"

// A station run a test can watch and disturb: it may break the label
// layout's statement for the boxes that follow, and it tells how many
// statements the last registration ran on the reading thread.
class ExecucaoObservada : public TThreadLeitura {
public:
    explicit ExecucaoObservada(TF_ProducaoAutomatizada& janela) : TThreadLeitura(janela, janela.edtprogresso) {}
    std::atomic<bool> quebrarLayout{false};
    std::atomic<quint64> instrucoesRegistro{0};

protected:
    void RegistrarProducao() override
    {
        if (m_sqlLayoutOrdem.isEmpty())
            m_sqlLayoutOrdem = consultas.Q_Layout_Ordem->sql();
        consultas.Q_Layout_Ordem->setSql(quebrarLayout ? QStringLiteral("select id_layout_exp from korva_ven.sem_tabela")
                                                       : m_sqlLayoutOrdem);
        const quint64 antes = platform::statementsRunByThisThread();
        TThreadLeitura::RegistrarProducao();
        instrucoesRegistro = platform::statementsRunByThisThread() - antes;
    }

private:
    QString m_sqlLayoutOrdem;
};
