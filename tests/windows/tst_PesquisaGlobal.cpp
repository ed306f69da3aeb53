/*
 * Runs the search windows against one database and checks the statements they build, the rows they
 * list, the values they answer and the messages they show. initTestCase opens the database and
 * gives its session to the data module, which the windows of all tests then share; after its one
 * INSERT the tests only select. Open blocks while a window is shown, so a test creates its Usuario
 * first. The callback works the window's controls, notes what it sees in locals and closes the
 * window, and the comparisons follow once Open has returned.
 */
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QScopeGuard>
#include <QTest>
#include <QToolButton>

#include <memory>
#include <stdexcept>

#include "BancoTeste.h"
#include "C_PesquisaGlobal.h"
#include "C_PesquisaGlobal2.h"
#include "C_PesquisaGlobal5.h"
#include "C_PesquisaGlobal5Report.h"
#include "ErroModulo.h"
#include "MontagemPesquisa.h"
#include "U_Datamodule_Library.h"
#include "Usuario.h"

namespace {

// Result columns are ID_PROCESSO, DESCRICAO and ATIVO, in this order; the tests refer to them by
// position. The statement has no order of its own, so tests that compare whole lists add one or
// pass it to Open.
const QString kProcessos = QStringLiteral("select id_processo, descricao, ativo from korva_pcp.processo");

// The first column of every row the window lists, in order.
QStringList ids(const TF_PesquisaBase* janela)
{
    QStringList lista;
    for (const QVariantList& linha : janela->DS_Pesquisa->linhas())
        lista << linha.value(0).toString();
    return lista;
}

// Works a window as a user would: column by its caption, operator by its place in the list, letter
// case by the caption of its radio button. The rows can be read right after the click, as the
// callers do.
void pesquisar(TF_PesquisaBase* janela, const QString& coluna, int operador, const QString& caixa, const QString& texto)
{
    janela->CB_Campo->setCurrentText(coluna);
    janela->CB_Operador->setCurrentIndex(operador);
    // The captions are compared without their "&" shortcut marks. A checked button of an exclusive
    // group ignores setChecked(false), so the old choice is released only when the wanted button
    // is checked.
    for (QRadioButton* modo : {janela->RB_Maiusculas, janela->RB_Minusculas, janela->RB_Identico})
        modo->setChecked(modo->text().remove(u'&') == caixa);
    janela->E_Pesquisa->setText(texto);
    janela->B_Pesquisar->click();
}

// Notes and closes the message boxes that open over a search window.
class Mensagens : public Usuario {
public:
    // The lambda captures this before textos is constructed. That works because it runs only from
    // the timer, in an event loop, when the object is complete. Dialogs other than message boxes
    // are left alone, so that a second Usuario can play the search window at the same time.
    Mensagens()
        : Usuario([this](QDialog* janela) {
              if (auto* caixa = qobject_cast<QMessageBox*>(janela)) {
                  textos << caixa->text();
                  caixa->done(QMessageBox::Ok);
              }
          })
    {
    }
    QStringList textos;
};

} // namespace

// The search windows over the demo processes, with one inactive process of
// mixed case added: 1 DESOSSA DIANTEIRO, 2 DESOSSA TRASEIRO, 3 MIÚDOS (active),
// 4 Desossa Mista (inactive).
class TestPesquisaGlobal : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_banco = std::make_unique<BancoTeste>();
        m_dataModule = std::make_unique<TDataModule_Library>();
        // The data module gets a pointer to the session inside m_banco, so m_banco has to exist
        // first and to outlive the module.
        m_dataModule->Database1->setHandle(&m_banco->sessao());
        // The mixed case tells the letter case modes apart: "Desossa" as typed finds only this
        // row, while in capitals it finds 1, 2 and 4. With ATIVO 0 it is also the one row the
        // inactive filter lists.
        m_banco->sql(QStringLiteral("INSERT INTO KORVA_PCP.PROCESSO (ID_PROCESSO, CODIGO_EMPRESA, DESCRICAO, ATIVO) "
                                    "VALUES (4, 1, 'Desossa Mista', 0)"));
    }
    void cleanupTestCase()
    {
        // The data module goes first, as it still points to the session that m_banco owns.
        m_dataModule.reset();
        m_banco.reset();
    }

    void montagem();
    void pesquisa_data();
    void pesquisa();
    void pesquisaEmIngles();
    void rowidPorJanela();
    void pesquisaGlobal5_data();
    void pesquisaGlobal5();
    void filtroAtivo_data();
    void filtroAtivo();
    void modosDaPrimeira_data();
    void modosDaPrimeira();
    void ordenacaoAlternaEErroNoFiltro();
    void colunasCabemNaJanela_data();
    void colunasCabemNaJanela();
    void selecaoMultipla();
    void indicesForaDoLimite();
    void erroNoOpenResponde_nada();

