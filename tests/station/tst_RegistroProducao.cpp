#include "EstacaoTeste.h"
#include "ErrosLeitura.h"
#include "ExecucaoObservada.h"
#include "ServidorCups.h"
#include "SimuladorImpressora.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>
#include <atomic>

// Registration of clean boxes on a Veltrisca line, end to end: the box row,
// its station record, its label at the printer port or at the network label
// printer through the spooler, and one reply per box.
class TestRegistroProducao : public QObject {
    Q_OBJECT
private slots:
    // A new station per test keeps one test's updates and boxes out of the next. Qt Test calls
    // cleanup() even when a check has failed and returned early, so the station is still torn
    // down.
    void init() { m_estacao = std::make_unique<EstacaoTeste>(); }
    void cleanup() { m_estacao.reset(); }
    void caixaRegistradaComEtiqueta();
    void etiquetasNaImpressoraDeRede();
    void etiquetaNaoMontadaUmRegistroUmaResposta();
    void caixaSemNumeroNaoRegistrada();

private:
    // Line 3, with runs that count the statements of a box's records.
    quint16 iniciarLinha(JanelaTeste& janela)
    {
        // Must be set before the line starts, because the tests cast ThreadAtual() to
        // ExecucaoObservada with an unchecked static_cast.
        janela.fabrica = [](JanelaTeste& j) { return std::make_unique<ExecucaoObservada>(j); };
        return m_estacao->iniciarLinhaVeltrisca(janela);
    }
    // First column of the first row. A query with no rows gives an invalid QVariant, which toInt()
    // and toLongLong() turn into 0.
    QVariant valor(const QString& sql) { return m_estacao->banco().sql(sql).value(0).value(0); }
    QByteArray impressora()
    {
        // What the printer port has received so far. A file that can't be opened reads as empty,
        // so a polling caller just tries again.
        QFile arquivo(m_estacao->pastaTemporaria() + QStringLiteral("/impressora"));
        return arquivo.open(QIODevice::ReadOnly) ? arquivo.readAll() : QByteArray();
    }

    std::unique_ptr<EstacaoTeste> m_estacao;
};

