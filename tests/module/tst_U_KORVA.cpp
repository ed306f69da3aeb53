/*
 * Exercises the free database helpers against a demo database and compares their results, or the
 * error text they raise, with what its tables hold. One database and one data module serve the
 * whole run; the module is handed the database's session first, so the helpers are called without
 * naming a connection. Most checks are table driven: a _data function lists inputs with the
 * expected outcome and its partner runs once per row. Changes to tables, company and connection
 * parameters carry over from one test to the next, except for CLAUSULA_IN, which is emptied before
 * each run.
 */
#include <QDir>
#include <QSysInfo>
#include <QTest>
#include <QThread>
#include <memory>
#include <stdexcept>

#include "BancoTeste.h"
#include "DatabaseError.h"
#include "Query.h"
#include "StandIn.h"
#include "U_Datamodule_Library.h"
#include "U_KORVA.h"

using Parametros = QList<QPair<QString, QString>>;

namespace {

// Runs `trabalho` on a thread of its own and hands back its result or error.
template <typename Resultado, typename Trabalho>
Resultado emOutraThread(Trabalho trabalho)
{
    // Resultado must be default constructible, since it exists before the worker assigns it.
    Resultado resultado{};
    std::exception_ptr erro;
    // The lambda captures the locals by reference, so they have to outlive the worker.
    // QThread::create does not start the thread, and the caller owns the object it returns.
    std::unique_ptr<QThread> thread(QThread::create([&] {
        try {
            resultado = trabalho();
        } catch (...) {
            // An exception may not leave a thread's function, so it is kept here and thrown again
            // on the calling thread.
            erro = std::current_exception();
        }
    }));
    thread->start();
    // Waiting is also what makes the two locals readable without a lock: the worker has ended by
    // the time they are looked at. The limit of 30 seconds turns a hang into an error.
    if (!thread->wait(QDeadlineTimer(30000)))
        throw std::runtime_error("worker thread did not finish");
    // The error goes before the result, which is only a default value when the work threw.
    // Rethrowing keeps the original type, so mensagemDe can still tell a DatabaseError apart.
    if (erro)
        std::rethrow_exception(erro);
    return resultado;
}

// Runs the action and turns its exception into text. An empty string means that nothing was
// thrown, so tests that expect a failure check for a text. Exceptions outside the two caught kinds
// pass through.
QString mensagemDe(const std::function<void()>& acao)
{
    try {
        acao();
    } catch (const platform::DatabaseError& erro) {
        return erro.message();
    } catch (const std::exception& erro) {
        return QString::fromUtf8(erro.what());
    }
    return QString();
}

} // namespace

// The database helper routines against a demo database, attached the way the
// host attaches the module.
class TestU_KORVA : public QObject {
    Q_OBJECT

private slots:
    // Runs once, before the first test. The database has to exist before the data module can be
    // given its session.
    void initTestCase()
    {
        m_banco = std::make_unique<BancoTeste>();
        m_dataModule = std::make_unique<TDataModule_Library>();
        m_dataModule->Database1->setHandle(&m_banco->sessao());
    }
    void cleanupTestCase()
    {
        // Reverse order of creation: the data module was given a pointer to the session obtained
        // from m_banco, so it goes first.
        m_dataModule.reset();
        m_banco.reset();
    }
    // Qt Test calls this before each test function and again before each data row, so a test can
    // count rows in CLAUSULA_IN from zero.
    void init() { m_banco->sql(QStringLiteral("DELETE FROM KORVA.CLAUSULA_IN")); }

