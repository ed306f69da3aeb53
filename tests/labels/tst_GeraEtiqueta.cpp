// The label generator on a demo database: copies and numbering, the print
// lock, operator messages, template and field layouts, and the pause between
// printed copies.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <sys/stat.h>

#include "AvisoEtiquetas.h"
#include "FormatoData.h"
#include "EtiquetasPendentes.h"
#include "LeiturasEtiqueta.h"
#include "PedidoEtiqueta.h"
#include "BancadaEtiqueta.h"
#include "PortaFifo.h"
#include "Query.h"
#include "U_EtiquetaZPL.h"
#include "U_GeraEtiquetaProducao.h"
#include "U_KORVA.h"
#include "U_ProducaoAutomatizada.h"

#include <QThread>
#include <atomic>

namespace {

QString numeroCodigoBarras(const QString& etiqueta)
{
    static const QRegularExpression codigo(QStringLiteral("\\^BC[^\\^]*\\^FD([^\\^]*)\\^FS"));
    return codigo.match(etiqueta).captured(1);
}

// A window that can stop a line, as the station window can.
class JanelaComLinha : public QWidget {
    Q_OBJECT
public:
    Q_INVOKABLE void pararEstacao() { ++paradas; }
    int paradas = 0;
};

} // namespace

class TestGeraEtiqueta : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { m_bancada = std::make_unique<BancadaEtiqueta>(); }
    void cleanupTestCase() { m_bancada.reset(); }
    void init() { m_bancada->operador.limpar(); }

    void copiasENumeracao_data();
    void copiasENumeracao();
    void etiquetaCaixaEZplValido();
    void caixaSemValidadeSemData();
    void falhasUmaMensagemSemTrabalho_data();
    void falhasUmaMensagemSemTrabalho();
    void pausaEntreCopiasImpressas_data();
    void pausaEntreCopiasImpressas();
    void modeloPorLinha_data();
    void modeloPorLinha();
    void valoresDoModelo();
    void portasEmOrdemESpoolDepois();
    void layoutCamposArquivo_data();
    void layoutCamposArquivo();
    void layoutCamposDireto();
    void encerrarEsperaGeradores();
    void umaMensagemPorSequencia();
    void impressaoErroDaJanela();
    void layoutCamposDemo();
    void pedidoGuardadoImprimeIgual_data();
    void pedidoGuardadoImprimeIgual();
    void spoolerSemImpressoraNaoSeguraAPorta();
    void configuracaoLidaUmaVezPorConexao();

private:
    qint64 ultimoNumeroCaixa()
    {
        return m_bancada->banco()
            .sql(QStringLiteral("SELECT LAST_NUMBER FROM main.ORA_SEQUENCE WHERE SEQUENCE_NAME = 'SQ_NUMERO_CAIXA'"))
            .value(0)
            .value(0)
            .toLongLong();
    }
    static QString numeroCaixa(qint64 n) { return QStringLiteral("%1").arg(n, 8, 10, QLatin1Char('0')) + QStringLiteral("001"); }

    std::unique_ptr<BancadaEtiqueta> m_bancada;
    int m_fifos = 0;
};

void TestGeraEtiqueta::copiasENumeracao_data()
{
    QTest::addColumn<QString>("numero");
    QTest::addColumn<int>("copias");
    QTest::addColumn<QString>("fabrica");
    // Box numbers per label: a number, "+k" the k-th new number drawn.
    QTest::addColumn<QStringList>("esperados");
    QTest::addColumn<int>("mensagens");
    QTest::newRow("123 x 3") << "123" << 3 << "1" << QStringList{"123", "+1", "+2"} << 0;
    QTest::newRow("isento x 3") << "isento" << 3 << "1" << QStringList{"isento", "isento", "isento"} << 0;
    QTest::newRow("0 copias") << "77" << 0 << "1" << QStringList{"77"} << 0;
    QTest::newRow("sem numero") << "" << 1 << "1" << QStringList{"+1"} << 0;
    // A factory code is needed and missing: no number, no label, a message.
    QTest::newRow("numero vazio") << "" << 2 << "" << QStringList{} << 2;
}

void TestGeraEtiqueta::copiasENumeracao()
{
    QFETCH(QString, numero);
    QFETCH(int, copias);
    QFETCH(QString, fabrica);
    QFETCH(QStringList, esperados);
    QFETCH(int, mensagens);
    m_bancada->banco().sql(QStringLiteral("UPDATE KORVA_PCP.LINHA_PRODUCAO SET CODIGO_FABRICA = ? WHERE ID_LINHA_PRODUCAO = 4"),
                           {fabrica.isEmpty() ? QVariant() : QVariant(fabrica)});
    PortaFifo porta(m_bancada->caminho(QStringLiteral("porta%1").arg(++m_fifos)));
    const qint64 antes = ultimoNumeroCaixa();

    m_bancada->imprimir(m_bancada->pedidoCaixa(porta.caminho(), copias, numero));

    QStringList obtidos;
    QTRY_COMPARE(porta.etiquetas().size(), esperados.size());
    for (const QString& etiqueta : porta.etiquetas())
        obtidos << numeroCodigoBarras(etiqueta);
    QStringList numeros;
    for (const QString& e : esperados)
        numeros << (e.startsWith(u'+') ? numeroCaixa(antes + e.mid(1).toInt()) : e);
    QCOMPARE(obtidos, numeros);
    QCOMPARE(m_bancada->operador.mensagens().size(), mensagens);
    m_bancada->banco().sql(QStringLiteral("UPDATE KORVA_PCP.LINHA_PRODUCAO SET CODIGO_FABRICA = '1' WHERE ID_LINHA_PRODUCAO = 4"));
}

