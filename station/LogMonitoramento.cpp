#include "LogMonitoramento.h"

QString TLogMonitoramento::Linha(const QString& texto, const QDateTime& quando)
{
    return quando.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss:zzz")) + QStringLiteral(": ") + texto;
}

bool TLogMonitoramento::Registrar(const QString& texto, const QDateTime& quando)
{
    if (!m_ativo)
        return false;
    QMutexLocker trava(&m_mutex);
    m_linhas << Linha(texto, quando);
    return true;
}

void TLogMonitoramento::Limpar()
{
    QMutexLocker trava(&m_mutex);
    m_linhas.clear();
    ++m_epoca;
}

QStringList TLogMonitoramento::Linhas() const
{
    QMutexLocker trava(&m_mutex);
    return m_linhas;
}

TLogMonitoramento::Novidades TLogMonitoramento::Desde(quint64 epoca, qsizetype exibidas) const
{
    QMutexLocker trava(&m_mutex);
    Novidades novidades;
    novidades.epoca = m_epoca;
    novidades.recomecar = epoca != m_epoca || exibidas > m_linhas.size();
    const qsizetype inicio = novidades.recomecar ? 0 : exibidas;
    // A list of its own, not a share of m_linhas: once the window drops a share,
    // a reading thread appends to m_linhas in place after Qt checked with a
    // relaxed load that it is no longer shared, which does not order the
    // window's reads of the shared lines before that write.
    novidades.linhas = QStringList(m_linhas.cbegin() + inicio, m_linhas.cend());
    return novidades;
}
