// veltrisca-controller: a "Veltrisca" line controller that connects to the station's server,
// sends each box message, waits for the station's reply before the next, prints what it got
// and ends with a summary line. Messages of a --boxes file may hold escapes (\xHH, \r, \n,
// \t) for garbage bytes. --split-ms, --burst, --drop-after and --resend play links that
// split texts, join them, or fail under them:
//   summary: sent N, 200: A, 400: B, other: C, no reply: D
#include "CaixasLinha.h"
#include "Comandos.h"
#include "ControladorVeltrisca.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTcpSocket>
#include <QTextStream>

#include <memory>
#include <stdexcept>
#include <vector>

// Reads the options and messages, sets up the controller, opens the idle connections if asked,
// then runs until terminado. Returns 2 without --port and 1 when the messages cannot be read;
// refused boxes or missing replies show only in the summary, not in the exit code.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser opcoes;
    opcoes.setApplicationDescription(QStringLiteral("Veltrisca line controller simulator for the automated station."));
    opcoes.addHelpOption();
    const QCommandLineOption host(QStringLiteral("host"), QStringLiteral("The station's host."), QStringLiteral("HOST"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption porta(QStringLiteral("port"), QStringLiteral("The station's server port."), QStringLiteral("PORT"));
    const QCommandLineOption arquivo(QStringLiteral("boxes"), QStringLiteral("File of box messages, one a line."), QStringLiteral("FILE"));
    const QCommandLineOption quantidade(QStringLiteral("count"), QStringLiteral("Boxes to generate."), QStringLiteral("N"), QStringLiteral("5"));
    const QCommandLineOption produto(QStringLiteral("product"), QStringLiteral("Product code of generated boxes."), QStringLiteral("CODE"), QStringLiteral("100101"));
    const QCommandLineOption primeiro(QStringLiteral("first-id"), QStringLiteral("Pre-label id of the first generated box."), QStringLiteral("ID"), QStringLiteral("1"));
    const QCommandLineOption pecas(QStringLiteral("pieces"), QStringLiteral("Pieces per box."), QStringLiteral("N"), QStringLiteral("1"));
    const QCommandLineOption gramas(QStringLiteral("grams"), QStringLiteral("Net weight in grams."), QStringLiteral("G"), QStringLiteral("20150"));
    const QCommandLineOption terminador(QStringLiteral("terminator"), QStringLiteral("Bytes after each message (escapes allowed; default none)."), QStringLiteral("TEXT"), QString());
    const QCommandLineOption tempo(QStringLiteral("reply-timeout-ms"), QStringLiteral("Wait for a reply at most this long."), QStringLiteral("MS"), QStringLiteral("30000"));
    const QCommandLineOption silencio(QStringLiteral("reply-gap-ms"), QStringLiteral("A reply without line end ends after this silence."), QStringLiteral("MS"), QStringLiteral("200"));
    const QCommandLineOption reconexao(QStringLiteral("retry-ms"), QStringLiteral("Pause before connecting again."), QStringLiteral("MS"), QStringLiteral("1000"));
    const QCommandLineOption divisao(QStringLiteral("split-ms"), QStringLiteral("Send each message in two writes this far apart (0: one write)."), QStringLiteral("MS"), QStringLiteral("0"));
    const QCommandLineOption rajada(QStringLiteral("burst"), QStringLiteral("Send every message in one write, then wait for all the replies."));
    const QCommandLineOption queda(QStringLiteral("drop-after"), QStringLiteral("Drop the connection right after sending message N."), QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption intervalo(QStringLiteral("interval-ms"), QStringLiteral("Pause after each reply before the next box."), QStringLiteral("MS"), QStringLiteral("0"));
    const QCommandLineOption ociosas(QStringLiteral("idle-connections"),
                                     QStringLiteral("Open N more connections first that send nothing, as lingering "
                                                    "or hostile peers would (0: none)."),
                                     QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption reenvio(QStringLiteral("resend"), QStringLiteral("Send a message again after reconnecting when its reply was lost."));
    opcoes.addOptions({host, porta, arquivo, quantidade, produto, primeiro, pecas, gramas, terminador, tempo, silencio, reconexao,
                       divisao, rajada, queda, reenvio, intervalo, ociosas});
    opcoes.process(app);

    QTextStream saida(stdout);
    if (!opcoes.isSet(porta)) {
        QTextStream(stderr) << "--port is required" << Qt::endl;
        return 2;
    }
    QStringList mensagens;
    try {
        // Escapes are decoded after the file was split into lines, so a \n escape puts a line feed
        // inside one message instead of starting another. Latin-1 keeps each byte as one
        // character, and the controller's toLatin1 gives the same bytes back. Generated messages
        // need no decoding; their options fill GeracaoCaixas by position, in field order.
        if (opcoes.isSet(arquivo))
            for (const QString& linha : lerArquivoCaixas(opcoes.value(arquivo)))
                mensagens << QString::fromLatin1(decodificarEscapes(linha));
        else
            mensagens = gerarMensagens({opcoes.value(quantidade).toInt(), opcoes.value(produto).toLongLong(),
                                        opcoes.value(primeiro).toLongLong(), opcoes.value(pecas).toInt(),
                                        opcoes.value(gramas).toInt()});
    } catch (const std::exception& erro) {
        QTextStream(stderr) << erro.what() << Qt::endl;
        return 1;
    }

    ControladorVeltrisca controlador;
    // Only stores the address. The settings that follow must be in place before iniciar, because
    // the first message goes out as soon as the connection is up.
    controlador.definirEstacao(opcoes.value(host), quint16(opcoes.value(porta).toUInt()));
    controlador.definirTerminador(decodificarEscapes(opcoes.value(terminador)));
    controlador.definirTempoResposta(opcoes.value(tempo).toInt());
    // The gap applies to a reply that could be whole. After "200: Tra" the gap timer is stopped
    // and only the reply time-out runs; after the full "200: Transação OK" the gap starts, and its
    // end completes the reply.
    controlador.definirSilencioResposta(opcoes.value(silencio).toInt());
    controlador.definirIntervaloReconexao(opcoes.value(reconexao).toInt());
    // The cut falls at half the bytes: a 32-byte message without terminator goes as 16 and 16. A
    // burst is cut once as a whole, so five such messages, 160 bytes, split at byte 80, inside the
    // third.
    controlador.definirPausaDivisao(opcoes.value(divisao).toInt());
    controlador.definirRajada(opcoes.isSet(rajada));
    controlador.definirPausaEntreCaixas(opcoes.value(intervalo).toInt());
    // The controller still expects one code per message. If five joined messages get a single
    // "200: " reply, it waits for the time-out and then counts 1 accepted and 4 without reply.
    if (opcoes.isSet(rajada) && !opcoes.isSet(terminador))
        saida << "note: without --terminator the messages of a burst reach the station as one text" << Qt::endl;
    // Takes effect once, and only for messages sent one by one: enviarRajada does not look at it.
    controlador.definirQuedaAposEnvio(opcoes.value(queda).toInt());
    // A message to be sent again gives back its number and its place in the count. With five
    // boxes, --drop-after 2 and --resend, "box 2 sent" is printed twice and the summary still says
    // 5 sent. Without --resend, box 2 counts as no reply.
    controlador.definirReenvio(opcoes.isSet(reenvio));
    controlador.adicionarMensagens(mensagens);

    QObject::connect(&controlador, &ControladorVeltrisca::conectado, [&] { saida << "connected to the station" << Qt::endl; });
    // Printed for each failed attempt. Attempts go on without limit, so the program keeps running
    // while the station is unreachable.
    QObject::connect(&controlador, &ControladorVeltrisca::conexaoRecusada, [&] {
        saida << "station not reachable, retrying" << Qt::endl;
    });
    QObject::connect(&controlador, &ControladorVeltrisca::desconectado, [&] { saida << "connection lost" << Qt::endl; });
    // In a burst these lines all come before the write, since enviarRajada emits the signal while
    // it joins the messages.
    QObject::connect(&controlador, &ControladorVeltrisca::mensagemEnviada, [&](int numero, const QString& mensagem) {
        saida << "box " << numero << " sent: " << mensagem << Qt::endl;
    });
    // A burst gives a single reply line under the number of its last message: for five boxes, "box
    // 5 reply:" followed by all that was received.
    QObject::connect(&controlador, &ControladorVeltrisca::respostaRecebida, [&](int numero, const QString& resposta) {
        saida << "box " << numero << " reply: " << resposta << Qt::endl;
    });
    QObject::connect(&controlador, &ControladorVeltrisca::semResposta, [&](int numero) {
        saida << "box " << numero << " no reply" << Qt::endl;
    });
    // Comes once, after the last reply or give-up is counted. Outside a burst each sent message
    // ends in exactly one of the other four counts, so they add up to the first. This is the only
    // place that quits the event loop.
    QObject::connect(&controlador, &ControladorVeltrisca::terminado, &app, [&] {
        const auto& resumo = controlador.resumo();
        saida << "summary: sent " << resumo.enviadas << ", 200: " << resumo.aceitas << ", 400: " << resumo.recusadas
              << ", other: " << resumo.outras << ", no reply: " << resumo.semResposta << Qt::endl;
        app.quit();
    });

    // Idle connections, open before the controller's own and kept to the end.
    std::vector<std::unique_ptr<QTcpSocket>> conexoesOciosas;
    for (int n = 0; n < opcoes.value(ociosas).toInt(); ++n) {
        auto conexao = std::make_unique<QTcpSocket>();
        conexao->connectToHost(opcoes.value(host), quint16(opcoes.value(porta).toUInt()));
        // The event loop is not running yet, so the wait blocks, up to two seconds for each
        // socket: three that never connect delay the start by about six seconds.
        const bool aberta = conexao->waitForConnected(2000);
        saida << "idle connection " << (n + 1) << (aberta ? " open" : " not open") << Qt::endl;
        // Connected after the wait, so a failed attempt prints only "not open". n is copied
        // because the loop changes it before the signal can come.
        QObject::connect(conexao.get(), &QTcpSocket::disconnected, [&saida, n] {
            saida << "idle connection " << (n + 1) << " closed by the station" << Qt::endl;
        });
        // The vector takes ownership; a socket left in the local pointer would be destroyed, and
        // its connection closed, at the end of this pass.
        conexoesOciosas.push_back(std::move(conexao));
    }

    // Only begins the connection attempt; its outcome, and all sending and reading, happen inside
    // app.exec().
    controlador.iniciar();
    return app.exec();
}
