#include "AvisoEtiquetas.h"
#include "U_MensagemPadrao.h"
#include "EstacaoTeste.h"
#include "ErrosLeitura.h"
#include "ImpressoraComFalhas.h"
#include "ModuleEntry.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSettings>
#include <QtTest>
#include <algorithm>

// A box is one unit on a Veltrisca line, end to end: its lot, its
// registration and its record commit together or not at all, and a lot's
// figures are its own boxes' whatever order they came from. Line 3's
// paleta orders 4 and 5 both go to a destination that separates lots.
namespace {

// A paleta box of line 3 on pre-label `id`, `gramas` on the scale (1.2 kg box).
QByteArray caixa(int id, int gramas)
{
    return QByteArray("000100101") + QByteArray::number(id).rightJustified(10, '0') + "11D01%"
           + QByteArray::number(gramas).rightJustified(5, '0') + 'g';
}

QByteArray recusa(const QString& erro) { return QByteArray("400: ") + erro.toLatin1(); }

struct Destino {
    double limiteKg = 100;
    int primeira = 0, aleatoria = 0, coleta = 0, porOp = 0;
};

} // namespace

class TestUnidadeCaixa : public QObject {
    Q_OBJECT
private slots:
    void init() { m_estacao = std::make_unique<EstacaoTeste>(); }
    void cleanup() { m_estacao.reset(); }
    void ordensIntercaladasNumLote();
    void recusadaDepoisDoLoteEReenviada();
    void caixaQueCompletaAOrdem();
    void amostraComSeuRegistro();
    void sequenciasAtrasDosRegistros();
    void linhaDeMilCaixas();
    void impressoraParadaERecusando();
    void impressoraRecusaEDepoisAceita();
    void operadorDescartaAEtiquetaQueEspera();

private:
    QList<QVariantList> sql(const QString& comando, const QVariantList& valores = {})
    {
        return m_estacao->banco().sql(comando, valores);
    }
    QVariant valor(const QString& comando, const QVariantList& valores = {})
    {
        return sql(comando, valores).value(0).value(0);
    }
    // Opens the station window, starts line 3 and connects `controlador` to it.
    bool iniciarLinha(Controlador& controlador)
    {
        const quint16 porta = m_estacao->iniciarLinhaVeltrisca(m_estacao->abrirJanela());
        return porta != 0 && controlador.conectar(porta);
    }
    // Orders 4 and 5 to a destination with lots; paleta pre-labels from `primeira` on.
    void configurar(const Destino& d, int preEtiquetas = 40, int primeira = 3101)
    {
        sql(QStringLiteral("INSERT INTO KORVA_PEC.DESTINO_ABATE (ID_DESTINO_ABATE, DESCRICAO, SIGLA, "
                           "UTILIZA_SEPARACAO_LOTE, QTDE_MAXIMA_KG_LOTE, FORMATACAO_LOTE, TEMPO_PARADA_LOTE, "
                           "COLETA_PRIMEIRA_CAIXA_LOTE, COLETA_ALEATORIA_CAIXA_LOTE, QTDE_CAIXA_COLETA_LOTE, "
                           "COLETA_ULTIMA_CAIXA_LOTE, UTILIZA_COLETA_LOTE, CONTROLE_LOTE_POR_OP) "
                           "VALUES (9, 'TESTE', 'TS', 1, ?, 'DDMMAA-SSS', 1, ?, ?, 0, 0, ?, ?)"),
            {d.limiteKg, d.primeira, d.aleatoria, d.coleta, d.porOp});
        sql(QStringLiteral("INSERT INTO KORVA_VEN.ORDEM_VENDA (ID_ORDEM_VENDA, CODIGO_EMPRESA, DESCRICAO, "
                           "ID_DESTINO_ABATE) VALUES (9, 1, 'TESTE', 9)"));
        sql(QStringLiteral("UPDATE KORVA_PCP.TABELA_PCP SET ID_ORDEM_VENDA = 9 WHERE ID_TABELA_PCP IN (4, 5)"));
        for (int id = primeira; id < primeira + preEtiquetas; ++id)
            sql(QStringLiteral("INSERT INTO KORVA_PCP.PRE_ETIQUETA (ID_PRE_ETIQUETA, ID_ALFA, ID_LINHA_PRODUCAO, "
                               "SEQUENCIAL_PRODUTO, AMOSTRA_AUTOMATICA) VALUES (?, ?, 3, 1, 0)"),
                {id, QString::number(id)});
    }
    // The paleta's boxes go to `ordem` (4 or 5) from the next box on.
    void preferirOrdem(int ordem)
    {
        sql(QStringLiteral("UPDATE KORVA_PCP.TABELA_PCP SET PRIORIDADE = CASE WHEN ID_TABELA_PCP = ? THEN 1 ELSE 2 END "
                           "WHERE ID_TABELA_PCP IN (4, 5)"),
            {ordem});
    }
    // Every lot adds up: its weight is its own boxes' (to the gram), and no
    // two of its boxes share a sequence; no two lots of a day share a number.
    void verificarLotes()
    {
        const QList<QVariantList> diferentes = sql(QStringLiteral(
            "SELECT ls.ID_LOTE_SEPARACAO, ls.PESO_PRODUZIDO, "
            "(SELECT SUM(pe.PESO_LIQUIDO) FROM KORVA_PCP.PRE_ETIQUETA pe WHERE pe.ID_LOTE_SEPARACAO = ls.ID_LOTE_SEPARACAO) "
            "FROM KORVA_PCP.LOTE_SEPARACAO ls "
            "WHERE ROUND(ls.PESO_PRODUZIDO * 1000) <> ROUND(NVL((SELECT SUM(pe.PESO_LIQUIDO) FROM KORVA_PCP.PRE_ETIQUETA pe "
            "WHERE pe.ID_LOTE_SEPARACAO = ls.ID_LOTE_SEPARACAO), 0) * 1000)"));
        QVERIFY2(diferentes.isEmpty(), qPrintable(QStringLiteral("lot %1: %2 kg, its boxes %3 kg")
                                                      .arg(diferentes.value(0).value(0).toString(),
                                                           diferentes.value(0).value(1).toString(),
                                                           diferentes.value(0).value(2).toString())));
        QCOMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM (SELECT 1 FROM KORVA_PCP.PRE_ETIQUETA "
                                      "WHERE ID_LOTE_SEPARACAO IS NOT NULL "
                                      "GROUP BY ID_LOTE_SEPARACAO, SEQUENCIA_ETIQUETA HAVING COUNT(*) > 1)"))
                     .toInt(),
                 0);
        QCOMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM (SELECT 1 FROM KORVA_PCP.LOTE_SEPARACAO "
                                      "GROUP BY TRUNC(DATA_LOTE), SEQUENCIA_LOTE HAVING COUNT(*) > 1)"))
                     .toInt(),
                 0);
        QCOMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM (SELECT 1 FROM KORVA_PCP.LOTE_ENTRADA "
                                      "GROUP BY NUMERO_CAIXA HAVING COUNT(*) > 1)"))
                     .toInt(),
                 0);
    }
    // A box's lot and sequence in it (0, 0 when it is in none).
    QPair<qint64, qint64> loteDaCaixa(int id)
    {
        const QVariantList pe = sql(QStringLiteral("SELECT ID_LOTE_SEPARACAO, SEQUENCIA_ETIQUETA FROM "
                                                   "KORVA_PCP.PRE_ETIQUETA WHERE ID_PRE_ETIQUETA = ?"),
                                    {id})
                                    .value(0);
        return {pe.value(0).toLongLong(), pe.value(1).toLongLong()};
    }
    // The box numbers of the registered boxes from pre-label `primeira` on, in record order.
    QStringList numerosDasCaixas(int primeira)
    {
        QStringList numeros;
        for (const QVariantList& l : sql(QStringLiteral("SELECT le.NUMERO_CAIXA FROM KORVA_PCP.PRODUCAO_AUTOMATICA pa "
                                                        "JOIN KORVA_PCP.LOTE_ENTRADA le ON le.ID_LOTE_ENTRADA = pa.ID_LOTE_ENTRADA "
                                                        "WHERE pa.ID_PRE_ETIQUETA >= ? ORDER BY pa.ID_PRODUCAO_AUTOMATICA"),
                                         {primeira}))
            numeros << l.value(0).toString();
        return numeros;
    }
    int registrosDaCaixa(int id)
    {
        return m_estacao->contarRegistros(QStringLiteral("ID_PRE_ETIQUETA = %1").arg(id));
    }

    std::unique_ptr<EstacaoTeste> m_estacao;
};

