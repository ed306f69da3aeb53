#include "Database.h"
#include "DateTimeValue.h"
#include "Query.h"
#include "StandIn.h"
#include "BancoTeste.h"
#include "EnterpriseStandIn.h"

#include <QDir>
#include <QElapsedTimer>
#include <QSemaphore>
#include <QSqlQuery>
#include <QThread>
#include <QtTest>

using platform::Database;
using platform::DatabaseError;
using platform::Query;
using platform::Transaction;

// The stand-in answers the module's Oracle statements like the enterprise
// database; run with KORVA_TEST_SERVER, the database server does too.
class TestStandIn : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    // Qt Test runs a slot once for each row its _data twin adds, and runs the slots in the order
    // declared here, which is also the order in which changes to shared state pass from one test
    // to the next.
    void oracleFunctions_data();
    void oracleFunctions();
    void refusesUntranslatableByName();
    void failingStatementRaisesDatabaseMessage();
    void columnNamesLikeOracle();
    void emptyTextBindsAsNull();
    void boundTextsStayValues_data();
    void boundTextsStayValues();
    void datesRoundTrip();
    void sequencesCountAndFail();
    void clockPinnedAndOffset();
    void nameLookupIgnoresCase();
    void workerThreadRunsAfterConnectOnItsOwnConnection();
    void likeTellsCase();
    void inconsistenciesPrivateToEachConnection();
    void wrongRolePasswordNeverShown();
    void missingOrDamagedDirectoryIsClear();
    void transactionStandsOrFallsWhole_data();
    void transactionStandsOrFallsWhole();
    void transactionLockedByAnotherConnection();
    void shortLockWaitedFor();
    void keptStatementRunsAgain();
    void rowsKeptForTheirConnection();
    void sessionRowsCommitWithoutWaitingForTheDisk_data();
    void sessionRowsCommitWithoutWaitingForTheDisk();

private:
    // Returns the first column of the first row as text. A DatabaseError from open() passes
    // through to the caller, and the tests of failing statements rely on that. The query names no
    // database and runs on the calling thread's connection, so worker threads can call this too.
    QString scalar(const QString& sql)
    {
        Query q;
        q.setSql(sql);
        q.open();
        return q.field(0).asString();
    }

    // Declared before m_database so that it is destroyed after it: the database holds a pointer to
    // the fixture's session.
    std::unique_ptr<BancoTeste> m_fixture;
    std::unique_ptr<Database> m_database;
};

void TestStandIn::initTestCase()
{
    m_fixture = std::make_unique<BancoTeste>();
    m_database = std::make_unique<Database>(QStringLiteral("Data_Base"));
    // Later tests read these back: the after-connect action takes the company from DEFAULT
    // COMPANY, and a worker's connection must report OPERADOR as its user.
    m_database->setParams({QStringLiteral("USER NAME=OPERADOR"), QStringLiteral("DEFAULT COMPANY=1")});
    // The test's thread adopts the fixture's session instead of opening a connection, so
    // after-connect actions do not run for it.
    m_database->setHandle(&m_fixture->sessao());
}

void TestStandIn::cleanupTestCase()
{
    // The database goes first because its handle points into the fixture.
    m_database.reset();
    m_fixture.reset();
}

