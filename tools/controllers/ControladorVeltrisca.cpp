#include "ControladorVeltrisca.h"

#include <algorithm>
#include <utility>

namespace {
// A reply longer than this is taken as complete: the peer is not a station.
constexpr qsizetype kMaximoResposta = 64 * 1024;

// The first bytes of a reply split over reads, which a quiet gap must not end
// (the station's replies have no line end): a beginning of the success reply,
// or of an error reply up to its code. "200: Transação OK" in Latin-1.
bool inicioDeResposta(const QByteArray& resposta)
{
    static const QByteArray sucesso = QStringLiteral("200: Transação OK").toLatin1();
    static const QByteArray erro = QByteArrayLiteral("400: ERROR_");
    auto prefixoProprio = [&](const QByteArray& inteira) {
        return resposta.size() < inteira.size() && inteira.startsWith(resposta);
    };
    return prefixoProprio(sucesso) || prefixoProprio(erro);
}
} // namespace

ControladorVeltrisca::ControladorVeltrisca(QObject* parent) : QObject(parent)
{
    m_tempoResposta.setSingleShot(true);
    m_tempoResposta.setInterval(30000);
    m_silencio.setSingleShot(true);
    m_silencio.setInterval(200);
    m_reconexao.setSingleShot(true);
    m_reconexao.setInterval(1000);
    connect(&m_tempoResposta, &QTimer::timeout, this, &ControladorVeltrisca::desistir);
    connect(&m_silencio, &QTimer::timeout, this, &ControladorVeltrisca::concluirResposta);
    connect(&m_reconexao, &QTimer::timeout, this, &ControladorVeltrisca::conectar);
    m_pausa.setSingleShot(true);
    connect(&m_pausa, &QTimer::timeout, this, &ControladorVeltrisca::enviarProxima);
    connect(&m_socket, &QTcpSocket::connected, this, [this] {
        emit conectado();
        enviarProxima();
    });
    connect(&m_socket, &QTcpSocket::readyRead, this, &ControladorVeltrisca::ler);
    connect(&m_socket, &QTcpSocket::disconnected, this, &ControladorVeltrisca::perderConexao);
    connect(&m_socket, &QTcpSocket::errorOccurred, this, [this] {
        if (m_socket.state() == QAbstractSocket::ConnectedState || m_terminado)
            return; // a loss while connected is handled on disconnection
        emit conexaoRecusada();
        m_reconexao.start();
    });
}

void ControladorVeltrisca::definirEstacao(const QString& host, quint16 porta)
{
    m_host = host;
    m_porta = porta;
}

void ControladorVeltrisca::iniciar()
{
    conectar();
}

void ControladorVeltrisca::conectar()
{
    if (m_socket.state() == QAbstractSocket::UnconnectedState && !m_terminado)
        m_socket.connectToHost(m_host, m_porta);
}

void ControladorVeltrisca::enviarProxima()
{
    if (m_aguardando || m_socket.state() != QAbstractSocket::ConnectedState)
        return;
    if (m_fila.isEmpty()) {
        terminar();
        return;
    }
    if (m_rajada) {
        enviarRajada();
        return;
    }
    m_mensagemAtual = m_fila.takeFirst();
    ++m_numero;
    ++m_resumo.enviadas;
    m_resposta.clear();
    m_aguardando = true;
    escrever(m_mensagemAtual.toLatin1() + m_terminador);
    m_tempoResposta.start();
    emit mensagemEnviada(m_numero, m_mensagemAtual);
    if (m_quedaAposEnvio == m_numero) {
        // The link fails under the message: its reply cannot arrive.
        m_quedaAposEnvio = 0;
        m_socket.abort();
    }
}

void ControladorVeltrisca::enviarRajada()
{
    QByteArray bytes;
    const QStringList mensagens = std::exchange(m_fila, {});
    for (const QString& mensagem : mensagens) {
        bytes += mensagem.toLatin1() + m_terminador;
        ++m_numero;
        ++m_resumo.enviadas;
        emit mensagemEnviada(m_numero, mensagem);
    }
    m_esperadasRajada = int(mensagens.size());
    m_resposta.clear();
    m_aguardando = true;
    escrever(bytes);
    m_tempoResposta.start();
}

