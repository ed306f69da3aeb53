// The "Quelmark" and "Veltrisca" controller simulators against plain sockets playing the
// station, and the box messages and texts they send.
#include "CaixasLinha.h"
#include "ControladorQuelmark.h"
#include "ControladorVeltrisca.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

namespace {
// Reads from the socket, the event loop running, until the bytes hold `fim`; takes the
// bytes up to and with it out of `resto`.
QByteArray lerAte(QTcpSocket& socket, const QByteArray& fim, QByteArray& resto)
{
    (void)QTest::qWaitFor([&] {
        // New bytes join what an earlier call left in `resto`, so a text that is already there is
        // found without waiting for the socket.
        resto += socket.readAll();
        return resto.contains(fim);
    }, 5000);
    const qsizetype pos = resto.indexOf(fim);
    // After five seconds without `fim` the caller gets an empty array, which fails its comparison;
    // the bytes read so far stay in `resto`.
    if (pos < 0)
        return {};
    // With "A\r\nB" in `resto` and "\r\n" as `fim`, the caller gets "A\r\n" and "B" stays for the
    // next call.
    const QByteArray parte = resto.left(pos + fim.size());
    resto.remove(0, pos + fim.size());
    return parte;
}
} // namespace

class TestControladores : public QObject {
    Q_OBJECT

private slots:
    void layouts_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("esperado");
        // Numbers are padded with zeros: 123 ends at index 8, 4567 at index 18, and the weight
        // 12340 fills six digits before the "g". The whole message has 32 characters.
        QTest::newRow("box message") << mensagemCaixa(123, 4567, 2, 12340)
                                     << QStringLiteral("0000001230000004567R1002%012340g");
        // The weight goes in as grams and comes out as kilograms: 12340 gives 12.34. The order
        // number takes six digits and the last number three, so 123 and 1 make 000123001.
        QTest::newRow("Quelmark text") << textoQuelmark(QStringLiteral("AB12"), 123, 1, 12340)
                                       << QStringLiteral("01000AB12;000123001;12.34");
        QTest::newRow("Quelmark, not read") << textoQuelmarkNaoLido(123, 1, 5200)
                                            << QStringLiteral("01NO LEIDO000123001;05.20");
        // 123456 g is 123.456 kg; two decimals would need six characters, so it is rounded to one
        // decimal, 123.5.
        QTest::newRow("Quelmark, 100 kg and more keep five characters")
            << textoQuelmark(QStringLiteral("0000001"), 123, 1, 123456) << QStringLiteral("010000001;000123001;123.5");
    }

    void layouts()
    {
        QFETCH(QString, texto);
        QFETCH(QString, esperado);
        QCOMPARE(texto, esperado);
    }

    void geracao()
    {
        // Asks for four texts starting at box 10, with every second one not read. A box that is
        // not read still uses up its number, so 12 follows 10. The 1500 g become 01.50.
        const QStringList textos = gerarTextosQuelmark({4, 77, 10, 3, 1500}, 2);
        QCOMPARE(textos, QStringList({QStringLiteral("010000010;000077003;01.50"),
                                      QStringLiteral("01NO LEIDO000077003;01.50"),
                                      QStringLiteral("010000012;000077003;01.50"),
                                      QStringLiteral("01NO LEIDO000077003;01.50")}));
        QTemporaryFile arquivo;
        QVERIFY(arquivo.open());
        // Of these lines only two are boxes: the "#" line, the empty one and the one of spaces are
        // dropped, and the CR of a Windows line end is not part of the text.
        arquivo.write("# boxes\r\nprimeira\r\n\n  \nÇÃO segunda\n");
        // Closing writes the buffered bytes to disk before the reader opens the file by name; the
        // file itself lasts as long as `arquivo`.
        arquivo.close();
        QCOMPARE(lerArquivoCaixas(arquivo.fileName()), QStringList({QStringLiteral("primeira"), QStringLiteral("ÇÃO segunda")}));
        // A file that cannot be opened throws, so it cannot be taken for a file without boxes.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, lerArquivoCaixas(QStringLiteral("/nao/existe")));
    }

    void quelmarkEmpurraTextos()
    {
        ControladorQuelmark controlador;
        controlador.definirIntervalo(10);
        QVERIFY(controlador.escutar());
        controlador.adicionarTextos({QStringLiteral("010000001;000123001;12.34"), QStringLiteral("01NO LEIDO000123001;12.34"),
                                     QStringLiteral("Transação")});
        // The spy is in place before the station connects, so the end signal cannot slip past it.
        QSignalSpy terminado(&controlador, &ControladorQuelmark::terminado);

        QTcpSocket estacao;
        estacao.connectToHost(QHostAddress::LocalHost, controlador.porta());
        QByteArray resto;
        QCOMPARE(lerAte(estacao, "\r\n", resto), QByteArray("010000001;000123001;12.34\r\n"));
        estacao.write("garbage the controller ignores\n");
        QCOMPARE(lerAte(estacao, "\r\n", resto), QByteArray("01NO LEIDO000123001;12.34\r\n"));
        // The two accented letters are one byte each, E7 and E3, as in Latin-1; UTF-8 would give
        // two bytes for each.
        QCOMPARE(lerAte(estacao, "\r\n", resto), QByteArray("Transa\xE7\xE3o\r\n")); // 8-bit text
        // The signal may already have come while lerAte ran the event loop. wait() counts only
        // signals from now on, so the count is looked at first.
        QVERIFY(terminado.count() == 1 || terminado.wait());
    }

    void quelmarkEsperaPelaEstacao()
    {
        // Texts wait until a station connects; when it leaves, the next station gets the rest.
        ControladorQuelmark controlador;
        controlador.definirIntervalo(200); // the station leaves well within one interval
        controlador.definirTerminador(QByteArray());
        QVERIFY(controlador.escutar());
        controlador.adicionarTextos({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
        QSignalSpy saiu(&controlador, &ControladorQuelmark::clienteDesconectado);

        QByteArray resto;
        QTcpSocket primeira;
        primeira.connectToHost(QHostAddress::LocalHost, controlador.porta());
        QCOMPARE(lerAte(primeira, "A", resto), QByteArray("A"));
        // abort() drops the connection at once, while the later texts are still held back by the
        // 200 ms interval.
        primeira.abort();
        // The second station connects only after the controller has noticed that the first one
        // left; the count of one connection at the end relies on this order.
        QVERIFY(saiu.wait());

        resto.clear();
        QTcpSocket segunda;
        segunda.connectToHost(QHostAddress::LocalHost, controlador.porta());
        // Only the ending is compared: the last text must reach the second station, whatever comes
        // before it.
        QVERIFY(lerAte(segunda, "C", resto).endsWith("C"));
        QCOMPARE(controlador.conexoes(), 1);
    }

    void veltriscaRespostas_data()
    {
        QTest::addColumn<QList<QByteArray>>("pedacos"); // what the station sends back, piece by piece
        QTest::addColumn<bool>("fecha");                 // then closes the connection
        QTest::addColumn<QString>("resposta");           // empty: no reply
        QTest::addColumn<QList<int>>("resumo");          // 200, 400, other, no reply

        // Without a line end, the reply is over when the station has been silent for the 50 ms set
        // in the test.
        QTest::newRow("200 in one piece") << QList<QByteArray>{"200: Transa\xE7\xE3o OK"} << false
                                          << QStringLiteral("200: Transação OK") << QList<int>{1, 0, 0, 0};
        // The cut falls inside a word. The second piece follows within the silence time, so both
        // must come out as one reply.
        QTest::newRow("400 in two pieces, no line end")
            << QList<QByteArray>{"400: ERROR_0004: C\xF3", "digo n\xE3o gerado"} << false
            << QStringLiteral("400: ERROR_0004: Código não gerado") << QList<int>{0, 1, 0, 0};
        // The bytes after the line end belong to no reply, and the summary still counts one.
        QTest::newRow("line end closes the reply") << QList<QByteArray>{"200: Transa\xE7\xE3o OK\r\nrest"} << false
                                                   << QStringLiteral("200: Transação OK") << QList<int>{1, 0, 0, 0};
        QTest::newRow("no reply") << QList<QByteArray>{} << false << QString() << QList<int>{0, 0, 0, 1};
        // What had arrived before the close is still reported as a reply. "40" is neither 200 nor
        // 400, so it counts as other.
        QTest::newRow("station leaves mid-reply") << QList<QByteArray>{"40"} << true << QStringLiteral("40")
                                                  << QList<int>{0, 0, 1, 0};
        QTest::newRow("station leaves without a reply") << QList<QByteArray>{} << true << QString()
                                                        << QList<int>{0, 0, 0, 1};
        // The station sends 70 KiB and the reply is cut at 64 KiB, so a station that never ends
        // its line cannot make the buffer grow without limit.
        QTest::newRow("endless garbage") << QList<QByteArray>{QByteArray(70 * 1024, 'x')} << false
                                         << QString(64 * 1024, QLatin1Char('x')) << QList<int>{0, 0, 1, 0};
    }

    void veltriscaRespostas()
    {
        QFETCH(QList<QByteArray>, pedacos);
        QFETCH(bool, fecha);
        QFETCH(QString, resposta);
        QFETCH(QList<int>, resumo);

        QTcpServer estacao;
        QVERIFY(estacao.listen(QHostAddress::LocalHost));
        ControladorVeltrisca controlador;
        controlador.definirEstacao(QStringLiteral("127.0.0.1"), estacao.serverPort());
        // The two times differ: 300 ms is the wait for a reply to begin, 50 ms the pause that ends
        // one already begun.
        controlador.definirTempoResposta(300);
        controlador.definirSilencioResposta(50);
        const QString mensagem = mensagemCaixa(123, 1, 1, 12340);
        controlador.adicionarMensagens({mensagem});
        QSignalSpy respostas(&controlador, &ControladorVeltrisca::respostaRecebida);
        QSignalSpy semResposta(&controlador, &ControladorVeltrisca::semResposta);
        controlador.iniciar();

        QVERIFY(estacao.waitForNewConnection(5000));
        QTcpSocket* cliente = estacao.nextPendingConnection();
        QByteArray recebido;
        // 32 is the length of the box message. The wait accepts more than that, so extra bytes
        // that came along show up in the comparison below.
        QVERIFY(QTest::qWaitFor([&] { recebido += cliente->readAll(); return recebido.size() >= 32; }, 5000));
        QCOMPARE(recebido, mensagem.toLatin1()); // the message alone, no terminator
        for (const QByteArray& pedaco : pedacos) {
            cliente->write(pedaco);
            // Each piece is handed to the system before the next is written, so the controller may
            // see them as separate arrivals.
            QVERIFY(cliente->waitForBytesWritten(5000));
        }
        if (fecha)
            cliente->disconnectFromHost();

        // Each row ends in exactly one of the two signals; the event loop runs meanwhile, so the
        // controller's timers can fire.
        QTRY_VERIFY(respostas.count() + semResposta.count() == 1);
        // A null string, not just an empty one, marks the rows without a reply. In the other rows
        // argument 1 of the signal is the text, argument 0 the message number.
        if (resposta.isNull())
            QCOMPARE(semResposta.count(), 1);
        else
            QCOMPARE(respostas.first().at(1).toString(), resposta);
        const auto& r = controlador.resumo();
        QCOMPARE((QList<int>{r.aceitas, r.recusadas, r.outras, r.semResposta}), resumo);
    }

    void veltriscaEsperaCadaResposta()
    {
        // The station is not listening yet; the second message waits for the first reply.
        quint16 porta = 0;
        {
            // The system picks a free port; closing the server at the end of the block leaves a
            // port number that refuses connections until the test listens on it again.
            QTcpServer reserva;
            QVERIFY(reserva.listen(QHostAddress::LocalHost));
            porta = reserva.serverPort();
        }
        ControladorVeltrisca controlador;
        controlador.definirEstacao(QStringLiteral("127.0.0.1"), porta);
        controlador.definirIntervaloReconexao(20);
        controlador.definirSilencioResposta(20);
        controlador.adicionarMensagens({QStringLiteral("primeira"), QStringLiteral("segunda")});
        QStringList eventos;
        connect(&controlador, &ControladorVeltrisca::mensagemEnviada, this,
                [&](int n, const QString& m) { eventos << QStringLiteral("sent %1 %2").arg(n).arg(m); });
        connect(&controlador, &ControladorVeltrisca::respostaRecebida, this,
                [&](int n, const QString& r) { eventos << QStringLiteral("reply %1 %2").arg(n).arg(r); });
        QSignalSpy terminado(&controlador, &ControladorVeltrisca::terminado);
        QSignalSpy recusas(&controlador, &ControladorVeltrisca::conexaoRecusada);
        controlador.iniciar();
        // At least one attempt must have failed before the station starts listening, otherwise the
        // retry would not be tested.
        QVERIFY(recusas.wait());

        QTcpServer estacao;
        QSignalSpy conexoes(&estacao, &QTcpServer::newConnection);
        QVERIFY(estacao.listen(QHostAddress::LocalHost, porta));
        QVERIFY(conexoes.wait());
        QTcpSocket* cliente = estacao.nextPendingConnection();
        QByteArray recebido;
        // The comparison is exact: if the second message came along with the first, the bytes
        // would be "primeirasegunda" and the wait would fail.
        QVERIFY(QTest::qWaitFor([&] { recebido += cliente->readAll(); return recebido == "primeira"; }, 5000));
        // This reply has no line end and is closed by the 20 ms of silence; the one further down
        // is closed by its line end.
        cliente->write("200: Transa\xE7\xE3o OK");
        QVERIFY(QTest::qWaitFor([&] { recebido += cliente->readAll(); return recebido.endsWith("segunda"); }, 5000));
        cliente->write("400: ERROR_0001\n");
        QVERIFY(terminado.wait());
        // The order is the point: "reply 1" has to come before "sent 2", so the second message was
        // held until the first was answered.
        QCOMPARE(eventos, QStringList({QStringLiteral("sent 1 primeira"), QStringLiteral("reply 1 200: Transação OK"),
                                       QStringLiteral("sent 2 segunda"), QStringLiteral("reply 2 400: ERROR_0001")}));
    }
};

QTEST_GUILESS_MAIN(TestControladores)
#include "tst_controladores.moc"
