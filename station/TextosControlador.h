#pragma once
#include <QByteArray>
#include <QList>

class QTcpSocket;
class TFilaTextos;

// A line controller's link is a stream of bytes. A text is complete at its
// line end (CR, LF or both), as soon as it holds a whole box message (its
// shape ends with the weight's digits and "g"), or, for anything else from a
// controller that sends no line ends, once the link has been quiet for a
// while; the stream is cut into texts here, never into reads: several texts
// in one read are several texts, a text split across reads is one.
class TMontadorTextos {
public:
    // A text that reaches this length without a line end is taken as it is:
    // whatever sends it is not a controller, and memory stays bounded.
    static constexpr qsizetype kLimiteTexto = 64 * 1024;

    // Adds received bytes; returns the texts they completed, in order, without
    // their line ends. Empty lines are no texts.
    QList<QByteArray> Acrescentar(const QByteArray& bytes);
    // True when `texto` has the shape of a whole box message: the fixed
    // fields (25 characters), then the weight's digits, then "g".
    static bool MensagemCaixaCompleta(const QByteArray& texto);
    // The bytes received after the last line end, taken as a complete text
    // (the link went quiet or closed); empty when there are none.
    QByteArray Concluir();
    bool Pendente() const { return !m_pendente.isEmpty(); }
    // True once a line end was seen: this controller ends its texts.
    bool UsaFimDeLinha() const { return m_usaFimDeLinha; }

private:
    QByteArray m_pendente;
    bool m_usaFimDeLinha = false;
};

// Feeds what `socket` receives into `fila` as complete texts (8-bit text),
// each marked with `conexao`, the id of the connection a reply goes back on.
// A text without a line end counts as complete after `silencioMs` of quiet.
// When the connection ends, its texts still waiting in `fila` and its
// unfinished text are dropped. Once the connection has ended a text with a
// line end, its texts wait for their line ends: a rest without one counts as
// complete only after kSilencioComFimDeLinhaMs of quiet. Runs on the socket's thread; the reader goes
// with the socket.
constexpr int kSilencioComFimDeLinhaMs = 1000;
void LigarTextosControlador(QTcpSocket* socket, TFilaTextos& fila, quint64 conexao, int silencioMs);
