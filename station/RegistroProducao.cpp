#include "RegistroProducao.h"

#include <QDateTime>

#include "ConsultasEstacao.h"
#include "Database.h"
#include "DadosCaixa.h"
#include "ErrosLeitura.h"
#include "RegistrosEstacao.h"
#include "U_KORVA.h"
#include "U_ProducaoAutomatizada.h"
#include "U_ThreadLeitura.h"

namespace registros {

QString SqlProximoIdLoteEntrada()
{
    return QStringLiteral("select korva_pcp.sq_lote_entrada.nextval id_lote_entrada from dual");
}

QString SqlInsereLoteEntrada()
{
    return QStringLiteral(
        "insert into KORVA_PCP.LOTE_ENTRADA\n"
        "  (id_lote_entrada, numero_caixa, data_producao, sequencial_produto, peso, tipo_movimento,\n"
        "   especie_movimento, data_validade, quantidade, tipo_embalagem, tara_total,\n"
        "   estorno, segunda_via, liberado, utiliza_processo_producao, peso_recipiente, qtde_vara, tara_total_vara,\n"
        "   producao, reprocessamento, reimpressao, codigo_almoxarifado, tara_embalagem, tara_caixa,\n"
        "   data_etiqueta, usuario_criacao, id_idioma, data_impressa, sexo, origem, nome_terminal,\n"
        "   id_tabela_pcp, id_item_tabela_pcp, id_parametro_lote, id_linha_producao, codigo_sif,\n"
        "   id_ordem_venda, data_abate, peso_padrao_real, id_processo)\n"
        "values\n"
        "  (:id_lote_entrada, :numero_caixa, :data_producao, :sequencial_produto, :peso, :tipo_movimento,\n"
        "   :especie_movimento, :data_validade, :quantidade, '1', :tara_total,\n"
        "   0, 0, 0, 0, 0, 0, 0,\n"
        "   1, :reprocessamento, :reimpressao, :codigo_almoxarifado, :tara_embalagem, :tara_caixa,\n"
        "   sysdate, user, :id_idioma, :data_impressa, :sexo, :origem, :nome_terminal,\n"
        "   :id_tabela_pcp, :id_item_tabela_pcp, :id_parametro_lote, :id_linha_producao, :codigo_sif,\n"
        "   :id_ordem_venda, :data_abate, nullif(:peso_padrao_real, 0), nullif(:id_processo, 0))");
}

namespace {

QVariant nulo() { return QVariant(); }

// A text that holds a whole number as that number; null otherwise.
QVariant numero(const QString& texto)
{
    bool ok = false;
    const qlonglong valor = texto.trimmed().toLongLong(&ok);
    return ok ? QVariant(valor) : nulo();
}

QVariant dataHora(const QVariant& valor)
{
    return valor.isNull() || !valor.isValid() ? nulo() : QVariant(valor.toDateTime());
}

QVariant data(const QVariant& valor)
{
    if (valor.isNull() || !valor.isValid())
        return nulo();
    return QDateTime(valor.toDateTime().date(), QTime(0, 0));
}

double proximoValor(platform::Query& aux, const QString& sql, const QString& coluna)
{
    aux.close();
    aux.clearBinds();
    aux.setSql(sql);
    aux.open();
    const double id = aux.fieldByName(coluna).asFloat();
    aux.close();
    return id;
}

// The species of the company's production movement type, read once per run.
QString especieDaProducao(TThreadLeitura& run, double tipoMovimento)
{
    if (!run.especieProducao || run.especieProducao->first != tipoMovimento) {
        const QVariant especie =
            BuscaValorCampo(QStringLiteral("KORVA_MAT.TIPO_MOVIMENTACAO"), QStringLiteral("CODIGO_ESPECIE"),
                            QStringLiteral("CODIGO_TIPO_MOVIMENTACAO"), QString(), tipoMovimento);
        run.especieProducao = std::pair{tipoMovimento, especie.toString()};
    }
    return run.especieProducao->second;
}

void inserirLoteEntrada(TThreadLeitura& run, double id, const QString& numeroCaixa, double tipoMovimento)
{
    const platform::Query& detalhes = *run.consultas.Q_DetalhesProduto;
    const platform::Query& parametros = run.janelaNoInicio.Q_Parametros;
    platform::Query& insere = *run.consultas.Q_InsereLoteEntrada;
    insere.close();
    insere.clearBinds();
    insere.bind(QStringLiteral("id_lote_entrada"), qlonglong(id));
    insere.bind(QStringLiteral("numero_caixa"), numeroCaixa);
    insere.bind(QStringLiteral("data_producao"), dataHora(run.data_producao));
    insere.bind(QStringLiteral("sequencial_produto"), numero(run.FSequencialProduto));
    insere.bind(QStringLiteral("peso"), run.Peso_Gravar);
    insere.bind(QStringLiteral("tipo_movimento"), tipoMovimento);
    insere.bind(QStringLiteral("especie_movimento"), run.v_especieMovimento);
    insere.bind(QStringLiteral("data_validade"), dataHora(run.data_Validade));
    insere.bind(QStringLiteral("quantidade"), QuantidadePecas(run.FPecas));
    insere.bind(QStringLiteral("tara_total"), run.p_tara);
    insere.bind(QStringLiteral("reprocessamento"), run.reprocessa != 0 ? 1 : 0);
    insere.bind(QStringLiteral("reimpressao"), run.reimpressao != 0 ? 1 : 0);
    insere.bind(QStringLiteral("codigo_almoxarifado"), run.codigo_almoxarifado);
    insere.bind(QStringLiteral("tara_embalagem"), run.tara_embalagem);
    insere.bind(QStringLiteral("tara_caixa"), run.peso_embalagem_externa);
    insere.bind(QStringLiteral("id_idioma"), run.idioma != 0 ? run.idioma : run.idioma_padrao);
    insere.bind(QStringLiteral("data_impressa"), dataHora(run.data_impressa));
    insere.bind(QStringLiteral("sexo"), run.sexo);
    insere.bind(QStringLiteral("origem"), run.Origem);
    insere.bind(QStringLiteral("nome_terminal"), run.janelaNoInicio.NomeEstacao);
    // The order and item the box's details were opened for.
    insere.bind(QStringLiteral("id_tabela_pcp"), detalhes.boundValue(QStringLiteral("ORDEM_PRODUCAO")));
    insere.bind(QStringLiteral("id_item_tabela_pcp"), detalhes.boundValue(QStringLiteral("ID_ITEM_TABELA_PCP")));
    // An item without a lot parameter has none: 0 would point at no row.
    insere.bind(QStringLiteral("id_parametro_lote"), run.parametro_lote != 0 ? QVariant(run.parametro_lote) : nulo());
    insere.bind(QStringLiteral("id_linha_producao"), run.vLinhaProducao);
    insere.bind(QStringLiteral("codigo_sif"), parametros.fieldByName(QStringLiteral("sif")).value());
    insere.bind(QStringLiteral("id_ordem_venda"),
                detalhes.isOpen() ? detalhes.fieldByName(QStringLiteral("id_ordem_venda")).value() : nulo());
    insere.bind(QStringLiteral("data_abate"), data(run.data_abate));
    insere.bind(QStringLiteral("peso_padrao_real"), run.vPesoPadraoReal);
    insere.bind(QStringLiteral("id_processo"), run.vIdProcesso);
    insere.execSql();
}

double inserirRegistroProducao(TThreadLeitura& run)
{
    const double id = proximoValor(*run.consultas.Q_Aux, consultas::SqlProximoIdProducaoAutomatica(),
                                   QStringLiteral("id_producao_automatica"));
    platform::Query& insere = *run.consultas.Q_InsereProducao_Automatica;
    insere.close();
    insere.clearBinds();
    insere.bind(QStringLiteral("id_producao_automatica"), qlonglong(id));
    insere.bind(QStringLiteral("id_linha_producao"), run.vLinhaProducao);
    insere.bind(QStringLiteral("id_pre_etiqueta"), numero(run.FNumeroCaixa));
    insere.bind(QStringLiteral("id_lote_entrada"), qlonglong(run.vIdLoteEntrada));
    const QDateTime producao = run.data_producao.toDateTime();
    insere.bind(QStringLiteral("data_producao"),
                producao.isValid() ? QVariant(producao.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"))) : nulo());
    insere.bind(QStringLiteral("string_plc"), run.FRetorno);
    insere.bind(QStringLiteral("mensagem_erro"), QStringLiteral("Gerado Lote Entrada"));
    insere.bind(QStringLiteral("id_tabela_pcp"), run.numero_op);
    insere.execSql();
    return id;
}

} // namespace

QString ErroNumeroNaoGerado()
{
    return erros::ERROR_9999 + QStringLiteral(": número da caixa não gerado");
}

QString GravarCaixa(TThreadLeitura& run, double& idRegistro)
{
    auto log = [&run](const QString& texto) { run.Janela().Monitoragem(texto); };
    const double tipoMovimento =
        run.janelaNoInicio.Q_Parametros.fieldByName(QStringLiteral("PRODUCAO")).asFloat();
    // The box row's id is the run's only once the row exists: a failure
    // before it must not point a record at a row never written.
    const double idLoteEntrada = proximoValor(*run.consultas.Q_Aux, SqlProximoIdLoteEntrada(),
                                              QStringLiteral("id_lote_entrada"));
    run.v_especieMovimento = especieDaProducao(run, tipoMovimento);

    log(QStringLiteral("Gerando Numero Caixa"));
    const QString numeroCaixa = run.GerarNumeroCaixa();
    log(QStringLiteral("Gerado Numero Caixa:") + numeroCaixa);
    if (numeroCaixa.isEmpty()) {
        // A box without a number would carry no number on its row and another on its label.
        run.vERRO = ErroNumeroNaoGerado();
        return {};
    }

    inserirLoteEntrada(run, idLoteEntrada, numeroCaixa, tipoMovimento);
    run.vIdLoteEntrada = idLoteEntrada;
    log(QStringLiteral("Gerado Lote Entrada"));

    if (run.Esteira() != QLatin1String("Mirel"))
        run.VerificaQuantidadeProduzida();

    idRegistro = inserirRegistroProducao(run);
    return numeroCaixa;
}

} // namespace registros

void TThreadLeitura::RegistrarProducao()
{
    // What can be checked is checked before anything is written.
    if (!NumeracaoDisponivel()) {
        vERRO = registros::ErroNumeroNaoGerado();
        return;
    }
    QString numeroCaixa;
    try {
        // The box's writes stand or fall together: a lot that holds a box
        // never registered would count its weight again when the line sends
        // it again, and a box row no record points at would be a box in
        // stock the line never had its answer for; its label goes with them,
        // so a box registered is a box whose label is printed, however long
        // its printer takes and whatever stops the process. A database
        // another connection holds fails at the start, before anything is
        // written.
        platform::Transaction unidade;
        SepararLote();
        if (vERRO.isEmpty()) {
            double idRegistro = 0;
            numeroCaixa = registros::GravarCaixa(*this, idRegistro);
            if (numeroCaixa.isEmpty())
                return;   // rolled back, lot included; the cycle writes the box's error record
            Log(QStringLiteral("Gerado Lote Producao Automatizada"));
            Log(QStringLiteral("Entrando na Rotina Impressão"));
            ImprimirEtiquetaCaixa(1, numeroCaixa, idRegistro);
        } else {
            // A sample or a lot refusal: its record and its error label
            // belong with the lot's writes.
            idRegistroErro = registros::InserirRegistroErro(*this);
            registros::GuardarEtiquetaErro(*this, idRegistroErro);
        }
        unidade.commit();
    } catch (...) {
        // Rolled back: the failure's record points at no box row.
        vIdLoteEntrada = 0;
        idRegistroErro = 0;
        DescartarEtiqueta();
        throw;
    }
    // The box's outcome is final with its unit: registered, or refused by its lot step.
    registros::ContarNasFiguras(*this, !numeroCaixa.isEmpty());
    EntregarEtiqueta();
    if (numeroCaixa.isEmpty())
        return;   // the cycle answers the line
    Log(QStringLiteral("Saiu da Rotina Impressão"));
    // A label that could not be made: the cycle writes its one record and
    // answers the line once, with the error.
    if (!vERRO.isEmpty())
        return;

    registros::ConcluirCaixa(*this);
}