void TestGeraEtiqueta::etiquetaCaixaEZplValido()
{
    PortaFifo porta(m_bancada->caminho(QStringLiteral("porta%1").arg(++m_fifos)));
    bool impressa = false;
    m_bancada->imprimir(m_bancada->pedidoCaixa(porta.caminho(), 1, QStringLiteral("00000042001")), &impressa);
    QVERIFY(impressa);
    QTRY_COMPARE(porta.etiquetas().size(), 1);
    const QString zpl = QString::fromUtf8(porta.dados());
    QVERIFY(zpl.startsWith(QStringLiteral("^XA")));
    QVERIFY(zpl.endsWith(QStringLiteral("^XZ\r\n")));
    QVERIFY(!zpl.contains(QStringLiteral("<<")));
    QCOMPARE(zpl.count(QStringLiteral("^FD")), zpl.count(QStringLiteral("^FS")));
    // Every field data is closed before the next one opens.
    static const QRegularExpression comando(QStringLiteral("\\^F[DS]"));
    QString esperado = QStringLiteral("^FD");
    for (auto it = comando.globalMatch(zpl); it.hasNext();) {
        const QString achado = it.next().captured();
        QCOMPARE(achado, esperado);
        esperado = esperado == u"^FD" ? QStringLiteral("^FS") : QStringLiteral("^FD");
    }
    QCOMPARE(esperado, QStringLiteral("^FD"));
    QCOMPARE(numeroCodigoBarras(zpl), QStringLiteral("00000042001"));
    QVERIFY(zpl.contains(QStringLiteral("PALETA BOVINA RESFRIADA")));
    QVERIFY(zpl.contains(QStringLiteral("18.25")));
    QVERIFY(zpl.contains(QStringLiteral("05/03/2024")));
    QVERIFY(zpl.contains(QStringLiteral("04/04/2024")));
    QVERIFY(m_bancada->operador.mensagens().isEmpty());
    // The use of the layout is recorded.
    QVERIFY(!m_bancada->banco()
                 .sql(QStringLiteral("SELECT DATA_UTILIZACAO FROM KORVA_VEN.LAYOUT_EXP WHERE ID_LAYOUT_EXP = 101"))
                 .value(0)
                 .value(0)
                 .isNull());
}

// A box without an expiry date prints none (day 0 would print 30/12/1899),
// in templates and in field layouts alike.
void TestGeraEtiqueta::caixaSemValidadeSemData()
{
    TEtiqueta pedido = m_bancada->pedidoCaixa(QString(), 1, QStringLiteral("00000043001"));
    pedido.dataValidade = 0;
    const TParametrosEtiquetaList catalogo = ParametrosCatalogo(pedido, {QStringLiteral("DATA_VALIDADE")});
    const TParametrosEtiquetaList campos = ParametrosLayoutCampos(pedido, {QStringLiteral("DATA_VALIDADE")});
    for (const TParametrosEtiquetaList* lista : {&catalogo, &campos}) {
        const TParametrosEtiqueta* validade = lista->GetParam(QStringLiteral("DATA_VALIDADE"));
        QVERIFY(validade);
        QVERIFY(ValorTipado(validade->valor, validade->tipoDados).isNull());
    }

    PortaFifo porta(m_bancada->caminho(QStringLiteral("porta%1").arg(++m_fifos)));
    pedido.portaImpressora = porta.caminho();
    bool impressa = false;
    m_bancada->imprimir(pedido, &impressa);
    QVERIFY(impressa);
    QTRY_COMPARE(porta.etiquetas().size(), 1);
    const QString zpl = QString::fromUtf8(porta.dados());
    QVERIFY(zpl.contains(QStringLiteral("05/03/2024")));
    QVERIFY2(!zpl.contains(QStringLiteral("1899")), qPrintable(zpl));
}

void TestGeraEtiqueta::falhasUmaMensagemSemTrabalho_data()
{
    QTest::addColumn<double>("layout");
    QTest::addColumn<QString>("porta");
    QTest::addColumn<int>("copias");
    QTest::addColumn<QString>("mensagem");
    QTest::newRow("layout inexistente") << 999.0 << "" << 3 << "Verifique a existência do Layout Informado(999)!";
    QTest::newRow("erro de banco") << 901.0 << "" << 1 << "no such column";
    QTest::newRow("porta sem abrir") << 101.0 << "/sem/pasta/lp0" << 1
                                     << "Problemas ao abrir conexão com a porta /sem/pasta/lp0 da impressora !";
    QTest::newRow("parametro fora do catalogo") << 902.0 << "" << 1
        << "Parâmetro (LOTE) informado no SQL do Layout de Etiqueta (902) não previsto na Rotina de Impressão";
}

