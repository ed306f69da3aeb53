// The cost of checking one label as printed: the demo's box label drawn from
// its ZPL and its barcode read back, on one thread, as the label queue does.
#include <QElapsedTimer>
#include <QTest>

#include "FiguraBench.h"
#include "ImagemEtiqueta.h"
#include "LeitorZpl.h"

class BenchImagemEtiqueta : public QObject {
    Q_OBJECT
private slots:
    void custoPorEtiqueta();
};

// Draws and reads back 100 labels in each of seven rounds, timing the two steps apart and the
// round as a whole, and reports the median round per label.
void BenchImagemEtiqueta::custoPorEtiqueta()
{
    // The demo's box label as the printer receives it.
    const QByteArray etiqueta =
        "^XA^CI28\r\n"
        "^FO30,25^A0N,34,34^FDFrigorífico Serra Azul Ltda^FS\r\n"
        "^FO30,65^A0N,24,24^FDSIF 2543^FS\r\n"
        "^FO30,110^A0N,40,40^FD100101 PALETA BOVINA RESFRIADA^FS\r\n"
        "^FO30,170^A0N,30,30^FDPeso líquido: 18,250 kg   Peças: 4^FS\r\n"
        "^FO30,210^A0N,30,30^FDProdução: 05/03/2024   Validade: 04/04/2024^FS\r\n"
        "^FO30,260^BY3^BCN,100,Y,N,N^FD%1^FS\r\n"
        "^XZ\r\n";
    // One untimed check that this label can be read back at all. The replacement works on a copy,
    // so the template keeps its %1 for the loop.
    QVERIFY(RetratarEtiqueta(QByteArray(etiqueta).replace("%1", "00000042001"), QStringLiteral("00000042001"))
                .conferencia.resultado
            == ResultadoConferencia::Confere);

    constexpr int kEtiquetas = 100;
    QList<double> total, desenho, leitura;
    int conferem = 0;
    for (int rodada = 0; rodada < 7; ++rodada) {
        qint64 nsDesenho = 0, nsLeitura = 0;
        QElapsedTimer relogio;
        relogio.start();
        for (int i = 0; i < kEtiquetas; ++i) {
            // Padded to 11 digits and different for each label of a round: 00000042001 for i = 0,
            // 00000042100 for i = 99.
            const QString numero = QStringLiteral("%1").arg(42001 + i, 11, 10, QLatin1Char('0'));
            const QByteArray texto = QByteArray(etiqueta).replace("%1", numero.toLatin1());
            QElapsedTimer parte;
            parte.start();
            const EtiquetaDesenhada d = DesenharEtiqueta(texto);
            nsDesenho += parte.nsecsElapsed();
            parte.restart();
            const ConferenciaEtiqueta c = ConferirNumeroCaixa(LerCodigosBarras(d.imagem, d.codigos.size()), d.codigos.size(), numero);
            nsLeitura += parte.nsecsElapsed();
            conferem += c.resultado == ResultadoConferencia::Confere;
        }
        // Nanoseconds of the round to milliseconds per label: 250,000,000 ns over 100 labels is
        // 2.5 ms. The total also covers building the number and the ZPL text, so it exceeds
        // drawing plus reading.
        total << double(relogio.nsecsElapsed()) / 1e6 / kEtiquetas;
        desenho << double(nsDesenho) / 1e6 / kEtiquetas;
        leitura << double(nsLeitura) / 1e6 / kEtiquetas;
    }
    // All 700 labels must match their number; otherwise the times would include failed readings.
    QCOMPARE(conferem, 7 * kEtiquetas);
    // Drawing and reading have no target and are only printed; the whole check is what must stay
    // under 10 ms.
    bench::relatar("label_draw_ms", bench::mediana(desenho), "ms");
    bench::relatar("label_read_back_ms", bench::mediana(leitura), "ms");
    QVERIFY(bench::relatar("label_check_ms", bench::mediana(total), "ms", bench::Alvo::Menor, 10));
}

QTEST_MAIN(BenchImagemEtiqueta)
#include "bench_imagem_etiqueta.moc"
