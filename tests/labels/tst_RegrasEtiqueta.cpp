// Pure rules of labels: field expressions, the wrapped statement, file lines,
// file names, template filling and typed parameter values.
#include <QDateTime>
#include <QTest>

#include "DateTimeValue.h"
#include "LayoutCampos.h"
#include "U_EtiquetaZPL.h"

// Checks the label rules as plain function calls, with no database or printer. Most cases are
// tables: a slot ending in _data fills named rows, QTest runs the slot of the same name once per
// row, QFETCH takes the inputs and QTEST compares the result with the named column. The groups
// follow a label's path, from a layout field to its SQL expression, the statement around it, the
// lines read back and the filled template. The metatype declaration lets TipoColunaCampo travel
// through such a table column.
Q_DECLARE_METATYPE(TipoColunaCampo)

class TestRegrasEtiqueta : public QObject {
    Q_OBJECT

private slots:
    void expressaoCampo_data();
    void expressaoCampo();
    void aspasNoNome();
    void comandoLayout();
    void linhasRegistro_data();
    void linhasRegistro();
    void nomeArquivo_data();
    void nomeArquivo();
    void preencherModelo_data();
    void preencherModelo();
    void valorTipado_data();
    void valorTipado();
};

void TestRegrasEtiqueta::expressaoCampo_data()
{
    QTest::addColumn<int>("fixo");
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<TipoColunaCampo>("coluna");
    QTest::addColumn<int>("apara");
    QTest::addColumn<QString>("esperado");

    // Inside an SQL literal a quote is written twice, so Oracle receives
    // NLS_NUMERIC_CHARACTERS=',.': comma for decimals, dot for groups, whatever the session uses.
    const QString nls = QStringLiteral("'NLS_NUMERIC_CHARACTERS='',.'''");
    using T = TipoColunaCampo;
    // FIXO 1
    QTest::newRow("fixo numero apara") << 1 << "V" << T::Numero << 1
        << QStringLiteral(" TRIM(TO_CHAR(\"PESO\", '990D000', %1)) AS X2").arg(nls);
    // The inner TRIM takes off the space TO_CHAR leaves for the sign, and RPAD then fills the
    // field to its 12 characters. Without trimming first, the number would start one place late.
    QTest::newRow("fixo numero") << 1 << "V" << T::Numero << 0
        << QStringLiteral(" RPAD(TRIM(TO_CHAR(\"PESO\", '990D000', %1)), 12) AS X2").arg(nls);
    // Dates carry no NLS argument. The comparison is exact text, so the space before the comma
    // counts.
    QTest::newRow("fixo data apara") << 1 << "V" << T::DataHora << 1
        << QStringLiteral(" TRIM(TO_CHAR(\"PESO\" , '990D000')) AS X2");
    QTest::newRow("fixo data") << 1 << "V" << T::DataHora << 0
        << QStringLiteral(" RPAD(TO_CHAR(\"PESO\" , '990D000'), 12) AS X2");
    QTest::newRow("fixo texto apara") << 1 << "V" << T::Texto << 1 << QStringLiteral(" TRIM(\"PESO\") AS X2");
    QTest::newRow("fixo texto") << 1 << "V" << T::Texto << 0 << QStringLiteral(" RPAD(\"PESO\", 12) AS X2");
    // Constants go in single quotes as an SQL literal, while columns go in double quotes. A
    // constant needs no column type, so Outro still gives an expression here.
    QTest::newRow("fixo constante apara") << 1 << "C" << T::Outro << 1 << QStringLiteral(" TRIM('PESO') AS X2");
    QTest::newRow("fixo constante") << 1 << "C" << T::Outro << 0 << QStringLiteral(" RPAD('PESO', 12) AS X2");
    // Other records
    QTest::newRow("numero apara") << 0 << "V" << T::Numero << 1
        << QStringLiteral(" TRIM( TO_CHAR(\"PESO\", '990D000', %1)) AS X2").arg(nls);
    QTest::newRow("numero") << 0 << "V" << T::Numero << 0
        << QStringLiteral(" TO_CHAR(\"PESO\", '990D000', %1) AS X2").arg(nls);
    QTest::newRow("data apara") << 0 << "V" << T::DataHora << 1 << QStringLiteral(" TRIM( TO_CHAR(\"PESO\" , '990D000')) AS X2");
    QTest::newRow("data") << 0 << "V" << T::DataHora << 0 << QStringLiteral(" TO_CHAR(\"PESO\" , '990D000') AS X2");
    QTest::newRow("texto apara") << 0 << "V" << T::Texto << 1 << QStringLiteral(" TRIM(\"PESO\") AS X2");
    QTest::newRow("texto") << 0 << "V" << T::Texto << 0 << QStringLiteral(" \"PESO\" AS X2");
    QTest::newRow("constante apara") << 0 << "C" << T::Outro << 1 << QStringLiteral(" TRIM('PESO') AS X2");
    // This form starts without the leading space that the other non-empty results have.
    QTest::newRow("constante") << 0 << "C" << T::Outro << 0 << QStringLiteral("'PESO' AS X2");
    // Unicode fields are named apart; other column types give nothing.
    QTest::newRow("unicode") << 0 << "U" << T::Texto << 0 << QStringLiteral(" \"PESO\" AS X2UNICODE");
    // An empty expression means the field is left out of the statement; comandoLayout shows how an
    // empty entry is skipped.
    QTest::newRow("outro tipo") << 1 << "V" << T::Outro << 0 << QString();
}

