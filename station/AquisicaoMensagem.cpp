/*
 * Turns what a code reader, a PLC or a text mailbox delivers into the message of one box, together
 * with the station's next state. Each acquisition function copies the state it is given, changes
 * the copy and returns it with the message and an error text, so the caller must carry the
 * returned state into the next call. Database access goes through the functions in
 * TConsultasAquisicao, which first find the pre-label and then check its production line. Expected
 * failures are reported in erro, while a number that cannot be read throws TTextoIlegivel and
 * returns no result.
 */
#include "AquisicaoMensagem.h"

#include <QLocale>
#include <cmath>
#include <stdexcept>

#include "ErrosLeitura.h"
#include "Query.h"

namespace {

constexpr qsizetype kTamanhoCodigoLeitor = 25;
// The data tags are slots 0 to 31; the handshake is read separately from slot 99.
constexpr qint16 kTagsDados = 32;

// The station's number settings put the decimal point at ",": a "." is not a
// number character and there are no group separators. Whatever the machine's
// own locale says, so that a weight reads the same on every station.
double NumeroDecimal(const QString& texto)
{
    QString numero = texto.trimmed();
    bool ok = !numero.contains(u'.');
    numero.replace(u',', u'.');
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    const double valor = ok ? c.toDouble(numero, &ok) : 0;
    if (!ok || !std::isfinite(valor))
        throw TTextoIlegivel(
            QStringLiteral("\"%1\" não é um valor numérico válido.").arg(TextoCitavel(texto)).toStdString());
    return valor;
}

qint64 NumeroInteiro(const QString& texto)
{
    // ok also stays false for an empty text and for a number beyond 64 bits, so both throw.
    bool ok = false;
    const qint64 valor = texto.toLongLong(&ok, 10);
    if (!ok)
        throw TTextoIlegivel(
            QStringLiteral("\"%1\" não é um número inteiro válido.").arg(TextoCitavel(texto)).toStdString());
    return valor;
}

// A number as text with the station's settings: up to 15 significant digits,
// "," as the decimal point.
QString TextoDecimal(double valor)
{
    // Fifteen digits hide the binary rounding of a product, and trailing zeros are dropped: 1250.0
    // becomes "1250" and 1250.5 becomes "1250,5".
    return QString::number(valor, 'g', 15).replace(u'.', u',');
}

// A data tag's text as one character; nothing when it is not a character code.
std::optional<QChar> CaractereDoCodigo(const QString& texto)
{
    bool ok = false;
    const int codigo = texto.toInt(&ok, 10);
    // The code must fit one UTF-16 unit: "65" gives "A", "70000" gives nothing. Zero is accepted
    // and gives the null character, not an absent one.
    if (!ok || codigo < 0 || codigo > 0xFFFF)
        return std::nullopt;
    return QChar(char16_t(codigo));
}

// The line check of the pre-label's line; sets the error when it fails.
std::optional<TLinhaAtiva> VerificarLinha(const TConsultasAquisicao& consultas, TAquisicao& resultado)
{
    // Reads the line from the result's own state, so the caller must store the pre-label's line
    // there first.
    std::optional<TLinhaAtiva> linha = consultas.LinhaProducao(resultado.estado.vLinhaProducao);
    if (!linha)
        resultado.erro = erros::ERROR_0014;
    return linha;
}

} // namespace

// The returned functions hold references to both queries, which must therefore outlive them. The
// SQL of Q_LinhaProducao is not set here: it must already be in place, with the bind
// id_linha_producao and the two fields read below.
TConsultasAquisicao ConsultasAquisicao(platform::Query& Q_Aux, platform::Query& Q_LinhaProducao)
{
    const auto preEtiqueta = [&Q_Aux](const QString& condicao, const QString& variavel,
                                      const QVariant& valor) -> std::optional<TPreEtiqueta> {
        Q_Aux.close();
        // The two searches share Q_Aux but bind different names, so the bind of the previous
        // search has to go before the new SQL is set.
        Q_Aux.clearBinds();
        Q_Aux.setSql(QStringLiteral("select pe.id_pre_etiqueta, pe.id_linha_producao, pe.amostra, "
                                    "pe.data_coleta_amostra\n"
                                    "  from korva_pcp.pre_Etiqueta pe\n"
                                    " where ")
                     + condicao);
        Q_Aux.bind(variavel, valor);
        Q_Aux.open();
        if (Q_Aux.isEmpty())
            return std::nullopt;
        return TPreEtiqueta{Q_Aux.fieldByName(QStringLiteral("id_pre_etiqueta")).asString(),
                            Q_Aux.fieldByName(QStringLiteral("id_linha_producao")).asInteger()};
    };

    TConsultasAquisicao consultas;
    consultas.PreEtiquetaPorId = [preEtiqueta](double id) {
        return preEtiqueta(QStringLiteral("pe.id_pre_etiqueta = :id_pre_etiqueta"),
                           QStringLiteral("id_pre_etiqueta"), id);
    };
    consultas.PreEtiquetaPorIdAlfa = [preEtiqueta](const QString& idAlfa) {
        return preEtiqueta(QStringLiteral("pe.id_alfa = :vIdAlfanumerico"), QStringLiteral("vIdAlfanumerico"),
                           idAlfa);
    };
    consultas.LinhaProducao = [&Q_LinhaProducao](qint32 idLinha) -> std::optional<TLinhaAtiva> {
        Q_LinhaProducao.close();
        Q_LinhaProducao.bind(QStringLiteral("id_linha_producao"), idLinha);
        Q_LinhaProducao.open();
        if (Q_LinhaProducao.isEmpty())
            return std::nullopt;
        return TLinhaAtiva{Q_LinhaProducao.fieldByName(QStringLiteral("timeout_pesagem")).asInteger(),
                           Q_LinhaProducao.fieldByName(QStringLiteral("imprime_etiqueta_erro")).asInteger()};
    };
    return consultas;
}

