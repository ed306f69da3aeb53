#include "CaixasPostais.h"
#include <utility>

#include "AnotacoesTsan.h"

namespace {
// QWaitCondition::wait lets go of the mutex and takes it again inside Qt's
// library: told to ThreadSanitizer, it sees the mutex handed over instead of
// held through the wait (else: false double locks and races on all it guards).
bool Esperar(QWaitCondition& condicao, QMutex& mutex, QDeadlineTimer prazo)
{
    tsan::MutexSolto(&mutex);
    const bool acordou = condicao.wait(&mutex, prazo);
    tsan::MutexRetomado(&mutex);
    return acordou;
}
} // namespace

quint64 TQuadroCaixas::Geracao() const
{
    QMutexLocker trava(&m_mutex);
    return m_geracao;
}

bool TQuadroCaixas::AguardarMudanca(quint64 geracaoVista, QDeadlineTimer prazo)
{
    QMutexLocker trava(&m_mutex);
    ++m_aguardando;
    while (m_geracao == geracaoVista) {
        if (!Esperar(m_mudou, m_mutex, prazo))
            break;
    }
    --m_aguardando;
    return m_geracao != geracaoVista;
}

int TQuadroCaixas::Aguardando() const
{
    QMutexLocker trava(&m_mutex);
    return m_aguardando;
}

void TQuadroCaixas::Despertar()
{
    QMutexLocker trava(&m_mutex);
    ++m_geracao;
    m_mudou.wakeAll();
}

void TCaixaPostal::Escrever(const QString& texto)
{
    QString anterior = texto;
    {
        QMutexLocker trava(&m_quadro.m_mutex);
        m_texto.swap(anterior);
        ++m_quadro.m_geracao;
        m_quadro.m_mudou.wakeAll();
    }
    // The previous text is let go here, after the lock. Its characters may still
    // be shared with the thread that wrote it: dropping the last reference in this
    // code rather than inside Qt's assignment lets ThreadSanitizer see the
    // reference count that orders that thread's use before the free.
}

void TCaixaPostal::Acrescentar(const QString& texto, qsizetype limite)
{
    QMutexLocker trava(&m_quadro.m_mutex);
    m_texto += texto;
    if (m_texto.size() > limite)
        m_texto.remove(0, m_texto.size() - limite);
    ++m_quadro.m_geracao;
    m_quadro.m_mudou.wakeAll();
}

QString TCaixaPostal::Ler() const
{
    QMutexLocker trava(&m_quadro.m_mutex);
    return m_texto;
}

QString TCaixaPostal::Retirar()
{
    QMutexLocker trava(&m_quadro.m_mutex);
    return std::exchange(m_texto, QString());
}

void TFilaTextos::DefinirLimitePorConexao(qsizetype limite)
{
    QMutexLocker trava(&m_quadro.m_mutex);
    m_limite = qMax<qsizetype>(1, limite);
}

bool TFilaTextos::Enfileirar(const QString& texto, quint64 conexao)
{
    QMutexLocker trava(&m_quadro.m_mutex);
    QQueue<QString>& textos = m_porConexao[conexao];
    if (textos.size() >= m_limite)
        return false;
    if (textos.isEmpty())
        m_vez.enqueue(conexao);
    textos.enqueue(texto);
    ++m_quadro.m_geracao;
    m_quadro.m_mudou.wakeAll();
    return true;
}

std::optional<TTextoRecebido> TFilaTextos::Retirar()
{
    QMutexLocker trava(&m_quadro.m_mutex);
    if (m_vez.isEmpty())
        return std::nullopt;
    const quint64 conexao = m_vez.dequeue();
    QQueue<QString>& textos = m_porConexao[conexao];
    TTextoRecebido recebido{textos.dequeue(), conexao};
    // A connection with more goes to the back of the line.
    if (textos.isEmpty())
        m_porConexao.remove(conexao);
    else
        m_vez.enqueue(conexao);
    return recebido;
}

qsizetype TFilaTextos::Descartar(quint64 conexao)
{
    QMutexLocker trava(&m_quadro.m_mutex);
    const qsizetype descartados = m_porConexao.value(conexao).size();
    m_porConexao.remove(conexao);
    m_vez.removeAll(conexao);
    return descartados;
}

QStringList TFilaTextos::Textos() const
{
    QMutexLocker trava(&m_quadro.m_mutex);
    // The order of Retirar: one text of each connection in turn.
    QHash<quint64, qsizetype> tomados;
    QQueue<quint64> vez = m_vez;
    QStringList textos;
    while (!vez.isEmpty()) {
        const quint64 conexao = vez.dequeue();
        const QQueue<QString>& daConexao = *m_porConexao.constFind(conexao);
        qsizetype& n = tomados[conexao];
        textos << daConexao.at(n++);
        if (n < daConexao.size())
            vez.enqueue(conexao);
    }
    return textos;
}

void TRespostaControlador::Guardar(const QString& texto, const QString& resposta)
{
    QMutexLocker trava(&m_quadro.m_mutex);
    m_texto = texto;
    m_resposta = resposta;
    m_guardada = true;
}

std::optional<QString> TRespostaControlador::Para(const QString& texto) const
{
    QMutexLocker trava(&m_quadro.m_mutex);
    if (!m_guardada || m_texto != texto)
        return std::nullopt;
    return m_resposta;
}
