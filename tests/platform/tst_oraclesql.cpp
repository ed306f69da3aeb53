#include "DatabaseError.h"
#include "OracleSql.h"
#include "ServerScript.h"

#include <QtTest>

using platform::translateOracleSql;

// The stand-in and the server dialect translate the module's Oracle
// statements on tokens; the server's scripts are written from the stand-in's.
class TestOracleSql : public QObject {
    Q_OBJECT
private slots:
    void translates_data();
    void translates();
    void tableLockRunsNothingOnStandIn();
    void refuses_data();
    void refuses();
    void setRoleKeepsPasswordOutOfText();
    void blockBecomesAtomicCalls();
    void writeLockOnlyForRoutinesThatMayWrite_data();
    void writeLockOnlyForRoutinesThatMayWrite();
    void bindNamesInOrderOfFirstUse();
    void translatesForServer_data();
    void translatesForServer();
    void serverBlockRunsAsOneTransactionOnlyWhenItMust();
    void serverPlaceholderFollowsTheValue();
    void serverScriptFromTheStandInDescription();
};

// Answers for names in upper case with schema, package and routine joined by double underscores,
// however the statement spelled them. A dotted name not listed here stays a column reference in a
// query, but is refused as a call in a block.
static bool knownRoutine(const QString& name)
{
    static const QSet<QString> routines{QStringLiteral("KORVA__PKG_KORVA__GET_EMPRESA"),
                                        QStringLiteral("KORVA__PKG_KORVA__SET_EMPRESA"),
                                        QStringLiteral("KORVA__SET_NLS_PARAMETERS"),
                                        QStringLiteral("KORVA_FIS__PKG_INCONSISTENCIA_CONTABIL__ZERA_INCONSISTENCIA")};
    return routines.contains(name);
}