private:
    std::unique_ptr<BancoTeste> m_banco;
    std::unique_ptr<TDataModule_Library> m_dataModule;
};

void TestPesquisaGlobal::montagem()
{
    pesquisa::Montagem m;
    m.sql = QStringLiteral("select 1 from dual");
    // With filter, order and condition empty, both marker comments stay in the text but no WHERE
    // or ORDER BY follows them.
    const QString semNada = pesquisa::montar(m);
    QCOMPARE(semNada, QStringLiteral("SELECT * FROM (\nselect 1 from dual\n)\n/* Clausula WHERE */\n/* Clausula ORDER BY */"));
    m.filtro = QStringLiteral("\"ATIVO\" = 1 ");
    m.ordem = QStringLiteral("\"NOME\"");
    QVERIFY(pesquisa::montar(m).endsWith(
        QStringLiteral("/* Clausula WHERE */\nWHERE \"ATIVO\" = 1 \n/* Clausula ORDER BY */\nORDER BY \"NOME\"")));
    // Now the condition takes the WHERE and the filter follows with AND; above, the filter alone
    // had to bring its own WHERE.
    m.condicao = QStringLiteral("\"X\" = :VALOR_PESQUISA");
    QVERIFY(pesquisa::montar(m).contains(QStringLiteral("WHERE \"X\" = :VALOR_PESQUISA\n AND \"ATIVO\" = 1 \n")));
    // A double quote inside the name would end the quoted identifier, so such a name must be
    // refused.
    QVERIFY(!pesquisa::nomeColuna(QStringLiteral("A\" OR 1=1 --")));
}

void TestPesquisaGlobal::pesquisa_data()
{
    // Operators by their place in TF_PesquisaGlobal2's list.
    QTest::addColumn<QString>("coluna");
    QTest::addColumn<int>("operador");
    QTest::addColumn<QString>("caixa");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QStringList>("esperados");
    const QString desc = QStringLiteral("DESCRICAO");
    const QString id = QStringLiteral("ID_PROCESSO");
    const QString mai = QStringLiteral("Maiúsculas"), min = QStringLiteral("Minúsculas"), ide = QStringLiteral("Idêntico");
    // The blanks around the text must be dropped and the rest put in capitals: " dianteiro "
    // becomes DIANTEIRO, which only process 1 contains.
    QTest::newRow("contendo") << desc << 0 << mai << QStringLiteral(" dianteiro ") << QStringList{"1"};
    QTest::newRow("iniciado maiúsculas") << desc << 1 << mai << QStringLiteral("desossa") << QStringList{"1", "2", "4"};
    QTest::newRow("iniciado idêntico") << desc << 1 << ide << QStringLiteral("Desossa") << QStringList{"4"};
    // Here both sides are compared in small letters: "desossa m" is the start of "desossa mista",
    // but not of the names ending in dianteiro and traseiro.
    QTest::newRow("iniciado minúsculas") << desc << 1 << min << QStringLiteral("DESOSSA M") << QStringList{"4"};
    QTest::newRow("finalizado") << desc << 2 << mai << QStringLiteral("seiro") << QStringList{"2"};
    QTest::newRow("=") << id << 3 << ide << QStringLiteral("2") << QStringList{"2"};
    QTest::newRow("<") << id << 4 << ide << QStringLiteral("2") << QStringList{"1"};
    QTest::newRow("<=") << id << 5 << ide << QStringLiteral("2") << QStringList{"1", "2"};
    QTest::newRow(">") << id << 6 << ide << QStringLiteral("3") << QStringList{"4"};
    QTest::newRow(">=") << id << 7 << ide << QStringLiteral("3") << QStringList{"3", "4"};
    QTest::newRow("<>") << id << 8 << ide << QStringLiteral("1") << QStringList{"2", "3", "4"};
    // The quotes must remain part of the value searched for; no description contains it, so the
    // list is empty.
    QTest::newRow("injeção") << desc << 0 << mai << QStringLiteral("x' OR '1'='1") << QStringList{};
}

