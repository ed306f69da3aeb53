/*
 * Compares the labels sent to a printer with the boxes in the database. It first tallies each
 * barcode found in the jobs, then checks the label total, the number of registered boxes and
 * finally the tally of each box number, stopping at the first mismatch.
 */
#include "EtiquetasImpressas.h"

#include <QHash>
#include <QRegularExpression>
#include <QVariantList>

#include "BancoTeste.h"

QString ConferirEtiquetasImpressas(const QList<QByteArray>& trabalhos, BancoTeste& banco, qint64 ultimoRegistro,
                                   int esperadas)
{
    // Matches a ZPL Code 128 field and captures its data: ^BCN,80^FD0000000042^FS gives
    // 0000000042.
    static const QRegularExpression codigoBarras(QStringLiteral("\\^BC[^\\^]*\\^FD([^\\^]*)\\^FS"));
    QHash<QString, int> etiquetas;
    int total = 0;
    for (const QByteArray& trabalho : trabalhos) {
        auto encontrados = codigoBarras.globalMatch(QString::fromUtf8(trabalho));
        while (encontrados.hasNext()) {
            ++etiquetas[encontrados.next().captured(1)];
            ++total;
        }
    }
    if (total != esperadas)
        return QStringLiteral("%1 labels at the printer, %2 expected").arg(total).arg(esperadas);
    const QList<QVariantList> numeros =
        banco.sql(QStringLiteral("SELECT le.NUMERO_CAIXA FROM KORVA_PCP.LOTE_ENTRADA le JOIN KORVA_PCP.PRODUCAO_AUTOMATICA pa "
                                 "ON pa.ID_LOTE_ENTRADA = le.ID_LOTE_ENTRADA WHERE pa.ID_PRODUCAO_AUTOMATICA > ?"),
                  {ultimoRegistro});
    if (numeros.size() != esperadas)
        return QStringLiteral("%1 registered boxes, %2 expected").arg(numeros.size()).arg(esperadas);
    for (const QVariantList& numero : numeros) {
        // value() gives 0 for a number that was not printed, so a missing label and a repeated one
        // both fail here.
        const int vezes = etiquetas.value(numero.at(0).toString());
        if (vezes != 1)
            return QStringLiteral("box %1 has %2 labels").arg(numero.at(0).toString()).arg(vezes);
    }
    return {};
}