void TestUnidadeCaixa::ordensIntercaladasNumLote()
{
    configurar(Destino{});
    Controlador controlador;
    QVERIFY(iniciarLinha(controlador));

    // Six boxes of 18.95 kg net, taken by orders 5, 4, 5, 4, ...: the
    // product's lot holds the first five (94.75 of 100 kg) whatever their
    // order, the sixth opens the next lot.
    for (int n = 0; n < 6; ++n) {
        const int ordem = n % 2 == 0 ? 5 : 4;
        preferirOrdem(ordem);
        QCOMPARE(controlador.enviarCaixa(caixa(3101 + n, 20150)), kTransacaoOk);
        QCOMPARE(valor(QStringLiteral("SELECT ID_TABELA_PCP FROM KORVA_PCP.PRE_ETIQUETA WHERE ID_PRE_ETIQUETA = ?"),
                       {3101 + n})
                     .toInt(),
                 ordem);
    }
    const qint64 primeiro = loteDaCaixa(3101).first;
    QVERIFY(primeiro > 0);
    for (int n = 0; n < 5; ++n)
        QCOMPARE(loteDaCaixa(3101 + n), qMakePair(primeiro, qint64(n + 1)));
    const QPair<qint64, qint64> sexta = loteDaCaixa(3106);
    QVERIFY(sexta.first != primeiro);
    QCOMPARE(sexta.second, qint64(1));
    QCOMPARE(valor(QStringLiteral("SELECT ROUND(PESO_PRODUZIDO, 3) FROM KORVA_PCP.LOTE_SEPARACAO "
                                  "WHERE ID_LOTE_SEPARACAO = ?"),
                   {primeiro})
                 .toDouble(),
             94.75);
    verificarLotes();

    QVERIFY(m_estacao->pararEstacao());
    QVERIFY2(m_estacao->erros.isEmpty(), qPrintable(m_estacao->erros.join(u'\n')));
}