    void gravaClausulaIn_data();
    void gravaClausulaIn();
    void gravaClausulaInRecusaTipo_data();
    void gravaClausulaInRecusaTipo();
    void apagaClausulaIn();
    void leParametrosConexao();
    void nomeEstacao_data();
    void nomeEstacao();
    void proximoValorSequence();
    void buscaValorCampo_data();
    void buscaValorCampo();
    void leConfiguracaoSistema();
    void nomeEmpresa_data();
    void nomeEmpresa();
    void empresaUsuarioELogotipo();
    void setarDataUtilizacaoLayout();
    void hexParaTexto_data();
    void hexParaTexto();
    void threadAbreConexaoComEmpresa_data();
    void threadAbreConexaoComEmpresa();
    void senhaDoPapelNaoApareceNoErro();

private:
    // Declared before the data module, so that member destruction also releases the module first
    // if cleanupTestCase has not run.
    std::unique_ptr<BancoTeste> m_banco;
    std::unique_ptr<TDataModule_Library> m_dataModule;
};

// Each row gives the value handed in, the one column that must receive it and what must be read
// back from there. The integer and floating types all end in NUMERO, so their expected values are
// doubles.
void TestU_KORVA::gravaClausulaIn_data()
{
    QTest::addColumn<QVariant>("valor");
    QTest::addColumn<QString>("coluna");
    QTest::addColumn<QVariant>("gravado");
    QTest::newRow("int") << QVariant(int(4711)) << "NUMERO" << QVariant(4711.0);
    QTest::newRow("short") << QVariant::fromValue(short(-12)) << "NUMERO" << QVariant(-12.0);
    QTest::newRow("byte") << QVariant::fromValue(uchar(200)) << "NUMERO" << QVariant(200.0);
    QTest::newRow("double") << QVariant(1234.5) << "NUMERO" << QVariant(1234.5);
    // 0.1f widened directly to double is about 0.1000000015, which QCOMPARE does not accept as
    // 0.1. The row therefore demands that a float be stored as its short decimal value, not by
    // plain widening.
    QTest::newRow("single") << QVariant::fromValue(0.1f) << "NUMERO" << QVariant(0.1);
    // A date without a time is stored as midnight of that day.
    QTest::newRow("data") << QVariant(QDate(2024, 12, 31)) << "DATA"
                          << QVariant(QDateTime(QDate(2024, 12, 31), QTime(0, 0)));
    QTest::newRow("data e hora") << QVariant(QDateTime(QDate(2025, 1, 2), QTime(13, 45, 10))) << "DATA"
                                 << QVariant(QDateTime(QDate(2025, 1, 2), QTime(13, 45, 10)));
    QTest::newRow("texto") << QVariant(QStringLiteral("Ordem ção")) << "CARACTER"
                           << QVariant(QStringLiteral("Ordem ção"));
    // Raw bytes are accepted as text and land in the character column.
    QTest::newRow("bytes") << QVariant(QByteArray("ABC")) << "CARACTER" << QVariant(QStringLiteral("ABC"));
}

void TestU_KORVA::gravaClausulaIn()
{
    QFETCH(QVariant, valor);
    QFETCH(QString, coluna);
    QFETCH(QVariant, gravado);

    GravaClausulaIn(9, valor);

    // Reads the table without a filter, so a stray row under another key would show in the count
    // as well.
    platform::Query consulta;
    consulta.setSql(QStringLiteral("SELECT CHAVE, NUMERO, DATA, CARACTER FROM KORVA.CLAUSULA_IN"));
    consulta.open();
    QCOMPARE(consulta.recordCount(), 1);
    QCOMPARE(consulta.fieldByName(QStringLiteral("CHAVE")).asInteger(), 9);
    // The column named by the row must be filled and the other two must be null: for "DATA",
    // isNull is false for DATA and true for NUMERO and CARACTER.
    for (const QString& nome : {QStringLiteral("NUMERO"), QStringLiteral("DATA"), QStringLiteral("CARACTER")})
        QCOMPARE(consulta.fieldByName(nome).isNull(), nome != coluna);

    const platform::Field campo = consulta.fieldByName(coluna);
    if (coluna == QLatin1String("NUMERO"))
        QCOMPARE(campo.asFloat(), gravado.toDouble());
    else if (coluna == QLatin1String("DATA"))
        QCOMPARE(campo.asDateTime(), gravado.toDateTime());
    else
        QCOMPARE(campo.asString(), gravado.toString());
}

