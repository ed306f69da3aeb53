// plc-simulator: a PLC's tag server for the station's WTClient library. Prints
//   listening 127.0.0.1:PORT
// then plays its boxes through the handshake of the identifier, data and ready tags,
// printing what happens. Commands on standard input:
//   box MESSAGE       queue one more box message
//   set TAG VALUE     set a tag (a whole number, else a text; "set TAG" empties it)
//   refuse / accept   close new connections at once / accept them again
//   drop              close every open connection
//   quit              end (so does the end of standard input)
#include "CaixasLinha.h"
#include "Comandos.h"
#include "RoteiroCaixasPlc.h"
#include "ServidorTagsPlc.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

#include <stdexcept>

namespace {
QTextStream& saida()
{
    static QTextStream fluxo(stdout);
    return fluxo;
}

QVariant valorDeComando(const QString& texto)
{
    if (texto.isEmpty())
        return {};
    bool ok = false;
    const int numero = texto.toInt(&ok);
    return ok ? QVariant(numero) : QVariant(texto);
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser opcoes;
    opcoes.setApplicationDescription(QStringLiteral("PLC tag server simulator for the automated station (Mirel lines)."));
    opcoes.addHelpOption();
    const QCommandLineOption porta(QStringLiteral("port"), QStringLiteral("TCP port (0: the system chooses)."), QStringLiteral("PORT"), QStringLiteral("0"));
    const QCommandLineOption ident(QStringLiteral("ident"), QStringLiteral("Identifier tag."), QStringLiteral("TAG"), QStringLiteral("MESA.IDENT"));
    const QCommandLineOption dados(QStringLiteral("data"), QStringLiteral("Base name of the 32 data tags."), QStringLiteral("TAG"), QStringLiteral("MESA.DADOS"));
    const QCommandLineOption pronto(QStringLiteral("ready"), QStringLiteral("The station's ready tag."), QStringLiteral("TAG"), QStringLiteral("MESA.PRONTO"));
    const QCommandLineOption extras(QStringLiteral("extra-items"), QStringLiteral("Further items the server offers."), QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption arquivo(QStringLiteral("boxes"), QStringLiteral("File of box messages, one a line."), QStringLiteral("FILE"));
    const QCommandLineOption quantidade(QStringLiteral("count"), QStringLiteral("Boxes to generate."), QStringLiteral("N"), QStringLiteral("5"));
    const QCommandLineOption produto(QStringLiteral("product"), QStringLiteral("Product code of generated boxes."), QStringLiteral("CODE"), QStringLiteral("100101"));
    const QCommandLineOption primeiro(QStringLiteral("first-id"), QStringLiteral("Pre-label id of the first generated box."), QStringLiteral("ID"), QStringLiteral("1"));
    const QCommandLineOption pecas(QStringLiteral("pieces"), QStringLiteral("Pieces per generated box."), QStringLiteral("N"), QStringLiteral("1"));
    const QCommandLineOption gramas(QStringLiteral("grams"), QStringLiteral("Net weight of generated boxes in grams."), QStringLiteral("G"), QStringLiteral("20150"));
    const QCommandLineOption intervalo(QStringLiteral("interval-ms"), QStringLiteral("Pause between boxes."), QStringLiteral("MS"), QStringLiteral("1000"));
    const QCommandLineOption sair(QStringLiteral("exit-when-done"), QStringLiteral("End after the last box."));
    opcoes.addOptions({porta, ident, dados, pronto, extras, arquivo, quantidade, produto, primeiro, pecas, gramas, intervalo, sair});
    opcoes.process(app);

    QStringList caixas;
    try {
        if (opcoes.isSet(arquivo))
            caixas = lerArquivoCaixas(opcoes.value(arquivo));
        else
            caixas = gerarMensagens({opcoes.value(quantidade).toInt(), opcoes.value(produto).toLongLong(),
                                     opcoes.value(primeiro).toLongLong(), opcoes.value(pecas).toInt(),
                                     opcoes.value(gramas).toInt()});
    } catch (const std::exception& erro) {
        QTextStream(stderr) << erro.what() << Qt::endl;
        return 1;
    }

    ServidorTagsPlc servidor;
    RoteiroCaixasPlc roteiro(servidor, {opcoes.value(ident), opcoes.value(dados), opcoes.value(pronto)});
    for (int i = 1; i <= opcoes.value(extras).toInt(); ++i)
        servidor.definirTag(QStringLiteral("SIM.ITEM%1").arg(i), 0);
    if (!servidor.escutar(quint16(opcoes.value(porta).toUInt()))) {
        QTextStream(stderr) << "cannot listen: " << servidor.erro() << Qt::endl;
        return 1;
    }
    saida() << "listening 127.0.0.1:" << servidor.porta() << Qt::endl;

    QObject::connect(&servidor, &ServidorTagsPlc::conexaoAceita, [] { saida() << "connection accepted" << Qt::endl; });
    QObject::connect(&servidor, &ServidorTagsPlc::conexaoRecusada, [] { saida() << "connection refused" << Qt::endl; });
    QObject::connect(&servidor, &ServidorTagsPlc::conexaoEncerrada, [] { saida() << "connection closed" << Qt::endl; });
    QObject::connect(&servidor, &ServidorTagsPlc::tagEscrita, [](const QString& nome, const QVariant& valor) {
        saida() << "write " << nome << " = " << valor.toString() << Qt::endl;
    });
    QObject::connect(&roteiro, &RoteiroCaixasPlc::caixaApresentada, [](int numero, const QString& mensagem) {
        saida() << "box " << numero << " presented: " << mensagem << Qt::endl;
    });
    QObject::connect(&roteiro, &RoteiroCaixasPlc::caixaTomada, [](int numero) { saida() << "box " << numero << " taken" << Qt::endl; });
    QObject::connect(&roteiro, &RoteiroCaixasPlc::caixaConcluida, [](int numero) { saida() << "box " << numero << " done" << Qt::endl; });
    QObject::connect(&roteiro, &RoteiroCaixasPlc::aviso, [](const QString& texto) { saida() << "warning: " << texto << Qt::endl; });
    QObject::connect(&roteiro, &RoteiroCaixasPlc::terminado, &app, [&] {
        saida() << "all boxes done" << Qt::endl;
        if (!opcoes.isSet(sair))
            return;
        // End once the last reply has left.
        servidor.recusarConexoes(true);
        QObject::connect(&servidor, &ServidorTagsPlc::conexaoEncerrada, &app, [&] {
            if (servidor.conexoes() == 0)
                app.quit();
        });
        // Queued: the write that finished the script has not been answered yet.
        QMetaObject::invokeMethod(&servidor, &ServidorTagsPlc::fecharConexoes, Qt::QueuedConnection);
    });

    LeitorComandos comandos;
    QObject::connect(&comandos, &LeitorComandos::fimEntrada, &app, &QCoreApplication::quit);
    QObject::connect(&comandos, &LeitorComandos::linha, &app, [&](const QString& linha) {
        const QString comando = linha.section(QLatin1Char(' '), 0, 0);
        if (comando == QLatin1String("quit")) {
            app.quit();
        } else if (comando == QLatin1String("refuse") || comando == QLatin1String("accept")) {
            servidor.recusarConexoes(comando == QLatin1String("refuse"));
            saida() << (comando == QLatin1String("refuse") ? "refusing connections" : "accepting connections") << Qt::endl;
        } else if (comando == QLatin1String("drop")) {
            servidor.derrubarConexoes();
        } else if (comando == QLatin1String("box")) {
            roteiro.adicionarCaixas({linha.section(QLatin1Char(' '), 1)});
        } else if (comando == QLatin1String("set")) {
            const QString tag = linha.section(QLatin1Char(' '), 1, 1);
            servidor.definirTag(tag, valorDeComando(linha.section(QLatin1Char(' '), 2)));
            saida() << "set " << tag << Qt::endl;
        } else {
            saida() << "unknown command: " << linha << Qt::endl;
        }
    });

    roteiro.definirIntervalo(opcoes.value(intervalo).toInt());
    roteiro.adicionarCaixas(caixas);
    roteiro.iniciar();
    return app.exec();
}
