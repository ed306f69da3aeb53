/*
 * Carries one label request as plain data from the window that asks for it to the code that stores
 * or prints it. A fresh TEtiqueta holds zeros, false flags, empty texts, null pointers and
 * unassigned variants, so whoever fills it sets just what applies. The layout code reads its
 * fields by name as statement parameters, and ValorNulo supplies the null that a plain QVariant()
 * cannot express.
 */
#pragma once
#include <QList>
#include <QString>
#include <QVariant>

// Pointers to these types are all the struct needs, so users of this header do not pull in the
// widget or database headers.
class QObject;
namespace platform {
class Query;
}

// A value that was given and is null, as opposed to a QVariant() that was
// never given (unassigned). Qt 6's isNull() is true for both; isValid() tells
// them apart.
inline QVariant ValorNulo() { return QVariant::fromValue(nullptr); }

// One slaughter lot of a box.
struct TLoteAbate {
    QVariant idLoteAbate;
    QVariant quantidadePeca;
};

// The label request handed to the label generator. Date-time fields hold days
// since 30 December 1899. Control and query references belong to the
// requesting window; the label subsystem only carries them.
struct TEtiqueta {
    // Plain pointers that the struct neither creates nor deletes. Copying a request copies the
    // addresses, so every copy points at the same objects.
    QObject* BarraProgressao = nullptr;
    QObject* BarraStatus = nullptr;
    platform::Query* Q_Rastreabilidade = nullptr;
    platform::Query* Q_Resumo = nullptr;
    platform::Query* Q_BuscaPallet = nullptr;
    platform::Query* Q_SaldoProducao = nullptr;
    qint32 iteracaoEtiquetas = 0;
    bool geraLoteEntrada = false;
    bool geraProducaoAutomatica = false;
    bool validaTesteira = false;
    bool seta2ViaImpressa = false;
    QVariant idMotivoSegundaVia;
    bool validaPcPrdRastreabilidade = false;
    bool atualizaPrateleira = false;
    bool usaSpoolImpressora = false;
    bool imprimeTesteira = false;
    bool utilizaRendimento = false;
    bool OrdemProducaoGenerica = false;
    bool retornoValidacaoTesteira = false;
    qint32 qtdEtiquetas = 0;
    bool validaQtdMinima = false;
    qint32 qtdPcMinima = 0;
    bool validaQtdMaxima = false;
    qint32 qtdPcMaxima = 0;
    bool validaPesoMinimoMaximo = false;
    double pesoMinimo = 0;
    double pesoMaximo = 0;
    bool ImprimePallet = false;
    double PreEtiquetaID = 0;
    double PreEtiquetaQtdePecas = 0;
    QString PreEtiquetasLeitura;
    QVariant idLoteEntradaGerado;
    QString origemProcessoLinha;
    QString operacaoProcessoTela;
    double sequencialProduto = 0;
    QString codigoProduto;
    QString unidadeMedidaProduto;
    QString tipoPrateleira;
    QString portaImpressora;
    // Reaches a layout's statement as QUANTIDADE, typed as a float although it is a whole number
    // here.
    qint32 qtdPC = 0;
    bool validaTara = false;
    double tara = 0;
    double taraEmbalagem = 0;
    double taraCaixa = 0;
    bool validaPeso = false;
    // Feeds two layout parameters, PESO and PESO_LIQUIDO, so a change here shows under both names.
    double pesoLiquido = 0;
    double pesoBruto = 0;
    // Feeds both DATA_PRODUCAO and DATA. The fraction is the time of day: 1.5 is noon on 31
    // December 1899.
    double dataProducao = 0;
    double dataImpressa = 0;
    bool validarDataValidade = false;
    // Zero means no expiry date: ParametrosCatalogo then supplies a null instead of day 0.
    double dataValidade = 0;
    // A variant, unlike the plain dates above, so that "no date" can be told from day 0.
    // ValorTipado accepts a day number, a date or a text in it.
    QVariant dataAbate;
    QVariant dataCongelamento;
    QVariant sexo;
    qint32 producao = 0;
    qint32 reimpressao = 0;
    qint32 reprocessamento = 0;
    qint32 reclassificacao = 0;
    double tipoMovimento = 0;
    QString especieMovimento;
    QString numeroCaixa;
    QString codigoSif;
    double numeroLote = 0;
    double idParametroLote = 0;
    QVariant idLocalProducao;
    QVariant tipoEmbalagem;
    QVariant idOrdemVenda;
    QVariant idTabelaPcp;
    QVariant idItemTabelaPcp;
    QVariant idLoteAnteriorRep;
    QString cracha;
    QVariant idCarcacaPesagem;
    QVariant idLoteEntrada;
    qint32 banda = 0;
    // Zero means no production line. Any other id makes ParametrosCatalogo look the company up
    // from the line.
    double idLinhaProducao = 0;
    // The layout's company just when idLinhaProducao is 0; otherwise the line's company takes its
    // place.
    QVariant codigoEmpresa;
    bool validaIdiomaProduto = false;
    QVariant idIdioma;
    double idLayoutImpressao = 0;
    double idLayoutImpressaoSecundaria = 0;
    bool imprimeCodigoFabricaCodBar = false;
    QString codigoFabricaCodBar;
    QString sqlFixaImpressao;
    QVariant codigoCliente;
    QVariant codigoProdutoSimilar;
    QVariant sequencialProdutoSimilar;
    QVariant idPallet;
    QVariant idGancheira;
    qint16 atualizaLoteAbate = 0;
    QString nomeTerminal;
    // The list is shared by copies of the request and is not freed by them, so it must outlive
    // whichever copy still reads it.
    QList<TLoteAbate>* listaLoteAbate = nullptr;
    double pesoPadraoReal = 0;
    bool utilizaProcessoProducao = false;
    double idProcesso = 0;
    QString agruparProcesso;
    QObject* pnlConfirmaPesagem = nullptr;
    QObject* TimerConfirmaPesagem = nullptr;
    double qtdeVara = 0;
    double idRecipienteIndustrial = 0;
    double taraTotalVara = 0;
    double pesoRecipiente = 0;
    platform::Query* Q_EtiquetaInterna = nullptr;
    QString rastreabilidade;
    platform::Query* Q_ParametrosAdicionais = nullptr;
    bool etiquetaInterna = false;
    bool atualizarQuantidadeEtiquetasInternasImpressas = false;
    QString dataBaseName;
    bool setaImpressaoClassificacaoFinalRastreabilidade = false;
    QString codigoBarrasEtiquetaInterna;
    QVariant idRecepcaoOrigem;
    QVariant idRastreioOrigem;
};