// Types that must be refused although some are close to accepted ones: int, short and uchar are
// stored, while ushort, uint and the 64-bit integers are not, however small the value.
void TestU_KORVA::gravaClausulaInRecusaTipo_data()
{
    QTest::addColumn<QVariant>("valor");
    QTest::newRow("vazio") << QVariant();
    // Unlike the row above, this variant has a type (nullptr_t), so a check for an invalid
    // QVariant alone would not cover it.
    QTest::newRow("nulo") << QVariant::fromValue(nullptr);
    QTest::newRow("booleano") << QVariant(true);
    QTest::newRow("inteiro de 64 bits") << QVariant(qlonglong(5));
    QTest::newRow("inteiro de 64 bits sem sinal") << QVariant(qulonglong(5));
    QTest::newRow("word") << QVariant::fromValue(ushort(5));
    QTest::newRow("long word") << QVariant(uint(5));
    QTest::newRow("hora") << QVariant(QTime(10, 0));
    QTest::newRow("lista") << QVariant(QStringList{QStringLiteral("a")});
}

void TestU_KORVA::gravaClausulaInRecusaTipo()
{
    QFETCH(QVariant, valor);
    // The exact message is part of the contract, and the refusal must leave no row behind.
    QCOMPARE(mensagemDe([&] { GravaClausulaIn(9, valor); }), QStringLiteral("Tipo de dado inválido!"));
    QVERIFY(m_banco->sql(QStringLiteral("SELECT * FROM KORVA.CLAUSULA_IN")).isEmpty());
}

void TestU_KORVA::apagaClausulaIn()
{
    // Two rows share key 9, one numeric and one text, so the deletion must go by key alone and
    // take both; key 10 has to survive.
    GravaClausulaIn(9, 1);
    GravaClausulaIn(9, QStringLiteral("x"));
    GravaClausulaIn(10, 2);
    ApagaClausulaIn(9);
    const auto linhas = m_banco->sql(QStringLiteral("SELECT CHAVE, NUMERO FROM KORVA.CLAUSULA_IN"));
    QCOMPARE(linhas.size(), 1);
    QCOMPARE(linhas.first().at(0).toInt(), 10);
    ApagaClausulaIn(77); // no rows: nothing to do, no error
}

void TestU_KORVA::leParametrosConexao()
{
    // Written out of order; another module's value stays untouched.
    const QString inserir =
        QStringLiteral("INSERT INTO KORVA.KORVA_SESSION (NAME, C_VALUE, N_VALUE) VALUES (?, ?, ?)");
    // N_VALUE holds the position in the resulting list, and the "*BDE*" prefix marks the rows that
    // belong to it. The last of these has a null C_VALUE.
    m_banco->sql(inserir, {QStringLiteral("*BDE*LANGUAGE"), QStringLiteral("2"), 3});
    m_banco->sql(inserir, {QStringLiteral("*BDE*SERVER NAME"), QStringLiteral("PROD"), 1});
    m_banco->sql(inserir, {QStringLiteral("OUTRO_MODULO"), QStringLiteral("x"), 0});
    m_banco->sql(inserir, {QStringLiteral("*BDE*USER NAME"), QStringLiteral("OPERADOR"), 2});
    m_banco->sql(inserir, {QStringLiteral("*BDE*ENABLE BCD"), QVariant(QMetaType::fromType<QString>()), 4});

    // Sorted by N_VALUE from 1 to 4, prefix removed, one NAME=value per line. The null value keeps
    // its line with nothing after the equals sign.
    QCOMPARE(LeParametrosConexao(), QStringLiteral("SERVER NAME=PROD\nUSER NAME=OPERADOR\nLANGUAGE=2\nENABLE BCD="));
    // Reading consumes the parameters: their rows are gone afterwards, and the second call below
    // gets an empty string.
    const auto restantes = m_banco->sql(QStringLiteral("SELECT NAME FROM KORVA.KORVA_SESSION"));
    QCOMPARE(restantes.size(), 1);
    QCOMPARE(restantes.first().first().toString(), QStringLiteral("OUTRO_MODULO"));

    QCOMPARE(LeParametrosConexao(), QString());
}

