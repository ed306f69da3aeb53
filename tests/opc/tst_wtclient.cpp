// WTClient.DLL, loaded as the station loads it, against the PLC tag simulator.
#include "BibliotecaWtClient.h"
#include "CaixasLinha.h"
#include "PlcEmThread.h"
#include "PlcWire.h"
#include "WtFileTime.h"
#include "WtVariant.h"

#include <QSemaphore>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <array>
#include <atomic>

using wtclient::ScopedVariant;

namespace {
// Size told to getOPCItemName, terminator included, so at most 99 characters of a name fit.
constexpr int kBuffer = 100;

// The name as the station hands it over: 8-bit, zero-terminated.
QByteArray nome8(const QString& nome)
{
    // The array returned owns the bytes and ends them with a zero, so constData() can go straight
    // to the library while the array lives.
    return nome.toLatin1();
}

// A port on which nobody listens.
quint16 portaFechada()
{
    // Listening makes the system choose a free port; the server dies on return, so a connection to
    // that number is refused.
    QTcpServer servidor;
    servidor.listen(QHostAddress::LocalHost);
    return servidor.serverPort();
}
// A tag server that answers the greeting and then stays silent: the library's
// calls wait for replies that never come. Its own thread, as the calls block.
class ServidorCalado {
public:
    ServidorCalado()
    {
        // The server and its sockets are created, used and destroyed inside this function, so they
        // never change threads.
        m_thread.reset(QThread::create([this] {
            QTcpServer servidor;
            servidor.listen(QHostAddress::LocalHost);
            m_porta = servidor.serverPort();
            // Released only after the port is stored. The constructor waits for it, so endereco()
            // has the real port as soon as the object exists.
            m_pronto.release();
            while (!m_fim) {
                // The short wait lets the loop look at m_fim about every 50 ms, so the destructor
                // is not held up for long.
                if (!servidor.waitForNewConnection(50))
                    continue;
                // The socket is not closed after the greeting. A closed one would make the
                // client's calls fail at once instead of waiting.
                QTcpSocket* conexao = servidor.nextPendingConnection(); // freed with the server
                // Whatever arrives first is taken as the greeting and answered; later requests on
                // this connection are never read.
                if (conexao->waitForReadyRead(2000)) {
                    conexao->readAll();
                    conexao->write("OK PLC 1\n");
                    conexao->waitForBytesWritten(2000);
                }
            }
        }));
        m_thread->start();
        m_pronto.acquire();
    }
    ~ServidorCalado()
    {
        // The thread uses this object's members, so it must have ended before they are destroyed.
        m_fim = true;
        m_thread->wait();
    }
    QByteArray endereco() const { return "127.0.0.1:" + QByteArray::number(m_porta.load()); }

private:
    std::unique_ptr<QThread> m_thread;
    QSemaphore m_pronto;
    std::atomic<bool> m_fim{false};
    std::atomic<quint16> m_porta{0}; // atomic: the semaphore's hand-over is inside Qt
};
} // namespace

// Each test that needs a PLC starts its own simulator and names its port in WTCLIENT_SERVERS
// before connecting; all but the ini test use the one library loaded at the start. The library's
// calls block the test's thread, so the simulator's state is reached through executar(). Handles
// pass from call to call: a connection gives a group, a group gives items, and reads and writes
// need all three.
class TestWtClient : public QObject {
    Q_OBJECT

private:
    struct Leitura {
        QString valor;
        uint16_t tipo = WT_VT_EMPTY;
        int32_t qualidade = -1;
        WTFileTime tempo{};
    };

    // The read itself returns no status here; a failure shows as an empty type with bad quality.
    // Text and type are taken out of the variant before it goes out of scope.
    Leitura ler(int32_t conexao, int32_t grupo, int32_t item)
    {
        ScopedVariant valor;
        Leitura leitura;
        m_dll->readOPCItem(conexao, grupo, item, valor.get(), &leitura.tempo, &leitura.qualidade);
        leitura.valor = wtclient::variantText(valor.value());
        leitura.tipo = valor.value().vt;
        return leitura;
    }