void TestPesquisaGlobal::pesquisa()
{
    QFETCH(QString, coluna);
    QFETCH(int, operador);
    QFETCH(QString, caixa);
    QFETCH(QString, texto);
    QFETCH(QStringList, esperados);
    TF_PesquisaGlobal2 janela;
    // The placeholder keeps the case that expects an empty list from passing when the callback
    // never ran.
    QStringList achados{QStringLiteral("não pesquisou")};
    Usuario usuario([&](QDialog*) {
        pesquisar(&janela, coluna, operador, caixa, texto);
        achados = ids(&janela);
        janela.reject();
    });
    // The window is closed with reject, so Open must answer null whatever was found. The order by
    // 1 gives the rows the ascending ids that the expected lists are written in.
    QVERIFY(janela.Open(kProcessos + QStringLiteral(" order by 1"), 1, 2, 1, pgWordSearch).isNull());
    QCOMPARE(achados, esperados);
}

// In English the operators read as English words; the statement searched is
// the same.
void TestPesquisaGlobal::pesquisaEmIngles()
{
    // The data module is shared with the other tests, and a failing QCOMPARE returns at once; the
    // guard puts language 1 back on each way out.
    const auto portugues = qScopeGuard([this] { m_dataModule->siLangDispatcher_Main->setActiveLanguage(1); });
    m_dataModule->siLangDispatcher_Main->setActiveLanguage(3);
    TF_PesquisaGlobal2 janela;
    QStringList operadores, achados;
    QString ok;
    Usuario usuario([&](QDialog*) {
        for (int i = 0; i < janela.CB_Operador->count(); ++i)
            operadores << janela.CB_Operador->itemText(i);
        ok = janela.B_OK->text();
        janela.CB_Campo->setCurrentText(QStringLiteral("DESCRICAO"));
        // The operator is picked by position, which does not depend on the language: 1 is "Starts
        // with" here and "iniciado" in the cases of pesquisa().
        janela.CB_Operador->setCurrentIndex(1);
        janela.RB_Maiusculas->setChecked(true);
        janela.E_Pesquisa->setText(QStringLiteral("desossa"));
        janela.B_Pesquisar->click();
        achados = ids(&janela);
        janela.reject();
    });
    janela.Open(kProcessos + QStringLiteral(" order by 1"), 1, 2, 1, pgWordSearch);
    QCOMPARE(operadores, (QStringList{"Contains", "Starts with", "Ends with", "=", "<", "<=", ">", ">=", "<>"}));
    QCOMPARE(ok, QStringLiteral("&OK"));
    QCOMPARE(achados, (QStringList{"1", "2", "4"}));
    // The searched text is bound as a parameter and the column is wrapped in UPPER because
    // RB_Maiusculas is checked; the translated operator name must not find its way into the
    // statement.
    QVERIFY(janela.Q_Pesquisa.sql().contains(QStringLiteral("UPPER(\"DESCRICAO\") LIKE :VALOR_PESQUISA")));
}

void TestPesquisaGlobal::rowidPorJanela()
{
    // The alias gives the first column the name ROWID. TF_PesquisaGlobal2 must offer it for
    // searching, while the other two windows must leave it out of CB_Campo.
    const QString sql = QStringLiteral("select id_processo \"ROWID\", id_processo, descricao from korva_pcp.processo");
    const auto campos = [](const TF_PesquisaBase& janela) {
        QStringList lista;
        for (int i = 0; i < janela.CB_Campo->count(); ++i)
            lista << janela.CB_Campo->itemText(i);
        return lista;
    };
    TF_PesquisaGlobal2 janela2;
    TF_PesquisaGlobal5 janela5;
    TF_PesquisaGlobal5Report janela5r;
    QStringList campos2, campos5, campos5r;
    bool rowidOculto = false;
    // One callback serves three windows opened one after the other, so it tells them apart by
    // address. It rejects each, otherwise the next Open would never be reached.
    Usuario usuario([&](QDialog* janela) {
        if (janela == &janela2)
            campos2 = campos(janela2);
        if (janela == &janela5) {
            campos5 = campos(janela5);
            // Column 0 is ROWID, the first in the statement: the model keeps it and the grid only
            // hides it, so column numbers in the grid still count it.
            rowidOculto = janela5.Grid->isColumnHidden(0);
        }
        if (janela == &janela5r)
            campos5r = campos(janela5r);
        janela->reject();
    });
    janela2.Open(sql, 1, 2, 1, pgWordSearch);
    janela5.Open(sql, 1, 2, 1, pgWordSearch, {});
    janela5r.parametrosPesquisa.Sql = sql;
    QVERIFY(!janela5r.Open());
    QCOMPARE(campos2, (QStringList{"ROWID", "ID_PROCESSO", "DESCRICAO"}));
    QCOMPARE(campos5, (QStringList{"ID_PROCESSO", "DESCRICAO"}));
    QCOMPARE(campos5r, (QStringList{"ID_PROCESSO", "DESCRICAO"}));
    QVERIFY(rowidOculto);
}