// The client name is used when it is acceptable; otherwise the computer name is expected, cut to
// 15 characters and then put in upper case.
void TestU_KORVA::nomeEstacao_data()
{
    QTest::addColumn<bool>("definido");
    QTest::addColumn<QString>("cliente");
    QTest::addColumn<QString>("esperado");
    const QString computador = QSysInfo::machineHostName().left(15).toUpper();
    QTest::newRow("sem variável") << false << QString() << computador;
    QTest::newRow("vazia") << true << QString() << computador;
    QTest::newRow("só brancos") << true << QStringLiteral("     ") << computador;
    QTest::newRow("Console") << true << QStringLiteral(" Console ") << computador;
    QTest::newRow("MS Sans Serif") << true << QStringLiteral("MS Sans Serif") << computador;
    // Five characters with the blanks but three without them, which is too short, so the computer
    // name is expected.
    QTest::newRow("três letras") << true << QStringLiteral(" abc ") << computador;
    QTest::newRow("interrogação") << true << QStringLiteral("term?01") << computador;
    QTest::newRow("ÿ") << true << QStringLiteral("termÿ01") << computador;
    QTest::newRow("nome do cliente") << true << QStringLiteral("balanca07") << QStringLiteral("BALANCA07");
    // Blanks are left out only when the name is judged: the accepted name keeps its leading blank
    // and is merely put in upper case.
    QTest::newRow("quatro letras com brancos") << true << QStringLiteral(" ab1 d") << QStringLiteral(" AB1 D");
    // The comparison with "Console" minds the case, so this spelling counts as an ordinary client
    // name.
    QTest::newRow("console minúsculo é um nome") << true << QStringLiteral("console") << QStringLiteral("CONSOLE");
}

void TestU_KORVA::nomeEstacao()
{
    QFETCH(bool, definido);
    QFETCH(QString, cliente);
    QFETCH(QString, esperado);
    // An unset variable and an empty one are separate cases, hence the flag beside the text.
    if (definido)
        qputenv("ClientName", cliente.toUtf8());
    else
        qunsetenv("ClientName");
    const QString nome = NomeEstacao();
    // Cleared before the comparison, because a failing QCOMPARE returns at once and would leave
    // the variable set for what runs next.
    qunsetenv("ClientName");
    QCOMPARE(nome, esperado);
}

void TestU_KORVA::proximoValorSequence()
{
    // Sets a known start, so the results follow from it: 40 + 5 = 45, then 45 + 5 = 50. The blanks
    // and the tab around the first name must not matter.
    m_banco->sql(QStringLiteral("UPDATE main.ORA_SEQUENCE SET LAST_NUMBER = 40, INCREMENT_BY = 5"
                                " WHERE SEQUENCE_OWNER = 'KORVA_PCP' AND SEQUENCE_NAME = 'SQ_LOTE_ENTRADA'"));
    QCOMPARE(ProximoValorSequence(QStringLiteral("  KORVA_PCP.SQ_LOTE_ENTRADA \t")), 45.0);
    QCOMPARE(ProximoValorSequence(QStringLiteral("KORVA_PCP.SQ_LOTE_ENTRADA")), 50.0);

    // The message quotes the name with its outer blanks removed.
    QCOMPARE(mensagemDe([] { ProximoValorSequence(QStringLiteral("  KORVA_PCP.SQ_INEXISTENTE  ")); }),
             QStringLiteral("Sequence KORVA_PCP.SQ_INEXISTENTE não existe!"));
}