    // The value always goes out as text, even for integer tags, so turning "7" into a number is
    // left to the other side.
    void escrever(int32_t conexao, int32_t grupo, int32_t item, const QString& texto)
    {
        ScopedVariant valor(texto);
        m_dll->writeOPCItem(conexao, grupo, item, valor.get(), 0);
    }

    // The variable is set anew for each simulator because each one listens on a port of its own.
    // The empty machine name leaves the host of the setting in force.
    int32_t conectar(PlcEmThread& plc)
    {
        qputenv("WTCLIENT_SERVERS", QByteArrayLiteral("Mirel.OPC.1=127.0.0.1:") + QByteArray::number(plc.porta()));
        return m_dll->connectOPC("", "Mirel.OPC.1", -1);
    }

    std::unique_ptr<BibliotecaWtClient> m_dll;

private slots:
    void initTestCase()
    {
        // Tests that shorten or lengthen this time-out put it back to 2000 at their end, since the
        // variable holds for the whole process.
        qputenv("WTCLIENT_TIMEOUT_MS", "2000");
        m_dll = std::make_unique<BibliotecaWtClient>(QStringLiteral(WTCLIENT_PATH));
        // Checked before the entry points, so that a failed load reports the loader's own message.
        QVERIFY2(m_dll->biblioteca.isLoaded(), qPrintable(m_dll->biblioteca.errorString()));
        QVERIFY(m_dll->completa());
        QCOMPARE(QFileInfo(m_dll->biblioteca.fileName()).fileName(), QStringLiteral("WTClient.DLL"));
    }

    void conexao_data()
    {
        QTest::addColumn<QString>("servidores"); // %1: the simulator's port, %2: a closed port
        QTest::addColumn<QByteArray>("maquina");
        QTest::addColumn<QByteArray>("servidor");
        QTest::addColumn<bool>("recusando");
        QTest::addColumn<bool>("conecta");
        // The real ports are known only when a row runs, so conexao() puts them in place of the
        // markers.
        const QString padrao = QStringLiteral("Mirel.OPC.1=127.0.0.1:%1;Fechado=127.0.0.1:%2");
        QTest::newRow("mapped name") << padrao << QByteArray() << QByteArray("Mirel.OPC.1") << false << true;
        QTest::newRow("name in another case, spaces in the setting")
            << QStringLiteral(" mirel.opc.1 = 127.0.0.1:%1 ") << QByteArray() << QByteArray("MIREL.OPC.1") << false << true;
        // The host "plc.invalid" cannot be resolved, so this row connects only if the machine name
        // takes its place; the port still comes from the setting.
        QTest::newRow("machine name replaces the host")
            << QStringLiteral("Mirel.OPC.1=plc.invalid:%1") << QByteArray("127.0.0.1") << QByteArray("Mirel.OPC.1") << false << true;
        QTest::newRow("name not in the setting") << padrao << QByteArray() << QByteArray("Outro.OPC") << false << false;
        QTest::newRow("empty name") << padrao << QByteArray() << QByteArray() << false << false;
        QTest::newRow("nobody listening") << padrao << QByteArray() << QByteArray("Fechado") << false << false;
        QTest::newRow("server refusing") << padrao << QByteArray() << QByteArray("Mirel.OPC.1") << true << false;
        // 99999 is above 65535, the highest port number, so the entry must not lead to a
        // connection. The row has no markers and is used as it stands.
        QTest::newRow("bad port in the setting") << QStringLiteral("Mirel.OPC.1=127.0.0.1:99999")
                                                 << QByteArray() << QByteArray("Mirel.OPC.1") << false << false;
    }