void TestPesquisaGlobal::pesquisaGlobal5_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QVariant>("resposta");
    QTest::addColumn<int>("linhasAbertas");
    // -1 means that the window was no longer open after the search. "MI" in identical case is
    // contained only in MIÚDOS; "Desossa Mista" has "Mi" and does not count.
    QTest::newRow("uma linha fecha com ela") << QStringLiteral("MI") << QVariant(QStringLiteral("MIÚDOS")) << -1;
    // Identical case leaves "Desossa Mista" out again, so two rows remain and the user has to
    // choose.
    QTest::newRow("duas linhas ficam") << QStringLiteral("DESOSSA") << QVariant() << 2;
    QTest::newRow("nenhuma") << QStringLiteral("ZZZ") << QVariant() << 0;
}

void TestPesquisaGlobal::pesquisaGlobal5()
{
    QFETCH(QString, texto);
    QFETCH(QVariant, resposta);
    QFETCH(int, linhasAbertas);
    TF_PesquisaGlobal5 janela;
    int linhas = -1;
    int linhaAtual = -1;
    Usuario usuario([&](QDialog*) {
        pesquisar(&janela, QStringLiteral("DESCRICAO"), 0, QStringLiteral("Idêntico"), texto);
        // A search with exactly one match closes the window by itself, so linhas keeps its -1.
        // With none or several the window stays and must be rejected here, or Open would not
        // return.
        if (janela.isVisible()) {
            linhas = janela.DS_Pesquisa->rowCount();
            linhaAtual = janela.Grid->currentIndex().row();
            janela.reject();
        }
    });
    // Result column 2 is DESCRICAO, hence the answer MIÚDOS rather than the id 3. The last
    // argument is the order, here the first column.
    const QVariant valor = janela.Open(kProcessos, 2, 2, 1, pgWordSearch, QStringLiteral("1"));
    QCOMPARE(valor.toString(), resposta.toString());
    // Compared on its own because a null answer and an empty string give the same toString().
    QCOMPARE(valor.isNull(), resposta.isNull());
    QCOMPARE(linhas, linhasAbertas);
    if (linhasAbertas == 2)
        QCOMPARE(linhaAtual, 0);
}

void TestPesquisaGlobal::filtroAtivo_data()
{
    QTest::addColumn<bool>("ativos");
    QTest::addColumn<bool>("inativos");
    QTest::addColumn<QStringList>("esperados");
    // The ids of the rows expected in red: those with ATIVO 0, which is process 4 whenever it is
    // listed.
    QTest::addColumn<QStringList>("vermelhos");
    QTest::addColumn<QStringList>("mensagens");
    const QString aviso = QStringLiteral("Informe uma das situações, \"Ativo\" ou \"Inativo\" !");
    QTest::newRow("ativos") << true << false << QStringList{"1", "2", "3"} << QStringList{} << QStringList{};
    QTest::newRow("inativos") << false << true << QStringList{"4"} << QStringList{"4"} << QStringList{};
    QTest::newRow("ambos") << true << true << QStringList{"1", "2", "3", "4"} << QStringList{"4"} << QStringList{};
    // Nothing is searched: the rows stay as they were (the active ones).
    QTest::newRow("nenhum") << false << false << QStringList{"1", "2", "3"} << QStringList{} << QStringList{aviso};
}

