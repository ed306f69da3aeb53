/*
 * Turns a label request into compact JSON and back. Four macro lists name the fields by kind, and
 * both directions expand the same lists, so a field is written and read under its own member name.
 * Writing records only what differs from a new TEtiqueta; reading starts from a new TEtiqueta and
 * sets only the names it finds. Unreadable text, whole numbers out of range and variants that do
 * not convert end in std::runtime_error.
 */
#include "PedidoEtiqueta.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaType>
#include <limits>
#include <stdexcept>
#include <type_traits>

// The request's value fields, by kind.
#define CAMPOS_LOGICOS(X)                                                                                            \
    X(geraLoteEntrada) X(geraProducaoAutomatica) X(validaTesteira) X(seta2ViaImpressa) X(validaPcPrdRastreabilidade) \
    X(atualizaPrateleira) X(usaSpoolImpressora) X(imprimeTesteira) X(utilizaRendimento) X(OrdemProducaoGenerica)     \
    X(retornoValidacaoTesteira) X(validaQtdMinima) X(validaQtdMaxima) X(validaPesoMinimoMaximo) X(ImprimePallet)     \
    X(validaTara) X(validaPeso) X(validarDataValidade) X(validaIdiomaProduto) X(imprimeCodigoFabricaCodBar)          \
    X(utilizaProcessoProducao) X(etiquetaInterna) X(atualizarQuantidadeEtiquetasInternasImpressas)                   \
    X(setaImpressaoClassificacaoFinalRastreabilidade)

// The list a field stands in decides its JSON form and how it is read back. A request field that
// is in none of the lists is not carried: it comes back with its default.
#define CAMPOS_NUMERICOS(X)                                                                                          \
    X(iteracaoEtiquetas) X(qtdEtiquetas) X(qtdPcMinima) X(qtdPcMaxima) X(pesoMinimo) X(pesoMaximo)                  \
    X(PreEtiquetaID) X(PreEtiquetaQtdePecas) X(sequencialProduto) X(qtdPC) X(tara) X(taraEmbalagem) X(taraCaixa)    \
    X(pesoLiquido) X(pesoBruto) X(dataProducao) X(dataImpressa) X(dataValidade) X(producao) X(reimpressao)          \
    X(reprocessamento) X(reclassificacao) X(tipoMovimento) X(numeroLote) X(idParametroLote) X(banda)               \
    X(idLinhaProducao) X(idLayoutImpressao) X(idLayoutImpressaoSecundaria) X(atualizaLoteAbate) X(pesoPadraoReal)  \
    X(idProcesso) X(qtdeVara) X(idRecipienteIndustrial) X(taraTotalVara) X(pesoRecipiente)

// Renaming a member changes its JSON key, so a text stored under the old name would no longer set
// that field.
#define CAMPOS_TEXTO(X)                                                                                              \
    X(PreEtiquetasLeitura) X(origemProcessoLinha) X(operacaoProcessoTela) X(codigoProduto) X(unidadeMedidaProduto) \
    X(tipoPrateleira) X(portaImpressora) X(especieMovimento) X(numeroCaixa) X(codigoSif) X(cracha)                 \
    X(codigoFabricaCodBar) X(sqlFixaImpressao) X(nomeTerminal) X(agruparProcesso) X(rastreabilidade)               \
    X(dataBaseName) X(codigoBarrasEtiquetaInterna)

#define CAMPOS_VARIANTES(X)                                                                                          \
    X(idMotivoSegundaVia) X(idLoteEntradaGerado) X(dataAbate) X(dataCongelamento) X(sexo) X(idLocalProducao)       \
    X(tipoEmbalagem) X(idOrdemVenda) X(idTabelaPcp) X(idItemTabelaPcp) X(idLoteAnteriorRep) X(idCarcacaPesagem)    \
    X(idLoteEntrada) X(codigoEmpresa) X(idIdioma) X(codigoCliente) X(codigoProdutoSimilar)                         \
    X(sequencialProdutoSimilar) X(idPallet) X(idGancheira) X(idRecepcaoOrigem) X(idRastreioOrigem)

