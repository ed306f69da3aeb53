// quelmark-controller: a "Quelmark" line controller the station connects to. Prints
//   listening 127.0.0.1:PORT
// then, while a station is connected, pushes one text every interval and prints it.
// Commands on standard input:
//   send TEXT   push a text at once (escapes \r \n \t \xHH allowed)
//   raw BYTES   push bytes as they are, without the terminator (same escapes): a piece of a
//               text, several texts in one write ("raw A\r\nB\r\n"), garbage
//   drop        close the station's connection
//   quit        end (so does the end of standard input)
#include "CaixasLinha.h"
#include "Comandos.h"
#include "ControladorQuelmark.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

#include <stdexcept>

// Prepares the texts, opens the port, connects the output and the commands, then leaves the work
// to the event loop. Returns 1 when the texts cannot be read or the port cannot be opened; each
// message goes to standard error.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser opcoes;
    opcoes.setApplicationDescription(QStringLiteral("Quelmark line controller simulator for the automated station."));
    opcoes.addHelpOption();
    const QCommandLineOption porta(QStringLiteral("port"), QStringLiteral("TCP port (0: the system chooses)."), QStringLiteral("PORT"), QStringLiteral("0"));
    const QCommandLineOption arquivo(QStringLiteral("boxes"), QStringLiteral("File of controller texts, one a line."), QStringLiteral("FILE"));
    const QCommandLineOption quantidade(QStringLiteral("count"), QStringLiteral("Texts to generate."), QStringLiteral("N"), QStringLiteral("5"));
    const QCommandLineOption produto(QStringLiteral("product"), QStringLiteral("Product code of generated texts."), QStringLiteral("CODE"), QStringLiteral("100101"));
    const QCommandLineOption primeiro(QStringLiteral("first-id"), QStringLiteral("Alphanumeric pre-label id of the first text (a number, 7 digits)."), QStringLiteral("ID"), QStringLiteral("1"));
    const QCommandLineOption pecas(QStringLiteral("pieces"), QStringLiteral("Pieces per box."), QStringLiteral("N"), QStringLiteral("1"));
    const QCommandLineOption gramas(QStringLiteral("grams"), QStringLiteral("Net weight in grams."), QStringLiteral("G"), QStringLiteral("20150"));
    const QCommandLineOption naoLido(QStringLiteral("no-read-every"), QStringLiteral("Every Nth text is a NO LEIDO text (0: none)."), QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption intervalo(QStringLiteral("interval-ms"), QStringLiteral("Pause between texts."), QStringLiteral("MS"), QStringLiteral("3000"));
    // The default is four characters, two escapes, which decodificarEscapes turns into the two
    // bytes CR and LF below.
    const QCommandLineOption terminador(QStringLiteral("terminator"), QStringLiteral("Bytes after each text (escapes allowed)."), QStringLiteral("TEXT"), QStringLiteral("\\r\\n"));
    const QCommandLineOption sair(QStringLiteral("exit-when-done"), QStringLiteral("End after the last text."));
    opcoes.addOptions({porta, arquivo, quantidade, produto, primeiro, pecas, gramas, naoLido, intervalo, terminador, sair});
    opcoes.process(app);

    QTextStream saida(stdout);
    QStringList textos;
    try {
        // A file replaces generation, so --count, --product and the other box options then have no
        // effect. Otherwise the values fill GeracaoCaixas by position, in the order its fields are
        // declared; a new field in the middle would shift them. Text that is not a number becomes
        // 0.
        if (opcoes.isSet(arquivo))
            textos = lerArquivoCaixas(opcoes.value(arquivo));
        else
            textos = gerarTextosQuelmark({opcoes.value(quantidade).toInt(), opcoes.value(produto).toLongLong(),
                                          opcoes.value(primeiro).toLongLong(), opcoes.value(pecas).toInt(),
                                          opcoes.value(gramas).toInt()},
                                         opcoes.value(naoLido).toInt());
    } catch (const std::exception& erro) {
        QTextStream(stderr) << erro.what() << Qt::endl;
        return 1;
    }

    ControladorQuelmark controlador;
    controlador.definirIntervalo(opcoes.value(intervalo).toInt());
    controlador.definirTerminador(decodificarEscapes(opcoes.value(terminador)));
    if (!controlador.escutar(quint16(opcoes.value(porta).toUInt()))) {
        QTextStream(stderr) << "cannot listen: " << controlador.erro() << Qt::endl;
        return 1;
    }
    // Printed only once the port is open. With --port 0 this line is how a caller learns the port
    // the system chose, and Qt::endl flushes it even into a pipe.
    saida << "listening 127.0.0.1:" << controlador.porta() << Qt::endl;

    QObject::connect(&controlador, &ControladorQuelmark::clienteConectado, [&] { saida << "station connected" << Qt::endl; });
    QObject::connect(&controlador, &ControladorQuelmark::clienteDesconectado, [&] { saida << "station disconnected" << Qt::endl; });
    // Queued texts and those of the send command share one numbering, since both pass through
    // enviar.
    QObject::connect(&controlador, &ControladorQuelmark::textoEnviado, [&](int numero, const QString& texto) {
        saida << "text " << numero << " sent: " << texto << Qt::endl;
    });
    QObject::connect(&controlador, &ControladorQuelmark::terminado, &app, [&] {
        saida << "all texts sent" << Qt::endl;
        if (!opcoes.isSet(sair))
            return;
        // End once the last text has left.
        QObject::connect(&controlador, &ControladorQuelmark::clienteDesconectado, &app, [&] {
            // The closed socket has already left the list when the signal comes: with two stations
            // the first close finds 1 and the second finds 0, which quits.
            if (controlador.conexoes() == 0)
                app.quit();
        });
        // Called after the handler above is connected, so that a connection that closes at once
        // still counts towards the end.
        controlador.fecharConexoes();
    });

    LeitorComandos comandos;
    QObject::connect(&comandos, &LeitorComandos::fimEntrada, &app, &QCoreApplication::quit);
    QObject::connect(&comandos, &LeitorComandos::linha, &app, [&](const QString& linha) {
        // quit and drop must match the whole line; raw and send need the space after them, which
        // mid(4) and mid(5) cut off with the word. A bare "send" is therefore an unknown command.
        // send goes through enviar, so it gets the terminator, a number and an output line; raw
        // gets none of these. Latin-1 maps each decoded byte to one character and back, so bytes
        // above 127 survive send. drop prints no "station disconnected", as derrubarConexoes cuts
        // the handlers first.
        if (linha == QLatin1String("quit"))
            app.quit();
        else if (linha == QLatin1String("drop"))
            controlador.derrubarConexoes();
        else if (linha.startsWith(QLatin1String("raw ")))
            controlador.enviarBruto(decodificarEscapes(linha.mid(4)));
        else if (linha.startsWith(QLatin1String("send ")))
            controlador.enviar(QString::fromLatin1(decodificarEscapes(linha.mid(5))));
        else
            saida << "unknown command: " << linha << Qt::endl;
    });

    // Queued last, with the handlers in place. No station is connected yet, so the timer stays
    // stopped; the first text leaves one full interval after a station connects.
    controlador.adicionarTextos(textos);
    return app.exec();
}