void TestUnidadeCaixa::recusadaDepoisDoLoteEReenviada()
{
    configurar(Destino{});
    Controlador controlador;
    QVERIFY(iniciarLinha(controlador));

    // The box number cannot be drawn: the box is refused after its lot step,
    // which goes with it.
    const QVariantList sequencia = sql(QStringLiteral("SELECT LAST_NUMBER FROM main.ORA_SEQUENCE "
                                                      "WHERE SEQUENCE_NAME = 'SQ_NUMERO_CAIXA'"))
                                       .value(0);
    sql(QStringLiteral("DELETE FROM main.ORA_SEQUENCE WHERE SEQUENCE_NAME = 'SQ_NUMERO_CAIXA'"));
    QVERIFY(controlador.enviar(caixa(3101, 20150)).startsWith(recusa(erros::ERROR_9999)));
    QCOMPARE(loteDaCaixa(3101), qMakePair(qint64(0), qint64(0)));
    QCOMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM KORVA_PCP.LOTE_SEPARACAO")).toInt(), 0);
    QCOMPARE(registrosDaCaixa(3101), 1);

    // Drawn again: the next box and the refused one sent again share the
    // lot, each once, in the order they were registered.
    sql(QStringLiteral("INSERT INTO main.ORA_SEQUENCE (SEQUENCE_OWNER, SEQUENCE_NAME, LAST_NUMBER, INCREMENT_BY) "
                       "VALUES ('KORVA_PCP', 'SQ_NUMERO_CAIXA', ?, 1)"),
        {sequencia.value(0)});
    QCOMPARE(controlador.enviarCaixa(caixa(3102, 20150)), kTransacaoOk);
    QCOMPARE(controlador.enviarCaixa(caixa(3101, 20150)), kTransacaoOk);
    const qint64 lote = loteDaCaixa(3102).first;
    QCOMPARE(loteDaCaixa(3102), qMakePair(lote, qint64(1)));
    QCOMPARE(loteDaCaixa(3101), qMakePair(lote, qint64(2)));
    QCOMPARE(valor(QStringLiteral("SELECT ROUND(PESO_PRODUZIDO, 3) FROM KORVA_PCP.LOTE_SEPARACAO")).toDouble(), 37.9);
    QCOMPARE(registrosDaCaixa(3101), 2);
    verificarLotes();

    QVERIFY(m_estacao->pararEstacao());
    QVERIFY2(m_estacao->erros.isEmpty(), qPrintable(m_estacao->erros.join(u'\n')));
}

