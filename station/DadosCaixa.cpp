/*
 * Works out what a box carries besides its weight: its dates, tare, number and label layout. Free
 * functions hold the rules and work on plain values; the TThreadLeitura methods collect those
 * values from the run's queries, call the rules and store or return the results. The dates, tare
 * and layout all read Q_DetalhesProduto, so it has to be opened for the current box beforehand;
 * while it is closed they fall back to defaults. Numbering depends on the production line instead
 * and is kept between boxes.
 */
#include "DadosCaixa.h"

#include <QRegularExpression>
#include <stdexcept>

#include "ConsultasOrdem.h"
#include "ErroModulo.h"
#include "U_KORVA.h"
#include "U_ThreadLeitura.h"

// Keeps two outcomes apart: blank text gives an empty string, meaning no start hour, while a
// malformed or impossible time such as "24:00" gives nullopt. "7:05" becomes "07:05"; the padding
// matters because DiaDeTrabalho compares the hours as text.
std::optional<QString> NormalizarHoraInicioDia(const QString& texto)
{
    const QString limpo = texto.trimmed();
    if (limpo.isEmpty())
        return QString();
    static const QRegularExpression hora(QStringLiteral("^(\\d{1,2}):(\\d{2})$"));
    const QRegularExpressionMatch m = hora.match(limpo);
    if (!m.hasMatch())
        return std::nullopt;
    const int h = m.captured(1).toInt();
    const int min = m.captured(2).toInt();
    if (h > 23 || min > 59)
        return std::nullopt;
    return QTime(h, min).toString(QStringLiteral("HH:mm"));
}

// A box made before the start hour belongs to the previous day: with "06:00", 05:59 counts as
// yesterday and 06:00 as today. The text comparison follows clock order only if horaInicioDia has
// the two-digit "HH:mm" form.
QDate DiaDeTrabalho(const QDateTime& servidor, const QString& horaInicioDia)
{
    const QDate dia = servidor.date();
    if (horaInicioDia.isEmpty())
        return dia;
    return servidor.time().toString(QStringLiteral("HH:mm")) < horaInicioDia ? dia.addDays(-1) : dia;
}

// Blank, non-numeric or overflowing text counts as 0 pieces; a negative number passes through
// unchanged.
qint32 QuantidadePecas(const QString& pecas)
{
    bool ok = false;
    const qint32 n = pecas.trimmed().toInt(&ok);
    return ok ? n : 0;
}

// Starts from a base tare, takes off the packaging difference and adds the hanging equipment. With
// base 1.5, external packaging 1.2 and plastic 0.3, the discount is 0.9 and the tare 0.6; a
// trolley tare of 2.0 in class "CCO" would make it 2.6.
TTaraCaixa CalcularTaraCaixa(const TValoresTara& v)
{
    TTaraCaixa t;
    t.vUtilizaEmbalagemPlastica = v.utilizaEmbalagemPlastica;
    t.peso_embalagem_externa = v.pesoEmbalagem;
    t.tara_embalagem = v.taraEmbalagem;
    double desconto = 0;
    if (v.utilizaEmbalagemPlastica == 1) {
        t.peso_embalagem_agregado = v.pesoEmbalagemPlastica;
        t.taraAgregada = t.peso_embalagem_externa;
        // Swaps the external packaging for the plastic one in the base. If the plastic is the
        // heavier, the discount is negative and the tare rises.
        desconto = t.peso_embalagem_externa - t.peso_embalagem_agregado;
    }
    // A programmed tare counts only when above zero; otherwise the total tare applies. The product
    // and company tares below follow the same rule.
    const double base = v.taraEmbalagemPrg > 0 ? v.taraEmbalagemPrg : v.taraTotal;
    if (v.tipoClassificacao == QLatin1String("CCO")) {
        t.p_pesoCarretilha = v.taraCarretilhaProduto > 0 ? v.taraCarretilhaProduto : v.taraCarretilhaEmpresa;
        if (v.utilizaGancheira == 1)
            t.p_pesoGancheira = v.taraGancheiraProduto > 0 ? v.taraGancheiraProduto : v.taraGancheiraEmpresa;
    }
    t.p_tara = base - desconto + t.p_pesoCarretilha + t.p_pesoGancheira;
    // Clamps to 0 but keeps the fact in a flag, so that the caller can log it with the product
    // code.
    if (t.p_tara < 0) {
        t.p_tara = 0;
        t.taraNegativa = true;
    }
    return t;
}