void TestOracleSql::translates_data()
{
    QTest::addColumn<QString>("oracle");
    QTest::addColumn<QString>("sqlite");
    // A leading = marks a parameter that carries its own value; the other entries are bind names
    // the caller has to supply.
    QTest::addColumn<QStringList>("params"); // bind names, or =literal

    QTest::newRow("sysdate") << "SELECT SYSDATE Data FROM DUAL" << "SELECT ORA_SYSDATE() Data FROM DUAL" << QStringList();
    QTest::newRow("sysdate in literal stays") << "select 'SYSDATE' from dual" << "select 'SYSDATE' from dual" << QStringList();
    // The comment and the line break leave blanks behind, so the words around them do not run
    // together. The expected text needs all three spaces.
    QTest::newRow("sysdate in comment goes") << "select 1 -- SYSDATE\nfrom dual" << "select 1   from dual" << QStringList();
    QTest::newRow("user, quoted alias kept") << "select user \"USER\" from dual" << "select ORA_USER() \"USER\" from dual" << QStringList();
    // The sequence name leaves the text and travels as a literal parameter of ORA_NEXTVAL.
    QTest::newRow("nextval with schema") << "SELECT KORVA_PCP.SQ_LOTE_ENTRADA.NEXTVAL SEQUENCIAL FROM DUAL"
                                         << "SELECT ORA_NEXTVAL(?) SEQUENCIAL FROM DUAL" << QStringList{"=KORVA_PCP.SQ_LOTE_ENTRADA"};
    // Oracle lets a function without arguments be called without parentheses, so the translator
    // has to know the name and add them.
    QTest::newRow("package function without parentheses") << "select KORVA.PKG_KORVA.Get_Empresa EMPRESA from dual"
                                                           << "select KORVA__PKG_KORVA__GET_EMPRESA() EMPRESA from dual" << QStringList();
    // This has the same three-part shape as the package function above. Only knownRoutine tells
    // them apart, so the column is left alone.
    QTest::newRow("schema.table.column stays") << "select KORVA_FIS.EMPRESA.LOGOTIPO from KORVA_FIS.EMPRESA"
                                               << "select KORVA_FIS.EMPRESA.LOGOTIPO from KORVA_FIS.EMPRESA" << QStringList();
    QTest::newRow("delete without from") << "DELETE KORVA.CLAUSULA_IN WHERE CHAVE = :Chave"
                                         << "DELETE FROM KORVA.CLAUSULA_IN WHERE CHAVE = ?" << QStringList{"CHAVE"};
    QTest::newRow("delete with from") << "delete from t where a = :a" << "delete from t where a = ?" << QStringList{"A"};
    // Marks are positional, so a name used twice is listed twice, once per mark. Names are put in
    // upper case: :Y is reported as Y and :x as X.
    QTest::newRow("binds in order, repeated") << "select * from t where a = :x and b = :Y and c = :x"
                                              << "select * from t where a = ? and b = ? and c = ?" << QStringList{"X", "Y", "X"};
    QTest::newRow("numeric bind name") << "select a from t where k = :1" << "select a from t where k = ?" << QStringList{"1"};
    QTest::newRow("colon inside literal") << "select to_char(sysdate, 'HH24:MI') from dual"
                                          << "select to_char(ORA_SYSDATE(), 'HH24:MI') from dual" << QStringList();
    // Oracle treats an empty text as null; SQLite keeps the two apart, so the literal has to be
    // rewritten.
    QTest::newRow("empty literal is null") << "update t set a = '' where b = 'x'" << "update t set a = NULL where b = 'x'" << QStringList();
    QTest::newRow("escaped quote") << "select 'it''s' from dual" << "select 'it''s' from dual" << QStringList();
    QTest::newRow("minus") << "select a from t minus select a from u" << "select a from t EXCEPT select a from u" << QStringList();
    QTest::newRow("for update dropped") << "select a from t where b = 1 for update nowait" << "select a from t where b = 1 " << QStringList();
    QTest::newRow("trailing semicolon") << "select 1 from dual;" << "select 1 from dual" << QStringList();
    QTest::newRow("row limit") << "select a from t order by a desc fetch first :n rows only"
                               << "select a from t order by a desc LIMIT ? " << QStringList{"N"};
    // The whole expression in parentheses goes into LIMIT, and N follows B because parameters keep
    // the order of their marks.
    QTest::newRow("row limit, next row, expression")
        << "select a from t where b = :b order by 1 fetch next (:n + 1) row only"
        << "select a from t where b = ? order by 1 LIMIT (? + 1) " << QStringList{"B", "N"};
    QTest::newRow("row limit in a subquery")
        << "select * from (select a from t order by a fetch first :n rows only) union all select 1 from dual"
        << "select * from (select a from t order by a LIMIT ? ) union all select 1 from dual" << QStringList{"N"};
    // The word fetch is rewritten only where it opens a row limit; here it is a plain column name.
    QTest::newRow("column named fetch") << "select fetch from t" << "select fetch from t" << QStringList();
}

void TestOracleSql::translates()
{
    QFETCH(QString, oracle);
    QFETCH(QString, sqlite);
    QFETCH(QStringList, params);
    const auto result = translateOracleSql(oracle, knownRoutine);
    QVERIFY2(result.ok(), qPrintable(result.error));
    QCOMPARE(result.statements.size(), 1);
    QCOMPARE(result.statements[0].text, sqlite);
    QStringList got;
    // Brings each parameter into the notation of the params column: the bind name, or = and the
    // value when there is no name.
    for (const auto& p : result.statements[0].params)
        got << (p.name.isEmpty() ? u'=' + p.literal.toString() : p.name);
    QCOMPARE(got, params);
}

// The stand-in's transactions hold the database's write lock from their
// start: a table lock runs nothing there.
void TestOracleSql::tableLockRunsNothingOnStandIn()
{
    const auto result = translateOracleSql(QStringLiteral("LOCK TABLE korva_pcp.lote_separacao IN EXCLUSIVE MODE"),
                                           knownRoutine);
    // Success with an empty list is a valid result, so a caller must not take the absence of
    // statements for an error.
    QVERIFY2(result.ok(), qPrintable(result.error));
    QVERIFY(result.statements.isEmpty());
}