void TestGeraEtiqueta::falhasUmaMensagemSemTrabalho()
{
    QFETCH(double, layout);
    QFETCH(QString, porta);
    QFETCH(int, copias);
    QFETCH(QString, mensagem);
    m_bancada->banco().sql(QStringLiteral(
        "INSERT OR REPLACE INTO KORVA_VEN.LAYOUT_EXP (ID_LAYOUT_EXP, DESCRICAO, ATIVO, NOVO_LAYOUT, SQL, LAYOUT_ETIQUETA)"
        " VALUES (901, 'ERRADO', 1, 1, 'select NAO_EXISTE from korva_fis.empresa', '^XA^XZ'),"
        " (902, 'LOTE', 1, 1, 'select 1 A from korva_fis.empresa where codigo_empresa = :LOTE', '^XA^XZ')"));
    PortaFifo fifo(m_bancada->caminho(QStringLiteral("porta%1").arg(++m_fifos)));
    TEtiqueta pedido = m_bancada->pedidoCaixa(porta.isEmpty() ? fifo.caminho() : porta, copias, QStringLiteral("5"));
    pedido.idLayoutImpressao = layout;
    bool impressa = true;
    m_bancada->imprimir(pedido, &impressa);
    QVERIFY(!impressa);
    const auto mensagens = m_bancada->operador.mensagens();
    QCOMPARE(mensagens.size(), 1);
    QVERIFY2(mensagens.first().texto.contains(mensagem), qPrintable(mensagens.first().texto));
    QCOMPARE(mensagens.first().tamanhoFonte, 20);
    QVERIFY(mensagens.first().som);
    QVERIFY(fifo.dados().isEmpty());
    // The print lock was released: it can be taken at once.
    QVERIFY(BloqueioImpressao.trava().tryLock());
    BloqueioImpressao.trava().unlock();
}

void TestGeraEtiqueta::pausaEntreCopiasImpressas_data()
{
    QTest::addColumn<bool>("portaValida");
    QTest::addColumn<int>("copias");
    QTest::addColumn<int>("pausas");
    // Pauses come only after a printed copy that has a next copy.
    QTest::newRow("uma copia impressa") << true << 1 << 0;
    QTest::newRow("tres copias impressas") << true << 3 << 2;
    QTest::newRow("tres copias falhas") << false << 3 << 0;
}

void TestGeraEtiqueta::pausaEntreCopiasImpressas()
{
    QFETCH(bool, portaValida);
    QFETCH(int, copias);
    QFETCH(int, pausas);
    PortaFifo porta(m_bancada->caminho(QStringLiteral("porta%1").arg(++m_fifos)));
    QElapsedTimer relogio;
    relogio.start();
    m_bancada->imprimir(m_bancada->pedidoCaixa(portaValida ? porta.caminho() : QStringLiteral("/sem/pasta/lp0"), copias,
                                               QStringLiteral("ISENTO")));
    const qint64 decorrido = relogio.elapsed();
    QCOMPARE(m_bancada->operador.mensagens().size(), portaValida ? 0 : copias);
    if (portaValida)
        QTRY_COMPARE(porta.etiquetas().size(), copias);
    // Printing a copy takes a few milliseconds: well under one pause.
    QVERIFY2(decorrido >= 800 * pausas && decorrido < 800 * (pausas + 1), qPrintable(QString::number(decorrido)));
}

void TestGeraEtiqueta::modeloPorLinha_data()
{
    QTest::addColumn<int>("linhas");
    QTest::addColumn<QString>("resolucao");
    QTest::addColumn<int>("etiquetas");
    QTest::addColumn<QString>("mensagem");
    QTest::newRow("3 linhas") << 3 << "1" << 3 << "";
    QTest::newRow("0 linhas") << 0 << "1" << 0 << "Nenhum registro retornado pelo SQL do Layout Etiqueta (903)";
    QTest::newRow("300 dpi") << 1 << "2" << 1 << "";
    QTest::newRow("600 dpi vazio") << 1 << "3" << 0 << "O campo Código ZPL 600 dpi do Layout Etiqueta (903) está vazio.";
    QTest::newRow("resolucao sem modelo") << 2 << "4" << 0 << "Resolução de impressora (4) sem Código ZPL";
}

void TestGeraEtiqueta::modeloPorLinha()
{
    QFETCH(int, linhas);
    QFETCH(QString, resolucao);
    QFETCH(int, etiquetas);
    QFETCH(QString, mensagem);
    m_bancada->banco().sql(QStringLiteral(
        "INSERT OR REPLACE INTO KORVA_VEN.LAYOUT_EXP (ID_LAYOUT_EXP, DESCRICAO, ATIVO, NOVO_LAYOUT, SQL, LAYOUT_ETIQUETA,"
        " LAYOUT_ETIQUETA_300DPI) VALUES (903, 'LINHAS', 1, 1,"
        " 'select id_linha_producao N, descricao \"Descr\" from korva_pcp.linha_producao"
        " where id_linha_producao <= :QUANTIDADE order by 1',"
        " '^XA^FD<<N>>^FS^FD<<n>>^FS^XZ', '^XA^FD300 <<N>>^FS^XZ')"));
    m_bancada->banco().sql(QStringLiteral("UPDATE KORVA_PCP.PARAMETRO_BALANCA SET RESOLUCAO_IMPRESSORA_ZEBRA = ?"
                                          " WHERE ESTACAO = 'ESTACAO-DEMO'"),
                           {resolucao});
    m_bancada->banco().sql(QStringLiteral("UPDATE KORVA_VEN.LAYOUT_EXP SET DATA_UTILIZACAO = NULL WHERE ID_LAYOUT_EXP = 903"));
    // Labels read the printer's resolution once per connection; a station
    // reads it again at its run's start.
    leituras_etiqueta::LerNovamente();
    PortaFifo porta(m_bancada->caminho(QStringLiteral("porta%1").arg(++m_fifos)));
    TEtiqueta pedido = m_bancada->pedidoCaixa(porta.caminho(), 1, QStringLiteral("5"));
    pedido.idLayoutImpressao = 903;
    pedido.qtdPC = linhas;
    m_bancada->imprimir(pedido);
    m_bancada->banco().sql(QStringLiteral("UPDATE KORVA_PCP.PARAMETRO_BALANCA SET RESOLUCAO_IMPRESSORA_ZEBRA = '1'"));
    leituras_etiqueta::LerNovamente();

    QTRY_COMPARE(porta.etiquetas().size(), etiquetas);
    if (etiquetas > 0) {
        QStringList esperadas;
        for (int n = 1; n <= etiquetas; ++n)
            esperadas << (resolucao == u"2" ? QStringLiteral("^XA^FD300 %1^FS^XZ").arg(n)
                                            : QStringLiteral("^XA^FD%1^FS^FD%1^FS^XZ").arg(n));
        QCOMPARE(porta.etiquetas(), esperadas);
    }
    const auto mensagens = m_bancada->operador.textos();
    QCOMPARE(mensagens.size(), mensagem.isEmpty() ? 0 : 1);
    if (!mensagem.isEmpty())
        QVERIFY2(mensagens.first().contains(mensagem), qPrintable(mensagens.first()));
    const bool usado = !m_bancada->banco()
                            .sql(QStringLiteral("SELECT DATA_UTILIZACAO FROM KORVA_VEN.LAYOUT_EXP WHERE ID_LAYOUT_EXP = 903"))
                            .value(0)
                            .value(0)
                            .isNull();
    QCOMPARE(usado, etiquetas > 0);
}