void TestStandIn::oracleFunctions_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("expected");
    QTest::newRow("nvl") << "select NVL(null, 5) V from dual" << "5";
    // DECODE compares its first argument with the first value of each pair: 2 misses 1, meets 2
    // and gives 'dois'. A last argument without a partner is the default, which the next row
    // reaches with 3.
    QTest::newRow("decode match") << "select DECODE(2, 1, 'um', 2, 'dois', 'outro') from dual" << "dois";
    QTest::newRow("decode default") << "select DECODE(3, 1, 'um', 'outro') from dual" << "outro";
    // DECODE takes two nulls as equal, unlike the = operator, so a translation into plain
    // comparisons would fall through to 'x'.
    QTest::newRow("decode null equals null") << "select DECODE(null, null, 'nulo', 'x') from dual" << "nulo";
    QTest::newRow("date mask round trip")
        << "select TO_CHAR(TO_DATE('15/12/2026 08:05:09','DD/MM/YYYY HH24:MI:SS'),'DD/MM/YYYY HH24:MI:SS') from dual"
        << "15/12/2026 08:05:09";
    // TRUNC has two meanings chosen by its argument: a date loses its time of day, while a number
    // is cut, not rounded, at the given place, so 7.89 becomes 7.8 in the next row.
    QTest::newRow("trunc of a date") << "select TO_CHAR(TRUNC(TO_DATE('15/12/2026 08:05','DD/MM/YYYY HH24:MI')),'DD/MM/YYYY HH24:MI') from dual"
                                     << "15/12/2026 00:00";
    QTest::newRow("trunc of a number") << "select TRUNC(7.89, 1) from dual" << "7.8";
    QTest::newRow("date arithmetic") << "select TO_CHAR(TO_DATE('31/12/2026','DD/MM/YYYY') + 1, 'DD/MM/YYYY') from dual" << "01/01/2027";
    // The day is held to the last one of the target month: 31 January plus one month is 28
    // February in 2026, not an overflow into March.
    QTest::newRow("add_months keeps month end") << "select TO_CHAR(ADD_MONTHS(TO_DATE('31/01/2026','DD/MM/YYYY'), 1), 'DD/MM/YYYY') from dual"
                                                << "28/02/2026";
    QTest::newRow("lpad") << "select LPAD('7', 3, '0') from dual" << "007";
    // A text longer than the width is cut to its first characters, even though the padding is on
    // the left.
    QTest::newRow("lpad cuts") << "select LPAD('abcdef', 3) from dual" << "abc";
    QTest::newRow("rpad blanks") << "select RPAD('ab', 4) || '|' from dual" << "ab  |";
    // FM drops the padding, G is the group separator and D the decimal one, and the zeros after D
    // force two decimals: 1234.5 becomes 1,234.50.
    QTest::newRow("number mask") << "select TO_CHAR(1234.5, 'FM999G990D00') from dual" << "1,234.50";
    // Without FM a positive number keeps a blank in the place of its sign, so five digits give six
    // characters.
    QTest::newRow("number mask zeros") << "select TO_CHAR(42, '00000') from dual" << " 00042";
    // In binary floating point 1.005 lies slightly below its decimal value, so rounding the double
    // would give 1.00. The digits as written have to be rounded, and the same goes for 2.675 in
    // the next row.
    QTest::newRow("number rounds its decimal value, 1.005") << "select TO_CHAR(1.005, '0.00') from dual" << " 1.01";
    QTest::newRow("number rounds its decimal value, 2.675") << "select TO_CHAR(2.675, 'FM990.00') from dual" << "2.68";
    // 0.125 is exact in binary, so this is a true tie: rounding half to even would give -0.12.
    QTest::newRow("number rounds half away from zero") << "select TO_CHAR(-0.125, 'FM0.00') from dual" << "-0.13";
    // The carry adds an integer digit, 9.995 to 10.00, which still fits the two places of the
    // mask; the leading blank is the sign's.
    QTest::newRow("number rounding carries") << "select TO_CHAR(9.995, '00.00') from dual" << " 10.00";
    // A number that does not fit fills the whole width with #, here two digits and the sign's
    // place.
    QTest::newRow("number too wide") << "select TO_CHAR(1234, '99') from dual" << "###";
    QTest::newRow("number without mask") << "select TO_CHAR(0.5) from dual" << ".5";
    // The doubled quotes are single quotes inside the SQL literal. The first character given is
    // the decimal separator and the second the group one. The mask is 10 characters wide and the
    // sign adds one, so the 8 characters of 1.234,50 get three blanks in front.
    QTest::newRow("number with nls characters")
        << "select TO_CHAR(1234.5, '999G990D00', 'NLS_NUMERIC_CHARACTERS='',.''') from dual" << "   1.234,50";
    QTest::newRow("date mask ignores nls")
        << "select TO_CHAR(TO_DATE('05/03/2024','DD/MM/YYYY'), 'DD/MM/YYYY', 'NLS_NUMERIC_CHARACTERS='',.''') from dual"
        << "05/03/2024";
    QTest::newRow("to_number") << "select TO_NUMBER('12.25') * 2 from dual" << "24.5";
    // Position 0 counts as 1; the next row's negative position counts from the end.
    QTest::newRow("substr from zero") << "select SUBSTR('abcdef', 0, 2) from dual" << "ab";
    QTest::newRow("substr from the end") << "select SUBSTR('abcdef', -2) from dual" << "ef";
    // Searching from position 1 for the second '-': the first is at 2, the second at 4.
    QTest::newRow("instr occurrence") << "select INSTR('a-b-c', '-', 1, 2) from dual" << "4";
    // SQLite's built-in UPPER changes ASCII letters only, so the accented ones show that the
    // module's own function answers.
    QTest::newRow("upper beyond ascii") << "select UPPER('produção') from dual" << "PRODUÇÃO";
    QTest::newRow("greatest") << "select GREATEST(3, 7, 5) from dual" << "7";
    // Oracle's MOD returns the dividend when the divisor is zero, where other databases give null
    // or an error.
    QTest::newRow("mod by zero") << "select MOD(7, 0) from dual" << "7";
    QTest::newRow("package function") << "select KORVA.PKG_ERRO.MENSAGEM_ERRO('ORA-20001: Sem saldo') from dual" << "Sem saldo";
}

void TestStandIn::oracleFunctions()
{
    QFETCH(QString, sql);
    QFETCH(QString, expected);
    // Where the server's own functions answer otherwise, and the module
    // never asks so.
    static const QHash<QString, QString> serverDepartures{
        {QStringLiteral("number too wide"), QStringLiteral("PostgreSQL writes ' ##' where Oracle writes '###'")},
        {QStringLiteral("number without mask"), QStringLiteral("orafce writes '0.5' where Oracle writes '.5'")},
    };
    // Rows are looked up by their data tag, so a row renamed in the _data function has to be
    // renamed in this table too, or it is no longer skipped on the server.
    if (m_fixture->noServidor() && serverDepartures.contains(QString::fromLatin1(QTest::currentDataTag())))
        QSKIP(qPrintable(serverDepartures.value(QString::fromLatin1(QTest::currentDataTag()))));
    // The comparison is on text, so leading blanks and trailing zeros count.
    QCOMPARE(scalar(sql), expected);
}

void TestStandIn::refusesUntranslatableByName()
{
    try {
        // The statement must be refused with the construct named in the message, so that whoever
        // wrote the SQL learns what to change. A run without an exception reaches QFAIL.
        scalar(QStringLiteral("select 1 from dual where rownum = 1"));
        QFAIL("an untranslatable statement ran");
    } catch (const DatabaseError& error) {
        QVERIFY2(error.message().contains(QLatin1String("ROWNUM")), qPrintable(error.message()));
    }
}

void TestStandIn::failingStatementRaisesDatabaseMessage()
{
    Query q;
    q.setSql(QStringLiteral("select X from KORVA.TABELA_QUE_NAO_EXISTE"));
    // Opened twice: here for the type of the exception, below for its message. This also shows
    // that a query which failed can be opened again and fails the same way.
    QVERIFY_THROWS_EXCEPTION(DatabaseError, q.open());
    try {
        q.open();
    } catch (const DatabaseError& error) {
        // The text comes from the engine underneath, PostgreSQL's wording or SQLite's, so the
        // expected part depends on the backend.
        QVERIFY2(error.message().contains(QLatin1String(m_fixture->noServidor() ? "does not exist" : "no such table")),
                 qPrintable(error.message()));
    }
    // A double-quoted word is a name, never a text: an unknown one fails.
    Query quoted;
    // Left to itself SQLite may read an unknown double-quoted word as a text and return it as a
    // value, which would hide a misspelt column.
    quoted.setSql(QStringLiteral("select \"NAO_EXISTE\" from dual"));
    QVERIFY_THROWS_EXCEPTION(DatabaseError, quoted.open());
    Query unbound;
    // A parameter that was never bound has to raise an error. SQLite alone would treat it as null,
    // and the query would quietly find no rows.
    unbound.setSql(QStringLiteral("select 1 from dual where 1 = :nada"));
    QVERIFY_THROWS_EXCEPTION(DatabaseError, unbound.open());
}

