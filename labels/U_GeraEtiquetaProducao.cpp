#include "U_GeraEtiquetaProducao.h"

#include <QCoreApplication>

#include <QDebug>
#include <QMutexLocker>
#include <QThread>
#include <list>
#include <optional>

#include "AnotacoesTsan.h"
#include "AvisoEtiquetas.h"
#include "ConferenciaEtiquetas.h"
#include "EtiquetasPendentes.h"
#include "FilaEtiquetas.h"
#include "FormatoData.h"
#include "LeiturasEtiqueta.h"
#include "NumeroMascara.h"
#include "OracleSql.h"
#include "Query.h"
#include "SaidaImpressora.h"
#include "U_EtiquetaZPL.h"
#include "U_KORVA.h"

TFixCriticalSection BloqueioImpressao;

namespace {

// The run stops: no further copies, no further message.
struct ParadaExecucao {};

// The generators whose run may not have ended yet, and the one queue that
// runs them. Each job keeps its generator alive until its run has returned.
struct RegistroGeradores {
    QMutex trava;
    std::list<std::shared_ptr<TGeraEtiquetaTesteira>> geradores;
    FilaEtiquetas fila;
    // The kept labels for the spooler: a spooler that does not take them
    // holds them, not the port's labels.
    FilaEtiquetas filaSpool;

    ~RegistroGeradores()
    {
        fila.Encerrar();
        filaSpool.Encerrar();
        fila.wait();
        filaSpool.wait();
    }

    void recolher()
    {
        QMutexLocker bloqueio(&trava);
        geradores.remove_if([](const std::shared_ptr<TGeraEtiquetaTesteira>& g) { return g->processoTerminado(); });
    }
};

RegistroGeradores& registro()
{
    static RegistroGeradores instancia;
    return instancia;
}

// Runs `acao` when the scope ends, however it ends.
template <typename F>
class AoSair {
public:
    explicit AoSair(F acao) : m_acao(std::move(acao)) {}
    ~AoSair() { m_acao(); }
    AoSair(const AoSair&) = delete;
    AoSair& operator=(const AoSair&) = delete;

private:
    F m_acao;
};

QString textoId(double id) { return QString::number(id, 'g', 15); }

// The label the printer just took goes to its check, away from this thread.
void conferirImpressa(const QString& numeroCaixa)
{
    const QByteArray texto = UltimaEtiquetaImpressa();
    if (!texto.isEmpty())
        ConferenciaEtiquetas::instancia().Conferir(texto, numeroCaixa);
}


} // namespace

TGeraEtiquetaTesteira::TGeraEtiquetaTesteira(TEtiqueta pedido) : etiqueta(std::move(pedido))
{
    etiqueta.etiquetaInterna = false;
    etiqueta.atualizarQuantidadeEtiquetasInternasImpressas = false;
    etiqueta.Q_ParametrosAdicionais = nullptr;
    dataBaseNameThread = etiqueta.dataBaseName.trimmed();
    if (dataBaseNameThread.isEmpty())
        dataBaseNameThread = QStringLiteral("data_base");
}

TGeraEtiquetaTesteira::~TGeraEtiquetaTesteira() = default;

std::shared_ptr<TGeraEtiquetaTesteira> TGeraEtiquetaTesteira::CriarEtq(TEtiqueta etiqueta, bool /*etqInterna*/)
{
    RegistroGeradores& r = registro();
    r.recolher();
    std::shared_ptr<TGeraEtiquetaTesteira> gerador(new TGeraEtiquetaTesteira(std::move(etiqueta)));
    auto trabalho = [gerador] { gerador->Execute(); };
    QMutexLocker bloqueio(&r.trava);
    r.geradores.push_back(gerador);
    // Port and spooler labels share the queue: a label never overtakes the
    // label of an earlier box, and none waits for a person.
    r.fila.Enfileirar(std::move(trabalho));
    return gerador;
}

ResultadoEtiqueta TGeraEtiquetaTesteira::ImprimirAgora(TEtiqueta etiqueta, bool avisarOperador)
{
    TGeraEtiquetaTesteira gerador(std::move(etiqueta));
    gerador.avisarOperador = avisarOperador;
    gerador.Execute();
    return {gerador.etiquetaImpressa, gerador.layoutInexistente};
}

