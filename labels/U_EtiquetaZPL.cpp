/*
 * Prints labels from ZPL templates kept in the database. ParametrosCatalogo turns a request into
 * the named parameters that a layout's statement declares; ImprimirEtiquetaZPL picks the template
 * for the station's printer resolution, binds those parameters through ValorTipado and runs the
 * statement. Each row returned becomes one label: PreencherModelo puts the column values in the
 * template's placeholders, escaping what the printer would take for commands, and EnviarImpressora
 * sends the result. Problems travel as exceptions, so a normal return means that every row was
 * sent.
 */
#include "U_EtiquetaZPL.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QLocale>
#include <stdexcept>

#include "DateTimeValue.h"
#include "FormatoData.h"
#include "OracleSql.h"
#include "LeiturasEtiqueta.h"
#include "Query.h"
#include "SaidaImpressora.h"
#include "U_KORVA.h"

namespace {

// Unassigned, null and the empty string count as no value. Zero does not, nor does a text of
// blanks.
bool semValor(const QVariant& v)
{
    return !v.isValid() || v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isEmpty());
}

[[noreturn]] void falhar(const QString& mensagem) { throw std::runtime_error(mensagem.toStdString()); }

// Fifteen significant digits keep a large id out of exponent form: 1234567 stays "1234567", where
// the default six digits would give "1.23457e+06".
QString textoId(double id) { return QString::number(id, 'g', 15); }

// A column's value as a label prints it: dates in the short date format,
// numbers with the session's decimal separator.
QString TextoValorEtiqueta(const QVariant& valor)
{
    // A date-time loses its time of day here, and an invalid date prints as an empty text.
    switch (valor.typeId()) {
    case QMetaType::QDateTime:
    case QMetaType::QDate:
        return valor.toDate().isValid() ? DataParaTexto(valor.toDate()) : QString();
    case QMetaType::Double:
    case QMetaType::Float:
        return NumeroParaTexto(valor.toDouble());
    default:
        return VariantParaTexto(valor);
    }
}

} // namespace

// Each item gets its own allocation, so references handed out by Get or GetParam stay good while
// the list grows. Returns the new item's index.
int TParametrosEtiquetaList::Add(TParametrosEtiqueta item)
{
    m_itens.push_back(std::make_unique<TParametrosEtiqueta>(std::move(item)));
    return int(m_itens.size()) - 1;
}

// An index outside the list throws std::out_of_range; a negative one does too, since it becomes a
// huge size_t.
TParametrosEtiqueta& TParametrosEtiquetaList::Get(int indice) { return *m_itens.at(size_t(indice)); }

const TParametrosEtiqueta& TParametrosEtiquetaList::Get(int indice) const { return *m_itens.at(size_t(indice)); }

// Ignores case and returns the first match, so of two items with one name the later is never found
// here. Null means the name is not in the list; the pointer belongs to the list.
const TParametrosEtiqueta* TParametrosEtiquetaList::GetParam(const QString& nome) const
{
    const QString procurado = QLocale().toUpper(nome);
    for (const auto& item : m_itens)
        if (QLocale().toUpper(item->nome) == procurado)
            return item.get();
    return nullptr;
}

// Converts a value to the type its parameter declares. No value gives an unassigned QVariant
// whatever the type, even an unknown one; a value that does not convert throws
// std::invalid_argument, which ImprimirEtiquetaZPL turns into a message naming the parameter.
QVariant ValorTipado(const QVariant& valor, quint8 tipoDados)
{
    if (semValor(valor))
        return {};
    bool ok = true;
    QVariant convertido;
    switch (tipoDados) {
    case ftString:
        // Date-times take the program's own text form, because QVariant::toString would give the
        // ISO one.
        convertido = valor.typeId() == QMetaType::QDateTime ? VariantParaTexto(valor) : valor.toString();
        break;
    case ftInteger: {
        const double numero = valor.toDouble(&ok);
        ok = ok && numero >= -2147483648.0 && numero <= 2147483647.0;
        // The fraction is cut, not rounded: 12.9 becomes 12.
        convertido = qint32(numero);
        break;
    }
    case ftFloat:
        convertido = valor.toDouble(&ok);
        break;
    case ftDate:
    case ftDateTime: {
        QDateTime momento;
        if (valor.typeId() == QMetaType::QDateTime || valor.typeId() == QMetaType::QDate)
            momento = valor.toDateTime();
        else if (valor.typeId() == QMetaType::QString)
            momento = TextoParaDataHora(valor.toString());
        else {
            // Any other type is read as a count of days, the form in which TEtiqueta holds its
            // plain date fields.
            const double dias = valor.toDouble(&ok);
            if (ok)
                momento = platform::daysToDateTime(dias);
        }
        ok = ok && momento.isValid();
        // A pure date drops the time, so 1.5 days becomes midnight of 31 December 1899 instead of
        // noon.
        if (tipoDados == ftDate)
            momento = QDateTime(momento.date(), QTime(0, 0));
        convertido = momento;
        break;
    }
    default:
        ok = false;
    }
    if (!ok)
        throw std::invalid_argument("valor não convertido");
    return convertido;
}

