// scale-simulator: a scale on a pseudo-terminal (default) or a TCP server,
// sending the frame of its weight every interval. Prints where it listens:
//   serial /dev/pts/N        or        tcp 127.0.0.1 PORT
// Commands on standard input, one per line:
//   weight W [unstable]   hold weight W (kg), stable unless told
//   stable | unstable     change the stability of the held weight
//   sequence W1 W2 ...    play the weights one per interval, unstable, then hold the last one stable
//   sequence-unstable W1 ...  the same, ending unstable
//   silent | resume       stop / resume sending
//   raw TEXT              send bytes as they are (\x02, \r, \n escapes)
//   interval MS           time between frames
//   quit                  end (so does the end of standard input)
#include "Comandos.h"
#include "SimuladorBalanca.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>
#include <stdexcept>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser opcoes;
    opcoes.setApplicationDescription(QStringLiteral("Scale simulator for the automated station."));
    opcoes.addHelpOption();
    const QCommandLineOption tcp(QStringLiteral("tcp"), QStringLiteral("Listen on 127.0.0.1:PORT (0: any)."), QStringLiteral("PORT"));
    const QCommandLineOption link(QStringLiteral("link"), QStringLiteral("Symbolic link to the serial device."), QStringLiteral("PATH"));
    const QCommandLineOption inicio(QStringLiteral("start"), QStringLiteral("Start character code (0: none)."), QStringLiteral("CODE"), QStringLiteral("2"));
    const QCommandLineOption fim(QStringLiteral("end"), QStringLiteral("End character code (0: none)."), QStringLiteral("CODE"), QStringLiteral("3"));
    const QCommandLineOption tamanho(QStringLiteral("length"), QStringLiteral("Frame length without start and end."), QStringLiteral("N"), QStringLiteral("12"));
    const QCommandLineOption posicaoPeso(QStringLiteral("weight-pos"), QStringLiteral("1-based position of the weight."), QStringLiteral("N"), QStringLiteral("3"));
    const QCommandLineOption tamanhoPeso(QStringLiteral("weight-len"), QStringLiteral("Length of the weight field."), QStringLiteral("N"), QStringLiteral("7"));
    const QCommandLineOption decimais(QStringLiteral("decimals"), QStringLiteral("Decimals of the weight."), QStringLiteral("N"), QStringLiteral("3"));
    const QCommandLineOption semPonto(QStringLiteral("no-point"), QStringLiteral("Weight field without a decimal point."));
    const QCommandLineOption posicaoEstab(QStringLiteral("stab-pos"), QStringLiteral("1-based position of the stability character (0: none)."), QStringLiteral("N"), QStringLiteral("1"));
    const QCommandLineOption estavel(QStringLiteral("stable-char"), QStringLiteral("Stable mark."), QStringLiteral("C"), QStringLiteral("S"));
    const QCommandLineOption instavel(QStringLiteral("unstable-char"), QStringLiteral("Unstable mark."), QStringLiteral("C"), QStringLiteral("M"));
    const QCommandLineOption unidade(QStringLiteral("unit"), QStringLiteral("Text at the end of the frame."), QStringLiteral("TEXT"), QStringLiteral("kg"));
    const QCommandLineOption intervalo(QStringLiteral("interval"), QStringLiteral("Milliseconds between frames."), QStringLiteral("MS"), QStringLiteral("100"));
    const QCommandLineOption peso(QStringLiteral("weight"), QStringLiteral("Initial weight (kg)."), QStringLiteral("W"), QStringLiteral("0"));
    opcoes.addOptions({tcp, link, inicio, fim, tamanho, posicaoPeso, tamanhoPeso, decimais, semPonto, posicaoEstab,
                       estavel, instavel, unidade, intervalo, peso});
    opcoes.process(app);

    ProtocoloBalanca protocolo;
    protocolo.inicio = opcoes.value(inicio).toInt();
    protocolo.fim = opcoes.value(fim).toInt();
    protocolo.tamanho = opcoes.value(tamanho).toInt();
    protocolo.posicaoPeso = opcoes.value(posicaoPeso).toInt();
    protocolo.tamanhoPeso = opcoes.value(tamanhoPeso).toInt();
    protocolo.decimais = opcoes.value(decimais).toInt();
    protocolo.ponto = !opcoes.isSet(semPonto);
    protocolo.posicaoEstabilidade = opcoes.value(posicaoEstab).toInt();
    protocolo.estavel = opcoes.value(estavel).isEmpty() ? u'S' : opcoes.value(estavel).at(0);
    protocolo.instavel = opcoes.value(instavel).isEmpty() ? u'M' : opcoes.value(instavel).at(0);
    protocolo.unidade = opcoes.value(unidade);

    SimuladorBalanca balanca(protocolo);
    balanca.definirIntervalo(opcoes.value(intervalo).toInt());
    balanca.definirPeso(opcoes.value(peso).toDouble(), true);

    QTextStream saida(stdout);
    if (opcoes.isSet(tcp)) {
        const quint16 porta = balanca.escutarTcp(quint16(opcoes.value(tcp).toUInt()));
        if (porta == 0) {
            QTextStream(stderr) << "cannot listen on port " << opcoes.value(tcp) << Qt::endl;
            return 1;
        }
        saida << "tcp 127.0.0.1 " << porta << Qt::endl;
    } else {
        try {
            saida << "serial " << balanca.abrirSerial(opcoes.value(link)) << Qt::endl;
        } catch (const std::exception& erro) {
            QTextStream(stderr) << erro.what() << Qt::endl;
            return 1;
        }
    }

    LeitorComandos comandos;
    QObject::connect(&comandos, &LeitorComandos::fimEntrada, &app, &QCoreApplication::quit);
    QObject::connect(&comandos, &LeitorComandos::linha, &app, [&](const QString& linha) {
        const QString comando = linha.section(u' ', 0, 0);
        const QString resto = linha.section(u' ', 1);
        const QStringList argumentos = resto.split(u' ', Qt::SkipEmptyParts);
        if (comando == QLatin1String("weight") && !argumentos.isEmpty()) {
            balanca.definirPeso(argumentos[0].toDouble(), argumentos.value(1) != QLatin1String("unstable"));
        } else if (comando == QLatin1String("stable") || comando == QLatin1String("unstable")) {
            balanca.definirEstabilidade(comando == QLatin1String("stable"));
        } else if (comando == QLatin1String("sequence") || comando == QLatin1String("sequence-unstable")) {
            QList<double> pesos;
            for (const QString& a : argumentos)
                pesos << a.toDouble();
            balanca.tocarSequencia(pesos, comando == QLatin1String("sequence"));
        } else if (comando == QLatin1String("silent") || comando == QLatin1String("resume")) {
            balanca.silenciar(comando == QLatin1String("silent"));
        } else if (comando == QLatin1String("raw")) {
            balanca.enviarBruto(decodificarEscapes(resto));
        } else if (comando == QLatin1String("interval") && !argumentos.isEmpty()) {
            balanca.definirIntervalo(argumentos[0].toInt());
        } else if (comando == QLatin1String("quit")) {
            app.quit();
        } else {
            QTextStream(stderr) << "unknown command: " << linha << Qt::endl;
        }
    });
    return app.exec();
}
