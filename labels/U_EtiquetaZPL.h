#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <vector>

#include "TEtiqueta.h"

// Data types given to a bound label parameter (the platform's field-type
// numbering, shown in messages).
enum TipoDadosParametro : quint8 {
    ftString = 1,
    ftInteger = 3,
    ftFloat = 6,
    ftDate = 9,
    ftDateTime = 11,
};

// One parameter of a layout's data statement.
struct TParametrosEtiqueta {
    QString nome;
    QVariant valor;        // unassigned or null binds SQL NULL
    quint8 tipoDados = ftString;
};

// The parameters of one label, in order; owns its items. Names need not be
// unique: lookups answer the first match.
class TParametrosEtiquetaList {
public:
    int Add(TParametrosEtiqueta item);
    TParametrosEtiqueta& Get(int indice);
    const TParametrosEtiqueta& Get(int indice) const;
    // The first item whose name equals `nome` ignoring case; nullptr if none.
    const TParametrosEtiqueta* GetParam(const QString& nome) const;
    int Count() const { return int(m_itens.size()); }

private:
    std::vector<std::unique_ptr<TParametrosEtiqueta>> m_itens;
};

// `valor` converted to the parameter's data type; unassigned, null and empty
// text give SQL NULL. Throws std::invalid_argument when it cannot convert.
QVariant ValorTipado(const QVariant& valor, quint8 tipoDados);

// The catalogue of template layouts: one item for each catalogue name that
// `declarados` (a statement's bind names) holds, in catalogue order.
TParametrosEtiquetaList ParametrosCatalogo(const TEtiqueta& etiqueta, const QStringList& declarados);

// Fills a template with one result row: for each column in order, the
// placeholders "<<NAME>>" and then "<<UNICODE NAME>>" (UTF-16LE hexadecimal),
// each only when written so exactly at least once, then replaced ignoring
// case. `valores` holds the columns' texts.
QString PreencherModelo(QString modelo, const QStringList& colunas, const QStringList& valores);

// Prints a template layout through EnviarImpressora, one label per row of its
// data statement, and records the layout's use for every row sent. Throws
// with the operator's message on any failure, also when nothing would be
// printed (no row, or no template for the station's printer resolution).
bool ImprimirEtiquetaZPL(const TParametrosEtiquetaList& parametros, const QString& porta, double idLayout,
                         const QString& nomeBanco = QStringLiteral("data_base"));