void TestStandIn::columnNamesLikeOracle()
{
    Query q;
    // Unquoted names come back in upper case, a repeated name gets a numbered suffix, and a quoted
    // name keeps its case: the two columns called a become A and A_1.
    q.setSql(QStringLiteral("select 1 a, 2 a, 3 \"Quoted\", 4 Mixed from dual"));
    q.open();
    QCOMPARE(q.fieldNames(), (QStringList{"A", "A_1", "Quoted", "MIXED"}));
    // Lookup by name ignores case, and the suffixed name reaches the second of the twins, whose
    // value is 2.
    QCOMPARE(q.fieldByName(QStringLiteral("a_1")).asInteger(), 2);
    QCOMPARE(q.fieldByName(QStringLiteral("mixed")).asInteger(), 4);
    QVERIFY_THROWS_EXCEPTION(DatabaseError, q.fieldByName(QStringLiteral("NOPE")));
}

void TestStandIn::emptyTextBindsAsNull()
{
    Query insert;
    insert.setSql(QStringLiteral("INSERT INTO KORVA.CLAUSULA_IN (CHAVE, CARACTER) VALUES (:c, :t)"));
    insert.bind(QStringLiteral("c"), 77);
    insert.bind(QStringLiteral("t"), QString(""));
    insert.execSql();
    // The row is counted only if CARACTER really holds null, as it would in Oracle, which does not
    // tell an empty text from a null one.
    QCOMPARE(scalar(QStringLiteral("select count(*) from KORVA.CLAUSULA_IN where CHAVE = 77 and CARACTER is null")),
             QStringLiteral("1"));
}

// A bound text is a value on every backend, whatever it holds: the server's
// statements carry their values as literals quoted by the driver.
void TestStandIn::boundTextsStayValues_data()
{
    QTest::addColumn<QString>("texto");
    QTest::newRow("quote") << QStringLiteral("O'Brien");
    // Pasted between plain quotes, this text would end the literal and delete the table's rows.
    // The count at the end of the test would then miss row 79.
    QTest::newRow("quotes closing the statement") << QStringLiteral("x'); DELETE FROM KORVA.CLAUSULA_IN; --");
    QTest::newRow("backslashes") << QStringLiteral("a\\'b\\");
    // The text contains both placeholder forms, and :c is also a real parameter of the statement,
    // so substitution must not look inside values already put in.
    QTest::newRow("question mark and colon") << QStringLiteral("? :c ?");
    QTest::newRow("dollar quoting") << QStringLiteral("$$; SELECT 1; $$");
    QTest::newRow("non-Latin") << QStringLiteral("Caixa já utilizada \u00e7 \u4e2d");
}

void TestStandIn::boundTextsStayValues()
{
    QFETCH(QString, texto);
    Query limpar;
    // The test runs once per data row with the same two keys, so the rows of the previous run have
    // to go before the final count of 2 can hold.
    limpar.setSql(QStringLiteral("DELETE FROM KORVA.CLAUSULA_IN WHERE CHAVE IN (78, 79)"));
    limpar.execSql();
    Query sentinela;
    // A neighbour row that no statement below touches; it would vanish if a bound text were
    // executed.
    sentinela.setSql(QStringLiteral("INSERT INTO KORVA.CLAUSULA_IN (CHAVE, CARACTER) VALUES (79, 'fica')"));
    sentinela.execSql();
    Query insert;
    insert.setSql(QStringLiteral("INSERT INTO KORVA.CLAUSULA_IN (CHAVE, CARACTER) VALUES (:c, :t)"));
    insert.bind(QStringLiteral("c"), 78);
    insert.bind(QStringLiteral("t"), texto);
    insert.execSql();
    Query ler;
    // The text is bound in the condition as well as in the insert, so it has to survive both ways
    // in and then the way back out.
    ler.setSql(QStringLiteral("select CARACTER from KORVA.CLAUSULA_IN where CHAVE = :c and CARACTER = :t"));
    ler.bind(QStringLiteral("c"), 78);
    ler.bind(QStringLiteral("t"), texto);
    ler.open();
    QCOMPARE(ler.field(0).asString(), texto);
    // Both rows must still be there: 78 with the text and 79, the untouched neighbour.
    QCOMPARE(scalar(QStringLiteral("select count(*) from KORVA.CLAUSULA_IN where CHAVE IN (78, 79)")),
             QStringLiteral("2"));
}

