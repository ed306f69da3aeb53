/*
 * Builds the label request of a registered box and carries it to the pending-label module.
 * ImprimirEtiquetaCaixa assembles the request from the run's state, the order's details and the
 * window's parameter rows, then hands it to GuardarEtiqueta, which stores it when the run keeps
 * labels and holds it in etiquetaDoCiclo. EntregarEtiqueta later passes that held label on for
 * printing, so it has nothing to do unless a label was kept first. The rounding, tare, lot and
 * movement rules are free functions that use only their arguments.
 */
#include "EtiquetaCaixa.h"

#include <QDebug>
#include <charconv>
#include <cmath>

#include "Database.h"
#include "DateTimeValue.h"
#include "ErroModulo.h"
#include "ErrosLeitura.h"
#include "OrdemProducao.h"
#include "EtiquetasPendentes.h"
#include "U_GeraEtiquetaProducao.h"
#include "U_KORVA.h"
#include "U_ProducaoAutomatizada.h"
#include "U_ThreadLeitura.h"

// Works on decimal digits, not on the binary value. For 1.0005 the text is 1.0005e+00: digits 1 0
// 0 0 5, exponent 0, so four digits are kept, n is 1000, the next digit 5 raises it to 1001, and
// the result is 1.001.
double ArredondarTresCasas(double x)
{
    // Below 1e15 at most 15 integer digits and three decimals are kept, so n has no more than 18
    // digits and fits a long long.
    if (!std::isfinite(x) || x == 0 || std::fabs(x) >= 1e15)
        return x;
    // The shortest decimal that reads back as x, in scientific form: its
    // digits are what the value was written as.
    char texto[64];
    const auto [fim, falha] = std::to_chars(texto, texto + sizeof texto, std::fabs(x), std::chars_format::scientific);
    if (falha != std::errc())
        return x;
    int digitos[32];
    int quantos = 0;
    const char* c = texto;
    for (; c < fim && *c != 'e'; ++c)
        if (*c >= '0' && *c <= '9' && quantos < 32)
            digitos[quantos++] = *c - '0';
    int expoente = 0;
    if (c < fim && *c == 'e') {
        ++c;
        // std::from_chars accepts a minus sign but not a plus, so the plus of "e+02" has to be
        // skipped or the exponent would stay 0.
        if (c < fim && *c == '+')
            ++c;
        std::from_chars(c, fim, expoente);
    }
    // Digits up to the third decimal.
    const int mantidos = expoente + 1 + 3;
    // No digit lies beyond the third decimal, so x is returned untouched; this also keeps
    // digitos[mantidos] below within the digits read.
    if (mantidos >= quantos)
        return x;
    // Values under 0.0001 cannot reach half a thousandth. With exactly 0 digits kept the code goes
    // on: 0.0005 has n 0 and next digit 5, which gives 0.001.
    if (mantidos < 0)
        return 0.0;
    long long n = 0;
    for (int i = 0; i < mantidos; ++i)
        n = n * 10 + digitos[i];
    // The digits are those of the absolute value, so rounding up here moves a negative x away from
    // zero once its sign is put back.
    if (digitos[mantidos] >= 5)
        ++n;
    // n and 1000 are exact: the division gives the double nearest the decimal.
    const double valor = double(n) / 1000.0;
    return x < 0 ? -valor : valor;
}

// Rounding after each subtraction stops binary residue from building up. With tare 2.5, trolley
// 0.3, rack 0.2, packaging 0.1 and aggregated tare 0.15 the steps are 2.2, 2.0, 1.9 and finally
// 2.05.
double TaraEtiqueta(double p_tara, double p_pesoCarretilha, double p_pesoGancheira, double peso_embalagem_agregado,
                    double taraAgregada)
{
    const auto R = ArredondarTresCasas;
    double t = R(R(p_tara) - R(p_pesoCarretilha));
    t = R(t - R(p_pesoGancheira));
    t = R(t - R(peso_embalagem_agregado));
    return t + R(taraAgregada);
}

double NumeroLoteEtiqueta(const QString& numero_lote)
{
    bool numero = false;
    const double valor = numero_lote.trimmed().toDouble(&numero);
    return numero && std::isfinite(valor) ? valor : 0;
}

