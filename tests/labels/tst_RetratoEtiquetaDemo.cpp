// The demo's own label layouts, filled and printed as the station prints them,
// drawn and read back: their barcodes read as the box rows' numbers.
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include "BancadaEtiqueta.h"
#include "ConferenciaEtiquetas.h"
#include "ImagemEtiqueta.h"

class TestRetratoEtiquetaDemo : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { m_bancada = std::make_unique<BancadaEtiqueta>(); }
    void cleanupTestCase() { m_bancada.reset(); }

    void etiquetasDoDemoConferem_data();
    void etiquetasDoDemoConferem();
    void campoDeCodigoErradoSinalizado();
    void impressaConferidaForaDaFila();

private:
    // A copy of the demo's box label whose barcode field names the product
    // instead of the box: it prints, but its barcode does not read as the box.
    void criarModeloErrado();
    // The label the generator prints for the box `numero` with `layout`.
    QByteArray imprimir(double layout, const QString& numero, double peso = 18.25);

    std::unique_ptr<BancadaEtiqueta> m_bancada;
    int m_portas = 0;
};

QByteArray TestRetratoEtiquetaDemo::imprimir(double layout, const QString& numero, double peso)
{
    const QString porta = m_bancada->caminho(QStringLiteral("porta%1").arg(++m_portas));
    TEtiqueta pedido = m_bancada->pedidoCaixa(porta, 1, numero);
    pedido.idLayoutImpressao = layout;
    pedido.pesoLiquido = peso;
    bool impressa = false;
    m_bancada->imprimir(pedido, &impressa);
    if (!impressa)
        qWarning() << "not printed:" << m_bancada->operador.textos();
    return lerArquivo(porta);
}

void TestRetratoEtiquetaDemo::etiquetasDoDemoConferem_data()
{
    QTest::addColumn<double>("layout");
    // The rows whose numbers the labels carry: box rows, or for the error
    // label the station's error records.
    QTest::addColumn<QString>("linhas");
    QTest::newRow("box label template")
        << 101.0 << "SELECT NUMERO_CAIXA, PESO FROM KORVA_PCP.LOTE_ENTRADA ORDER BY ID_LOTE_ENTRADA";
    QTest::newRow("box label field layout")
        << 120.0 << "SELECT NUMERO_CAIXA, PESO FROM KORVA_PCP.LOTE_ENTRADA ORDER BY ID_LOTE_ENTRADA";
    QTest::newRow("error label template")
        << 102.0
        << "SELECT ID_PRODUCAO_AUTOMATICA, 0 FROM KORVA_PCP.PRODUCAO_AUTOMATICA WHERE ID_LOTE_ENTRADA IS NULL "
           "ORDER BY ID_PRODUCAO_AUTOMATICA";
}

void TestRetratoEtiquetaDemo::etiquetasDoDemoConferem()
{
    QFETCH(double, layout);
    QFETCH(QString, linhas);
    const QList<QVariantList> caixas = m_bancada->banco().sql(linhas);
    QVERIFY(!caixas.isEmpty());
    for (const QVariantList& caixa : caixas) {
        const QString numero = caixa.at(0).toString();
        const QByteArray etiqueta = imprimir(layout, numero, caixa.at(1).toDouble());
        QVERIFY2(etiqueta.startsWith("^XA"), etiqueta.constData());
        const RetratoEtiqueta retrato = RetratarEtiqueta(etiqueta, numero);
        QCOMPARE(retrato.codigosDesenhados, 1);
        QCOMPARE(retrato.conferencia.lidos.size(), 1);
        QCOMPARE(retrato.conferencia.lidos.first().dados, numero);
        QCOMPARE(retrato.conferencia.resultado, ResultadoConferencia::Confere);
        // A label a person can look at: wider than high, within a printer's width.
        QVERIFY(retrato.imagem.width() > 300 && retrato.imagem.width() <= 832);
        QVERIFY(retrato.imagem.height() > 150);
    }
}