// Builds the list from the names the statement declares, whatever their case or order. A declared
// name that has no entry below is left out silently; ImprimirEtiquetaZPL reports it when GetParam
// finds nothing.
TParametrosEtiquetaList ParametrosCatalogo(const TEtiqueta& e, const QStringList& declarados)
{
    QStringList nomes;
    // The entries below are in capitals and compared exactly, so the declared names are raised to
    // match.
    for (const QString& nome : declarados)
        nomes << nome.toUpper();
    TParametrosEtiquetaList lista;
    // Lookups run only when a declared name needs them, and once.
    QVariant maquina, empresaLinha;
    // Separate flags record that a lookup ran, since the value alone cannot tell "not read yet"
    // from an unassigned company code.
    bool maquinaLida = false, empresaLida = false;
    auto lerMaquina = [&] {
        if (!maquinaLida) {
            maquina = leituras_etiqueta::ParametrosDoTerminal(NomeEstacao());
            if (!maquina.isValid())
                maquina = ValorNulo();
            maquinaLida = true;
        }
        return maquina;
    };
    auto lerEmpresa = [&] {
        if (!empresaLida) {
            // The production line decides the company when there is one; the request's own code
            // serves only without a line.
            if (e.idLinhaProducao != 0) {
                empresaLinha = leituras_etiqueta::EmpresaDaLinha(e.idLinhaProducao);
                if (!empresaLinha.isValid())
                    empresaLinha = ValorNulo();
            } else {
                empresaLinha = e.codigoEmpresa;
            }
            empresaLida = true;
        }
        return empresaLinha;
    };
    // Takes a callable rather than a value, and calls it only for a declared name. That is what
    // keeps unneeded lookups from running.
    auto add = [&](const char* nome, quint8 tipo, const auto& valor) {
        if (nomes.contains(QLatin1String(nome)))
            lista.Add({QString::fromLatin1(nome), QVariant(valor()), tipo});
    };
    // Wraps a field already at hand as such a callable, holding a copy of it. A field that is
    // itself a QVariant passes through without being nested in another.
    auto v = [](const auto& x) { return [x] { return QVariant::fromValue(x); }; };
    add("ID_LOTE_ENTRADA", ftFloat, v(e.idLoteEntrada));
    add("NUMERO_CAIXA", ftString, v(e.numeroCaixa));
    add("ID_IDIOMA", ftFloat, v(e.idIdioma));
    add("MAQUINA", ftString, lerMaquina);
    add("DATA_IMPRESSA", ftDateTime, v(e.dataImpressa));
    add("DATA_PRODUCAO", ftDateTime, v(e.dataProducao));
    add("DATA", ftDateTime, v(e.dataProducao));
    add("PESO", ftFloat, v(e.pesoLiquido));
    add("NUMERO_LOTE", ftFloat, v(e.numeroLote));
    // A box without an expiry date prints none, not day 0 (30/12/1899).
    add("DATA_VALIDADE", ftDateTime, [&] { return e.dataValidade != 0 ? QVariant(e.dataValidade) : ValorNulo(); });
    add("QUANTIDADE", ftFloat, v(e.qtdPC));
    add("CODIGO_PRODUTO", ftString, v(e.codigoProduto));
    add("TARA_CAIXA", ftFloat, v(e.taraCaixa));
    add("TARA_EMBALAGEM", ftFloat, v(e.taraEmbalagem));
    add("PESO_BRUTO", ftFloat, v(e.pesoBruto));
    add("PESO_LIQUIDO", ftFloat, v(e.pesoLiquido));
    add("SEQUENCIAL_PRODUTO", ftFloat, v(e.sequencialProduto));
    // Both company names share lerEmpresa, so a statement that declares the two still causes one
    // lookup.
    add("CODIGO_EMPRESA", ftFloat, lerEmpresa);
    add("EMPRESA", ftFloat, lerEmpresa);
    add("CLIENTE", ftFloat, v(e.codigoCliente));
    add("CODIGO_FABRICA", ftString, v(e.codigoFabricaCodBar));
    add("PRODUTO_SIMILAR", ftString, v(e.codigoProdutoSimilar));
    add("SEQUENCIAL_PRODUTO_SIMILAR", ftFloat, v(e.sequencialProdutoSimilar));
    add("ID_CARCACA_PESAGEM", ftFloat, v(e.idCarcacaPesagem));
    add("CRACHA", ftString, v(e.cracha));
    add("DATA_ABATE", ftDateTime, v(e.dataAbate));
    add("EMPRESA_CONECTADA", ftFloat, [] { return leituras_etiqueta::EmpresaConectada(); });
    add("ID_PALLET", ftFloat, v(e.idPallet));
    add("ID_GANCHEIRA", ftFloat, v(e.idGancheira));
    add("BANDA", ftInteger, v(e.banda));
    add("RASTREABILIDADE", ftString, v(e.rastreabilidade));
    add("ID_TABELA_PCP", ftFloat, v(e.idTabelaPcp));
    add("ID_ITEM_TABELA_PCP", ftFloat, v(e.idItemTabelaPcp));
    return lista;
}