void TestUnidadeCaixa::caixaQueCompletaAOrdem()
{
    // Lots per order: order 5 plans 33.846 kg of paleta; 14.896 and 18.950
    // kg complete it exactly.
    configurar(Destino{100, 0, 0, 0, 1});
    sql(QStringLiteral("UPDATE KORVA_PCP.ITEM_TABELA_PCP SET QUANTIDADE_PRODUZIR = 33.846, TOLERANCIA = 0, "
                       "TIPO_UNIDADE_MEDIDA = 'P' WHERE ID_ITEM_TABELA_PCP = 9"));
    Controlador controlador;
    QVERIFY(iniciarLinha(controlador));

    QCOMPARE(controlador.enviarCaixa(caixa(3101, 16096)), kTransacaoOk);
    QCOMPARE(controlador.enviarCaixa(caixa(3102, 20150)), kTransacaoOk);
    QCOMPARE(valor(QStringLiteral("SELECT ROUND(PESO_PRODUZIDO, 3) FROM KORVA_PCP.LOTE_SEPARACAO")).toDouble(), 33.846);
    QCOMPARE(valor(QStringLiteral("SELECT SITUACAO FROM KORVA_PCP.ITEM_TABELA_PCP WHERE ID_ITEM_TABELA_PCP = 9"))
                 .toString(),
             QStringLiteral("C"));
    verificarLotes();

    QVERIFY(m_estacao->pararEstacao());
    QVERIFY2(m_estacao->erros.isEmpty(), qPrintable(m_estacao->erros.join(u'\n')));
}

void TestUnidadeCaixa::amostraComSeuRegistro()
{
    // The first box of a lot is its sample: refused with 0020, its weight
    // in the lot and its pre-label marked, with its one record.
    configurar(Destino{100, 1, 1, 1, 0});
    Controlador controlador;
    QVERIFY(iniciarLinha(controlador));

    QCOMPARE(controlador.enviarCaixa(caixa(3101, 20150), recusa(erros::ERROR_0020)), recusa(erros::ERROR_0020));
    QCOMPARE(valor(QStringLiteral("SELECT AMOSTRA FROM KORVA_PCP.PRE_ETIQUETA WHERE ID_PRE_ETIQUETA = 3101")).toString(),
             QStringLiteral("S"));
    QCOMPARE(registrosDaCaixa(3101), 1);
    QCOMPARE(m_estacao->contarRegistros(QStringLiteral("ID_PRE_ETIQUETA = 3101 AND MENSAGEM_ERRO = '%1'")
                                            .arg(erros::ERROR_0020)),
             1);
    QCOMPARE(controlador.enviarCaixa(caixa(3102, 20150)), kTransacaoOk);
    QCOMPARE(loteDaCaixa(3102).second, qint64(2));
    verificarLotes();

    QVERIFY(m_estacao->pararEstacao());
    QVERIFY2(m_estacao->erros.isEmpty(), qPrintable(m_estacao->erros.join(u'\n')));
}

// Sequences behind their rows (a crash between the stand-in's files) are
// moved past them when a run starts, and the boxes go on.
void TestUnidadeCaixa::sequenciasAtrasDosRegistros()
{
    configurar(Destino{});
    sql(QStringLiteral("INSERT INTO KORVA_PCP.LOTE_SEPARACAO (ID_LOTE_SEPARACAO, CODIGO_EMPRESA, DATA_LOTE, "
                       "SEQUENCIAL_PRODUTO, SEQUENCIA_LOTE, PESO_LIMITE_LOTE, PESO_PRODUZIDO, TOTAL_AMOSTRAS, SITUACAO) "
                       "VALUES (50, 1, TRUNC(ORA_SYSDATE()) - 3, 1, 1, 100, 0, 0, 'F')"));
    sql(QStringLiteral("UPDATE main.ORA_SEQUENCE SET LAST_NUMBER = 0 WHERE SEQUENCE_NAME IN "
                       "('SQ_LOTE_ENTRADA', 'SQ_PRODUCAO_AUTOMATICA', 'SQ_LOTE_SEPARACAO')"));
    Controlador controlador;
    QVERIFY(iniciarLinha(controlador));

    QCOMPARE(controlador.enviarCaixa(caixa(3101, 20150)), kTransacaoOk);
    QCOMPARE(controlador.enviarCaixa(caixa(3102, 20150)), kTransacaoOk);
    QCOMPARE(registrosDaCaixa(3102), 1);
    QVERIFY(loteDaCaixa(3101).first > 50);
    for (const char* tabela : {"LOTE_ENTRADA", "PRODUCAO_AUTOMATICA", "LOTE_SEPARACAO"})
        QVERIFY2(valor(QStringLiteral("SELECT LAST_NUMBER FROM main.ORA_SEQUENCE WHERE SEQUENCE_NAME = 'SQ_%1'")
                           .arg(QLatin1String(tabela)))
                         .toLongLong()
                     == valor(QStringLiteral("SELECT MAX(ID_%1) FROM KORVA_PCP.%1").arg(QLatin1String(tabela))).toLongLong(),
                 tabela);

    QVERIFY(m_estacao->pararEstacao());
    QVERIFY2(m_estacao->erros.isEmpty(), qPrintable(m_estacao->erros.join(u'\n')));
}