void TestOracleSql::refuses_data()
{
    QTest::addColumn<QString>("oracle");
    // A piece of text the error message must contain, so that it names the construct that was
    // refused.
    QTest::addColumn<QString>("construct");
    QTest::newRow("outer join") << "select * from a, b where a.x = b.x(+)" << "(+)";
    QTest::newRow("rownum") << "select * from t where rownum = 1" << "ROWNUM";
    QTest::newRow("connect by") << "select level from dual connect by level < 3" << "CONNECT";
    QTest::newRow("declare block") << "DECLARE x NUMBER; BEGIN NULL; END;" << "DECLARE";
    QTest::newRow("plsql assignment") << "BEGIN x := 1; END;" << "PL/SQL";
    // Inside a block a dotted name can only be a call, so an unlisted routine is an error here,
    // while in a query it would pass as a column.
    QTest::newRow("unknown procedure") << "BEGIN KORVA.PKG_NADA.FAZ(1); END;" << "KORVA.PKG_NADA.FAZ";
    // Several statements are accepted only between BEGIN and END, where they form one unit.
    QTest::newRow("two statements") << "delete from a; delete from b" << "vários";
    QTest::newRow("unterminated literal") << "select 'abc from dual" << "literal";
    QTest::newRow("merge") << "MERGE INTO t USING u ON (1=1)" << "MERGE";
    // SQLite's LIMIT takes a number of rows and has neither a percentage nor ties, so these two
    // forms are refused.
    QTest::newRow("row limit in percent") << "select a from t fetch first 10 percent rows only" << "FETCH";
    QTest::newRow("row limit with ties") << "select a from t order by a fetch first 3 rows with ties" << "FETCH";
}

void TestOracleSql::refuses()
{
    QFETCH(QString, oracle);
    QFETCH(QString, construct);
    const auto result = translateOracleSql(oracle, knownRoutine);
    QVERIFY(!result.ok());
    QVERIFY2(result.error.contains(construct), qPrintable(result.error));
    // A refused text leaves no statements behind, so no half of it can be run by mistake.
    QVERIFY(result.statements.isEmpty());
}

void TestOracleSql::setRoleKeepsPasswordOutOfText()
{
    // The password starts with a digit and must still be read as one word. Role and password both
    // leave the text and become literal parameters, in that order.
    const auto result = translateOracleSql(QStringLiteral("SET ROLE KORVA_USER IDENTIFIED BY 9SECRETX42"), knownRoutine);
    QVERIFY(result.ok());
    QCOMPARE(result.statements.size(), 1);
    QVERIFY(!result.statements[0].text.contains(QLatin1String("SECRET")));
    QCOMPARE(result.statements[0].params.size(), 2);
    QCOMPARE(result.statements[0].params[0].literal.toString(), QStringLiteral("KORVA_USER"));
    QCOMPARE(result.statements[0].params[1].literal.toString(), QStringLiteral("9SECRETX42"));
}

void TestOracleSql::blockBecomesAtomicCalls()
{
    const auto result = translateOracleSql(
        QStringLiteral("BEGIN  KORVA_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia;  "
                       "DELETE KORVA_FIS.INCONSISTENCIA_CONTABILIZACAO;END;"),
        knownRoutine);
    QVERIFY2(result.ok(), qPrintable(result.error));
    // The block's statements must succeed or fail together, which the caller learns from atomic.
    QVERIFY(result.atomic);
    QCOMPARE(result.statements.size(), 2);
    // A procedure call turns into a SELECT of a function, with parentheses added and the name in
    // upper case although the block wrote it in lower case.
    QCOMPARE(result.statements[0].text, QStringLiteral("SELECT KORVA_FIS__PKG_INCONSISTENCIA_CONTABIL__ZERA_INCONSISTENCIA()"));
    QCOMPARE(result.statements[1].text, QStringLiteral("DELETE FROM KORVA_FIS.INCONSISTENCIA_CONTABILIZACAO"));

    const auto call = translateOracleSql(QStringLiteral("BEGIN KORVA.PKG_KORVA.SET_EMPRESA(:empresa); END;"), knownRoutine);
    QVERIFY(call.ok());
    QCOMPARE(call.statements[0].text, QStringLiteral("SELECT KORVA__PKG_KORVA__SET_EMPRESA(?)"));
    QCOMPARE(call.statements[0].params[0].name, QStringLiteral("EMPRESA"));
}