QString CompletarZerosEsquerda(const QString& texto, int tamanho)
{
    // Pads but does not cut: "42" at width 5 gives "00042", and a text longer than the width stays
    // whole.
    return texto.rightJustified(tamanho, u'0');
}

std::optional<QString> TextoPendente(const QString& caixaPostal, const QString& vControleValor)
{
    const QString texto = caixaPostal.trimmed();
    // The mailbox keeps its text after it has been handled, so the same text as last time counts
    // as nothing new; two equal messages in a row are therefore taken once.
    if (texto.isEmpty() || texto == vControleValor)
        return std::nullopt;
    return texto;
}

TAquisicao AquisicaoLeitor(const QString& codigo, const TEstadoAquisicao& estado,
                           const TConsultasAquisicao& consultas)
{
    TAquisicao r;
    r.estado = estado;
    if (codigo.size() != kTamanhoCodigoLeitor) {
        r.mensagem = QString(29, u'0') + u'g';
        r.erro = erros::ERROR_0019 + QStringLiteral(": ") + codigo;
        return r;
    }
    r.mensagem = codigo;

    // Ten characters from index 9 hold the box id, so "0000012345" there looks up pre-label 12345.
    // All zeros means no id.
    const QString idCaixa = codigo.mid(9, 10);
    if (idCaixa.isEmpty() || idCaixa == QLatin1String("0000000000")) {
        r.erro = erros::ERROR_0001;
        return r;
    }
    const std::optional<TPreEtiqueta> preEtiqueta = consultas.PreEtiquetaPorId(NumeroDecimal(idCaixa));
    if (!preEtiqueta) {
        r.erro = erros::ERROR_0004;
        return r;
    }
    r.estado.vLinhaProducao = preEtiqueta->id_linha_producao;
    // When the line is not found, the limit and the error-label setting keep their earlier values,
    // although vLinhaProducao has already changed.
    if (const std::optional<TLinhaAtiva> linha = VerificarLinha(consultas, r)) {
        r.estado.vLimite = linha->timeout_pesagem;
        r.estado.vImprimiEtiquetaErro = linha->imprime_etiqueta_erro;
    }
    // Weighing is requested only when the line check left no error.
    r.pesar = r.erro.isEmpty();
    return r;
}

TAquisicao AquisicaoMirel(const std::function<std::optional<QString>(qint16 slot)>& lerItem,
                          const std::function<void(const QString&)>& log, const TEstadoAquisicao& estado)
{
    TAquisicao r;
    r.estado = estado;
    log(QStringLiteral("Inicio GetValue(PLC)"));
    log(QStringLiteral("Info: Aguardando DSR = Valida DTR = 1 para inciar leitura da tag's \"GetValue myitemdata99\""));

    const std::optional<QString> lido = lerItem(99);
    // A failed read becomes an empty text, which is neither "0" nor "1", so the function returns
    // below with ERROR_9996 and no data tag is read.
    const QString dtr = lido.value_or(QString());
    if (!lido)
        r.erro = erros::ERROR_9996;
    log(QStringLiteral("Valor DTR(PLC) Dentro For: ") + dtr);
    log(QStringLiteral("Valor DTR(PLC): ") + dtr);

    if (dtr == QLatin1String("0")) {
        r.estado.vDTRAnterior = QStringLiteral("0");
        log(QStringLiteral("vDTRAnterior = 0"));
    }
    log(QStringLiteral("GetValue Posições 0 - 31"));
    if (dtr != QLatin1String("1"))
        return r;

    log(QStringLiteral("vDTRAnterior = 1"));
    for (qint16 slot = 0; slot < kTagsDados; ++slot) {
        const std::optional<QString> valor = lerItem(slot);
        std::optional<QChar> caractere;
        // An empty tag is not an error: it adds no character and the loop goes on with the next
        // slot.
        if (valor && !valor->isEmpty())
            caractere = CaractereDoCodigo(*valor);
        // Nothing read, or a text that is not a character code: the data tags
        // cannot be trusted; what was gathered so far is the message.
        if (!valor || (!valor->isEmpty() && !caractere)) {
            r.erro = erros::ERROR_9997;
            break;
        }
        if (caractere)
            r.mensagem += *caractere;
        log(QStringLiteral("\"GetValue myitemdata%1\" : valor retornado ").arg(slot) + *valor);
    }
    return r;
}

