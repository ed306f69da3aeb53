// reader-simulator: a code reader on a pseudo-terminal. Prints
//   serial /dev/pts/N
// then sends every line of standard input as a code, wrapped in the start
// and stop texts. Other commands:
//   raw TEXT    send bytes as they are (\x02, \r, \n escapes)
//   quit        end (so does the end of standard input)
#include "Comandos.h"
#include "SimuladorLeitor.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

#include <stdexcept>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser opcoes;
    opcoes.setApplicationDescription(QStringLiteral("Code reader simulator for the automated station."));
    opcoes.addHelpOption();
    const QCommandLineOption inicio(QStringLiteral("start"), QStringLiteral("Start text (escapes allowed)."), QStringLiteral("TEXT"), QStringLiteral("\\x02"));
    const QCommandLineOption fim(QStringLiteral("stop"), QStringLiteral("Stop text (escapes allowed)."), QStringLiteral("TEXT"), QStringLiteral("\\r"));
    const QCommandLineOption link(QStringLiteral("link"), QStringLiteral("Symbolic link to the serial device."), QStringLiteral("PATH"));
    opcoes.addOptions({inicio, fim, link});
    opcoes.process(app);

    SimuladorLeitor leitor(decodificarEscapes(opcoes.value(inicio)), decodificarEscapes(opcoes.value(fim)));
    try {
        QTextStream(stdout) << "serial " << leitor.abrirSerial(opcoes.value(link)) << Qt::endl;
    } catch (const std::exception& erro) {
        QTextStream(stderr) << erro.what() << Qt::endl;
        return 1;
    }

    LeitorComandos comandos;
    QObject::connect(&comandos, &LeitorComandos::fimEntrada, &app, &QCoreApplication::quit);
    QObject::connect(&comandos, &LeitorComandos::linha, &app, [&](const QString& linha) {
        if (linha == QLatin1String("quit"))
            app.quit();
        else if (linha.startsWith(QLatin1String("raw ")))
            leitor.enviarBruto(decodificarEscapes(linha.mid(4)));
        else
            leitor.enviarCodigo(linha);
    });
    return app.exec();
}