    void conexao()
    {
        QFETCH(QString, servidores);
        QFETCH(QByteArray, maquina);
        QFETCH(QByteArray, servidor);
        QFETCH(bool, recusando);
        QFETCH(bool, conecta);
        PlcEmThread plc;
        // Set on the simulator's thread before the library connects, so the first connection
        // already meets it.
        plc.executar([&](ServidorTagsPlc& s, RoteiroCaixasPlc&) { s.recusarConexoes(recusando); });
        servidores.replace(QStringLiteral("%1"), QString::number(plc.porta()));
        servidores.replace(QStringLiteral("%2"), QString::number(portaFechada()));
        qputenv("WTCLIENT_SERVERS", servidores.toLatin1());

        const int32_t conexao = m_dll->connectOPC(maquina.constData(), servidor.constData(), -1);
        // connectOPC reports failure with -1, unlike the group and item calls, which use 0.
        QCOMPARE(conexao != -1, conecta);
        if (conecta) {
            QVERIFY(conexao > 0);
            // The count is asked of the server, so the connection is confirmed from the far side
            // as well.
            QCOMPARE(plc.executar([](ServidorTagsPlc& s, RoteiroCaixasPlc&) { return s.conexoes(); }), 1);
            m_dll->disconnectOPC(conexao);
        }
    }

    void servidorQueNaoResponde()
    {
        // Accepts (the system completes the connection) but never answers the greeting.
        QTcpServer mudo;
        QVERIFY(mudo.listen(QHostAddress::LocalHost));
        qputenv("WTCLIENT_SERVERS", QByteArrayLiteral("Mudo=127.0.0.1:") + QByteArray::number(mudo.serverPort()));
        // Read by the library when it connects. The limit of 2000 ms below is the usual time-out,
        // so passing shows that the 300 ms were used.
        qputenv("WTCLIENT_TIMEOUT_MS", "300");
        QElapsedTimer relogio;
        relogio.start();
        QCOMPARE(m_dll->connectOPC("", "Mudo", -1), -1);
        QVERIFY(relogio.elapsed() < 2000);
        qputenv("WTCLIENT_TIMEOUT_MS", "2000");
    }

    void servidorCaladoDepoisDaSaudacao()
    {
        ServidorCalado calado;
        qputenv("WTCLIENT_SERVERS", "Calado=" + calado.endereco());
        qputenv("WTCLIENT_TIMEOUT_MS", "300");
        const int32_t conexao = m_dll->connectOPC("", "Calado", -1);
        QVERIFY(conexao > 0);
        // This call must not wait for a reply: if it had used up the time-out, the connection
        // would be over, the item call would fail at once, and the lower bound of 250 ms would not
        // be met.
        const int32_t grupo = m_dll->addOPCGroup(conexao, "", nullptr, nullptr);
        // A call without a reply ends at the time-out, and so does the connection:
        // later calls fail at once.
        QElapsedTimer relogio;
        relogio.start();
        QCOMPARE(m_dll->addOPCItem(conexao, grupo, "MESA.IDENT"), 0);
        // The lower bound is 50 ms under the time-out, for timer tolerance; it shows that the call
        // really waited and did not fail early.
        QVERIFY2(relogio.elapsed() >= 250 && relogio.elapsed() < 2000, qPrintable(QString::number(relogio.elapsed())));
        relogio.restart();
        QCOMPARE(m_dll->numberOfOPCItems(conexao), 0);
        // A second wait would take about 300 ms, so less than 250 means the library gave up
        // without asking the server.
        QVERIFY(relogio.elapsed() < 250);
        m_dll->disconnectOPC(conexao);

        // A disconnect from another thread (the station's window stopping a run)
        // ends a read that waits for its reply.
        qputenv("WTCLIENT_TIMEOUT_MS", "10000");
        const int32_t outra = m_dll->connectOPC("", "Calado", -1);
        QVERIFY(outra > 0);
        // Starts at -1, so the 0 checked at the end must have come from the call.
        std::atomic<int32_t> itens{-1};
        std::unique_ptr<QThread> leitor(QThread::create([&] { itens = m_dll->numberOfOPCItems(outra); }));
        relogio.restart();
        leitor->start();
        // Gives the reading thread time to be inside its call before the connection is taken away.
        QThread::msleep(200);
        m_dll->disconnectOPC(outra);
        QVERIFY(leitor->wait(5000));
        QVERIFY2(relogio.elapsed() < 5000, qPrintable(QString::number(relogio.elapsed())));
        QCOMPARE(itens.load(), 0);
        qputenv("WTCLIENT_TIMEOUT_MS", "2000");
    }