TAquisicao AquisicaoQuelmark(const QString& texto, const TEstadoAquisicao& estado,
                             const TConsultasAquisicao& consultas)
{
    TAquisicao r;
    r.estado = estado;
    if (texto.contains(QLatin1String("NO LEIDO")))
        r.erro = erros::ERROR_0023;
    r.mensagem = texto;
    // Stored even for a failed reading, so that TextoPendente does not offer the same text again.
    r.estado.vControleValor = texto;
    if (!r.erro.isEmpty())
        return r;

    const QString idAlfa = texto.mid(2, 7);
    QString peso = texto.mid(20, 5);
    // NumeroDecimal refuses ".", so the first one becomes ","; a second one would still make it
    // throw.
    if (const qsizetype ponto = peso.indexOf(u'.'); ponto >= 0)
        peso[ponto] = u',';
    // From the scale's unit to a thousandth of it: "1.250" becomes "1,250", then 1250. This runs
    // before the id is checked, so an unreadable weight throws even when the id is missing.
    const QString gramas = TextoDecimal(NumeroDecimal(peso) * 1000);

    if (idAlfa.isEmpty()) {
        r.erro = erros::ERROR_0001;
        return r;
    }
    const std::optional<TPreEtiqueta> preEtiqueta = consultas.PreEtiquetaPorIdAlfa(idAlfa);
    if (!preEtiqueta) {
        r.erro = erros::ERROR_0004;
        return r;
    }
    r.estado.vLinhaProducao = preEtiqueta->id_linha_producao;
    const std::optional<TLinhaAtiva> linha = VerificarLinha(consultas, r);
    if (!linha)
        return r;
    // Unlike AquisicaoLeitor, this leaves vLimite as it was.
    r.estado.vImprimiEtiquetaErro = linha->imprime_etiqueta_erro;

    // Rebuilds the reader's layout: 9 + 10 + 2 + 3 + 1 = 25 characters with the id at index 9,
    // then the weight. Number "000123", id "4567", "001" and 1250 give
    // "0000001230000004567R1001%1250g".
    r.mensagem = CompletarZerosEsquerda(QString::number(NumeroInteiro(texto.mid(10, 6))), 9)
                 + CompletarZerosEsquerda(preEtiqueta->id_pre_etiqueta, 10) + QStringLiteral("R1")
                 + texto.mid(16, 3) + u'%' + gramas + u'g';
    return r;
}

TAquisicao AquisicaoVeltrisca(const QString& texto, const TEstadoAquisicao& estado)
{
    TAquisicao r;
    r.estado = estado;
    r.mensagem = texto;
    // The text is taken unchecked; remembering it lets TextoPendente skip it next time.
    r.estado.vControleValor = texto;
    return r;
}

QString RespostaVeltriscaSucesso()
{
    return QStringLiteral("200: Transação OK");
}

QString RespostaVeltriscaErro(const QString& vERRO)
{
    return QStringLiteral("400: ") + vERRO;
}

QByteArray CodificarRespostaVeltrisca(const QString& resposta)
{
    // The controller reads 8-bit text; characters beyond Latin-1 become "?".
    return resposta.toLatin1();
}

QString SqlUltimoRegistroLinha()
{
    // The newest record is chosen among those of the line and those without a line, so a later
    // record without a line wins over the line's own. With no record at all the query returns no
    // row.
    return QStringLiteral(
        "select pa.string_plc, pa.mensagem_erro\n"
        "  from korva_pcp.producao_automatica pa\n"
        " where pa.id_producao_automatica =\n"
        "       (select max(x.id_producao_automatica)\n"
        "          from korva_pcp.producao_automatica x\n"
        "         where x.id_linha_producao = :id_linha_producao\n"
        "            or x.id_linha_producao is null)");
}

std::optional<TUltimoTexto> UltimoTextoDoRegistro(const QString& string_plc, const QString& mensagem_erro)
{
    // Trimmed like the text in TextoPendente, so that the two compare equal.
    const QString texto = string_plc.trimmed();
    if (texto.isEmpty())
        return std::nullopt;
    // resposta is left unset when the record has no error text, as there is then no answer to
    // repeat.
    TUltimoTexto ultimo;
    ultimo.texto = texto;
    // A registered box was answered with success; every other record of a
    // box (its error, or the failure that ended the run) with that text.
    if (mensagem_erro == QLatin1String("Gerado Lote Entrada"))
        ultimo.resposta = RespostaVeltriscaSucesso();
    else if (!mensagem_erro.isEmpty())
        ultimo.resposta = RespostaVeltriscaErro(mensagem_erro);
    return ultimo;
}