// The factory code matters only when the company is printed in the number; then it must be a whole
// number, and an empty code fails.
bool NumeracaoValida(const TNumeracaoLinha& numeracao)
{
    if (!numeracao.possuiParametros)
        return false;
    if (numeracao.imprimeEmpresa != 1)
        return true;
    bool ok = false;
    numeracao.codigoFabrica.trimmed().toLongLong(&ok);
    return ok;
}

// Empty text means that no number could be made. The check comes first because the factory code is
// converted below without looking at the result.
QString MontarNumeroCaixa(qint64 sequencia, const TNumeracaoLinha& numeracao)
{
    if (!NumeracaoValida(numeracao))
        return {};
    QString numero = FormatarNumeroMascara(sequencia, numeracao.formato);
    if (numeracao.imprimeEmpresa == 1)
        numero += FormatarNumeroMascara(numeracao.codigoFabrica.trimmed().toLongLong(), QStringLiteral("000"));
    return numero;
}

// ---- The run's routines.

void TThreadLeitura::DataProducaoCaixa()
{
    const platform::Query& parametros = janelaNoInicio.Q_Parametros;
    tipo_movimento = parametros.fieldByName(QStringLiteral("producao")).asFloat();

    // Date and time of the box from one reading of the server clock.
    const QDateTime agora = RelogioCaixa();
    // Midnight of the working day, so a production date taken from here carries no time of day.
    const QDateTime diaDeTrabalho(DiaDeTrabalho(agora, HoraInicioDia()), QTime(0, 0));

    const platform::Query& detalhes = *consultas.Q_DetalhesProduto;
    const bool aberto = detalhes.isOpen();
    auto campo = [&](const char* nome) {
        return aberto ? detalhes.fieldByName(QString::fromLatin1(nome)) : platform::Field();
    };
    const platform::Field dataItem = campo("data_producao");
    data_producao = dataItem.isNull() ? QVariant(diaDeTrabalho) : QVariant(dataItem.asDateTime());

    // The fallback is the clock reading itself, not the working day: at 02:00 with a day starting
    // at 06:00, production falls on yesterday and slaughter on today at 02:00.
    const platform::Field abate = campo("data_abate");
    data_abate = abate.isNull() ? QVariant(agora) : QVariant(abate.asDateTime());

    // Relies on data_producao being set above, since a missing label date takes its value.
    const platform::Field etiqueta = campo("data_etiqueta");
    if (!etiqueta.isNull())
        data_impressa = etiqueta.asDateTime();
    else
        data_impressa = data_producao;
    p_data = data_producao.toDateTime();
}