// A line's run (KORVA_CAIXAS boxes, 100 unless set) mixing the product's two
// orders, samples, refusals (over the weight limit, an unknown pre-label, a
// number that cannot be drawn) and resends (the same text again, a refused
// box sent again later): every text gets one reply and every box message
// one record; every lot adds up.
void TestUnidadeCaixa::linhaDeMilCaixas()
{
    const int caixas = qEnvironmentVariableIsSet("KORVA_CAIXAS") ? qEnvironmentVariableIntValue("KORVA_CAIXAS") : 100;
    const int primeira = 50001;   // clear of the demo's pre-labels
    configurar(Destino{100, 1, 1, 1, 0}, caixas, primeira);
    sql(QStringLiteral("UPDATE KORVA_PCP.ITEM_TABELA_PCP SET QUANTIDADE_PRODUZIR = 1000000 WHERE ID_TABELA_PCP IN (4, 5)"));
    const QVariant sequencia = valor(QStringLiteral("SELECT LAST_NUMBER FROM main.ORA_SEQUENCE "
                                                    "WHERE SEQUENCE_NAME = 'SQ_NUMERO_CAIXA'"));
    Controlador controlador;
    QVERIFY(iniciarLinha(controlador));
    const int registrosAntes = m_estacao->contarRegistros();

    QRandomGenerator aleatorio(20261217);
    QList<int> recusadas;   // pre-labels refused, to be sent again
    int mensagens = 0;      // box messages the station took
    QElapsedTimer relogio;
    relogio.start();
    for (int n = 0; n < caixas; ++n) {
        if (n % 7 == 0)
            preferirOrdem(aleatorio.bounded(2) == 0 ? 4 : 5);
        const int id = primeira + n;
        const int gramas = 17000 + int(aleatorio.bounded(4000));
        const int sorteio = int(aleatorio.bounded(100));
        QByteArray texto;
        bool semNumero = false;
        if (sorteio < 4) {
            texto = caixa(id, 40000);   // over the limit: 0009
            recusadas << id;
        } else if (sorteio < 6) {
            texto = caixa(900000 + n, gramas);   // no such pre-label: 0004
        } else if (sorteio < 8) {
            semNumero = true;
            texto = caixa(id, gramas);
            recusadas << id;
        } else {
            texto = caixa(id, gramas);
        }
        if (semNumero)
            sql(QStringLiteral("UPDATE main.ORA_SEQUENCE SET SEQUENCE_NAME = 'SQ_NUMERO_CAIXA_X' "
                               "WHERE SEQUENCE_NAME = 'SQ_NUMERO_CAIXA'"));
        const QByteArray resposta = controlador.enviar(texto);
        QVERIFY2(!resposta.isEmpty(), texto.constData());
        ++mensagens;
        if (semNumero)
            sql(QStringLiteral("UPDATE main.ORA_SEQUENCE SET SEQUENCE_NAME = 'SQ_NUMERO_CAIXA' "
                               "WHERE SEQUENCE_NAME = 'SQ_NUMERO_CAIXA_X'"));
        // The same text again now and then: the reply it got, no new record.
        if (aleatorio.bounded(20) == 0)
            QCOMPARE(controlador.enviarCaixa(texto, resposta), resposta);
        // A refused box back on the line a little later, weighed right.
        if (!recusadas.isEmpty() && aleatorio.bounded(5) == 0) {
            const int volta = recusadas.takeFirst();
            QVERIFY(!controlador.enviar(caixa(volta, 19000 + int(aleatorio.bounded(100)))).isEmpty());
            ++mensagens;
        }
    }
    const double segundos = double(relogio.elapsed()) / 1000.0;
    qInfo("%d box messages in %.1f s (%.1f per second); %lld lots", mensagens, segundos, mensagens / segundos,
          valor(QStringLiteral("SELECT COUNT(*) FROM KORVA_PCP.LOTE_SEPARACAO")).toLongLong());

    QCOMPARE(m_estacao->contarRegistros() - registrosAntes, mensagens);
    QVERIFY(valor(QStringLiteral("SELECT COUNT(*) FROM KORVA_PCP.LOTE_SEPARACAO")).toInt() > 1);
    verificarLotes();
    QVERIFY(valor(QStringLiteral("SELECT LAST_NUMBER FROM main.ORA_SEQUENCE WHERE SEQUENCE_NAME = 'SQ_NUMERO_CAIXA'"))
                .toLongLong()
            > sequencia.toLongLong());

    QVERIFY(m_estacao->pararEstacao());
    QVERIFY2(m_estacao->erros.isEmpty(), qPrintable(m_estacao->erros.join(u'\n')));
}