TMovimentoEtiqueta MovimentoEtiqueta(const QString& operacao_lote, double tipo_movimento,
                                     const QString& especieProducao, const QString& especieReprocessamento,
                                     const QString& especieReclassificacao, const QVariant& tipoReprocessamento,
                                     const QVariant& tipoReclassificacao)
{
    // Starts from the production movement. For "RP" and "RC" the species always changes, while a
    // null company type leaves tipo_movimento in place.
    TMovimentoEtiqueta m{tipo_movimento, especieProducao};
    if (operacao_lote == QLatin1String("RP")) {
        m.especieMovimento = especieReprocessamento;
        if (!tipoReprocessamento.isNull())
            m.tipoMovimento = tipoReprocessamento.toDouble();
    } else if (operacao_lote == QLatin1String("RC")) {
        m.especieMovimento = especieReclassificacao;
        if (!tipoReclassificacao.isNull())
            m.tipoMovimento = tipoReclassificacao.toDouble();
    }
    return m;
}

namespace {

double dias(const QVariant& dataHora)
{
    // A missing date becomes 0 days, not a null; callers that need a null on the label choose
    // ValorNulo() themselves.
    return dataHora.isNull() || !dataHora.isValid() ? 0 : platform::dateTimeToDays(dataHora.toDateTime());
}

QVariant colunaSeHouver(const platform::Query& q, const QString& coluna)
{
    // A column the query does not have gives an invalid QVariant, so the field is never looked up
    // by a name that is absent.
    return q.hasField(coluna) ? q.fieldByName(coluna).value() : QVariant();
}

} // namespace

