/*
 * Finds the production order for a box and loads what the rest of the run needs from its item:
 * weight and piece limits, lot parameters, dates and destination flags. ResolverOrdemProducao
 * leads: it clears the last box's data, takes one clock reading, has the candidate orders
 * collected and written to a session list, then opens the order query and the product details in
 * that order. The routines pass data through the thread's members and the shared queries in
 * consultas, not through return values, so their order matters. A box that cannot be resolved
 * leaves its reason in vERRO. VerificaQuantidadeProduzida works later on the details query left
 * open here.
 */
#include "OrdemProducao.h"

#include <QStringList>
#include <QtMath>

#include "ConsultasOrdem.h"
#include "Database.h"
#include "ErroModulo.h"
#include "ErrosLeitura.h"
#include "U_KORVA.h"
#include "U_ThreadLeitura.h"

namespace {

// Key of the run's candidate orders in KORVA.CLAUSULA_IN.
constexpr qint32 kChaveCandidatos = 9;

// Adds a number of days that may have a fraction, to the nearest second: 1.5 days adds 129600 s. A
// null value counts as 0 days, so callers that must tell null from zero test for it first.
QDateTime somarDias(const QDateTime& data, const QVariant& dias)
{
    return data.addSecs(qRound64(dias.toDouble() * 86400.0));
}

// A row id as the database holds it (64-bit); 0 for none.
qint64 id(const platform::Query& q, const QString& coluna)
{
    // A closed query and one past its last row both read as 0, so callers need a single test for
    // "no order".
    if (!q.isOpen() || q.eof())
        return 0;
    return q.fieldByName(coluna).value().toLongLong();
}

// Replaces the run's candidate list with these orders, as one unit: one
// commit for the emptying and the refill, and no half-written list left
// behind by a failure in between. The list is the session's own.
void GravarCandidatos(const QList<qint64>& ordens)
{
    // Opened ahead of ApagaClausulaIn so that the emptying belongs to the same unit as the
    // inserts.
    platform::Transaction lista(QStringLiteral("Data_Base"), platform::Transaction::Writes::SessionRowsOnly);
    ApagaClausulaIn(kChaveCandidatos);
    // A few statements for any number of orders; only generated bind names
    // enter the text.
    constexpr qsizetype kPorComando = 100;
    // 250 orders take three statements, of 100, 100 and 50. An empty list skips the loop, and the
    // commit then leaves the key without rows.
    for (qsizetype inicio = 0; inicio < ordens.size(); inicio += kPorComando) {
        const QList<qint64> parte = ordens.mid(inicio, kPorComando);
        QStringList valores;
        // The names start again at v0 for each part, and the bind loop below must number them the
        // same way.
        for (qsizetype i = 0; i < parte.size(); ++i)
            valores << QStringLiteral("select :v%1 numero from dual").arg(i);
        platform::Query insere;
        insere.setSql(QStringLiteral("insert into korva.clausula_in (chave, numero)\nselect :chave, numero from (")
                      + valores.join(QStringLiteral(" union all ")) + QStringLiteral(")"));
        insere.bind(QStringLiteral("chave"), kChaveCandidatos);
        for (qsizetype i = 0; i < parte.size(); ++i)
            insere.bind(QStringLiteral("v%1").arg(i), parte[i]);
        insere.execSql();
    }
    lista.commit();
}

// The distinct order ids of a candidate query, in query order.
QList<qint64> ordensDe(platform::Query& q)
{
    QList<qint64> ordens;
    for (q.first(); !q.eof(); q.next()) {
        // Rows without an order are left out, and an order that comes back on several rows, one
        // per item for instance, is kept once, at its first place.
        const qint64 ordem = id(q, QStringLiteral("id_tabela_pcp"));
        if (ordem != 0 && !ordens.contains(ordem))
            ordens << ordem;
    }
    // The loop ends past the last row, where id() gives 0; going back lets the caller still read
    // the first candidate.
    q.first();
    return ordens;
}

} // namespace