void TestU_KORVA::buscaValorCampo_data()
{
    QTest::addColumn<QString>("tabela");
    QTest::addColumn<QString>("campo");
    QTest::addColumn<QString>("chave");
    QTest::addColumn<QString>("condicao");
    QTest::addColumn<QVariant>("valorChave");
    QTest::addColumn<QVariant>("esperado");
    const QString linha = QStringLiteral("KORVA_PCP.LINHA_PRODUCAO");
    const QString empresa = QStringLiteral("CODIGO_EMPRESA");
    const QString id = QStringLiteral("ID_LINHA_PRODUCAO");
    QTest::newRow("chave numérica") << linha << empresa << id << QString() << QVariant(8.0) << QVariant(2);
    QTest::newRow("chave inteira") << linha << empresa << id << QString() << QVariant(1) << QVariant(1);
    // This row and the next use the same key, 2, whose company is 1. The extra condition is
    // combined with the key, so asking for company 2 finds nothing and gives null.
    QTest::newRow("condição atendida") << linha << empresa << id << QStringLiteral("CODIGO_EMPRESA = 1")
                                       << QVariant(2) << QVariant(1);
    QTest::newRow("condição não atendida") << linha << empresa << id << QStringLiteral("CODIGO_EMPRESA = 2")
                                           << QVariant(2) << QVariant();
    QTest::newRow("nenhuma linha") << linha << empresa << id << QString() << QVariant(999) << QVariant();
    QTest::newRow("chave texto") << QStringLiteral("KORVA_VEN.PRODUTO") << QStringLiteral("DIAS_VALIDADE")
                                 << QStringLiteral("CODIGO_PRODUTO") << QString()
                                 << QVariant(QStringLiteral("100202")) << QVariant(90);
}

void TestU_KORVA::buscaValorCampo()
{
    QFETCH(QString, tabela);
    QFETCH(QString, campo);
    QFETCH(QString, chave);
    QFETCH(QString, condicao);
    QFETCH(QVariant, valorChave);
    QFETCH(QVariant, esperado);

    const QVariant valor = BuscaValorCampo(tabela, campo, chave, condicao, valorChave);
    QCOMPARE(valor.isNull(), esperado.isNull());
    if (!esperado.isNull())
        QCOMPARE(valor.toDouble(), esperado.toDouble());
}

void TestU_KORVA::leConfiguracaoSistema()
{
    QCOMPARE(LeConfiguracaoSistema(QStringLiteral("UTILIZA_RENDIMENTO")).toInt(), 0);
    // The argument is a column name, so an unknown one must raise an error instead of giving a
    // null.
    QVERIFY(!mensagemDe([] { LeConfiguracaoSistema(QStringLiteral("COLUNA_INEXISTENTE")); }).isEmpty());

    // Keeps the row's first column, used below as ID_CONFIG_KORVA, so the row can be put back
    // under the same id.
    const auto linha = m_banco->sql(QStringLiteral("SELECT * FROM KORVA.CONFIG_KORVA"));
    m_banco->sql(QStringLiteral("DELETE FROM KORVA.CONFIG_KORVA"));
    // The result is only kept here and checked after the row is back, so a failed check does not
    // leave the table empty for later tests.
    const QVariant semLinha = LeConfiguracaoSistema(QStringLiteral("UTILIZA_RENDIMENTO"));
    m_banco->sql(QStringLiteral("INSERT INTO KORVA.CONFIG_KORVA (ID_CONFIG_KORVA, UTILIZA_RENDIMENTO) VALUES (?, ?)"),
                 {linha.first().at(0), 0});
    QVERIFY(semLinha.isNull());
}

// Zero and negative codes stand for all companies and give a fixed text, while a positive code
// with no company gives an empty string.
void TestU_KORVA::nomeEmpresa_data()
{
    QTest::addColumn<double>("codigo");
    QTest::addColumn<QString>("nome");
    QTest::newRow("zero") << 0.0 << QStringLiteral("<Todas>");
    QTest::newRow("negativo") << -3.0 << QStringLiteral("<Todas>");
    QTest::newRow("empresa 1") << 1.0 << QStringLiteral("FRIGORÍFICO SERRA AZUL LTDA");
    QTest::newRow("inexistente") << 999.0 << QString();
}

