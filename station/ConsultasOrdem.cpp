/*
 * Builds the SQL that picks a production order and item for a product, then reads what is needed
 * to weigh and label a box of it. SqlOrdemProducaoDefault and SqlPrioridadeOP list candidate
 * orders; SqlOrdemProducao ranks the orders whose ids stand in korva.clausula_in under chave 9, so
 * that list must be filled before it runs. The item id it returns is the key for the product
 * details, tare and produced quantity. SqlConcluirItem sets an item from 'A' to 'C', after which
 * the candidate queries no longer find it. The shared filter texts rely on the aliases t, i and p,
 * which each query using them must define.
 */
#include "ConsultasOrdem.h"

namespace consultas {

namespace {

// Production control: a company without it takes every order; with it, an
// order whose production hours were started (and, for programmed orders,
// whose history is open or started).
QString controleProducao(const QString& historicos)
{
    // The outer parentheses are needed because callers append this after "and"; without them the
    // "or" would bypass all the filters before it. The argument is a list of quoted SQL values put
    // in as text, so it must be a fixed literal. With control on and hours 'Iniciada', an order
    // with history 'A' passes for "'A', 'S'" but not for "'S'".
    return QStringLiteral(
               "(nvl(p.utiliza_controle_producao, 0) = 0\n"
               "        or (p.utiliza_controle_producao = 1\n"
               "            and korva_pcp.pkg_historico_horas_tabela_pcp.situacao_tabela_pcp(t.id_tabela_pcp) = 'Iniciada'\n"
               "            and korva_pcp.pkg_historico_horas_tabela_pcp.situacao_historico(t.id_tabela_pcp) in (%1)))")
        .arg(historicos);
}

// Item filters shared by the candidate queries: active order and item of the
// product, on the line, of the process (0: any).
const QString kFiltroItem = QStringLiteral(
    "   and t.situacao = 'A'\n"
    "   and i.situacao = 'A'\n"
    "   and t.id_linha_producao = :id_linha_producao\n"
    "   and (:id_processo = 0 or nvl(i.id_processo, 0) = :id_processo)\n");

} // namespace

// Joins two sources: the order set in the company's parameters, and the orders programmed for
// :data on the line. The first accepts only history 'S', the second 'A' as well. Because of union
// all, an order that meets both halves comes back twice.
QString SqlOrdemProducaoDefault()
{
    // Shared so that both halves of the union have the same columns in the same order. The final
    // "order by 7, 8" refers to prioridade and prioridade_producao by position, so a column added
    // before them would silently change the sort. The to_char format keeps a place for the sign:
    // 1234 becomes a blank followed by 000001234.
    const QString colunas = QStringLiteral(
        "select t.id_tabela_pcp, to_char(t.id_tabela_pcp, '000000000') id_tabela_pcp_texto,\n"
        "       i.id_item_tabela_pcp, decode(t.data_programacao, null, 1, 0) generica,\n"
        "       t.id_linha_producao, i.data_etiqueta, t.prioridade, i.prioridade_producao\n");
    // The text '0' means any product; the code is compared as text, so it has to be bound as a
    // string.
    const QString produto = QStringLiteral("   and (:codigo_produto = '0' or pr.codigo_produto = :codigo_produto)\n");
    // The programmed date is compared with "=", time of day included, so :data must be bound with
    // the same time as the stored value. The second half reaches the company's parameters through
    // the line; a company without a parameter row therefore gets nothing from either half.
    return colunas
           + QStringLiteral("  from korva_pcp.parametros p\n"
                            "  join korva_pcp.tabela_pcp t on t.id_tabela_pcp = p.id_tabela_pcp\n"
                            "  join korva_pcp.item_tabela_pcp i on i.id_tabela_pcp = t.id_tabela_pcp\n"
                            "  join korva_ven.produto pr on pr.sequencial_produto = i.sequencial_produto\n"
                            " where p.codigo_empresa = :codigo_empresa\n")
           + kFiltroItem + produto + QStringLiteral("   and ") + controleProducao(QStringLiteral("'S'"))
           + QStringLiteral("\nunion all\n") + colunas
           + QStringLiteral("  from korva_pcp.tabela_pcp t\n"
                            "  join korva_pcp.linha_producao lp on lp.id_linha_producao = t.id_linha_producao\n"
                            "  join korva_pcp.parametros p on p.codigo_empresa = lp.codigo_empresa\n"
                            "  join korva_pcp.item_tabela_pcp i on i.id_tabela_pcp = t.id_tabela_pcp\n"
                            "  join korva_ven.produto pr on pr.sequencial_produto = i.sequencial_produto\n"
                            " where t.data_programacao = :data\n")
           + kFiltroItem + produto + QStringLiteral("   and ") + controleProducao(QStringLiteral("'A', 'S'"))
           + QStringLiteral("\n order by 7 nulls last, 8 nulls last");
}

// Looks at every active order of the line with this product, whatever its programmed date, and
// unlike SqlOrdemProducaoDefault it has no value for "any product". The parameters are left
// joined: a company without them gets a null flag, which controleProducao reads as no control.
QString SqlPrioridadeOP()
{
    // Rows sort by order priority, then item priority, then column 4, the label date, where a
    // missing date counts as today. Of two orders with priorities 1 and 1 and the same item
    // priority, the one with the earlier label date comes first. A null answer from
    // visualizaOpTurno counts as shown.
    return QStringLiteral(
               "select t.id_tabela_pcp, to_char(t.id_tabela_pcp, '000000000') id_tabela_pcp_texto, t.prioridade,\n"
               "       trunc(nvl(i.data_etiqueta, sysdate)) data_etiqueta_ordem, i.id_item_tabela_pcp,\n"
               "       decode(t.data_programacao, null, 1, 0) generica, i.data_etiqueta, t.descricao,\n"
               "       i.prioridade_producao\n"
               "  from korva_pcp.tabela_pcp t\n"
               "  join korva_pcp.linha_producao lp on lp.id_linha_producao = t.id_linha_producao\n"
               "  join korva_pcp.item_tabela_pcp i on i.id_tabela_pcp = t.id_tabela_pcp\n"
               "  join korva_ven.produto pr on pr.sequencial_produto = i.sequencial_produto\n"
               "  left join korva_pcp.parametros p on p.codigo_empresa = lp.codigo_empresa\n"
               " where pr.codigo_produto = :codigo_produto\n")
           + kFiltroItem
           + QStringLiteral("   and nvl(korva_pcp.pkg_linha_producao.visualizaOpTurno(t.id_tabela_pcp, "
                            "t.id_linha_producao, 'I'), 1) = 1\n"
                            "   and ")
           + controleProducao(QStringLiteral("'A', 'S'"))
           + QStringLiteral("\n order by t.prioridade nulls last, i.prioridade_producao nulls last, 4");
}

// The rank has no partition, so one item gets ordem 1 over all candidates, not one per order. If
// order 10 has priority 1 and order 11 priority 2, only order 10 keeps its item; order 11 still
// comes back, with null item columns. That works because the ordem test stands in the join
// condition; in the where clause it would drop order 11. With permite_selecionar_op = 1 both keep
// their items.
QString SqlOrdemProducao()
{
    // Only the best item across the candidates, unless the line lets the
    // operator choose the order. An order without a usable item comes last.
    // Items are ranked over the orders the shift shows only: a hidden order
    // must not take the first place from a visible one.
    return QStringLiteral(
        "select t.id_tabela_pcp, to_char(t.id_tabela_pcp) || ' - ' || t.descricao descricao, t.operacao,\n"
        "       it.id_item_tabela_pcp, it.situacao, it.codigo_produto, it.prioridade_producao,\n"
        "       it.id_tabela_pcp id_tabela_pcp_item, it.id_processo, it.codigo_almoxarifado,\n"
        "       it.imprime_etiqueta_pallet, it.id_layout_etiqueta_pallet, it.quantidade_produzida_pallet,\n"
        "       it.unidade_produzida_pallet, it.enderecar_automaticamente, it.id_endereco_almoxarifado,\n"
        "       it.pallet_distinto, it.exige_etiqueta_interna\n"
        "  from korva_pcp.tabela_pcp t\n"
        "  join korva_pcp.linha_producao lp on lp.id_linha_producao = t.id_linha_producao\n"
        "  left join (select i.id_item_tabela_pcp, i.situacao, pr.codigo_produto, i.prioridade_producao,\n"
        "                    i.id_tabela_pcp, i.id_processo, m.codigo_almoxarifado, i.imprime_etiqueta_pallet,\n"
        "                    i.id_layout_etiqueta_pallet, i.quantidade_produzida_pallet,\n"
        "                    decode(i.unidade_produzida_pallet, 'C', 'Cx', 'Kg') unidade_produzida_pallet,\n"
        "                    nvl(i.enderecar_automaticamente, 0) enderecar_automaticamente,\n"
        "                    i.id_endereco_almoxarifado, i.pallet_distinto, da.exige_etiqueta_interna,\n"
        "                    nvl(lpi.permite_selecionar_op, 0) permite_selecionar_op,\n"
        "                    row_number() over (order by tp.prioridade nulls last,\n"
        "                                                i.prioridade_producao nulls last) ordem\n"
        "               from korva_pcp.item_tabela_pcp i\n"
        "               join korva_pcp.tabela_pcp tp on tp.id_tabela_pcp = i.id_tabela_pcp\n"
        "               join korva_pcp.linha_producao lpi on lpi.id_linha_producao = tp.id_linha_producao\n"
        "               join korva_ven.produto pr on pr.sequencial_produto = i.sequencial_produto\n"
        "               left join korva_mat.material m on m.codigo_material = pr.codigo_material\n"
        "               left join korva_ven.ordem_venda ov\n"
        "                      on ov.id_ordem_venda = nvl(tp.id_ordem_venda, i.id_ordem_venda)\n"
        "               left join korva_pec.destino_abate da on da.id_destino_abate = ov.id_destino_abate\n"
        "              where i.id_tabela_pcp in (select numero from korva.clausula_in where chave = 9)\n"
        "                and pr.codigo_produto = :CODIGO_PRODUTO\n"
        "                and i.situacao = 'A'\n"
        "                and (:ID_PROCESSO = 0 or nvl(i.id_processo, 0) = :ID_PROCESSO)\n"
        "                and nvl(korva_pcp.pkg_linha_producao.visualizaOpTurno(tp.id_tabela_pcp,\n"
        "                                                                     tp.id_linha_producao, 'I'), 1) = 1) it\n"
        "         on it.id_tabela_pcp = t.id_tabela_pcp\n"
        "        and (it.permite_selecionar_op = 1 or it.ordem = 1)\n"
        " where t.id_tabela_pcp in (select numero from korva.clausula_in where chave = 9)\n"
        "   and nvl(korva_pcp.pkg_linha_producao.visualizaOpTurno(t.id_tabela_pcp, t.id_linha_producao, 'I'), 1) = 1\n"
        " order by case when it.id_item_tabela_pcp is null then 1 else 0 end, t.prioridade nulls last,\n"
        "          it.prioridade_producao nulls last");
}

// The order data is left joined, so a product can be read without an order; its order columns are
// then null or take their defaults. The same happens when the item belongs to another product or
// order than the ones bound. The order's origin outranks the product line's: if it differs from
// :ORIGEM, no row comes back. A product without a material or layout gives no row either.
QString SqlDetalhesProduto()
{
    // The planned quantity includes the tolerance: 1000 with 5 percent gives 1050. Validity days
    // count from the label date for 'E' and from data_abate otherwise, with the order's days
    // before the product's. For a gross weight of 20, limite_peso is 2 for origin 'T' and 6
    // without an order; with one it is the item's minimum, or 18 at a variation of 10 percent. A
    // minimum stored as 0 is used as 0, since nvl replaces only null.
    return QStringLiteral(
        "select distinct\n"
        "       p.sequencial_produto, p.codigo_produto, p.descricao, p.codigo_barra, p.id_embalagem,\n"
        "       p.permite_peso_padrao, p.tipo_peso_padrao,\n"
        "       nvl(p.quantidade_embalagem, 0) quantidade_embalagem,\n"
        "       nvl(p.embalagem_individual, 0) embalagem_individual,\n"
        "       nvl(p.embalagem_coletiva, 0) embalagem_coletiva,\n"
        "       p.especie_volume, nvl(p.peso_liquido, 0) peso_liquido, nvl(p.peso_bruto, 0) peso_bruto,\n"
        "       p.tipo_classificacao, p.utiliza_gancheira, p.tara_gancheira, p.tara_carretilha,\n"
        "       p.valida_producao_peso_padrao, p.variacao_peso_padrao_minimo, p.variacao_peso_padrao_maximo,\n"
        "       m.id_layout_exp, l.origem,\n"
        "       op.id_tabela_pcp, op.id_item_tabela_pcp, op.id_ordem_venda, op.data_producao, op.operacao,\n"
        "       nvl(op.qtd_minima_pecas, 0) qtd_minima_pecas, nvl(op.qtd_maxima_pecas, 0) qtd_maxima_pecas,\n"
        "       op.quantidade_produzir, nvl(op.dias_validade, p.dias_validade) dias_validade,\n"
        "       nvl(op.tipo_unidade_medida, 'U') tipo_unidade_medida,\n"
        "       nvl(op.limite_minimo_peso, 0) limite_minimo_peso, nvl(op.limite_maximo_peso, 0) limite_maximo_peso,\n"
        "       op.numero_lote, op.operacao_lote, op.id_parametro_lote,\n"
        "       nvl(op.tara_ordem_producao, 0) tara_ordem_producao, nvl(op.id_idioma, le.id_idioma) id_idioma,\n"
        "       case when nvl(p.calcula_validade_sobre, 'E') = 'E'\n"
        "            then op.data_etiqueta + nvl(op.dias_validade, p.dias_validade)\n"
        "            else op.data_abate + nvl(op.dias_validade, p.dias_validade) end data_validade,\n"
        "       op.data_etiqueta, nvl(op.imprime_validade, 1) imprime_validade, op.tara_embalagem tara_embalagem_Ordem,\n"
        "       op.data_abate, op.dias_congelamento, op.sexo,\n"
        "       case when nvl(p.peso_bruto, 0) = 0 then 0\n"
        "            when l.origem = 'T' then p.peso_bruto - p.peso_bruto * 90 / 100\n"
        "            when op.id_item_tabela_pcp is not null\n"
        "            then nvl(op.limite_minimo_peso,\n"
        "                     p.peso_bruto - p.peso_bruto * nvl(op.percentual_variacao_embalagem, 0) / 100)\n"
        "            else p.peso_bruto - p.peso_bruto * 70 / 100 end limite_peso,\n"
        "       le.ativo, nvl(op.lote_abate_etiqueta, 0) lote_abate_etiqueta,\n"
        "       case when op.operacao = 'P'\n"
        "             and (nvl(p.exige_etiqueta_interna, 0) = 1 or nvl(op.exige_etiqueta_interna, 0) = 1)\n"
        "            then 1 else 0 end exige_etiqueta_interna\n"
        "  from korva_ven.produto p\n"
        "  join korva_ven.linha l on l.sequencial_linha = p.sequencial_linha\n"
        "  join korva_mat.material m on m.codigo_material = p.codigo_material\n"
        "  join korva_ven.layout_exp le on le.id_layout_exp = m.id_layout_exp\n"
        "  left join (select t.origem, t.operacao, i.id_tabela_pcp, i.id_item_tabela_pcp, i.sequencial_produto,\n"
        "                    i.data_producao, i.qtd_minima_pecas, i.qtd_maxima_pecas,\n"
        "                    i.quantidade_produzir + i.quantidade_produzir * nvl(i.tolerancia, 0) / 100\n"
        "                        quantidade_produzir,\n"
        "                    i.dias_validade, i.percentual_variacao_embalagem, i.tipo_unidade_medida,\n"
        "                    i.limite_minimo_peso, i.limite_maximo_peso, pl.numero_lote, pl.operacao operacao_lote,\n"
        "                    i.id_parametro_lote, i.tara_ordem_producao, i.id_idioma, i.data_etiqueta,\n"
        "                    i.imprime_validade, i.tara_embalagem, i.data_abate, i.dias_congelamento, i.sexo,\n"
        "                    nvl(t.id_ordem_venda, i.id_ordem_venda) id_ordem_venda,\n"
        "                    nvl(t.lote_abate_etiqueta, 0) lote_abate_etiqueta, da.exige_etiqueta_interna\n"
        "               from korva_pcp.item_tabela_pcp i\n"
        "               left join korva_pcp.tabela_pcp t on t.id_tabela_pcp = i.id_tabela_pcp\n"
        "               left join korva_pcp.parametro_lote pl on pl.id_parametro_lote = i.id_parametro_lote\n"
        "               left join korva_ven.ordem_venda ov\n"
        "                      on ov.id_ordem_venda = nvl(t.id_ordem_venda, i.id_ordem_venda)\n"
        "               left join korva_pec.destino_abate da on da.id_destino_abate = ov.id_destino_abate\n"
        "              where i.id_item_tabela_pcp = :ID_ITEM_TABELA_PCP\n"
        "                and i.id_tabela_pcp = :ORDEM_PRODUCAO) op\n"
        "         on op.sequencial_produto = p.sequencial_produto\n"
        " where p.codigo_produto = :CODIGO_PRODUTO\n"
        "   and nvl(op.origem, l.origem) = :ORIGEM");
}

// Reads the produced quantity stored on the item, while SqlQuantidadeProduzida counts it from the
// entries, so the two needn't agree. No state is filtered: a concluded item is returned with 'C'.
QString SqlSituacaoItem()
{
    return QStringLiteral(
        "select i.situacao, i.quantidade_produzida, i.id_processo\n"
        "  from korva_pcp.item_tabela_pcp i\n"
        "  join korva_ven.produto p on p.sequencial_produto = i.sequencial_produto\n"
        " where i.id_item_tabela_pcp = :id_item_tabela_pcp");
}

// Only one half can give rows. With a null sales order the first returns the domestic destinations
// of type 'D', and the comparison in the second is never true; with a value it is the other way
// round. "No sales order" must be bound as a real null, because 0 would be looked up as an id and
// find no default. The first half can return several rows, in no set order.
QString SqlDestinoOrdem()
{
    return QStringLiteral(
        "select da.utiliza_controle_peca, da.data_producao_data_abate\n"
        "  from korva_pec.destino_abate da\n"
        " where :ID_ORDEM_VENDA is null\n"
        "   and da.mercado_interno = 1\n"
        "   and da.tipo_destino = 'D'\n"
        "union all\n"
        "select da.utiliza_controle_peca, da.data_producao_data_abate\n"
        "  from korva_pec.destino_abate da\n"
        "  join korva_ven.ordem_venda ov on ov.id_destino_abate = da.id_destino_abate\n"
        " where ov.id_ordem_venda = :ID_ORDEM_VENDA");
}

// Unit 'U' counts the entries, any other sums their weight: entries of 20, 21.5 and 19 give 3 or
// 60.5. Only entries with producao = 1 count. The sum sits in a subquery, so an item without
// entries still has its row, with 0 produced.
QString SqlQuantidadeProduzida()
{
    // The planned quantity here is the plain one, without the tolerance that SqlDetalhesProduto
    // adds, so the two must not be mixed when testing whether an item is full.
    return QStringLiteral(
        "select nvl(i.quantidade_produzir, 0) quantidade_produzir,\n"
        "       (select nvl(decode(:tipo_unidade_medida, 'U', count(*), sum(le.peso)), 0)\n"
        "          from korva_pcp.lote_entrada le\n"
        "         where le.id_item_tabela_pcp = i.id_item_tabela_pcp\n"
        "           and le.producao = 1) quantidade_produzida\n"
        "  from korva_pcp.item_tabela_pcp i\n"
        "  join korva_ven.produto p on p.sequencial_produto = i.sequencial_produto\n"
        " where i.id_item_tabela_pcp = :id_item_tabela_pcp\n"
        "   and p.codigo_produto = :codigo_produto");
}

// Tests neither the quantity nor the present state, so the decision that the item is done has to
// be made before the call. The order itself keeps its own state.
QString SqlConcluirItem()
{
    // The product is a second key: if it doesn't belong to the item, no row changes and Oracle
    // reports no error, so only the affected row count shows it.
    return QStringLiteral(
        "update korva_pcp.item_tabela_pcp\n"
        "   set situacao = 'C'\n"
        " where id_item_tabela_pcp = :id_item_tabela_pcp\n"
        "   and sequencial_produto = :sequencial_produto");
}

// The line is found by id alone, whatever its state. A null desativar_controle_pc_produz reads as
// 0, and the company code returned here is the key SqlNumeracaoCaixa needs.
QString SqlDadosLinhaCaixa()
{
    return QStringLiteral(
        "select lp.tipo_processo, lp.codigo_fabrica, lp.codigo_empresa,\n"
        "       nvl(lp.desativar_controle_pc_produz, 0) desativar_controle_pc_produz\n"
        "  from korva_pcp.linha_producao lp\n"
        " where lp.id_linha_producao = :id_linha_producao");
}

// The join is inner, so a company without numbering parameters gives no row, and its sif can't be
// read from here either.
QString SqlNumeracaoCaixa()
{
    return QStringLiteral(
        "select p.formato_numero_caixa, p.imprime_empresa, e.sif\n"
        "  from korva_pcp.parametro_numero_etiqueta p\n"
        "  join korva_fis.empresa e on e.codigo_empresa = p.codigo_empresa\n"
        " where e.codigo_empresa = :codigo_empresa");
}

// The item is left joined by its id, so without an order the tare comes from the packaging alone,
// and a product without packaging counts as 0.
QString SqlTara()
{
    // The order's tare when it has one, else the packaging's weight.
    const QString pesoEmbalagem = QStringLiteral(
        "case when nvl(i.tara_ordem_producao, 0) <> 0 then i.tara_ordem_producao else nvl(emb.peso, 0) end");
    // The %1 expression is used twice, as peso_embalagem and as the part taken off the computed
    // weight. When the item has no tara_embalagem, a computed weight of 1.8 less packaging of 0.3
    // gives 1.5. Zero is treated differently in the two tares: a tara_ordem_producao of 0 means
    // none and falls back to the packaging, while a tara_embalagem of 0 is a value and stops the
    // calculation. The last column passes 0 as the order's tare, so it leaves that tare out.
    return QStringLiteral(
               "select nvl(emb.utiliza_embalagem_plastica, 0) utiliza_embalagem_plastica,\n"
               "       nvl(emb.peso_embalagem_plastica, 0) peso_embalagem_plastica,\n"
               "       %1 peso_embalagem,\n"
               "       nvl(p.quantidade_embalagem, 0) quantidade_embalagem,\n"
               "       nvl(p.embalagem_individual, 0) embalagem_individual,\n"
               "       nvl(p.embalagem_coletiva, 0) embalagem_coletiva,\n"
               "       nvl(i.tara_embalagem, 0) + nvl(i.tara_ordem_producao, 0) tara_embalagem_prg,\n"
               "       nvl(nvl(i.tara_embalagem,\n"
               "               korva_ven.peso_bruto_produto(p.sequencial_produto, 0, :p_qtd_pc, 1,\n"
               "                                            nvl(i.tara_ordem_producao, 0)) - %1), 0) tara_embalagem,\n"
               "       nvl(korva_ven.peso_bruto_produto(p.sequencial_produto, 0, :p_qtd_pc, 1, 0), 0) tara_total\n"
               "  from korva_ven.produto p\n"
               "  left join korva_ven.embalagem emb on emb.id_embalagem = p.id_embalagem\n"
               "  left join korva_pcp.item_tabela_pcp i on i.sequencial_produto = p.sequencial_produto\n"
               "                                       and i.id_item_tabela_pcp = :id_item_tabela_pcp\n"
               " where p.codigo_produto = :codigo_produto")
        .arg(pesoEmbalagem);
}

// Only 'S' asks for the reprocessing layout; any other value, null included, takes the normal one.
// Language and active flag come from the same layout as the id. An item with layout 12 and no
// reprocessing layout gives 12 normally and no row for 'S'. The search is by order and product,
// not by item id, so an order holding the product twice can give two rows.
QString SqlLayoutOrdem()
{
    // An item without the layout asked for has no row: the material's
    // layout is used then.
    return QStringLiteral(
        "select decode(:layout_reprocesso, 'S', i.id_layout_exp_reprocesso, i.id_layout_exp) id_layout_exp,\n"
        "       decode(:layout_reprocesso, 'S', le.id_idioma, l.id_idioma) id_idioma,\n"
        "       i.id_layout_exp_reprocesso,\n"
        "       decode(:layout_reprocesso, 'S', le.ativo, l.ativo) ativo\n"
        "  from korva_pcp.item_tabela_pcp i\n"
        "  join korva_ven.produto p on p.sequencial_produto = i.sequencial_produto\n"
        "  left join korva_ven.layout_exp l on l.id_layout_exp = i.id_layout_exp\n"
        "  left join korva_ven.layout_exp le on le.id_layout_exp = i.id_layout_exp_reprocesso\n"
        " where p.codigo_produto = :codigo_produto\n"
        "   and i.id_tabela_pcp = :id_tabela_pcp\n"
        "   and decode(:layout_reprocesso, 'S', i.id_layout_exp_reprocesso, i.id_layout_exp) is not null");
}

// The fallback for SqlLayoutOrdem, with the same names for the layout, language and active
// columns, so a caller can read either result alike. An inactive layout is returned too, with its
// flag, and the caller has to check it. A product whose material has no layout gives no row.
QString SqlLayout()
{
    return QStringLiteral(
        "SELECT M.ID_LAYOUT_EXP, L.ID_IDIOMA, L.ATIVO\n"
        "  FROM KORVA_VEN.PRODUTO P, KORVA_MAT.MATERIAL M, KORVA_VEN.LAYOUT_EXP L\n"
        " WHERE M.CODIGO_MATERIAL = P.CODIGO_MATERIAL\n"
        "   AND M.ID_LAYOUT_EXP = L.ID_LAYOUT_EXP\n"
        "   AND P.CODIGO_PRODUTO = :CODIGO_PRODUTO");
}

} // namespace consultas
