#pragma once
// A "Veltrisca" line controller: a TCP client of the station's server. It sends one box
// message, waits for the station's reply ("200: ..." or "400: ..."), then sends the next.
// A reply ends at a line end or when the station has been silent for a short gap (not
// while it is only the first bytes of "200: Transação OK" or of "400: ERROR_"); none
// within the time-out counts as no reply. A lost or refused connection is retried.
//
// The ways real controllers send can be played: each message split in two writes some
// time apart; every message in one write (the replies then counted by their codes); the
// connection dropped right after a given message was sent, and a message whose reply was
// lost sent again once reconnected.
#include <QObject>
#include <QStringList>
#include <QTcpSocket>
#include <QTimer>

class ControladorVeltrisca : public QObject {
    Q_OBJECT
public:
    struct Resumo {
        int enviadas = 0;
        int aceitas = 0;    // "200..."
        int recusadas = 0;  // "400..."
        int outras = 0;     // any other reply
        int semResposta = 0;
    };

    explicit ControladorVeltrisca(QObject* parent = nullptr);

    void definirEstacao(const QString& host, quint16 porta);
    void definirTerminador(const QByteArray& terminador) { m_terminador = terminador; }
    void definirTempoResposta(int milissegundos) { m_tempoResposta.setInterval(milissegundos); }
    void definirSilencioResposta(int milissegundos) { m_silencio.setInterval(milissegundos); }
    void definirIntervaloReconexao(int milissegundos) { m_reconexao.setInterval(milissegundos); }
    void adicionarMensagens(const QStringList& mensagens) { m_fila << mensagens; }
    // Each message in two writes this far apart (0: one write).
    void definirPausaDivisao(int milissegundos) { m_pausaDivisao = milissegundos; }
    // Every message in one write; then the replies are awaited together.
    void definirRajada(bool rajada) { m_rajada = rajada; }
    // A pause after each reply (or give-up) before the next message, as a line's pace.
    void definirPausaEntreCaixas(int milissegundos) { m_pausa.setInterval(milissegundos); }
    // The connection is dropped right after message `numero` was sent (0: never).
    void definirQuedaAposEnvio(int numero) { m_quedaAposEnvio = numero; }
    // A message whose connection was lost before its reply is sent again after reconnecting.
    void definirReenvio(bool reenviar) { m_reenviar = reenviar; }
    void iniciar();
    // The link fails now, wherever the exchange stands (a fault a test injects).
    void derrubarConexao() { m_socket.abort(); }

    const Resumo& resumo() const { return m_resumo; }

signals:
    void conectado();
    // A connection attempt failed; another follows after the retry pause.
    void conexaoRecusada();
    void desconectado();
    void mensagemEnviada(int numero, const QString& mensagem);
    // The reply as 8-bit text, without its line end.
    void respostaRecebida(int numero, const QString& resposta);
    void semResposta(int numero);
    // Every message was answered or given up.
    void terminado();

private:
    void conectar();
    void enviarProxima();
    void seguir();
    void enviarRajada();
    void escrever(const QByteArray& bytes);
    void ler();
    void concluirResposta();
    void desistir();
    void perderConexao();
    // Ends the wait for the current reply; false when none was awaited.
    bool pararEspera();
    // Reports the end once.
    void terminar();

    QTcpSocket m_socket;
    QString m_host;
    quint16 m_porta = 0;
    QByteArray m_terminador;
    QStringList m_fila;
    QTimer m_tempoResposta;
    QTimer m_silencio;
    QTimer m_reconexao;
    QTimer m_pausa;
    QByteArray m_resposta;
    QString m_mensagemAtual;
    int m_pausaDivisao = 0;
    bool m_rajada = false;
    int m_quedaAposEnvio = 0;
    bool m_reenviar = false;
    int m_esperadasRajada = 0;
    bool m_aguardando = false;
    bool m_terminado = false;
    int m_numero = 0;
    Resumo m_resumo;
};
