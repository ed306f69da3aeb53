/*
 * Assigns a weighed box to a separation lot of its product and production day, and decides whether
 * the box is a sample. The first functions are pure rules over plain structs; the routine at the
 * end reads the database, applies them and writes the result. Control runs from the order's
 * destination settings, through the lot lock and the lot's totals, to continuing or opening a lot,
 * then to the sample decision and the pre-label update. Lot figures are read after the lock and
 * before the box is added, so the rules add the box's own weight where they need it.
 */
#include "LoteSeparacao.h"

#include <QDateTime>
#include <cmath>
#include <limits>

#include "ConsultasLote.h"
#include "ErrosLeitura.h"
#include "FormatoData.h"
#include "U_KORVA.h"
#include "U_ProducaoAutomatizada.h"
#include "U_ThreadLeitura.h"
#include "ValidacaoCaixa.h"

// The box stays in the lot when it fits the weight limit, or when sampling is on and the sample
// count still differs from the plan; either way the pause since the last box must not exceed
// tempoParada. With a limit of 500, 480 in the lot and a box of 25, the sum of 505 does not fit,
// so only outstanding samples can keep the lot open.
bool ContinuaLote(const TDestinoLote& destino, const std::optional<TLote>& lote, const TUltimaCaixaLote& ultima,
                  double peso, qint64 qtdAmostras)
{
    if (!lote)
        return false;
    const bool cabe = Gramas(ultima.totalPesoLiquido + peso) <= Gramas(lote->pesoLimite);
    const bool faltamAmostras = destino.utilizaColeta == 1 && double(qtdAmostras) != lote->totalAmostras;
    // A lot without a known last weighing counts as idle forever, so a finite tempoParada makes
    // the box start a new lot.
    const double dias = ultima.diasDesdePesagem.value_or(std::numeric_limits<double>::infinity());
    return (cabe || faltamAmostras) && dias <= destino.tempoParada;
}

// Looks one box ahead: the lot closes ("F") with this box when a further box of average weight
// would pass the limit. With a limit of 500, 460 weighed, a box of 20 and an average of 21, the
// sum is 501 and the lot closes; a sum of exactly 500 leaves it open ("A").
QString SituacaoLoteContinuado(const TLote& lote, const TUltimaCaixaLote& ultima, double peso)
{
    return Gramas(lote.pesoLimite) < Gramas(ultima.totalPesoLiquido + peso + ultima.mediaPesoLiquido)
               ? QStringLiteral("F")
               : QStringLiteral("A");
}

// The first-box and last-box settings are 0 or 1 and add to the spaced samples: 3 spaced plus
// first and last gives 5.
double TotalAmostrasLote(const TDestinoLote& destino)
{
    return destino.qtdeCaixaColeta + destino.coletaPrimeira + destino.coletaUltima;
}

// Halves go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. The result follows the thread's
// current rounding mode, so code that changes that mode changes the sampling steps too.
double ArredondarPar(double valor)
{
    // The default rounding mode rounds halves to even.
    return std::nearbyint(valor);
}

// Tries the rules in order: first or last box, then spaced sampling by produced weight. At most
// one of the three flags is set; none set means an ordinary box that is simply not sampled.
TDecisaoAmostra DecidirAmostra(const TDestinoLote& destino, qint64 sequencia, const TLote& lote, double media,
                               double totalAmostraAutomatica)
{
    TDecisaoAmostra d;
    // The average stands in for the next box, to tell whether this one is likely to be the last.
    const double comMedia = lote.pesoProduzido + media;
    if ((destino.coletaPrimeira == 1 && sequencia == 1)
        || (destino.coletaUltima == 1
            && (Gramas(comMedia) == Gramas(lote.pesoLimite) || Gramas(comMedia) >= Gramas(destino.quantidadeProduzir)))) {
        d.amostra = true;
        return d;
    }
    if (destino.coletaAleatoria != 1) {
        d.coletaNaoRealizada = true;
        return d;
    }
    // Spreads the samples over the lot's weight limit. With first and last on and 3 spaced
    // samples, n is 1 + 1 + 3 - 1 = 4, and a limit of 1000 gives a step of 250.
    const double n = destino.coletaPrimeira + destino.coletaUltima + destino.qtdeCaixaColeta - 1;
    const double passo = n > 0 ? ArredondarPar(lote.pesoLimite / n) : 0;
    // The n test comes first in the line above to avoid dividing by zero. A step rounded down to 0
    // is refused as well, because a threshold of 0 would make every box a sample.
    if (n <= 0 || passo <= 0) {
        d.semIntervalo = true;
        return d;
    }
    const double produzido = ArredondarPar(lote.pesoProduzido);
    // The first-box sample is taken out of the count, as it uses up no step. With a step of 250,
    // first on and 2 automatic samples so far, k is 2 and the next sample is due at 500. When k is
    // 1 or less the threshold stays at one full step instead of dropping to 0.
    const double k = totalAmostraAutomatica - destino.coletaPrimeira + 1;
    const double limiar = k > 1 ? passo * k : passo;
    d.amostra = produzido >= limiar;
    return d;
}