    void duasThreadsNumaConexao()
    {
        // The station reads on its reading thread while its window writes on
        // the same connection: every call gets its own reply.
        PlcEmThread plc;
        // The two tags differ in value and type, so a reply handed to the wrong thread shows up as
        // a wrong text.
        plc.executar([](ServidorTagsPlc& s, RoteiroCaixasPlc&) {
            s.definirTag(QStringLiteral("TEXTO"), QStringLiteral("Ação"));
            s.definirTag(QStringLiteral("NUMERO"), 42);
        });
        const int32_t conexao = conectar(plc);
        const int32_t grupo = m_dll->addOPCGroup(conexao, "", nullptr, nullptr);
        const int32_t numero = m_dll->addOPCItem(conexao, grupo, "NUMERO");
        const int32_t texto = m_dll->addOPCItem(conexao, grupo, "TEXTO");
        QVERIFY(numero > 0 && texto > 0);
        // Both threads count into it, hence atomic. The check is made once, on the test's thread,
        // after both are done.
        std::atomic<int> erradas{0};
        const auto lerVezes = [&](int32_t item, const QString& esperado) {
            for (int i = 0; i < 300; ++i) {
                const Leitura leitura = ler(conexao, grupo, item);
                if (leitura.valor != esperado || leitura.qualidade != WT_QUALITY_GOOD)
                    ++erradas;
            }
        };
        // The other thread reads the text 300 times while this one reads the number 300 times, on
        // the same connection and group. The function refers to locals of this test, so it has to
        // end before the test returns.
        std::unique_ptr<QThread> outra(QThread::create(lerVezes, texto, QStringLiteral("Ação")));
        outra->start();
        lerVezes(numero, QStringLiteral("42"));
        QVERIFY(outra->wait(30000));
        QCOMPARE(erradas.load(), 0);
        m_dll->disconnectOPC(conexao);
    }

    void navegacao()
    {
        PlcEmThread plc;
        // Longer than the 100 bytes of the buffer, to force a cut.
        const QString longo = QStringLiteral("L").repeated(120);
        plc.executar([&](ServidorTagsPlc& s, RoteiroCaixasPlc&) {
            s.definirTag(longo, 0);
            // The count already includes the long name, so the loop brings the total to 250 and
            // each added name carries its own index: the last is SIM.ITEM249 at 249.
            for (int i = s.nomes().size(); i < 250; ++i)
                s.definirTag(QStringLiteral("SIM.ITEM%1").arg(i), 0);
        });
        const int32_t conexao = conectar(plc);
        QVERIFY(conexao > 0);
        QCOMPARE(m_dll->numberOfOPCItems(conexao), 250);

        // Two bytes more than the library is told, filled with 'x', so that a write past the given
        // size can be seen.
        std::array<char, kBuffer + 2> nome{};
        nome.fill('x');
        m_dll->getOPCItemName(conexao, 0, nome.data(), kBuffer);
        QCOMPARE(QByteArray(nome.data()), QByteArray("MESA.IDENT"));
        m_dll->getOPCItemName(conexao, 249, nome.data(), kBuffer);
        QCOMPARE(QByteArray(nome.data()), QByteArray("SIM.ITEM249"));
        // A name longer than the buffer is cut, and the buffer stays zero-terminated.
        nome.fill('x');
        // Index 34 is the first after the simulator's own tags, where the long name was added.
        m_dll->getOPCItemName(conexao, 34, nome.data(), kBuffer);
        // 99 characters of the name and the terminating zero fill the 100 bytes.
        QCOMPARE(QByteArray(nome.data()), nome8(longo.left(kBuffer - 1)));
        QCOMPARE(nome[kBuffer], 'x'); // nothing written past the buffer size
        // Past the end, or on an unknown connection: an empty name.
        m_dll->getOPCItemName(conexao, 250, nome.data(), kBuffer);
        QCOMPARE(nome[0], '\0');
        // Adding 1000 gives a handle that this run has not handed out.
        m_dll->getOPCItemName(conexao + 1000, 0, nome.data(), kBuffer);
        QCOMPARE(nome[0], '\0');
        QCOMPARE(m_dll->numberOfOPCItems(conexao + 1000), 0);
        m_dll->disconnectOPC(conexao);
    }