void TestPesquisaGlobal::filtroAtivo()
{
    QFETCH(bool, ativos);
    QFETCH(bool, inativos);
    QFETCH(QStringList, esperados);
    QFETCH(QStringList, vermelhos);
    QFETCH(QStringList, mensagens);
    TF_PesquisaGlobal5Report janela;
    QStringList achados, emVermelho;
    Mensagens caixas;
    bool filtroVisivel = false;
    Usuario usuario([&](QDialog* dialogo) {
        // Both Usuario objects see every modal window. The warning box belongs to caixas, so this
        // callback must not act on it.
        if (dialogo != &janela)
            return;
        filtroVisivel = janela.CK_Ativos->isVisible() && janela.CK_Inativos->isVisible();
        // The click leaves the other box as the case wants it.
        janela.CK_Inativos->setChecked(inativos);
        // setChecked does not emit clicked, so setting CK_Inativos alone starts no filtering.
        // click() also toggles, so it is used only when CK_Ativos has to change; otherwise the
        // signal is emitted by hand. For "ativos", a CK_Ativos that is already checked would be
        // cleared by a click.
        if (janela.CK_Ativos->isChecked() != ativos)
            janela.CK_Ativos->click();
        else
            emit janela.CK_Inativos->clicked();
        achados = ids(&janela);
        // The colour is read from column 1, the description, and the row number then leads to the
        // id in achados, which was filled in the same order.
        for (int linha = 0; linha < janela.DS_Pesquisa->rowCount(); ++linha)
            if (janela.DS_Pesquisa->index(linha, 1).data(Qt::ForegroundRole) == QVariant(QColor(Qt::red)))
                emVermelho << achados.value(linha);
        janela.reject();
    });
    janela.parametrosPesquisa.Sql = kProcessos + QStringLiteral(" order by 1");
    QVERIFY(!janela.Open());
    QVERIFY(filtroVisivel);
    QCOMPARE(achados, esperados);
    QCOMPARE(emVermelho, vermelhos);
    QCOMPARE(caixas.textos, mensagens);
}

void TestPesquisaGlobal::modosDaPrimeira_data()
{
    QTest::addColumn<QString>("modo");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QStringList>("esperados");
    // "ossa" is contained in both DESOSSA names and, in capitals, in Desossa Mista. The blanks
    // must be trimmed: no description has a blank right after OSSA preceded by another.
    QTest::newRow("conteúdo") << QStringLiteral("Conteúdo") << QStringLiteral(" ossa ") << QStringList{"1", "2", "4"};
    // Only MIÚDOS starts with MI; Desossa Mista merely contains it and must not appear.
    QTest::newRow("iniciado por") << QStringLiteral("Iniciado por") << QStringLiteral("mi") << QStringList{"3"};
    QTest::newRow("finalizado por") << QStringLiteral("Finalizado por") << QStringLiteral("ista") << QStringList{"4"};
    QTest::newRow("vazio lista tudo") << QStringLiteral("Conteúdo") << QString() << QStringList{"1", "2", "3", "4"};
}

void TestPesquisaGlobal::modosDaPrimeira()
{
    QFETCH(QString, modo);
    QFETCH(QString, texto);
    QFETCH(QStringList, esperados);
    TF_PesquisaGlobal janela;
    // The statement places :WordSearch itself and puts only the description in capitals. The
    // window therefore has to supply a pattern that is already in capitals, or "mi" would not find
    // MIÚDOS.
    janela.Query.setSql(QStringLiteral("select id_processo, descricao from korva_pcp.processo "
                                       "where upper(descricao) like :WordSearch order by 1"));
    janela.WordSearch = true;
    QStringList achados, iniciais;
    Usuario usuario([&](QDialog*) {
        iniciais = ids(&janela);
        for (QRadioButton* botao : {janela.RB_Conteudo, janela.RB_IniciadoPor, janela.RB_FinalizadoPor})
            botao->setChecked(botao->text() == modo);
        janela.E_Pesquisa->setText(texto);
        janela.B_Pesquisar->click();
        achados = ids(&janela);
        janela.reject();
    });
    QVERIFY(janela.Open().isNull());
    // Shown with an empty text: every row.
    QCOMPARE(iniciais, (QStringList{"1", "2", "3", "4"}));
    QCOMPARE(achados, esperados);
}