// Only type, column type, trimming and the fixed flag vary. The constant inputs explain the
// expected texts: order 2 gives X2, size 12 gives the RPAD width, and PESO is both column name and
// constant.
void TestRegrasEtiqueta::expressaoCampo()
{
    QFETCH(int, fixo);
    QFETCH(QString, tipo);
    QFETCH(TipoColunaCampo, coluna);
    QFETCH(int, apara);
    TCampoLayout campo;
    campo.ordemRegistro = 2;
    campo.tipo = tipo;
    campo.formato = QStringLiteral("990D000");
    campo.tamanho = 12;
    campo.conteudo = QStringLiteral("PESO");
    campo.eliminaEspacoVazio = apara;
    campo.fixo = fixo;
    QTEST(MontarExpressaoCampo(campo, coluna), "esperado");
}

void TestRegrasEtiqueta::aspasNoNome()
{
    // Field contents never leave their quotes.
    TCampoLayout campo;
    campo.ordemRegistro = 1;
    campo.tipo = QStringLiteral("V");
    campo.conteudo = QStringLiteral("A\" FROM X --");
    // The inner double quote is doubled, so the text after it stays part of the quoted name
    // instead of becoming SQL.
    QCOMPARE(MontarExpressaoCampo(campo, TipoColunaCampo::Texto), QStringLiteral(" \"A\"\" FROM X --\" AS X1"));
    campo.tipo = QStringLiteral("C");
    campo.conteudo = QStringLiteral("D'AVILA");
    // The same rule with the other quote: D'AVILA becomes 'D''AVILA', a single literal.
    QCOMPARE(MontarExpressaoCampo(campo, TipoColunaCampo::Outro), QStringLiteral("'D''AVILA' AS X1"));
}

void TestRegrasEtiqueta::comandoLayout()
{
    const QString dados = QStringLiteral("select 1 A from dual");
    // With no fields the statement still selects one column, LINHA, so the query stays valid.
    QCOMPARE(MontarComandoLayout({}, dados), QStringLiteral("SELECT NULL LINHA FROM (select 1 A from dual)"));
    // The empty middle entry leaves no stray comma. The double space after SELECT is the first
    // expression's own leading space, and the separator is a comma, a space and a carriage return.
    QCOMPARE(MontarComandoLayout({QStringLiteral(" TRIM(\"A\") AS X1"), QString(), QStringLiteral("'B' AS X2")}, dados),
             QStringLiteral("SELECT  TRIM(\"A\") AS X1, \r'B' AS X2   FROM (select 1 A from dual)"));
}