// Each limit falls back by itself to a share of the gross weight when the item has none above
// zero. With 10 kg gross and no limits the range is 7 to 17 kg; with a minimum of 8 and no maximum
// it is 8 to 17 kg.
TLimitesPeso LimitesPeso(double limiteMinimoItem, double limiteMaximoItem, double pesoBruto)
{
    return {limiteMinimoItem > 0 ? limiteMinimoItem : pesoBruto * 0.7,
            limiteMaximoItem > 0 ? limiteMaximoItem : pesoBruto * 1.7};
}

// Takes the first source that applies: the item's own date, the item's days, then the product's
// days, counted from p_data. A null result means the box has no expiry date. diasProduto is a
// function so that its lookup runs only when the earlier sources give nothing.
QVariant DataValidadeCaixa(const TValidade& v, const std::function<QVariant()>& diasProduto)
{
    // This case ends here whatever the result: with null days neither the item's date nor the
    // product's days are tried, and zero days give p_data itself.
    if (v.reprocessoOuCarcaca)
        return v.diasValidade.isNull() ? QVariant() : QVariant(somarDias(v.p_data, v.diasValidade));
    if (!v.dataValidadeItem.isNull())
        return v.dataValidadeItem;
    // Null and zero days both fail this test and go on to the product's days.
    if (v.diasValidade.toDouble() > 0)
        return somarDias(v.p_data, v.diasValidade);
    const QVariant dias = diasProduto();
    // Unlike the item's days, a zero from the product counts: the box then expires at p_data. Only
    // null leaves it without a date.
    return dias.isNull() ? QVariant() : QVariant(somarDias(v.p_data, dias));
}

bool UsaParametroLote(const QString& operacao, const QString& origem, bool possuiParametroLote)
{
    return operacao != QLatin1String("RE") && origem != QLatin1String("T") && possuiParametroLote;
}

// ---- The run's routines.

void TThreadLeitura::LimparDadosOrdem()
{
    // Nothing of the previous box may reach this one.
    vIdTabelaPcP = -1;
    generica = 0;
    data_etiqueta_informada_op = false;
    numero_op.clear();
    vIdProcesso = 0;
    idioma_padrao = 0;
    FSequencialProduto.clear();
    // TomarValoresDoItem fills the three lot fields only when UsaParametroLote allows it, so a box
    // that does not use them depends on their being emptied here.
    parametro_lote = 0;
    operacao_lote.clear();
    numero_lote.clear();
    peso_maximo = peso_minimo = peca_minima = peca_maxima = 0;
    data_producao = data_impressa = data_Validade = data_abate = QVariant();
    p_data = QDateTime();
    sexo.clear();
    p_tara = p_pesoCarretilha = p_pesoGancheira = peso_embalagem_externa = tara_embalagem = 0;
    taraAgregada = peso_embalagem_agregado = vUtilizaEmbalagemPlastica = 0;
    utilizaControlePC = false;
    DataProducaoDataAbate = false;
}

// Gives the box's single reading while there is one. Without it each call asks the server again
// and stores nothing, so two calls may differ.
QDateTime TThreadLeitura::RelogioCaixa()
{
    return m_relogioCaixa ? *m_relogioCaixa : DataHoraServidor();
}

// An unreadable setting does not stop the box: it is logged and an empty text stands for the start
// of the day.
QString TThreadLeitura::HoraInicioDia()
{
    const QString texto = janelaNoInicio.Q_Parametros.fieldByName(QStringLiteral("hora_inicio_dia")).asString();
    const std::optional<QString> hora = NormalizarHoraInicioDia(texto);
    if (hora)
        return *hora;
    Log(QStringLiteral("Hora de início do dia ilegível (\"%1\"): usado o início do dia").arg(texto));
    return {};
}