void TestPesquisaGlobal::ordenacaoAlternaEErroNoFiltro()
{
    TF_PesquisaGlobal janela;
    // The description is selected twice on purpose: the column titles then repeat, and sorting by
    // position 1 or 2 must still be clear.
    janela.Query.setSql(QStringLiteral("select id_processo, descricao, descricao from korva_pcp.processo "
                                       "where upper(descricao) like :WordSearch order by 1"));
    janela.WordSearch = true;
    janela.ResultField = 2;
    QList<QStringList> ordens;
    // The title's sort marker: column and direction after each click.
    QList<QPair<int, Qt::SortOrder>> marcas;
    const auto marca = [&janela] {
        const QHeaderView* titulos = janela.Grid->horizontalHeader();
        // -2 stands for a hidden marker, to tell it from -1, which is a visible marker that
        // belongs to no column.
        return qMakePair(titulos->isSortIndicatorShown() ? titulos->sortIndicatorSection() : -2,
                         titulos->sortIndicatorOrder());
    };
    Mensagens caixas;
    Usuario usuario([&](QDialog* dialogo) {
        if (dialogo != &janela)
            return;
        janela.RB_IniciadoPor->setChecked(true);
        janela.E_Pesquisa->setText(QStringLiteral("desossa"));
        janela.B_Pesquisar->click();
        marcas << marca();
        // Three clicks on the same title must give ascending, descending and ascending again.
        // Sections count from 0, so 1 is the first of the two description columns.
        for (int vez = 0; vez < 3; ++vez) {
            emit janela.Grid->horizontalHeader()->sectionClicked(1);
            ordens << ids(&janela);
            marcas << marca();
        }
        // A statement that cannot be sorted: the previous order stays.
        const QString sql = janela.Query.sql();
        // A bare "limit" at the end makes the statement invalid, so the click on column 2 fails
        // with a message, which caixas closes. Rows and marker must remain those of the third
        // click.
        janela.Query.setSql(sql + QStringLiteral(" limit"));
        emit janela.Grid->horizontalHeader()->sectionClicked(2);
        janela.Query.setSql(sql);
        ordens << ids(&janela);
        marcas << marca();
        janela.Grid->setCurrentIndex(janela.DS_Pesquisa->index(1, 0));
        janela.B_OK->click();
    });
    const QVariant valor = janela.Open();
    // Capitals sort before small letters, so "DESOSSA TRASEIRO" comes before "Desossa Mista" and
    // ascending gives 1, 2, 4. An order that ignored case would give 1, 4, 2.
    const QStringList asc{"1", "2", "4"}, desc{"4", "2", "1"};
    QCOMPARE(ordens, (QList<QStringList>{asc, desc, asc, asc}));
    const auto a = Qt::AscendingOrder, d = Qt::DescendingOrder;
    QCOMPARE(marcas, (QList<QPair<int, Qt::SortOrder>>{{-1, a}, {1, a}, {1, d}, {1, a}, {1, a}}));
    QCOMPARE(caixas.textos, QStringList{QStringLiteral("Erro no filtro!")});
    // Row 1 of the order 1, 2, 4 is process 2. ResultField 2 answers its description, and
    // GetResults(1), also counted from 1, its id.
    QCOMPARE(valor.toString(), QStringLiteral("DESOSSA TRASEIRO"));
    QCOMPARE(janela.GetResults(1).toInt(), 2);
}

// Each column as wide as its title and values from the first show, the search
// text roomy, and at 1280 px the grid filled; the sort marker shows the
// caller's order and then the clicked column's.
void TestPesquisaGlobal::colunasCabemNaJanela_data()
{
    using Marcas = QList<QPair<int, Qt::SortOrder>>;
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("ordem");
    // Two markers per case: as the window opens with the caller's order, and after a click on
    // column 0. An order given by name or by number, such as "2", must be traced to section 1; an
    // expression matches no column and gives -1.
    QTest::addColumn<Marcas>("marcas");
    QTest::newRow("títulos longos") << QStringLiteral(
        "select id_processo \"CODIGO_DO_PROCESSO_PRODUTIVO\", descricao \"DESCRICAO_COMPLETA_DO_PROCESSO\", "
        "ativo \"SITUACAO_DO_CADASTRO_NO_SISTEMA\", codigo_empresa \"EMPRESA\" from korva_pcp.processo")
                                    << QStringLiteral("descricao_completa_do_processo desc")
                                    << Marcas{{1, Qt::DescendingOrder}, {0, Qt::AscendingOrder}};
    // The last column stretches well past the widest a column is made.
    QTest::newRow("duas colunas") << QStringLiteral("select id_processo, descricao from korva_pcp.processo")
                                  << QStringLiteral("2") << Marcas{{1, Qt::AscendingOrder}, {0, Qt::AscendingOrder}};
    QTest::newRow("ordem de expressão") << QStringLiteral("select id_processo, descricao from korva_pcp.processo")
                                        << QStringLiteral("upper(descricao)")
                                        << Marcas{{-1, Qt::AscendingOrder}, {0, Qt::AscendingOrder}};
}

