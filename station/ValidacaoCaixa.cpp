/*
 * Cuts a fixed-position box message into fields and decides whether the box may be recorded,
 * leaving the outcome in the run object: an error in vERRO, or the weight, warehouse and origin to
 * use. The functions at the top do the cutting, parsing and weight arithmetic without touching the
 * run. The helpers in the unnamed namespace work through the run's shared queries and write
 * results back to it. ValidarCaixa calls them in a fixed order and skips the remaining checks once
 * vERRO is set, since later checks rely on rows and fields filled earlier. A required field that
 * is not a number throws TTextoIlegivel instead.
 */
#include "ValidacaoCaixa.h"

#include <QLocale>
#include <cmath>
#include <stdexcept>

#include "ConsultasValidacao.h"
#include "ErrosLeitura.h"
#include "Rotinas.h"
#include "U_KORVA.h"
#include "U_ThreadLeitura.h"

TMensagemCaixa CortarMensagemCaixa(const QString& mensagem)
{
    // mid() past the end gives an empty string, so a short message needs no length test. The
    // characters at indexes 21 and 24 are skipped unread: "000100101000010010111D01%20150g" gives
    // product 000100101, box 0000100101, temperature 1, line type 1, pieces 01 and weight 20150.
    TMensagemCaixa m;
    m.codigoProduto = mensagem.mid(0, 9);
    m.numeroCaixa = mensagem.mid(9, 10);
    m.temperatura = mensagem.mid(19, 1);
    m.tipoLinha = mensagem.mid(20, 1);
    m.pecas = mensagem.mid(22, 2);
    m.peso = mensagem.mid(25);
    const qsizetype g = m.peso.indexOf(u'g');
    if (g >= 0)
        m.peso.remove(g, 1);
    return m;
}

std::optional<qint64> NumeroInteiro(const QString& texto)
{
    // A sign moves the start past itself, so the size test refuses a lone "-" as well as an empty
    // text.
    qsizetype inicio = texto.startsWith(u'-') || texto.startsWith(u'+') ? 1 : 0;
    if (texto.size() <= inicio)
        return std::nullopt;
    // Checked by hand because toLongLong would also accept surrounding spaces.
    for (qsizetype i = inicio; i < texto.size(); ++i)
        if (texto.at(i) < u'0' || texto.at(i) > u'9')
            return std::nullopt;
    // With digits only, ok can still be false on overflow: twenty-two nines give nothing rather
    // than a wrong number.
    bool ok = false;
    const qint64 valor = texto.toLongLong(&ok);
    return ok ? std::optional<qint64>(valor) : std::nullopt;
}

std::optional<double> PesoEmQuilos(const QString& peso)
{
    // 15 digits stay exact in a double.
    if (peso.isEmpty() || peso.size() > 15)
        return std::nullopt;
    for (const QChar c : peso)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    // The digit limit also keeps toLongLong from overflowing. "20150" gives 20.15 and "0" gives 0,
    // which ValidarCaixa then refuses.
    return double(peso.toLongLong()) / 1000.0;
}

double PesoLiquido(double pesoBalanca, double tara)
{
    return std::round((pesoBalanca - tara) * 1e6) / 1e6;
}

qint64 Gramas(double quilos)
{
    // Rounding rather than truncating matters because a product such as 14.84 * 1000 may fall just
    // below the whole gram in binary.
    return qint64(std::llround(quilos * 1000.0));
}

double AlmoxarifadoCaixa(double almoxarifadoProcesso, const std::optional<double>& almoxarifadoLinha,
                         double almoxarifadoOrdem)
{
    if (almoxarifadoProcesso > 0)
        return almoxarifadoProcesso;
    return almoxarifadoLinha ? *almoxarifadoLinha : almoxarifadoOrdem;
}

std::optional<QString> OrigemDoProcesso(const QString& tipoProcesso)
{
    if (tipoProcesso == QLatin1String("D"))
        return QStringLiteral("P");
    if (tipoProcesso == QLatin1String("E") || tipoProcesso == QLatin1String("M") || tipoProcesso == QLatin1String("I")
        || tipoProcesso == QLatin1String("T"))
        return tipoProcesso;
    return std::nullopt;
}