// The box is the last when the planned samples are complete or one more average box would reach
// the quantity to produce. Without the test for a plan above 0, a lot with no planned samples
// would match at 0 == 0 on its first box.
bool UltimaEtiquetaLote(qint64 qtdAmostras, const TLote& lote, double media, double quantidadeProduzir)
{
    return (lote.totalAmostras > 0 && double(qtdAmostras) == lote.totalAmostras)
           || Gramas(lote.pesoProduzido + media) >= Gramas(quantidadeProduzir);
}

// Clears the option that omits group separators, so the thousands mark appears even if the given
// locale suppresses it: 1234.5 becomes 1.234,50 in Brazilian format.
QString FormatarMilharDuasCasas(double valor, const QLocale& local)
{
    QLocale formato = local;
    formato.setNumberOptions(formato.numberOptions() & ~QLocale::OmitGroupSeparator);
    return formato.toString(valor, 'f', 2);
}

QString TextoErro0022(qint64 idTabelaPcp, double restante, const QLocale& local)
{
    return QStringLiteral("ERROR_0022: Operação não permitida! A O.P ( ") + QString::number(idTabelaPcp)
           + QStringLiteral(" ), falta pesar ") + FormatarMilharDuasCasas(restante, local)
           + QStringLiteral(" Kg, é necessário concluir a mesma!");
}

// ---- The run's routine.