// The default, priority and order queries are all bound to this value, so the candidates and the
// final choice refer to the same process.
double TThreadLeitura::ProcessoSelecionado() const
{
    return janelaNoInicio.Q_Processo.fieldByName(QStringLiteral("id_processo")).asFloat();
}

// Keeps the data of one line and queries again only when vLinhaProducao differs from the line
// kept. The reference points into that cache, so it must not be held across a change of line.
const TDadosLinhaCaixa& TThreadLeitura::DadosLinha()
{
    if (!m_dadosLinha || m_dadosLinha->idLinha != vLinhaProducao) {
        platform::Query linha;
        linha.setSql(consultas::SqlDadosLinhaCaixa());
        linha.bind(QStringLiteral("id_linha_producao"), vLinhaProducao);
        linha.open();
        TDadosLinhaCaixa dados;
        dados.idLinha = vLinhaProducao;
        dados.tipoProcesso = linha.fieldByName(QStringLiteral("tipo_processo")).asString();
        dados.codigoFabrica = linha.fieldByName(QStringLiteral("codigo_fabrica")).asString();
        dados.codigoEmpresa = linha.fieldByName(QStringLiteral("codigo_empresa")).asFloat();
        dados.desativarControlePcProduz = linha.fieldByName(QStringLiteral("desativar_controle_pc_produz")).asFloat();
        // Stored only once every field is read: if a read throws, the old entry stays with its old
        // line id and the next call tries again.
        m_dadosLinha = dados;
    }
    return *m_dadosLinha;
}

// Reads the row the query stands on, so the caller must have placed it on the chosen candidate.
// Only whether the order has a label date is kept, not the date.
void TThreadLeitura::TomarCandidato(const platform::Query& candidatos)
{
    generica = candidatos.fieldByName(QStringLiteral("generica")).asFloat();
    vIdTabelaPcP = double(id(candidatos, QStringLiteral("id_tabela_pcp")));
    data_etiqueta_informada_op = !candidatos.fieldByName(QStringLiteral("data_etiqueta")).isNull();
}

// Closes the query first so that it runs again with the new binds, and leaves it on the first row,
// the one callers take.
void TThreadLeitura::AbrirPrioridade(const QString& codigoProduto)
{
    platform::Query& prioridade = *consultas.Q_Prioridade_OP;
    prioridade.close();
    prioridade.bind(QStringLiteral("id_linha_producao"), vLinhaProducao);
    prioridade.bind(QStringLiteral("codigo_produto"), codigoProduto);
    prioridade.bind(QStringLiteral("id_processo"), ProcessoSelecionado());
    prioridade.open();
    prioridade.first();
}