void TThreadLeitura::CalcularTara()
{
    // Cleared before the early return below, so that a box without product details does not keep
    // the weights of the one before.
    p_pesoCarretilha = p_pesoGancheira = peso_embalagem_externa = tara_embalagem = 0;
    taraAgregada = peso_embalagem_agregado = p_tara = 0;
    platform::Query& tara = *consultas.Q_Tara;
    tara.close();
    const platform::Query& detalhes = *consultas.Q_DetalhesProduto;
    if (!detalhes.isOpen())
        return;

    // The box's own piece count every time: "00" and no count are 0.
    tara.bind(QStringLiteral("p_qtd_pc"), QuantidadePecas(FPecas));
    tara.bind(QStringLiteral("codigo_produto"), detalhes.fieldByName(QStringLiteral("CODIGO_PRODUTO")).value());
    tara.bind(QStringLiteral("ID_ITEM_TABELA_PCP"),
              detalhes.fieldByName(QStringLiteral("ID_ITEM_TABELA_PCP")).value().toLongLong());
    tara.open();

    const platform::Query& parametros = janelaNoInicio.Q_Parametros;
    auto valor = [](const platform::Query& q, const char* nome) {
        return q.fieldByName(QString::fromLatin1(nome)).asFloat();
    };
    TValoresTara v;
    v.utilizaEmbalagemPlastica = valor(tara, "utiliza_embalagem_plastica");
    v.pesoEmbalagemPlastica = valor(tara, "peso_embalagem_plastica");
    v.pesoEmbalagem = valor(tara, "PESO_EMBALAGEM");
    v.taraEmbalagem = valor(tara, "tara_embalagem");
    v.taraEmbalagemPrg = valor(tara, "tara_embalagem_prg");
    v.taraTotal = valor(tara, "TARA_TOTAL");
    v.tipoClassificacao = detalhes.fieldByName(QStringLiteral("tipo_classificacao")).asString();
    v.utilizaGancheira = valor(detalhes, "utiliza_gancheira");
    v.taraCarretilhaProduto = valor(detalhes, "tara_carretilha");
    v.taraGancheiraProduto = valor(detalhes, "tara_gancheira");
    v.taraCarretilhaEmpresa = valor(parametros, "tara_carretilha");
    v.taraGancheiraEmpresa = valor(parametros, "tara_gancheira");

    // The calculation works on copies only; the run's fields change after it is complete.
    const TTaraCaixa t = CalcularTaraCaixa(v);
    if (t.taraNegativa)
        Log(QStringLiteral("Tara calculada negativa para o produto %1; gravada como 0")
                .arg(detalhes.fieldByName(QStringLiteral("CODIGO_PRODUTO")).asString()));
    vUtilizaEmbalagemPlastica = t.vUtilizaEmbalagemPlastica;
    peso_embalagem_externa = t.peso_embalagem_externa;
    tara_embalagem = t.tara_embalagem;
    peso_embalagem_agregado = t.peso_embalagem_agregado;
    taraAgregada = t.taraAgregada;
    p_pesoCarretilha = t.p_pesoCarretilha;
    p_pesoGancheira = t.p_pesoGancheira;
    p_tara = t.p_tara;
}

// Tells whether a number can be made for the current line, loading its numbering if needed.
// Incomplete settings and ordinary errors are logged and give false, which costs only this box its
// number; an unavailable database is passed on to the caller.
bool TThreadLeitura::NumeracaoDisponivel()
{
    try {
        // The line's numbering is read once per line: it is configuration.
        if (!m_numeracao || m_numeracao->idLinha != vLinhaProducao) {
            TNumeracaoLinha n;
            n.idLinha = vLinhaProducao;
            // A failure here is not final: an empty factory code blocks the number only if the
            // company is printed in it.
            try {
                n.codigoFabrica = DadosLinha().codigoFabrica;
            } catch (const platform::DatabaseUnavailable&) {
                throw;
            } catch (const std::exception&) {
                // Without the line the factory code stays empty.
            }
            const QVariant empresa = BuscaValorCampo(QStringLiteral("KORVA_PCP.LINHA_PRODUCAO"),
                                                     QStringLiteral("CODIGO_EMPRESA"),
                                                     QStringLiteral("ID_LINHA_PRODUCAO"), QString(), vLinhaProducao);
            platform::Query numeracao;
            numeracao.setSql(consultas::SqlNumeracaoCaixa());
            numeracao.bind(QStringLiteral("codigo_empresa"), empresa.toDouble());
            numeracao.open();
            n.possuiParametros = !numeracao.isEmpty();
            n.formato = numeracao.fieldByName(QStringLiteral("formato_numero_caixa")).asString();
            n.imprimeEmpresa = numeracao.fieldByName(QStringLiteral("imprime_empresa")).asInteger();
            // Stored only after every read has succeeded, so a failed load is tried again for the
            // next box. Incomplete numbering is stored too, and is not read again here while the
            // line stays the same.
            m_numeracao = n;
        }
        if (!NumeracaoValida(*m_numeracao)) {
            Log(QStringLiteral("Número da caixa não gerado: numeração da linha %1 incompleta").arg(vLinhaProducao));
            return false;
        }
        return true;
    } catch (const platform::DatabaseUnavailable&) {
        throw;   // the run's failure, not the box's
    } catch (const std::exception& erro) {
        Log(QStringLiteral("Número da caixa não gerado: ") + MensagemDoErro(erro));
        return false;
    }
}