void TestRegrasEtiqueta::linhasRegistro_data()
{
    QTest::addColumn<QStringList>("colunas");
    QTest::addColumn<QStringList>("valores");
    QTest::addColumn<QStringList>("linhas");
    // X1, X1_1 and X1_2 belong to one record, so their values join into ABC without outer spaces.
    // X2 starts the next line.
    QTest::newRow("dois registros") << QStringList{"X1", "X1_1", "X1_2", "X2"}
                                    << QStringList{" A", "B", "C ", " D "} << QStringList{"ABC", "D"};
    // Only neighbouring columns join: X1_1 after X2 opens a third line and is not added back to
    // the first.
    QTest::newRow("registro repetido depois") << QStringList{"X1", "X2", "X1_1"} << QStringList{"A", "B", "C"}
                                              << QStringList{"A", "B", "C"};
    // The LINHA column of a layout without fields gives one empty line, not an empty list.
    QTest::newRow("sem campos") << QStringList{"LINHA"} << QStringList{""} << QStringList{""};
}

void TestRegrasEtiqueta::linhasRegistro()
{
    QFETCH(QStringList, colunas);
    QFETCH(QStringList, valores);
    QTEST(AgruparLinhasRegistro(colunas, valores), "linhas");
}

void TestRegrasEtiqueta::nomeArquivo_data()
{
    QTest::addColumn<QString>("numero");
    QTest::addColumn<QString>("nome");
    QTest::newRow("numero") << "00000123001" << "etiqueta_00000123001";
    // Dots and slashes are dropped, not replaced, so the number cannot name another folder.
    QTest::newRow("caminho") << "../../etc/passwd" << "etiqueta_etcpasswd";
    // Letters of both cases, digits, underscore and hyphen stay; the space and the asterisk go.
    QTest::newRow("permitidos") << "Ab_9-x y*" << "etiqueta_Ab_9-xy";
}

void TestRegrasEtiqueta::nomeArquivo()
{
    QFETCH(QString, numero);
    QTEST(NomeArquivoEtiqueta(numero), "nome");
}

void TestRegrasEtiqueta::preencherModelo_data()
{
    QTest::addColumn<QString>("modelo");
    QTest::addColumn<QStringList>("colunas");
    QTest::addColumn<QStringList>("valores");
    QTest::addColumn<QString>("esperado");
    QTest::newRow("exato") << "^FD<<PESO>>^FS<<PESO>>" << QStringList{"PESO"} << QStringList{"1.5"} << "^FD1.5^FS1.5";
    // A marker in another case alone is not filled; the next row shows that it is once the exact
    // marker is also present.
    QTest::newRow("so outra caixa") << "<<peso>>" << QStringList{"PESO"} << QStringList{"1.5"} << "<<peso>>";
    QTest::newRow("ambas as caixas") << "<<PESO>> <<peso>>" << QStringList{"PESO"} << QStringList{"1.5"} << "1.5 1.5";
    // The UNICODE prefix reads the value as hexadecimal UTF-16 with the low byte first: 4100 is
    // U+0041, A, and 6300 is U+0063, c.
    QTest::newRow("unicode") << "<<UNICODE N>>" << QStringList{"N"} << QStringList{"41006300"} << "Ac";
    // Columns are filled in order over the text so far: A puts in <<B>>, which B then turns into
    // x.
    QTest::newRow("valor com marcador") << "<<A>>" << QStringList{"A", "B"} << QStringList{"<<B>>", "x"} << "x";
    QTest::newRow("sem coluna") << "<<C>>" << QStringList{"A"} << QStringList{"1"} << "<<C>>";
    // A value prints as text: "^" and "~" in a field's data go as the field's
    // hexadecimal escapes; the template itself is left as it is.
    QTest::newRow("comando no valor") << "^XA^FO10,10^FD<<T>>^FS^XZ" << QStringList{"T"} << QStringList{"a^XZ~JA_b"}
                                      << "^XA^FO10,10^FH`^FDa`5EXZ`7EJA_b^FS^XZ";
    // A bare ^FH makes underscore the escape sign, so the value's own underscore must become _5F.
    // The template's x_41 is already an escape and stays.
    QTest::newRow("campo com FH proprio") << "^XA^FH^FD<<T>> x_41^FS^XZ" << QStringList{"T"} << QStringList{"1_2^"}
                                          << "^XA^FH^FD1_5F2_5E x_41^FS^XZ";
    // The field already holds an underscore and a backtick, so neither can be the sign and # is
    // used: ~ becomes #7E.
    QTest::newRow("indicador livre") << "^XA^FD_`<<T>>^FS^XZ" << QStringList{"T"} << QStringList{"|~"}
                                     << "^XA^FH#^FD_`|#7E^FS^XZ";
    // A field has one escape sign for all its values. The backtick in the first value rules that
    // sign out for both, though only the second needs an escape.
    QTest::newRow("dois valores no campo") << "^XA^FD<<A>>-<<B>>^FS^XZ" << QStringList{"A", "B"}
                                           << QStringList{"x`y", "^"} << "^XA^FH_^FDx`y-_5E^FS^XZ";
    // Escapes work only in field data, so a caret in a coordinate is removed: 5^XZ becomes 5XZ.
    QTest::newRow("fora dos dados") << "^XA^FO<<X>>,10^FDok^FS^XZ" << QStringList{"X"} << QStringList{"5^XZ"}
                                    << "^XA^FO5XZ,10^FDok^FS^XZ";
    // With no caret or tilde in the value, no ^FH is added and the underscore prints as it is.
    QTest::newRow("valor comum intacto") << "^XA^FD<<T>>^FS^XZ" << QStringList{"T"} << QStringList{"18,250 kg_1"}
                                         << "^XA^FD18,250 kg_1^FS^XZ";
    QTest::newRow("sem zpl") << "<<T>>" << QStringList{"T"} << QStringList{"a^b"} << "a^b";
}