void TestRegistroProducao::caixaRegistradaComEtiqueta()
{
    JanelaTeste& janela = m_estacao->abrirJanela();
    const quint16 porta = iniciarLinha(janela);
    QVERIFY(porta != 0);
    Controlador controlador;
    QVERIFY(controlador.conectar(porta));
    const int lotesAntes = valor(QStringLiteral("SELECT COUNT(*) FROM KORVA_PCP.LOTE_ENTRADA")).toInt();

    // The ten digits after the first nine carry the pre-label: 0000003001 is the 3001 checked in
    // the station record. The part after the % is the gross weight in grams, 20150g.
    QCOMPARE(controlador.enviarCaixa("000100101000000300111D01%20150g"), kTransacaoOk);

    const QList<QVariantList> lote = m_estacao->banco().sql(QStringLiteral(
        "SELECT ID_LOTE_ENTRADA, NUMERO_CAIXA, PESO, TIPO_MOVIMENTO, ESPECIE_MOVIMENTO, QUANTIDADE, TIPO_EMBALAGEM, "
        "PRODUCAO, ID_LINHA_PRODUCAO, NOME_TERMINAL, CODIGO_SIF, ID_TABELA_PCP, ID_ITEM_TABELA_PCP, ID_IDIOMA, "
        "USUARIO_CRIACAO, DATA_ETIQUETA, DATA_PRODUCAO, PESO_PADRAO_REAL, ID_PROCESSO, ID_PARAMETRO_LOTE "
        "FROM KORVA_PCP.LOTE_ENTRADA ORDER BY ID_LOTE_ENTRADA DESC"));
    // The query reads the whole table, newest first, so one row more than before means that
    // first() is this box. The size check also guards that access.
    QCOMPARE(lote.size(), lotesAntes + 1);
    const QVariantList& l = lote.first();
    const qlonglong idLote = l[0].toLongLong();
    const QString numero = l[1].toString();
    QVERIFY2(numero.endsWith(QStringLiteral("001")) && numero.size() == 11, qPrintable(numero));
    // QCOMPARE compares doubles with a relative tolerance, so the subtraction need not be exact to
    // the last bit.
    QCOMPARE(l[2].toDouble(), 18.95);   // net: 20.15 kg less the box's 1.2 kg tare
    QCOMPARE(l[3].toInt(), 101);
    QCOMPARE(l[4].toString(), QStringLiteral("PRD"));
    QCOMPARE(l[5].toInt(), 1);
    QCOMPARE(l[6].toString(), QStringLiteral("1"));
    QCOMPARE(l[7].toInt(), 1);
    QCOMPARE(l[8].toInt(), 3);
    QCOMPARE(l[9].toString(), QStringLiteral("ESTACAO-DEMO"));
    QVERIFY(!l[10].isNull());
    QVERIFY(!l[11].isNull() && !l[12].isNull());
    QVERIFY(!l[13].isNull());
    QCOMPARE(l[14].toString(), QStringLiteral("OPERADOR"));
    QVERIFY(!l[15].isNull() && !l[16].isNull());
    QVERIFY(l[17].isNull());   // no standard weight applied
    QVERIFY(l[19].isNull());   // the order item has no lot parameter

    // One station record, linked to the box row.
    const QList<QVariantList> registro = m_estacao->banco().sql(
        QStringLiteral("SELECT ID_PRE_ETIQUETA, ID_LINHA_PRODUCAO, MENSAGEM_ERRO, STRING_PLC, ID_TABELA_PCP, "
                       "ORIGEM_AUTOMATICA FROM KORVA_PCP.PRODUCAO_AUTOMATICA WHERE ID_LOTE_ENTRADA = ?"),
        {idLote});
    // Checked before registro[0] is read: an empty result would make that index invalid, and a
    // second row would mean the box was recorded twice.
    QCOMPARE(registro.size(), 1);
    QCOMPARE(registro[0][0].toLongLong(), 3001);
    QCOMPARE(registro[0][1].toInt(), 3);
    QCOMPARE(registro[0][2].toString(), QStringLiteral("Gerado Lote Entrada"));
    QCOMPARE(registro[0][3].toString(), QStringLiteral("000100101000000300111D01%20150g"));
    QCOMPARE(registro[0][4].toLongLong(), l[11].toLongLong());
    QCOMPARE(registro[0][5].toInt(), 1);

    // The label reaches the printer port with the box's number in its barcode.
    QTRY_VERIFY_WITH_TIMEOUT(impressora().contains(("^FD" + numero + "^FS").toLatin1()), 10000);

    // The window's grid shows the registered box.
    QTRY_VERIFY(janela.MainTable.isOpen());
    // Declared outside the lambda, which the macro runs again on each poll with the grid's rows as
    // they are then.
    bool naGrade = false;
    QTRY_VERIFY_WITH_TIMEOUT(([&] {
                                 for (const QVariantList& linha : janela.MainTable.rows())
                                     naGrade = naGrade || linha.contains(QVariant(numero));
                                 return naGrade;
                             }()),
                             5000);

    // The next box: what is configuration is not read again.
    auto* execucao = static_cast<ExecucaoObservada*>(janela.ThreadAtual());
    // Copied before the next box is sent, since the comparison needs the first box's own count.
    const quint64 primeira = execucao->instrucoesRegistro;
    QCOMPARE(controlador.enviarCaixa("000100202000000300241D04%18420g"), kTransacaoOk);
    const quint64 segunda = execucao->instrucoesRegistro;
    qInfo("statements to register a box on the reading thread: first %llu, next %llu", primeira, segunda);
    // Strictly fewer: an equal count fails too, as it would mean the second box saved no
    // statement.
    QVERIFY2(segunda < primeira, qPrintable(QStringLiteral("%1, %2").arg(primeira).arg(segunda)));

    // The station is stopped before its errors are examined, so an error raised while stopping
    // also fails the test.
    QVERIFY(m_estacao->pararEstacao());
    QVERIFY2(m_estacao->erros.isEmpty(), qPrintable(m_estacao->erros.join(u'\n')));
}

