#include <QBrush>
#include <QElapsedTimer>
#include <QDateEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <algorithm>
#include <limits>

#include "ConsultasEstacao.h"
#include "CorLinhaErro.h"
#include "EstacaoTeste.h"
#include "ModeloRegistros.h"
#include "Query.h"

// The station grid reads a page of records at a time, and what it shows is
// always what reading the whole day at that moment gives: same rows, same
// order, same values, same colours. A view at its top follows the newest
// record; one the operator has moved keeps its place across refreshes.
class TestGradeRegistros : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void mostraOQueALeituraCompletaMostra();
    void preEtiquetaAlteradaDepois();
    void registrosNovosEntrePaginas();
    void diaGrandeLeUmaPagina();
    void linhaAntigaFicaOndeEsta();
    void noTopoSegueAMaisNova();
    void caixasEmRajada();

private:
    // Records copied from the demo's records of today (box rows, error rows
    // with and without a pre-label), one after another from id `primeiro`.
    void copiarRegistros(qint64 primeiro, int quantos, qint64 modelo = 0);
    // Fails the test where the grid's rows differ from the day read whole.
    void conferirComLeituraCompleta();
    qint64 id(int linha) const { return m_modelo->Valor(linha, QStringLiteral("ID_PRODUCAO_AUTOMATICA")).toLongLong(); }
    qint64 idDoIndice(const QModelIndex& indice) const { return indice.isValid() ? id(indice.row()) : -1; }
    qint64 maiorId() const
    {
        return m_estacao->banco()
            .sql(QStringLiteral("SELECT MAX(ID_PRODUCAO_AUTOMATICA) FROM KORVA_PCP.PRODUCAO_AUTOMATICA"))
            .value(0)
            .value(0)
            .toLongLong();
    }

    std::unique_ptr<EstacaoTeste> m_estacao;
    JanelaTeste* m_janela = nullptr;
    TModeloRegistros* m_modelo = nullptr;
    QTableView* m_grade = nullptr;
};

void TestGradeRegistros::init()
{
    m_estacao = std::make_unique<EstacaoTeste>();
    m_janela = &m_estacao->abrirJanela();
    m_janela->resize(1200, 700);
    QVERIFY(QTest::qWaitForWindowExposed(m_janela));
    m_modelo = m_janela->DS_MainTable;
    m_grade = m_janela->cxGrid1DBTableView1;
    // "TODAS": every line's records of today.
    m_janela->automatizar(0, QDate(), false);
}

void TestGradeRegistros::cleanup()
{
    QVERIFY2(m_estacao->erros.isEmpty(), qPrintable(m_estacao->erros.join(u'\n')));
    m_estacao.reset();
}

void TestGradeRegistros::copiarRegistros(qint64 primeiro, int quantos, qint64 modelo)
{
    m_estacao->banco().sql(
        QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < ?) "
                       "INSERT INTO KORVA_PCP.PRODUCAO_AUTOMATICA (ID_PRODUCAO_AUTOMATICA, ID_LINHA_PRODUCAO, "
                       "ID_PRE_ETIQUETA, ID_LOTE_ENTRADA, DATA_PRODUCAO, DATA_CRIACAO, USUARIO_CRIACAO, "
                       "STRING_PLC, MENSAGEM_ERRO) "
                       "SELECT ? + n.i, pa.ID_LINHA_PRODUCAO, pa.ID_PRE_ETIQUETA, pa.ID_LOTE_ENTRADA, pa.DATA_PRODUCAO, "
                       "pa.DATA_CRIACAO, pa.USUARIO_CRIACAO, pa.STRING_PLC, pa.MENSAGEM_ERRO "
                       "FROM n JOIN KORVA_PCP.PRODUCAO_AUTOMATICA pa ON pa.ID_PRODUCAO_AUTOMATICA = "
                       "CASE WHEN ? > 0 THEN ? ELSE 1 + n.i % 7 END"),
        {quantos, primeiro, modelo, modelo});
}