namespace {

// Where a value lands in a ZPL label, and how it must be written there to
// print as text: in a field's data (after its ^FD) a "^" or "~" would start a
// printer command. Such a value is written with the field's hexadecimal
// escapes (^FH): the field's own indicator when it has ^FH, else an ^FH is
// added before its ^FD, with an indicator that its data does not hold yet.
// Values without "^" or "~" in fields without ^FH stay as they are.
class ValorZpl {
public:
    // `antes`: the label filled so far, up to the value; `depois`: the
    // template after it.
    static QString escrever(QString& antes, QStringView depois, const QString& valor)
    {
        const bool comando = valor.contains(u'^') || valor.contains(u'~');
        // Both searches run backwards from the end of the text, finding the last field data opened
        // and the last field closed before the value.
        const qsizetype fd = antes.lastIndexOf(QLatin1String("^FD"), -1, Qt::CaseInsensitive);
        const qsizetype fs = antes.lastIndexOf(QLatin1String("^FS"), -1, Qt::CaseInsensitive);
        // The value lies inside field data only if the last ^FD comes after the last ^FS.
        if (fd < 0 || fd < fs) {
            // Outside field data (a command's parameter): no escape exists there.
            if (!comando || !antes.contains(QLatin1String("^XA"), Qt::CaseInsensitive))
                return valor;
            // Inside a label the two command characters are dropped, so "A^B" is written as "AB".
            return QString(valor).remove(u'^').remove(u'~');
        }
        // An ^FH counts only when it comes after the last ^FS; an earlier one belongs to a field
        // already closed.
        const qsizetype fh = antes.lastIndexOf(QLatin1String("^FH"), fd, Qt::CaseInsensitive);
        if (fh >= 0 && fh > fs) {
            // The character right after ^FH is the indicator, and when ^FD or another command
            // follows at once it is the underscore. With "^FH\^FD" the backslash serves.
            const QChar proximo = fh + 3 < fd ? antes.at(fh + 3) : QChar(u'^');
            return escapar(valor, proximo == u'^' || proximo == u'~' ? QChar(u'_') : proximo);
        }
        if (!comando)
            return valor;
        const qsizetype fimCampo = depois.indexOf(QLatin1String("^FS"), 0, Qt::CaseInsensitive);
        // Gathers the field's data on both sides of the value, and the value too, because a new
        // indicator must not already occur in any of them: the printer would read it there as an
        // escape. Placeholders still to be filled count as well, so "<<ID_LOTE>>" later in the
        // field rules out the underscore.
        const QString dados = antes.mid(fd) + depois.left(fimCampo < 0 ? depois.size() : fimCampo).toString() + valor;
        for (const char indicador : {'_', '`', '|', '#', '@', '$', '%', '&', '*', '+', '='}) {
            if (dados.contains(QLatin1Char(indicador)))
                continue;
            // Changes the text before the value, not the value itself: "^FD" with "A^B" becomes
            // "^FH_^FDA_5EB". A later value in this field finds this ^FH and is escaped with the
            // same indicator.
            antes.insert(fd, QStringLiteral("^FH") + QLatin1Char(indicador));
            return escapar(valor, QLatin1Char(indicador));
        }
        // All eleven candidates occur in the field, so the command characters are dropped instead.
        return QString(valor).remove(u'^').remove(u'~');
    }

private:
    // The indicator itself is escaped along with the command characters, or a plain one in the
    // value would be read as the start of an escape. With "_" as indicator, "A_B" becomes "A_5FB"
    // and "~" becomes "_7E".
    static QString escapar(const QString& valor, QChar indicador)
    {
        QString escrito;
        escrito.reserve(valor.size());
        for (const QChar c : valor) {
            if (c == indicador || c == u'^' || c == u'~')
                escrito += indicador + QStringLiteral("%1").arg(c.unicode(), 2, 16, QLatin1Char('0')).toUpper();
            else
                escrito += c;
        }
        return escrito;
    }
};

// Fills one placeholder: when `marcador` (which begins with "<") stands in
// the text written exactly so at least once, every occurrence ignoring case is
// replaced, left to right and without overlaps, as QString::replace with
// Qt::CaseInsensitive finds them. Only the places where a "<" stands are
// compared: a whole-text search per placeholder (one exact, one ignoring case)
// made filling a 2 KB template with 20 columns cost about 0.3 ms.
template <typename Valor>
void PreencherMarcador(QString& modelo, const QString& marcador, Valor valor)
{
    // A view into modelo, so modelo must stay untouched until the last piece has been copied out
    // of it.
    const QStringView texto(modelo);
    QList<qsizetype> posicoes;
    bool exato = false;
    qsizetype livre = 0;   // where the next occurrence may begin
    for (qsizetype p = texto.indexOf(u'<'); p >= 0 && p + marcador.size() <= texto.size(); p = texto.indexOf(u'<', p + 1)) {
        const QStringView aqui = texto.mid(p, marcador.size());
        if (aqui.compare(marcador, Qt::CaseInsensitive) != 0)
            continue;
        // One exact spelling unlocks the rest: "<<peso>>" alone stays as it is for column PESO,
        // but is filled too when "<<PESO>>" also stands in the template.
        exato = exato || aqui == marcador;
        if (p >= livre) {
            posicoes << p;
            livre = p + marcador.size();
        }
    }
    if (!exato)
        return;
    // Asked for only now, so a conversion such as the UNICODE one runs only when its placeholder
    // is present.
    const QString substituto = valor();
    QString resultado;
    resultado.reserve(modelo.size() + posicoes.size() * (substituto.size() - marcador.size()));
    qsizetype copiado = 0;
    for (const qsizetype p : posicoes) {
        resultado += texto.mid(copiado, p - copiado);
        copiado = p + marcador.size();
        // Must finish before the value is appended, since escrever may insert an ^FH into
        // resultado. The positions refer to the original text, so that insertion does not shift
        // them.
        const QString escrito = ValorZpl::escrever(resultado, texto.mid(copiado), substituto);
        resultado += escrito;
    }
    resultado += texto.mid(copiado);
    modelo = std::move(resultado);
}

} // namespace

