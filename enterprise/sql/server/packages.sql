-- Package functions and procedures of the enterprise database on the
-- server, in PL/pgSQL. The server has no packages: SCHEMA.PACKAGE.ROUTINE is
-- the function SCHEMA.PACKAGE__ROUTINE. Each does what the stand-in's C++
-- body of the same name does (see README.md, Tables).

-- KORVA.PKG_KORVA: the company each session works for (a session setting).
CREATE FUNCTION korva.pkg_korva__get_empresa() RETURNS numeric
LANGUAGE sql STABLE AS $$ SELECT nullif(current_setting('korva.empresa', true), '')::numeric $$;

CREATE FUNCTION korva.pkg_korva__set_empresa(p_empresa numeric) RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
    IF NOT EXISTS (SELECT 1 FROM korva_fis.empresa WHERE codigo_empresa = p_empresa) THEN
        RAISE EXCEPTION 'ORA-20001: Empresa % não cadastrada.', p_empresa;
    END IF;
    PERFORM set_config('korva.empresa', p_empresa::text, false);
END
$$;

-- KORVA.SET_NLS_PARAMETERS: the session's numeric characters are '.' and ','.
CREATE FUNCTION korva.set_nls_parameters() RETURNS void
LANGUAGE sql AS $$ SELECT $$;

-- KORVA_VEN.PKG_LAYOUT_EXP.SETAR_DATA_UTILIZACAO: when a label layout was last used.
CREATE FUNCTION korva_ven.pkg_layout_exp__setar_data_utilizacao(p_id numeric) RETURNS void
LANGUAGE sql AS $$
    UPDATE korva_ven.layout_exp SET data_utilizacao = public.ora_sysdate() WHERE id_layout_exp = p_id
$$;

-- KORVA_PCP.PKG_PARAMETRO_BALANCA_ITEM.SETAR_PORTA_SERIAL_BALANCA: the serial
-- port where a terminal found its scale.
CREATE FUNCTION korva_pcp.pkg_parametro_balanca_item__setar_porta_serial_balanca(p_id numeric, p_porta text)
RETURNS void LANGUAGE sql AS $$
    UPDATE korva_pcp.parametro_balanca_item SET porta = p_porta WHERE id_parametro_balanca_item = p_id
$$;

-- KORVA_VEN.PESO_BRUTO_PRODUTO(product, net weight, pieces, boxes, order tare).
CREATE FUNCTION korva_ven.peso_bruto_produto(p_produto numeric, p_liquido numeric, p_pecas numeric,
                                             p_caixas numeric, p_tara numeric)
RETURNS numeric LANGUAGE plpgsql STABLE AS $$
DECLARE
    r record;
BEGIN
    SELECT e.peso, p.tara_producao, e.utiliza_embalagem_plastica, e.peso_embalagem_plastica INTO r
      FROM korva_ven.produto p LEFT JOIN korva_ven.embalagem e ON e.id_embalagem = p.id_embalagem
     WHERE p.sequencial_produto = p_produto;
    IF NOT FOUND THEN
        RETURN NULL;
    END IF;
    RETURN coalesce(p_liquido, 0)
         + coalesce(p_caixas, 1) * CASE WHEN coalesce(p_tara, 0) > 0 THEN p_tara
                                        ELSE coalesce(r.peso, r.tara_producao, 0) END
         + coalesce(p_pecas, 0) * CASE WHEN r.utiliza_embalagem_plastica = 1
                                       THEN coalesce(r.peso_embalagem_plastica, 0) ELSE 0 END;
END
$$;

-- KORVA_PCP.PKG_LINHA_PRODUCAO.VISUALIZAOPTURNO(order, line, view).
CREATE FUNCTION korva_pcp.pkg_linha_producao__visualizaopturno(p_tabela numeric, p_linha numeric, p_tipo text)
RETURNS numeric LANGUAGE sql STABLE AS $$
    SELECT visivel FROM korva_pcp.turno_tabela_pcp
     WHERE id_tabela_pcp = p_tabela AND id_linha_producao = p_linha AND tipo = p_tipo
     LIMIT 1
$$;