void TestPesquisaGlobal::colunasCabemNaJanela()
{
    using Marcas = QList<QPair<int, Qt::SortOrder>>;
    QFETCH(QString, sql);
    QFETCH(QString, ordem);
    QFETCH(Marcas, marcas);
    TF_PesquisaGlobal5 janela;
    const QHeaderView* titulos = janela.Grid->horizontalHeader();
    // Answers the names of the columns that are too narrow, empty when all fit. With a title
    // needing 120 px and a widest value of 150 px, a column of 140 px is listed, as the larger of
    // the two decides.
    const auto titulosInteiros = [&] {
        QStringList cortados;
        for (int i = 0; i < titulos->count(); ++i) {
            int valores = 0;
            for (int linha = 0; linha < janela.DS_Pesquisa->rowCount(); ++linha)
                valores = std::max(valores, janela.Grid->fontMetrics().horizontalAdvance(
                                                janela.DS_Pesquisa->index(linha, i).data().toString()));
            if (titulos->sectionSize(i) < std::max(titulos->sectionSizeHint(i), valores))
                cortados << janela.DS_Pesquisa->campos().value(i);
        }
        return cortados;
    };
    const auto larguraColunas = [&] {
        int soma = 0;
        for (int i = 0; i < titulos->count(); ++i)
            soma += titulos->sectionSize(i);
        return soma;
    };
    QStringList cortadosAoAbrir, cortadosEm1280;
    int larguraTexto = 0, larguraTexto1280 = 0, colunas1280 = 0, grade1280 = 0;
    bool redimensionada = false;
    Marcas vistas;
    const auto marca = [&] { return qMakePair(titulos->sortIndicatorSection(), titulos->sortIndicatorOrder()); };
    Usuario usuario([&](QDialog*) {
        cortadosAoAbrir = titulosInteiros();
        larguraTexto = janela.E_Pesquisa->width();
        janela.resize(1280, 800);
        // A resize may take effect only after further events, so the widths are read once the new
        // one is in place. The outcome is noted and checked after Open, since the callback still
        // has to close the window.
        redimensionada = QTest::qWaitFor([&] { return janela.width() == 1280; });
        cortadosEm1280 = titulosInteiros();
        larguraTexto1280 = janela.E_Pesquisa->width();
        colunas1280 = larguraColunas();
        grade1280 = janela.Grid->viewport()->width();
        vistas << marca();
        emit janela.Grid->horizontalHeader()->sectionClicked(0);
        vistas << marca();
        janela.reject();
    });
    janela.Open(sql, 1, 2, 1, pgWordSearch, ordem);
    QVERIFY(redimensionada);
    QCOMPARE(cortadosAoAbrir, QStringList{});
    QCOMPARE(cortadosEm1280, QStringList{});
    QVERIFY2(larguraTexto >= janela.E_Pesquisa->fontMetrics().horizontalAdvance(QStringLiteral("DESOSSA DIANTEIRO")),
             qPrintable(QString::number(larguraTexto)));
    QVERIFY(larguraTexto1280 > larguraTexto);
    // Equality means that the columns neither leave a gap at the right of the grid nor run past
    // it.
    QCOMPARE(colunas1280, grade1280);
    QVERIFY(titulos->isSortIndicatorShown());
    QCOMPARE(vistas, marcas);
}