void TestU_KORVA::nomeEmpresa()
{
    QFETCH(double, codigo);
    QFETCH(QString, nome);
    QCOMPARE(NomeEmpresa(codigo), nome);
}

void TestU_KORVA::empresaUsuarioELogotipo()
{
    QCOMPARE(UsuarioBanco(), QStringLiteral("OPERADOR"));

    m_dataModule->SetEmpresa(1);
    const QVariant empresa = EmpresaAtual();
    // The type is checked apart from the value, because toInt() would also convert a double or a
    // text.
    QCOMPARE(empresa.typeId(), int(QMetaType::Int));
    QCOMPARE(empresa.toInt(), 1);
    const std::unique_ptr<QImage> logotipo = LogotipoEmpresa();
    QVERIFY(logotipo);
    QVERIFY(!logotipo->isNull());

    // A company without a logo, and a failing company change.
    m_banco->sql(QStringLiteral("UPDATE KORVA_FIS.EMPRESA SET LOGOTIPO = NULL WHERE CODIGO_EMPRESA = 2"));
    m_dataModule->SetEmpresa(2);
    QCOMPARE(EmpresaAtual().toInt(), 2);
    QVERIFY(!LogotipoEmpresa());
    // A failed change must leave the previous company in force, which the next line confirms with
    // 2.
    QVERIFY_THROWS_EXCEPTION(platform::DatabaseError, m_dataModule->SetEmpresa(999));
    QCOMPARE(EmpresaAtual().toInt(), 2);

    // A logo that is no picture gives nothing, without an error.
    m_banco->sql(QStringLiteral("UPDATE KORVA_FIS.EMPRESA SET LOGOTIPO = X'00112233' WHERE CODIGO_EMPRESA = 2"));
    QVERIFY(!LogotipoEmpresa());
    // Returns to company 1 so that later tests do not start from company 2.
    m_dataModule->SetEmpresa(1);
}

void TestU_KORVA::setarDataUtilizacaoLayout()
{
    QSqlDatabase host = m_banco->conexaoHost();
    const QDateTime agora(QDate(2025, 6, 1), QTime(8, 30, 0));
    // With the demo database's clock pinned, the stamped date can be compared exactly with agora.
    platform::standin::pinClock(host, agora);
    // The database name is looked up whatever its case.
    SetarDataUtilizacaoLayout(QStringLiteral("data_base"), 101);
    platform::standin::pinClock(host, QDateTime());

    platform::Query consulta;
    consulta.setSql(QStringLiteral("SELECT ID_LAYOUT_EXP, DATA_UTILIZACAO FROM KORVA_VEN.LAYOUT_EXP"
                                   " WHERE ID_LAYOUT_EXP IN (101, 102) ORDER BY ID_LAYOUT_EXP"));
    consulta.open();
    // ORDER BY puts layout 101 first. Layout 102 is read after it to show that only the requested
    // layout was stamped.
    QCOMPARE(consulta.fieldByName(QStringLiteral("DATA_UTILIZACAO")).asDateTime(), agora);
    consulta.next();
    QVERIFY(consulta.fieldByName(QStringLiteral("DATA_UTILIZACAO")).asDateTime() != agora);

    QVERIFY_THROWS_EXCEPTION(platform::DatabaseError,
                             SetarDataUtilizacaoLayout(QStringLiteral("OUTRA_BASE"), 101));
}

