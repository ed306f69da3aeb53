/*
 * Answers small questions to the database, writes the value-list work table and names the terminal
 * and its folders. The database routines build their SQL text, bind the values, run it and copy
 * the result out before the local query goes away, so no cursor outlives a call. Table, column and
 * sequence names cannot be bound and are joined into the text, so callers must pass valid SQL
 * names. NomeEstacao and PastaPrivadaEstacao build on the simpler name and folder routines and
 * need no database.
 */
#include "U_KORVA.h"

#include <QDir>
#include <QStringList>
#include <QSysInfo>
#include <stdexcept>

#include "FormatoData.h"
#include "PastaPrivada.h"
#include "Query.h"

#include <unistd.h>

namespace {

// SetarDataUtilizacaoLayout is the one routine that takes its database name from the caller
// instead. This is a static object, so the routines must not run from another file's static
// initialisers.
const QString bancoPadrao = QStringLiteral("Data_Base");

// The value column of the work table for a value's type; empty when the
// type cannot be stored.
QString colunaClausulaIn(const QVariant& valor)
{
    // The returned piece also closes the column list of the INSERT in GravaClausulaIn. An Int
    // gives "NUMERO ) ", so the statement reads "( CHAVE , NUMERO ) VALUES ( :CHAVE , :DADOS )".
    switch (valor.typeId()) {
    case QMetaType::Short:
    case QMetaType::Int:
    case QMetaType::Float:
    case QMetaType::Double:
    case QMetaType::UChar:
        return QStringLiteral("NUMERO ) ");
    case QMetaType::QDate:
    case QMetaType::QDateTime:
        return QStringLiteral("DATA )");
    case QMetaType::QString:
    case QMetaType::QByteArray:
        return QStringLiteral("CARACTER ) ");
    default:
        // Booleans, 64-bit and unsigned word types among others.
        return QString();
    }
}

// Value 0 to 15 of one digit in either case, or -1 so that HexParaTexto can tell a bad character
// from a zero.
int digitoHex(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A remote desktop client name that cannot name a terminal.
bool nomeClienteInvalido(const QString& nome)
{
    // Trimming comes first so that padding cannot lift a short name over the limit: "PC1" is
    // refused with or without spaces, "PC01" passes.
    const QString limpo = nome.trimmed();
    return limpo.isEmpty() || limpo == QLatin1String("Console") || limpo == QLatin1String("MS Sans Serif")
           || limpo.size() < 4 || nome.contains(QLatin1Char('?')) || nome.contains(QChar(0x00FF));
}

} // namespace

QDateTime DataHoraServidor()
{
    platform::Query consulta(bancoPadrao);
    consulta.setSql(QStringLiteral("select sysdate Data from dual"));
    consulta.open();
    return consulta.fieldByName(QStringLiteral("Data")).asDateTime();
}

double ProximoValorSequence(const QString& NomeSequence)
{
    // Trimmed once, so the SQL and the error text show the same name.
    const QString nome = NomeSequence.trimmed();
    try {
        platform::Query consulta(bancoPadrao);
        consulta.setSql(QStringLiteral("SELECT ") + nome + QStringLiteral(".NEXTVAL SEQUENCIAL FROM DUAL"));
        consulta.open();
        // A double holds whole numbers exactly only up to 2^53, which bounds the sequence values
        // this can return faithfully.
        return consulta.fieldByName(QStringLiteral("SEQUENCIAL")).asFloat();
    } catch (const platform::DatabaseUnavailable&) {
        // Handlers are tried in order, so this one must stay ahead of the general one, or a lost
        // connection would be reported as a missing sequence.
        throw;   // the database away, not the sequence
    } catch (const std::exception&) {
        throw std::runtime_error((QStringLiteral("Sequence ") + nome + QStringLiteral(" não existe!")).toStdString());
    }
}

QVariant BuscaValorCampo(const QString& Tabela, const QString& Campo, const QString& CampoChave,
                         const QString& Condicao, const QVariant& ValorChave)
{
    platform::Query consulta(bancoPadrao);
    consulta.addLine(QStringLiteral("SELECT ") + Campo + QStringLiteral(" FROM ") + Tabela
                     + QStringLiteral(" WHERE ") + CampoChave + QStringLiteral(" = :1"));
    // The parentheses keep an OR inside the condition. Without them "A = 1 OR B = 2" would also
    // return rows of other keys, because AND binds tighter than OR.
    if (!Condicao.isEmpty())
        consulta.addLine(QStringLiteral("AND (") + Condicao + QStringLiteral(")"));
    consulta.bind(QStringLiteral("1"), VariantParaTexto(ValorChave));
    consulta.open();
    // A null result can also come from a matching row whose column is null; the caller cannot tell
    // the two apart.
    if (consulta.isEmpty())
        return QVariant();
    return consulta.field(0).value();
}

QVariant LeConfiguracaoSistema(const QString& Campo)
{
    platform::Query consulta(bancoPadrao);
    consulta.setSql(QStringLiteral("SELECT ") + Campo + QStringLiteral(" FROM KORVA.CONFIG_KORVA"));
    consulta.open();
    if (consulta.isEmpty())
        return QVariant();
    return consulta.field(0).value();
}

QVariant EmpresaAtual()
{
    platform::Query consulta(bancoPadrao);
    // Reads from the same PKG_KORVA package that TDataModule_Library::SetEmpresa writes to.
    consulta.setSql(QStringLiteral("select KORVA.PKG_KORVA.Get_Empresa EMPRESA from dual"));
    consulta.open();
    return QVariant(consulta.fieldByName(QStringLiteral("EMPRESA")).asInteger());
}

QString UsuarioBanco()
{
    platform::Query consulta(bancoPadrao);
    // USER is a reserved word in Oracle, so the alias has to be quoted.
    consulta.setSql(QStringLiteral("select user \"USER\" from dual"));
    consulta.open();
    return consulta.fieldByName(QStringLiteral("USER")).asString();
}

QString NomeEmpresa(double CodigoEmpresa)
{
    // Decided before a query is created, so this answer needs no connection.
    if (CodigoEmpresa <= 0)
        return QStringLiteral("<Todas>");
    platform::Query consulta(bancoPadrao);
    consulta.setSql(QStringLiteral("select RAZAO_SOCIAL NOME from KORVA_FIS.EMPRESA WHERE Codigo_Empresa=:empresa"));
    consulta.bind(QStringLiteral("empresa"), CodigoEmpresa);
    consulta.open();
    return consulta.fieldByName(QStringLiteral("NOME")).asString().toUpper();
}

std::unique_ptr<QImage> LogotipoEmpresa()
{
    try {
        platform::Query consulta(bancoPadrao);
        consulta.addLine(QStringLiteral("SELECT LOGOTIPO FROM KORVA_FIS.EMPRESA"));
        consulta.addLine(QStringLiteral(" WHERE CODIGO_EMPRESA = KORVA.PKG_KORVA.GET_EMPRESA"));
        consulta.open();
        const platform::Field logotipo = consulta.fieldByName(QStringLiteral("LOGOTIPO"));
        // No row, a null logo and, below, bytes that QImage cannot decode all end in the same null
        // pointer.
        if (consulta.isEmpty() || logotipo.isNull())
            return nullptr;
        auto imagem = std::make_unique<QImage>();
        if (!imagem->loadFromData(logotipo.value().toByteArray()))
            return nullptr;
        return imagem;
    } catch (...) {
        // A missing logo never stops the caller.
        return nullptr;
    }
}

void ApagaClausulaIn(qint32 Chave)
{
    platform::Query consulta(bancoPadrao);
    // Removes all rows of the key. GravaClausulaIn only adds rows, so a list stored under a reused
    // key needs this call first.
    consulta.setSql(QStringLiteral("DELETE KORVA.CLAUSULA_IN WHERE CHAVE = :Chave"));
    consulta.bind(QStringLiteral("Chave"), Chave);
    consulta.execSql();
}

void GravaClausulaIn(qint32 Chave, const QVariant& Valor)
{
    const QString coluna = colunaClausulaIn(Valor);
    if (coluna.isEmpty())
        throw std::runtime_error(QStringLiteral("Tipo de dado inválido!").toStdString());

    platform::Query consulta(bancoPadrao);
    consulta.setSql(QStringLiteral("INSERT INTO KORVA.CLAUSULA_IN ( CHAVE , ") + coluna
                    + QStringLiteral("VALUES ( :CHAVE , :DADOS )"));
    consulta.bind(QStringLiteral("CHAVE"), Chave);
    // Text whatever the column: the server converts it.
    consulta.bind(QStringLiteral("DADOS"), VariantParaTexto(Valor));
    consulta.execSql();
}

void SetarDataUtilizacaoLayout(const QString& NomeBanco, double IdLayoutExp)
{
    platform::Query consulta(NomeBanco);
    consulta.addLine(QStringLiteral(" begin "));
    consulta.addLine(QStringLiteral("   korva_ven.pkg_layout_exp.setar_data_utilizacao(:id_layout_exp); "));
    consulta.addLine(QStringLiteral(" end; "));
    consulta.bind(QStringLiteral("ID_LAYOUT_EXP"), IdLayoutExp);
    consulta.execSql();
}

QString NomeComputador()
{
    // Cut without changing case: "workstation-warehouse" becomes "workstation-war". NomeEstacao
    // does the upper-casing.
    return QSysInfo::machineHostName().left(15);
}

QString NomeEstacao()
{
    // An unset variable reads as empty text, which counts as invalid and leads to the computer
    // name.
    const QString cliente = qEnvironmentVariable("ClientName");
    if (nomeClienteInvalido(cliente))
        return NomeComputador().toUpper();
    return cliente.toUpper();
}

QString DiretorioTemporario()
{
    return QDir::tempPath() + QLatin1Char('/');
}

QString PastaPrivadaEstacao()
{
    // The effective user id keeps the folders of users sharing one temporary folder apart: id 1000
    // gives "korva-1000".
    const QString pasta = DiretorioTemporario() + QStringLiteral("korva-") + QString::number(::geteuid());
    return GarantirPastaPrivada(pasta) ? pasta + QLatin1Char('/') : QString();
}

QString HexParaTexto(const QByteArray& Hex)
{
    // Zero-filled to full length first, so stopping early still leaves a text of the promised
    // size. An odd last digit is dropped by the division.
    QByteArray bytes(Hex.size() / 2, '\0');
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const int alto = digitoHex(Hex.at(2 * i));
        const int baixo = digitoHex(Hex.at(2 * i + 1));
        if (alto < 0 || baixo < 0)
            break;
        // "4A" gives 4 * 16 + 10 = 74.
        bytes[i] = char(alto * 16 + baixo);
    }
    QString texto(bytes.size() / 2, QChar(0));
    // Low byte first: bytes AC 20 give 0x20AC. The quint8 casts stop a negative char from
    // spreading its sign into the high byte. "41004200" decodes to "AB".
    for (qsizetype i = 0; i < texto.size(); ++i)
        texto[i] = QChar(char16_t(quint8(bytes.at(2 * i)) | quint8(bytes.at(2 * i + 1)) << 8));
    return texto;
}

QString LeParametrosConexao()
{
    const QString prefixo = QStringLiteral("*BDE*");
    QStringList parametros;
    {
        platform::Query consulta(bancoPadrao);
        // In LIKE only the percent sign is a wildcard here; the asterisks match themselves. The
        // order by n_value fixes the order of the returned lines.
        consulta.setSql(QStringLiteral(
            "select * from korva.korva_session where name like '*BDE*%' order by n_value"));
        consulta.open();
        for (consulta.first(); !consulta.eof(); consulta.next()) {
            const QString nome = consulta.fieldByName(QStringLiteral("name")).asString().remove(prefixo);
            parametros.append(nome + QLatin1Char('=') + consulta.fieldByName(QStringLiteral("c_value")).asString());
        }
    }
    // Deleted only after all rows are read, so a failed read loses nothing. A second call finds no
    // rows and returns empty text.
    platform::Query apagar(bancoPadrao);
    apagar.setSql(QStringLiteral("delete korva.korva_session where name like '*BDE*%'"));
    apagar.execSql();
    return parametros.join(QLatin1Char('\n'));
}
