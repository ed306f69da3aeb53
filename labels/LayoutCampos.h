#pragma once
#include <QString>
#include <QStringList>
#include <QVariant>

// Pure rules of field layouts: the SQL expression of each field, the wrapped
// statement, the lines of the label file and its name.

// How the data statement's column of a field is formatted.
enum class TipoColunaCampo { Numero, DataHora, Texto, Outro };

// One field row of a layout, as the field query reads it.
struct TCampoLayout {
    qint32 ordemRegistro = 0;
    QString tipo;          // "V" column, "U" column holding UTF-16LE hexadecimal, else constant
    QString formato;       // Oracle format mask
    qint64 tamanho = 0;    // field width
    QString conteudo;      // column name or constant text
    qint32 eliminaEspacoVazio = 0;   // 1: trim instead of padding
    qint32 fixo = 0;                 // 1: fixed-width record
};

// Single quotes, inner quotes doubled.
QString TextoSqlLiteral(const QString& texto);
// Double quotes, inner double quotes doubled.
QString NomeSqlEntreAspas(const QString& nome);

// The type class of a column from its values (the first non-null one tells;
// all null reads as text).
TipoColunaCampo ClassificarColuna(const QList<QVariant>& valores);

// The field's select-list expression; empty when the field gives none (a
// column of another type). `tipoColuna` is used for "V" and "U" only.
QString MontarExpressaoCampo(const TCampoLayout& campo, TipoColunaCampo tipoColuna);

// The wrapped statement over the layout's data statement.
QString MontarComandoLayout(const QStringList& expressoes, const QString& sqlDados);

// The key of a result column: its name up to the first underscore.
QString ChaveColuna(const QString& nome);

// The file lines of one result row: the columns of one key (one layout
// record) joined, each line trimmed.
QStringList AgruparLinhasRegistro(const QStringList& colunas, const QStringList& valores);

// "etiqueta_" + the box number, keeping only [A-Za-z0-9_-] of it.
QString NomeArquivoEtiqueta(const QString& numeroCaixa);