// Works in three steps: collect candidates from the default or the priority query, write their ids
// to the session list, then open the order query that AbrirDetalhesProduto reads.
void TThreadLeitura::SelecionarOrdemProducao(const QString& codigoProduto)
{
    vIdTabelaPcP = -1;
    platform::Query& ordem = *consultas.Q_OrdemProducao;
    if (Operacao == QLatin1String("RE")) {
        // No search on these lines, and never the previous box's order.
        ordem.close();
        // With the order query closed, AbrirDetalhesProduto reads order 0 and sets ERROR_0006.
        return;
    }
    platform::Query& padrao = *consultas.Q_OrdemProducaoDefault;
    platform::Query& prioridade = *consultas.Q_Prioridade_OP;
    prioridade.close();
    padrao.close();
    padrao.bind(QStringLiteral("codigo_empresa"),
                janelaNoInicio.Q_Empresa.fieldByName(QStringLiteral("codigo_empresa")).asFloat());
    padrao.bind(QStringLiteral("codigo_produto"),
                !FCodigoProduto.isEmpty() && !codigoProduto.isEmpty() ? codigoProduto : QStringLiteral("0"));
    padrao.bind(QStringLiteral("data"), DiaDeTrabalho(RelogioCaixa(), HoraInicioDia()));
    padrao.bind(QStringLiteral("id_linha_producao"), vLinhaProducao);
    padrao.bind(QStringLiteral("id_processo"), ProcessoSelecionado());
    padrao.open();
    padrao.first();

    QList<qint64> candidatos;
    // On a line of type "I" the priority search is used even when a default order exists. The
    // line's data is looked up only once a default order is found.
    if (id(padrao, QStringLiteral("id_tabela_pcp")) != 0 && DadosLinha().tipoProcesso != QLatin1String("I")) {
        TomarCandidato(padrao);
        candidatos = ordensDe(padrao);
    } else {
        AbrirPrioridade(FCodigoProduto);
        if (id(prioridade, QStringLiteral("id_tabela_pcp")) != 0)
            TomarCandidato(prioridade);
        else
            BuscarOrdemPorPrioridade();
        // BuscarOrdemPorPrioridade reopens this same query, so the list comes from whichever
        // search ran last, and is empty when neither found an order.
        candidatos = ordensDe(prioridade);
    }
    // Written before the order query opens, as that query is bound to product and process only and
    // gets no order id. An empty list is written too, so the last box's candidates do not stay.
    GravarCandidatos(candidatos);

    ordem.close();
    ordem.bind(QStringLiteral("CODIGO_PRODUTO"), FCodigoProduto);
    ordem.bind(QStringLiteral("ID_PROCESSO"), ProcessoSelecionado());
    ordem.open();
    ordem.first();
    if (id(ordem, QStringLiteral("ID_TABELA_PCP")) == 0)
        vERRO = erros::ERROR_0006;
}

// Second try, with the spaces around the code removed, after the search with the code as it stands
// found nothing. When this one fails too, vIdTabelaPcP stays -1.
void TThreadLeitura::BuscarOrdemPorPrioridade()
{
    const QString codigo = FCodigoProduto.trimmed();
    AbrirPrioridade(codigo);
    const platform::Query& prioridade = *consultas.Q_Prioridade_OP;
    const qint64 ordem = id(prioridade, QStringLiteral("id_tabela_pcp"));
    if (ordem == 0)
        return;
    TomarCandidato(prioridade);
    platform::Query& detalhes = *consultas.Q_DetalhesProduto;
    detalhes.close();
    // The order of this row: the order query may still hold another box's.
    detalhes.bind(QStringLiteral("ORDEM_PRODUCAO"), ordem);
    detalhes.bind(QStringLiteral("ID_ITEM_TABELA_PCP"), id(prioridade, QStringLiteral("ID_ITEM_TABELA_PCP")));
    detalhes.bind(QStringLiteral("CODIGO_PRODUTO"), codigo);
    detalhes.bind(QStringLiteral("ORIGEM"), Origem);
    detalhes.open();
}

void TThreadLeitura::ResolverOrdemProducao(const QString& codigoProduto)
{
    if (codigoProduto.isEmpty() || codigoProduto == QLatin1String("0"))
        return;
    LimparDadosOrdem();
    // One reading of the server clock serves the whole box (its lot too);
    // the next box starts without it (ZeraVariaveisThread).
    m_relogioCaixa = DataHoraServidor();

    SelecionarOrdemProducao(codigoProduto);
    // This result decides, not vERRO: the call clears an earlier error once it has both order and
    // item, and sets its own when it fails.
    if (!AbrirDetalhesProduto(codigoProduto))
        return;

    platform::Query item;
    item.setSql(consultas::SqlSituacaoItem());
    item.bind(QStringLiteral("id_item_tabela_pcp"), id(*consultas.Q_DetalhesProduto, QStringLiteral("id_item_tabela_pcp")));
    item.open();
    // Refused before any value is taken, so limits, dates and tare stay as LimparDadosOrdem left
    // them.
    if (item.fieldByName(QStringLiteral("situacao")).asString() == QLatin1String("C")) {
        vERRO = erros::ERROR_0016;
        return;
    }
    vIdProcesso = item.fieldByName(QStringLiteral("id_processo")).asFloat();
    TomarValoresDoItem(codigoProduto);
    CalcularTara();
    utilizaControlePC = false;
    DataProducaoDataAbate = false;
    if (consultas.Q_DetalhesProduto->fieldByName(QStringLiteral("OPERACAO")).asString() == QLatin1String("P"))
        LerDestinoOrdem();
}