// A line whose label printer stalls (nobody reads its port) and then refuses
// (its port is gone) for a while each (KORVA_CAIXAS boxes, 60 unless set,
// one every 50 ms; the faults take 40 % of the run each): every box is
// answered within the line's usual time, the operator sees one message, and
// once the printer is back every registered box has its one label, in box
// order. Closing the station while labels wait on the stalled printer takes
// less than 5 s, and leaves those labels in the database for the next start.
void TestUnidadeCaixa::impressoraParadaERecusando()
{
    const int caixas = qEnvironmentVariableIsSet("KORVA_CAIXAS") ? qEnvironmentVariableIntValue("KORVA_CAIXAS") : 60;
    constexpr int kIntervaloMs = 50;
    const int primeira = 70001;
    configurar(Destino{}, caixas + 5, primeira);
    sql(QStringLiteral("UPDATE KORVA_PCP.ITEM_TABELA_PCP SET QUANTIDADE_PRODUZIR = 1000000 WHERE ID_TABELA_PCP IN (4, 5)"));
    // The port's deadline: 500 ms unless KORVA_PRAZO_PORTA_MS says otherwise.
    QSettings(qEnvironmentVariable("KORVA_STATION_SETTINGS"), QSettings::IniFormat)
        .setValue(QStringLiteral("station/printer_port_timeout_ms"),
                  qEnvironmentVariableIsSet("KORVA_PRAZO_PORTA_MS") ? qEnvironmentVariableIntValue("KORVA_PRAZO_PORTA_MS") : 500);
    ImpressoraComFalhas impressora(m_estacao->pastaTemporaria());
    sql(QStringLiteral("UPDATE KORVA_PCP.PARAMETRO_BALANCA SET PORTA_IMPRESSORA_1 = ?"), {impressora.porta()});
    m_estacao->deixarMensagensAbertas();
    Controlador controlador;
    QVERIFY(iniciarLinha(controlador));

    enum Fase { Normal, Parada, Recusa };
    QList<qint64> latencias[3];
    QElapsedTimer relogio;
    relogio.start();
    for (int n = 0; n < caixas; ++n) {
        const Fase fase = n < caixas / 10 ? Normal : n < caixas / 2 ? Parada : n < caixas * 9 / 10 ? Recusa : Normal;
        impressora.parar(fase == Parada);
        impressora.recusar(fase == Recusa);
        QElapsedTimer resposta;
        resposta.start();
        QCOMPARE(controlador.enviar(caixa(primeira + n, 18000 + n % 1000)), QByteArray(kTransacaoOk));
        latencias[fase] << resposta.elapsed();
        QTest::qWait(int(qMax<qint64>(0, qint64(n + 1) * kIntervaloMs - relogio.elapsed())));
    }
    const int registradas = m_estacao->contarRegistros(QStringLiteral("ID_PRE_ETIQUETA >= %1 AND ID_LOTE_ENTRADA IS NOT NULL").arg(primeira));
    QCOMPARE(registradas, caixas);
    // Every registered box its label, once, in box order, when the printer is back.
    AvisoEtiquetas& aviso = AvisoEtiquetas::instancia();
    QTRY_VERIFY_WITH_TIMEOUT(impressora.etiquetas() >= registradas, 120000);
    QTRY_COMPARE(aviso.pendentes(), 0);
    QCOMPARE(impressora.caixas(), numerosDasCaixas(primeira));
    QCOMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM KORVA_PCP.ETIQUETA_PENDENTE")).toInt(), 0);
    QVERIFY(aviso.falhasNaMensagem() > 0);
    int abertas = 0;
    for (QWidget* janela : QApplication::topLevelWidgets())
        abertas += qobject_cast<TF_MensagemPadrao*>(janela) && janela->isVisible();
    QCOMPARE(abertas, 1);
    QCOMPARE(m_estacao->mensagensEtiqueta.size(), aviso.falhasNaMensagem());

    auto p = [](QList<qint64> v, double q) {
        std::sort(v.begin(), v.end());
        return v.isEmpty() ? 0 : v.at(qMin(v.size() - 1, qsizetype(q * double(v.size()))));
    };
    const char* nomes[] = {"normal", "printer stalled", "printer refusing"};
    for (int f = 0; f < 3; ++f)
        qInfo("%s: %lld boxes, reply latency median %lld ms, p99 %lld ms, max %lld ms", nomes[f], qint64(latencias[f].size()),
              p(latencias[f], 0.5), p(latencias[f], 0.99), p(latencias[f], 1.0));
    qInfo("labels printed %d, labels whose first print failed (told) %d, boxes registered %d", impressora.etiquetas(),
          aviso.falhasNaMensagem(), registradas);
    // The cycle never waits for the printer: the faults leave the replies as
    // they were (a port's deadline is 3 s).
    for (const Fase f : {Parada, Recusa})
        QVERIFY2(p(latencias[f], 0.99) < p(latencias[Normal], 0.99) + 250,
                 qPrintable(QStringLiteral("%1: p99 %2 ms").arg(nomes[f]).arg(p(latencias[f], 0.99))));

    // Closing with labels waiting on a stalled printer: "Parar", the window
    // closed, the module released, within 5 s.
    impressora.parar(true);
    for (int n = caixas; n < caixas + 5; ++n)
        QCOMPARE(controlador.enviar(caixa(primeira + n, 19000)), QByteArray(kTransacaoOk));
    QElapsedTimer fechar;
    fechar.start();
    QVERIFY(m_estacao->pararEstacao());
    m_estacao->fecharJanela();
    modulo::LibExit();
    qInfo("Parar, close and release with labels waiting: %lld ms", fechar.elapsed());
    QVERIFY2(fechar.elapsed() < 5000, qPrintable(QString::number(fechar.elapsed())));
    // (The printer may still take the label it was reading when it stalled.)
    QCOMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM KORVA_PCP.ETIQUETA_PENDENTE")).toInt(),
             caixas + 5 - impressora.etiquetas());
    impressora.parar(false);
}