void EnfileirarTrabalhoEtiqueta(std::function<void()> trabalho, bool spooler)
{
    (spooler ? registro().filaSpool : registro().fila).Enfileirar(std::move(trabalho));
}

void TGeraEtiquetaTesteira::Execute()
{
    std::optional<QMutexLocker<QMutex>> bloqueio;
    if (!etiqueta.usaSpoolImpressora)
        bloqueio.emplace(&BloqueioImpressao.trava());
    // Declared after the lock: the flag is set before the lock is released.
    AoSair terminar([this] { FprocessoTerminado = true; });

    FprocessoTerminado = false;
    etiqueta.iteracaoEtiquetas = 0;
    if (etiqueta.qtdEtiquetas <= 0)
        etiqueta.qtdEtiquetas = 1;
    try {
        for (int copia = 1; copia <= etiqueta.qtdEtiquetas; ++copia) {
            ++etiqueta.iteracaoEtiquetas;
            etiquetaImpressa = false;
            if (etiqueta.numeroCaixa.toUpper() != u"ISENTO" && (etiqueta.numeroCaixa.isEmpty() || copia >= 2)) {
                etiqueta.numeroCaixa = GerarNumeroCaixaEtiqueta();
                if (etiqueta.numeroCaixa.isEmpty()) {
                    Avisar(QCoreApplication::translate("Etiqueta", "Número da caixa não gerado para a etiqueta %1 de %2. Etiqueta não impressa!"
                                          " Verifique os parâmetros de numeração de etiquetas.")
                               .arg(copia)
                               .arg(etiqueta.qtdEtiquetas),
                           20);
                    continue;
                }
            }
            if (etiqueta.imprimeTesteira) {
                EsquecerUltimaEtiquetaImpressa();
                etiquetaImpressa = ImprimirEtiqueta();
                if (etiquetaImpressa)
                    conferirImpressa(etiqueta.numeroCaixa);
            }
            // The printer gets its time between the copies of one request;
            // after the last copy the next request may print at once.
            if (etiquetaImpressa && copia < etiqueta.qtdEtiquetas)
                QThread::msleep(800);
        }
    } catch (const ParadaExecucao&) {
    } catch (const std::exception& erro) {
        qWarning().noquote() << "Geração de etiqueta interrompida:" << TextoDoErro(erro);
    } catch (...) {
        qWarning().noquote() << "Geração de etiqueta interrompida.";
    }
}

bool TGeraEtiquetaTesteira::ImprimirEtiqueta()
{
    platform::Query layout(dataBaseNameThread);
    layout.setSql(QStringLiteral("SELECT L.ID_LAYOUT_EXP, L.DESCRICAO, L.SQL, L.ATIVO, NVL(L.NOVO_LAYOUT, 0) AS NOVO_LAYOUT"
                                 " FROM KORVA_VEN.LAYOUT_EXP L WHERE L.ID_LAYOUT_EXP = :ID_LAYOUT"));
    layout.bind(QStringLiteral("ID_LAYOUT"), etiqueta.idLayoutImpressao);
    // Read once per connection: a layout stays the same while it lasts.
    layout.keepRowsForConnection();
    layout.open();
    if (layout.isEmpty()) {
        layoutInexistente = true;
        Avisar(QCoreApplication::translate("Etiqueta", "Verifique a existência do Layout Informado(") + textoId(etiqueta.idLayoutImpressao)
                   + QStringLiteral(")!"),
               20);
        throw ParadaExecucao{};
    }

    bool impressa = false;
    if (layout.fieldByName(QStringLiteral("NOVO_LAYOUT")).asInteger() == 1) {
        // A template always goes to the port, also when the request asked for
        // the spooler: it takes the port's lock then, as port labels on the
        // other queue may write to the same port.
        std::optional<QMutexLocker<QMutex>> porta;
        if (etiqueta.usaSpoolImpressora)
            porta.emplace(&BloqueioImpressao.trava());
        // The statement's parameter names, as the database would list them.
        const TParametrosEtiquetaList parametros =
            ParametrosCatalogo(etiqueta, platform::bindNames(layout.fieldByName(QStringLiteral("SQL")).asString()));
        try {
            impressa = ImprimirEtiquetaZPL(parametros, etiqueta.portaImpressora, etiqueta.idLayoutImpressao,
                                           dataBaseNameThread);
        } catch (const std::exception& erro) {
            Avisar(TextoDoErro(erro), 20);
            impressa = false;
        }
    } else {
        impressa = ComporLayoutCampos(layout);
    }
    etiquetaImpressa = impressa;
    return impressa;
}

