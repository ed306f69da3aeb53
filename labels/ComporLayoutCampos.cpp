// Field layouts: the layout's records and fields become one statement over
// its data statement, written as the lines of a label file (or sent at once
// when a field holds unicode text).
#include "U_GeraEtiquetaProducao.h"

#include <QCoreApplication>

#include <QDateTime>
#include <QFile>
#include <stdexcept>

#include "FormatoData.h"
#include "LayoutCampos.h"
#include "OracleSql.h"
#include "PastaPrivada.h"
#include "Query.h"
#include "SaidaImpressora.h"
#include "U_EtiquetaZPL.h"
#include "U_KORVA.h"

namespace {

// Inside ComporLayoutCampos, the text thrown here ends up in the operator's message, through the
// catch that closes its try block.
[[noreturn]] void falhar(const QString& mensagem) { throw std::runtime_error(mensagem.toStdString()); }


// The label files' folder, inside the station's own folder; empty when
// either is refused.
QString pastaEtiquetas()
{
    const QString privada = PastaPrivadaEstacao();
    if (privada.isEmpty())
        return {};
    // The name is appended directly, so the private folder's path has to end with a slash.
    const QString pasta = privada + QStringLiteral("KORVA/");
    return GarantirPastaPrivada(pasta) ? pasta : QString();
}

// Creates the label file exclusively, never through a link nor over another
// file: a name already taken (another print of the same box) moves on to
// time-stamped names, 11 of them at most. The file stays open, to be written
// and read back through this handle and never reopened by name.
void criarArquivoEtiqueta(QFile& arquivo, const QString& numeroCaixa)
{
    const QString pasta = pastaEtiquetas();
    if (pasta.isEmpty())
        falhar(QCoreApplication::translate("Etiqueta", "A pasta das etiquetas foi recusada"));
    auto criar = [&arquivo](const QString& nome) {
        arquivo.setFileName(nome);
        return arquivo.open(QIODevice::ReadWrite | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    };
    const QString base = pasta + NomeArquivoEtiqueta(numeroCaixa);
    if (criar(base))
        return;
    for (int tentativa = 0; tentativa < 11; ++tentativa)
        if (criar(base + QDateTime::currentDateTime().toString(QStringLiteral("ddMMyy_HH_mm_ss"))))
            return;
    falhar(QStringLiteral("Operation aborted"));
}

// Called twice for a label with the same parameters: for the data statement, and for the composed
// one that is built over it. A value that does not fit its type is reported with the parameter's
// name, value and type code, which the original exception need not carry.
void vincular(platform::Query& consulta, const TParametrosEtiquetaList& parametros)
{
    for (int i = 0; i < parametros.Count(); ++i) {
        const TParametrosEtiqueta& p = parametros.Get(i);
        try {
            consulta.bind(p.nome, ValorTipado(p.valor, p.tipoDados));
        } catch (const std::invalid_argument&) {
            falhar(QCoreApplication::translate("Etiqueta", "Atenção Problemas no parâmetro %1 com valor %2 e tipo de dados %3")
                       .arg(p.nome, VariantParaTexto(p.valor), QString::number(p.tipoDados)));
        }
    }
}

} // namespace

// Turns the current row of the field query into one SQL expression. It needs `dados` already open,
// because V and U fields name one of its columns. It also has a side effect: a single U field sets
// Impressaodll, which sends the whole label straight to the printer instead of through the file.
QString TGeraEtiquetaTesteira::MontarExpressaoCampo(const platform::Query& campo, const platform::Query& dados)
{
    TCampoLayout c;
    c.ordemRegistro = campo.fieldByName(QStringLiteral("ordem_registro")).asInteger();
    c.tipo = campo.fieldByName(QStringLiteral("TIPO")).asString();
    c.formato = campo.fieldByName(QStringLiteral("FORMATO")).asString();
    c.tamanho = qint64(campo.fieldByName(QStringLiteral("TAMANHO")).asFloat());
    c.conteudo = campo.fieldByName(QStringLiteral("CONTEUDO")).asString();
    c.eliminaEspacoVazio = campo.fieldByName(QStringLiteral("ELIMINA_ESPACO_VAZIO")).asInteger();
    c.fixo = campo.fieldByName(QStringLiteral("FIXO")).asInteger();
    if (c.tipo == u"U")
        Impressaodll = true;
    TipoColunaCampo tipo = TipoColunaCampo::Outro;
    if (c.tipo == u"V" || c.tipo == u"U") {
        // The name stands between double quotes: it must match exactly.
        const qsizetype coluna = dados.fieldNames().indexOf(c.conteudo);
        if (coluna < 0)
            falhar(QCoreApplication::translate("Etiqueta", "Campo '%1' não encontrado").arg(c.conteudo));
        // The column is classified by its values in all the rows fetched, not just the first.
        QList<QVariant> valores;
        for (const QVariantList& linha : dados.rows())
            valores << linha.value(coluna);
        tipo = ClassificarColuna(valores);
    }
    return ::MontarExpressaoCampo(c, tipo);
}

// Runs the layout's data statement, turns the fields into expressions over it, runs the resulting
// statement and prints its rows. Errors inside the try block are shown to the operator and give
// false. True means that the direct send did not throw, or that the file printing function
// returned 0.
bool TGeraEtiquetaTesteira::ComporLayoutCampos(const platform::Query& layout)
{
    const double idLayout = layout.fieldByName(QStringLiteral("ID_LAYOUT_EXP")).asFloat();
    // Fifteen significant digits keep the identifier readable: 1234567 stays as it is, where the
    // default six would give 1.23457e+06.
    const QString id = QString::number(idLayout, 'g', 15);
    const QString sqlDados = layout.fieldByName(QStringLiteral("SQL")).asString();
    bool impressa = false;
    QFile arquivo;
    bool modoArquivo = false;
    // Cleans up on every way out. It is declared after `arquivo`, so it is destroyed first, while
    // the file object still exists. Resetting Impressaodll matters because the flag is a member:
    // left set, it would send the next label directly even without U fields.
    struct Limpeza {
        TGeraEtiquetaTesteira* gerador;
        QFile* arquivo;
        ~Limpeza()
        {
            // Only a file this generator created (and so holds open) is removed.
            if (arquivo->isOpen())
                arquivo->remove();
            gerador->Impressaodll = false;
        }
    } limpeza{this, &arquivo};

    try {
        // Created before any query, so a refused folder ends the job before the database is asked
        // for anything. A label sent directly leaves this file unused, and `limpeza` removes it.
        criarArquivoEtiqueta(arquivo, etiqueta.numeroCaixa);
        // A null ATIVO counts as active; only a stored zero stops the label.
        if (layout.fieldByName(QStringLiteral("ATIVO")).asInteger() == 0 && !layout.fieldByName(QStringLiteral("ATIVO")).isNull()) {
            Avisar(QCoreApplication::translate("Etiqueta", "O Layout Informado(") + id + QCoreApplication::translate("Etiqueta", ") encontra-se inativo! Por favor, verifique!"), 20);
            falhar(QStringLiteral("Operation aborted"));
        }

        platform::Query dados(dataBaseNameThread);
        dados.setSql(sqlDados);
        // The bind names found in the data statement decide which parameters are prepared.
        const TParametrosEtiquetaList parametros = ParametrosLayoutCampos(etiqueta, platform::bindNames(dados.sql()));
        vincular(dados, parametros);
        // Opened for its own sake as well: MontarExpressaoCampo looks up column names and values
        // in this result.
        dados.open();

        platform::Query campos(dataBaseNameThread);
        // The ORDER BY fixes the label's layout, since the expressions are collected in this
        // order, record by record and field by field within each.
        campos.setSql(QStringLiteral(
            "SELECT R.ORDEM AS ORDEM_REGISTRO, L.ID_LAYOUT_EXP_CAMPO, L.ID_LAYOUT_EXP_REGISTRO, L.ORDEM, L.TIPO,"
            " L.FORMATO, L.TAMANHO, L.CONTEUDO, L.NOME, L.ELIMINA_ESPACO_VAZIO, R.FIXO"
            " FROM KORVA_VEN.LAYOUT_EXP_CAMPO L JOIN KORVA_VEN.LAYOUT_EXP_REGISTRO R"
            " ON R.ID_LAYOUT_EXP_REGISTRO = L.ID_LAYOUT_EXP_REGISTRO"
            " WHERE R.ID_LAYOUT_EXP = :id_layout_exp ORDER BY R.ORDEM, L.ORDEM"));
        campos.bind(QStringLiteral("id_layout_exp"), idLayout);
        campos.open();
        QStringList expressoes;
        for (campos.first(); !campos.eof(); campos.next())
            expressoes << MontarExpressaoCampo(campos, dados);

        platform::Query etiquetaSql(dataBaseNameThread);
        etiquetaSql.setSql(MontarComandoLayout(expressoes, sqlDados));
        // The composed statement is built from sqlDados too, so it needs the same values bound
        // again.
        vincular(etiquetaSql, parametros);
        etiquetaSql.open();

        // No row means nothing to print. The message lists each bind with its value, so the
        // operator can see what was searched for; both flags stay false and the method returns
        // false.
        if (etiquetaSql.isEmpty()) {
            QString lista;
            const QStringList nomes = platform::bindNames(dados.sql());
            for (const QString& nome : nomes)
                lista += nome + QStringLiteral(" = ") + VariantParaTexto(dados.boundValue(nome)) + u'\r';
            Avisar(QCoreApplication::translate("Etiqueta", "Etiqueta não impressa, faça a pesagem novamente.Layout (%1) ! Parametros: %2"
                                                     "Total parametros: %3")
                       .arg(id, lista, QString::number(nomes.size())),
                   20);
        } else if (Impressaodll) {
            // All rows and columns are joined into one text with no separator added. Columns with
            // UNICODE in their name carry hexadecimal, decoded before joining; the others go in as
            // they are.
            QString texto;
            for (etiquetaSql.first(); !etiquetaSql.eof(); etiquetaSql.next())
                for (int c = 0; c < etiquetaSql.fieldNames().size(); ++c) {
                    const QString valor = etiquetaSql.field(c).asString();
                    texto += etiquetaSql.fieldNames()[c].contains(QStringLiteral("UNICODE"))
                                 ? HexParaTexto(valor.toLatin1())
                                 : valor;
                }
            // Caught here so that a printer failure shows its own text, without the layout error
            // message of the outer catch.
            try {
                EnviarImpressora(texto, etiqueta.portaImpressora);
                impressa = true;
            } catch (const std::exception& erro) {
                Avisar(TextoDoErro(erro), 20);
            }
        } else {
            for (etiquetaSql.first(); !etiquetaSql.eof(); etiquetaSql.next()) {
                QStringList valores;
                for (int c = 0; c < etiquetaSql.fieldNames().size(); ++c)
                    valores << etiquetaSql.field(c).asString();
                // One row may give several lines: the column names tell AgruparLinhasRegistro how
                // to group the values. Each line is converted to ANSI and ends with CR LF.
                for (const QString& linha : AgruparLinhasRegistro(etiquetaSql.fieldNames(), valores))
                    arquivo.write(TextoParaAnsi(linha + QStringLiteral("\r\n")));
            }
            // Writes are buffered, so a full disk may show only at the flush; error() also catches
            // a failure in an earlier write. modoArquivo is set after this test, which keeps an
            // incomplete file from being printed.
            if (!arquivo.flush() || arquivo.error() != QFileDevice::NoError)
                falhar(arquivo.errorString());
            modoArquivo = true;
        }
    } catch (const std::exception& erro) {
        Avisar(QCoreApplication::translate("Etiqueta", "Erro ao Imprimir Etiqueta. Verifique Lay-Out de Impressão !\r") + id + QStringLiteral(" - ")
                   + layout.fieldByName(QStringLiteral("DESCRICAO")).asString() + QStringLiteral("!\r\r")
                   + TextoDoErro(erro),
               9);
        impressa = false;
        modoArquivo = false;
    }

    // Recorded whether or not the label came out, even for an inactive layout; an identifier of 0
    // is skipped.
    if (idLayout != 0)
        SetarDataUtilizacaoLayout(dataBaseNameThread, idLayout);

    // Prints through the handle still open. The result is computed before `limpeza` runs on
    // return, so the file exists until the printing call ends.
    if (modoArquivo)
        impressa = (etiqueta.usaSpoolImpressora ? ImprimirArquivoSpool(arquivo)
                                                : ImprimirArquivoPorta(arquivo, etiqueta.portaImpressora))
                   == 0;
    return impressa;
}