// Not a pure read of the run: it clears the run's validaPesoMinimoMaximo and fills in its empty
// species, and both changes outlast the call.
TEtiqueta MontarEtiquetaCaixa(TThreadLeitura& run, qint32 qtdEtiquetas, const QString& numeroCaixa)
{
    const platform::Query& detalhes = *run.consultas.Q_DetalhesProduto;
    const platform::Query& parametros = run.janelaNoInicio.Q_Parametros;
    const platform::Query& processo = run.janelaNoInicio.Q_Processo;
    auto detalhe = [&](const char* nome) { return detalhes.fieldByName(QString::fromLatin1(nome)); };

    TEtiqueta e;
    e.geraLoteEntrada = false;
    e.validaTesteira = false;
    e.validaPcPrdRastreabilidade = run.utilizaControlePC;
    e.atualizaPrateleira = false;
    e.usaSpoolImpressora = false;
    e.imprimeTesteira = true;
    e.utilizaRendimento = run.utiliza_rendimento == 1;
    e.OrdemProducaoGenerica = run.generica == 0;
    e.qtdEtiquetas = qtdEtiquetas;
    e.validaQtdMinima = false;
    e.qtdPcMinima = detalhe("qtd_minima_pecas").asInteger();
    e.validaQtdMaxima = false;
    e.qtdPcMaxima = detalhe("qtd_maxima_pecas").asInteger();
    // Pieces and weight were tested by the cycle.
    e.validaPesoMinimoMaximo = false;
    run.validaPesoMinimoMaximo = false;
    e.pesoMinimo = run.peso_minimo;
    e.pesoMaximo = run.peso_maximo;
    e.origemProcessoLinha = run.v_origem;
    e.operacaoProcessoTela = run.Operacao;
    e.sequencialProduto = detalhe("sequencial_produto").asFloat();
    e.codigoProduto = detalhe("codigo_produto").asString();
    e.unidadeMedidaProduto = detalhe("tipo_unidade_medida").asString();
    e.portaImpressora =
        run.janelaNoInicio.Q_ParametrosProducao.fieldByName(QStringLiteral("PORTA_IMPRESSORA_1")).asString();
    e.qtdPC = 0;
    e.validaTara = false;
    e.tara = TaraEtiqueta(run.p_tara, run.p_pesoCarretilha, run.p_pesoGancheira, run.peso_embalagem_agregado,
                          run.taraAgregada);
    e.taraEmbalagem = run.tara_embalagem;
    e.taraCaixa = run.peso_embalagem_externa;
    e.validaPeso = false;
    e.pesoLiquido = run.Peso_Gravar;
    // The net weight plus the aggregated tare only, not the whole box tare: 20 net with 0.15
    // aggregated gives 20.15.
    e.pesoBruto = run.Peso_Gravar + run.taraAgregada;
    e.dataProducao = dias(run.data_producao);
    e.dataImpressa = run.p_data.isValid() ? platform::dateTimeToDays(run.p_data) : 0;

    const bool reprocessoOuCarcaca = run.Operacao == QLatin1String("RE") || run.Origem == QLatin1String("T");
    TValidade validade;
    validade.reprocessoOuCarcaca = reprocessoOuCarcaca;
    validade.dataValidadeItem = detalhe("data_validade").isNull() ? QVariant() : QVariant(detalhe("data_validade").asDateTime());
    validade.diasValidade = detalhe("dias_validade").value();
    validade.p_data = run.p_data;
    const QString codigoProduto = e.codigoProduto;
    // The product's own validity days are passed as a callback, so that lookup runs only if
    // DataValidadeCaixa calls it. A null result is written as 0 through dias.
    e.dataValidade = dias(DataValidadeCaixa(validade, [&] {
        return BuscaValorCampo(QStringLiteral("KORVA_VEN.PRODUTO"), QStringLiteral("DIAS_VALIDADE"),
                               QStringLiteral("CODIGO_PRODUTO"), QString(), codigoProduto);
    }));
    // These boxes carry no slaughter date, freezing date or sex; the fields are set to null, not
    // to 0 or an empty text.
    if (reprocessoOuCarcaca) {
        e.dataAbate = e.dataCongelamento = e.sexo = ValorNulo();
    } else {
        const platform::Field abate = detalhe("data_abate");
        // The time of day is dropped, so the label gets the slaughter day at midnight.
        e.dataAbate = abate.isNull() ? ValorNulo() : QVariant(platform::dateTimeToDays(QDateTime(abate.asDateTime().date(), QTime(0, 0))));
        const double congelamento = detalhe("dias_congelamento").asFloat();
        // Freezing is counted in days from p_data, and needs both a valid p_data and a positive
        // number of days; otherwise it is null.
        e.dataCongelamento = congelamento > 0 && run.p_data.isValid()
                                 ? QVariant(platform::dateTimeToDays(run.p_data) + congelamento)
                                 : ValorNulo();
        e.sexo = detalhe("sexo").asString();
    }
    e.producao = e.reimpressao = e.reprocessamento = e.reclassificacao = 0;

    // The defaults must be in place before MovimentoEtiqueta, which copies the species as given
    // and would put an empty one on the label.
    if (run.v_especieReprocessamento.isEmpty())
        run.v_especieReprocessamento = QStringLiteral("REP");
    if (run.v_especieReclassificacao.isEmpty())
        run.v_especieReclassificacao = QStringLiteral("RCL");
    const TMovimentoEtiqueta movimento = MovimentoEtiqueta(
        run.operacao_lote, run.tipo_movimento, run.v_especieMovimento, run.v_especieReprocessamento,
        run.v_especieReclassificacao, parametros.fieldByName(QStringLiteral("REPROCESSAMENTO")).value(),
        parametros.fieldByName(QStringLiteral("RECLASSIFICACAO")).value());
    e.tipoMovimento = movimento.tipoMovimento;
    e.especieMovimento = movimento.especieMovimento;

    e.numeroCaixa = numeroCaixa;
    e.codigoSif = parametros.fieldByName(QStringLiteral("sif")).asString();
    e.numeroLote = NumeroLoteEtiqueta(run.numero_lote);
    e.idParametroLote = run.parametro_lote;
    e.idLocalProducao = ValorNulo();
    e.tipoEmbalagem = 1;
    e.idOrdemVenda = colunaSeHouver(detalhes, QStringLiteral("ID_ORDEM_VENDA"));
    e.idTabelaPcp = colunaSeHouver(detalhes, QStringLiteral("ID_TABELA_PCP"));
    e.idItemTabelaPcp = colunaSeHouver(detalhes, QStringLiteral("ID_ITEM_TABELA_PCP"));
    e.idLoteAnteriorRep = ValorNulo();
    e.idLinhaProducao = run.vLinhaProducao;
    // Language 0 means none was chosen, and the run's default is used.
    e.idIdioma = run.idioma != 0 ? run.idioma : run.idioma_padrao;
    e.idLayoutImpressao = run.BuscarLayoutEtiqueta();
    e.imprimeCodigoFabricaCodBar = parametros.fieldByName(QStringLiteral("imprime_empresa")).asInteger() == 1;
    const platform::Query& linha = *run.consultas.Q_LinhaProducao;
    e.codigoFabricaCodBar = linha.isOpen() ? linha.fieldByName(QStringLiteral("codigo_fabrica")).asString() : QString();
    e.sqlFixaImpressao.clear();
    e.codigoCliente = e.codigoProdutoSimilar = e.sequencialProdutoSimilar = ValorNulo();
    e.nomeTerminal = run.janelaNoInicio.NomeEstacao;
    e.pesoPadraoReal = run.vPesoPadraoReal;
    // The row is read only when the query is open and stands on one; without it the process fields
    // below become false, 0 and empty.
    const bool comProcesso = processo.isOpen() && !processo.isEmpty() && !processo.eof();
    e.utilizaProcessoProducao =
        comProcesso && processo.fieldByName(QStringLiteral("POSSUI_PROCESSO_IRMAO")).asFloat() > 1;
    e.idProcesso = comProcesso ? processo.fieldByName(QStringLiteral("ID_PROCESSO")).asFloat() : 0;
    e.agruparProcesso = comProcesso ? processo.fieldByName(QStringLiteral("AGRUPAR")).asString() : QString();
    e.dataBaseName.clear();
    return e;
}

