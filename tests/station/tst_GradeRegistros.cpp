#include <QBrush>
#include <QDateEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "ConsultasEstacao.h"
#include "CorLinhaErro.h"
#include "EstacaoTeste.h"
#include "ModeloRegistros.h"
#include "Query.h"

// The station grid reads only the records it shows, and what it shows is
// always what reading the whole day at that moment gives: same rows, same
// order, same values, same colours.
class TestGradeRegistros : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void mostraOQueALeituraCompletaMostra();
    void preEtiquetaAlteradaDepois();
    void registrosNovosEntreBuffers();
    void caixasEmRajada();

private:
    // Records copied from the demo's records of today (box rows, error rows
    // with and without a pre-label), one after another from id `primeiro`.
    void copiarRegistros(qint64 primeiro, int quantos, qint64 modelo = 0);
    // Fails the test where the grid's rows differ from the day read whole.
    void conferirComLeituraCompleta();

    std::unique_ptr<EstacaoTeste> m_estacao;
    JanelaTeste* m_janela = nullptr;
    TModeloRegistros* m_modelo = nullptr;
};

void TestGradeRegistros::init()
{
    m_estacao = std::make_unique<EstacaoTeste>();
    m_janela = &m_estacao->abrirJanela();
    m_modelo = m_janela->DS_MainTable;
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
    for (int i = 0; i < quantos; ++i)
        m_estacao->banco().sql(
            QStringLiteral("INSERT INTO KORVA_PCP.PRODUCAO_AUTOMATICA (ID_PRODUCAO_AUTOMATICA, ID_LINHA_PRODUCAO, "
                           "ID_PRE_ETIQUETA, ID_LOTE_ENTRADA, DATA_PRODUCAO, DATA_CRIACAO, USUARIO_CRIACAO, "
                           "STRING_PLC, MENSAGEM_ERRO) "
                           "SELECT ?, ID_LINHA_PRODUCAO, ID_PRE_ETIQUETA, ID_LOTE_ENTRADA, DATA_PRODUCAO, "
                           "DATA_CRIACAO, USUARIO_CRIACAO, STRING_PLC, MENSAGEM_ERRO "
                           "FROM KORVA_PCP.PRODUCAO_AUTOMATICA WHERE ID_PRODUCAO_AUTOMATICA = ?"),
            {primeiro + i, modelo > 0 ? modelo : 1 + i % 7});
}

void TestGradeRegistros::conferirComLeituraCompleta()
{
    platform::Query completa;
    completa.setSql(consultas::SqlMainTable());
    completa.bind(QStringLiteral("data_criacao"), m_janela->cxDateEdit1->date());
    completa.bind(QStringLiteral("id_linha_producao"), 0);
    completa.open();

    const int exibidas = m_modelo->rowCount();
    QVERIFY(exibidas <= completa.recordCount());
    // The first buffer at least, when the day has that many.
    QVERIFY(exibidas >= qMin(TModeloRegistros::TamanhoBuffer, completa.recordCount()));
    QCOMPARE(m_modelo->canFetchMore({}), exibidas < completa.recordCount());
    // The grid's query holds what is shown, not the day.
    QVERIFY2(m_janela->MainTable.recordCount() <= exibidas,
             qPrintable(QStringLiteral("%1 rows read for %2 shown").arg(m_janela->MainTable.recordCount()).arg(exibidas)));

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

    // Scrolling to the end shows the whole day, buffer by buffer.
    while (m_modelo->canFetchMore({})) {
        const int antes = m_modelo->rowCount();
        m_modelo->fetchMore({});
        QVERIFY(m_modelo->rowCount() > antes);
        conferirComLeituraCompleta();
    }
    QCOMPARE(m_modelo->rowCount(), 107);

    // A refresh starts again at the first buffer.
    m_janela->btnatualizar->click();
    conferirComLeituraCompleta();
    QVERIFY(m_modelo->rowCount() < 107);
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
        if (m_modelo->Valor(linha, QStringLiteral("ID_PRODUCAO_AUTOMATICA")).toLongLong() == 200) {
            QCOMPARE(m_modelo->Valor(linha, QStringLiteral("PESO_LIQUIDO")).toDouble(), 9.876);
            visto = true;
        }
    QVERIFY(visto);
}

void TestGradeRegistros::registrosNovosEntreBuffers()
{
    // Records written while the operator scrolls: the next buffer follows
    // what the day holds now, without a record shown twice or left out.
    copiarRegistros(100, 60);
    m_janela->btnatualizarClick();
    m_modelo->fetchMore({});
    conferirComLeituraCompleta();
    copiarRegistros(300, 3);
    while (m_modelo->canFetchMore({})) {
        m_modelo->fetchMore({});
        conferirComLeituraCompleta();
    }
    QCOMPARE(m_modelo->rowCount(), 70);

    // Records gone (another day chosen while scrolled): the grid starts again.
    m_janela->btnatualizarClick();
    m_modelo->fetchMore({});
    m_estacao->banco().sql(QStringLiteral("DELETE FROM KORVA_PCP.PRODUCAO_AUTOMATICA WHERE ID_PRODUCAO_AUTOMATICA >= 120"));
    m_modelo->fetchMore({});
    conferirComLeituraCompleta();
}

void TestGradeRegistros::caixasEmRajada()
{
    // After a quiet spell a box's record shows at once; the boxes of a burst
    // share one later refresh, which shows the last of them.
    QTest::qWait(300);
    QSignalSpy leituras(m_modelo, &QAbstractItemModel::modelReset);
    copiarRegistros(100, 1);
    m_janela->AtualizarGradeAposCaixa();
    QCOMPARE(leituras.size(), 1);
    QCOMPARE(m_modelo->Valor(0, QStringLiteral("ID_PRODUCAO_AUTOMATICA")).toLongLong(), 100);

    for (int i = 1; i <= 20; ++i) {
        copiarRegistros(100 + i, 1);
        m_janela->AtualizarGradeAposCaixa();
    }
    QCOMPARE(leituras.size(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(m_modelo->Valor(0, QStringLiteral("ID_PRODUCAO_AUTOMATICA")).toLongLong(), 120, 2000);
    QCOMPARE(leituras.size(), 2);
    conferirComLeituraCompleta();

    // The operator's button is never held back.
    copiarRegistros(121, 1);
    m_janela->btnatualizar->click();
    QCOMPARE(m_modelo->Valor(0, QStringLiteral("ID_PRODUCAO_AUTOMATICA")).toLongLong(), 121);
}

QTEST_MAIN(TestGradeRegistros)
#include "tst_GradeRegistros.moc"