// A printer that refuses for a while (KORVA_RECUSA_S seconds, 3 unless set)
// and then takes labels again: the boxes of the refusal wait for it, the
// line goes on, and then every box's label prints once, in box order.
void TestUnidadeCaixa::impressoraRecusaEDepoisAceita()
{
    const int segundos = qEnvironmentVariableIsSet("KORVA_RECUSA_S") ? qEnvironmentVariableIntValue("KORVA_RECUSA_S") : 3;
    constexpr int kIntervaloMs = 100;
    const int caixas = segundos * 1000 / kIntervaloMs + 10;
    const int primeira = 80001;
    configurar(Destino{}, caixas, primeira);
    sql(QStringLiteral("UPDATE KORVA_PCP.ITEM_TABELA_PCP SET QUANTIDADE_PRODUZIR = 1000000 WHERE ID_TABELA_PCP IN (4, 5)"));
    ImpressoraComFalhas impressora(m_estacao->pastaTemporaria());
    sql(QStringLiteral("UPDATE KORVA_PCP.PARAMETRO_BALANCA SET PORTA_IMPRESSORA_1 = ?"), {impressora.porta()});
    m_estacao->deixarMensagensAbertas();
    Controlador controlador;
    QVERIFY(iniciarLinha(controlador));

    QElapsedTimer relogio;
    relogio.start();
    qint64 maisLenta = 0;
    for (int n = 0; n < caixas; ++n) {
        // Five boxes printed, then the refusal, then the last five.
        impressora.recusar(n >= 5 && n < caixas - 5);
        QElapsedTimer resposta;
        resposta.start();
        QCOMPARE(controlador.enviar(caixa(primeira + n, 18000 + n)), QByteArray(kTransacaoOk));
        maisLenta = qMax(maisLenta, resposta.elapsed());
        QTest::qWait(int(qMax<qint64>(0, qint64(n + 1) * kIntervaloMs - relogio.elapsed())));
    }
    AvisoEtiquetas& aviso = AvisoEtiquetas::instancia();
    QElapsedTimer aposVolta;
    aposVolta.start();
    QTRY_VERIFY_WITH_TIMEOUT(impressora.etiquetas() >= caixas, 60000);
    QTRY_COMPARE(aviso.pendentes(), 0);
    qInfo("%d boxes, printer refusing %d s: slowest reply %lld ms; every label printed %lld ms after the printer came back; "
          "%d labels told to the operator",
          caixas, segundos, maisLenta, aposVolta.elapsed(), aviso.falhasNaMensagem());
    QCOMPARE(impressora.caixas(), numerosDasCaixas(primeira));
    QCOMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM KORVA_PCP.ETIQUETA_PENDENTE")).toInt(), 0);
    // The operator heard of the label at the head once, not of every try.
    QVERIFY2(aviso.falhasNaMensagem() == 1, qPrintable(m_estacao->mensagensEtiqueta.join(u'|')));
    QVERIFY(m_estacao->pararEstacao());
}