QString TGeraEtiquetaTesteira::GerarNumeroCaixaEtiqueta()
{
    try {
        platform::Query fabrica(dataBaseNameThread);
        fabrica.setSql(QStringLiteral("select codigo_fabrica from korva_pcp.linha_producao"
                                      " where id_linha_producao = :id_linha_producao"));
        fabrica.bind(QStringLiteral("id_linha_producao"), etiqueta.idLinhaProducao);
        fabrica.open();
        if (!fabrica.isEmpty())
            etiqueta.codigoFabricaCodBar = fabrica.field(0).asString();
    } catch (const std::exception&) {
        // The factory code stays as it was.
    }
    try {
        platform::Query parametros(dataBaseNameThread);
        parametros.setSql(QStringLiteral("select p.*, e.sif from korva_pcp.parametro_numero_etiqueta p"
                                         " join korva_fis.empresa e on e.codigo_empresa = p.codigo_empresa"
                                         " where p.codigo_empresa = :codigo_empresa"));
        parametros.bind(QStringLiteral("codigo_empresa"), leituras_etiqueta::EmpresaDaLinha(etiqueta.idLinhaProducao));
        parametros.open();
        QString formato;
        qint32 imprimeEmpresa = 0;
        if (!parametros.isEmpty()) {
            formato = parametros.fieldByName(QStringLiteral("formato_numero_caixa")).asString();
            imprimeEmpresa = parametros.fieldByName(QStringLiteral("imprime_empresa")).asInteger();
        }
        const auto sequencia = qint64(ProximoValorSequence(QStringLiteral("KORVA_PCP.SQ_NUMERO_CAIXA")));
        QString numero = FormatarNumeroMascara(sequencia, formato);
        if (imprimeEmpresa == 1) {
            bool ok = false;
            const qint64 fabrica = etiqueta.codigoFabricaCodBar.trimmed().toLongLong(&ok);
            if (!ok)
                return {};
            numero += FormatarNumeroMascara(fabrica, QStringLiteral("000"));
        }
        return numero;
    } catch (const std::exception&) {
        return {};
    }
}

void TGeraEtiquetaTesteira::Avisar(const QString& texto, int tamanhoFonte)
{
    mensagemSincronizada = texto;
    tamanhoFonteMsg = tamanhoFonte;
    disparaSomErro = true;
    if (avisarOperador)
        ExibirMensagem();
    else
        qWarning().noquote() << "Etiqueta não impressa, nova tentativa:" << texto;
}

void TGeraEtiquetaTesteira::ExibirMensagem()
{
    // The operator is told without waiting: the queue and the line go on.
    AvisoEtiquetas::instancia().Informar(mensagemSincronizada, tamanhoFonteMsg, disparaSomErro);
}

int TGeraEtiquetaTesteira::ImprimirArquivoPorta(QFile& arquivo, const QString& porta)
{
    disparaSomErro = false;
    return ::ImprimirArquivoPorta(arquivo, porta, [this](const QString& texto, int fonte) { Avisar(texto, fonte); });
}

int TGeraEtiquetaTesteira::ImprimirArquivoSpool(QFile& arquivo)
{
    return ::ImprimirArquivoSpool(arquivo, [this](const QString& texto, int fonte) { Avisar(texto, fonte); });
}