void TThreadLeitura::ImprimirEtiquetaCaixa(qint32 qtdEtiquetas, const QString& numeroCaixa, double idRegistro)
{
    // A box with a blank product code gets no label and no error.
    if (FCodigoProduto.trimmed().isEmpty())
        return;
    TEtiqueta etiqueta;
    try {
        // A request that cannot be made leaves the box's unit as it was.
        platform::Savepoint montagem;
        etiqueta = MontarEtiquetaCaixa(*this, qtdEtiquetas, numeroCaixa);
        montagem.release();
    } catch (const platform::DatabaseUnavailable&) {
        // This handler comes first so that the general one below does not turn a lost database
        // into a label error.
        throw;   // the run's failure, not the label's
    } catch (const std::exception& erro) {
        // The box stays registered; the cycle records the failure once.
        Log(QStringLiteral("Etiqueta da caixa não montada: ") + MensagemDoErro(erro));
        // Returning here skips GuardarEtiqueta, so nothing is stored and etiquetaDoCiclo keeps
        // what it held.
        vERRO = erros::ERROR_9992;
        return;
    }
    // Outside the try: a failure to store the label reaches the caller instead of becoming
    // ERROR_9992.
    GuardarEtiqueta(idRegistro, numeroCaixa, std::move(etiqueta));
}

void TThreadLeitura::GuardarEtiqueta(double idRegistro, const QString& numeroCaixa, TEtiqueta etiqueta)
{
    etiquetas_pendentes::Pendente pendente{qint64(idRegistro), numeroCaixa, std::move(etiqueta)};
    // In the caller's unit: the label stands or falls with its record.
    if (etiquetasGuardadas)
        etiquetas_pendentes::Gravar(janelaNoInicio.NomeEstacao, pendente);
    // Moved only after Gravar has used it. One label is held at a time, so a label still waiting
    // here is replaced.
    etiquetaDoCiclo = std::move(pendente);
}

void TThreadLeitura::EntregarEtiqueta()
{
    if (!etiquetaDoCiclo)
        return;
    etiquetas_pendentes::Imprimir(std::move(*etiquetaDoCiclo), etiquetasGuardadas);
    // Moving out of an optional leaves it engaged; without the reset the next call would hand over
    // an emptied label.
    etiquetaDoCiclo.reset();
}