// The label a refusing printer holds at the head can be dropped by the
// operator, from the message, also while new boxes keep coming: it is never
// printed, its row goes, and the labels behind it print once the printer is
// back.
void TestUnidadeCaixa::operadorDescartaAEtiquetaQueEspera()
{
    const int primeira = 81001;
    configurar(Destino{}, 4, primeira);
    ImpressoraComFalhas impressora(m_estacao->pastaTemporaria());
    impressora.recusar(true);
    sql(QStringLiteral("UPDATE KORVA_PCP.PARAMETRO_BALANCA SET PORTA_IMPRESSORA_1 = ?"), {impressora.porta()});
    m_estacao->deixarMensagensAbertas();
    Controlador controlador;
    QVERIFY(iniciarLinha(controlador));
    for (int n = 0; n < 3; ++n)
        QCOMPARE(controlador.enviar(caixa(primeira + n, 18000 + n)), QByteArray(kTransacaoOk));
    const QStringList numeros = numerosDasCaixas(primeira);
    QCOMPARE(numeros.size(), 3);

    AvisoEtiquetas& aviso = AvisoEtiquetas::instancia();
    QTRY_VERIFY_WITH_TIMEOUT(aviso.mensagemAberta() && aviso.mensagemAberta()->btnNao->isVisible(), 10000);
    QTRY_COMPARE(aviso.pendentes(), 3);
    qInfo("a kept box label request: %s bytes",
          qPrintable(valor(QStringLiteral("SELECT MAX(LENGTH(PEDIDO)) FROM KORVA_PCP.ETIQUETA_PENDENTE")).toString()));
    TF_MensagemPadrao* mensagem = aviso.mensagemAberta();
    QVERIFY2(mensagem->btnNao->text().endsWith(numeros.first()), qPrintable(mensagem->btnNao->text()));
    QVERIFY2(mensagem->lblMsg->text().contains(QStringLiteral("3")), qPrintable(mensagem->lblMsg->text()));
    auto* figura = m_estacao->janela()->findChild<QLabel*>(QStringLiteral("lbEtiquetasPendentes"));
    QVERIFY(figura);
    QVERIFY2(figura->text().endsWith(QStringLiteral(" 3")), qPrintable(figura->text()));
    // A new box's label queues behind: the held-up one can still be dropped.
    QCOMPARE(controlador.enviar(caixa(primeira + 3, 18003)), QByteArray(kTransacaoOk));
    QTRY_COMPARE(aviso.pendentes(), 4);
    QVERIFY(mensagem->btnNao->isVisible());
    QVERIFY2(mensagem->btnNao->text().endsWith(numeros.first()), qPrintable(mensagem->btnNao->text()));
    mensagem->btnNao->click();
    QTRY_COMPARE(aviso.pendentes(), 3);

    impressora.recusar(false);
    QTRY_VERIFY_WITH_TIMEOUT(impressora.etiquetas() >= 3, 30000);
    QTRY_COMPARE(aviso.pendentes(), 0);
    QCOMPARE(impressora.caixas(), numerosDasCaixas(primeira).mid(1));
    QCOMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM KORVA_PCP.ETIQUETA_PENDENTE")).toInt(), 0);
    QVERIFY2(figura->text().endsWith(QStringLiteral(" 0")), qPrintable(figura->text()));
    QVERIFY(m_estacao->pararEstacao());
}

QTEST_MAIN(TestUnidadeCaixa)
#include "tst_UnidadeCaixa.moc"