void TestGeraEtiqueta::valoresDoModelo()
{
    // What a template prints is what was recorded: a date is a date wherever
    // it comes from (a date parameter, TRUNC of one, SYSDATE, a date
    // column), printed in the short date format; a value carrying printer
    // commands prints as text.
    m_bancada->banco().sql(QStringLiteral(
        "INSERT OR REPLACE INTO KORVA_VEN.LAYOUT_EXP (ID_LAYOUT_EXP, DESCRICAO, ATIVO, NOVO_LAYOUT, SQL, LAYOUT_ETIQUETA)"
        " VALUES (904, 'VALORES', 1, 1,"
        " 'select :DATA_PRODUCAO DP, trunc(:DATA_VALIDADE) + 1 DV, trunc(sysdate) HOJE, sysdate AGORA,"
        " nvl(:DATA_ABATE, sysdate) ABATE, :NUMERO_CAIXA TEXTO, :PESO PESO from dual',"
        " '^XA^FO10,10^FD<<DP>>|<<DV>>|<<HOJE>>|<<AGORA>>|<<ABATE>>^FS^FO10,60^FD<<TEXTO>>^FS^FO10,90^FD<<PESO>>^FS^XZ')"));
    PortaFifo porta(m_bancada->caminho(QStringLiteral("porta%1").arg(++m_fifos)));
    TEtiqueta pedido = m_bancada->pedidoCaixa(porta.caminho(), 1, QStringLiteral("A^XZ~JR"));
    pedido.idLayoutImpressao = 904;
    pedido.dataAbate = ValorNulo();
    bool impressa = false;
    m_bancada->imprimir(pedido, &impressa);
    QVERIFY2(impressa, qPrintable(m_bancada->operador.textos().join(u'|')));
    QTRY_COMPARE(porta.etiquetas().size(), 1);
    const QString hoje = QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
    QCOMPARE(porta.etiquetas().first(),
             QStringLiteral("^XA^FO10,10^FD05/03/2024|05/04/2024|%1|%1|%1^FS^FO10,60^FH_^FDA_5EXZ_7EJR^FS"
                            "^FO10,90^FD%2^FS^XZ")
                 .arg(hoje, LocaleDaSessao().toString(18.25)));
}

void TestGeraEtiqueta::portasEmOrdemESpoolDepois()
{
    PortaFifo porta(m_bancada->caminho(QStringLiteral("porta%1").arg(++m_fifos)));
    const qint64 antes = ultimoNumeroCaixa();
    auto a = TGeraEtiquetaTesteira::CriarEtq(m_bancada->pedidoCaixa(porta.caminho(), 2, QStringLiteral("111")), false);
    auto b = TGeraEtiquetaTesteira::CriarEtq(m_bancada->pedidoCaixa(porta.caminho(), 2, QStringLiteral("222")), false);
    TEtiqueta spool = m_bancada->pedidoCaixa(porta.caminho(), 1, QStringLiteral("333"));
    spool.usaSpoolImpressora = true;
    auto c = TGeraEtiquetaTesteira::CriarEtq(spool, false);

    QVERIFY(QTest::qWaitFor([&] { return c->processoTerminado(); }, 30000));
    // The spooler label came after the port labels requested before it.
    QVERIFY(a->processoTerminado() && b->processoTerminado());

    QTRY_COMPARE(porta.etiquetas().size(), 5);
    QStringList numeros;
    for (const QString& etiqueta : porta.etiquetas())
        numeros << numeroCodigoBarras(etiqueta);
    // Requests in the order made, each one's copies together, none interleaved.
    const QStringList esperados = {QStringLiteral("111"), numeroCaixa(antes + 1), QStringLiteral("222"),
                                   numeroCaixa(antes + 2), QStringLiteral("333")};
    QCOMPARE(numeros, esperados);
    QVERIFY(m_bancada->operador.mensagens().isEmpty());
}