void TestGradeRegistros::conferirComLeituraCompleta()
{
    platform::Query completa;
    completa.setSql(consultas::SqlMainTable());
    completa.bind(QStringLiteral("data_criacao"), m_janela->cxDateEdit1->date());
    completa.bind(QStringLiteral("id_linha_producao"), 0);
    completa.bind(QStringLiteral("antes_de"), std::numeric_limits<qint64>::max());
    completa.bind(QStringLiteral("linhas"), std::numeric_limits<int>::max());
    completa.open();

    const int exibidas = m_modelo->rowCount();
    QVERIFY(exibidas <= completa.recordCount());
    // The first page at least, when the day has that many.
    QVERIFY(exibidas >= qMin(TModeloRegistros::TamanhoBuffer, completa.recordCount()));
    QCOMPARE(m_modelo->canFetchMore({}), exibidas < completa.recordCount());
    // The grid's statement returns a page, never the day.
    QVERIFY2(m_janela->MainTable.recordCount() <= TModeloRegistros::TamanhoBuffer,
             qPrintable(QStringLiteral("%1 rows read").arg(m_janela->MainTable.recordCount())));

    // Dates read as dates, through the parts of the union too.
    if (exibidas > 0)
        QCOMPARE(m_modelo->Valor(0, QStringLiteral("DATA_CRIACAO")).typeId(), QMetaType::QDateTime);

    const int mensagem = int(completa.fieldNames().indexOf(QStringLiteral("MENSAGEM")));
    for (int linha = 0; linha < exibidas; ++linha) {
        const QVariantList& esperada = completa.rows().at(linha);
        for (int c = 0; c < completa.fieldNames().size(); ++c)
            QVERIFY2(m_modelo->Valor(linha, completa.fieldNames().at(c)) == esperada.at(c),
                     qPrintable(QStringLiteral("row %1, %2").arg(linha).arg(completa.fieldNames().at(c))));
        const QColor cor = cores::CorLinha(esperada.at(mensagem));
        const QVariant fundo = m_modelo->data(m_modelo->index(linha, 0), Qt::BackgroundRole);
        QCOMPARE(fundo.isValid() ? fundo.value<QBrush>().color() : QColor(), cor);
    }
}

void TestGradeRegistros::mostraOQueALeituraCompletaMostra()
{
    copiarRegistros(100, 100);
    m_janela->btnatualizar->click();
    conferirComLeituraCompleta();

    // Scrolling to the end shows the whole day, a page at a time: each
    // statement returns only the page it adds.
    while (m_modelo->canFetchMore({})) {
        const int antes = m_modelo->rowCount();
        m_modelo->fetchMore({});
        QVERIFY(m_modelo->rowCount() > antes);
        QVERIFY(m_modelo->rowCount() - antes <= TModeloRegistros::TamanhoBuffer);
        conferirComLeituraCompleta();
    }
    QCOMPARE(m_modelo->rowCount(), 107);
}

void TestGradeRegistros::preEtiquetaAlteradaDepois()
{
    // An error record of pre-label 1001 without a box row shows the
    // pre-label's net weight; a later box of the same pre-label changes it.
    copiarRegistros(100, 40);
    copiarRegistros(200, 1, 3);
    copiarRegistros(201, 5);
    m_janela->btnatualizarClick();
    conferirComLeituraCompleta();

    m_estacao->banco().sql(
        QStringLiteral("UPDATE KORVA_PCP.PRE_ETIQUETA SET PESO_LIQUIDO = 9.876 WHERE ID_PRE_ETIQUETA = 1001"));
    copiarRegistros(206, 1, 1);
    m_janela->btnatualizarClick();
    conferirComLeituraCompleta();
    bool visto = false;
    for (int linha = 0; linha < m_modelo->rowCount(); ++linha)
        if (id(linha) == 200) {
            QCOMPARE(m_modelo->Valor(linha, QStringLiteral("PESO_LIQUIDO")).toDouble(), 9.876);
            visto = true;
        }
    QVERIFY(visto);
}