void TestOracleSql::writeLockOnlyForRoutinesThatMayWrite_data()
{
    QTest::addColumn<QString>("oracle");
    QTest::addColumn<bool>("atomic");
    QTest::newRow("reads only") << "select korva.pkg_korva.get_empresa from dual" << false;
    QTest::newRow("may write") << "select korva.pkg_korva.set_empresa(:e) from dual" << true;
    // One routine that may write is enough to make the whole statement take the lock.
    QTest::newRow("both") << "select korva.pkg_korva.get_empresa, korva.pkg_korva.set_empresa(:e) from dual" << true;
}

void TestOracleSql::writeLockOnlyForRoutinesThatMayWrite()
{
    // A statement that calls a routine that may write holds the write lock
    // from its start; one that only reads takes none.
    QFETCH(QString, oracle);
    QFETCH(bool, atomic);
    // The last callback names the routines that only read. The empty one before it is the place
    // for session tables, which this target does not use.
    const platform::SqlTarget target{platform::SqlDialect::StandIn, knownRoutine, {}, [](const QString& name) {
                                         return name == QLatin1String("KORVA__PKG_KORVA__GET_EMPRESA");
                                     }};
    const auto result = translateOracleSql(oracle, target);
    QVERIFY2(result.ok(), qPrintable(result.error));
    QCOMPARE(result.atomic, atomic);
}

void TestOracleSql::bindNamesInOrderOfFirstUse()
{
    // The text hides colons where no bind stands: in a literal, in both kinds of comment and in an
    // assignment sign. :Peso and :peso count as one name.
    const QString sql = QStringLiteral("select :Peso, ':NAO' texto, /* :NEM */ x from t -- :NADA\n"
                                       " where a = :CODIGO and b = :peso and c := 1 and d = :Data_2");
    // Unlike the translator's parameters, names keep the spelling of their first use and appear
    // once.
    QCOMPARE(platform::bindNames(sql), (QStringList{QStringLiteral("Peso"), QStringLiteral("CODIGO"), QStringLiteral("Data_2")}));
    // In an unterminated literal the rest of the text belongs to the literal, so no bind is found
    // and nothing fails.
    QVERIFY(platform::bindNames(QStringLiteral("select ':x")).isEmpty());
}

static platform::SqlTarget serverTarget()
{
    // The session table callback receives schema and table in upper case with a dot between them.
    // The comparison is case sensitive, yet the rows below write the name in lower case.
    return {platform::SqlDialect::Server, knownRoutine,
            [](const QString& name) { return name == u"KORVA.CLAUSULA_IN"; },
            {}};
}