// Four hex digits make one UTF-16 unit, low byte first: "4100" is 0x0041, "A", and "ac20" is
// 0x20AC, "€".
void TestU_KORVA::hexParaTexto_data()
{
    QTest::addColumn<QByteArray>("hex");
    QTest::addColumn<QString>("texto");
    QTest::newRow("vazio") << QByteArray() << QString();
    QTest::newRow("duas letras") << QByteArray("41004200") << QStringLiteral("AB");
    QTest::newRow("minúsculas e acento") << QByteArray("e9006100") << QStringLiteral("éa");
    QTest::newRow("fora do latim") << QByteArray("ac20") << QStringLiteral("€");
    // Six digits are three bytes: the first two make "A" and the odd one is dropped.
    QTest::newRow("sobra ignorada") << QByteArray("410042") << QStringLiteral("A");
    // Seven bytes leave room for three characters. "4100" gives "A", then "4Z" stops the
    // conversion, so the remaining two stay zero even though "4300" is valid hex.
    QTest::newRow("dígito inválido") << QByteArray("41004Z00430044")
                                     << QString(QStringLiteral("A") + QChar(0) + QChar(0));
    // The length still comes from the input, eight digits for two characters, but nothing after
    // the invalid start is converted, not even "4100".
    QTest::newRow("inválido no início") << QByteArray("ZZ004100") << QString(2, QChar(0));
}

void TestU_KORVA::hexParaTexto()
{
    QFETCH(QByteArray, hex);
    QFETCH(QString, texto);
    QCOMPARE(HexParaTexto(hex), texto);
}

// The company a worker thread sees has to come from the DEFAULT COMPANY parameter; a missing or
// non-numeric one falls back to 1.
void TestU_KORVA::threadAbreConexaoComEmpresa_data()
{
    QTest::addColumn<Parametros>("parametros");
    QTest::addColumn<int>("empresa");
    QTest::newRow("empresa 1") << Parametros{{QStringLiteral("DEFAULT COMPANY"), QStringLiteral("1")}} << 1;
    QTest::newRow("empresa 2") << Parametros{{QStringLiteral("DEFAULT COMPANY"), QStringLiteral("2")}} << 2;
    QTest::newRow("sem empresa") << Parametros{{QStringLiteral("LANGUAGE"), QStringLiteral("1")}} << 1;
    QTest::newRow("não numérica") << Parametros{{QStringLiteral("DEFAULT COMPANY"), QStringLiteral("X")}} << 1;
}

void TestU_KORVA::threadAbreConexaoComEmpresa()
{
    QFETCH(Parametros, parametros);
    QFETCH(int, empresa);
    QStringList lista;
    for (const auto& [nome, valor] : parametros)
        lista << nome + QLatin1Char('=') + valor;

    platform::Database* banco = m_dataModule->Database1;
    // The handle is detached while the parameters are replaced, so the new list is already in
    // place when the session is attached again.
    banco->setHandle(nullptr);
    banco->setParams(lista);
    banco->setHandle(&m_banco->sessao());

    // No SetEmpresa is called in this test, so the 2 expected by the second row can only come from
    // the parameters.
    QCOMPARE(emOutraThread<int>([] { return EmpresaAtual().toInt(); }), empresa);
}

void TestU_KORVA::senhaDoPapelNaoApareceNoErro()
{
    // Kept so that the environment can be put back once the failing attempt is over.
    const QByteArray correta = qgetenv("KORVA_ROLE_PASSWORD");
    const QString errada = QStringLiteral("ERRADA0SENHA1DO2PAPEL3KORVA45");
    qputenv("KORVA_ROLE_PASSWORD", errada.toUtf8());
    // The error arises on the worker thread, is rethrown here by emOutraThread and only then
    // turned into text by mensagemDe.
    const QString mensagem = mensagemDe([] { emOutraThread<int>([] { return EmpresaAtual().toInt(); }); });
    // Restored before the checks, which return on failure and would otherwise leave the wrong
    // value in place.
    qputenv("KORVA_ROLE_PASSWORD", correta);

    // The attempt must really fail, because an empty message would pass the next check without
    // proving anything. The search ignores case, so a password repeated in other letter case is
    // found too.
    QVERIFY(!mensagem.isEmpty());
    QVERIFY2(!mensagem.contains(errada, Qt::CaseInsensitive), qPrintable(mensagem));
}

QTEST_MAIN(TestU_KORVA)
#include "tst_U_KORVA.moc"