void TestGradeRegistros::registrosNovosEntrePaginas()
{
    // Records written while the operator scrolls: the next pages go on from
    // the last row shown, without a record twice or left out; the next
    // refresh puts the new ones on top.
    copiarRegistros(100, 60);
    m_janela->btnatualizarClick();
    m_modelo->fetchMore({});
    copiarRegistros(300, 3);
    while (m_modelo->canFetchMore({}))
        m_modelo->fetchMore({});
    QCOMPARE(m_modelo->rowCount(), 67);
    QSet<qint64> ids;
    for (int linha = 0; linha < m_modelo->rowCount(); ++linha)
        ids.insert(id(linha));
    QCOMPARE(ids.size(), 67);
    QVERIFY(!ids.contains(300));
    QApplication::processEvents();
    m_grade->scrollTo(m_modelo->index(40, 0), QAbstractItemView::PositionAtTop);
    QVERIFY(m_grade->verticalScrollBar()->value() > 0);
    m_janela->btnatualizarClick();
    QCOMPARE(m_modelo->rowCount(), 70);
    conferirComLeituraCompleta();

    // Records gone since they were read: the refresh takes them out.
    m_estacao->banco().sql(
        QStringLiteral("DELETE FROM KORVA_PCP.PRODUCAO_AUTOMATICA WHERE ID_PRODUCAO_AUTOMATICA IN (301, 150, 140)"));
    m_janela->btnatualizarClick();
    QCOMPARE(m_modelo->rowCount(), 67);
    conferirComLeituraCompleta();
    // And another day: nothing left of this one.
    m_janela->automatizar(0, m_janela->cxDateEdit1->date().addDays(-1), false);
    m_janela->btnatualizarClick();
    QCOMPARE(m_modelo->rowCount(), 0);
}

void TestGradeRegistros::diaGrandeLeUmaPagina()
{
    // A plant's day of 40 000 records, a seventh of them without a
    // pre-label: a refresh returns one page, shows the newest, lays out no
    // more rows than it shows and takes about as long as on a day of 100.
    const auto mediana = [this] {
        QList<double> tempos;
        for (int i = 0; i < 9; ++i) {
            QElapsedTimer relogio;
            relogio.start();
            m_janela->btnatualizarClick();
            QApplication::processEvents();
            tempos << double(relogio.nsecsElapsed()) / 1e6;
        }
        std::sort(tempos.begin(), tempos.end());
        return tempos.at(tempos.size() / 2);
    };
    copiarRegistros(100, 100);
    const double diaPequenoMs = mediana();
    copiarRegistros(200, 40000);
    const double diaGrandeMs = mediana();
    qInfo("refresh: %.2f ms at 107 records, %.2f ms at 40 107", diaPequenoMs, diaGrandeMs);
    // A server plans from its statistics of the table, which it brings up
    // to date by itself only a while after so many records: the times are
    // compared on the stand-in.
    if (!m_estacao->banco().noServidor())
        QVERIFY2(diaGrandeMs < 4 * diaPequenoMs + 2.0, qPrintable(QStringLiteral("%1 ms").arg(diaGrandeMs)));
    QCOMPARE(id(0), maiorId());
    conferirComLeituraCompleta();

    for (int caixa = 0; caixa < 20; ++caixa) {
        copiarRegistros(50000 + caixa, 1);
        const quint64 antes = platform::statementsRunByThisThread();
        m_janela->btnatualizarClick();
        QApplication::processEvents();
        QCOMPARE(platform::statementsRunByThisThread() - antes, quint64(1));
        QVERIFY(m_janela->MainTable.recordCount() <= TModeloRegistros::TamanhoBuffer);
        QCOMPARE(id(0), 50000 + caixa);
    }
    QVERIFY2(m_modelo->rowCount() <= 2 * TModeloRegistros::TamanhoBuffer,
             qPrintable(QStringLiteral("%1 rows in the grid").arg(m_modelo->rowCount())));
    conferirComLeituraCompleta();
}