void TestStandIn::datesRoundTrip()
{
    // The server keeps whole seconds, as Oracle's DATE does.
    const QDateTime when(QDate(2026, 12, 15), QTime(23, 59, 58, m_fixture->noServidor() ? 0 : 500));
    Query insert;
    insert.setSql(QStringLiteral("INSERT INTO KORVA.CLAUSULA_IN (CHAVE, DATA) VALUES (5, :d)"));
    insert.bind(QStringLiteral("d"), when);
    insert.execSql();

    Query q;
    q.setSql(QStringLiteral("select DATA, DATA + 1 AMANHA, TRUNC(DATA) DIA from KORVA.CLAUSULA_IN where CHAVE = 5"));
    q.open();
    // SQLite has no date type of its own, so the value's type is checked as well as its content:
    // the layer has to recognise the column as a date.
    QCOMPARE(q.fieldByName(QStringLiteral("DATA")).value().typeId(), QMetaType::QDateTime);
    QCOMPARE(q.fieldByName(QStringLiteral("DATA")).asDateTime(), when);
    QCOMPARE(q.fieldByName(QStringLiteral("AMANHA")).asDateTime(), when.addDays(1));
    QCOMPARE(q.fieldByName(QStringLiteral("DIA")).asDateTime(), QDateTime(when.date(), QTime(0, 0)));

    // A date is a date wherever it comes from: the column, arithmetic on
    // it, TRUNC and NVL of it, SYSDATE, a date bind; a difference of two
    // dates is a number.
    Query calculadas;
    // Each expression takes its value by a different route. Recognising dates by column name alone
    // would not do, because the aliases here are not names of columns in the table.
    calculadas.setSql(QStringLiteral(
        "select DATA + 1 AMANHA, TRUNC(DATA) DIA, sysdate AGORA, trunc(sysdate) HOJE, :d as DADO,"
        " nvl(:nulo, DATA) PRIMEIRA, (DATA - 1) ONTEM, DATA - TRUNC(DATA) FRACAO, CHAVE,"
        " (select max(c.DATA) from KORVA.CLAUSULA_IN c) ULTIMA"
        " from KORVA.CLAUSULA_IN where CHAVE = 5"));
    calculadas.bind(QStringLiteral("d"), when);
    // A variant without a value binds as null, so NVL falls through to DATA. PRIMEIRA must still
    // come out as a date, although its first argument says nothing of the type.
    calculadas.bind(QStringLiteral("nulo"), QVariant());
    calculadas.open();
    for (const char* data : {"AMANHA", "DIA", "AGORA", "HOJE", "DADO", "PRIMEIRA", "ONTEM"})
        QVERIFY2(calculadas.fieldByName(QLatin1String(data)).value().typeId() == QMetaType::QDateTime, data);
    QCOMPARE(calculadas.fieldByName(QStringLiteral("DADO")).asDateTime(), when);
    QCOMPARE(calculadas.fieldByName(QStringLiteral("ONTEM")).asDateTime(), when.addDays(-1));
    // The time is 23:59:58.5, so the difference is 86398.5 of 86400 seconds, about 0.99998 of a
    // day. It must stay a number and not be turned into a date because both operands are dates.
    if (!m_fixture->noServidor())
        QVERIFY(calculadas.fieldByName(QStringLiteral("FRACAO")).value().typeId() != QMetaType::QDateTime);
    // A plain number selected beside the dates keeps its type.
    QVERIFY(calculadas.fieldByName(QStringLiteral("CHAVE")).value().typeId() != QMetaType::QDateTime);

    // A date bound as text lands in the date column as a date.
    Query asText;
    asText.setSql(QStringLiteral("INSERT INTO KORVA.CLAUSULA_IN (CHAVE, DATA) VALUES (6, :d)"));
    // Day first: 15 cannot be a month, so a reading in the wrong order could not give the date
    // expected below.
    asText.bind(QStringLiteral("d"), QStringLiteral("15/12/2026 10:30:00"));
    asText.execSql();
    Query back;
    back.setSql(QStringLiteral("select DATA from KORVA.CLAUSULA_IN where CHAVE = 6"));
    back.open();
    QCOMPARE(back.field(0).asDateTime(), QDateTime(QDate(2026, 12, 15), QTime(10, 30)));
}

void TestStandIn::sequencesCountAndFail()
{
    const QString next = QStringLiteral("select KORVA_PCP.SQ_PRODUCAO_AUTOMATICA.NEXTVAL SEQUENCIAL from dual");
    // The start value is whatever earlier use left behind, since other tests draw from this
    // sequence too. Only the steps from it are checked.
    const qint64 first = scalar(next).toLongLong();
    QCOMPARE(scalar(next).toLongLong(), first + 1);
    // Without its schema the name must reach the same sequence, so the count goes on to first + 2
    // instead of starting anew.
    QCOMPARE(scalar(QStringLiteral("select SQ_PRODUCAO_AUTOMATICA.NEXTVAL from dual")).toLongLong(), first + 2);
    try {
        scalar(QStringLiteral("select KORVA.SQ_NAO_EXISTE.NEXTVAL from dual"));
        QFAIL("an unknown sequence answered");
    } catch (const DatabaseError& error) {
        QVERIFY2(error.message().contains(QLatin1String(m_fixture->noServidor() ? "does not exist" : "ORA-02289")),
                 qPrintable(error.message()));
    }
}

void TestStandIn::clockPinnedAndOffset()
{
    const QDateTime pinned(QDate(2026, 1, 2), QTime(3, 4, 5));
    // With the clock pinned, SYSDATE can be compared exactly, with no allowance for the time the
    // test takes.
    m_fixture->fixarRelogio(pinned);
    Query q;
    q.setSql(QStringLiteral("SELECT SYSDATE Data FROM DUAL"));
    q.open();
    QCOMPARE(q.fieldByName(QStringLiteral("DATA")).asDateTime(), pinned);

    // The pin is released before the offset is set, because the check below measures against the
    // running clock.
    m_fixture->fixarRelogio({});
    m_fixture->adiantarRelogio(3 * 3600);
    // The same query opened again has to ask for the time anew, not return the pinned value it
    // read before.
    q.open();
    const qint64 ahead = QDateTime::currentDateTime().secsTo(q.fieldByName(QStringLiteral("DATA")).asDateTime());
    // Put back before the check: a failing QVERIFY2 returns at once, and the tests that follow
    // would run three hours ahead.
    m_fixture->adiantarRelogio(0);
    // The offset is 10800 seconds. Two seconds of slack cover the time between the two clock
    // readings and a backend that drops fractions.
    QVERIFY2(qAbs(ahead - 3 * 3600) <= 2, qPrintable(QString::number(ahead)));
}

void TestStandIn::nameLookupIgnoresCase()
{
    // The database was registered as Data_Base. Either spelling must return that very object, and
    // an unknown name gives null.
    QCOMPARE(Database::find(QStringLiteral("data_base")), m_database.get());
    QCOMPARE(Database::find(QStringLiteral("DATA_BASE")), m_database.get());
    QVERIFY(!Database::find(QStringLiteral("outra")));
}

