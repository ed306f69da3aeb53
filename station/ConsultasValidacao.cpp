/*
 * Builds three Oracle statements that check a box against its pre-label and its order item. Two
 * are fixed lookups by pre-label id. The third is put together with QString::arg from scalar
 * subqueries, small pieces nested into larger ones, until a single select returns a balance of
 * pieces. Nothing is executed and no state is kept here, so the bind names and column names are
 * the contract with the code that runs the texts.
 */
#include "ConsultasValidacao.h"

namespace consultas {

// A returned row means a lot is already registered for the pre-label; station records still
// without id_lote_entrada are filtered out.
QString SqlCaixaUtilizada()
{
    return QStringLiteral(
        "select id_lote_entrada\n"
        "  from KORVA_PCP.PRODUCAO_AUTOMATICA\n"
        " where id_pre_etiqueta = :id_pre_etiqueta\n"
        "   and id_lote_entrada is not null");
}

// The inner join drops a pre-label whose production line is not found, so an empty result can mean
// that either record is absent.
QString SqlPreEtiquetaCaixa()
{
    return QStringLiteral(
        "select pe.id_pre_etiqueta, pe.id_linha_producao, pe.amostra, pe.data_coleta_amostra,\n"
        "       pe.id_lote_separacao, l.codigo_empresa\n"
        "  from KORVA_PCP.PRE_ETIQUETA pe\n"
        "  join KORVA_PCP.LINHA_PRODUCAO l on l.id_linha_producao = pe.id_linha_producao\n"
        " where pe.id_pre_etiqueta = :id_pre_etiqueta");
}

// The balance is factor x heads in, less the pieces already boxed. With factor 2, 100 heads, 150
// pieces of the product, other group boxes worth 20 heads and no compositions: 2 x 100 - (150 + 2
// x 20) = 10. There is no lower limit, so it goes negative once more was boxed than the raw
// material yields. A null factor on the item counts as 0, and an unknown item returns no row.
QString SqlValidarEtiqueta()
{
    // The order, the product and its raw-material group come from the binds,
    // so no subquery depends on another's row.
    const QString ordem = QStringLiteral(
        "(select io.id_tabela_pcp from korva_pcp.item_tabela_pcp io where io.id_item_tabela_pcp = :ID_ITEM_TABELA_PCP)");
    const QString produto = QStringLiteral(
        "(select pp.sequencial_produto from korva_ven.produto pp where pp.codigo_produto = :CODIGO_PRODUTO)");
    // Used as a scalar value, so a product may belong to one raw-material group at most; with a
    // second one Oracle rejects the statement.
    const QString grupo = QStringLiteral(
        "(select gg.id_grupo_materia_prima from korva_pcp.grupo_materia_prima gg where gg.sequencial_produto = %1)")
                              .arg(produto);
    const QString produtosDoGrupo = QStringLiteral(
        "(select gm.sequencial_produto from korva_pcp.grupo_materia_prima gm where gm.id_grupo_materia_prima = %1)")
                                        .arg(grupo);

    // Heads in: deboning weighings of the order, of the product's group and
    // of other products; classified carcasses of the order's slaughter day.
    const QString pesagens = QStringLiteral(
        "(select count(*)\n"
        "          from korva_pec.pesagem_desossa pd\n"
        "          join korva_pcp.ordem_producao opd on opd.id_ordem_producao = pd.id_ordem_producao\n"
        "          join korva_pcp.linha_producao lpd on lpd.id_linha_producao = pd.id_linha_producao\n"
        "         where opd.id_tabela_pcp = i.id_tabela_pcp\n"
        "           and lpd.tipo_processo = 'D'\n"
        "           and %1)");
    const QString doGrupo = pesagens.arg(QStringLiteral("pd.sequencial_produto in ") + produtosDoGrupo);
    // For a product without a group the list is empty: IN matches nothing and NOT IN matches every
    // weighing, so they are all counted here.
    const QString foraDoGrupo = pesagens.arg(QStringLiteral("pd.sequencial_produto not in ") + produtosDoGrupo);
    // %1 takes extra joins and %2 the final condition. Both dates are truncated so that the time
    // of day cannot break the match.
    const QString carcacas = QStringLiteral(
        "(select count(*)\n"
        "          from korva_pec.carcaca_pesagem cp\n"
        "          join korva_pec.lote_abate la on la.id_lote_abate = cp.id_lote_abate\n"
        "          join korva_pec.ordem_compra_gado oc on oc.id_ordem_compra_gado = la.id_ordem_compra_gado\n"
        "          join korva_pec.registro_abate ra on ra.id_registro_abate = cp.id_registro_abate\n"
        "          join korva_pcp.linha_producao lpc on lpc.id_linha_producao = cp.id_linha_producao\n"
        "%1"
        "         where trunc(oc.data_abate) = trunc(t.data_programacao)\n"
        "           and oc.codigo_empresa = t.codigo_empresa\n"
        "           and lpc.tipo_processo = 'M'\n"
        "           and cp.id_item_tabela_pcp = i.id_item_tabela_pcp\n"
        "           and %2)");
    // The order's sales order takes precedence over the item's. The inner join drops items with
    // neither, which semOrdemVenda covers, so no carcass is counted in both. Model 'N' or null
    // accepts 'EX' and 'NR'; 'S' and 'B' accept 'EX' alone.
    const QString comDestino = carcacas.arg(
        QStringLiteral("          join korva_ven.ordem_venda ov on ov.id_ordem_venda = nvl(t.id_ordem_venda, i.id_ordem_venda)\n"
                       "          join korva_pec.destino_abate da on da.id_destino_abate = ov.id_destino_abate\n"),
        QStringLiteral("((nvl(da.modelo_rastreabilidade, 'N') = 'N' and ra.resultado_classificacao in ('EX', 'NR'))\n"
                       "                or (da.modelo_rastreabilidade in ('S', 'B') and ra.resultado_classificacao = 'EX'))"));
    // The classification result is not tested here, but without a home-market destination of type
    // 'D' the count is 0.
    const QString semOrdemVenda = carcacas.arg(
        QString(),
        QStringLiteral("nvl(t.id_ordem_venda, i.id_ordem_venda) is null\n"
                       "           and exists (select 1 from korva_pec.destino_abate dm\n"
                       "                        where dm.mercado_interno = 1 and dm.tipo_destino = 'D')"));

    // Pieces out: boxes of the product, of the group's other products (each
    // through its own item's factor) and of the products composed with it.
    const QString doProduto = QStringLiteral(
        "(select nvl(sum(le.quantidade), 0) from korva_pcp.lote_entrada le\n"
        "         where le.id_tabela_pcp = %1 and le.sequencial_produto = %2)")
                                  .arg(ordem, produto);
    // Converts pieces to heads, because the total is later multiplied by this item's factor: 10
    // pieces at factor 2 are 5 heads, or 20 pieces of a product with factor 4. A zero factor
    // leaves the quantity undivided, which avoids a division by zero, and the left join keeps
    // boxes without an item, at factor 1.
    const QString outrosDoGrupo = QStringLiteral(
        "(select nvl(sum(case when nvl(ig.fator_rastreabilidade_desossa, 1) = 0 then lg.quantidade * 1.0\n"
        "                         else lg.quantidade * 1.0 / nvl(ig.fator_rastreabilidade_desossa, 1) end), 0)\n"
        "          from korva_pcp.lote_entrada lg\n"
        "          left join korva_pcp.item_tabela_pcp ig on ig.id_item_tabela_pcp = lg.id_item_tabela_pcp\n"
        "         where lg.id_tabela_pcp = %1\n"
        "           and lg.sequencial_produto <> %2\n"
        "           and lg.sequencial_produto in %3)")
                                      .arg(ordem, produto, produtosDoGrupo);
    // Sums the boxes of each component product and takes the largest sum, not the total:
    // components with 8 and 6 pieces count as 8.
    const QString composicaoDoProduto = QStringLiteral(
        "(select nvl(max(soma), 0) from (select sum(lc.quantidade) soma\n"
        "          from korva_pcp.lote_entrada lc\n"
        "          join korva_pcp.grupo_materia_prima gc on gc.sequencial_produto = lc.sequencial_produto\n"
        "         where lc.id_tabela_pcp = %1\n"
        "           and gc.id_grupo_materia_prima in (select fc.id_grupo_materia_prima\n"
        "                                               from korva_pcp.familia_composicao_produto fc\n"
        "                                              where fc.sequencial_produto = %2)\n"
        "         group by lc.sequencial_produto))")
                                            .arg(ordem, produto);
    // The opposite direction: products whose composition names this product's group, summed in
    // full, so 8 and 6 pieces count as 14.
    const QString composicaoDoGrupo = QStringLiteral(
        "(select nvl(sum(lf.quantidade), 0)\n"
        "          from korva_pcp.lote_entrada lf\n"
        "         where lf.id_tabela_pcp = %1\n"
        "           and lf.sequencial_produto in (select ff.sequencial_produto\n"
        "                                           from korva_pcp.familia_composicao_produto ff\n"
        "                                          where ff.id_grupo_materia_prima = %2))")
                                          .arg(ordem, grupo);

    // The order of the arguments matters: %1 to %4 and %6 are in heads and get multiplied by the
    // factor, while %5, %7 and %8 are already pieces.
    return QStringLiteral(
               "select round(nvl(i.fator_rastreabilidade_desossa, 0)\n"
               "             * (%1\n       + %2\n       + %3\n       + %4)\n"
               "             - (%5\n       + round(nvl(i.fator_rastreabilidade_desossa, 0) * %6, 2)\n"
               "       + %7\n       + %8), 2) QUANTIDADE_PC_RESTANTE\n"
               "  from korva_pcp.item_tabela_pcp i\n"
               "  join korva_pcp.tabela_pcp t on t.id_tabela_pcp = i.id_tabela_pcp\n"
               " where i.id_item_tabela_pcp = :ID_ITEM_TABELA_PCP")
        .arg(doGrupo, foraDoGrupo, comDestino, semOrdemVenda, doProduto, outrosDoGrupo, composicaoDoProduto,
             composicaoDoGrupo);
}

} // namespace consultas