void TestPesquisaGlobal::selecaoMultipla()
{
    TF_PesquisaGlobal5Report janela;
    QStringList depoisDeInverter;
    Usuario usuario([&](QDialog*) {
        const auto duploClique = [&](int linha) { emit janela.Grid->doubleClicked(janela.DS_Pesquisa->index(linha, 1)); };
        // The rows are ordered by id, so rows 0 and 2 are processes 1 and 3. Inverting must leave
        // 2 and 4 checked, and inverting again brings back 1 and 3, whose descriptions OK then
        // answers.
        duploClique(0);
        duploClique(2);
        janela.InverterSelecao1->trigger();
        for (int linha = 0; linha < janela.DS_Pesquisa->rowCount(); ++linha)
            if (janela.DS_Pesquisa->index(linha, 0).data(Qt::CheckStateRole) == Qt::Checked)
                depoisDeInverter << janela.DS_Pesquisa->valor(linha, QStringLiteral("ID_PROCESSO")).toString();
        janela.InverterSelecao1->trigger();
        janela.B_OK->click();
    });
    janela.parametrosPesquisa.Sql = QStringLiteral("select 0 sel, id_processo, descricao from korva_pcp.processo order by 2");
    janela.parametrosPesquisa.utilizaMultiplasSelecao = true;
    // The answer expected with 2 is DESCRICAO, although sel stands first in the statement and
    // DESCRICAO third.
    janela.parametrosPesquisa.ResultField = 2;
    const std::unique_ptr<QStringList> escolhidos = janela.Open();
    QVERIFY(escolhidos);
    QCOMPARE(depoisDeInverter, (QStringList{"2", "4"}));
    QCOMPARE(*escolhidos, (QStringList{QStringLiteral("DESOSSA DIANTEIRO"), QStringLiteral("MIÚDOS")}));
    // The parameters are reset after OK.
    QVERIFY(janela.parametrosPesquisa.Sql.isEmpty());
    QCOMPARE(janela.parametrosPesquisa.ResultField.toInt(), 1);
}

void TestPesquisaGlobal::indicesForaDoLimite()
{
    {
        // The block ends this window and its Usuario before the next one starts. That callback
        // clicks only this window's B_OK, so it would be of no use for primeira.
        TF_PesquisaGlobal2 janela;
        Usuario usuario([&](QDialog*) { janela.B_OK->click(); });
        // Result column, default column and operator beyond the statement's.
        QVERIFY(janela.Open(kProcessos, 9, 0, 42, pgWordSearch).isNull());
        // OK on an empty grid.
        QVERIFY(janela.Open(kProcessos + QStringLiteral(" where 1 = 0"), 1, 2, 1, pgSingle).isNull());
    }
    TF_PesquisaGlobal primeira;
    Usuario usuario([&](QDialog*) { primeira.B_OK->click(); });
    primeira.Query.setSql(kProcessos);
    // The statement has three columns, so 7 names none and OK must answer null. GetResults counts
    // from 1: 0 and 4 lie just outside, while 1 still gives the id of the current row.
    primeira.ResultField = 7;
    QVERIFY(primeira.Open().isNull());
    QVERIFY(primeira.GetResults(0).isNull());
    QCOMPARE(primeira.GetResults(1).toInt(), 1);
    QVERIFY(primeira.GetResults(4).isNull());
}

void TestPesquisaGlobal::erroNoOpenResponde_nada()
{
    QStringList tratados;
    // Errors inside Open must reach this handler instead of leaving Open as exceptions. No Usuario
    // is running to close a window, so both calls have to return by themselves.
    DefinirTratadorErro([&](const std::exception& e) { tratados << MensagemDoErro(e); });
    TF_PesquisaGlobal5Report janela;
    janela.parametrosPesquisa.Sql = QStringLiteral("select nada from tabela_que_nao_existe");
    QVERIFY(!janela.Open());
    TF_PesquisaGlobal2 janela2;
    QVERIFY(janela2.Open(QStringLiteral("select nada from tabela_que_nao_existe"), 1, 1, 1, pgWordSearch).isNull());
    // The handler refers to the local tratados and must not stay set once the function has ended.
    DefinirTratadorErro({});
    QCOMPARE(tratados.size(), 2);
    // A failed Open must clear the parameters just as one closed with OK does, so that the next
    // search does not start from the old statement.
    QVERIFY(janela.parametrosPesquisa.Sql.isEmpty());
}

QTEST_MAIN(TestPesquisaGlobal)
#include "tst_PesquisaGlobal.moc"
