/*
 * Stores labels waiting to be printed as rows of KORVA_PCP.ETIQUETA_PENDENTE, with the whole
 * request kept as text in one column. Gravar writes that text with PedidoParaTexto and Ler
 * rebuilds it with PedidoDoTexto, so the two formats must stay in step. Ler and Contar select by
 * station name, while Excluir goes by the record id that Ler returned.
 */
#include "TabelaEtiquetasPendentes.h"

#include <stdexcept>

#include "Database.h"
#include "DatabaseError.h"
#include "PedidoEtiqueta.h"
#include "Query.h"

namespace etiquetas_pendentes {

bool TabelaExiste(const QString& banco)
{
    platform::Query consulta(banco);
    // The false condition keeps the count from reading rows, yet the database must still resolve
    // the table's name, which is all this asks.
    consulta.setSql(QStringLiteral("select count(*) n from KORVA_PCP.ETIQUETA_PENDENTE where 1 = 0"));
    try {
        consulta.open();
        return true;
    } catch (const platform::DatabaseError& erro) {
        // Only a table the database does not know: a database busy now
        // still keeps the labels (its next statements wait their turn).
        const QString texto = erro.message();
        // Either mark in the message means the table is missing: "ORA-00942: table or view does
        // not exist" gives false, while a lost connection that mentions neither gives true.
        return !(texto.contains(QLatin1String("ETIQUETA_PENDENTE"), Qt::CaseInsensitive)
                 || texto.contains(QLatin1String("ORA-00942")));
    }
}

// Commits nothing itself, so the row shares the fate of the transaction the caller has open.
void Gravar(const QString& terminal, const Pendente& etiqueta, const QString& banco)
{
    platform::Query insere(banco);
    insere.setSql(QStringLiteral(
        "insert into KORVA_PCP.ETIQUETA_PENDENTE (id_producao_automatica, nome_terminal, numero_caixa, pedido, data_criacao)"
        " values (:id_producao_automatica, :nome_terminal, :numero_caixa, :pedido, sysdate)"));
    insere.bind(QStringLiteral("id_producao_automatica"), etiqueta.idRegistro);
    insere.bind(QStringLiteral("nome_terminal"), terminal);
    insere.bind(QStringLiteral("numero_caixa"), etiqueta.numeroCaixa);
    insere.bind(QStringLiteral("pedido"), QString::fromUtf8(PedidoParaTexto(etiqueta.pedido)));
    insere.execSql();
}

Lidas Ler(const QString& terminal, const QString& banco)
{
    platform::Query consulta(banco);
    consulta.setSql(QStringLiteral("select id_producao_automatica, numero_caixa, pedido from KORVA_PCP.ETIQUETA_PENDENTE"
                                   " where nome_terminal = :nome_terminal order by id_producao_automatica"));
    consulta.bind(QStringLiteral("nome_terminal"), terminal);
    consulta.open();
    Lidas lidas;
    for (consulta.first(); !consulta.eof(); consulta.next()) {
        Pendente p;
        // The key passes through a double, which is exact for whole numbers up to
        // 9007199254740992.
        p.idRegistro = qint64(consulta.field(0).asFloat());
        p.numeroCaixa = consulta.field(1).asString();
        // Caught row by row, so one unreadable request does not keep the station's other labels
        // from being returned. The id is read before this point because the catch reports it.
        try {
            p.pedido = PedidoDoTexto(consulta.field(2).asString().toUtf8());
            lidas.etiquetas << std::move(p);
        } catch (const std::exception& erro) {
            lidas.ilegiveis << std::pair{p.idRegistro, QString::fromUtf8(erro.what())};
        }
    }
    return lidas;
}

void Excluir(qint64 idRegistro, const QString& banco)
{
    // The commit need not wait for the disk: a power cut that undoes it
    // prints the label again, and does not hold the line's next box while
    // the disk turns.
    platform::Transaction exclusao(banco, platform::Transaction::Writes::RedoneIfLost, QStringLiteral("KORVA_PCP"));
    platform::Query exclui(banco);
    exclui.setSql(QStringLiteral("delete from KORVA_PCP.ETIQUETA_PENDENTE where id_producao_automatica = :id_producao_automatica"));
    exclui.bind(QStringLiteral("id_producao_automatica"), idRegistro);
    exclui.execSql();
    exclusao.commit();
}

// Counts the rows as stored, including those Ler would set apart as unreadable, so it can exceed
// the size of Ler's list of labels.
int Contar(const QString& terminal, const QString& banco)
{
    platform::Query consulta(banco);
    consulta.setSql(QStringLiteral("select count(*) n from KORVA_PCP.ETIQUETA_PENDENTE where nome_terminal = :nome_terminal"));
    consulta.bind(QStringLiteral("nome_terminal"), terminal);
    consulta.open();
    // A count without grouping yields one row even when nothing matches, hence no check for an
    // empty result.
    return consulta.field(0).asInteger();
}

} // namespace etiquetas_pendentes