void TestRegistroProducao::etiquetasNaImpressoraDeRede()
{
    // The terminal's printer is the spooler's "Generic" printer: a raw queue
    // whose device is the network label printer. The scheduler's folder lies
    // outside the station's private temporary folder: its backends run as
    // another user.
    m_estacao.reset();
    // Locals are destroyed in reverse order: the scheduler goes before the printer it sends to,
    // and the printer before the folder it was given. Keep the declarations in this order.
    QTemporaryDir trabalhos;
    SimuladorImpressora impressora(trabalhos.path());
    QVERIFY(impressora.escutar(0));
    ServidorCups cups;
    QString erro;
    // The printer has to be listening by now, because its port is handed to the queue here.
    QVERIFY2(cups.iniciar({{QStringLiteral("Generic-Zebra"), impressora.porta()}}, &erro), qPrintable(erro));
    m_estacao = std::make_unique<EstacaoTeste>();
    m_estacao->banco().sql(QStringLiteral("UPDATE KORVA_PCP.PARAMETRO_BALANCA SET PORTA_IMPRESSORA_1 = 'GENERIC'"));

    JanelaTeste& janela = m_estacao->abrirJanela();
    const quint16 porta = iniciarLinha(janela);
    QVERIFY(porta != 0);
    Controlador controlador;
    QVERIFY(controlador.conectar(porta));
    // Highest id before sending; the query below takes only rows above it, which are the two boxes
    // of this test.
    const qlonglong ultimoLote = valor(QStringLiteral("SELECT MAX(ID_LOTE_ENTRADA) FROM KORVA_PCP.LOTE_ENTRADA")).toLongLong();
    for (const QByteArray& caixa : {QByteArray("000100101000000300111D01%20150g"), QByteArray("000100202000000300241D04%18420g")}) {
        QCOMPARE(controlador.enviarCaixa(caixa), kTransacaoOk);
    }

    // One job per box, each a whole label whose barcode is its box's number.
    QTRY_COMPARE_WITH_TIMEOUT(impressora.totalTrabalhos(), 2, 30000);
    // Captures the data field that follows a barcode command. Neither class can cross a caret, so
    // ^BCN,80^FD12345678001^FS yields 12345678001 and plain text fields are passed over. Without a
    // match the capture is empty and the comparison with the box numbers fails.
    static const QRegularExpression codigoBarras(QStringLiteral("\\^BC[^\\^]*\\^FD([^\\^]*)\\^FS"));
    QStringList impressos;
    // Jobs are numbered from 1, not 0.
    for (int n = 1; n <= 2; ++n) {
        const QByteArray trabalho = impressora.trabalho(n);
        QVERIFY2(trabalho.startsWith("^XA") && trabalho.trimmed().endsWith("^XZ"), trabalho.constData());
        impressos << codigoBarras.match(QString::fromUtf8(trabalho)).captured(1);
    }
    QStringList numeros;
    for (const QVariantList& linha : m_estacao->banco().sql(
             QStringLiteral("SELECT NUMERO_CAIXA FROM KORVA_PCP.LOTE_ENTRADA WHERE ID_LOTE_ENTRADA > ?"), {ultimoLote}))
        numeros << linha.at(0).toString();
    // The query has no ORDER BY and jobs need not arrive in sending order, so both lists are
    // sorted. Duplicates stay in, so one label printed twice in place of the other still fails.
    impressos.sort();
    numeros.sort();
    QCOMPARE(impressos, numeros);
    QVERIFY2(m_estacao->mensagensEtiqueta.isEmpty(), qPrintable(m_estacao->mensagensEtiqueta.join(u'\n')));

    QVERIFY(m_estacao->pararEstacao());
    QVERIFY2(m_estacao->erros.isEmpty(), qPrintable(m_estacao->erros.join(u'\n')));
}

