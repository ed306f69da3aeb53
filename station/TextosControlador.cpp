#include "TextosControlador.h"

#include <QDebug>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>

#include "CaixasPostais.h"

QList<QByteArray> TMontadorTextos::Acrescentar(const QByteArray& bytes)
{
    QList<QByteArray> textos;
    qsizetype inicio = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes.at(i);
        if (c == '\r' || c == '\n') {
            m_usaFimDeLinha = true;
            m_pendente += bytes.mid(inicio, i - inicio);
            inicio = i + 1;
            if (!m_pendente.isEmpty())
                textos << std::exchange(m_pendente, QByteArray());
            continue;
        }
        // A whole box message needs no quiet time: nothing follows its
        // weight. Checked byte by byte, so that where reads end never matters.
        if (c == 'g') {
            m_pendente += bytes.mid(inicio, i + 1 - inicio);
            inicio = i + 1;
            if (MensagemCaixaCompleta(m_pendente))
                textos << std::exchange(m_pendente, QByteArray());
        }
    }
    m_pendente += bytes.mid(inicio);
    while (m_pendente.size() >= kLimiteTexto) {
        textos << m_pendente.left(kLimiteTexto);
        m_pendente.remove(0, kLimiteTexto);
    }
    return textos;
}

bool TMontadorTextos::MensagemCaixaCompleta(const QByteArray& texto)
{
    constexpr qsizetype kInicioPeso = 25;
    if (texto.size() < kInicioPeso + 2 || !texto.endsWith('g'))
        return false;
    for (qsizetype i = kInicioPeso; i < texto.size() - 1; ++i)
        if (texto.at(i) < '0' || texto.at(i) > '9')
            return false;
    return true;
}

QByteArray TMontadorTextos::Concluir()
{
    return std::exchange(m_pendente, QByteArray());
}

namespace {

// One connection's reader: its assembler and its quiet timer.
class TLeitorTextos : public QObject {
public:
    TLeitorTextos(QTcpSocket* socket, TFilaTextos& fila, quint64 conexao, int silencioMs)
        : QObject(socket), m_socket(socket), m_fila(fila), m_conexao(conexao), m_silencioMs(silencioMs)
    {
        m_silencio.setSingleShot(true);
        connect(&m_silencio, &QTimer::timeout, this, [this] { Entregar(m_montador.Concluir()); });
        connect(socket, &QTcpSocket::readyRead, this, [this] { Ler(); });
        // A text belongs to its connection: when the connection ends, what it
        // left unanswered goes with it (its controller sends it again).
        connect(socket, &QTcpSocket::disconnected, this, [this] {
            m_silencio.stop();
            const bool inacabado = !m_montador.Concluir().isEmpty();
            const qsizetype descartados = m_fila.Descartar(m_conexao);
            if (inacabado || descartados > 0)
                qInfo().noquote() << QStringLiteral("Conexão %1 do controlador encerrada: %2 texto(s) sem resposta descartado(s)")
                                         .arg(m_conexao)
                                         .arg(descartados + (inacabado ? 1 : 0));
        });
    }

private:
    void Ler()
    {
        for (const QByteArray& texto : m_montador.Acrescentar(m_socket->readAll()))
            Entregar(texto);
        if (m_montador.Pendente())
            m_silencio.start(m_montador.UsaFimDeLinha() ? std::max(m_silencioMs, kSilencioComFimDeLinhaMs) : m_silencioMs);
        else
            m_silencio.stop();
    }

    void Entregar(const QByteArray& texto)
    {
        if (texto.isEmpty())
            return;
        if (m_fila.Enfileirar(QString::fromLatin1(texto), m_conexao)) {
            m_descartando = false;
            return;
        }
        // A connection that sends faster than boxes are taken: what it sends
        // beyond its share is dropped, said once per run of drops.
        if (!std::exchange(m_descartando, true))
            qWarning().noquote() << QStringLiteral("Conexão %1 do controlador: textos demais à espera; "
                                                   "os seguintes são descartados até a fila andar")
                                        .arg(m_conexao);
    }

    QTcpSocket* m_socket;
    TFilaTextos& m_fila;
    const quint64 m_conexao;
    const int m_silencioMs;
    TMontadorTextos m_montador;
    QTimer m_silencio;
    bool m_descartando = false;   // dropping texts since the last one queued
};

} // namespace

void LigarTextosControlador(QTcpSocket* socket, TFilaTextos& fila, quint64 conexao, int silencioMs)
{
    new TLeitorTextos(socket, fila, conexao, silencioMs);
}