void TestStandIn::workerThreadRunsAfterConnectOnItsOwnConnection()
{
    QStringList afterConnectThreads;
    // The action runs on the thread whose connection is being opened and issues its queries there,
    // so role and company are set on the new connection, not on the test's session.
    m_database->setAfterConnect([&] {
        Query role;
        role.setSql(QStringLiteral("SET ROLE KORVA_USER IDENTIFIED BY ") + BancoTeste::senhaPapel());
        role.execSql();
        Query company;
        company.setSql(QStringLiteral("BEGIN KORVA.PKG_KORVA.SET_EMPRESA(:empresa); END;"));
        company.bind(QStringLiteral("empresa"), m_database->paramValue(QStringLiteral("DEFAULT COMPANY")).toDouble());
        company.execSql();
        // Appended on the worker and read on the test's thread after wait(), so no lock is needed.
        // A single entry at the end shows that the action ran once for the worker's several
        // queries.
        afterConnectThreads << QThread::currentThread()->objectName();
    });

    QString workerCompany, workerUser, error;
    // An exception must not leave a thread's function, so the message is carried out in a local
    // and checked after the wait. The other worker tests do the same.
    QThread* worker = QThread::create([&] {
        try {
            for (int i = 0; i < 2; ++i) { // the second query reuses the thread's connection
                workerCompany = scalar(QStringLiteral("select KORVA.PKG_KORVA.Get_Empresa EMPRESA from dual"));
                workerUser = scalar(QStringLiteral("select user \"USER\" from dual"));
            }
        } catch (const DatabaseError& e) {
            error = e.message();
        }
    });
    worker->setObjectName(QStringLiteral("worker"));
    // Taken before the worker starts, so that equality after the wait shows that the worker's
    // connection was removed from Qt's registry as well as closed.
    const QStringList connectionsBefore = QSqlDatabase::connectionNames();
    worker->start();
    QVERIFY(worker->wait(20000));
    // The thread's connection is gone once the thread has been waited for:
    // after that the process may end, and its connection registry with it.
    QCOMPARE(QSqlDatabase::connectionNames(), connectionsBefore);
    delete worker;

    // Checked ahead of the values, so that a failure in the worker is reported with the database's
    // message and not as an empty result.
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(workerCompany, QStringLiteral("1"));
    QCOMPARE(workerUser, QStringLiteral("OPERADOR"));
    QCOMPARE(afterConnectThreads, QStringList{QStringLiteral("worker")});
    m_database->setAfterConnect({});  // it refers to this test's locals
    // The adopting thread works on the host's own session, untouched.
    QCOMPARE(scalar(QStringLiteral("select KORVA.PKG_KORVA.Get_Empresa EMPRESA from dual")), QString());
}

void TestStandIn::likeTellsCase()
{
    // SQLite's LIKE ignores the case of ASCII letters by default, whereas Oracle's does not. The
    // second pattern would also count 2 if that default were left in force.
    QCOMPARE(scalar(QStringLiteral("select count(*) from KORVA_PCP.PROCESSO where DESCRICAO like 'DESOSSA%'")), QStringLiteral("2"));
    QCOMPARE(scalar(QStringLiteral("select count(*) from KORVA_PCP.PROCESSO where DESCRICAO like 'desossa%'")), QStringLiteral("0"));
}

void TestStandIn::inconsistenciesPrivateToEachConnection()
{
    // Neither this lambda nor the next names a connection: each works on that of the thread that
    // calls it, so host and worker can share them.
    const auto registrar = [](const QString& documento) {
        Query insert;
        insert.setSql(QStringLiteral("INSERT INTO KORVA_FIS.INCONSISTENCIA_CONTABILIZACAO (CODIGO_EMPRESA, DOCUMENTO) "
                                     "VALUES (1, :d)"));
        insert.bind(QStringLiteral("d"), documento);
        insert.execSql();
    };
    const auto zerar = [] {
        Query bloco;
        bloco.setSql(QStringLiteral("BEGIN  KORVA_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia;END;"));
        bloco.execSql();
    };
    const QString contar = QStringLiteral("select count(*) from KORVA_FIS.INCONSISTENCIA_CONTABILIZACAO");
    // Written before the worker starts: if the rows were shared between connections, the worker's
    // first count would be 1.
    registrar(QStringLiteral("HOST"));
    // This action captures nothing, so it may stay installed when the test ends; connections
    // opened by later worker tests run it as well.
    m_database->setAfterConnect([] {
        Query role;
        role.setSql(QStringLiteral("SET ROLE KORVA_USER IDENTIFIED BY ") + BancoTeste::senhaPapel());
        role.execSql();
    });

    QString vistasAntes, vistasDepois, error;
    QThread* worker = QThread::create([&] {
        try {
            vistasAntes = scalar(contar);
            registrar(QStringLiteral("WORKER"));
            zerar();
            vistasDepois = scalar(contar);
        } catch (const DatabaseError& e) {
            error = e.message();
        }
    });
    worker->start();
    QVERIFY(worker->wait(20000));
    delete worker;

    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(vistasAntes, QStringLiteral("0"));
    QCOMPARE(vistasDepois, QStringLiteral("0"));
    // The other connection's reset left this one's rows alone.
    QCOMPARE(scalar(QStringLiteral("select DOCUMENTO from KORVA_FIS.INCONSISTENCIA_CONTABILIZACAO")), QStringLiteral("HOST"));
    // Empties the host's own rows, since its session lives on for the tests that follow.
    zerar();
    QCOMPARE(scalar(contar), QStringLiteral("0"));
}

void TestStandIn::wrongRolePasswordNeverShown()
{
    Query role;
    role.setSql(QStringLiteral("SET ROLE KORVA_USER IDENTIFIED BY WRONGPASSWORD123"));
    try {
        role.execSql();
        QFAIL("a wrong role password was accepted");
    } catch (const DatabaseError& error) {
        // The error has to be recognisable by its Oracle code, while the statement's text, which
        // contains the password, stays out of the message.
        QVERIFY(error.message().contains(QLatin1String("ORA-01979")));
        QVERIFY(!error.message().contains(QLatin1String("WRONGPASSWORD123")));
    }
    // The session is shared, so the role is set again with the right password. The same query
    // object must accept new SQL after its failure.
    role.setSql(QStringLiteral("SET ROLE KORVA_USER IDENTIFIED BY ") + BancoTeste::senhaPapel());
    role.execSql();
}