TFaixaPesoPadrao FaixaPesoPadrao(double pesoLiquido, double pesoPadrao, double variacaoMinima,
                                 double variacaoMaxima)
{
    TFaixaPesoPadrao f;
    // The upper variation is negated so that both ends get the same milligram rounding. A standard
    // of 20 with variations 0.5 and 0.3 gives 19.5 to 20.3, and a net weight of 19.4996 counts as
    // 19500 g, so it is inside.
    f.minimo = PesoLiquido(pesoPadrao, variacaoMinima);
    f.maximo = PesoLiquido(pesoPadrao, -variacaoMaxima);
    f.dentro = Gramas(f.minimo) <= Gramas(pesoLiquido) && Gramas(pesoLiquido) <= Gramas(f.maximo);
    return f;
}

// ---- The run's routine.

namespace {

// A field of the message that must be a number: a text that carries
// anything else is no box message (its record keeps the text).
qint64 numeroObrigatorio(const QString& texto, const char* campo)
{
    // An empty text is refused too. The exception is not caught here or in ValidarCaixa, so it
    // ends the validation with vERRO as it stood.
    const std::optional<qint64> numero = NumeroInteiro(texto);
    if (!numero)
        throw TTextoIlegivel((QString::fromUtf8(campo) + QStringLiteral(" não numérico na mensagem da caixa: \"")
                              + TextoCitavel(texto) + u'"')
                                 .toStdString());
    return *numero;
}

bool caixaUtilizada(TThreadLeitura& run)
{
    platform::Query& aux = *run.consultas.Q_Aux;
    // Q_Aux is shared with verificarPreEtiquetaELinha, so the earlier statement and its binds are
    // dropped before the new text is set.
    aux.close();
    aux.clearBinds();
    aux.setSql(consultas::SqlCaixaUtilizada());
    aux.bind(QStringLiteral("id_pre_etiqueta"), TextoParaReal(run.FNumeroCaixa, 0));
    aux.open();
    const bool utilizada = !aux.isEmpty();
    aux.close();
    return utilizada;
}

// Step 4: the pre-label, its line and its sample.
void verificarPreEtiquetaELinha(TThreadLeitura& run)
{
    platform::Query& aux = *run.consultas.Q_Aux;
    aux.close();
    aux.clearBinds();
    aux.setSql(consultas::SqlPreEtiquetaCaixa());
    aux.bind(QStringLiteral("id_pre_etiqueta"),
             run.FNumeroCaixa.isEmpty() ? 0 : numeroObrigatorio(run.FNumeroCaixa, "Número da caixa"));
    aux.open();
    if (aux.isEmpty()) {
        // The line is reset with the error so that the previous box's line does not stay in the
        // run.
        run.vERRO = erros::ERROR_0004;
        run.vLinhaProducao = 0;
        aux.close();
        return;
    }
    run.vLinhaProducao = aux.fieldByName(QStringLiteral("id_linha_producao")).asInteger();
    run.preEtiquetaCaixa.codigoEmpresa = aux.fieldByName(QStringLiteral("codigo_empresa")).asFloat();
    run.preEtiquetaCaixa.amostra = aux.fieldByName(QStringLiteral("amostra")).asString();
    run.preEtiquetaCaixa.idLoteSeparacao = aux.fieldByName(QStringLiteral("id_lote_separacao")).asFloat();
    // Worked out while the row is still open, because the query is closed before the line is
    // examined.
    const bool amostraPendente = run.preEtiquetaCaixa.amostra == QLatin1String("S")
                                 && aux.fieldByName(QStringLiteral("data_coleta_amostra")).isNull();
    aux.close();

    platform::Query& linha = *run.consultas.Q_LinhaProducao;
    // A Quelmark box's acquisition checked this very line a moment ago.
    if (run.linhaVerificadaNoCiclo == 0 || run.linhaVerificadaNoCiclo != run.vLinhaProducao || !linha.isOpen()) {
        // Reached when the remembered line is 0 or differs from this pre-label's, or when the
        // query is closed. Otherwise the open row is used as it stands.
        linha.close();
        linha.bind(QStringLiteral("id_linha_producao"), run.vLinhaProducao);
        linha.open();
    }
    if (linha.isEmpty())
        run.vERRO = erros::ERROR_0014;
    else
        run.vImprimiEtiquetaErro = linha.fieldByName(QStringLiteral("IMPRIME_ETIQUETA_ERRO")).asInteger();
    // A sample still to be collected is what the operator must see, even on a line that is off.
    if (amostraPendente)
        run.vERRO = erros::ERROR_0018;
}

// A column of a query's current row; null when the query holds no such column
// (never opened, or closed on a line that searches no order).
platform::Field campo(const platform::Query& q, const QString& nome)
{
    return q.isOpen() && q.hasField(nome) ? q.fieldByName(nome) : platform::Field();
}

void definirAlmoxarifado(TThreadLeitura& run)
{
    const platform::Field linha = campo(*run.consultas.Q_LinhaProducao, QStringLiteral("codigo_almoxarifado_producao"));
    // A null or missing line column becomes nullopt, which lets the order's warehouse apply; a
    // stored 0 does not.
    run.codigo_almoxarifado = AlmoxarifadoCaixa(
        campo(run.janelaNoInicio.Q_Processo, QStringLiteral("CODIGO_ALMOXARIFADO")).asFloat(),
        linha.isNull() ? std::nullopt : std::optional<double>(linha.asFloat()),
        campo(*run.consultas.Q_OrdemProducao, QStringLiteral("codigo_almoxarifado")).asFloat());
}

void verificarPecas(TThreadLeitura& run)
{
    // Both limits are inclusive. An empty count throws here instead of setting an error code.
    const qint64 pecas = numeroObrigatorio(run.FPecas, "Quantidade de peças");
    if (pecas < run.peca_minima)
        run.vERRO = erros::ERROR_0011;
    else if (pecas > run.peca_maxima)
        run.vERRO = erros::ERROR_0012;
}

void verificarPeso(TThreadLeitura& run)
{
    // Peso_Gravar comes in gross and leaves net, so this must run once per box: a second call
    // would take the tare off again.
    run.Peso_Gravar = PesoLiquido(run.Peso_Gravar, run.p_tara);
    const platform::Query& detalhes = *run.consultas.Q_DetalhesProduto;
    if (detalhes.fieldByName(QStringLiteral("permite_peso_padrao")).asInteger() == 1
        && detalhes.fieldByName(QStringLiteral("tipo_peso_padrao")).asString() == QLatin1String("V")) {
        // Keeps the measured net weight, since Peso_Gravar may be replaced below. With gross
        // 21.35, tare 1.2, standard 20 and a band of 19.5 to 20.5, this holds 20.15 and
        // Peso_Gravar becomes 20.
        run.vPesoPadraoReal = run.Peso_Gravar;
        const TFaixaPesoPadrao faixa =
            FaixaPesoPadrao(run.Peso_Gravar, detalhes.fieldByName(QStringLiteral("peso_liquido")).asFloat(),
                            detalhes.fieldByName(QStringLiteral("variacao_peso_padrao_minimo")).asFloat(),
                            detalhes.fieldByName(QStringLiteral("variacao_peso_padrao_maximo")).asFloat());
        run.pesopadraoMinimo = faixa.minimo;
        run.pesopadraoMaximo = faixa.maximo;
        if (faixa.dentro)
            run.Peso_Gravar = detalhes.fieldByName(QStringLiteral("peso_liquido")).asFloat();
        else
            run.vERRO = erros::ERROR_0015;
        // Products on this path are judged by their band alone; the ordinary minimum and maximum
        // are not applied.
        return;
    }
    // Limits to the gram too: a limit computed from the gross weight (70 % of
    // 21.2 kg) must accept a box of exactly that weight.
    if (Gramas(run.Peso_Gravar) < Gramas(run.peso_minimo))
        run.vERRO = erros::ERROR_0008;
    else if (Gramas(run.Peso_Gravar) > Gramas(run.peso_maximo))
        run.vERRO = erros::ERROR_0009;
}

void verificarRastreabilidade(TThreadLeitura& run)
{
    const QString codigo = run.FCodigoProduto.trimmed();
    if (codigo.isEmpty() || !run.utilizaControlePC)
        return;
    platform::Query& validar = *run.consultas.Q_ValidarEtiqueta;
    validar.close();
    validar.bind(QStringLiteral("CODIGO_PRODUTO"), codigo);
    validar.bind(QStringLiteral("ID_ITEM_TABELA_PCP"),
                 run.consultas.Q_DetalhesProduto->fieldByName(QStringLiteral("id_item_tabela_pcp")).value());
    validar.open();
    const double restante = validar.fieldByName(QStringLiteral("QUANTIDADE_PC_RESTANTE")).asFloat();
    // Equality passes: 12 pieces with 12 remaining are accepted, 13 are not.
    if (double(numeroObrigatorio(run.FPecas, "Quantidade de peças")) > restante)
        run.vERRO = erros::ERROR_0017;
}

} // namespace

