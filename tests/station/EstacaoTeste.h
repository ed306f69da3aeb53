#pragma once
#include <QDir>
#include <QHostAddress>
#include <QPointer>
#include <QStringList>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>
#include <atomic>
#include <functional>
#include <memory>

#include "Avisos.h"
#include "BancoTeste.h"
#include "U_ProducaoAutomatizada.h"
#include "U_ThreadLeitura.h"

// A station window whose runs a test may script.
class JanelaTeste : public TF_ProducaoAutomatizada {
public:
    using Fabrica = std::function<std::unique_ptr<TThreadLeitura>(JanelaTeste&)>;
    Fabrica fabrica;
    QList<QPointer<TThreadLeitura>> criadas;   // every run this window created
    std::atomic<int> caixasEmValidacao{0};      // for runs a test slows down

protected:
    std::unique_ptr<TThreadLeitura> CriarThreadLeitura() override
    {
        auto execucao = fabrica ? fabrica(*this) : TF_ProducaoAutomatizada::CriarThreadLeitura();
        criadas << execucao.get();
        return execucao;
    }
};

// Clicks "Ok" on every label message the application shows, keeping its text.
class OperadorTeste : public QObject {
public:
    QStringList& mensagens;
    explicit OperadorTeste(QStringList& mensagens);
    bool eventFilter(QObject* objeto, QEvent* evento) override;
};

// The module loaded and attached to a demo database of the test's own, with
// the errors and warnings the windows would show collected instead, and a
// temporary folder of the test's own (where runs save their logs).
//
// The station runs as the demo terminal "ESTACAO-DEMO". The demo's serial
// links and controller ports are the ones the line simulators use; here they
// point at devices that do not exist and at ports nobody listens on (a
// Veltrisca line listens on a port the system chooses), so that a test's runs
// meet nothing outside the test unless the test sets them.
class EstacaoTeste {
public:
    EstacaoTeste();
    ~EstacaoTeste();

    BancoTeste& banco() { return *m_banco; }
    // A new station window, shown (so it has run its show step).
    JanelaTeste& abrirJanela();
    JanelaTeste* janela() { return m_janela.data(); }
    // Closes the window and frees it (it waits for its runs).
    void fecharJanela();

    QStringList erros;   // messages the module's error handler received
    QStringList mensagensEtiqueta;   // label messages shown to the operator, answered with "Ok"
    // From now on the label message stays open, as with an operator away.
    void deixarMensagensAbertas();
    QList<TAviso> avisos;   // warnings of the peripheral routines, in order
    // The warning texts that contain `trecho`.
    QStringList avisosCom(const QString& trecho) const;
    QString pastaTemporaria() const { return m_temp.path(); }
    // The run logs saved in the station's own folder, by name.
    QStringList logsSalvos() const;

    int contarRegistros(const QString& condicao = QStringLiteral("1 = 1"));

    // The demo terminal's code reader and its scale (item 1) on these devices.
    void usarPortasSeriais(const QString& leitor, const QString& balanca);
    // The Quelmark line's (line 2) controller at this local port.
    void usarControladorQuelmark(quint16 porta);

    // Starts the window's Veltrisca line (line 3 of the demo) and answers
    // the port its run listens on, or 0 when it does not listen in time.
    quint16 iniciarLinhaVeltrisca(JanelaTeste& janela);
    // Stops the window's station; true once every run it created is freed.
    bool pararEstacao();

    // True once every run the window created is freed.
    bool execucoesLiberadas() const;

private:
    std::unique_ptr<BancoTeste> m_banco;
    QTemporaryDir m_temp;
    QByteArray m_tmpAnterior;
    QByteArray m_clienteAnterior;
    bool m_haviaCliente = false;
    TSaidaAvisos m_saidaAnterior;
    QPointer<JanelaTeste> m_janela;
    OperadorTeste m_operador{mensagensEtiqueta};   // answers the label messages
};

// The reply to a registered box, as a "Veltrisca" controller reads it.
inline const QByteArray kTransacaoOk("200: Transa\xe7\xe3o OK");

// A "Veltrisca" line's controller: connected to the run's server, it keeps
// every answer it got.
struct Controlador {
    QTcpSocket socket;
    QByteArray respostas;

    bool conectar(quint16 porta)
    {
        socket.connectToHost(QHostAddress::LocalHost, porta);
        return socket.waitForConnected(5000);
    }
    // The answers so far, after a short wait for more.
    QByteArray lerRespostas()
    {
        socket.waitForReadyRead(50);
        respostas += socket.readAll();
        return respostas;
    }
    // Sends a box message and answers what came back for it once the
    // expected reply is in, or whatever came within the time.
    QByteArray enviarCaixa(const QByteArray& mensagem, const QByteArray& esperada = kTransacaoOk, int prazoMs = 5000)
    {
        respostas.clear();
        socket.write(mensagem);
        static_cast<void>(QTest::qWaitFor([&] { return lerRespostas() == esperada; }, prazoMs));
        return respostas;
    }
    // Sends a box message and answers its reply, whatever it is (empty when
    // none came within 10 s). Waits without blocking this thread, which is
    // also the station's user-interface thread that sends the reply.
    QByteArray enviar(const QByteArray& mensagem)
    {
        respostas.clear();
        socket.write(mensagem);
        static_cast<void>(QTest::qWaitFor(
            [&] {
                respostas += socket.readAll();
                return !respostas.isEmpty();
            },
            10000));
        return respostas;
    }
};

// A port the system just gave back: free, and nobody listens there.
quint16 portaLivre(const QHostAddress& endereco = QHostAddress::LocalHost);