// Fills the columns one after another, each in its plain and its UNICODE form. Placeholders that
// match no column remain in the text.
QString PreencherModelo(QString modelo, const QStringList& colunas, const QStringList& valores)
{
    for (qsizetype c = 0; c < colunas.size(); ++c) {
        // A list of values shorter than the columns yields empty texts instead of an access past
        // its end.
        const QString valor = valores.value(c);
        const QString marcador = QStringLiteral("<<") + colunas[c] + QStringLiteral(">>");
        PreencherMarcador(modelo, marcador, [&valor] { return valor; });
        // The plain placeholder cannot match this one, as the column's name does not directly
        // follow "<<" here.
        const QString marcadorUnicode = QStringLiteral("<<UNICODE ") + colunas[c] + QStringLiteral(">>");
        PreencherMarcador(modelo, marcadorUnicode, [&valor] { return HexParaTexto(valor.toLatin1()); });
    }
    return modelo;
}

// Checks the layout, its template and its parameters before anything is sent, and throws with the
// operator's message on the first problem. It never returns false.
bool ImprimirEtiquetaZPL(const TParametrosEtiquetaList& parametros, const QString& porta, double idLayout,
                         const QString& nomeBanco)
{
    const QString id = textoId(idLayout);

    // The terminal's printer and the layout are read once per connection
    // (LeiturasEtiqueta.h), not once per label.
    platform::Query resolucao(nomeBanco);
    resolucao.setSql(QStringLiteral("SELECT RESOLUCAO_IMPRESSORA_ZEBRA FROM KORVA_PCP.PARAMETRO_BALANCA"
                                    " WHERE CODIGO_EMPRESA = :codigo_empresa AND ESTACAO = :estacao"));
    resolucao.bind(QStringLiteral("codigo_empresa"), leituras_etiqueta::EmpresaConectada(nomeBanco).toInt());
    resolucao.bind(QStringLiteral("estacao"), NomeEstacao());
    resolucao.keepRowsForConnection();
    resolucao.open();
    // A station without a row in PARAMETRO_BALANCA is treated as code 1, the 203 dpi template.
    const QString codigo = resolucao.isEmpty() ? QStringLiteral("1") : resolucao.field(0).asString();

    platform::Query layout(nomeBanco);
    layout.setSql(QStringLiteral("SELECT SQL, LAYOUT_ETIQUETA, LAYOUT_ETIQUETA_300dpi, LAYOUT_ETIQUETA_600dpi"
                                 " FROM KORVA_VEN.LAYOUT_EXP WHERE ID_LAYOUT_EXP = :ID_LAYOUT_EXP AND NOVO_LAYOUT = 1"));
    layout.bind(QStringLiteral("ID_LAYOUT_EXP"), idLayout);
    layout.keepRowsForConnection();
    layout.open();
    if (layout.isEmpty())
        falhar(QCoreApplication::translate("Etiqueta", "Layout Etiqueta (%1) não localizado. Por favor verifique.").arg(id));
    const QString sql = layout.fieldByName(QStringLiteral("SQL")).asString();
    if (sql.trimmed().isEmpty())
        falhar(QCoreApplication::translate("Etiqueta", "O campo Comando SQL do Layout Etiqueta (%1) está vazio. Por favor verifique.").arg(id));
    // Ties each resolution code to the column holding its template and to the dpi figure shown in
    // the error message.
    static const struct {
        const char* codigo;
        const char* coluna;
        const char* dpi;
    } kResolucoes[] = {{"1", "LAYOUT_ETIQUETA", "203"},
                       {"2", "LAYOUT_ETIQUETA_300DPI", "300"},
                       {"3", "LAYOUT_ETIQUETA_600DPI", "600"}};
    QString modelo;
    // An unknown code does not fail at once: it is reported after the statement has run, and only
    // if that returned rows.
    bool resolucaoConhecida = false;
    for (const auto& r : kResolucoes) {
        if (codigo != QLatin1String(r.codigo))
            continue;
        resolucaoConhecida = true;
        modelo = layout.fieldByName(QLatin1String(r.coluna)).asString();
        if (modelo.trimmed().isEmpty())
            falhar(QCoreApplication::translate("Etiqueta", "O campo Código ZPL %1 dpi do Layout Etiqueta (%2) está vazio. Por favor verifique.")
                       .arg(QLatin1String(r.dpi), id));
    }

    platform::Query dados(nomeBanco);
    dados.setSql(sql);
    // The layout's own statement says which parameters it needs, so a new layout works without
    // changes here as long as its names are in the list.
    const QStringList nomes = platform::bindNames(dados.sql());
    for (const QString& nome : nomes)
        if (!parametros.GetParam(nome))
            falhar(QCoreApplication::translate("Etiqueta", "Parâmetro (%1) informado no SQL do Layout de Etiqueta (%2) não previsto na Rotina de "
                                                     "Impressão")
                       .arg(nome, id));
    // Runs after every name has been found in the list, so GetParam cannot return null here.
    for (const QString& nome : nomes) {
        const TParametrosEtiqueta* p = parametros.GetParam(nome);
        try {
            dados.bind(nome, ValorTipado(p->valor, p->tipoDados));
        } catch (const std::invalid_argument&) {
            falhar(QCoreApplication::translate("Etiqueta", "Atenção Problemas no parâmetro %1 com valor %2 e tipo de dados %3")
                       .arg(nome, VariantParaTexto(p->valor), QString::number(p->tipoDados)));
        }
    }
    dados.open();
    // A resolution without a template, or a statement without rows, prints
    // nothing: the label does not count as printed.
    if (dados.isEmpty())
        falhar(QCoreApplication::translate("Etiqueta", "Nenhum registro retornado pelo SQL do Layout Etiqueta (%1). Etiqueta não impressa.")
                   .arg(id));
    if (!resolucaoConhecida)
        falhar(QCoreApplication::translate("Etiqueta", "Resolução de impressora (%1) sem Código ZPL no Layout Etiqueta (%2). Etiqueta não "
                                                 "impressa.")
                   .arg(codigo, id));
    // One label per row, sent as it is composed. If the third send fails, the exception leaves
    // with two labels already handed over.
    for (dados.first(); !dados.eof(); dados.next()) {
        QStringList valores;
        for (int c = 0; c < dados.fieldNames().size(); ++c)
            valores << TextoValorEtiqueta(dados.field(c).value());
        EnviarImpressora(PreencherModelo(modelo, dados.fieldNames(), valores), porta);
        // Reached only after the send succeeded, so a layout whose label failed is not marked for
        // that row.
        SetarDataUtilizacaoLayout(nomeBanco, idLayout);
    }
    return true;
}