void TestOracleSql::translatesForServer_data()
{
    QTest::addColumn<QString>("oracle");
    QTest::addColumn<QString>("server"); // '$' stands for a parameter mark
    QTest::addColumn<QStringList>("params");

    QTest::newRow("sysdate") << "SELECT SYSDATE Data FROM DUAL" << "SELECT ORA_SYSDATE() Data FROM DUAL" << QStringList();
    QTest::newRow("user") << "select user \"USER\" from dual" << "select ORA_USER() \"USER\" from dual" << QStringList();
    // On the server the literal is the sequence name in lower case, the form unquoted names take
    // in PostgreSQL.
    QTest::newRow("nextval is the server's sequence")
        << "SELECT KORVA_PCP.SQ_LOTE_ENTRADA.NEXTVAL SEQUENCIAL FROM DUAL"
        << "SELECT nextval($) SEQUENCIAL FROM DUAL" << QStringList{"=korva_pcp.sq_lote_entrada"};
    QTest::newRow("currval") << "select KORVA_PCP.SQ_LOTE_ENTRADA.CURRVAL from dual" << "select currval($) from dual"
                             << QStringList{"=korva_pcp.sq_lote_entrada"};
    QTest::newRow("package function") << "select KORVA.PKG_KORVA.Get_Empresa EMPRESA from dual"
                                      << "select KORVA.PKG_KORVA__GET_EMPRESA() EMPRESA from dual" << QStringList();
    QTest::newRow("unknown three-part name stays") << "select KORVA_FIS.EMPRESA.LOGOTIPO from KORVA_FIS.EMPRESA"
                                                   << "select KORVA_FIS.EMPRESA.LOGOTIPO from KORVA_FIS.EMPRESA" << QStringList();
    QTest::newRow("delete without from") << "DELETE KORVA.T WHERE CHAVE = :Chave"
                                         << "DELETE FROM KORVA.T WHERE CHAVE = $" << QStringList{"CHAVE"};
    // pg_temp is the schema of the session's own temporary tables, so the statement cannot reach
    // rows of another session. The inserted FROM is in upper case while the rest keeps its
    // spelling.
    QTest::newRow("session table is the session's own") << "delete korva.clausula_in where chave = 9"
                                                        << "delete FROM pg_temp.clausula_in where chave = 9" << QStringList();
    QTest::newRow("empty text is null") << "update t set a = '' where b = 'x'" << "update t set a = NULL where b = 'x'"
                                        << QStringList();
    QTest::newRow("row locks stay") << "select a from t where k = :k for update nowait"
                                    << "select a from t where k = $ for update nowait" << QStringList{"K"};
    QTest::newRow("table lock stays") << "lock table korva_pcp.lote_separacao in exclusive mode"
                                      << "lock table korva_pcp.lote_separacao in exclusive mode" << QStringList();
    QTest::newRow("binary literal") << "insert into t values (X'0A1B')" << "insert into t values (decode('0A1B', 'hex'))"
                                    << QStringList();
    QTest::newRow("minus") << "select a from t minus select a from u" << "select a from t EXCEPT select a from u"
                           << QStringList();
    QTest::newRow("subquery in from gets a name")
        << "select n from (select 1 n from dual) where n = 1"
        << "select n from (select 1 n from dual) ORA_SUBQUERY_1 where n = 1" << QStringList();
    // The number counts the names handed out, not the subqueries: the second one already has the
    // name x, so the third gets 2.
    QTest::newRow("subqueries after a comma and a join")
        << "select * from (select 1 a from dual), (select 2 b from dual) x join (select 3 c from dual) on 1 = 1"
        << "select * from (select 1 a from dual) ORA_SUBQUERY_1, (select 2 b from dual) x join (select 3 c from dual) "
           "ORA_SUBQUERY_2 on 1 = 1"
        << QStringList();
    // DECODE treats two nulls as equal, which a plain = would not, hence IS NOT DISTINCT FROM. The
    // unpaired last argument becomes the ELSE.
    QTest::newRow("decode is the case it means")
        << "select decode(:u, 'U', count(*), nvl(sum(p), 0)) from t"
        << "select CASE WHEN ($) IS NOT DISTINCT FROM ('U') THEN (count(*)) ELSE (COALESCE(sum(p), 0)) END from t"
        << QStringList{"U"};
    // The subject is written out once per case, so its bind appears twice in the parameters. With
    // no argument left over there is no ELSE, and an unmatched value gives null.
    QTest::newRow("decode with a bind in the subject binds it per case")
        << "select decode(:x, 1, 'a', 2, 'b') from dual"
        << "select CASE WHEN ($) IS NOT DISTINCT FROM (1) THEN ('a') WHEN ($) IS NOT DISTINCT FROM (2) THEN ('b') END from dual"
        << QStringList{"X", "X"};
    QTest::newRow("row limit stays") << "select a from t order by a fetch first :n rows only"
                                     << "select a from t order by a fetch first $ rows only" << QStringList{"N"};
    // Only a subquery that stands as a table in FROM gets a generated name; after one inside an
    // expression or IN list a name would be a syntax error.
    QTest::newRow("scalar subqueries keep no name")
        << "select nvl((select 1 from dual), 0) v from t where a in (select b from u)"
        << "select COALESCE((select 1 from dual), 0) v from t where a in (select b from u)" << QStringList();
}