    void itens()
    {
        PlcEmThread plc;
        plc.executar([](ServidorTagsPlc& s, RoteiroCaixasPlc&) {
            s.definirTag(QStringLiteral("TEXTO"), QStringLiteral("Ação"));
            // A tag that exists but holds no value. Its read has the empty type like a failed one,
            // but good quality, and only that tells the two apart.
            s.definirTag(QStringLiteral("VAZIO"), QVariant());
            s.definirTag(QStringLiteral("NUMERO"), 42);
        });
        const int32_t conexao = conectar(plc);
        int32_t taxa = 0;
        float banda = 0;
        const int32_t grupo = m_dll->addOPCGroup(conexao, "", &taxa, &banda);
        QVERIFY(grupo > 0);
        // Groups and items report failure with 0: an unknown connection here, then an unknown tag
        // and an unknown group below.
        QCOMPARE(m_dll->addOPCGroup(conexao + 1000, "", &taxa, &banda), 0);

        const int32_t numero = m_dll->addOPCItem(conexao, grupo, "NUMERO");
        const int32_t texto = m_dll->addOPCItem(conexao, grupo, "TEXTO");
        const int32_t vazio = m_dll->addOPCItem(conexao, grupo, "VAZIO");
        QVERIFY(numero > 0 && texto > 0 && vazio > 0);
        QCOMPARE(m_dll->addOPCItem(conexao, grupo, "NAO.EXISTE"), 0);
        QCOMPARE(m_dll->addOPCItem(conexao, grupo + 1000, "NUMERO"), 0);

        // Taken five seconds back, so a time stamp made when the tag was set, just before, still
        // counts as later.
        const QDateTime antes = QDateTime::currentDateTime().addSecs(-5);
        Leitura leitura = ler(conexao, grupo, numero);
        QCOMPARE(leitura.tipo, uint16_t(WT_VT_I4));
        QCOMPARE(leitura.valor, QStringLiteral("42"));
        QCOMPARE(leitura.qualidade, int32_t(WT_QUALITY_GOOD));
        double data = 0;
        m_dll->convertFileTimeToVBDate(&leitura.tempo, &data);
        // The same moment worked out by hand: whole days since 30 December 1899 plus the part of
        // the day gone by, in milliseconds out of 86400000. Noon adds 0.5.
        const double agora = QDate(1899, 12, 30).daysTo(QDate::currentDate())
            + QTime::currentTime().msecsSinceStartOfDay() / 86400000.0;
        // The value may be up to an hour old (1/24 of a day) but not in the future, apart from
        // 1e-6 of a day, under a tenth of a second, for rounding.
        QVERIFY2(data <= agora + 1e-6 && data >= agora - 1.0 / 24, qPrintable(QString::number(data, 'f', 6)));
        QVERIFY(antes < wtclient::dateTimeFromFileTime(leitura.tempo));

        leitura = ler(conexao, grupo, texto);
        QCOMPARE(leitura.tipo, uint16_t(WT_VT_BSTR));
        QCOMPARE(leitura.valor, QStringLiteral("Ação"));
        leitura = ler(conexao, grupo, vazio);
        QCOMPARE(leitura.tipo, uint16_t(WT_VT_EMPTY));
        QCOMPARE(leitura.qualidade, int32_t(WT_QUALITY_GOOD));

        // A text variant sets an integer tag; a text that is no number leaves it.
        escrever(conexao, grupo, numero, QStringLiteral("7"));
        // The write gives no result, so its effect is read back on the same connection.
        QCOMPARE(ler(conexao, grupo, numero).valor, QStringLiteral("7"));
        escrever(conexao, grupo, numero, QStringLiteral("sete"));
        QCOMPARE(ler(conexao, grupo, numero).valor, QStringLiteral("7"));

        // Removed items, groups and connections read as failures: empty, bad quality.
        m_dll->removeOPCItem(conexao, grupo, numero);
        leitura = ler(conexao, grupo, numero);
        QCOMPARE(leitura.tipo, uint16_t(WT_VT_EMPTY));
        QCOMPARE(leitura.qualidade, int32_t(WT_QUALITY_BAD));
        // Removing one item leaves the others of the group readable; removing the group ends them
        // all.
        QCOMPARE(ler(conexao, grupo, texto).valor, QStringLiteral("Ação"));
        m_dll->removeOPCGroup(conexao, grupo);
        QCOMPARE(ler(conexao, grupo, texto).qualidade, int32_t(WT_QUALITY_BAD));
        m_dll->disconnectOPC(conexao);
        m_dll->disconnectOPC(conexao); // a second time does nothing
        QCOMPARE(ler(conexao, grupo, texto).qualidade, int32_t(WT_QUALITY_BAD));
        // The server learns of the disconnect on its own thread a little later, so the count is
        // asked again until it reaches 0.
        QTRY_COMPARE(plc.executar([](ServidorTagsPlc& s, RoteiroCaixasPlc&) { return s.conexoes(); }), 0);
    }

