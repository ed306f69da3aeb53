#pragma once
#include <QDateTime>
#include <functional>
#include <memory>

#include "EstacaoTeste.h"
#include "StandIn.h"
#include "U_ThreadLeitura.h"

// A run whose order selection a test can follow with its own step, as
// another station concluding an item meanwhile would.
class ExecucaoBancada : public TThreadLeitura {
public:
    using TThreadLeitura::TThreadLeitura;
    using TThreadLeitura::SepararLote;
    using TThreadLeitura::ValidarCaixa;
    std::function<void()> depoisDaSelecao;

    void SelecionarOrdemProducao(const QString& codigoProduto) override
    {
        TThreadLeitura::SelecionarOrdemProducao(codigoProduto);
        if (depoisDaSelecao)
            depoisDaSelecao();
    }
};

// A run of the demo station, never started, whose order and box routines a
// test calls directly on the test's thread (the host's connection). The
// window's line is the Veltrisca line (3); the run works a deboning line
// ("D", origin "P") given by the test.
class BancadaOrdem {
public:
    explicit BancadaOrdem(qint32 linha = 3)
    {
        JanelaTeste& janela = m_estacao.abrirJanela();
        janela.automatizar(3, QDate(), false);
        m_execucao = std::make_unique<ExecucaoBancada>(janela, janela.edtprogresso);
        m_execucao->vLinhaProducao = linha;
        m_execucao->Operacao = QStringLiteral("D");
        m_execucao->v_origem = QStringLiteral("D");
        m_execucao->Origem = QStringLiteral("P");
    }
    ~BancadaOrdem() { m_execucao.reset(); }

    ExecucaoBancada& execucao() { return *m_execucao; }
    EstacaoTeste& estacao() { return m_estacao; }
    QList<QVariantList> sql(const QString& comando, const QVariantList& valores = {})
    {
        return m_estacao.banco().sql(comando, valores);
    }
    QVariant valor(const QString& comando, const QVariantList& valores = {})
    {
        return sql(comando, valores).value(0).value(0);
    }
    void fixarRelogio(const QDateTime& quando)
    {
        QSqlDatabase conexao = m_estacao.banco().conexaoHost();
        platform::standin::pinClock(conexao, quando);
    }
    // The company's production parameters changed: the run reads them again.
    void alterarParametros(const QString& atribuicoes)
    {
        sql(QStringLiteral("UPDATE KORVA_PCP.PARAMETROS SET ") + atribuicoes + QStringLiteral(" WHERE CODIGO_EMPRESA = 1"));
        m_execucao->janelaNoInicio.Q_Parametros.open();
    }
    // The box as the cycle leaves it before the order is resolved.
    void caixa(const QString& codigoProduto, const QString& pecas = QStringLiteral("01"))
    {
        m_execucao->vERRO.clear();
        m_execucao->FCodigoProduto = codigoProduto;
        m_execucao->FPecas = pecas;
    }

private:
    EstacaoTeste m_estacao;
    std::unique_ptr<ExecucaoBancada> m_execucao;
};
