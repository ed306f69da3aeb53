/*
 * Builds the SQL text for the line list, the records grid, the station's parameters and scales,
 * the station record and the error list. The functions only return text: the caller binds the
 * named parameters and runs it. LinhasDoUsuario is shared by the line list and the single-line
 * check, so both apply the same conditions. TabelaErros is the one source of the error list, whose
 * rows SqlListError writes out as literals selected from dual.
 */
#include "ConsultasEstacao.h"

#include "ErrosLeitura.h"

namespace consultas {

namespace {

// A text as an Oracle literal; an empty text is NULL, as Oracle has it.
QString literal(const QString& texto)
{
    if (texto.isEmpty())
        return QStringLiteral("null");
    QString escapado = texto;
    // A quote inside the text is doubled, since a single one would end the literal: d'água becomes
    // 'd''água'.
    escapado.replace(u'\'', QStringLiteral("''"));
    return u'\'' + escapado + u'\'';
}

// The message of an error text, without its "ERROR_nnnn: " prefix.
QString mensagem(const QString& texto) { return texto.mid(12); }

// The lines of the line list: active, on the automated conveyor, of a company
// the user may work with and assigned to the user.
QString LinhasDoUsuario()
{
    // The text ends inside the where clause with a line break, so SqlLinhaProducao can add one
    // more "and" and SqlEmpresa an order by; a clause added here after the where would break both.
    // `user` is the database session's user, so the result depends on who is connected. The joins
    // are inner: a line without a permission row for its company, or without an assignment to the
    // user, drops out.
    return QStringLiteral(
        "select lp.id_linha_producao, lp.codigo_empresa, lp.descricao, lp.codigo_almoxarifado_producao,\n"
        "       lp.FORNECEDOR_ESTEIRA_AUTOMAT, lp.UTILIZA_ESTEIRA_AUTOMATIZADA, lp.ID_LAYOUT_PRE_ETQ_PRODUTO,\n"
        "       lp.ID_LAYOUT_PRE_ETQ_QUANTIDADE LAYOUT_PRE_ETQ_QUANTIDADE, lp.TIPO_PROCESSO, lp.CODIGO_FABRICA,\n"
        "       lp.DESATIVAR_CONTROLE_PC_PRODUZ, lp.PERMITE_SELECIONAR_OP, lp.LOTE_ABATE_ETIQUETA_OP_DESTINO,\n"
        "       lp.INFORMAR_QTDE_PECAS, lp.POSSUI_ETAPAS_PRODUCAO, lp.LOCALIZA_OP_SAID_PROD_CODBARRA,\n"
        "       lp.IDENTIFICA_PRODUTO_PRODUZIR, lp.PERMITE_ALT_DT_IMPRES_SD_PRD, lp.ID_LAYOUT_ETQ_ENTRADA_DESOSSA,\n"
        "       lp.ID_LAYOUT_PRE_ETQ_ERRO, lp.IMPRIME_ETIQUETA_ERRO, lp.timeout_pesagem,\n"
        "       lp.host_automatizacao, lp.port_automatizacao\n"
        "  from korva_pcp.linha_producao lp\n"
        "  join korva_fis.empresa e on e.codigo_empresa = lp.codigo_empresa\n"
        "  join korva.empresas_permitidas ep on ep.codigo_empresa = e.codigo_empresa\n"
        "                                   and ep.usuario = trim(user)\n"
        "  join korva_pcp.usuario_linha_producao ulp on ulp.id_linha_producao = lp.id_linha_producao\n"
        "                                           and ulp.usuario = trim(user)\n"
        " where lp.ativa = 1\n"
        "   and lp.utiliza_esteira_automatizada = 1\n");
}

} // namespace

QString SqlEmpresa()
{
    // Puts a "TODAS" row with line id 0 in front of the user's lines; SqlMainTable takes 0 as no
    // line filter. The columns of this select must match those of LinhasDoUsuario in number, order
    // and type, and a union takes its field names from this first one, so a column added there
    // must be added here too. The sort is by description, so "TODAS" falls in its alphabetical
    // place among the lines.
    return QStringLiteral(
        "select 0 id_linha_producao, 1 codigo_empresa, 'TODAS' descricao, null codigo_almoxarifado_producao,\n"
        "       null FORNECEDOR_ESTEIRA_AUTOMAT, 1 UTILIZA_ESTEIRA_AUTOMATIZADA, null ID_LAYOUT_PRE_ETQ_PRODUTO,\n"
        "       null LAYOUT_PRE_ETQ_QUANTIDADE, null TIPO_PROCESSO, null CODIGO_FABRICA,\n"
        "       null DESATIVAR_CONTROLE_PC_PRODUZ, null PERMITE_SELECIONAR_OP, null LOTE_ABATE_ETIQUETA_OP_DESTINO,\n"
        "       null INFORMAR_QTDE_PECAS, null POSSUI_ETAPAS_PRODUCAO, null LOCALIZA_OP_SAID_PROD_CODBARRA,\n"
        "       null IDENTIFICA_PRODUTO_PRODUZIR, null PERMITE_ALT_DT_IMPRES_SD_PRD, null ID_LAYOUT_ETQ_ENTRADA_DESOSSA,\n"
        "       null ID_LAYOUT_PRE_ETQ_ERRO, 1 IMPRIME_ETIQUETA_ERRO, 7000 timeout_pesagem,\n"
        "       null host_automatizacao, null port_automatizacao\n"
        "  from dual\n"
        "union\n")
        + LinhasDoUsuario() + QStringLiteral(" order by 3");
}

// The first part takes records with a pre-label, the second those without one, padded with nulls
// to the same fourteen columns; no record can be in both, so union all suffices. With :linhas at
// 50, each part gives up to 50 rows and the outer limit keeps the newest 50. For the next page,
// antes_de is the lowest id already shown; the first page needs a value above the highest id. The
// tare is the product's, or the box's when that is null or 0: net 10, box tare 0.3 and product
// tare 0.5 show 10.5 gross.
QString SqlMainTable()
{
    // A null line counts as line 0; 0 as the filter takes every line. The
    // grid reads a page at a time: the newest records older than antes_de.
    // Each part of the union takes its own page first, so the database walks
    // each from its newest record down and stops there, whatever the day's
    // or the table's size (a limit on the union alone leaves a server
    // reading the whole table and sorting the day).
    return QStringLiteral(
        "select *\n"
        "  from (select pa.id_producao_automatica,\n"
        "               to_char(pa.id_pre_etiqueta) id_pre_etiqueta,\n"
        "               pa.id_linha_producao,\n"
        "               pa.data_criacao,\n"
        "               pa.mensagem_erro mensagem,\n"
        "               le.data_etiqueta,\n"
        "               nvl(le.id_tabela_pcp, pa.id_tabela_pcp) op,\n"
        "               le.numero_caixa,\n"
        "               le.peso + decode(nvl(p.tara_producao, 0), 0, le.tara_total, p.tara_producao) peso,\n"
        "               decode(nvl(p.tara_producao, 0), 0, le.tara_total, p.tara_producao) tara,\n"
        "               nvl(le.peso, pe.peso_liquido) peso_liquido,\n"
        "               p.codigo_produto,\n"
        "               p.descricao descproduto,\n"
        "               le.quantidade qtd_pecas\n"
        "          from korva_pcp.producao_automatica pa\n"
        "          join korva_pcp.pre_etiqueta pe on pe.id_pre_etiqueta = pa.id_pre_etiqueta\n"
        "          left join korva_pcp.lote_entrada le on le.id_lote_entrada = pa.id_lote_entrada\n"
        "          join korva_ven.produto p on p.sequencial_produto = pe.sequencial_produto\n"
        "         where trunc(pa.data_criacao) = trunc(:data_criacao)\n"
        "           and (:id_linha_producao = 0 or nvl(pa.id_linha_producao, 0) = :id_linha_producao)\n"
        "           and pa.origem_automatica = 1\n"
        "           and pa.id_producao_automatica < :antes_de\n"
        "         order by pa.id_producao_automatica desc\n"
        "         fetch first :linhas rows only)\n"
        "union all\n"
        "select id_producao_automatica, id_pre_etiqueta, id_linha_producao, data_criacao, mensagem,\n"
        "       null, null, null, null, null, null, null, null, null\n"
        "  from (select pa.id_producao_automatica,\n"
        "               to_char(pa.id_pre_etiqueta) id_pre_etiqueta,\n"
        "               pa.id_linha_producao,\n"
        "               pa.data_criacao,\n"
        "               pa.mensagem_erro mensagem\n"
        "          from korva_pcp.producao_automatica pa\n"
        "         where pa.id_pre_etiqueta is null\n"
        "           and trunc(pa.data_criacao) = trunc(:data_criacao)\n"
        "           and (:id_linha_producao = 0 or nvl(pa.id_linha_producao, 0) = :id_linha_producao)\n"
        "           and pa.id_producao_automatica < :antes_de\n"
        "         order by pa.id_producao_automatica desc\n"
        "         fetch first :linhas rows only)\n"
        " order by 1 desc\n"
        " fetch first :linhas rows only");
}

QString SqlParametros()
{
    // The label-number parameters and the company are inner joins, so a company lacking either
    // gives no row at all. The habilitado_ue flag is a subquery instead, so a missing row there
    // reads as 0 and the rest still comes back. hora_transacao is the database's clock, not the
    // station's.
    return QStringLiteral(
        "select p.PRODUCAO, p.REPROCESSAMENTO, p.RECLASSIFICACAO, p.miudos, p.desossa,\n"
        "       p.hora_inicio_dia,\n"
        "       to_char(sysdate, 'HH24:MI') hora_transacao,\n"
        "       p.atualiza_tara_embalagem, p.informar_layout_reprocesso,\n"
        "       p.impressao_automatica_producao, p.impressao_automatica_miudos, p.impressao_automatica_tendal,\n"
        "       p.sql_carne_com_osso, p.utiliza_estocagem_producao, p.utiliza_estocagem_miudos,\n"
        "       p.tipo_mov_industrializado, p.tara_carretilha, p.tara_gancheira, p.desmontar_pallet_ler_etq_exp,\n"
        "       nvl((select pec.habilitado_ue\n"
        "              from korva_pec.parametros pec\n"
        "             where pec.codigo_empresa = p.codigo_empresa), 0) habilitado_ue,\n"
        "       p.imprime_lote_abate_testeira, p.utiliza_controle_paradas, p.id_motivo_estorno,\n"
        "       pne.imprime_empresa, e.sif\n"
        "  from korva_pcp.parametros p\n"
        "  join korva_pcp.parametro_numero_etiqueta pne on pne.codigo_empresa = p.codigo_empresa\n"
        "  join korva_fis.empresa e on e.codigo_empresa = p.codigo_empresa\n"
        " where p.codigo_empresa = :codigo_empresa");
}

QString SqlProcesso()
{
    // Lists only the steps with manual exit weighing, in sequence. POSSUI_PROCESSO_IRMAO is a
    // count and not a flag: a step counts itself, so 1 means it is alone in its group and 2 or
    // more that it has siblings. The subquery does not filter on exit weighing, so siblings
    // missing from this list are counted too. A null AGRUPAR equals nothing and gives 0.
    return QStringLiteral(
        "select lpp.ID_LINHA_PRODUCAO_PROCESSO, lpp.ID_LINHA_PRODUCAO, lpp.ID_PROCESSO,\n"
        "       p.DESCRICAO DESCRICAO_PROCESSO, lpp.SEQUENCIA,\n"
        "       lpp.PESAGEM_ENTRADA,\n"
        "       decode(lpp.PESAGEM_ENTRADA, 'A', 'Automática', 'Manual') DESCRICAO_PESAGEM_ENTRADA,\n"
        "       lpp.PESAGEM_SAIDA,\n"
        "       decode(lpp.PESAGEM_SAIDA, 'A', 'Automática', 'Manual') DESCRICAO_PESAGEM_SAIDA,\n"
        "       lpp.AGRUPAR, lpp.IMPRIMIR_ETIQUETA, lpp.CODIGO_ALMOXARIFADO,\n"
        "       (select count(*)\n"
        "          from korva_pcp.linha_producao_processo irmao\n"
        "         where irmao.ID_LINHA_PRODUCAO = lpp.ID_LINHA_PRODUCAO\n"
        "           and irmao.AGRUPAR = lpp.AGRUPAR) POSSUI_PROCESSO_IRMAO\n"
        "  from korva_pcp.linha_producao_processo lpp\n"
        "  join korva_pcp.processo p on p.ID_PROCESSO = lpp.ID_PROCESSO\n"
        " where lpp.ID_LINHA_PRODUCAO = :ID_LINHA_PRODUCAO\n"
        "   and lpp.PESAGEM_SAIDA = 'M'\n"
        " order by lpp.SEQUENCIA");
}

QString SqlParametrosPLC()
{
    // Reads the same table as SqlParametrosProducao, but the station parameter is called estacao
    // here and NOME_ESTACAO there, so the bindings are not interchangeable.
    return QStringLiteral(
        "select plc_comunicacao, plc_tag_server, plc_tag_identificador, plc_tag_read_item1, plc_tag_write_item1\n"
        "  from KORVA_PCP.PARAMETRO_BALANCA\n"
        " where codigo_empresa = :codigo_empresa\n"
        "   and estacao = :estacao");
}

QString SqlParametrosProducao()
{
    // Takes all columns of the station's row, so a column added to the table reaches the caller
    // without a change here.
    return QStringLiteral(
        "select *\n"
        "  from KORVA_PCP.PARAMETRO_BALANCA\n"
        " where codigo_empresa = :codigo_empresa\n"
        "   and estacao = :NOME_ESTACAO");
}

QString SqlLinhaProducao()
{
    // The columns and conditions of the window's line list, for one line.
    return LinhasDoUsuario() + QStringLiteral("   and lp.id_linha_producao = :id_linha_producao");
}

QString SqlValidaTodasLinhasQuelmark()
{
    // Has its own conditions and does not go through LinhasDoUsuario, so a change made there does
    // not reach this list. The supplier is compared exactly, including upper and lower case.
    return QStringLiteral(
        "select lp.id_linha_producao, lp.codigo_empresa, lp.descricao, lp.host_automatizacao,\n"
        "       lp.port_automatizacao\n"
        "  from korva_pcp.linha_producao lp\n"
        "  join korva_pcp.usuario_linha_producao ulp on ulp.id_linha_producao = lp.id_linha_producao\n"
        "                                           and ulp.usuario = trim(user)\n"
        " where lp.ativa = 1\n"
        "   and lp.utiliza_esteira_automatizada = 1\n"
        "   and lp.FORNECEDOR_ESTEIRA_AUTOMAT = 'Quelmark'\n"
        " order by lp.descricao");
}

namespace {

// A scale item's address: its port, else IP:port (just the IP without a port).
QString endereco(const QString& item)
{
    // Each %1 is replaced by the table alias, so both sides of the join in SqlBalanca build the
    // address with the same rule. PORTA wins when it is filled in; otherwise an IP_PORTA of 4001
    // gives the IP followed by ":4001".
    return QStringLiteral("nvl(%1.PORTA, case when %1.IP_PORTA is null then %1.IP "
                          "else %1.IP || ':' || to_char(%1.IP_PORTA) end)")
        .arg(item);
}

} // namespace

// Returns the station's default scale items, but INDICE counts over the addresses of all its
// items, default or not, starting at 0. The inner group by merges items with the same address
// before they are numbered, so scales behind one address share an index. With COM1, COM3 and one
// network scale, the indexes are 0, 1 and 2; if COM3 is the default, its row carries INDICE 1.
QString SqlBalanca()
{
    // Nulls sort last as Oracle has them by default; said explicitly, the
    // stand-in numbers the addresses the same way.
    return QStringLiteral(
               "select B.DESCRICAO_BALANCA, B.ID_BALANCA, PB.ID_PARAMETRO_BALANCA_ITEM, PB.PORTA,\n"
               "       P.ID_PARAMETRO_BALANCA, L.INDICE, PB.PADRAO, P.CODIGO_EMPRESA, B.NOME_MODELO_BALANCA\n"
               "  from KORVA_PCP.PARAMETRO_BALANCA_ITEM PB\n"
               "  join KORVA_PCP.BALANCA B on B.ID_BALANCA = PB.ID_BALANCA\n"
               "  join KORVA_PCP.PARAMETRO_BALANCA P on P.ID_PARAMETRO_BALANCA = PB.ID_PARAMETRO_BALANCA\n"
               "  join (select %1 ENDERECO,\n"
               "               row_number() over (order by I.PORTA nulls last, I.IP_PORTA nulls last,\n"
               "                                           I.IP nulls last) - 1 INDICE\n"
               "          from KORVA_PCP.PARAMETRO_BALANCA_ITEM I\n"
               "          join KORVA_PCP.PARAMETRO_BALANCA C on C.ID_PARAMETRO_BALANCA = I.ID_PARAMETRO_BALANCA\n"
               "         where C.CODIGO_EMPRESA = :CODIGO_EMPRESA\n"
               "           and C.ESTACAO = :NOME_ESTACAO\n"
               "         group by I.PORTA, I.IP_PORTA, I.IP) L on L.ENDERECO = %2\n"
               " where PB.PADRAO = 1\n"
               "   and P.CODIGO_EMPRESA = :CODIGO_EMPRESA\n"
               "   and P.ESTACAO = :NOME_ESTACAO\n"
               " order by PB.PADRAO desc")
        .arg(endereco(QStringLiteral("I")), endereco(QStringLiteral("PB")));
}

QString SqlListaBalanca()
{
    // One row per distinct PORTA, numbered from 0, with the lowest item id standing for the group.
    // Items without a PORTA fall into a single group, which the null ordering puts last. The
    // numbering and the final sort use the same order, so INDICE equals the row's position.
    return QStringLiteral(
        "select PB.PORTA, min(PB.ID_PARAMETRO_BALANCA_ITEM) ID_PARAMETRO_BALANCA_ITEM,\n"
        "       row_number() over (order by PB.PORTA nulls last) - 1 INDICE\n"
        "  from KORVA_PCP.PARAMETRO_BALANCA_ITEM PB\n"
        "  join KORVA_PCP.PARAMETRO_BALANCA P on P.ID_PARAMETRO_BALANCA = PB.ID_PARAMETRO_BALANCA\n"
        " where P.CODIGO_EMPRESA = :CODIGO_EMPRESA\n"
        "   and P.ESTACAO = :NOME_ESTACAO\n"
        " group by PB.PORTA\n"
        " order by PB.PORTA nulls last");
}

QString SqlProximoIdProducaoAutomatica()
{
    // The id is drawn before the insert, so the caller knows it and binds it as
    // :id_producao_automatica. A number drawn is used up even if the insert never happens, so gaps
    // are normal. SqlMainTable relies on higher ids being newer.
    return QStringLiteral("select korva_pcp.sq_producao_automatica.nextval id_producao_automatica from dual");
}

// Creation time and user come from the database, not from the station, and the grid picks its day
// by that time. A data_producao text in another format makes to_date fail and with it the insert.
// string_plc and mensagem_erro are what UltimoTextoDoRegistro later works from to answer a
// repeated text. The origem_automatica column that SqlMainTable filters on is not set here and is
// left to the database.
QString SqlInsereProducaoAutomatica()
{
    // The production date travels as text in the module's date and time format.
    return QStringLiteral(
        "insert into korva_pcp.producao_automatica\n"
        "  (id_producao_automatica, id_linha_producao, id_pre_etiqueta, id_lote_entrada, data_producao,\n"
        "   data_criacao, usuario_criacao, string_plc, mensagem_erro, id_tabela_pcp)\n"
        "values\n"
        "  (:id_producao_automatica, :id_linha_producao, :id_pre_etiqueta, :id_lote_entrada,\n"
        "   to_date(:data_producao, 'DD/MM/YYYY HH24:MI:SS'),\n"
        "   sysdate, user, :string_plc, :mensagem_erro, :id_tabela_pcp)");
}

const QList<LinhaTabelaErros>& TabelaErros()
{
    // Built once, on the first call; the language makes that initialisation safe between threads,
    // and the returned reference stays valid until the program ends.
    static const QList<LinhaTabelaErros> tabela = [] {
        // Samples of a controller text in two layouts: those ending in 1 are spelled out, those
        // ending in 2 have the box code, a percent sign and the weight. Zeros fill the place of
        // the part that is missing.
        const QString semCaixa1 = QStringLiteral("CB1_Balanza = 0000000000000000000000 Peso = 12345g");
        const QString semCaixa2 = QStringLiteral("0000000000000000000000%12345g");
        const QString semPeso1 = QStringLiteral("CB1_Balanza = CCCCCCCCCSSSSSSSSSSTPP Peso = 00000g");
        const QString semPeso2 = QStringLiteral("CCCCCCCCCSSSSSSSSSSTPP%00000g");
        const QString caixa1 = QStringLiteral("CB1_Balanza = CCCCCCCCCSSSSSSSSSSTPP Peso = 12345g");
        const QString caixa2 = QStringLiteral("CCCCCCCCCSSSSSSSSSSTPP%12345g");
        const QString semPecas2 = QStringLiteral("CCCCCCCCCSSSSSSSSSST00%12345g");

        QList<LinhaTabelaErros> linhas;
        for (const QString* texto : erros::Todos()) {
            const QString codigo = erros::Codigo(*texto);
            // 0023 is raised but not printed; 9999 only names the general-error colour.
            if (codigo == QLatin1String("ERROR_0023") || codigo == QLatin1String("ERROR_9999"))
                continue;
            // The labels start empty and only some codes fill them below; SqlListError writes an
            // empty one as null.
            LinhaTabelaErros linha{codigo, mensagem(*texto), {}, {}};
            // "ERROR_0010" gives "0010" and so 10. A code whose tail is not a number gives 0,
            // which matches none of the cases.
            const int numero = codigo.mid(6).toInt();
            if (numero == 1) {
                linha.label1 = semCaixa1;
                linha.label2 = semCaixa2;
            } else if (numero == 2) {
                linha.label1 = semPeso1;
                linha.label2 = semPeso2;
            } else if (numero == 6) {
                // The second sample stops after the box code, with no percent sign and no weight.
                linha.label1 = caixa1;
                linha.label2 = QStringLiteral("CCCCCCCCCSSSSSSSSSSTPP");
            } else if (numero == 10) {
                // This row keeps the whole text, with its "ERROR_0010: " prefix, where the others
                // show the message alone.
                linha.descricao = *texto;
                linha.label1 = caixa1;
                linha.label2 = semPecas2;
            } else if (numero >= 3 && numero <= 9) {
                // Code 6 lies in this range but was taken above; testing the range first would
                // give it the full second sample.
                linha.label1 = caixa1;
                linha.label2 = caixa2;
            } else if (numero == 20) {
                // Codes 20 and 21 replace the message with a fixed wording, so a change to their
                // texts in erros does not show in this list.
                linha.descricao = QStringLiteral("Caixa selecionada para Coleta de Amostra.");
            } else if (numero == 21) {
                linha.descricao = QStringLiteral("O.P já atingiu a quantidade de peso programada para este produto.");
            }
            linhas.append(linha);
        }
        return linhas;
    }();
    return tabela;
}

QString SqlListError()
{
    QStringList selects;
    // The four texts go in with a single arg call, which does not search the inserted text for
    // markers. That matters because samples such as "%12345g" hold a percent sign followed by
    // digits; with chained calls the result would depend on which text goes in last.
    for (const LinhaTabelaErros& linha : TabelaErros())
        selects << QStringLiteral("select %1 CODIGO, %2 DESCRICAO, %3 LABEL1, %4 LABEL2 from dual")
                       .arg(literal(linha.codigo), literal(linha.descricao), literal(linha.label1),
                            literal(linha.label2));
    // The codes have four digits with leading zeros, so sorting them as text also sorts them by
    // number.
    return selects.join(QStringLiteral("\nunion all\n")) + QStringLiteral("\n order by 1");
}

} // namespace consultas
