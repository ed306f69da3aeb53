// The standard message window and the base windows' keyboard behaviour.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include "C_Form5.h"
#include "U_MensagemPadrao.h"

namespace {

// A window built on the base windows, as the module's own are.
class JanelaDerivada : public TF_Single_Form5 {
public:
    JanelaDerivada()
    {
        auto* corpo = new QWidget(this);
        auto* layout = new QVBoxLayout(corpo);
        primeiro = new QLineEdit(corpo);
        segundo = new QLineEdit(corpo);
        memo = new QPlainTextEdit(corpo);
        grade = new QTableView(corpo);
        modelo.setRowCount(2);
        modelo.setColumnCount(3);
        grade->setModel(&modelo);
        // The casts give the list one element type, as the braces hold pointers to three different
        // classes.
        for (QWidget* w : {static_cast<QWidget*>(primeiro), static_cast<QWidget*>(segundo),
                           static_cast<QWidget*>(memo), static_cast<QWidget*>(grade)})
            layout->addWidget(w);
        // The cast is unchecked, so the base window's layout has to be a QVBoxLayout. Index 1 puts
        // the body right after the layout's first item.
        static_cast<QVBoxLayout*>(this->layout())->insertWidget(1, corpo);
    }
    QLineEdit* primeiro;
    QLineEdit* segundo;
    QPlainTextEdit* memo;
    QTableView* grade;
    // setModel does not take ownership, so the model is a member and lives as long as the window
    // object.
    QStandardItemModel modelo;
};

} // namespace

class TestJanelasBase : public QObject {
    Q_OBJECT

private slots:
    void mensagemPadrao_data();
    void mensagemPadrao();
    void enterPassaAoProximoControle();
    void enterNaGradeVaiAColunaSeguinte();
    void enterNoMemoQuebraLinha();
    void escFechaDeQualquerControle();
};

// Qt Test runs mensagemPadrao once for each row added here; the column names must match the names
// used in QFETCH.
void TestJanelasBase::mensagemPadrao_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<int>("fonte");
    QTest::addColumn<bool>("som");
    QTest::newRow("aparado com som") << "  Problemas ao abrir a porta LPT1 da impressora !\r\n " << 20 << true;
    QTest::newRow("fonte pequena sem som") << "Erro ao Imprimir Etiqueta." << 9 << false;
}

void TestJanelasBase::mensagemPadrao()
{
    QFETCH(QString, texto);
    QFETCH(int, fonte);
    QFETCH(bool, som);
    QString visto;
    int fonteVista = 0;
    // Each of these starts at the opposite of what is checked below, so the test cannot pass when
    // the timer never reached the window.
    bool somVisto = !som, simVisivel = true, naoVisivel = true, okVisivel = false, noTopo = false;
    // The message window blocks in its own event loop, so the timer is set before the call and
    // fires inside it. The captured locals are still alive then, because the call returns only
    // after the click on btnOk has closed the window.
    QTimer::singleShot(50, [&] {
        auto* janela = qobject_cast<TF_MensagemPadrao*>(QApplication::activeModalWidget());
        QVERIFY(janela);
        visto = janela->lblMsg->text();
        fonteVista = janela->lblMsg->font().pointSize();
        somVisto = janela->DisparaSomErro;
        simVisivel = janela->btnSim->isVisible();
        naoVisivel = janela->btnNao->isVisible();
        okVisivel = janela->btnOk->isVisible();
        noTopo = janela->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        janela->btnOk->click();
    });
    // Without a sound file the beep sounds and the message is still shown.
    ExibirMensagemPadrao(texto, fonte, som);
    // In the first case the two leading blanks and the trailing CR, LF and blank must be gone from
    // the label.
    QCOMPARE(visto, texto.trimmed());
    QCOMPARE(fonteVista, fonte);
    QCOMPARE(somVisto, som);
    QVERIFY(okVisivel && !simVisivel && !naoVisivel);
    QVERIFY(noTopo);
    // The window is released when it closes.
    QVERIFY(QApplication::topLevelWidgets().size() <= 1 || !QApplication::activeModalWidget());
}

void TestJanelasBase::enterPassaAoProximoControle()
{
    JanelaDerivada janela;
    janela.show();
    QVERIFY(QTest::qWaitForWindowExposed(&janela));
    janela.activateWindow();
    janela.primeiro->setFocus();
    // Focus arrives through the event loop, so it is polled; a key sent earlier would not prove
    // that Return moved it from primeiro.
    QTRY_VERIFY(janela.primeiro->hasFocus());
    QTest::keyClick(janela.primeiro, Qt::Key_Return);
    QTRY_VERIFY(janela.segundo->hasFocus());
}

void TestJanelasBase::enterNaGradeVaiAColunaSeguinte()
{
    JanelaDerivada janela;
    janela.show();
    QVERIFY(QTest::qWaitForWindowExposed(&janela));
    janela.grade->setFocus();
    // Of the columns 0 to 2 the test starts at 1: Return leads to 2, the last one, and the next
    // key has to wrap. Row 1 is also the last row, so a step to the next row could not pass
    // unnoticed.
    janela.grade->setCurrentIndex(janela.modelo.index(1, 1));
    QTest::keyClick(janela.grade, Qt::Key_Return);
    QCOMPARE(janela.grade->currentIndex(), janela.modelo.index(1, 2));
    // From the last column back to the first, on the same row.
    QTest::keyClick(janela.grade, Qt::Key_Enter);
    QCOMPARE(janela.grade->currentIndex(), janela.modelo.index(1, 0));
}

void TestJanelasBase::enterNoMemoQuebraLinha()
{
    JanelaDerivada janela;
    janela.show();
    QVERIFY(QTest::qWaitForWindowExposed(&janela));
    janela.memo->setFocus();
    QTRY_VERIFY(janela.memo->hasFocus());
    // Typing on after Return shows that the key stayed in the memo: a focus change would leave
    // only "a" there.
    QTest::keyClicks(janela.memo, QStringLiteral("a"));
    QTest::keyClick(janela.memo, Qt::Key_Return);
    QTest::keyClicks(janela.memo, QStringLiteral("b"));
    QCOMPARE(janela.memo->toPlainText(), QStringLiteral("a\nb"));
    QVERIFY(janela.memo->hasFocus());
}

void TestJanelasBase::escFechaDeQualquerControle()
{
    // Each pass needs a new window, since Esc closes it. The controls are a line edit, the memo
    // and the grid, which handle keys differently themselves.
    for (int controle = 0; controle < 3; ++controle) {
        JanelaDerivada janela;
        janela.show();
        QVERIFY(QTest::qWaitForWindowExposed(&janela));
        janela.activateWindow();
        QWidget* foco = controle == 0 ? static_cast<QWidget*>(janela.primeiro)
                        : controle == 1 ? static_cast<QWidget*>(janela.memo)
                                        : static_cast<QWidget*>(janela.grade);
        foco->setFocus();
        QTest::keyClick(foco, Qt::Key_Escape);
        QTRY_VERIFY(!janela.isVisible());
    }
}

QTEST_MAIN(TestJanelasBase)
#include "tst_JanelasBase.moc"