TParametrosEtiquetaList ParametrosLayoutCampos(const TEtiqueta& e, const QStringList& declarados)
{
    QStringList nomes;
    for (const QString& nome : declarados)
        nomes << nome.toUpper();
    TParametrosEtiquetaList lista;
    auto add = [&](const char* nome, quint8 tipo, const auto& valor) {
        if (nomes.contains(QLatin1String(nome)))
            lista.Add({QString::fromLatin1(nome), QVariant(valor()), tipo});
    };
    auto v = [](const auto& x) { return [x] { return QVariant::fromValue(x); }; };
    // Unassigned reads as 0; a null stays null and binds NULL.
    auto numero = [](const QVariant& x) { return [x] { return x.isValid() ? x : QVariant(0.0); }; };
    auto empresa = [&] {
        QVariant valor;
        if (e.idLinhaProducao != 0)
            valor = leituras_etiqueta::EmpresaDaLinha(e.idLinhaProducao);
        if (!valor.isValid() || valor.isNull() || valor.toString().isEmpty())
            valor = e.codigoEmpresa;
        return valor;
    };
    std::optional<QVariant> empresaLida;
    auto empresaUmaVez = [&] {
        if (!empresaLida)
            empresaLida = empresa();
        return *empresaLida;
    };
    add("ID_LOTE_ENTRADA", ftFloat, v(e.idLoteEntrada));
    add("NUMERO_CAIXA", ftString, v(e.numeroCaixa));
    add("ID_IDIOMA", ftFloat, v(e.idIdioma));
    add("MAQUINA", ftString, [] {
        const QVariant id = leituras_etiqueta::ParametrosDoTerminal(NomeEstacao());
        return QVariant(VariantParaTexto(id));
    });
    add("DATA_IMPRESSA", ftDateTime, v(e.dataImpressa));
    add("DATA_PRODUCAO", ftDateTime, v(e.dataProducao));
    add("PESO", ftFloat, v(e.pesoLiquido));
    add("NUMERO_LOTE", ftFloat, v(e.numeroLote));
    // A box without an expiry date prints none, not day 0 (30/12/1899).
    add("DATA_VALIDADE", ftDate, [&] { return e.dataValidade != 0 ? QVariant(e.dataValidade) : ValorNulo(); });
    add("QUANTIDADE", ftFloat, v(e.qtdPC));
    add("CODIGO_PRODUTO", ftString, v(e.codigoProduto));
    add("TARA_CAIXA", ftFloat, v(e.taraCaixa));
    add("TARA_EMBALAGEM", ftFloat, v(e.taraEmbalagem));
    add("PESO_BRUTO", ftFloat, v(e.pesoBruto));
    add("PESO_LIQUIDO", ftFloat, v(e.pesoLiquido));
    add("SEQUENCIAL_PRODUTO", ftFloat, v(e.sequencialProduto));
    add("CODIGO_EMPRESA", ftFloat, empresaUmaVez);
    add("EMPRESA", ftFloat, empresaUmaVez);
    add("CLIENTE", ftFloat, v(e.codigoCliente));
    add("CODIGO_FABRICA", ftString, v(e.codigoFabricaCodBar));
    add("PRODUTO_SIMILAR", ftString, [&] { return QVariant(VariantParaTexto(e.codigoProdutoSimilar)); });
    add("SEQUENCIAL_PRODUTO_SIMILAR", ftFloat, numero(e.sequencialProdutoSimilar));
    add("ID_CARCACA_PESAGEM", ftFloat, numero(e.idCarcacaPesagem));
    add("CRACHA", ftString, v(e.cracha));
    add("DATA_ABATE", ftDateTime, v(e.dataAbate));
    add("EMPRESA_CONECTADA", ftFloat, [] { return leituras_etiqueta::EmpresaConectada(); });
    add("ID_PALLET", ftFloat, v(e.idPallet));
    add("ID_GANCHEIRA", ftFloat, v(e.idGancheira));
    add("BANDA", ftInteger, v(e.banda));
    return lista;
}

void EncerrarGeradoresEtiqueta()
{
    RegistroGeradores& r = registro();
    AvisoEtiquetas::instancia().Recusar(true);
    // A label that fails now waits in its table for the next process.
    etiquetas_pendentes::Encerrar();
    // A label still waiting on a printer gives up now: closing takes as long
    // as the queued labels take to compose, not a printer's deadline each.
    CancelarEsperasPorta(true);
    // The queue's thread ends with its database connection; the events go on
    // meanwhile (a printer read by this thread, say).
    r.fila.Encerrar();
    r.filaSpool.Encerrar();
    for (FilaEtiquetas* fila : {&r.fila, &r.filaSpool})
        while (!fila->wait(50))
            QCoreApplication::processEvents();
    // Labels printed but not checked yet are not checked.
    ConferenciaEtiquetas::instancia().Encerrar();
    r.recolher();
    // What did not print stays in its table for the next process.
    etiquetas_pendentes::Esquecer();
}

void ReabrirGeradoresEtiqueta()
{
    AvisoEtiquetas::instancia().Recusar(false);
    CancelarEsperasPorta(false);
    ConferenciaEtiquetas::instancia().Reabrir();
    etiquetas_pendentes::Reabrir();
}