void TestStandIn::missingOrDamagedDirectoryIsClear()
{
    if (m_fixture->noServidor())
        QSKIP("the stand-in's own files");
    QTemporaryDir dir;
    // The directory exists but is empty: opening it must fail, not create new databases.
    QVERIFY_THROWS_EXCEPTION(DatabaseError, platform::standin::open(dir.path(), QStringLiteral("x1"), QStringLiteral("U")));

    // A directory whose schema file is not a database.
    enterprise::createDatabase(dir.path() + QStringLiteral("/db"), false);
    QFile damaged(dir.path() + QStringLiteral("/db/KORVA_PCP.sqlite"));
    QVERIFY(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // A SQLite file starts with a fixed header, which these bytes do not have, so the file cannot
    // be taken for an empty or older database.
    damaged.write(QByteArray(4096, 'x'));
    damaged.close();
    try {
        platform::standin::open(dir.path() + QStringLiteral("/db"), QStringLiteral("x2"), QStringLiteral("U"));
        QFAIL("a damaged database opened");
    } catch (const DatabaseError& error) {
        QVERIFY2(error.message().contains(QLatin1String("danificada")), qPrintable(error.message()));
    }
    // The failed open must also take its connection name out of Qt's registry, or the name would
    // remain registered for a connection that never worked.
    QVERIFY(!QSqlDatabase::contains(QStringLiteral("x2")));
}

void TestStandIn::transactionStandsOrFallsWhole_data()
{
    QTest::addColumn<QString>("ending");
    QTest::addColumn<int>("rowsKept");
    // rowsKept counts the rows left by the two inserts. A negative value means that the backend
    // decides, and the test replaces it.
    QTest::newRow("committed") << QStringLiteral("commit") << 2;
    QTest::newRow("left uncommitted") << QStringLiteral("scope") << 0;
    QTest::newRow("an exception") << QStringLiteral("exception") << 0;
    // A statement failed and the caller went on: the stand-in undid that
    // statement only; the server gave up the whole transaction, and its
    // commit must not pass the rest off as written.
    QTest::newRow("a failed statement, then commit") << QStringLiteral("failed statement") << -1;
}

void TestStandIn::transactionStandsOrFallsWhole()
{
    QFETCH(QString, ending);
    QFETCH(int, rowsKept);
    const bool failedStatementAborts = m_fixture->noServidor();
    if (rowsKept < 0)
        rowsKept = failedStatementAborts ? 0 : 2;
    // A marker for each ending keeps the counts apart, since rows committed by one data row stay
    // in the table for the next.
    const QString marker = QStringLiteral("transaction ") + ending;
    auto insertRow = [&marker] {
        // A sequence's value is two statements on the stand-in, kept whole
        // inside the transaction by a savepoint of their own.
        Query id;
        id.setSql(QStringLiteral("select korva_pcp.sq_producao_automatica.nextval id from dual"));
        id.open();
        Query insert;
        insert.setSql(QStringLiteral("insert into korva_pcp.producao_automatica (id_producao_automatica, mensagem_erro) "
                                     "values (:id, :marker)"));
        insert.bind(QStringLiteral("id"), id.fieldByName(QStringLiteral("ID")).value());
        insert.bind(QStringLiteral("marker"), marker);
        insert.execSql();
    };
    auto rows = [this, &marker] {
        return scalar(QStringLiteral("select count(*) from korva_pcp.producao_automatica where mensagem_erro = '%1'")
                          .arg(marker))
            .toInt();
    };
    bool commitRefused = false;
    try {
        Transaction transaction;
        insertRow();
        insertRow();
        // The exception unwinds the block and destroys the Transaction before commit() is reached,
        // which has to undo both inserts. The outer catch lets the test go on to count.
        if (ending == QLatin1String("exception"))
            throw std::runtime_error("failure between the writes");
        if (ending == QLatin1String("failed statement")) {
            // The error is swallowed on purpose, to stand for a caller who carries on and commits
            // as if nothing had happened.
            try {
                scalar(QStringLiteral("select nao_existe from korva_pcp.producao_automatica"));
            } catch (const DatabaseError&) {
            }
        }
        // The scope ending skips the commit, so the destructor alone has to roll back.
        if (ending != QLatin1String("scope")) {
            try {
                transaction.commit();
            } catch (const DatabaseError&) {
                commitRefused = true;
            }
        }
    } catch (const std::runtime_error&) {
    }
    // A commit may be refused in one case only: on the server, after the failed statement. A
    // refusal anywhere else fails the test.
    QCOMPARE(commitRefused, failedStatementAborts && ending == QLatin1String("failed statement"));
    QCOMPARE(rows(), rowsKept);
    // The connection is back to committing each statement on its own.
    insertRow();
    QCOMPARE(rows(), rowsKept + 1);
    try {
        // The second constructor throws before QFAIL is reached. Unwinding then ends the outer
        // transaction, so the shared session is left without an open one.
        Transaction outer;
        Transaction inner;
        QFAIL("a transaction opened inside another");
    } catch (const DatabaseError&) {
    }
}

void TestStandIn::transactionLockedByAnotherConnection()
{
    if (m_fixture->noServidor())
        QSKIP("the write lock of the stand-in's files");
    QSqlDatabase own = m_database->connection();
    // The wait for a lock is cut to 300 ms so that the refusal comes quickly. The setting belongs
    // to the shared session and is put back further down.
    QVERIFY(QSqlQuery(own).exec(QStringLiteral("PRAGMA busy_timeout = 300")));
    const QString lockName = QStringLiteral("another program");
    {
        // The inner block makes the handle and its queries go out of scope before removeDatabase,
        // which Qt requires if the connection is not to count as still in use.
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), lockName);
        other.setDatabaseName(QDir(m_fixture->pastaBanco()).filePath(QStringLiteral("KORVA_PCP.sqlite")));
        QVERIFY(other.open());
        // BEGIN IMMEDIATE takes the write lock at once, without a write; a plain BEGIN would take
        // none until the first statement that needs it.
        QVERIFY(QSqlQuery(other).exec(QStringLiteral("BEGIN IMMEDIATE")));
        // The lock is met at the start, before anything is written.
        try {
            Transaction transaction;
            QFAIL("a transaction began on a database another connection holds");
        } catch (const DatabaseError& error) {
            QVERIFY2(error.message().contains(QLatin1String("locked")), qPrintable(error.message()));
        }
        QVERIFY(QSqlQuery(other).exec(QStringLiteral("ROLLBACK")));
        other.close();
    }
    QSqlDatabase::removeDatabase(lockName);
    {
        // The same connection has to work again once the lock is gone, which shows that the
        // refused start left no half-open transaction behind.
        Transaction transaction;
        Query insert;
        insert.setSql(QStringLiteral("insert into korva_pcp.producao_automatica (id_producao_automatica, mensagem_erro) "
                                     "values (-77, 'after the lock')"));
        insert.execSql();
        transaction.commit();
    }
    // Later tests on this session need the long wait again: shortLockWaitedFor meets a lock held
    // for about 300 ms.
    QVERIFY(QSqlQuery(own).exec(QStringLiteral("PRAGMA busy_timeout = 10000")));
    QCOMPARE(scalar(QStringLiteral("select count(*) from korva_pcp.producao_automatica where id_producao_automatica = -77")),
             QStringLiteral("1"));
}