void TestRegrasEtiqueta::preencherModelo()
{
    QFETCH(QString, modelo);
    QFETCH(QStringList, colunas);
    QFETCH(QStringList, valores);
    QTEST(PreencherModelo(modelo, colunas, valores), "esperado");
}

void TestRegrasEtiqueta::valorTipado_data()
{
    QTest::addColumn<QVariant>("valor");
    QTest::addColumn<int>("tipo");
    QTest::addColumn<QVariant>("esperado");
    QTest::addColumn<bool>("falha");
    // The time is not midnight, so the date-only row can show that it is cut off.
    const QDateTime dia(QDate(2024, 3, 5), QTime(10, 30));
    QTest::newRow("nao atribuido") << QVariant() << int(ftFloat) << QVariant() << false;
    QTest::newRow("nulo") << QVariant::fromValue(nullptr) << int(ftDateTime) << QVariant() << false;
    // Empty text counts as null, even for a string parameter.
    QTest::newRow("texto vazio") << QVariant(QString()) << int(ftString) << QVariant() << false;
    QTest::newRow("numero em texto") << QVariant(12.5) << int(ftString) << QVariant(QStringLiteral("12.5")) << false;
    QTest::newRow("inteiro") << QVariant(7.0) << int(ftInteger) << QVariant(qint32(7)) << false;
    // A number given for a date is a count of days, turned back into the same date and time.
    QTest::newRow("data de dias") << QVariant(platform::dateTimeToDays(dia)) << int(ftDateTime) << QVariant(dia) << false;
    QTest::newRow("so a data") << QVariant(dia) << int(ftDate) << QVariant(QDateTime(dia.date(), QTime(0, 0))) << false;
    // Text that is no number throws; the expected value of this row is not looked at.
    QTest::newRow("texto em numero") << QVariant(QStringLiteral("abc")) << int(ftFloat) << QVariant() << true;
}

void TestRegrasEtiqueta::valorTipado()
{
    QFETCH(QVariant, valor);
    QFETCH(int, tipo);
    QFETCH(QVariant, esperado);
    QFETCH(bool, falha);
    try {
        const QVariant obtido = ValorTipado(valor, quint8(tipo));
        QVERIFY(!falha);
        // Nullness is compared first, and values only when one is expected, so a null result
        // passes whatever type it carries.
        QCOMPARE(obtido.isNull(), esperado.isNull());
        if (!esperado.isNull())
            QCOMPARE(obtido, esperado);
    } catch (const std::invalid_argument&) {
        // Only invalid_argument counts as the expected refusal; another exception type would not
        // be caught here.
        QVERIFY(falha);
    }
}

QTEST_GUILESS_MAIN(TestRegrasEtiqueta)
#include "tst_RegrasEtiqueta.moc"