    void servidorCaiDepoisDeConectar()
    {
        PlcEmThread plc;
        const int32_t conexao = conectar(plc);
        const int32_t grupo = m_dll->addOPCGroup(conexao, "", nullptr, nullptr);
        const int32_t ident = m_dll->addOPCItem(conexao, grupo, "MESA.IDENT");
        // A good read first, so that the failure below comes from the dropped connection and not
        // from the set-up.
        QCOMPARE(ler(conexao, grupo, ident).valor, QStringLiteral("0"));
        // Returns when the server has dropped its side. The library has not been told and has to
        // find out in the next call.
        plc.executar([](ServidorTagsPlc& s, RoteiroCaixasPlc&) { s.derrubarConexoes(); });
        const Leitura leitura = ler(conexao, grupo, ident);
        QCOMPARE(leitura.qualidade, int32_t(WT_QUALITY_BAD));
        QCOMPARE(leitura.tipo, uint16_t(WT_VT_EMPTY));
        // A write after the loss, with a null value as well. It reports nothing, so the test asks
        // only that it comes back.
        m_dll->writeOPCItem(conexao, grupo, ident, nullptr, 0);
        m_dll->disconnectOPC(conexao);
    }

    void dataDeArquivo_data()
    {
        QTest::addColumn<QDateTime>("local");
        QTest::addColumn<double>("esperado");
        QTest::newRow("day zero") << QDateTime(QDate(1899, 12, 30), QTime(0, 0)) << 0.0;
        QTest::newRow("noon, two days on") << QDateTime(QDate(1900, 1, 1), QTime(12, 0)) << 2.5;
        // The whole part carries the sign and the time is added to its size: one day before is -1,
        // six hours are .25, together -1.25. Plain subtraction would give -0.75.
        QTest::newRow("before day zero: the time counts forward")
            << QDateTime(QDate(1899, 12, 29), QTime(6, 0)) << -1.25;
        // 18:00 is three quarters of a day, hence .75 after the day number 45366.
        QTest::newRow("a production day") << QDateTime(QDate(2024, 3, 15), QTime(18, 0)) << 45366.75;
    }