void TestGeraEtiqueta::layoutCamposArquivo_data()
{
    // What holds the name of this print's label file (etiqueta_55) before it.
    QTest::addColumn<QString>("ocupante");
    QTest::newRow("arquivo de outra impressão") << "arquivo";
    QTest::newRow("link para um arquivo") << "link";
    QTest::newRow("link pendente") << "link pendente";
}

void TestGeraEtiqueta::layoutCamposArquivo()
{
    QFETCH(QString, ocupante);
    // Record 1 with three fields, record 2 with one; a parameter that is null.
    m_bancada->banco().sql(QStringLiteral(
        "INSERT OR REPLACE INTO KORVA_VEN.LAYOUT_EXP (ID_LAYOUT_EXP, DESCRICAO, ATIVO, NOVO_LAYOUT, SQL) VALUES (910, 'CAMPOS', 1, 0,"
        " 'select p.codigo_produto CODIGO, p.descricao DESCRICAO, :PESO_LIQUIDO PESO, :DATA_PRODUCAO PRODUZIDO,"
        " nvl(:SEQUENCIAL_PRODUTO_SIMILAR, 0) SIMILAR from korva_ven.produto p"
        " where p.codigo_produto = :CODIGO_PRODUTO')"));
    m_bancada->banco().sql(QStringLiteral(
        "INSERT OR REPLACE INTO KORVA_VEN.LAYOUT_EXP_REGISTRO (ID_LAYOUT_EXP_REGISTRO, ID_LAYOUT_EXP, ORDEM, FIXO)"
        " VALUES (9101, 910, 1, 1), (9102, 910, 2, 0)"));
    m_bancada->banco().sql(QStringLiteral(
        "INSERT OR REPLACE INTO KORVA_VEN.LAYOUT_EXP_CAMPO (ID_LAYOUT_EXP_CAMPO, ID_LAYOUT_EXP_REGISTRO, ORDEM, TIPO, FORMATO,"
        " TAMANHO, CONTEUDO, ELIMINA_ESPACO_VAZIO) VALUES"
        " (91011, 9101, 1, 'V', NULL, 8, 'CODIGO', 0),"
        " (91012, 9101, 2, 'C', NULL, 4, 'Ç-', 0),"
        " (91013, 9101, 3, 'V', '990D00', 10, 'PESO', 1),"
        " (91021, 9102, 1, 'V', 'DD/MM/YYYY', 10, 'PRODUZIDO', 0)"));
    // What holds the name is left alone, and so is what a link there points
    // to: this print takes a time-stamped name. The folder, made here with
    // the usual rights, is the station's own again after the print.
    const QString pasta = PastaPrivadaEstacao() + QStringLiteral("KORVA");
    QVERIFY(QDir().mkpath(pasta));
    const QString ocupado = pasta + QStringLiteral("/etiqueta_55");
    const QString alvo = m_bancada->caminho(QStringLiteral("alvo"));
    if (ocupante != u"link pendente") {
        QFile f(ocupante == u"arquivo" ? ocupado : alvo);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("outra impressão");
    }
    if (ocupante != u"arquivo")
        QVERIFY(QFile::link(alvo, ocupado));

    const QString porta = m_bancada->caminho(QStringLiteral("porta-arquivo"));
    TEtiqueta pedido = m_bancada->pedidoCaixa(porta, 1, QStringLiteral("55"));
    pedido.idLayoutImpressao = 910;
    bool impressa = false;
    m_bancada->imprimir(pedido, &impressa);
    QVERIFY2(impressa, qPrintable(m_bancada->operador.textos().join(u'|')));
    // The file's two lines reach the port joined, in the ANSI code page.
    QCOMPARE(lerArquivo(porta), QByteArray("100101  \xC7-  18,2505/03/2024\r\n"));
    QCOMPARE(QDir(pasta).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"etiqueta_55"});
    QCOMPARE(QFileInfo(pasta).permissions() & ~(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                                 | QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser),
             QFileDevice::Permissions());
    if (ocupante == u"link pendente")
        QVERIFY(!QFileInfo::exists(alvo));
    else
        QCOMPARE(lerArquivo(ocupado), QByteArray("outra impressão"));
    QFile::remove(ocupado);
    QFile::remove(alvo);
}