void TestOracleSql::translatesForServer()
{
    QFETCH(QString, oracle);
    QFETCH(QString, server);
    QFETCH(QStringList, params);
    const auto result = translateOracleSql(oracle, serverTarget());
    QVERIFY2(result.ok(), qPrintable(result.error));
    QCOMPARE(result.statements.size(), 1);
    // The translated text holds a special mark for each parameter and not a question mark, because
    // the final placeholder depends on the value bound later.
    QCOMPARE(result.statements[0].text, QString(server).replace(u'$', platform::kServerParameter));
    QStringList got;
    for (const auto& p : result.statements[0].params)
        got << (p.name.isEmpty() ? u'=' + p.literal.toString() : p.name);
    QCOMPARE(got, params);
    // None of these single statements asks for an explicit transaction, as the server already runs
    // each of them as one.
    QVERIFY(!result.atomic);
}

void TestOracleSql::serverBlockRunsAsOneTransactionOnlyWhenItMust()
{
    const auto one = translateOracleSql(QStringLiteral("BEGIN KORVA.PKG_KORVA.SET_EMPRESA(:empresa); END;"), serverTarget());
    QVERIFY2(one.ok(), qPrintable(one.error));
    QCOMPARE(one.statements.size(), 1);
    QCOMPARE(one.statements[0].text,
             QStringLiteral("SELECT KORVA.PKG_KORVA__SET_EMPRESA(%1)").arg(platform::kServerParameter));
    QVERIFY(!one.atomic); // one statement is one transaction there already

    // With two statements the server would commit the first before the second runs, so here atomic
    // must be set.
    const auto two = translateOracleSql(
        QStringLiteral("begin korva_fis.pkg_inconsistencia_contabil.zera_inconsistencia; delete korva.clausula_in; end;"),
        serverTarget());
    QVERIFY2(two.ok(), qPrintable(two.error));
    QCOMPARE(two.statements.size(), 2);
    QCOMPARE(two.statements[0].text, QStringLiteral("SELECT KORVA_FIS.PKG_INCONSISTENCIA_CONTABIL__ZERA_INCONSISTENCIA()"));
    QCOMPARE(two.statements[1].text, QStringLiteral("delete FROM pg_temp.clausula_in"));
    QVERIFY(two.atomic);

    QVERIFY(!translateOracleSql(QStringLiteral("BEGIN KORVA.NAO_EXISTE; END;"), serverTarget()).ok());
}

void TestOracleSql::serverPlaceholderFollowsTheValue()
{
    using platform::serverPlaceholder;
    // Dates and numbers carry an explicit type, whole numbers and fractions alike becoming
    // numeric.
    QCOMPARE(serverPlaceholder(QDateTime::currentDateTime()), QStringLiteral("CAST(? AS oracle.date)"));
    QCOMPARE(serverPlaceholder(20.15), QStringLiteral("CAST(? AS numeric)"));
    QCOMPARE(serverPlaceholder(qint64(7)), QStringLiteral("CAST(? AS numeric)"));
    // Texts and nulls take the type of their place, as Oracle converts them.
    QCOMPARE(serverPlaceholder(QStringLiteral("7")), QStringLiteral("?"));
    // A null is written into the text and leaves no question mark, so there is nothing to bind for
    // it.
    QCOMPARE(serverPlaceholder(QVariant()), QStringLiteral("NULL"));
    // A null number still knows its type from the QVariant and keeps the cast; a null text, like
    // an empty QVariant, has none to give.
    QCOMPARE(serverPlaceholder(QVariant(QMetaType::fromType<double>())), QStringLiteral("CAST(NULL AS numeric)"));
    QCOMPARE(serverPlaceholder(QVariant(QMetaType::fromType<QString>())), QStringLiteral("NULL"));
}