namespace {

double numero(const platform::Query& q, const char* coluna)
{
    return q.fieldByName(QString::fromLatin1(coluna)).asFloat();
}

TDestinoLote lerDestino(const platform::Query& q)
{
    TDestinoLote d;
    d.idDestino = numero(q, "id_destino_abate");
    d.formatacao = q.fieldByName(QStringLiteral("formatacao_lote")).asString();
    d.utilizaSeparacao = qint32(numero(q, "utiliza_separacao_lote"));
    d.qtdeMaximaKg = numero(q, "qtde_maxima_kg_lote");
    d.tempoParada = numero(q, "tempo_parada_lote");
    d.coletaPrimeira = qint32(numero(q, "coleta_primeira_caixa_lote"));
    d.coletaAleatoria = qint32(numero(q, "coleta_aleatoria_caixa_lote"));
    d.coletaUltima = qint32(numero(q, "coleta_ultima_caixa_lote"));
    d.utilizaColeta = qint32(numero(q, "utiliza_coleta_lote"));
    d.qtdeCaixaColeta = numero(q, "qtde_caixa_coleta_lote");
    d.quantidadeProduzir = numero(q, "quantidade_produzir");
    d.controlePorOp = qint32(numero(q, "controle_lote_por_op"));
    return d;
}

// Leaves the query open on the row it found, so the order of calls decides which lot the shared
// query shows afterwards. The TLote values are positional and must follow the order of its fields.
std::optional<TLote> abrirLote(platform::Query& q, const QDateTime& data, double sequencialProduto, double id)
{
    q.close();
    q.bind(QStringLiteral("data_producao"), data);
    q.bind(QStringLiteral("sequencial_produto"), sequencialProduto);
    q.bind(QStringLiteral("id_lote_separacao"), id);
    q.open();
    if (q.isEmpty())
        return std::nullopt;
    return TLote{numero(q, "id_lote_separacao"), numero(q, "peso_limite_lote"), numero(q, "peso_produzido"),
                 numero(q, "total_amostras")};
}

// The box's pre-label in a lot of the production day, of any order.
void abrirPreEtiqueta(platform::Query& q, double sequencialProduto, double idPreEtiqueta, const QDateTime& data)
{
    q.close();
    q.bind(QStringLiteral("SEQUENCIAL_PRODUTO"), sequencialProduto);
    q.bind(QStringLiteral("ID_PRE_ETIQUETA"), idPreEtiqueta);
    q.bind(QStringLiteral("ID_TABELA_PCP"), 0);
    q.bind(QStringLiteral("DATA_PRODUCAO"), data);
    q.open();
    q.first();
}

// Uses a query of its own, so the run's prepared queries keep their rows and bound values.
void executar(const QString& sql, std::initializer_list<std::pair<const char*, QVariant>> valores)
{
    platform::Query q;
    q.setSql(sql);
    for (const auto& [nome, valor] : valores)
        q.bind(QString::fromLatin1(nome), valor);
    q.execSql();
}

// The lot's figures, from the lot's own boxes: boxes of another order of the
// product share the lot and count in it. Nothing for a day without a lot.
TUltimaCaixaLote lerTotaisLote(const std::optional<TLote>& lote, const QDateTime& agora)
{
    TUltimaCaixaLote ultima;
    if (!lote)
        return ultima;
    platform::Query totais;
    totais.setSql(consultas::SqlTotaisLote());
    totais.bind(QStringLiteral("id_lote_separacao"), lote->id);
    totais.setRowLimit(1);   // the newest box carries the totals too
    totais.open();
    if (totais.isEmpty())
        return ultima;
    ultima.totalPesoLiquido = numero(totais, "TOTAL_PESO_LIQUIDO");
    ultima.ultimaSequencia = numero(totais, "ULTIMA_SEQUENCIA");
    ultima.totalAmostraAutomatica = numero(totais, "TOTAL_AMOSTRA_AUTOMATICA");
    ultima.mediaPesoLiquido = numero(totais, "MEDIA_PESO_LIQUIDO");
    const platform::Field criacao = totais.fieldByName(QStringLiteral("DATA_CRIACAO"));
    // Elapsed time is kept as a fraction of a day, so 6 hours give 0.25. With a null date the
    // field stays unset, which ContinuaLote takes as an endless pause.
    if (!criacao.isNull())
        ultima.diasDesdePesagem = double(criacao.asDateTime().msecsTo(agora)) / 86400000.0;
    return ultima;
}

// Lots controlled per production order: the order's programmed weight is not
// exceeded (0021), and no other order of the line, day, product and
// destination is left unfinished (0022). Empty when the box may go on.
QString ControlarLotePorOp(TThreadLeitura& run, const TDestinoLote& destino, bool haLoteAtual,
                           const TUltimaCaixaLote& ultima, qint64 ordem, double produto, const QDateTime& dia)
{
    // The totals belong to the current lot, so this check needs one. With 1000 to produce and 990
    // in the lot, a box of 15 is refused.
    if (haLoteAtual && Gramas(destino.quantidadeProduzir) < Gramas(ultima.totalPesoLiquido + run.Peso_Gravar))
        return erros::ERROR_0021;
    platform::Query& ativas = *run.consultas.Q_BuscaOPAtiva;
    ativas.close();
    ativas.bind(QStringLiteral("sequencial_produto"), produto);
    ativas.bind(QStringLiteral("id_linha_producao"), run.vLinhaProducao);
    ativas.bind(QStringLiteral("id_destino_abate"), destino.idDestino);
    ativas.bind(QStringLiteral("DATA_PRODUCAO"), dia);
    ativas.open();
    const auto idOrdem = [&] { return ativas.fieldByName(QStringLiteral("ID_TABELA_PCP")).value().toLongLong(); };
    for (ativas.first(); !ativas.eof(); ativas.next())
        if (idOrdem() == ordem && Gramas(numero(ativas, "RESTANTE")) < Gramas(run.Peso_Gravar))
            return erros::ERROR_0021;
    QString erro;
    // A later order replaces an earlier one in the message.
    for (ativas.first(); !ativas.eof(); ativas.next()) {
        const double restante = numero(ativas, "RESTANTE");
        // Another order blocks the box only if it has weight recorded and lacks more than one
        // average box. With an average of 20, a remainder of 15 is let through and one of 35
        // blocks.
        if (Gramas(restante) > Gramas(ultima.mediaPesoLiquido) && Gramas(numero(ativas, "PESO_LIQUIDO")) > 0
            && idOrdem() != ordem)
            erro = TextoErro0022(idOrdem(), restante, LocaleDaSessao());
    }
    return erro;
}

// A new open lot holding the box; its sequence is taken by the insert itself.
TLote AbrirNovoLote(TThreadLeitura& run, const TDestinoLote& destino, double produto, const QDateTime& dataHora)
{
    const double id = ProximoValorSequence(QStringLiteral("KORVA_PCP.SQ_LOTE_SEPARACAO"));
    // A lot controlled per order takes the order's quantity as its limit, any other the
    // destination's maximum. The produced weight starts with this box, so the caller must not add
    // it again.
    const TLote lote{id, destino.controlePorOp != 1 ? destino.qtdeMaximaKg : destino.quantidadeProduzir,
                     run.Peso_Gravar, TotalAmostrasLote(destino)};
    platform::Query& insere = *run.consultas.Q_InsereLoteSeparacao;
    insere.close();
    insere.bind(QStringLiteral("id_lote_separacao"), id);
    insere.bind(QStringLiteral("codigo_empresa"), run.preEtiquetaCaixa.codigoEmpresa);
    insere.bind(QStringLiteral("data_lote"), dataHora);
    insere.bind(QStringLiteral("sequencial_produto"), produto);
    insere.bind(QStringLiteral("peso_limite_lote"), lote.pesoLimite);
    insere.bind(QStringLiteral("peso_produzido"), lote.pesoProduzido);
    insere.bind(QStringLiteral("total_amostras"), lote.totalAmostras);
    insere.execSql();
    return lote;
}

} // namespace