void TestGeraEtiqueta::layoutCamposDireto()
{
    // "Ação" as UTF-16LE hexadecimal, in a unicode field: sent at once.
    m_bancada->banco().sql(QStringLiteral(
        "INSERT OR REPLACE INTO KORVA_VEN.LAYOUT_EXP (ID_LAYOUT_EXP, DESCRICAO, ATIVO, NOVO_LAYOUT, SQL) VALUES (911, 'UNICODE', 1, 0,"
        " 'select ''4100E7006F00'' TEXTO, :NUMERO_CAIXA CAIXA from korva_fis.empresa where codigo_empresa = 1')"));
    m_bancada->banco().sql(QStringLiteral(
        "INSERT OR REPLACE INTO KORVA_VEN.LAYOUT_EXP_REGISTRO (ID_LAYOUT_EXP_REGISTRO, ID_LAYOUT_EXP, ORDEM, FIXO)"
        " VALUES (9111, 911, 1, 0)"));
    m_bancada->banco().sql(QStringLiteral(
        "INSERT OR REPLACE INTO KORVA_VEN.LAYOUT_EXP_CAMPO (ID_LAYOUT_EXP_CAMPO, ID_LAYOUT_EXP_REGISTRO, ORDEM, TIPO,"
        " TAMANHO, CONTEUDO, ELIMINA_ESPACO_VAZIO) VALUES (91111, 9111, 1, 'U', 0, 'TEXTO', 1),"
        " (91112, 9111, 2, 'V', 0, 'CAIXA', 1)"));
    const QString porta = m_bancada->caminho(QStringLiteral("porta-direta"));
    TEtiqueta pedido = m_bancada->pedidoCaixa(porta, 1, QStringLiteral("../56"));
    pedido.idLayoutImpressao = 911;
    bool impressa = false;
    m_bancada->imprimir(pedido, &impressa);
    QVERIFY2(impressa, qPrintable(m_bancada->operador.textos().join(u'|')));
    QCOMPARE(lerArquivo(porta), QStringLiteral("Aço../56\r\n").toUtf8());
    QVERIFY(QDir(PastaPrivadaEstacao() + QStringLiteral("KORVA")).entryList(QDir::Files).isEmpty());

    // A port that cannot be opened is told, and the label is not printed.
    pedido.portaImpressora = QStringLiteral("/sem/pasta/lp0");
    m_bancada->imprimir(pedido, &impressa);
    QVERIFY(!impressa);
    QCOMPARE(m_bancada->operador.textos(),
             QStringList{QStringLiteral("Problemas ao abrir conexão com a porta /sem/pasta/lp0 da impressora !")});
}

void TestGeraEtiqueta::encerrarEsperaGeradores()
{
    // A label waiting on a port that takes nothing (a pipe nobody reads)
    // while the module closes: closing does not wait out the port's deadline
    // for it and its copies, and no message opens any more.
    const QString porta = m_bancada->caminho(QStringLiteral("pipe-sem-leitor"));
    QVERIFY(::mkfifo(QFile::encodeName(porta).constData(), 0600) == 0);
    TEtiqueta pedido = m_bancada->pedidoCaixa(porta, 3, QStringLiteral("ISENTO"));
    auto gerador = TGeraEtiquetaTesteira::CriarEtq(pedido, false);
    QTest::qWait(200);
    QElapsedTimer relogio;
    relogio.start();
    EncerrarGeradoresEtiqueta();
    QVERIFY2(relogio.elapsed() < 2000, qPrintable(QString::number(relogio.elapsed())));
    QVERIFY(gerador->processoTerminado());
    QVERIFY(!gerador->ultimaEtiquetaImpressa());
    QCoreApplication::sendPostedEvents();
    QVERIFY(m_bancada->operador.mensagens().isEmpty());
    QVERIFY(!AvisoEtiquetas::instancia().mensagemAberta());
    ReabrirGeradoresEtiqueta();
}

void TestGeraEtiqueta::umaMensagemPorSequencia()
{
    // A printer that fails box after box: one message, updated with the
    // count and the last failure; the labels after it print while it is
    // open; it belongs to its window and closes with a key, which ends no
    // program.
    JanelaComLinha estacao;
    estacao.show();
    AvisoEtiquetas::instancia().DefinirJanela(&estacao);
    QSignalSpy ultimaFechada(qApp, &QGuiApplication::lastWindowClosed);
    m_bancada->operador.demorar(600000);
    for (int i = 0; i < 3; ++i)
        TGeraEtiquetaTesteira::CriarEtq(m_bancada->pedidoCaixa(QStringLiteral("/sem/pasta/lp0"), 1, QStringLiteral("ISENTO")), false);
    const QString boa = m_bancada->caminho(QStringLiteral("porta-apos-falhas"));
    bool impressa = false;
    m_bancada->imprimir(m_bancada->pedidoCaixa(boa, 1, QStringLiteral("ISENTO")), &impressa);
    QVERIFY(impressa);
    QVERIFY(lerArquivo(boa).startsWith("^XA"));

    QCOMPARE(m_bancada->operador.mensagens().size(), 3);
    AvisoEtiquetas& aviso = AvisoEtiquetas::instancia();
    QCOMPARE(aviso.falhasNaMensagem(), 3);
    TF_MensagemPadrao* mensagem = aviso.mensagemAberta();
    QVERIFY(mensagem && mensagem->isVisible() && !mensagem->isModal());
    QCOMPARE(mensagem->parentWidget(), &estacao);
    QVERIFY2(mensagem->lblMsg->text().startsWith(QStringLiteral("3 etiquetas não impressas.")), qPrintable(mensagem->lblMsg->text()));
    QVERIFY(mensagem->lblMsg->text().endsWith(QStringLiteral("Problemas ao abrir conexão com a porta /sem/pasta/lp0 da impressora !")));
    int abertas = 0;
    for (QWidget* janela : QApplication::topLevelWidgets())
        abertas += qobject_cast<TF_MensagemPadrao*>(janela) && janela->isVisible();
    QCOMPARE(abertas, 1);
    // F10 on the message stops the line, as on its window.
    if (QApplication::activeWindow() != mensagem) {
        mensagem->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(mensagem));
    }
    QTest::keyClick(mensagem, Qt::Key_F10);
    QCOMPARE(estacao.paradas, 1);

    const QPointer<TF_MensagemPadrao> fechada(mensagem);
    QTest::keyClick(mensagem, Qt::Key_Return);
    QTRY_VERIFY(!fechada);
    QVERIFY(estacao.isVisible());
    QCOMPARE(ultimaFechada.size(), 0);
    QVERIFY(!aviso.mensagemAberta());
    m_bancada->operador.demorar(0);
    AvisoEtiquetas::instancia().DefinirJanela(nullptr);
}