void TestOracleSql::serverScriptFromTheStandInDescription()
{
    // The input puts semicolons in a comment, in a default value and in trigger bodies. Splitting
    // at each semicolon would break all three, so the script has to be read as tokens.
    const QStringList out = platform::serverScript(QStringLiteral(
        "-- a comment; with a semicolon\n"
        "CREATE TABLE KORVA.T (ID NUMBER(10) NOT NULL PRIMARY KEY, NOME VARCHAR2(30) DEFAULT 'a;b', D DATE, C CLOB, B BLOB);\n"
        "CREATE UNIQUE INDEX KORVA.UX_T ON T (NOME);\n"
        "CREATE TABLE KORVA.LISTA_SESSAO (SESSAO VARCHAR2(40) NOT NULL, CHAVE INTEGER, DATA DATE);\n"
        "CREATE INDEX KORVA.IX_LISTA ON LISTA_SESSAO (SESSAO);\n"
        "CREATE VIEW KORVA.LISTA AS SELECT CHAVE, DATA FROM LISTA_SESSAO WHERE SESSAO = ORA_SESSION_ID();\n"
        "CREATE TRIGGER KORVA.TR_LISTA INSTEAD OF INSERT ON LISTA BEGIN INSERT INTO LISTA_SESSAO VALUES (1, 2, 3); END;\n"
        // A CASE in a trigger's body ends with an END of its own; comments
        // may come before a trigger.
        "-- the second trigger\n-- of the list\n\n"
        "CREATE TRIGGER KORVA.TR_LISTA_2 INSTEAD OF INSERT ON LISTA BEGIN\n"
        "  INSERT INTO LISTA_SESSAO VALUES (1, CASE WHEN NEW.CHAVE > 0 THEN 2 ELSE 3 END, 4);\n"
        "END;\n"
        "INSERT INTO main.ORA_SEQUENCE (SEQUENCE_OWNER, SEQUENCE_NAME, LAST_NUMBER, INCREMENT_BY) VALUES ('KORVA', 'SQ_T', 0, 1);\n"
        "INSERT INTO KORVA.T (ID, NOME, B) VALUES (1, '', X'FF');\n"
        "UPDATE main.ORA_SEQUENCE SET LAST_NUMBER = (SELECT MAX(ID) FROM KORVA.T) "
        "WHERE SEQUENCE_OWNER = 'KORVA' AND SEQUENCE_NAME = 'SQ_T';\n"));
    // The results keep the order of the input. Column types change to the server's, and the schema
    // of an index moves from its name to its table.
    const QStringList expected{
        "CREATE TABLE KORVA.T (ID numeric(10) NOT NULL PRIMARY KEY, NOME varchar(30) DEFAULT 'a;b', D oracle.date, "
        "C text, B bytea)",
        "CREATE UNIQUE INDEX UX_T ON KORVA.T (NOME)",
        "INSERT INTO public.ora_session_table (name, ddl) VALUES ('KORVA.LISTA', "
        "'CREATE TEMPORARY TABLE IF NOT EXISTS LISTA ( CHAVE INTEGER, DATA oracle.date)')",
        "CREATE SEQUENCE KORVA.SQ_T INCREMENT BY 1 START WITH 1",
        "INSERT INTO KORVA.T (ID, NOME, B) VALUES (1, NULL, decode('FF', 'hex'))",
        "SELECT setval('KORVA.SQ_T', CAST(coalesce((SELECT MAX(ID) FROM KORVA.T), 0) + 1 AS bigint), false)"};
    QCOMPARE(out, expected);
    // A script that cannot be turned into server statements raises an exception, so the caller
    // gets no partial list.
    QVERIFY_THROWS_EXCEPTION(platform::DatabaseError, platform::serverScript(QStringLiteral("CREATE TABLE T (A NUMBER);")));
}

QTEST_GUILESS_MAIN(TestOracleSql)
#include "tst_oraclesql.moc"