// Runs once the product query is bound, since the order number comes from its bound value. It
// returns early without changing a lot or pre-label when the destination does not separate lots,
// when a collected sample comes back, or when order control refuses the box, in which case vERRO
// holds the reason.
void TThreadLeitura::SepararLote()
{
    const qint64 ordem = consultas.Q_DetalhesProduto->boundValue(QStringLiteral("ORDEM_PRODUCAO")).toLongLong();
    const double produto = FSequencialProduto.toDouble();
    platform::Query& destinoOP = *consultas.Q_DestinoOP;
    destinoOP.close();
    destinoOP.bind(QStringLiteral("id_tabela_pcp"), ordem);
    destinoOP.bind(QStringLiteral("sequencial_produto"), produto);
    destinoOP.open();
    if (destinoOP.isEmpty() || numero(destinoOP, "utiliza_separacao_lote") != 1)
        return;
    const TDestinoLote destino = lerDestino(destinoOP);

    // A sample box back on the line after it was collected keeps its lot,
    // sequence and mark; its weight is in the lot already.
    if (preEtiquetaCaixa.idLoteSeparacao > 0 && preEtiquetaCaixa.amostra == QLatin1String("S")) {
        Janela().Monitoragem(QStringLiteral("Amostra coletada de volta à linha: lote %1 mantido")
                                 .arg(qint64(preEtiquetaCaixa.idLoteSeparacao)));
        return;
    }

    // Statements compare the production day; the lot keeps the date and time.
    const QDateTime dataHora = data_producao.toDateTime();
    const QDateTime dia(dataHora.date(), QTime(0, 0));
    const double idCaixa = double(NumeroInteiro(FNumeroCaixa).value_or(0));
    // The box's clock: the lot's times agree with the box's production day.
    const QDateTime agora = RelogioCaixa();

    // One box at a time decides on lots, over every station: two boxes of a
    // lot read in parallel would take one sequence, and two new lots of a
    // day one lot number. Held until the box's unit ends.
    executar(consultas::SqlBloqueiaLotes(), {});
    platform::Query& loteQ = *consultas.Q_LoteSeparacao;
    const std::optional<TLote> atual = abrirLote(loteQ, dia, produto, 0);
    platform::Query& qtd = *consultas.Q_PreEtiquetaQtdAmostra;
    qtd.close();
    qtd.bind(QStringLiteral("id_lote_separacao"), atual ? atual->id : 0.0);
    qtd.open();
    const qint64 qtdAmostras = qint64(numero(qtd, "QTD_AMOSTRAS"));
    const TUltimaCaixaLote ultima = lerTotaisLote(atual, agora);
    const double media = ultima.mediaPesoLiquido;

    if (destino.controlePorOp == 1) {
        // Refused before any lot or pre-label changes.
        vERRO = ControlarLotePorOp(*this, destino, atual.has_value(), ultima, ordem, produto, dia);
        if (!vERRO.isEmpty())
            return;
    }

    // These starting values suit a new lot; only the branch that continues a lot replaces them.
    double idLote = 0;
    qint64 sequencia = 1;
    double amostrasAutomaticas = 0;
    TLote lote;
    qint64 amostrasDoLote = 0;
    if (ContinuaLote(destino, atual, ultima, Peso_Gravar, qtdAmostras)) {
        lote = *atual;
        idLote = lote.id;
        sequencia = qint64(ultima.ultimaSequencia) + 1;
        amostrasAutomaticas = ultima.totalAmostraAutomatica;
        amostrasDoLote = qtdAmostras;
        // The lot's stored weight grows here, while lote keeps the weight read before this box;
        // the sample decision below works on that earlier figure.
        executar(consultas::SqlSomaPesoLoteSeparacao(),
                 {{"peso", Peso_Gravar},
                  {"situacao", SituacaoLoteContinuado(lote, ultima, Peso_Gravar)},
                  {"id_lote_separacao", idLote}});
    } else {
        // A lot that cannot take the box is closed before its successor opens, so the day's
        // product does not keep two open lots.
        if (atual)
            executar(consultas::SqlFechaLoteSeparacao(), {{"id_lote_separacao", atual->id}});
        lote = AbrirNovoLote(*this, destino, produto, dataHora);
        idLote = lote.id;
        // The lot query stays on the box's lot.
        lote = abrirLote(loteQ, dia, produto, idLote).value_or(lote);
    }

    // The pre-label as it stands, when it is in a lot of the day already.
    platform::Query& preEtiqueta = *consultas.Q_PreEtiqueta;
    abrirPreEtiqueta(preEtiqueta, produto, idCaixa, dia);
    QString amostra = QStringLiteral("N");
    // Read before the update below, so a box that is not sampled this time keeps its earlier
    // automatic mark, date and user, although AMOSTRA itself goes back to "N".
    QVariant amostraAutomatica = preEtiqueta.fieldByName(QStringLiteral("AMOSTRA_AUTOMATICA")).value();
    QVariant dataSeparacao = preEtiqueta.fieldByName(QStringLiteral("DATA_SEPARACAO_AMOSTRA")).value();
    QVariant usuarioSeparacao = preEtiqueta.fieldByName(QStringLiteral("USER_SEPARACAO_AMOSTRA")).value();

    if (destino.utilizaColeta == 1) {
        const TDecisaoAmostra decisao = DecidirAmostra(destino, sequencia, lote, media, amostrasAutomaticas);
        if (decisao.semIntervalo)
            Janela().Monitoragem(QStringLiteral("Coleta espaçada sem intervalo válido (destino %1): caixa não amostrada")
                                     .arg(qint64(destino.idDestino)));
        // Here vERRO does not stop the routine, unlike the refusal by order control: the pre-label
        // is still updated with its lot and sequence.
        if (decisao.coletaNaoRealizada)
            vERRO = erros::ERROR_0018;
        if (decisao.amostra) {
            amostra = QStringLiteral("S");
            amostraAutomatica = 1;
            dataSeparacao = agora;
            usuarioSeparacao = UsuarioBanco();
            vERRO = erros::ERROR_0020;
        }
    }

    platform::Query& altera = *consultas.Q_AlteraPreEtiqueta;
    altera.close();
    altera.bind(QStringLiteral("PESO_LIQUIDO"), Peso_Gravar);
    altera.bind(QStringLiteral("TARA"), p_tara);
    altera.bind(QStringLiteral("PECAS"), NumeroInteiro(FPecas).value_or(0));
    altera.bind(QStringLiteral("ID_LOTE_SEPARACAO"), idLote);
    altera.bind(QStringLiteral("DATA_CRIACAO"), agora);
    altera.bind(QStringLiteral("SEQUENCIA_ETIQUETA"), sequencia);
    altera.bind(QStringLiteral("AMOSTRA"), amostra);
    altera.bind(QStringLiteral("AMOSTRA_AUTOMATICA"), amostraAutomatica);
    altera.bind(QStringLiteral("USER_SEPARACAO_AMOSTRA"), usuarioSeparacao);
    altera.bind(QStringLiteral("DATA_SEPARACAO_AMOSTRA"), dataSeparacao);
    altera.bind(QStringLiteral("ULTIMA_ETIQUETA_LOTE"),
                UltimaEtiquetaLote(amostrasDoLote, lote, media, destino.quantidadeProduzir) ? 1 : 0);
    altera.bind(QStringLiteral("ID_TABELA_PCP"), ordem);
    altera.bind(QStringLiteral("ID_PRE_ETIQUETA"), idCaixa);
    altera.execSql();
}