void TThreadLeitura::ValidarCaixa()
{
    const TMensagemCaixa m = CortarMensagemCaixa(FRetorno);
    // Cleared before the first possible return, so a refused box does not keep the previous one's
    // pre-label data.
    preEtiquetaCaixa = {};

    // The product code as a number written without leading zeros.
    FCodigoProduto = m.codigoProduto.isEmpty()
                         ? QString()
                         : QString::number(numeroObrigatorio(m.codigoProduto, "Código do produto"));
    // "000100101" has become "100101" by now, and nine zeros have become "0".
    if (FCodigoProduto.isEmpty() || FCodigoProduto == QLatin1String("0"))
        vERRO = erros::ERROR_0001;
    // vERRO is not cleared on entry, so an error set before the call also stops here.
    if (!vERRO.isEmpty())
        return;
    FNumeroCaixa = m.numeroCaixa;
    if (FNumeroCaixa.isEmpty() || FNumeroCaixa == QLatin1String("0000000000"))
        vERRO = erros::ERROR_0001;
    // Digits, before any use: a NUL in the field would cut the id short.
    else
        numeroObrigatorio(FNumeroCaixa, "Número da caixa");
    if (vERRO.isEmpty() && caixaUtilizada(*this))
        vERRO = erros::ERROR_0005;
    if (vERRO.isEmpty())
        verificarPreEtiquetaELinha(*this);
    if (!vERRO.isEmpty())
        return;

    FTemperatura = m.temperatura;
    FTipoLinha = m.tipoLinha;
    FPeso = m.peso;
    FPecas = m.pecas;
    const std::optional<double> peso = PesoEmQuilos(FPeso);
    // Unreadable weight becomes 0, so one test refuses both it and a written zero.
    Peso_Gravar = peso ? *peso : 0;
    if (Peso_Gravar <= 0) {
        vERRO = erros::ERROR_0002;
        return;
    }
    // Only this belt reports a missing count with its own code. Elsewhere an empty count throws in
    // verificarPecas and "00" is compared with the limits as 0.
    if (vEsteira == QLatin1String("Mirel") && (FPecas.isEmpty() || FPecas == QLatin1String("00"))) {
        vERRO = erros::ERROR_0010;
        return;
    }

    // Reads the row that verificarPreEtiquetaELinha left open, which is why it comes after that
    // check.
    Operacao = consultas.Q_LinhaProducao->fieldByName(QStringLiteral("TIPO_PROCESSO")).asString();
    v_origem = Operacao;
    if (const std::optional<QString> origem = OrigemDoProcesso(v_origem))
        Origem = *origem;
    producao = reprocessa = reimpressao = 0;
    if (!utilizaRendimentoLido) {
        // A system setting: read once per run.
        utiliza_rendimento = LeConfiguracaoSistema(QStringLiteral("utiliza_rendimento")).toDouble();
        utilizaRendimentoLido = true;
    }
    ResolverOrdemProducao(FCodigoProduto);
    // This box's order row, not the one the previous box left.
    definirAlmoxarifado(*this);
    if (vERRO.isEmpty())
        verificarPecas(*this);
    if (vERRO.isEmpty())
        verificarPeso(*this);
    if (vERRO.isEmpty())
        verificarRastreabilidade(*this);
}