    void dataDeArquivo()
    {
        QFETCH(QDateTime, local);
        QFETCH(double, esperado);
        const WTFileTime tempo = wtclient::fileTimeFromDateTime(local);
        // A value that no row expects, so a call that leaves the output alone fails the
        // comparison.
        double data = -999;
        m_dll->convertFileTimeToVBDate(&tempo, &data);
        QCOMPARE(data, esperado);
        m_dll->convertFileTimeToVBDate(nullptr, &data); // nothing to convert: no crash
    }

    void linhasDoFluxo_data()
    {
        QTest::addColumn<QList<QByteArray>>("pedacos"); // bytes as they arrive
        QTest::addColumn<QList<QByteArray>>("linhas");
        QTest::addColumn<bool>("estourou");
        using L = QList<QByteArray>;
        // A line of exactly kMaxLine bytes is still accepted; the last two rows add one byte to go
        // over the limit.
        const QByteArray cheia(plcwire::kMaxLine, 'a');
        // The first piece gives nothing, the second completes "OK 1" and leaves "OK", the third
        // completes "OK 2". The last "OK" has no line end and is not returned.
        QTest::newRow("lines across pieces, CR dropped") << L{"OK 1\r", "\nOK", " 2\nOK"} << L{"OK 1", "OK 2"} << false;
        QTest::newRow("longest line") << L{cheia, "\n"} << L{cheia} << false;
        // Nothing comes out once the limit is passed, not even the valid "OK" behind the long
        // line: the buffer does not pick up again after an overflow.
        QTest::newRow("longer line with its end") << L{cheia + "a\nOK\n"} << L{} << true;
        QTest::newRow("longer line, no end yet") << L{cheia + "a", "\nOK\n"} << L{} << true;
    }

    void linhasDoFluxo()
    {
        QFETCH(QList<QByteArray>, pedacos);
        QFETCH(QList<QByteArray>, linhas);
        QFETCH(bool, estourou);
        plcwire::LineBuffer buffer;
        QList<QByteArray> lidas;
        for (const QByteArray& pedaco : pedacos) {
            buffer.append(pedaco);
            // One piece can complete several lines, so the buffer is emptied before the next piece
            // goes in.
            while (const auto linha = buffer.next())
                lidas << *linha;
        }
        QCOMPARE(lidas, linhas);
        QCOMPARE(buffer.overflowed(), estourou);
    }