// Empty text tells the caller that the box has no number; the reason is already in the log. The
// check must come first also because it fills m_numeracao, which is dereferenced below.
QString TThreadLeitura::GerarNumeroCaixa()
{
    // Nothing is drawn for a number that could not be made.
    if (!NumeracaoDisponivel())
        return {};
    try {
        const double sequencia = ProximoValorSequence(QStringLiteral("KORVA_PCP.SQ_NUMERO_CAIXA"));
        // A double holds whole numbers exactly up to 2^53, so the cast loses nothing below that.
        return MontarNumeroCaixa(qint64(sequencia), *m_numeracao);
    } catch (const platform::DatabaseUnavailable&) {
        throw;   // the run's failure, not the box's
    } catch (const std::exception& erro) {
        Log(QStringLiteral("Número da caixa não gerado: ") + MensagemDoErro(erro));
        return {};
    }
}

// Looks for the order item's layout first and then for the product's; 0 means no layout. Both
// queries are closed at the start so that neither still shows the previous box's row.
double TThreadLeitura::BuscarLayoutEtiqueta()
{
    platform::Query& layoutOrdem = *consultas.Q_Layout_Ordem;
    platform::Query& layout = *consultas.Q_Layout;
    layoutOrdem.close();
    layout.close();
    const platform::Query& detalhes = *consultas.Q_DetalhesProduto;
    const bool aberto = detalhes.isOpen();
    const QVariant codigoProduto =
        aberto ? detalhes.fieldByName(QStringLiteral("codigo_produto")).value() : QVariant();

    // Operation "RE" skips the order's layout and goes straight to the product's. The reprocessing
    // layout is requested only for "RP" with the parameter switched on.
    if (Operacao != QLatin1String("RE")) {
        const bool reprocesso =
            janelaNoInicio.Q_Parametros.fieldByName(QStringLiteral("informar_layout_reprocesso")).asInteger() == 1
            && Operacao == QLatin1String("RP");
        layoutOrdem.bind(QStringLiteral("layout_reprocesso"), reprocesso ? QStringLiteral("S") : QStringLiteral("N"));
        layoutOrdem.bind(QStringLiteral("codigo_produto"), codigoProduto);
        layoutOrdem.bind(QStringLiteral("id_tabela_pcp"),
                         aberto ? detalhes.fieldByName(QStringLiteral("id_tabela_pcp")).value() : QVariant());
        layoutOrdem.open();
        // No row for the order is not an error: control falls through to the product's layout.
        if (!layoutOrdem.isEmpty())
            return layoutOrdem.fieldByName(QStringLiteral("ID_LAYOUT_EXP")).asFloat();
    }
    layout.bind(QStringLiteral("CODIGO_PRODUTO"), codigoProduto);
    layout.open();
    // Emptiness is tested first, so Ativo is read only from an existing row; an inactive layout
    // counts as none.
    if (layout.isEmpty() || layout.fieldByName(QStringLiteral("Ativo")).asInteger() == 0)
        return 0;
    return layout.fieldByName(QStringLiteral("ID_LAYOUT_EXP")).asFloat();
}