namespace {

// A given value: [type name, value]; a null: [type name] ("nullptr_t" for
// the request's own null).
QJsonValue variante(const QVariant& valor)
{
    // The type is stored by name so that deVariante can rebuild a variant of the same kind, which
    // a bare JSON value could not tell.
    const QString tipo = QString::fromLatin1(valor.metaType().name());
    // Tested before the switch, because a typed null would otherwise be written as a value such as
    // 0. A null double becomes ["double"], while 2.5 becomes ["double",2.5].
    if (valor.isNull() || valor.typeId() == QMetaType::Nullptr)
        return QJsonArray{tipo};
    switch (valor.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return QJsonArray{tipo, valor.toDouble()};
    case QMetaType::Bool:
        return QJsonArray{tipo, valor.toBool()};
    case QMetaType::QDateTime:
        // Keeps the milliseconds; deVariante must parse with this same format.
        return QJsonArray{tipo, valor.toDateTime().toString(Qt::ISODateWithMs)};
    default:
        // Whole numbers as text: a double would round those past 2^53.
        return QJsonArray{tipo, valor.toString()};
    }
}

QVariant deVariante(const QJsonValue& json, const char* campo)
{
    // Something other than an array gives an empty one here. Its first element then reads as an
    // empty type name, which the check below refuses together with unknown types.
    const QJsonArray a = json.toArray();
    const QMetaType tipo = QMetaType::fromName(a.at(0).toString().toLatin1());
    if (a.isEmpty() || !tipo.isValid())
        throw std::runtime_error(std::string("pedido de etiqueta: valor ilegível em ") + campo);
    if (tipo.id() == QMetaType::Nullptr)
        return ValorNulo();
    // A type name without a value is a null of that type, the counterpart of the one-element array
    // variante writes.
    if (a.size() < 2)
        return QVariant(tipo);
    // Parsed explicitly with the format used for writing, instead of going through the general
    // conversion below.
    if (tipo.id() == QMetaType::QDateTime)
        return QDateTime::fromString(a.at(1).toString(), Qt::ISODateWithMs);
    // JSON gives back only its own kinds, so the value is converted to the stored type:
    // ["int","42"] starts as a string and ends as the int 42. A text that does not convert throws
    // with the field's name.
    QVariant valor = a.at(1).toVariant();
    if (!valor.convert(tipo))
        throw std::runtime_error(std::string("pedido de etiqueta: valor ilegível em ") + campo);
    return valor;
}

// A number of the field's type; a whole-number field refuses what it cannot hold.
template <typename T>
T numero(const QJsonValue& json, const char* campo)
{
    const double valor = json.toDouble();
    if constexpr (std::is_integral_v<T>) {
        // The range is tested before the cast, since casting a double that does not fit an integer
        // type is undefined. For a 32-bit int, 2147483647 passes and 2147483648 throws. A fraction
        // is not refused: the cast cuts 2.7 to 2.
        if (!(valor >= double(std::numeric_limits<T>::min()) && valor <= double(std::numeric_limits<T>::max())))
            throw std::runtime_error(std::string("pedido de etiqueta: número fora do intervalo em ") + campo);
    }
    return static_cast<T>(valor);
}

bool iguais(const QVariant& a, const QVariant& b)
{
    // QVariant's own == converts between numeric types, so int 1 equals double 1.0. Comparing
    // validity, nullness and type as well makes such a difference count, and the field is written
    // with its exact kind.
    return a.isValid() == b.isValid() && a.isNull() == b.isNull() && a.metaType() == b.metaType() && a == b;
}

} // namespace

QByteArray PedidoParaTexto(const TEtiqueta& e)
{
    // The yardstick for what is left out. PedidoDoTexto fills the gaps from its own new TEtiqueta,
    // so changing a default in that type also changes what already stored texts mean.
    const TEtiqueta novo;
    QJsonObject o;
#define GRAVAR_SIMPLES(campo)                                                                                        \
    if (e.campo != novo.campo)                                                                                      \
        o.insert(QStringLiteral(#campo), e.campo);
// Variants go through iguais instead of !=, so that a null or a change of type is not lost as
// equal.
#define GRAVAR_VARIANTE(campo)                                                                                       \
    if (!iguais(e.campo, novo.campo))                                                                               \
        o.insert(QStringLiteral(#campo), variante(e.campo));
    // Each list is expanded with the macro for its kind; the names are undefined afterwards
    // because they serve only this function.
    CAMPOS_LOGICOS(GRAVAR_SIMPLES)
    CAMPOS_NUMERICOS(GRAVAR_SIMPLES)
    CAMPOS_TEXTO(GRAVAR_SIMPLES)
    CAMPOS_VARIANTES(GRAVAR_VARIANTE)
#undef GRAVAR_SIMPLES
#undef GRAVAR_VARIANTE
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

TEtiqueta PedidoDoTexto(const QByteArray& texto)
{
    QJsonParseError erro;
    const QJsonDocument documento = QJsonDocument::fromJson(texto, &erro);
    // Valid JSON whose top level is not an object is refused too, since fields are looked up by
    // name.
    if (erro.error != QJsonParseError::NoError || !documento.isObject())
        throw std::runtime_error("pedido de etiqueta ilegível: " + erro.errorString().toStdString());
    const QJsonObject o = documento.object();
    // Starts with the defaults, so an absent name needs no handling. Names in the text that no
    // list holds are ignored.
    TEtiqueta e;
#define LER_LOGICO(campo)                                                                                            \
    if (o.contains(QLatin1String(#campo)))                                                                          \
        e.campo = o.value(QLatin1String(#campo)).toBool();
// decltype gives numero the member's own type, so whole-number fields get the range check and
// floating-point ones do not.
#define LER_NUMERO(campo)                                                                                            \
    if (o.contains(QLatin1String(#campo)))                                                                          \
        e.campo = numero<decltype(e.campo)>(o.value(QLatin1String(#campo)), #campo);
#define LER_TEXTO(campo)                                                                                             \
    if (o.contains(QLatin1String(#campo)))                                                                          \
        e.campo = o.value(QLatin1String(#campo)).toString();
#define LER_VARIANTE(campo)                                                                                          \
    if (o.contains(QLatin1String(#campo)))                                                                          \
        e.campo = deVariante(o.value(QLatin1String(#campo)), #campo);
    CAMPOS_LOGICOS(LER_LOGICO)
    CAMPOS_NUMERICOS(LER_NUMERO)
    CAMPOS_TEXTO(LER_TEXTO)
    CAMPOS_VARIANTES(LER_VARIANTE)
#undef LER_LOGICO
#undef LER_NUMERO
#undef LER_TEXTO
#undef LER_VARIANTE
    return e;
}