    void handshakeDeUmaCaixa()
    {
        const QString mensagem = mensagemCaixa(123, 4567, 2, 12340);
        // One character for each of the MESA.DADOS tags read below.
        QCOMPARE(mensagem.size(), 32);
        PlcEmThread plc;
        plc.executar([&](ServidorTagsPlc&, RoteiroCaixasPlc& r) {
            r.adicionarCaixas({mensagem, mensagemCaixa(123, 4568, 2, 12340)});
            // Set before iniciar(), so the second box cannot replace the first while its tags are
            // still being read.
            r.definirIntervalo(60000); // the next box only when the test asks
            r.iniciar();
        });
        const int32_t conexao = conectar(plc);
        const int32_t grupo = m_dll->addOPCGroup(conexao, "", nullptr, nullptr);
        const int32_t pronto = m_dll->addOPCItem(conexao, grupo, "MESA.PRONTO");
        const int32_t ident = m_dll->addOPCItem(conexao, grupo, "MESA.IDENT");
        std::array<int32_t, RoteiroCaixasPlc::kTagsDados> dados{};
        // The name built for each item lives until its addOPCItem call has returned, which is long
        // enough for the pointer passed to it.
        for (int i = 0; i < RoteiroCaixasPlc::kTagsDados; ++i)
            dados[i] = m_dll->addOPCItem(conexao, grupo, nome8(QStringLiteral("MESA.DADOS[%1]").arg(i)).constData());
        QVERIFY(pronto > 0 && ident > 0 && dados[31] > 0);

        // The box waits until the station says it is ready.
        QCOMPARE(ler(conexao, grupo, ident).valor, QStringLiteral("0"));
        escrever(conexao, grupo, pronto, QStringLiteral("1"));
        // Read once, without retrying: the simulator must have put the box out by the time it
        // answers this read.
        QCOMPARE(ler(conexao, grupo, ident).valor, QStringLiteral("1"));
        QString lida;
        // Each tag holds the code of one character as a number, 48 for '0' for instance, and the
        // message is put together again in index order.
        for (const int32_t item : dados)
            lida += QChar(ler(conexao, grupo, item).valor.toInt());
        QCOMPARE(lida, mensagem);

        // Busy: the PLC lowers the identifier at once; ready again: the box is done.
        escrever(conexao, grupo, pronto, QStringLiteral("0"));
        QCOMPARE(ler(conexao, grupo, ident).valor, QStringLiteral("0"));
        escrever(conexao, grupo, pronto, QStringLiteral("1"));
        // With the box done, the simulator sets its data back to 0, so an old box cannot be read
        // twice.
        QCOMPARE(ler(conexao, grupo, dados[0]).valor, QStringLiteral("0"));
        // The next box follows after the interval.
        plc.executar([](ServidorTagsPlc&, RoteiroCaixasPlc& r) { r.definirIntervalo(0); });
        // The box comes from the simulator's own timer, so the identifier is read repeatedly until
        // it rises.
        QTRY_COMPARE(ler(conexao, grupo, ident).valor, QStringLiteral("1"));
        // Index 18 is the last digit of the second number: '7' in the first box (4567), '8' in
        // this one (4568).
        QCOMPARE(QChar(ler(conexao, grupo, dados[18]).valor.toInt()), QLatin1Char('8'));

        for (const int32_t item : dados)
            m_dll->removeOPCItem(conexao, grupo, item);
        m_dll->removeOPCGroup(conexao, grupo);
        m_dll->disconnectOPC(conexao);
        QTRY_COMPARE(plc.executar([](ServidorTagsPlc& s, RoteiroCaixasPlc&) { return s.conexoes(); }), 0);
    }

    void arquivoIniAoLadoDaBiblioteca()
    {
        // A copy of the library in a folder of its own, with its WTClient.ini.
        QTemporaryDir pasta;
        // A second file on disk makes the system load a second library with its own state, which
        // the comparison of addresses below confirms.
        QVERIFY(QFile::copy(QStringLiteral(WTCLIENT_PATH), pasta.filePath(QStringLiteral("WTClient.DLL"))));
        PlcEmThread plc;
        QSettings ini(pasta.filePath(QStringLiteral("WTClient.ini")), QSettings::IniFormat);
        ini.setValue(QStringLiteral("servers/Linha.Mirel"), QStringLiteral("127.0.0.1:%1").arg(plc.porta()));
        // Writes the settings to disk now; the library reads the file by itself and does not see
        // this object's memory.
        ini.sync();
        // Earlier tests left the variable set. Without it, the name can only be found through the
        // ini file.
        qunsetenv("WTCLIENT_SERVERS");
        BibliotecaWtClient copia(pasta.filePath(QStringLiteral("WTClient.DLL")));
        QVERIFY(copia.completa());
        QVERIFY(copia.connectOPC != m_dll->connectOPC);
        // The ini file has "Linha.Mirel": names from there are matched without regard to case too.
        const int32_t conexao = copia.connectOPC("", "linha.mirel", -1);
        QVERIFY(conexao > 0);
        // A name that is not in the ini file fails in the same way as one that is not in the
        // variable.
        QCOMPARE(copia.connectOPC("", "Outra", -1), -1);
        copia.disconnectOPC(conexao);
    }
};

QTEST_GUILESS_MAIN(TestWtClient)
#include "tst_wtclient.moc"
