#pragma once
#include <QDeadlineTimer>
#include <QHash>
#include <QQueue>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QWaitCondition>
#include <optional>

// The lock and wake-up shared by the window's mailboxes. A waiting reader
// notes the generation, checks what it waits for, then sleeps until the
// generation moves (any write, or a run asked to stop) or its deadline passes.
class TQuadroCaixas {
public:
    quint64 Geracao() const;
    // Returns false when the deadline passed without a change.
    bool AguardarMudanca(quint64 geracaoVista, QDeadlineTimer prazo = QDeadlineTimer(QDeadlineTimer::Forever));
    // Wakes every waiter (a write, or a run asked to terminate).
    void Despertar();
    // How many readers sleep in AguardarMudanca now (what a test waits for
    // before it feeds a device whose earlier data a new cycle discards).
    int Aguardando() const;

private:
    friend class TCaixaPostal;
    friend class TFilaTextos;
    friend class TRespostaControlador;
    mutable QMutex m_mutex;
    QWaitCondition m_mudou;
    quint64 m_geracao = 0;
    int m_aguardando = 0;
};

// One text mailbox: device and socket events leave the latest text, the
// reading thread takes it. Each write replaces the previous text; a stream
// that must not lose chunks (the TCP scale) appends instead.
class TCaixaPostal {
public:
    explicit TCaixaPostal(TQuadroCaixas& quadro) : m_quadro(quadro) {}
    TCaixaPostal(const TCaixaPostal&) = delete;
    TCaixaPostal& operator=(const TCaixaPostal&) = delete;

    void Escrever(const QString& texto);
    // Adds the text to what the mailbox holds, keeping at most the last
    // `limite` characters: a sender nobody reads never grows it without bound.
    void Acrescentar(const QString& texto, qsizetype limite);
    QString Ler() const;
    // Reads and empties the mailbox in one step.
    QString Retirar();
    void Limpar() { Escrever(QString()); }

private:
    TQuadroCaixas& m_quadro;
    QString m_texto;
};

// A text a line controller sent, and the connection it came on.
struct TTextoRecebido {
    QString texto;
    quint64 conexao = 0;
};

// The texts of a controller link: socket events add each complete text, the
// reading thread takes them one by one. Nothing is replaced or merged. Each
// connection's texts keep their order; connections are taken in turn, so a
// burst on one does not hold back another's box. A connection holds at most
// `limitePorConexao` texts: more are dropped (Enfileirar says so), which
// bounds what a flood can cost.
class TFilaTextos {
public:
    explicit TFilaTextos(TQuadroCaixas& quadro) : m_quadro(quadro) {}
    TFilaTextos(const TFilaTextos&) = delete;
    TFilaTextos& operator=(const TFilaTextos&) = delete;

    static constexpr qsizetype kLimitePadrao = 32;
    void DefinirLimitePorConexao(qsizetype limite);

    // False when the connection already holds its limit: the text is dropped.
    bool Enfileirar(const QString& texto, quint64 conexao);
    // The next connection's oldest text, taken off the queue; nothing when
    // the queue is empty.
    std::optional<TTextoRecebido> Retirar();
    // The texts waiting, in the order they would be taken, left in the queue.
    QStringList Textos() const;
    // Drops the texts of a connection that ended: nobody is there to get
    // their replies, and its controller sends again what got none. Answers
    // how many were dropped.
    qsizetype Descartar(quint64 conexao);

private:
    TQuadroCaixas& m_quadro;
    qsizetype m_limite = kLimitePadrao;
    QHash<quint64, QQueue<QString>> m_porConexao;
    QQueue<quint64> m_vez;   // connections with texts, in the order they are served
};

// The reply given to the last controller text taken, so that a controller
// that sends the same text again (it reconnected and never got the reply)
// gets the same reply, and the box is not taken twice.
class TRespostaControlador {
public:
    explicit TRespostaControlador(TQuadroCaixas& quadro) : m_quadro(quadro) {}
    TRespostaControlador(const TRespostaControlador&) = delete;
    TRespostaControlador& operator=(const TRespostaControlador&) = delete;

    void Guardar(const QString& texto, const QString& resposta);
    // The reply given to `texto`; nothing when that text got none.
    std::optional<QString> Para(const QString& texto) const;

private:
    TQuadroCaixas& m_quadro;
    QString m_texto;
    QString m_resposta;
    bool m_guardada = false;
};
