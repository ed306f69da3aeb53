/*
 * Builds the SQL that groups weighed boxes (pre-labels) into lots and tells how full each lot is.
 * SqlDestinoOP gives the limits, SqlLoteSeparacao finds a lot or SqlInsereLoteSeparacao opens one,
 * then SqlAlteraPreEtiqueta ties the box to it and SqlSomaPesoLoteSeparacao adds its weight. A
 * lot's weight thus lives in two places, peso_produzido on the lot and the sum over its
 * pre-labels, so both updates belong in one transaction. SqlBloqueiaLotes has to run first in that
 * transaction, or two stations could read the same state and both act on it. A lot is 'A' while
 * open and 'F' once closed.
 */
#include "ConsultasLote.h"

namespace consultas {

namespace {

// The destination of an order item: through its order's sales order, else its own.
const QString kDestinoItem = QStringLiteral(
    "  join korva_ven.ordem_venda ov on ov.id_ordem_venda = nvl(t.id_ordem_venda, i.id_ordem_venda)\n"
    "  join korva_pec.destino_abate d on d.id_destino_abate = ov.id_destino_abate\n");

} // namespace

// The joins in kDestinoItem are inner and expect the aliases t and i, so an item whose order and
// own row both lack a sales order gives no row at all, rather than a row of zeros.
QString SqlDestinoOP()
{
    // A quantity in unit 'P' is taken as it stands; any other is multiplied by the product's net
    // weight. For example, 100 units of a product of 20 kg give 2000, while 100 in 'P' stay 100. A
    // product without a net weight gives 0 in the second case.
    return QStringLiteral(
               "select d.id_destino_abate, d.sigla, nvl(d.utiliza_separacao_lote, 0) utiliza_separacao_lote,\n"
               "       nvl(d.qtde_maxima_kg_lote, 0) qtde_maxima_kg_lote, d.formatacao_lote,\n"
               "       nvl(d.tempo_parada_lote, 0) tempo_parada_lote,\n"
               "       nvl(d.coleta_primeira_caixa_lote, 0) coleta_primeira_caixa_lote,\n"
               "       nvl(d.coleta_aleatoria_caixa_lote, 0) coleta_aleatoria_caixa_lote,\n"
               "       nvl(d.qtde_caixa_coleta_lote, 0) qtde_caixa_coleta_lote,\n"
               "       nvl(d.coleta_ultima_caixa_lote, 0) coleta_ultima_caixa_lote,\n"
               "       nvl(d.utiliza_coleta_lote, 0) utiliza_coleta_lote, t.id_familia,\n"
               "       case when i.tipo_unidade_medida = 'P' then i.quantidade_produzir\n"
               "            else i.quantidade_produzir * nvl(p.peso_liquido, 0) end quantidade_produzir,\n"
               "       nvl(d.controle_lote_por_op, 0) controle_lote_por_op\n"
               "  from korva_pcp.item_tabela_pcp i\n"
               "  join korva_pcp.tabela_pcp t on t.id_tabela_pcp = i.id_tabela_pcp\n"
               "  join korva_ven.produto p on p.sequencial_produto = i.sequencial_produto\n")
           + kDestinoItem
           + QStringLiteral(" where i.id_tabela_pcp = :id_tabela_pcp\n"
                            "   and i.sequencial_produto = :sequencial_produto");
}

// The two branches exclude each other on id_lote_separacao. With 0, "newest" means the highest id
// within the day; if the day has no lot, max gives null, the comparison fails and no row comes
// back. With an id, the date and product are ignored, though they must still be bound.
QString SqlLoteSeparacao()
{
    return QStringLiteral(
        "select ls.id_lote_separacao, ls.codigo_empresa, ls.data_lote, ls.sequencial_produto, ls.sequencia_lote,\n"
        "       ls.peso_limite_lote, ls.peso_produzido, ls.total_amostras, ls.situacao\n"
        "  from korva_pcp.lote_separacao ls\n"
        " where (:id_lote_separacao = 0\n"
        "        and ls.id_lote_separacao = (select max(x.id_lote_separacao)\n"
        "                                      from korva_pcp.lote_separacao x\n"
        "                                     where x.data_lote >= trunc(:data_producao)\n"
        "                                       and x.data_lote < trunc(:data_producao) + 1\n"
        "                                       and x.sequencial_produto = :sequencial_produto))\n"
        "    or (:id_lote_separacao <> 0 and ls.id_lote_separacao = :id_lote_separacao)");
}

// The totals come from a grouped subquery joined back to each box, so reading the first row is
// enough. A lot without pre-labels gives no row, which the caller must take as an empty lot. The
// average divides by all boxes, those without weight included: 20, 25 and null give 45 / 3 = 15.
QString SqlTotaisLote()
{
    return QStringLiteral(
        "select pe.data_criacao, tot.total_peso_liquido, tot.ultima_sequencia, tot.total_amostra_automatica,\n"
        "       tot.media_peso_liquido\n"
        "  from korva_pcp.pre_etiqueta pe\n"
        "  join (select x.id_lote_separacao, sum(nvl(x.peso_liquido, 0)) total_peso_liquido,\n"
        "               max(x.sequencia_etiqueta) ultima_sequencia,\n"
        "               sum(nvl(x.amostra_automatica, 0)) total_amostra_automatica,\n"
        "               round(sum(nvl(x.peso_liquido, 0)) / count(*), 2) media_peso_liquido\n"
        "          from korva_pcp.pre_etiqueta x\n"
        "         where x.id_lote_separacao = :id_lote_separacao\n"
        "         group by x.id_lote_separacao) tot on tot.id_lote_separacao = pe.id_lote_separacao\n"
        " order by pe.data_criacao desc nulls last, pe.sequencia_etiqueta desc");
}

// The lock lasts until commit or rollback, so it only protects anything inside an open
// transaction; with a commit after each statement it would be gone before the lot is read. There
// is no NOWAIT, so a second station waits here instead of getting an error.
QString SqlBloqueiaLotes()
{
    // Readers go on; only the lot steps of other boxes wait.
    return QStringLiteral("lock table korva_pcp.lote_separacao in exclusive mode");
}

// Counts by the amostra column, not by amostra_automatica, which the lot totals sum, so the two
// figures can differ. It returns one row even for an empty lot, with 0.
QString SqlPreEtiquetaQtdAmostra()
{
    return QStringLiteral(
        "select count(*) QTD_AMOSTRAS\n"
        "  from korva_pcp.pre_etiqueta\n"
        " where id_lote_separacao = :id_lote_separacao\n"
        "   and amostra = 'S'");
}

// The totals subquery filters by date only, so narrowing the list to one product, order or
// pre-label still shows the whole lot's figures. The order and destination are left joined to keep
// boxes without them, whose limits and lot format are then null. The etiqueta column is 9 digits
// of product code and 10 of pre-label id: code 1234 and id 56789 give 0000012340000056789.
QString SqlPreEtiqueta()
{
    // Lots of the production date by the lot's own date: a box weighed after
    // midnight but before the day start still finds its day's lots.
    return QStringLiteral(
        "select pe.id_pre_etiqueta, pe.id_lote_separacao, pe.sequencia_etiqueta, pe.peso_liquido, pe.tara,\n"
        "       pe.pecas, pe.amostra, pe.amostra_automatica, pe.data_separacao_amostra, pe.user_separacao_amostra,\n"
        "       pe.data_criacao, pe.id_tabela_pcp, ls.sequencia_lote, ls.data_lote,\n"
        "       tot.total_peso_liquido, tot.ultima_sequencia, tot.total_amostra_automatica, tot.media_peso_liquido,\n"
        "       decode(pe.amostra, 'S', 'Pesagem Selecionada para Amostra', null) descricao_amostra,\n"
        "       korva_pcp.pkg_lote_separacao.etiqueta_lote(ls.data_lote, p.codigo_produto, ls.sequencia_lote,\n"
        "                                                   d.formatacao_lote) etiqueta_lote,\n"
        "       d.qtde_maxima_kg_lote, d.qtde_caixa_coleta_lote, p.codigo_produto, p.descricao descricao_produto,\n"
        "       to_char(pe.data_criacao, 'HH24:MI') hora_criacao,\n"
        "       lpad(p.codigo_produto, 9, '0') || lpad(to_char(pe.id_pre_etiqueta), 10, '0') etiqueta\n"
        "  from korva_pcp.lote_separacao ls\n"
        "  join korva_pcp.pre_etiqueta pe on pe.id_lote_separacao = ls.id_lote_separacao\n"
        "  join (select x.id_lote_separacao, sum(nvl(x.peso_liquido, 0)) total_peso_liquido,\n"
        "               max(x.sequencia_etiqueta) ultima_sequencia,\n"
        "               sum(nvl(x.amostra_automatica, 0)) total_amostra_automatica,\n"
        "               round(sum(nvl(x.peso_liquido, 0)) / count(*), 2) media_peso_liquido\n"
        "          from korva_pcp.lote_separacao lx\n"
        "          join korva_pcp.pre_etiqueta x on x.id_lote_separacao = lx.id_lote_separacao\n"
        "         where lx.data_lote >= trunc(:DATA_PRODUCAO)\n"
        "           and lx.data_lote < trunc(:DATA_PRODUCAO) + 1\n"
        "         group by x.id_lote_separacao) tot on tot.id_lote_separacao = ls.id_lote_separacao\n"
        "  join korva_ven.produto p on p.sequencial_produto = pe.sequencial_produto\n"
        "  left join korva_pcp.item_tabela_pcp i on i.id_tabela_pcp = pe.id_tabela_pcp\n"
        "                                       and i.sequencial_produto = pe.sequencial_produto\n"
        "  left join korva_pcp.tabela_pcp t on t.id_tabela_pcp = i.id_tabela_pcp\n"
        "  left join korva_ven.ordem_venda ov on ov.id_ordem_venda = nvl(t.id_ordem_venda, i.id_ordem_venda)\n"
        "  left join korva_pec.destino_abate d on d.id_destino_abate = ov.id_destino_abate\n"
        " where ls.data_lote >= trunc(:DATA_PRODUCAO)\n"
        "   and ls.data_lote < trunc(:DATA_PRODUCAO) + 1\n"
        "   and (:SEQUENCIAL_PRODUTO = 0 or pe.sequencial_produto = :SEQUENCIAL_PRODUTO)\n"
        "   and (:ID_PRE_ETIQUETA = 0 or pe.id_pre_etiqueta = :ID_PRE_ETIQUETA)\n"
        "   and (:ID_TABELA_PCP = 0 or pe.id_tabela_pcp = :ID_TABELA_PCP)\n"
        " order by ls.sequencia_lote desc, pe.sequencia_etiqueta desc");
}

QString SqlBuscaOPAtiva()
{
    // Correlated with the aliases t and i of the main query. The nvl matters because a sum over no
    // boxes is null, which would make the remaining weight null too.
    const QString pesoEmLotes = QStringLiteral(
        "nvl((select sum(pe.peso_liquido) from korva_pcp.pre_etiqueta pe\n"
        "              where pe.id_tabela_pcp = t.id_tabela_pcp\n"
        "                and pe.sequencial_produto = i.sequencial_produto\n"
        "                and pe.id_lote_separacao is not null), 0)");
    // The one arg call fills both %1 marks, so the weight shown and the weight subtracted can't
    // drift apart. With a limit of 1000 and 640 already in lots, restante is 360; it is not cut
    // off at zero. One box with ultima_etiqueta_lote = 1 removes the order from the list. Order
    // and item states are returned, not filtered, so the caller has to judge them.
    return QStringLiteral(
               "select t.id_tabela_pcp, to_char(t.id_tabela_pcp) || ' - ' || t.descricao op, t.descricao,\n"
               "       t.prioridade, t.situacao situacao_op, i.situacao situacao_item,\n"
               "       i.quantidade_produzir, i.quantidade_produzida programado_op,\n"
               "       nvl(d.qtde_maxima_kg_lote, 0) qtde_maxima_kg_lote,\n"
               "       %1 peso_liquido,\n"
               "       nvl(d.qtde_maxima_kg_lote, 0) - %1 restante\n"
               "  from korva_pcp.tabela_pcp t\n"
               "  join korva_pcp.item_tabela_pcp i on i.id_tabela_pcp = t.id_tabela_pcp\n")
               .arg(pesoEmLotes)
           + kDestinoItem
           + QStringLiteral(
               " where t.id_linha_producao = :id_linha_producao\n"
               "   and t.data_programacao >= trunc(:DATA_PRODUCAO)\n"
               "   and t.data_programacao < trunc(:DATA_PRODUCAO) + 1\n"
               "   and i.sequencial_produto = :sequencial_produto\n"
               "   and d.id_destino_abate = :id_destino_abate\n"
               "   and not exists (select 1 from korva_pcp.pre_etiqueta u\n"
               "                    where u.id_tabela_pcp = t.id_tabela_pcp\n"
               "                      and u.sequencial_produto = i.sequencial_produto\n"
               "                      and u.ultima_etiqueta_lote = 1)\n"
               " order by t.prioridade nulls last, t.id_tabela_pcp");
}

// The max has no group by, so a date without lots still yields one row and the first lot gets 0 +
// 1 = 1; after lots 1 to 3 the next is 4. The sequence runs over all products of the date, not one
// per product.
QString SqlInsereLoteSeparacao()
{
    // Read and written by one statement, under the lot lock (SqlBloqueiaLotes):
    // two stations opening a lot of the same date must not share a sequence.
    return QStringLiteral(
        "insert into korva_pcp.lote_separacao\n"
        "  (id_lote_separacao, codigo_empresa, data_lote, sequencial_produto, sequencia_lote,\n"
        "   peso_limite_lote, peso_produzido, total_amostras, situacao)\n"
        "select :id_lote_separacao, :codigo_empresa, :data_lote, :sequencial_produto,\n"
        "       nvl(max(x.sequencia_lote), 0) + 1, :peso_limite_lote, :peso_produzido, :total_amostras, 'A'\n"
        "  from korva_pcp.lote_separacao x\n"
        " where x.data_lote >= trunc(:data_lote)\n"
        "   and x.data_lote < trunc(:data_lote) + 1");
}

// Adds to the stored weight in the database instead of writing a total computed by the caller. The
// state is written each time, so the lot's present state must be bound even when it doesn't
// change.
QString SqlSomaPesoLoteSeparacao()
{
    return QStringLiteral(
        "update korva_pcp.lote_separacao\n"
        "   set peso_produzido = nvl(peso_produzido, 0) + :peso,\n"
        "       situacao = :situacao\n"
        " where id_lote_separacao = :id_lote_separacao");
}

// Leaves the weight as it is and doesn't test the present state, so closing a closed lot changes
// nothing.
QString SqlFechaLoteSeparacao()
{
    return QStringLiteral(
        "update korva_pcp.lote_separacao set situacao = 'F' where id_lote_separacao = :id_lote_separacao");
}

// Overwrites every listed column, so a value that should stay has to be bound again; a null clears
// it. Setting the lot id is what brings the box into SqlTotaisLote, and ULTIMA_ETIQUETA_LOTE = 1
// is what takes its order out of SqlBuscaOPAtiva.
QString SqlAlteraPreEtiqueta()
{
    return QStringLiteral(
        "update korva_pcp.pre_etiqueta\n"
        "   set peso_liquido = :PESO_LIQUIDO, tara = :TARA, pecas = :PECAS,\n"
        "       id_lote_separacao = :ID_LOTE_SEPARACAO, data_criacao = :DATA_CRIACAO,\n"
        "       sequencia_etiqueta = :SEQUENCIA_ETIQUETA, amostra = :AMOSTRA,\n"
        "       amostra_automatica = :AMOSTRA_AUTOMATICA, user_separacao_amostra = :USER_SEPARACAO_AMOSTRA,\n"
        "       data_separacao_amostra = :DATA_SEPARACAO_AMOSTRA, ultima_etiqueta_lote = :ULTIMA_ETIQUETA_LOTE,\n"
        "       id_tabela_pcp = :ID_TABELA_PCP\n"
        " where id_pre_etiqueta = :ID_PRE_ETIQUETA");
}

} // namespace consultas
