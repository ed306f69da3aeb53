/*
 * Sums up a day of station records in one statement and turns its rows into a FigurasDoDia. The
 * tipo column tells two kinds of row apart: 1 carries counts and grams by outcome and recent
 * second, 2 the order and lot of the last registered box. Both halves share the same record
 * filter, so the last box is picked from the records that were counted. Weights are rounded to
 * whole grams per box before they are summed.
 */
#include "ConsultaFiguras.h"

#include "Query.h"

namespace figuras {

namespace {

// The day's records the figures count (see the header), of `pa`.
const QString kRegistrosDoDia = QStringLiteral(
    " where pa.data_criacao >= :inicio_dia and pa.data_criacao < :fim_dia\n"
    "   and (:id_linha_producao = 0 or pa.id_linha_producao = :id_linha_producao\n"
    "        or (pa.id_linha_producao is null and pa.usuario_criacao = user))\n"
    "   and (pa.id_lote_entrada is null or nvl(substr(pa.mensagem_erro, 1, 6), ' ') <> 'ERROR_')\n"
    "   and nvl(substr(pa.mensagem_erro, 1, 10), ' ') not in\n"
    "       ('ERROR_9993', 'ERROR_9994', 'ERROR_9995', 'ERROR_9996', 'ERROR_9997', 'ERROR_9998')\n");

// A registered box's net weight: the weight weighed when the box was
// registered at its product's standard weight.
const QString kGramas = QStringLiteral("round(nvl(le.peso_padrao_real, le.peso) * 1000)");

} // namespace

// In the first half codigo is null for a registered box; a refusal has its ten-character code, or
// a blank when it has no message, so it never passes for registered. A box of 10.250 kg with a 10
// kg standard gives gramas 10250, excesso 250 and padrao 10000; without a positive standard the
// last two are null and the sums skip them. In the second half, a day without registered boxes
// makes max() null, so no row comes back. Produced is a box count for unit 'U', else a sum of
// weights.
QString SqlFigurasDoDia()
{
    // Rows by outcome (registered, or refused with its code), the last five
    // minutes' by their second; then one row for the last registered box's
    // order and lot.
    return QStringLiteral(
               "select 1 tipo, x.codigo, x.recente, count(*) caixas, sum(x.gramas) gramas,\n"
               "       sum(x.excesso) excesso, sum(x.padrao) padrao,\n"
               "       null ordem, null a_produzir, null produzido, null unidade, null id_lote, null sequencia_lote\n"
               "  from (select case when pa.id_lote_entrada is null then nvl(substr(pa.mensagem_erro, 1, 10), ' ') end codigo,\n"
               "               case when pa.data_criacao >= :desde then pa.data_criacao end recente,\n"
               "               ")
           + kGramas
           + QStringLiteral(" gramas,\n"
                            "               case when p.peso_liquido > 0 then ")
           + kGramas
           + QStringLiteral(" - round(p.peso_liquido * 1000) end excesso,\n"
                            "               case when p.peso_liquido > 0 then round(p.peso_liquido * 1000) end padrao\n"
                            "          from korva_pcp.producao_automatica pa\n"
                            "          left join korva_pcp.lote_entrada le on le.id_lote_entrada = pa.id_lote_entrada\n"
                            "          left join korva_ven.produto p on p.sequencial_produto = le.sequencial_produto\n")
           + kRegistrosDoDia
           + QStringLiteral(") x\n"
                            " group by x.codigo, x.recente\n"
                            "union all\n"
                            "select 2, null, null, 0, null, null, null,\n"
                            "       le.id_tabela_pcp, nvl(i.quantidade_produzir, 0),\n"
                            "       (select nvl(decode(nvl(i.tipo_unidade_medida, 'U'), 'U', count(*), sum(y.peso)), 0)\n"
                            "          from korva_pcp.lote_entrada y\n"
                            "         where y.id_item_tabela_pcp = i.id_item_tabela_pcp\n"
                            "           and y.producao = 1),\n"
                            "       nvl(i.tipo_unidade_medida, 'U'), ls.id_lote_separacao, ls.sequencia_lote\n"
                            "  from korva_pcp.producao_automatica pa\n"
                            "  join korva_pcp.lote_entrada le on le.id_lote_entrada = pa.id_lote_entrada\n"
                            "  left join korva_pcp.item_tabela_pcp i on i.id_item_tabela_pcp = le.id_item_tabela_pcp\n"
                            "  left join korva_pcp.pre_etiqueta pe on pe.id_pre_etiqueta = pa.id_pre_etiqueta\n"
                            "  left join korva_pcp.lote_separacao ls on ls.id_lote_separacao = pe.id_lote_separacao\n"
                            " where pa.id_producao_automatica = (select max(pa.id_producao_automatica)\n"
                            "                                      from korva_pcp.producao_automatica pa\n")
           + kRegistrosDoDia
           + QStringLiteral("   and pa.id_lote_entrada is not null)");
}

FigurasDoDia LerFigurasDoDia(qint32 idLinha, const QDateTime& agora, const QString& banco)
{
    // The day runs from midnight inclusive to the next midnight exclusive, so a box made at
    // 00:00:00 belongs to the new day only.
    const QDateTime inicio(agora.date(), QTime(0, 0));
    platform::Query q(banco);
    q.setSql(SqlFigurasDoDia());
    q.bind(QStringLiteral("inicio_dia"), inicio);
    q.bind(QStringLiteral("fim_dia"), inicio.addDays(1));
    // The current second counts as part of the window, hence the 1: with a window of 300 seconds,
    // 10:05:00 gives 10:00:01, which leaves 300 distinct seconds.
    q.bind(QStringLiteral("desde"), agora.addSecs(1 - FigurasLinha::kSegundosJanela));
    q.bind(QStringLiteral("id_linha_producao"), idLinha);
    q.open();

    FigurasDoDia dia;
    dia.dia = agora.date();
    const auto numero = [&q](const char* coluna) { return q.fieldByName(QString::fromLatin1(coluna)); };
    for (q.first(); !q.eof(); q.next()) {
        // The order and the lot are set independently, and each stays unset when its id is null.
        // Ids pass through a double, which is exact for whole numbers up to 2^53.
        if (numero("tipo").asInteger() == 2) {
            if (!numero("ordem").isNull())
                dia.ordem = ProgressoOrdem{qint64(numero("ordem").asFloat()), numero("produzido").asFloat(),
                                           numero("a_produzir").asFloat(),
                                           numero("unidade").asString() == QLatin1String("U")};
            if (!numero("id_lote").isNull())
                dia.lote = LoteAberto{qint64(numero("id_lote").asFloat()), qint64(numero("sequencia_lote").asFloat())};
            continue;
        }
        const int caixas = numero("caixas").asInteger();
        if (numero("codigo").isNull()) {
            dia.registradas += caixas;
            dia.gramasLiquido += qint64(numero("gramas").asFloat());
            dia.gramasExcesso += qint64(numero("excesso").asFloat());
            dia.gramasPadrao += qint64(numero("padrao").asFloat());
        } else {
            // A code can come in several rows, one for the older boxes and one per recent second,
            // so the counts add up: 3 older, 1 and 2 recent make 6.
            dia.recusas[CodigoDoErro(numero("codigo").asString())] += caixas;
        }
        // Registered and refused boxes both count here. A second with two outcomes gives two
        // entries, and the statement has no order by, so the entries follow no set order.
        if (!numero("recente").isNull())
            dia.recentes.append({numero("recente").asDateTime(), caixas});
    }
    q.close();
    return dia;
}

} // namespace figuras
