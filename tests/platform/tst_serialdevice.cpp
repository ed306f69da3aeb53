#include <QSerialPort>
#include <QTimer>
#include <QtTest>

#include <fcntl.h>
#include <unistd.h>

#include "PseudoTerminal.h"
#include "SerialDevice.h"

// A serial port whose input is purged while its read notification is on the
// way: the read that follows finds nothing. When the thread's last error code
// is EAGAIN, Qt takes that for the device gone and stops reading the port.
class TestSerialDevice : public QObject {
    Q_OBJECT
private slots:
    void keepsReadingAfterPurgeRace();
};

void TestSerialDevice::keepsReadingAfterPurgeRace()
{
    PseudoTerminal linha;
    QSerialPort porta(linha.slavePath());
    platform::serial::keepReadingAfterSpuriousErrors(porta);
    platform::serial::keepReadingAfterSpuriousErrors(porta); // a second time changes nothing
    QVERIFY(porta.open(QIODevice::ReadWrite));
    QByteArray recebido;
    connect(&porta, &QSerialPort::readyRead, this, [&] { recebido += porta.readAll(); });
    int falhas = 0;
    connect(&porta, &QSerialPort::errorOccurred, this, [&](QSerialPort::SerialPortError erro) {
        if (erro == QSerialPort::ResourceError)
            ++falhas;
    });

    // A pipe nobody writes to: reading it leaves EAGAIN as the last error code.
    int vazio[2];
    QCOMPARE(::pipe(vazio), 0);
    ::fcntl(vazio[0], F_SETFL, O_NONBLOCK);

    // Data arrives; the purge runs after the event loop saw it and before
    // the port reads it.
    for (int rodada = 0; rodada < 300 && falhas == 0; ++rodada) {
        QVERIFY(linha.write("abcdef"));
        QTimer::singleShot(0, this, [&] {
            ::usleep(2000);
            porta.clear(QSerialPort::AllDirections);
            char c;
            [[maybe_unused]] const auto lido = ::read(vazio[0], &c, 1);
        });
        QTest::qWait(2);
    }
    ::close(vazio[0]);
    ::close(vazio[1]);
    if (falhas == 0)
        QSKIP("the purge never landed between the readiness poll and the read");

    QTest::qWait(20);
    recebido.clear();
    QVERIFY(linha.write("xyz"));
    QTRY_COMPARE(recebido, QByteArray("xyz"));
    QVERIFY(porta.isOpen());
}

QTEST_GUILESS_MAIN(TestSerialDevice)
#include "tst_serialdevice.moc"