void TestRetratoEtiquetaDemo::criarModeloErrado()
{
    m_bancada->banco().sql(QStringLiteral(
        "INSERT OR REPLACE INTO KORVA_VEN.LAYOUT_EXP (ID_LAYOUT_EXP, DESCRICAO, ATIVO, NOVO_LAYOUT, ID_IDIOMA, SQL,"
        " LAYOUT_ETIQUETA)"
        " SELECT 906, DESCRICAO, ATIVO, NOVO_LAYOUT, ID_IDIOMA, SQL,"
        " REPLACE(LAYOUT_ETIQUETA, '^FD<<NUMERO_CAIXA>>', '^FD<<CODIGO_PRODUTO>>')"
        " FROM KORVA_VEN.LAYOUT_EXP WHERE ID_LAYOUT_EXP = 101"));
}

void TestRetratoEtiquetaDemo::campoDeCodigoErradoSinalizado()
{
    criarModeloErrado();
    const QString numero = QStringLiteral("00009001001");
    const QByteArray etiqueta = imprimir(906, numero);
    QVERIFY2(etiqueta.contains("^FD100101^FS"), etiqueta.constData());
    const RetratoEtiqueta retrato = RetratarEtiqueta(etiqueta, numero);
    QCOMPARE(retrato.conferencia.resultado, ResultadoConferencia::NaoConfere);
    QCOMPARE(retrato.conferencia.lidos.size(), 1);
    QCOMPARE(retrato.conferencia.lidos.first().dados, QStringLiteral("100101"));
    // The picture says so: a red frame.
    const QColor canto = retrato.imagem.pixelColor(1, 1);
    QVERIFY2(canto.red() > 200 && canto.green() < 80, qPrintable(canto.name()));
}

void TestRetratoEtiquetaDemo::impressaConferidaForaDaFila()
{
    // Each label the printer takes is checked away from the label queue; the
    // window gets every checked picture, the last is the label as printed.
    ConferenciaEtiquetas& conferencia = ConferenciaEtiquetas::instancia();
    QTRY_VERIFY(conferencia.ocioso());
    // The earlier tests' labels, told before the checks went idle.
    QCoreApplication::sendPostedEvents();
    QSignalSpy conferidas(&conferencia, &ConferenciaEtiquetas::etiquetaConferida);
    const ConferenciaEtiquetas::Contagem antes = conferencia.contagem();
    criarModeloErrado();

    imprimir(101, QStringLiteral("00009002001"));
    QTRY_COMPARE(conferidas.size(), 1);
    auto ultima = conferidas.last().first().value<EtiquetaConferida>();
    QCOMPARE(ultima.numeroCaixa, QStringLiteral("00009002001"));
    QCOMPARE(ultima.resultado, ResultadoConferencia::Confere);
    QVERIFY(ultima.imagem.width() > 300);

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(
        "Etiqueta da caixa 00009001001: o código de barras não confere com o número da caixa \\(lido: CODE-128 100101\\)")));
    imprimir(906, QStringLiteral("00009001001"));
    QTRY_COMPARE(conferidas.size(), 2);
    ultima = conferidas.last().first().value<EtiquetaConferida>();
    QCOMPARE(ultima.resultado, ResultadoConferencia::NaoConfere);
    QCOMPARE(ultima.lidos.size(), 1);
    const QColor canto = ultima.imagem.pixelColor(1, 1);
    QVERIFY2(canto.red() > 200 && canto.green() < 80, qPrintable(canto.name()));

    QTRY_VERIFY(conferencia.ocioso());
    const ConferenciaEtiquetas::Contagem depois = conferencia.contagem();
    QCOMPARE(depois.conferem - antes.conferem, 1);
    QCOMPARE(depois.naoConferem - antes.naoConferem, 1);
    QCOMPARE(depois.puladas, antes.puladas);
}

QTEST_MAIN(TestRetratoEtiquetaDemo)
#include "tst_RetratoEtiquetaDemo.moc"
