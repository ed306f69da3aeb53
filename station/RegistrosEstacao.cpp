#include "RegistrosEstacao.h"

#include "AquisicaoMensagem.h"

#include <QDateTime>
#include <QDebug>
#include <optional>

#include "ConsultaFiguras.h"
#include "ConsultasEstacao.h"
#include "Database.h"
#include "ErroModulo.h"
#include "DateTimeValue.h"
#include "ErrosLeitura.h"
#include "U_ProducaoAutomatizada.h"
#include "U_ThreadLeitura.h"
#include "ValidacaoCaixa.h"

namespace registros {

namespace {

QVariant nulo() { return QVariant(); }

// string_plc and mensagem_erro hold 4000 characters on the enterprise server;
// a longer controller text must still give its record.
constexpr qsizetype kTamanhoTexto = 4000;
// A NUL is kept as "\0": the server refuses it in a text column.
QVariant texto(const QString& valor)
{
    if (valor.isEmpty())
        return nulo();
    QString guardado = valor.left(kTamanhoTexto);
    if (guardado.contains(QChar(0)))
        guardado = guardado.replace(QChar(0), QStringLiteral("\\0")).left(kTamanhoTexto);
    return guardado;
}

// The box number as a number, leading zeros dropped; null when it is not
// one, or is no pre-label at all (all zeros): a record of pre-label 0 would
// point at nothing, and the grid would never show it.
QVariant numeroCaixa(const QString& texto)
{
    // Digits only: a text cut at a NUL or written as "1e3" is no pre-label.
    const std::optional<qint64> valor = NumeroInteiro(texto.trimmed());
    return valor && *valor > 0 ? QVariant(qlonglong(*valor)) : nulo();
}

QVariant textoDataHora(const QVariant& valor)
{
    if (valor.isNull() || !valor.isValid())
        return nulo();
    const QDateTime quando = valor.typeId() == QMetaType::QDateTime || valor.typeId() == QMetaType::QDate
                                 ? valor.toDateTime()
                                 : platform::daysToDateTime(valor.toDouble());
    if (!quando.isValid())
        return nulo();
    return quando.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
}

// A new record id from the sequence, read on the run's scratch query.
double novoId(TThreadLeitura& run)
{
    platform::Query& aux = *run.consultas.Q_Aux;
    aux.close();
    aux.clearBinds();
    aux.setSql(consultas::SqlProximoIdProducaoAutomatica());
    aux.open();
    const double id = aux.fieldByName(QStringLiteral("id_producao_automatica")).asFloat();
    aux.close();
    return id;
}

void inserir(TThreadLeitura& run, double id, const ValoresRegistro& v)
{
    platform::Query& insere = *run.consultas.Q_InsereProducao_Automatica;
    insere.close();
    insere.clearBinds();
    insere.bind(QStringLiteral("id_producao_automatica"), qlonglong(id));
    insere.bind(QStringLiteral("id_linha_producao"), v.id_linha_producao);
    insere.bind(QStringLiteral("id_pre_etiqueta"), v.id_pre_etiqueta);
    insere.bind(QStringLiteral("id_lote_entrada"), v.id_lote_entrada);
    insere.bind(QStringLiteral("data_producao"), v.data_producao);
    insere.bind(QStringLiteral("string_plc"), v.string_plc);
    insere.bind(QStringLiteral("mensagem_erro"), v.mensagem_erro);
    insere.bind(QStringLiteral("id_tabela_pcp"), v.id_tabela_pcp);
    insere.execSql();
}

ValoresRegistro valoresDaExecucao(const TThreadLeitura& run)
{
    return ValoresErro(run.vERRO, run.vLinhaProducao, run.FNumeroCaixa, run.vIdLoteEntrada, run.data_producao,
                       run.FRetorno, run.numero_op);
}

} // namespace

ValoresRegistro ValoresErro(const QString& vERRO, qint32 vLinhaProducao, const QString& FNumeroCaixa,
                            double vIdLoteEntrada, const QVariant& data_producao, const QString& FRetorno,
                            const QString& numero_op)
{
    ValoresRegistro v;
    v.id_linha_producao = vLinhaProducao == 0 ? nulo() : QVariant(vLinhaProducao);
    v.string_plc = texto(FRetorno);
    v.id_tabela_pcp = numero_op.isEmpty() ? nulo() : QVariant(numero_op);
    v.mensagem_erro = texto(vERRO);
    const bool semCaixa = FNumeroCaixa.isEmpty() || vERRO.startsWith(erros::Codigo(erros::ERROR_0004));
    v.id_pre_etiqueta = semCaixa ? nulo() : numeroCaixa(FNumeroCaixa);
    v.id_lote_entrada = vIdLoteEntrada > 0 ? QVariant(qlonglong(vIdLoteEntrada)) : nulo();
    v.data_producao = textoDataHora(data_producao);
    return v;
}

double InserirRegistroErro(TThreadLeitura& run)
{
    const double id = novoId(run);
    inserir(run, id, valoresDaExecucao(run));
    return id;
}

namespace {

// The error label's layout: that of the box's own line. On a run of every
// line the window's row is the fixed "TODAS" row, which has none; there a box
// whose line is unknown gets no error label.
std::optional<double> LayoutEtiquetaErro(TThreadLeitura& run)
{
    const QString coluna = QStringLiteral("ID_LAYOUT_PRE_ETQ_ERRO");
    const platform::Query& linha = *run.consultas.Q_LinhaProducao;
    if (run.vLinhaProducao != 0 && linha.isOpen() && !linha.isEmpty() && linha.hasField(coluna)
        && linha.fieldByName(QStringLiteral("id_linha_producao")).asInteger() == run.vLinhaProducao)
        return linha.fieldByName(coluna).asFloat();
    const platform::Query& janela = run.janelaNoInicio.Q_Empresa;
    if (!janela.isOpen() || janela.isEmpty() || janela.fieldByName(QStringLiteral("id_linha_producao")).asInteger() == 0)
        return std::nullopt;
    return janela.hasField(coluna) ? janela.fieldByName(coluna).asFloat() : 0.0;
}

} // namespace

void GuardarEtiquetaErro(TThreadLeitura& run, double idRegistro)
{
    if (run.vImprimiEtiquetaErro != 1)
        return;
    const QString idTexto = QString::number(qlonglong(idRegistro));
    const std::optional<double> layout = LayoutEtiquetaErro(run);
    if (!layout) {
        const QString aviso = QStringLiteral("Etiqueta de erro %1 não impressa: linha da caixa desconhecida").arg(idTexto);
        qWarning().noquote() << aviso;
        run.Janela().Monitoragem(aviso);
        return;
    }
    // The pre-label names the box for the operator; the label carries the record's id.
    run.GuardarEtiqueta(idRegistro, run.FNumeroCaixa.trimmed(),
                        run.Janela().PedidoEtiquetaErro(1, idTexto, run.idioma_padrao, *layout));
}

void GravarRegistroErroCiclo(TThreadLeitura& run)
{
    if (run.idRegistroErro <= 0) {
        if (run.vImprimiEtiquetaErro == 1 && run.etiquetasGuardadas) {
            // The record and its error label, one commit.
            platform::Transaction unidade;
            try {
                const double id = InserirRegistroErro(run);
                GuardarEtiquetaErro(run, id);
                unidade.commit();
            } catch (...) {
                run.DescartarEtiqueta();
                throw;
            }
        } else {
            GuardarEtiquetaErro(run, InserirRegistroErro(run));
        }
        // A registered box whose label could not be made was counted as
        // registered when its unit committed.
        if (run.vIdLoteEntrada <= 0)
            ContarNasFiguras(run, false);
    }
    run.EntregarEtiqueta();
    if (run.vEsteira == QLatin1String("Veltrisca"))
        run.ResponderEsteira(RespostaVeltriscaErro(run.vERRO));
    run.Aguardando();
    run.ExecutaBotaoAtualizar();
}

void ConcluirCaixa(TThreadLeitura& run)
{
    if (run.vEsteira == QLatin1String("Veltrisca"))
        run.ResponderEsteira(RespostaVeltriscaSucesso());
    run.Aguardando();
    run.Janela().Monitoragem(QStringLiteral("Setado DSR = 1"));
    run.ExecutaBotaoAtualizar();
}

void GravarRegistroExcecao(TThreadLeitura& run)
{
    inserir(run, novoId(run), valoresDaExecucao(run));
    if (run.vIdLoteEntrada <= 0)
        ContarNasFiguras(run, false);
}

namespace {

// The separation lot the box went into, as its lot step left the lot query;
// none when its order's destination separates no lots.
std::optional<LoteAberto> loteDaCaixa(const TThreadLeitura& run)
{
    const platform::Query& destino = *run.consultas.Q_DestinoOP;
    if (!destino.isOpen() || destino.isEmpty()
        || destino.fieldByName(QStringLiteral("utiliza_separacao_lote")).asInteger() != 1)
        return std::nullopt;
    const platform::Query& lote = *run.consultas.Q_LoteSeparacao;
    if (!lote.isOpen() || lote.isEmpty())
        return std::nullopt;
    const qint64 id = qint64(lote.fieldByName(QStringLiteral("id_lote_separacao")).asFloat());
    // A collected sample back on the line keeps its lot, which the lot step
    // does not read: its number is known when the query holds that lot.
    const TThreadLeitura::TPreEtiquetaCaixa& preEtiqueta = run.preEtiquetaCaixa;
    if (preEtiqueta.amostra == QLatin1String("S") && preEtiqueta.idLoteSeparacao > 0
        && qint64(preEtiqueta.idLoteSeparacao) != id)
        return LoteAberto{qint64(preEtiqueta.idLoteSeparacao), 0};
    return LoteAberto{id, qint64(lote.fieldByName(QStringLiteral("sequencia_lote")).asFloat())};
}

qint64 gramas(double kg) { return qRound64(kg * 1000.0); }

} // namespace

void ContarNasFiguras(TThreadLeitura& run, bool registrada)
{
    DesfechoCaixa desfecho;
    desfecho.quando = QDateTime::currentDateTime();
    if (!registrada) {
        desfecho.codigoErro = CodigoDoErro(run.vERRO);
        run.Janela().figuras.Registrar(desfecho);
        return;
    }
    // A box of a product weighed at its standard weight is registered at
    // that weight; what it weighed is its real net weight.
    desfecho.gramasLiquido = gramas(run.vPesoPadraoReal > 0 ? run.vPesoPadraoReal : run.Peso_Gravar);
    const platform::Query& detalhes = *run.consultas.Q_DetalhesProduto;
    if (detalhes.isOpen() && !detalhes.isEmpty() && detalhes.hasField(QStringLiteral("peso_liquido")))
        desfecho.gramasPadrao = gramas(detalhes.fieldByName(QStringLiteral("peso_liquido")).asFloat());
    desfecho.ordem = run.progressoOrdem;
    desfecho.lote = loteDaCaixa(run);
    run.Janela().figuras.Registrar(desfecho);
}

void GravarRegistroPartida(TThreadLeitura& run, qint32 idLinha)
{
    ValoresRegistro v;
    v.id_linha_producao = idLinha == 0 ? nulo() : QVariant(idLinha);
    v.mensagem_erro = texto(run.vERRO);
    inserir(run, novoId(run), v);
}

void RestaurarFiguras(TThreadLeitura& run)
{
    try {
        FigurasDoDia dia = figuras::LerFigurasDoDia(run.IdLinhaEscolhida(), QDateTime::currentDateTime());
        // A Mirel line's cycle reads no order figures: its boxes would clear
        // a restored order at once.
        if (run.Esteira() == QLatin1String("Mirel"))
            dia.ordem.reset();
        run.Janela().figuras.Restaurar(dia);
    } catch (const std::exception& erro) {
        const QString aviso = QStringLiteral("Números da linha não lidos dos registros do dia: ") + MensagemDoErro(erro);
        qWarning().noquote() << aviso;
        run.Janela().Monitoragem(aviso);
    }
}

void AlinharSequencias(TThreadLeitura& run)
{
    struct Numeracao {
        const char* sequencia;
        const char* tabela;
        const char* coluna;
    };
    static constexpr Numeracao kNumeracoes[] = {
        {"KORVA_PCP.SQ_LOTE_ENTRADA", "KORVA_PCP.LOTE_ENTRADA", "ID_LOTE_ENTRADA"},
        {"KORVA_PCP.SQ_PRODUCAO_AUTOMATICA", "KORVA_PCP.PRODUCAO_AUTOMATICA", "ID_PRODUCAO_AUTOMATICA"},
        {"KORVA_PCP.SQ_LOTE_SEPARACAO", "KORVA_PCP.LOTE_SEPARACAO", "ID_LOTE_SEPARACAO"},
    };
    platform::Database* banco = platform::Database::find(QStringLiteral("Data_Base"));
    if (!banco)
        return;
    QSqlDatabase conexao = banco->connection();
    platform::Query& aux = *run.consultas.Q_Aux;
    for (const Numeracao& n : kNumeracoes) {
        const QString sequencia = QString::fromLatin1(n.sequencia);
        try {
            // Reads only: a database another station holds does not hold this.
            aux.close();
            aux.clearBinds();
            aux.setSql(QStringLiteral("select max(%1) maior from %2")
                           .arg(QString::fromLatin1(n.coluna), QString::fromLatin1(n.tabela)));
            aux.open();
            const qint64 maior = qint64(aux.fieldByName(QStringLiteral("maior")).asFloat());
            aux.close();
            const qint64 proximo = platform::sequenceNextValue(conexao, sequencia);
            if (proximo > maior)
                continue;
            platform::moveSequencePast(conexao, sequencia, maior);
            const QString aviso = QStringLiteral("Sequência %1 atrás dos registros (próximo %2, maior %3): avançada para %4")
                                      .arg(sequencia)
                                      .arg(proximo)
                                      .arg(maior)
                                      .arg(maior + 1);
            qWarning().noquote() << aviso;
            run.Janela().Monitoragem(aviso);
        } catch (const std::exception& erro) {
            aux.close();
            const QString aviso = QStringLiteral("Sequência %1 não verificada: %2").arg(sequencia, MensagemDoErro(erro));
            qWarning().noquote() << aviso;
            run.Janela().Monitoragem(aviso);
        }
    }
}

} // namespace registros