// True only when the order, its item and a details row all exist; each of the other cases sets
// ERROR_0006. On success the details query stays open on its first row for the routines that
// follow.
bool TThreadLeitura::AbrirDetalhesProduto(const QString& codigoProduto)
{
    platform::Query& detalhes = *consultas.Q_DetalhesProduto;
    detalhes.close();
    const platform::Query& ordem = *consultas.Q_OrdemProducao;
    const qint64 idOrdem = id(ordem, QStringLiteral("ID_TABELA_PCP"));
    const qint64 idItem = id(ordem, QStringLiteral("ID_ITEM_TABELA_PCP"));
    // An order without an item registers nothing.
    if (idOrdem == 0 || idItem == 0) {
        // The query stays closed, with 0 in place of the order bound for an earlier box.
        detalhes.bind(QStringLiteral("ORDEM_PRODUCAO"), 0);
        vERRO = erros::ERROR_0006;
        return false;
    }
    detalhes.bind(QStringLiteral("ORDEM_PRODUCAO"), idOrdem);
    numero_op = QString::number(idOrdem);
    vERRO.clear();
    detalhes.bind(QStringLiteral("ID_ITEM_TABELA_PCP"), idItem);
    detalhes.bind(QStringLiteral("CODIGO_PRODUTO"), codigoProduto);
    detalhes.bind(QStringLiteral("ORIGEM"), Origem);
    detalhes.open();
    detalhes.first();
    // Without the product's details the box would take no limits, tare or dates.
    if (id(detalhes, QStringLiteral("id_item_tabela_pcp")) == 0) {
        vERRO = erros::ERROR_0006;
        return false;
    }
    return true;
}

void TThreadLeitura::TomarValoresDoItem(const QString& codigoProduto)
{
    const platform::Query& detalhes = *consultas.Q_DetalhesProduto;
    auto campo = [&](const char* nome) { return detalhes.fieldByName(QString::fromLatin1(nome)); };
    idioma_padrao = campo("id_idioma").asFloat();
    FSequencialProduto = campo("sequencial_produto").asString();
    if (UsaParametroLote(Operacao, v_origem, !campo("id_parametro_lote").isNull())) {
        parametro_lote = campo("id_parametro_lote").asFloat();
        operacao_lote = campo("operacao_lote").asString();
        numero_lote = campo("numero_lote").asString();
    }
    const TLimitesPeso limites = LimitesPeso(campo("limite_minimo_peso").asFloat(),
                                             campo("limite_maximo_peso").asFloat(), campo("peso_bruto").asFloat());
    peso_minimo = limites.minimo;
    peso_maximo = limites.maximo;
    peca_minima = campo("qtd_minima_pecas").asFloat();
    peca_maxima = campo("qtd_maxima_pecas").asFloat();
    // Must stay above the expiry block, which counts from p_data; LimparDadosOrdem has emptied
    // that member for this box.
    DataProducaoCaixa();

    TValidade validade;
    validade.reprocessoOuCarcaca = Operacao == QLatin1String("RE") || Origem == QLatin1String("T");
    const platform::Field validadeItem = campo("data_validade");
    // A null field is passed on as a null QVariant because DataValidadeCaixa tests isNull before
    // it takes the item's date.
    validade.dataValidadeItem = validadeItem.isNull() ? QVariant() : QVariant(validadeItem.asDateTime());
    validade.diasValidade = campo("dias_validade").value();
    validade.p_data = p_data;
    data_Validade = DataValidadeCaixa(validade, [&] {
        return BuscaValorCampo(QStringLiteral("KORVA_VEN.PRODUTO"), QStringLiteral("DIAS_VALIDADE"),
                               QStringLiteral("CODIGO_PRODUTO"), QString(), codigoProduto);
    });
    sexo = campo("sexo").asString();
}