void TestStandIn::shortLockWaitedFor()
{
    if (m_fixture->noServidor())
        QSKIP("the write lock of the stand-in's files");
    // Another program's commit holds the lock for a moment: the transaction
    // waits for it and begins soon after it is let go.
    const QString path = QDir(m_fixture->pastaBanco()).filePath(QStringLiteral("KORVA_PCP.sqlite"));
    QSemaphore held;
    QElapsedTimer clock;
    // A Qt SQL connection may be used only in the thread that created it, so this one is added,
    // used and removed inside the worker.
    std::unique_ptr<QThread> other(QThread::create([&] {
        const QString lockName = QStringLiteral("another program");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), lockName);
            db.setDatabaseName(path);
            if (db.open() && QSqlQuery(db).exec(QStringLiteral("BEGIN IMMEDIATE"))) {
                // Started once the lock is held and before the semaphore is released, so the
                // test's thread finds the clock running and can read it without a race.
                clock.start();
                held.release();
                QThread::msleep(300);
                QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
            } else {
                // Released on failure too, or the test would block forever in acquire(). The clock
                // was not started then, and the isValid() check reports it.
                held.release();
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(lockName);
    }));
    other->start();
    held.acquire();
    QVERIFY(clock.isValid());
    {
        Transaction transaction;
        const qint64 waited = clock.elapsed();
        // The constructor returned after waiting out the lock. The lower bound is 250 for a hold
        // of 300 ms, to leave room for timing differences; the upper one catches a wait that goes
        // on long after the release.
        QVERIFY2(waited >= 250 && waited < 5000, qPrintable(QString::number(waited)));
    }
    other->wait();
}

void TestStandIn::rowsKeptForTheirConnection()
{
    {
        Query insert;
        insert.setSql(QStringLiteral("insert into korva_pcp.producao_automatica (id_producao_automatica, mensagem_erro) "
                                     "values (-200, 'antes')"));
        insert.execSql();
    }
    // On a worker thread's own connection: what it read (or "none") and the
    // statements each read sent.
    QStringList lidas;
    QList<quint64> instrucoes;
    QString error;
    std::unique_ptr<QThread> worker(QThread::create([&] {
        // Each call builds a new Query, so rows that come back without a statement can only have
        // been kept outside the query object, with the connection.
        const auto ler = [&](int id) {
            Query kept;
            kept.setSql(QStringLiteral("select mensagem_erro M from korva_pcp.producao_automatica "
                                       "where id_producao_automatica = :id"));
            kept.bind(QStringLiteral("id"), id);
            kept.keepRowsForConnection();
            // Opening inside kept.open() would add the after-connect statements to the count and
            // hide whether the read itself sent one.
            m_database->connection();   // opened (after-connect actions run) before counting
            const quint64 antes = platform::statementsRunByThisThread();
            kept.open();
            instrucoes << platform::statementsRunByThisThread() - antes;
            lidas << (kept.isEmpty() ? QStringLiteral("none") : kept.fieldByName(QStringLiteral("M")).asString());
        };
        try {
            ler(-200);
            Query change;
            change.setSql(QStringLiteral("update korva_pcp.producao_automatica set mensagem_erro = 'depois' "
                                         "where id_producao_automatica = -200"));
            // The row changes on this same connection, and the next read must still give the old
            // text. That proves the read was answered from the kept rows, and that a write does
            // not discard them.
            change.execSql();
            ler(-200);   // kept
            ler(-201);   // other binds: read, and kept empty
            ler(-201);
            platform::forgetKeptRows();
            ler(-200);   // read again
            m_database->close();
            ler(-200);   // a new connection reads again
        } catch (const DatabaseError& e) {
            error = e.message();
        }
    }));
    worker->start();
    QVERIFY(worker->wait(20000));
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(lidas, (QStringList{"antes", "antes", "none", "none", "depois", "depois"}));
    // Read in pairs with the texts above: first read 1, repeat 0, other id 1, its empty result
    // repeated 0, after forgetKeptRows() 1, after the reconnect 1.
    QCOMPARE(instrucoes, (QList<quint64>{1, 0, 1, 0, 1, 1}));
}