void TestGeraEtiqueta::impressaoErroDaJanela()
{
    // The station window queues the error label of a station record from
    // the reading thread, which goes on at once; the label prints after it.
    const QString porta = m_bancada->caminho(QStringLiteral("porta-erro"));
    m_bancada->banco().sql(QStringLiteral("UPDATE KORVA_PCP.PARAMETRO_BALANCA SET PORTA_IMPRESSORA_1 = ?"), {porta});
    auto* janela = new TF_ProducaoAutomatizada;
    janela->setAttribute(Qt::WA_DeleteOnClose);
    janela->show();
    QVERIFY(QTest::qWaitForWindowExposed(janela));
    const QString id = m_bancada->banco()
                           .sql(QStringLiteral("SELECT MIN(ID_PRODUCAO_AUTOMATICA) FROM KORVA_PCP.PRODUCAO_AUTOMATICA"))
                           .value(0)
                           .value(0)
                           .toString();
    const double layout = m_bancada->banco()
                              .sql(QStringLiteral("SELECT MIN(ID_LAYOUT_PRE_ETQ_ERRO) FROM KORVA_PCP.LINHA_PRODUCAO"))
                              .value(0)
                              .value(0)
                              .toDouble();
    // Atomic: isFinished() is seen under a lock inside Qt, out of ThreadSanitizer's sight.
    std::atomic<bool> resposta{false};
    std::unique_ptr<QThread> leitura(QThread::create([&] { resposta = janela->ImpressaoErro(1, id, 0, layout); }));
    leitura->start();
    QVERIFY(QTest::qWaitFor([&] { return leitura->isFinished(); }, 30000));
    QVERIFY(resposta);
    QString etiqueta;
    QVERIFY2(QTest::qWaitFor([&] {
                 etiqueta = QString::fromUtf8(lerArquivo(porta));
                 return etiqueta.contains(QStringLiteral("^XZ"));
             }, 30000),
             qPrintable(etiqueta + m_bancada->operador.textos().join(u'|')));
    QVERIFY2(etiqueta.startsWith(QStringLiteral("^XA")) && etiqueta.contains(QStringLiteral("CAIXA REJEITADA")),
             qPrintable(etiqueta + m_bancada->operador.textos().join(u'|')));
    QVERIFY(etiqueta.contains(QStringLiteral("^FD") + id + QStringLiteral("^FS")));
    janela->close();
}

void TestGeraEtiqueta::layoutCamposDemo()
{
    // The demo's field layout makes a well-formed box label.
    const QString porta = m_bancada->caminho(QStringLiteral("porta-demo"));
    TEtiqueta pedido = m_bancada->pedidoCaixa(porta, 1, QStringLiteral("00000077001"));
    pedido.idLayoutImpressao = 120;
    bool impressa = false;
    m_bancada->imprimir(pedido, &impressa);
    QVERIFY2(impressa, qPrintable(m_bancada->operador.textos().join(u'|')));
    const QString zpl = QString::fromLatin1(lerArquivo(porta));
    QCOMPARE(zpl, QStringLiteral("^XA^CI28^FO30,30^A0N,34,34^FDPALETA BOVINA RESFRIADA^FS"
                                 "^FO30,90^A0N,30,30^FDPeso: 18,250 kg^FS"
                                 "^FO30,140^BY3^BCN,100,Y,N,N^FD00000077001^FS^XZ\r\n"));
}

void TestGeraEtiqueta::pedidoGuardadoImprimeIgual_data()
{
    QTest::addColumn<double>("layout");
    QTest::newRow("template, demo box label") << 101.0;
    QTest::newRow("template, dates and texts") << 904.0;
    QTest::newRow("field layout") << 120.0;
}

void TestGeraEtiqueta::pedidoGuardadoImprimeIgual()
{
    // A request kept as text while its printer is away prints, after a
    // restart, the very label it would have printed at once; each value
    // keeps its kind (unassigned, null, a whole number past a double's
    // digits, a date and time, a text).
    QFETCH(double, layout);
    valoresDoModelo();   // layout 904 in the database
    TEtiqueta pedido = m_bancada->pedidoCaixa(QString(), 1, QStringLiteral("00000077001"));
    pedido.idLayoutImpressao = layout;
    pedido.dataAbate = ValorNulo();
    pedido.dataCongelamento = QDateTime(QDate(2024, 3, 9), QTime(13, 45, 10, 250));
    pedido.idOrdemVenda = QVariant(qlonglong(9007199254740993LL));
    pedido.sexo = QStringLiteral("M");
    pedido.idLoteEntrada = QVariant();
    pedido.sequencialProdutoSimilar = 1.5;
    pedido.pesoLiquido = 18.25 + 1e-12;

    const QByteArray texto = PedidoParaTexto(pedido);
    const TEtiqueta lido = PedidoDoTexto(texto);
    QCOMPARE(PedidoParaTexto(lido), texto);
    for (const auto& [original, copia] : {std::pair{pedido.dataAbate, lido.dataAbate},
                                          std::pair{pedido.dataCongelamento, lido.dataCongelamento},
                                          std::pair{pedido.idOrdemVenda, lido.idOrdemVenda},
                                          std::pair{pedido.sexo, lido.sexo},
                                          std::pair{pedido.idLoteEntrada, lido.idLoteEntrada},
                                          std::pair{pedido.codigoEmpresa, lido.codigoEmpresa}}) {
        QCOMPARE(copia.isValid(), original.isValid());
        QCOMPARE(copia.isNull(), original.isNull());
        QCOMPARE(copia.metaType(), original.metaType());
        QCOMPARE(copia, original);
    }
    QCOMPARE(lido.pesoLiquido, pedido.pesoLiquido);

    QByteArray impressas[2];
    int i = 0;
    for (TEtiqueta e : {pedido, lido}) {
        const QString porta = m_bancada->caminho(QStringLiteral("guardado-%1-%2").arg(layout).arg(i));
        e.portaImpressora = porta;
        bool impressa = false;
        m_bancada->imprimir(e, &impressa);
        QVERIFY2(impressa, qPrintable(m_bancada->operador.textos().join(u'|')));
        impressas[i++] = lerArquivo(porta);
    }
    QVERIFY(!impressas[0].isEmpty());
    QCOMPARE(impressas[1], impressas[0]);

    QVERIFY_THROWS_EXCEPTION(std::runtime_error, PedidoDoTexto("{\"dataAbate\": [\"TipoQueNaoExiste\", 1]}"));
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, PedidoDoTexto("não é um pedido"));
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, PedidoDoTexto("{\"qtdEtiquetas\": 1e308}"));
}