void ControladorVeltrisca::escrever(const QByteArray& bytes)
{
    if (m_pausaDivisao <= 0 || bytes.size() < 2) {
        m_socket.write(bytes);
        return;
    }
    const qsizetype metade = bytes.size() / 2;
    m_socket.write(bytes.left(metade));
    m_socket.flush();
    QTimer::singleShot(m_pausaDivisao, this, [this, resto = bytes.mid(metade)] {
        if (m_socket.state() == QAbstractSocket::ConnectedState)
            m_socket.write(resto);
    });
}

void ControladorVeltrisca::ler()
{
    const QByteArray dados = m_socket.readAll();
    if (!m_aguardando)
        return; // nothing was asked: not a reply
    m_resposta += dados.left(kMaximoResposta - m_resposta.size());
    if (m_rajada) {
        // The station's replies have no line end: in a burst they are told apart by their codes.
        if (m_resposta.count("200: ") + m_resposta.count("400: ") >= m_esperadasRajada)
            concluirResposta();
        return;
    }
    if (m_resposta.contains('\n') || m_resposta.size() >= kMaximoResposta)
        concluirResposta();
    else if (inicioDeResposta(m_resposta))
        m_silencio.stop();   // the rest is on its way; the reply time-out still holds
    else
        m_silencio.start();
}

bool ControladorVeltrisca::pararEspera()
{
    if (!m_aguardando)
        return false;
    m_silencio.stop();
    m_tempoResposta.stop();
    m_aguardando = false;
    return true;
}

void ControladorVeltrisca::terminar()
{
    if (m_terminado)
        return;
    m_terminado = true;
    emit terminado();
}

void ControladorVeltrisca::concluirResposta()
{
    if (!pararEspera())
        return;
    if (m_rajada) {
        const int aceitas = int(m_resposta.count("200: ")), recusadas = int(m_resposta.count("400: "));
        m_resumo.aceitas += aceitas;
        m_resumo.recusadas += recusadas;
        m_resumo.semResposta += std::max(0, m_esperadasRajada - aceitas - recusadas);
        emit respostaRecebida(m_numero, QString::fromLatin1(std::exchange(m_resposta, QByteArray())));
        seguir();
        return;
    }
    const qsizetype fim = m_resposta.indexOf('\n');
    QByteArray linha = fim >= 0 ? m_resposta.left(fim) : m_resposta;
    while (linha.endsWith('\r'))
        linha.chop(1);
    m_resposta.clear();
    if (linha.startsWith("200"))
        ++m_resumo.aceitas;
    else if (linha.startsWith("400"))
        ++m_resumo.recusadas;
    else
        ++m_resumo.outras;
    emit respostaRecebida(m_numero, QString::fromLatin1(linha));
    seguir();
}

void ControladorVeltrisca::desistir()
{
    // A burst counts whatever replies came.
    if (m_rajada) {
        concluirResposta();
        return;
    }
    if (!pararEspera())
        return;
    ++m_resumo.semResposta;
    emit semResposta(m_numero);
    seguir();
}

void ControladorVeltrisca::perderConexao()
{
    emit desconectado();
    // A part of a reply is still a reply; nothing at all is none, unless the
    // message goes again once reconnected.
    if (m_aguardando && m_resposta.isEmpty() && m_reenviar && !m_rajada) {
        pararEspera();
        --m_numero;
        --m_resumo.enviadas;
        m_fila.prepend(m_mensagemAtual);
    } else if (m_aguardando && !m_resposta.isEmpty())
        concluirResposta();
    else
        desistir();
    if (m_fila.isEmpty())
        terminar();
    if (!m_terminado)
        m_reconexao.start();
}

void ControladorVeltrisca::seguir()
{
    if (m_pausa.interval() > 0)
        m_pausa.start();
    else
        enviarProxima();
}