// The destination only refines the box: without a row both flags stay false, and an error other
// than a lost database is logged and the box goes on.
void TThreadLeitura::LerDestinoOrdem()
{
    try {
        platform::Query destino;
        destino.setSql(consultas::SqlDestinoOrdem());
        destino.bind(QStringLiteral("ID_ORDEM_VENDA"),
                     consultas.Q_DetalhesProduto->fieldByName(QStringLiteral("ID_ORDEM_VENDA")).value());
        destino.open();
        if (destino.isEmpty())
            return;
        utilizaControlePC = destino.fieldByName(QStringLiteral("UTILIZA_CONTROLE_PECA")).asInteger() == 1
                            && DadosLinha().desativarControlePcProduz == 0;
        DataProducaoDataAbate = destino.fieldByName(QStringLiteral("DATA_PRODUCAO_DATA_ABATE")).asInteger() == 1;
    } catch (const platform::DatabaseUnavailable&) {
        throw;   // the run's failure: the box is not resolved on defaults
    } catch (const std::exception& erro) {
        // The failure may come after the first flag was set, so both go back to false rather than
        // leave a half-read destination.
        utilizaControlePC = false;
        DataProducaoDataAbate = false;
        Log(QStringLiteral("Destino da ordem de produção não lido: ") + MensagemDoErro(erro));
    }
}

// Compares the item's produced quantity with the planned one, publishes both as the line's
// progress and concludes the item when the plan is reached.
void TThreadLeitura::VerificaQuantidadeProduzida()
{
    // Cleared first so that the early returns show no progress instead of the previous order's.
    progressoOrdem.reset();
    const platform::Query& detalhes = *consultas.Q_DetalhesProduto;
    const qint64 item = id(detalhes, QStringLiteral("id_item_tabela_pcp"));
    if (item == 0)
        return;
    const QString unidade = detalhes.fieldByName(QStringLiteral("tipo_unidade_medida")).asString();
    platform::Query quantidade;
    quantidade.setSql(consultas::SqlQuantidadeProduzida());
    quantidade.bind(QStringLiteral("tipo_unidade_medida"), unidade);
    quantidade.bind(QStringLiteral("id_item_tabela_pcp"), item);
    quantidade.bind(QStringLiteral("codigo_produto"), FCodigoProduto);
    quantidade.open();
    if (quantidade.isEmpty())
        return;
    const double aProduzir = quantidade.fieldByName(QStringLiteral("quantidade_produzir")).asFloat();
    const double produzida = quantidade.fieldByName(QStringLiteral("quantidade_produzida")).asFloat();
    // The line's figures show the order as this box leaves it.
    progressoOrdem = ProgressoOrdem{detalhes.boundValue(QStringLiteral("ORDEM_PRODUCAO")).toLongLong(), produzida,
                                    aProduzir, unidade == QLatin1String("U")};
    // The planned quantity without the tolerance closes the item.
    if (aProduzir > produzida)
        return;
    // Reached when the two are equal as well: with 1000 planned, 990 produced leaves the item
    // open, while 1000 or 1005 concludes it.
    platform::Query conclui;
    conclui.setSql(consultas::SqlConcluirItem());
    conclui.bind(QStringLiteral("id_item_tabela_pcp"), item);
    conclui.bind(QStringLiteral("sequencial_produto"),
                 detalhes.fieldByName(QStringLiteral("sequencial_produto")).value());
    conclui.execSql();
}
