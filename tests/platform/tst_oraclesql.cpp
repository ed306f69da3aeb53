#include "OracleSql.h"

#include <QtTest>

using platform::translateOracleSql;

// The stand-in translates the module's Oracle statements on tokens.
class TestOracleSql : public QObject {
    Q_OBJECT
private slots:
    void translates_data();
    void translates();
    void refuses_data();
    void refuses();
    void setRoleKeepsPasswordOutOfText();
    void blockBecomesAtomicCalls();
    void bindNamesInOrderOfFirstUse();
};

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
    QTest::addColumn<QStringList>("params"); // bind names, or =literal

    QTest::newRow("sysdate") << "SELECT SYSDATE Data FROM DUAL" << "SELECT ORA_SYSDATE() Data FROM DUAL" << QStringList();
    QTest::newRow("sysdate in literal stays") << "select 'SYSDATE' from dual" << "select 'SYSDATE' from dual" << QStringList();
    QTest::newRow("sysdate in comment goes") << "select 1 -- SYSDATE\nfrom dual" << "select 1   from dual" << QStringList();
    QTest::newRow("user, quoted alias kept") << "select user \"USER\" from dual" << "select ORA_USER() \"USER\" from dual" << QStringList();
    QTest::newRow("nextval with schema") << "SELECT KORVA_PCP.SQ_LOTE_ENTRADA.NEXTVAL SEQUENCIAL FROM DUAL"
                                         << "SELECT ORA_NEXTVAL(?) SEQUENCIAL FROM DUAL" << QStringList{"=KORVA_PCP.SQ_LOTE_ENTRADA"};
    QTest::newRow("package function without parentheses") << "select KORVA.PKG_KORVA.Get_Empresa EMPRESA from dual"
                                                           << "select KORVA__PKG_KORVA__GET_EMPRESA() EMPRESA from dual" << QStringList();
    QTest::newRow("schema.table.column stays") << "select KORVA_FIS.EMPRESA.LOGOTIPO from KORVA_FIS.EMPRESA"
                                               << "select KORVA_FIS.EMPRESA.LOGOTIPO from KORVA_FIS.EMPRESA" << QStringList();
    QTest::newRow("delete without from") << "DELETE KORVA.CLAUSULA_IN WHERE CHAVE = :Chave"
                                         << "DELETE FROM KORVA.CLAUSULA_IN WHERE CHAVE = ?" << QStringList{"CHAVE"};
    QTest::newRow("delete with from") << "delete from t where a = :a" << "delete from t where a = ?" << QStringList{"A"};
    QTest::newRow("binds in order, repeated") << "select * from t where a = :x and b = :Y and c = :x"
                                              << "select * from t where a = ? and b = ? and c = ?" << QStringList{"X", "Y", "X"};
    QTest::newRow("numeric bind name") << "select a from t where k = :1" << "select a from t where k = ?" << QStringList{"1"};
    QTest::newRow("colon inside literal") << "select to_char(sysdate, 'HH24:MI') from dual"
                                          << "select to_char(ORA_SYSDATE(), 'HH24:MI') from dual" << QStringList();
    QTest::newRow("empty literal is null") << "update t set a = '' where b = 'x'" << "update t set a = NULL where b = 'x'" << QStringList();
    QTest::newRow("escaped quote") << "select 'it''s' from dual" << "select 'it''s' from dual" << QStringList();
    QTest::newRow("minus") << "select a from t minus select a from u" << "select a from t EXCEPT select a from u" << QStringList();
    QTest::newRow("for update dropped") << "select a from t where b = 1 for update nowait" << "select a from t where b = 1 " << QStringList();
    QTest::newRow("trailing semicolon") << "select 1 from dual;" << "select 1 from dual" << QStringList();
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
    for (const auto& p : result.statements[0].params)
        got << (p.name.isEmpty() ? u'=' + p.literal.toString() : p.name);
    QCOMPARE(got, params);
}

void TestOracleSql::refuses_data()
{
    QTest::addColumn<QString>("oracle");
    QTest::addColumn<QString>("construct");
    QTest::newRow("outer join") << "select * from a, b where a.x = b.x(+)" << "(+)";
    QTest::newRow("rownum") << "select * from t where rownum = 1" << "ROWNUM";
    QTest::newRow("connect by") << "select level from dual connect by level < 3" << "CONNECT";
    QTest::newRow("declare block") << "DECLARE x NUMBER; BEGIN NULL; END;" << "DECLARE";
    QTest::newRow("plsql assignment") << "BEGIN x := 1; END;" << "PL/SQL";
    QTest::newRow("unknown procedure") << "BEGIN KORVA.PKG_NADA.FAZ(1); END;" << "KORVA.PKG_NADA.FAZ";
    QTest::newRow("two statements") << "delete from a; delete from b" << "vários";
    QTest::newRow("unterminated literal") << "select 'abc from dual" << "literal";
    QTest::newRow("merge") << "MERGE INTO t USING u ON (1=1)" << "MERGE";
}

void TestOracleSql::refuses()
{
    QFETCH(QString, oracle);
    QFETCH(QString, construct);
    const auto result = translateOracleSql(oracle, knownRoutine);
    QVERIFY(!result.ok());
    QVERIFY2(result.error.contains(construct), qPrintable(result.error));
    QVERIFY(result.statements.isEmpty());
}

void TestOracleSql::setRoleKeepsPasswordOutOfText()
{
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
    QVERIFY(result.atomic);
    QCOMPARE(result.statements.size(), 2);
    QCOMPARE(result.statements[0].text, QStringLiteral("SELECT KORVA_FIS__PKG_INCONSISTENCIA_CONTABIL__ZERA_INCONSISTENCIA()"));
    QCOMPARE(result.statements[1].text, QStringLiteral("DELETE FROM KORVA_FIS.INCONSISTENCIA_CONTABILIZACAO"));

    const auto call = translateOracleSql(QStringLiteral("BEGIN KORVA.PKG_KORVA.SET_EMPRESA(:empresa); END;"), knownRoutine);
    QVERIFY(call.ok());
    QCOMPARE(call.statements[0].text, QStringLiteral("SELECT KORVA__PKG_KORVA__SET_EMPRESA(?)"));
    QCOMPARE(call.statements[0].params[0].name, QStringLiteral("EMPRESA"));
}

void TestOracleSql::bindNamesInOrderOfFirstUse()
{
    const QString sql = QStringLiteral("select :Peso, ':NAO' texto, /* :NEM */ x from t -- :NADA\n"
                                       " where a = :CODIGO and b = :peso and c := 1 and d = :Data_2");
    QCOMPARE(platform::bindNames(sql), (QStringList{QStringLiteral("Peso"), QStringLiteral("CODIGO"), QStringLiteral("Data_2")}));
    QVERIFY(platform::bindNames(QStringLiteral("select ':x")).isEmpty());
}

QTEST_GUILESS_MAIN(TestOracleSql)
#include "tst_oraclesql.moc"
