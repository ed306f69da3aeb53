#include "U_ProducaoAutomatizada.h"

#include "EtiquetasPendentes.h"
#include "U_KORVA.h"

namespace {

// The current row's column as text; empty when the query lacks the column.
QString campoAtual(const platform::Query& consulta, const QString& coluna)
{
    return consulta.hasField(coluna) ? consulta.fieldByName(coluna).asString() : QString();
}

} // namespace

TEtiqueta TF_ProducaoAutomatizada::PedidoEtiquetaErro(int qtdEtiquetas, const QString& numeroCaixa, double idIdioma,
                                                     double idLayout) const
{
    TEtiqueta etiqueta;
    etiqueta.imprimeTesteira = true;
    etiqueta.atualizaLoteAbate = 0;
    etiqueta.portaImpressora = campoAtual(Q_ParametrosProducao, QStringLiteral("PORTA_IMPRESSORA_1")).trimmed();
    etiqueta.idLayoutImpressao = idLayout;
    etiqueta.codigoEmpresa = EmpresaAtual();
    etiqueta.idIdioma = idIdioma == 0 ? 14.0 : idIdioma;
    etiqueta.qtdEtiquetas = qtdEtiquetas;
    etiqueta.usaSpoolImpressora = true;
    etiqueta.numeroCaixa = numeroCaixa;
    etiqueta.dataBaseName = QStringLiteral("data_base");
    etiqueta.nomeTerminal = NomeEstacaoJanela();
    etiqueta.idLayoutImpressaoSecundaria = 0;
    return etiqueta;
}

bool TF_ProducaoAutomatizada::ImpressaoErro(int qtdEtiquetas, const QString& numeroCaixa, double idIdioma,
                                            double idLayout)
{
    try {
        // Queued behind the labels of earlier boxes; the box's cycle does not
        // wait for the printer, nor for an operator reading a message.
        etiquetas_pendentes::Imprimir({numeroCaixa.toLongLong(), numeroCaixa,
                                       PedidoEtiquetaErro(qtdEtiquetas, numeroCaixa, idIdioma, idLayout)},
                                      false);
        return true;
    } catch (...) {
        return false;
    }
}
