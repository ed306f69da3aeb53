/*
 * Keeps a line's running figures in memory behind one mutex. Registrar adds each outcome to the
 * day's totals and to a ring of 300 one-second slots, Restaurar rebuilds both from a day's
 * records, and Instantaneo derives rate, averages and percentages from them on request. The
 * private helpers take no lock and rely on the caller holding it.
 */
#include "FigurasLinha.h"

#include <QMutexLocker>
#include <algorithm>

namespace {

qint64 segundoDe(const QDateTime& quando) { return quando.toSecsSinceEpoch(); }

} // namespace

QString CodigoDoErro(const QString& mensagem)
{
    const QString texto = mensagem.trimmed();
    return texto.startsWith(QLatin1String("ERROR_")) ? texto.left(10) : QStringLiteral("OUTRO");
}

void FigurasLinha::NovoDia(const QDate& dia)
{
    // The ring is left alone, so the rate runs on across midnight.
    m_dia = FigurasDoDia{};
    m_dia.dia = dia;
}

void FigurasLinha::ContarNaJanela(const QDateTime& quando, int caixas)
{
    // A slot holds one second; a slot of an older second is reused.
    const qint64 segundo = segundoDe(quando);
    // The second modulo keeps the index non-negative for times before 1970: -1 becomes 299.
    Segundo& s = m_janela[std::size_t(((segundo % kSegundosJanela) + kSegundosJanela) % kSegundosJanela)];
    if (s.segundo != segundo)
        s = Segundo{segundo, 0};
    s.caixas += caixas;
}

void FigurasLinha::Registrar(const DesfechoCaixa& desfecho)
{
    const QMutexLocker trava(&m_mutex);
    if (desfecho.quando.date() != m_dia.dia)
        NovoDia(desfecho.quando.date());
    // Counted before the error test: refused boxes are part of the rate too.
    ContarNaJanela(desfecho.quando, 1);
    if (!desfecho.codigoErro.isEmpty()) {
        ++m_dia.recusas[desfecho.codigoErro];
        return;
    }
    ++m_dia.registradas;
    m_dia.gramasLiquido += desfecho.gramasLiquido;
    if (desfecho.gramasPadrao > 0) {
        // Goes down when a box weighs less than its standard.
        m_dia.gramasExcesso += desfecho.gramasLiquido - desfecho.gramasPadrao;
        m_dia.gramasPadrao += desfecho.gramasPadrao;
    }
    // Order and lot are those of the last registered box, none included.
    m_dia.ordem = desfecho.ordem;
    m_dia.lote = desfecho.lote;
}

void FigurasLinha::Restaurar(const FigurasDoDia& dia)
{
    const QMutexLocker trava(&m_mutex);
    m_dia = dia;
    m_dia.recentes.clear();
    m_janela.fill(Segundo{});
    for (const auto& [quando, caixas] : dia.recentes)
        ContarNaJanela(quando, caixas);
}

FigurasInstantaneo FigurasLinha::Instantaneo(const QDateTime& agora) const
{
    const QMutexLocker trava(&m_mutex);
    FigurasInstantaneo f;
    f.dia = agora.date();
    const qint64 segundo = segundoDe(agora);
    int naJanela = 0;
    // Slots are not cleared as time passes, so old ones are filtered out here.
    for (const Segundo& s : m_janela)
        if (s.segundo > segundo - kSegundosJanela && s.segundo <= segundo)
            naJanela += s.caixas;
    // 50 boxes in 300 seconds give 10 per minute.
    f.caixasPorMinuto = naJanela * 60.0 / kSegundosJanela;
    // On another day only the date and the rate are filled.
    if (m_dia.dia != f.dia)
        return f;

    f.registradas = m_dia.registradas;
    for (auto r = m_dia.recusas.cbegin(); r != m_dia.recusas.cend(); ++r) {
        f.recusadas += r.value();
        f.recusasPorCodigo.append({r.key(), r.value()});
    }
    // The map gives them by code; a stable sort keeps that order among equals.
    std::stable_sort(f.recusasPorCodigo.begin(), f.recusasPorCodigo.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    f.caixasNoDia = f.registradas + f.recusadas;
    if (f.registradas > 0)
        f.pesoMedioKg = double(m_dia.gramasLiquido) / f.registradas / 1000.0;
    f.excessoKg = double(m_dia.gramasExcesso) / 1000.0;
    if (m_dia.gramasPadrao > 0)
        f.excessoPercentual = 100.0 * double(m_dia.gramasExcesso) / double(m_dia.gramasPadrao);
    f.ordem = m_dia.ordem;
    f.lote = m_dia.lote;
    return f;
}