// Breaks the label layout for one box and mends it for the next, on the same run and connection,
// to show that the failure stays with its own box.
void TestRegistroProducao::etiquetaNaoMontadaUmRegistroUmaResposta()
{
    JanelaTeste& janela = m_estacao->abrirJanela();
    const quint16 porta = iniciarLinha(janela);
    QVERIFY(porta != 0);
    auto* execucao = static_cast<ExecucaoObservada*>(janela.ThreadAtual());
    Controlador controlador;
    QVERIFY(controlador.conectar(porta));

    // Set before the message goes out, so that the box already meets the broken layout.
    execucao->quebrarLayout = true;
    controlador.socket.write("000100101000000300111D01%20150g");
    const QByteArray erro = QByteArray("400: ") + erros::ERROR_9992.toLatin1();
    // The whole reply text is compared, so a success reply next to the error would not pass.
    QTRY_COMPARE(controlador.lerRespostas(), erro);

    // The box stays registered: its row, its production record and one 9992
    // record with its own id, linked to the row.
    const qlonglong idLote = valor(QStringLiteral("SELECT MAX(ID_LOTE_ENTRADA) FROM KORVA_PCP.LOTE_ENTRADA")).toLongLong();
    const QList<QVariantList> registros = m_estacao->banco().sql(
        QStringLiteral("SELECT MENSAGEM_ERRO, ID_PRE_ETIQUETA FROM KORVA_PCP.PRODUCAO_AUTOMATICA "
                       "WHERE ID_LOTE_ENTRADA = ? ORDER BY ID_PRODUCAO_AUTOMATICA"),
        {idLote});
    // Ordered by ascending id: index 0 is the registration and index 1 the label failure that
    // followed it.
    QCOMPARE(registros.size(), 2);
    QCOMPARE(registros[0][0].toString(), QStringLiteral("Gerado Lote Entrada"));
    QCOMPARE(registros[1][0].toString(), erros::ERROR_9992);
    QCOMPARE(registros[1][1].toLongLong(), 3001);

    // Exactly one reply for that box: the next box's reply is its own.
    execucao->quebrarLayout = false;
    QCOMPARE(controlador.enviarCaixa("000100202000000300241D04%18420g"), kTransacaoOk);
    // Gives a late second reply time to arrive; without the pause the exact comparison below could
    // run too early to see it.
    QTest::qWait(200);
    QCOMPARE(controlador.lerRespostas(), kTransacaoOk);

    QVERIFY(m_estacao->pararEstacao());
    // The label failure shows up as a reply and a record, and must leave nothing in this list.
    QVERIFY2(m_estacao->erros.isEmpty(), qPrintable(m_estacao->erros.join(u'\n')));
}

void TestRegistroProducao::caixaSemNumeroNaoRegistrada()
{
    // The company has no box numbering.
    m_estacao->banco().sql(QStringLiteral("UPDATE KORVA_PCP.PARAMETRO_NUMERO_ETIQUETA SET FORMATO_NUMERO_CAIXA = NULL, "
                                          "IMPRIME_EMPRESA = 1"));
    // Both settings are changed before the window opens and the line starts, so the run has them
    // from its first box.
    m_estacao->banco().sql(QStringLiteral("UPDATE KORVA_PCP.LINHA_PRODUCAO SET CODIGO_FABRICA = 'X' WHERE ID_LINHA_PRODUCAO = 3"));
    JanelaTeste& janela = m_estacao->abrirJanela();
    const quint16 porta = iniciarLinha(janela);
    QVERIFY(porta != 0);
    Controlador controlador;
    QVERIFY(controlador.conectar(porta));
    const int lotesAntes = valor(QStringLiteral("SELECT COUNT(*) FROM KORVA_PCP.LOTE_ENTRADA")).toInt();
    const int registrosAntes = m_estacao->contarRegistros();

    controlador.socket.write("000100101000000300111D01%20150g");
    // Only the start is compared, leaving room for details after the general error text; the
    // stored message is checked the same way.
    QTRY_VERIFY(controlador.lerRespostas().startsWith("400: ERROR_9999: Erro geral"));
    QCOMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM KORVA_PCP.LOTE_ENTRADA")).toInt(), lotesAntes);
    // The refused box still leaves a trace: one more station record while the box rows stay the
    // same, hence the null link checked below.
    QCOMPARE(m_estacao->contarRegistros(), registrosAntes + 1);
    const QList<QVariantList> registro = m_estacao->banco().sql(QStringLiteral(
        "SELECT MENSAGEM_ERRO, ID_LOTE_ENTRADA FROM KORVA_PCP.PRODUCAO_AUTOMATICA ORDER BY ID_PRODUCAO_AUTOMATICA DESC"));
    QVERIFY(registro[0][0].toString().startsWith(erros::ERROR_9999));
    QVERIFY(registro[0][1].isNull());

    QVERIFY(m_estacao->pararEstacao());
}

// Supplies main() with an application object and runs the private slots. The moc include after it
// is needed because the Q_OBJECT class is defined in a source file, not a header.
QTEST_MAIN(TestRegistroProducao)
#include "tst_RegistroProducao.moc"