void TestGeraEtiqueta::spoolerSemImpressoraNaoSeguraAPorta()
{
    // A kept label for a spooler that takes nothing (no printer there) waits
    // for it on its own queue; the port's labels queued after it print.
    TEtiqueta spool = m_bancada->pedidoCaixa(QString(), 1, QStringLiteral("00000088001"));
    spool.idLayoutImpressao = 120;   // a field layout: the spooler prints it
    spool.usaSpoolImpressora = true;
    qputenv("CUPS_SERVER", QFile::encodeName(m_bancada->caminho(QStringLiteral("sem-cups.sock"))));
    etiquetas_pendentes::Imprimir({900001, QStringLiteral("00000088001"), spool}, false);
    QStringList portas;
    for (int i = 0; i < 2; ++i) {
        portas << m_bancada->caminho(QStringLiteral("porta-apos-spool-%1").arg(i));
        etiquetas_pendentes::Imprimir(
            {900002 + i, QString::number(i), m_bancada->pedidoCaixa(portas.last(), 1, QStringLiteral("0000009900%1").arg(i))},
            false);
    }
    for (const QString& porta : portas)
        QTRY_VERIFY_WITH_TIMEOUT(lerArquivo(porta).startsWith("^XA"), 20000);
    QCOMPARE(etiquetas_pendentes::Aguardando(), 1);
    etiquetas_pendentes::Descartar(900001);
    QTRY_COMPARE(etiquetas_pendentes::Aguardando(), 0);
    qunsetenv("CUPS_SERVER");
}

void TestGeraEtiqueta::configuracaoLidaUmaVezPorConexao()
{
    // A template label reads its layout, the terminal's printer resolution
    // and the companies once per connection: the next label of the
    // connection sends five statements fewer and prints the same label; a
    // run's start reads them again, and a layout changed meanwhile prints.
    PortaFifo porta(m_bancada->caminho(QStringLiteral("porta%1").arg(++m_fifos)));
    const auto imprimir = [&] {
        const quint64 antes = platform::statementsRunByThisThread();
        const ResultadoEtiqueta resultado =
            TGeraEtiquetaTesteira::ImprimirAgora(m_bancada->pedidoCaixa(porta.caminho(), 1, QStringLiteral("5")), false);
        if (!resultado.impressa)
            qWarning("label not printed");
        return qint64(platform::statementsRunByThisThread() - antes);
    };
    leituras_etiqueta::LerNovamente();
    const qint64 primeira = imprimir();
    const qint64 seguinte = imprimir();
    QCOMPARE(seguinte, primeira - 5);
    QTRY_COMPARE(porta.etiquetas().size(), 2);
    QCOMPARE(porta.etiquetas().at(1), porta.etiquetas().at(0));

    const QString modelo = m_bancada->banco()
                               .sql(QStringLiteral("SELECT LAYOUT_ETIQUETA FROM KORVA_VEN.LAYOUT_EXP WHERE ID_LAYOUT_EXP = 101"))
                               .value(0)
                               .value(0)
                               .toString();
    m_bancada->banco().sql(QStringLiteral("UPDATE KORVA_VEN.LAYOUT_EXP SET LAYOUT_ETIQUETA = '^XA^FDnovo^FS^XZ' "
                                          "WHERE ID_LAYOUT_EXP = 101"));
    QCOMPARE(imprimir(), seguinte);   // kept: the layout as it was
    leituras_etiqueta::LerNovamente();
    QCOMPARE(imprimir(), primeira);
    m_bancada->banco().sql(QStringLiteral("UPDATE KORVA_VEN.LAYOUT_EXP SET LAYOUT_ETIQUETA = ? WHERE ID_LAYOUT_EXP = 101"),
                           {modelo});
    leituras_etiqueta::LerNovamente();
    QTRY_COMPARE(porta.etiquetas().size(), 4);
    QCOMPARE(porta.etiquetas().at(2), porta.etiquetas().at(0));
    QVERIFY2(porta.etiquetas().at(3).contains(QLatin1String("novo")), qPrintable(porta.etiquetas().at(3)));
}

QTEST_MAIN(TestGeraEtiqueta)
#include "tst_GeraEtiqueta.moc"