void TestGradeRegistros::linhaAntigaFicaOndeEsta()
{
    copiarRegistros(100, 100);
    m_janela->btnatualizarClick();
    while (m_modelo->rowCount() < 80)
        m_modelo->fetchMore({});
    QApplication::processEvents();
    // The operator reads row 50, scrolled down to row 40.
    m_grade->scrollTo(m_modelo->index(40, 0), QAbstractItemView::PositionAtTop);
    m_grade->setCurrentIndex(m_modelo->index(50, 0));
    const qint64 topo = idDoIndice(m_grade->indexAt(QPoint(0, 0)));
    const qint64 atual = idDoIndice(m_grade->currentIndex());
    QCOMPARE(atual, id(50));

    // A few boxes, then more than a page of them between two refreshes.
    for (const int novos : {3, TModeloRegistros::TamanhoBuffer + 12}) {
        const qint64 primeiro = maiorId() + 1;
        copiarRegistros(primeiro, novos);
        m_janela->btnatualizarClick();
        QApplication::processEvents();
        QCOMPARE(id(0), primeiro + novos - 1);
        conferirComLeituraCompleta();
        QCOMPARE(idDoIndice(m_grade->indexAt(QPoint(0, 0))), topo);
        QCOMPARE(idDoIndice(m_grade->currentIndex()), atual);
        QVERIFY(m_grade->verticalScrollBar()->value() > 0);
    }
}

void TestGradeRegistros::noTopoSegueAMaisNova()
{
    copiarRegistros(100, 100);
    m_janela->btnatualizarClick();
    QApplication::processEvents();
    // The operator went down the day and came back to the top: the grid
    // keeps no more rows than it shows.
    while (m_modelo->canFetchMore({}))
        m_modelo->fetchMore({});
    m_grade->scrollToTop();
    QApplication::processEvents();
    const int visiveis = m_grade->rowAt(m_grade->viewport()->height() - 1) + 1;
    QVERIFY(visiveis > 0);

    // No current row: the newest shows at the top. The newest current: the
    // new newest becomes current. Then more than a page in one refresh.
    struct Caso {
        int novos;
        bool comAtual;
    };
    for (const Caso& caso : {Caso{3, false}, Caso{2, true}, Caso{TModeloRegistros::TamanhoBuffer + 5, true}}) {
        m_grade->setCurrentIndex(caso.comAtual ? m_modelo->index(0, 0) : QModelIndex());
        const qint64 primeiro = maiorId() + 1;
        copiarRegistros(primeiro, caso.novos);
        m_janela->btnatualizarClick();
        QApplication::processEvents();
        QCOMPARE(id(0), primeiro + caso.novos - 1);
        QCOMPARE(m_grade->verticalScrollBar()->value(), 0);
        QCOMPARE(idDoIndice(m_grade->indexAt(QPoint(0, 0))), primeiro + caso.novos - 1);
        QCOMPARE(idDoIndice(m_grade->currentIndex()), caso.comAtual ? primeiro + caso.novos - 1 : -1);
        QVERIFY2(m_modelo->rowCount() <= qMax(visiveis, TModeloRegistros::TamanhoBuffer),
                 qPrintable(QStringLiteral("%1 rows kept, %2 shown").arg(m_modelo->rowCount()).arg(visiveis)));
        conferirComLeituraCompleta();
    }
}

void TestGradeRegistros::caixasEmRajada()
{
    // After a quiet spell a box's record shows at once; the boxes of a burst
    // share one later refresh, which shows the last of them.
    QTest::qWait(300);
    copiarRegistros(100, 1);
    quint64 antes = platform::statementsRunByThisThread();
    m_janela->AtualizarGradeAposCaixa();
    QCOMPARE(platform::statementsRunByThisThread() - antes, quint64(1));
    QCOMPARE(id(0), 100);

    antes = platform::statementsRunByThisThread();
    for (int i = 1; i <= 20; ++i) {
        copiarRegistros(100 + i, 1);
        m_janela->AtualizarGradeAposCaixa();
    }
    QCOMPARE(platform::statementsRunByThisThread() - antes, quint64(0));
    QTRY_COMPARE_WITH_TIMEOUT(id(0), 120, 2000);
    QCOMPARE(platform::statementsRunByThisThread() - antes, quint64(1));
    conferirComLeituraCompleta();

    // The operator's button is never held back.
    copiarRegistros(121, 1);
    m_janela->btnatualizar->click();
    QCOMPARE(id(0), 121);
}

QTEST_MAIN(TestGradeRegistros)
#include "tst_GradeRegistros.moc"
