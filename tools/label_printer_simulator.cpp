// label-printer-simulator: a network label printer on raw TCP. Prints
//   listening PORT
// then one line per job received:
//   job N BYTES FILE
// Commands on standard input:
//   refuse      refuse connections (printer off)
//   stall       accept connections and read nothing (printer jammed); the
//               jobs sent meanwhile are stored once it is back to normal
//   normal      take jobs again
//   quit        end (so does the end of standard input)
#include "Comandos.h"
#include "SimuladorImpressora.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser opcoes;
    opcoes.setApplicationDescription(QStringLiteral("Network label printer simulator (raw TCP) for the automated station."));
    opcoes.addHelpOption();
    const QCommandLineOption porta(QStringLiteral("port"), QStringLiteral("TCP port (0: chosen by the system)."),
                                   QStringLiteral("N"), QStringLiteral("9100"));
    const QCommandLineOption pasta(QStringLiteral("dir"), QStringLiteral("Folder where jobs are stored."),
                                   QStringLiteral("DIR"), QStringLiteral("."));
    const QCommandLineOption todas(QStringLiteral("any"), QStringLiteral("Listen on every address, not only 127.0.0.1."));
    opcoes.addOptions({porta, pasta, todas});
    opcoes.process(app);

    QTextStream saida(stdout);
    SimuladorImpressora impressora(opcoes.value(pasta));
    if (!impressora.escutar(quint16(opcoes.value(porta).toUInt()), opcoes.isSet(todas))) {
        QTextStream(stderr) << "cannot listen on port " << opcoes.value(porta) << Qt::endl;
        return 1;
    }
    saida << "listening " << impressora.porta() << Qt::endl;
    QObject::connect(&impressora, &SimuladorImpressora::trabalhoRecebido, &app,
                     [&](int numero, const QString& arquivo, qint64 bytes) {
                         saida << "job " << numero << ' ' << bytes << ' ' << arquivo << Qt::endl;
                     });

    LeitorComandos comandos;
    QObject::connect(&comandos, &LeitorComandos::fimEntrada, &app, &QCoreApplication::quit);
    QObject::connect(&comandos, &LeitorComandos::linha, &app, [&](const QString& linha) {
        const QString comando = linha.trimmed();
        if (comando == u"quit")
            app.quit();
        else if (comando == u"refuse")
            impressora.definirModo(SimuladorImpressora::Modo::Recusar);
        else if (comando == u"stall")
            impressora.definirModo(SimuladorImpressora::Modo::Parar);
        else if (comando == u"normal")
            impressora.definirModo(SimuladorImpressora::Modo::Normal);
        else
            QTextStream(stderr) << "unknown command: " << comando << Qt::endl;
    });
    return app.exec();
}