-- KORVA_PCP.PKG_HISTORICO_HORAS_TABELA_PCP: the order's latest state.
CREATE FUNCTION korva_pcp.pkg_historico_horas_tabela_pcp__situacao_tabela_pcp(p_tabela numeric)
RETURNS text LANGUAGE sql STABLE AS $$
    SELECT situacao_tabela FROM korva_pcp.historico_horas_tabela_pcp WHERE id_tabela_pcp = p_tabela
     ORDER BY data_hora DESC, id_historico_horas DESC LIMIT 1
$$;
CREATE FUNCTION korva_pcp.pkg_historico_horas_tabela_pcp__situacao_historico(p_tabela numeric)
RETURNS text LANGUAGE sql STABLE AS $$
    SELECT situacao_historico FROM korva_pcp.historico_horas_tabela_pcp WHERE id_tabela_pcp = p_tabela
     ORDER BY data_hora DESC, id_historico_horas DESC LIMIT 1
$$;

-- KORVA_PCP.PKG_LOTE_SEPARACAO.ETIQUETA_LOTE(date, product code, lot sequence,
-- format): runs of D, M, A are day, month, year; of P the product code; of S
-- the lot sequence; each left-padded with zeros to the run's length, never cut.
CREATE FUNCTION korva_pcp.pkg_lote_separacao__etiqueta_lote(p_data timestamp, p_produto text,
                                                            p_sequencia numeric, p_formato text)
RETURNS text LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
    padrao text := CASE WHEN coalesce(trim(p_formato), '') = '' THEN 'DDMMAAAA-PPPPPP-SSS' ELSE p_formato END;
    saida text := '';
    i int := 1;
    fim int;
    c text;
    largura int;
    valor text;
BEGIN
    IF p_data IS NULL THEN
        RETURN NULL;
    END IF;
    WHILE i <= length(padrao) LOOP
        c := substr(padrao, i, 1);
        fim := i;
        WHILE fim <= length(padrao) AND substr(padrao, fim, 1) = c LOOP
            fim := fim + 1;
        END LOOP;
        largura := fim - i;
        valor := CASE c
            WHEN 'D' THEN extract(day FROM p_data)::int::text
            WHEN 'M' THEN extract(month FROM p_data)::int::text
            WHEN 'A' THEN right(extract(year FROM p_data)::int::text, largura)
            WHEN 'P' THEN coalesce(p_produto, '')
            WHEN 'S' THEN coalesce(trunc(p_sequencia), 0)::bigint::text
            ELSE repeat(c, largura) END;
        saida := saida || CASE WHEN length(valor) >= largura THEN valor
                               ELSE repeat('0', largura - length(valor)) || valor END;
        i := fim;
    END LOOP;
    RETURN saida;
END
$$;

-- KORVA.PKG_ERRO.MENSAGEM_ERRO: a raw error text as the user should read it:
-- its lines without "ORA-nnnnn: " / "PLS-nnnnn: " codes and without the
-- ORA-06512 call-stack lines; the trimmed text when nothing is left.
CREATE FUNCTION korva.pkg_erro__mensagem_erro(p_texto text) RETURNS text
LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
    linha text;
    kept text[] := '{}';
BEGIN
    FOREACH linha IN ARRAY string_to_array(coalesce(p_texto, ''), E'\n') LOOP
        CONTINUE WHEN position('ORA-06512' IN linha) > 0;
        linha := trim(regexp_replace(linha, '^\s*(ORA|PLS)-\d{5}:\s*', ''));
        IF linha <> '' THEN
            kept := kept || linha;
        END IF;
    END LOOP;
    IF cardinality(kept) = 0 THEN
        RETURN nullif(trim(p_texto), '');
    END IF;
    RETURN array_to_string(kept, E'\n');
END
$$;

-- KORVA_FIS.PKG_INCONSISTENCIA_CONTABIL: no online accounting here; what a
-- session put into its inconsistency table stands for what a failed run
-- found. Recording keeps the rows; resetting deletes the session's rows.
CREATE FUNCTION korva_fis.pkg_inconsistencia_contabil__grava_inconsistencia() RETURNS void
LANGUAGE sql AS $$ SELECT $$;
CREATE FUNCTION korva_fis.pkg_inconsistencia_contabil__zera_inconsistencia() RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
    DELETE FROM pg_temp.inconsistencia_contabilizacao;
END
$$;