void TestStandIn::keptStatementRunsAgain()
{
    if (m_fixture->noServidor())
        QSKIP("statements kept prepared on the stand-in");
    // Leaves three rows, -100 to -102, under one marker: enough for a limit of 1 to stop early,
    // and the 3 expected at the end.
    for (int i = 0; i < 3; ++i) {
        Query insert;
        insert.setSql(QStringLiteral("insert into korva_pcp.producao_automatica (id_producao_automatica, mensagem_erro) "
                                     "values (:id, 'kept')"));
        insert.bind(QStringLiteral("id"), -100 - i);
        insert.execSql();
    }
    // Statements are kept on a worker thread's own connection.
    QStringList values;
    // Stays at -1 if the checkpoint could not be run, so that this cannot pass for the 0 of
    // success.
    int checkpointBusy = -1;
    QString error;
    std::unique_ptr<QThread> worker(QThread::create([&] {
        try {
            // The same query run again takes its new values.
            Query twice;
            twice.setSql(QStringLiteral("select :a * 2 V, :b || 'x' W from dual"));
            // A statement that kept its first values would answer 6 and 3x twice; the second pass
            // has to give 16 and 8x.
            for (int a : {3, 8}) {
                twice.bind(QStringLiteral("a"), a);
                twice.bind(QStringLiteral("b"), QString::number(a));
                twice.open();
                values << twice.field(0).asString() << twice.field(1).asString();
            }
            // A read stopped at its row limit leaves no read open: another
            // connection can fold the write-ahead log back into the file.
            Query limited;
            limited.setSql(QStringLiteral("select id_producao_automatica from korva_pcp.producao_automatica "
                                          "where mensagem_erro = 'kept' order by 1"));
            // One row of three is read, so recordCount() is 1 and moreRows() is true, written as
            // 1. The second run repeats this on the kept statement.
            limited.setRowLimit(1);
            for (int run = 0; run < 2; ++run) {
                limited.open();
                values << QString::number(limited.recordCount()) << QString::number(limited.moreRows());
            }
            const QString otherName = QStringLiteral("checkpointer");
            {
                QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), otherName);
                other.setDatabaseName(QDir(m_fixture->pastaBanco()).filePath(QStringLiteral("KORVA_PCP.sqlite")));
                if (other.open()) {
                    QSqlQuery checkpoint(other);
                    if (checkpoint.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")) && checkpoint.next())
                        checkpointBusy = checkpoint.value(0).toInt();
                    checkpoint.finish();
                    other.close();
                }
            }
            QSqlDatabase::removeDatabase(otherName);

            // The thread's connection dropped and opened again: the query runs on the new one.
            Query q;
            q.setSql(QStringLiteral("select count(*) from korva_pcp.producao_automatica where mensagem_erro = :m"));
            q.bind(QStringLiteral("m"), QStringLiteral("kept"));
            q.open();
            // Statements prepared on the old connection end with it. The same Query object must
            // prepare itself again on the new one and keep its bound value, and only this second
            // read is recorded.
            m_database->close();
            q.open();
            values << q.field(0).asString();
        } catch (const DatabaseError& e) {
            error = e.message();
        }
    }));
    worker->start();
    QVERIFY(worker->wait(20000));
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(values, (QStringList{"6", "3x", "16", "8x", "1", "1", "1", "1", "3"}));
    QCOMPARE(checkpointBusy, 0);   // not kept busy by a reader
}

void TestStandIn::sessionRowsCommitWithoutWaitingForTheDisk_data()
{
    QTest::addColumn<bool>("commit");
    QTest::addColumn<QString>("schema");   // the one schema named to the transaction, if any
    QTest::newRow("committed") << true << QString();
    QTest::newRow("rolled back") << false << QString();
    QTest::newRow("one schema, committed") << true << QStringLiteral("KORVA");
    QTest::newRow("one schema, rolled back") << false << QStringLiteral("KORVA");
}

void TestStandIn::sessionRowsCommitWithoutWaitingForTheDisk()
{
    if (m_fixture->noServidor())
        QSKIP("the stand-in's commits");
    // A work list's transaction does not wait for the disk; every later
    // commit on the connection does again, whatever ended the transaction.
    QFETCH(bool, commit);
    QFETCH(QString, schema);
    auto level = [this](const QString& schema) {
        QSqlQuery q(m_database->connection());
        return q.exec(QStringLiteral("PRAGMA %1.synchronous").arg(schema)) && q.next() ? q.value(0).toInt() : -1;
    };
    QCOMPARE(level(QStringLiteral("KORVA")), 2);
    {
        // The setting is lowered for the length of this transaction only. An empty schema name
        // lowers it for the others as well, as the check on KORVA_PCP shows.
        Transaction list(QStringLiteral("Data_Base"), Transaction::Writes::SessionRowsOnly, schema);
        QCOMPARE(level(QStringLiteral("KORVA")), 1);
        // Named, the schema alone is set; the others' commits still wait.
        QCOMPARE(level(QStringLiteral("KORVA_PCP")), schema.isEmpty() ? 1 : 2);
        Query write;
        write.setSql(QStringLiteral("insert into korva.clausula_in (chave, numero) values (31, 7)"));
        write.execSql();
        // Without the commit, the end of the block rolls back. Both ways out have to restore the
        // level.
        if (commit)
            list.commit();
    }
    // The main database is checked along with the attached ones, because a level left at 1 would
    // weaken the durability of every later commit on this shared session.
    for (const QString& schema : {QStringLiteral("main"), QStringLiteral("KORVA"), QStringLiteral("KORVA_PCP")})
        QCOMPARE(level(schema), 2);
    QCOMPARE(scalar(QStringLiteral("select count(*) from korva.clausula_in where chave = 31")),
             commit ? QStringLiteral("1") : QStringLiteral("0"));
    Query clear;
    // Written in Oracle's form without FROM, which has to be translated too. The row must go
    // because the next data row uses the same key, and a rolled-back run expects to count 0.
    clear.setSql(QStringLiteral("delete korva.clausula_in where chave = 31"));
    clear.execSql();
}

// Runs the tests under a QCoreApplication, with no need for a display. The moc file is included
// below because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestStandIn)
#include "tst_standin.moc"
