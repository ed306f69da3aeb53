// Generated inputs, a million per routine by default, through the routines
// that read what comes from outside: the box message cut, the controller
// text rules, the scale frame parser and the serial packet splitter, the
// template filler and the Oracle statement translator. Meant for a build with
// the address and undefined-behaviour sanitizers, which are the judges of a
// crash or an undefined operation; the checks here add the properties each
// routine promises whatever it is fed.
//
// KORVA_FUZZ_INPUTS sets the inputs per routine, KORVA_FUZZ_SEED replays a
// run (the seed is printed).
#include <QRandomGenerator>
#include <QtTest>
#include <cstdio>

#include "BalancaDemo.h"
#include "OracleSql.h"
#include "PedidoEtiqueta.h"
#include "SerialPacketSplitter.h"
#include "TextosControlador.h"
#include "U_KORVA.h"
#include "U_EtiquetaZPL.h"
#include "U_RotinaBalanca.h"
#include "ValidacaoCaixa.h"

namespace {

// Picks from text fragments and single characters that matter to the
// routine, and from anything at all.
class Gerador {
public:
    // The generator is deterministic: the same seed and the same sequence of calls give the same
    // inputs, which is what makes a failure repeatable. Adding or removing a draw changes what
    // follows it.
    explicit Gerador(quint32 semente) : m_sorte(semente) {}

    // The upper end is excluded, so ate(4) gives 0 to 3 and n must be at least 1.
    int ate(int n) { return int(m_sorte.bounded(n)); }
    bool chance(int porCento) { return ate(100) < porCento; }

    QChar caractere()
    {
        // Draws 3, 4 and 5 share the default, so about half the characters are printable ASCII and
        // the other three kinds get a sixth each.
        switch (ate(6)) {
        case 0: return QChar(char16_t(ate(32)));                   // control
        case 1: return QChar(char16_t(0xD800 + ate(0x800)));       // lone surrogate
        case 2: return QChar(char16_t(ate(0x10000)));
        default: return QChar(char16_t(32 + ate(95)));              // printable ASCII
        }
    }
    QString texto(int maximo, const QStringList& pedacos = {})
    {
        QString t;
        // n is where the growth stops, not a hard limit, because the last fragment is added whole.
        // With maximo 60, a text of 59 characters can still take a 22-character fragment and reach
        // 81.
        const int n = ate(maximo + 1);
        while (t.size() < n) {
            if (!pedacos.isEmpty() && chance(40))
                t += pedacos.at(ate(int(pedacos.size())));
            else
                t += caractere();
        }
        return t;
    }
    QByteArray bytes(int maximo, const QList<QByteArray>& pedacos = {})
    {
        QByteArray b;
        const int n = ate(maximo + 1);
        // An empty fragment adds nothing, but the loop still ends because most rounds add a random
        // byte.
        while (b.size() < n) {
            if (!pedacos.isEmpty() && chance(30))
                b += pedacos.at(ate(int(pedacos.size())));
            else
                b += char(ate(256));
        }
        return b;
    }
    // `s` with a few characters changed, dropped or repeated.
    QString mutado(QString s)
    {
        // Zero to three edits. With zero the text stays as it was, so intact inputs are exercised
        // along with damaged ones.
        const int n = ate(4);
        for (int i = 0; i < n && !s.isEmpty(); ++i) {
            // The loop's isEmpty test protects this draw, since removals can use up the text and
            // ate() needs a positive range. A removal that runs past the end is cut short by Qt.
            const int p = ate(int(s.size()));
            switch (ate(3)) {
            case 0: s[p] = caractere(); break;
            case 1: s.remove(p, 1 + ate(3)); break;
            default: s.insert(p, s.mid(p, 1 + ate(5))); break;
            }
        }
        return s;
    }

private:
    QRandomGenerator m_sorte;
};

// Template filling in its plainest form: Qt's own case-insensitive replace.
QString PreencherModeloReferencia(QString modelo, const QStringList& colunas, const QStringList& valores)
{
    // Columns are applied in order on the growing result, so a value that itself holds "<<PESO>>"
    // is filled by a later PESO column but not by an earlier one.
    for (qsizetype c = 0; c < colunas.size(); ++c) {
        // value() gives an empty string when the row has fewer values than columns.
        const QString valor = valores.value(c);
        const QString marcador = QStringLiteral("<<") + colunas[c] + QStringLiteral(">>");
        // The marker must occur once in the column's exact case before any variant is replaced.
        // For column PESO, "<<peso>>" alone stays, while in "<<PESO>> <<peso>>" both are filled.
        if (modelo.contains(marcador, Qt::CaseSensitive))
            modelo.replace(marcador, valor, Qt::CaseInsensitive);
        const QString marcadorUnicode = QStringLiteral("<<UNICODE ") + colunas[c] + QStringLiteral(">>");
        // This marker takes the value as hexadecimal and inserts the decoded text, not the digits.
        if (modelo.contains(marcadorUnicode, Qt::CaseSensitive))
            modelo.replace(marcadorUnicode, HexParaTexto(valor.toLatin1()), Qt::CaseInsensitive);
    }
    return modelo;
}

qint64 entradas()
{
    // An unset or non-numeric variable reads as 0, so it gets the default, as a negative number
    // does.
    const int n = qEnvironmentVariableIntValue("KORVA_FUZZ_INPUTS");
    return n > 0 ? n : 1000000;
}

quint32 semente()
{
    bool dada = false;
    const quint32 s = quint32(qEnvironmentVariable("KORVA_FUZZ_SEED").toULong(&dada));
    // Without a readable seed each call draws a new one, so the result has to be kept rather than
    // asked for again.
    return dada ? s : QRandomGenerator::system()->generate();
}

} // namespace

// Feeds generated inputs to one routine per test slot. Each slot builds its own Gerador from the
// shared seed, altered by a different constant in all but the first, so the slots do not repeat
// one another's draws and a single slot can be replayed alone with the same inputs. Qt Test runs
// initTestCase before the others, which is what sets that seed.
class TestFuzz : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Printed and flushed before any input runs, so the seed is still on the output if a
        // sanitizer ends the process.
        m_semente = semente();
        std::printf("FUZZ seed=%u inputs=%lld (replay with KORVA_FUZZ_SEED=%u)\n", m_semente, entradas(), m_semente);
        std::fflush(stdout);
    }
    void corteDaMensagem();
    void textosDoControlador();
    void quadrosDaBalanca();
    void divisorDePacotes();
    void preenchimentoDeModelo();
    void tradutorOracle();
    void pedidoDeEtiquetaGuardado();

private:
    quint32 m_semente = 0;
};

void TestFuzz::corteDaMensagem()
{
    Gerador g(m_semente);
    const QStringList pedacos{QStringLiteral("000100101"), QStringLiteral("0000100101"), QStringLiteral("11D01%"),
                              QStringLiteral("20150g"), QStringLiteral("g"), QStringLiteral("-"), QStringLiteral("+"),
                              QStringLiteral("9999999999999999999999"), QStringLiteral(" "), QStringLiteral("1e308")};
    // 31 characters, a whole message. Mutating it keeps many inputs close enough to valid to get
    // past the first fields, which purely random text seldom does.
    const QString valida = QStringLiteral("0001001010000100101") + QStringLiteral("11D01%20150g");
    for (qint64 i = 0; i < entradas(); ++i) {
        const QString mensagem = g.chance(50) ? g.mutado(valida) : g.texto(60, pedacos);
        const TMensagemCaixa m = CortarMensagemCaixa(mensagem);
        // Each field lies within its positions.
        QVERIFY(m.codigoProduto.size() <= 9 && m.numeroCaixa.size() <= 10 && m.temperatura.size() <= 1
                && m.tipoLinha.size() <= 1 && m.pecas.size() <= 2);
        // The weight starts at index 25, and a shorter message must give an empty one. The valid
        // message allows 31 - 25 = 6 characters and gives 5 once the "g" is removed.
        QVERIFY(m.peso.size() <= qMax<qsizetype>(0, mensagem.size() - 25));
        // The results are ignored on purpose: these calls are here for the sanitizers, with
        // overflowing digits, lone signs and odd characters as input.
        NumeroInteiro(m.codigoProduto);
        NumeroInteiro(m.numeroCaixa);
        NumeroInteiro(m.pecas);
        if (const std::optional<double> kg = PesoEmQuilos(m.peso))
            PesoLiquido(*kg, 1.2);
    }
}

void TestFuzz::textosDoControlador()
{
    // Against a plain model: the stream split at its line ends and after each
    // whole box message, empty lines dropped, whatever the reads' boundaries.
    Gerador g(m_semente ^ 0x1u);
    // The NUL needs the sized constructor, because a "\0" literal would be taken as an empty C
    // string.
    const QList<QByteArray> pedacos{"\r", "\n", "\r\n", "\n\r", QByteArray(1, '\0'), "0001001010000100101",
                                    "11D01%20150g", "\xe7\xe3"};
    for (qint64 i = 0; i < entradas(); ++i) {
        const QByteArray fluxo = g.bytes(120, pedacos);
        TMontadorTextos montador;
        QList<QByteArray> textos;
        // Cuts the stream into reads of 1 to 40 bytes. A read is never empty and never passes the
        // end, so p advances until the stream is used up.
        for (qsizetype p = 0; p < fluxo.size();) {
            const qsizetype n = 1 + g.ate(int(qMin<qsizetype>(fluxo.size() - p, 40)));
            textos += montador.Acrescentar(fluxo.mid(p, n));
            p += n;
        }
        // The last text may have no line end; what the assembler still holds is added here, as the
        // model does with its own remainder.
        const QByteArray resto = montador.Concluir();
        if (!resto.isEmpty())
            textos << resto;
        // The model sees one byte at a time and knows nothing of the reads. It borrows
        // MensagemCaixaCompleta from the class under test, so the comparison checks where texts
        // are split, not the rule for a complete message.
        QList<QByteArray> esperados;
        QByteArray atual;
        for (const char c : fluxo) {
            // In "\r\n" the second character finds atual empty and adds nothing, so a pair of line
            // ends still closes a single text.
            if (c == '\r' || c == '\n') {
                if (!atual.isEmpty())
                    esperados << atual;
                atual.clear();
            } else {
                atual += c;
                // A whole box message ends at its weight's "g".
                if (c == 'g' && TMontadorTextos::MensagemCaixaCompleta(atual))
                    esperados << std::exchange(atual, QByteArray());
            }
        }
        if (!atual.isEmpty())
            esperados << atual;
        // The stream is shown in hexadecimal on failure, since it may hold control and NUL bytes.
        QVERIFY2(textos == esperados, fluxo.toHex().constData());
        QVERIFY(!montador.Pendente());
    }
}

void TestFuzz::quadrosDaBalanca()
{
    Gerador g(m_semente ^ 0x2u);
    const QStringList pedacos{QStringLiteral("\x02"), QStringLiteral("\x03"), QStringLiteral("S 012.345 kg"),
                              QStringLiteral("M 012.340 kg"), QStringLiteral("-"), QStringLiteral("."),
                              QStringLiteral(","), QStringLiteral("999999999")};
    const QString valido = QStringLiteral("\x02S 012.345 kg\x03");
    // The demo scale, and parameters taken at random (odd positions and sizes).
    TBalanca demo;
    ConfigurarBalancaGenerica(demo, parametrosBalancaDemo(QStringLiteral("S")));
    for (qint64 i = 0; i < entradas(); ++i) {
        // Two frames are joined before mutation, so an edit can damage one and leave the other
        // whole, or break the boundary between them.
        const QString recebido = g.chance(50) ? g.mutado(valido + valido) : g.texto(80, pedacos);
        TBalanca* balanca = &demo;
        // Declared outside the branch because balanca may point to it until the end of the
        // iteration. The demo scale is one object for the whole loop, while this one is new for
        // each input.
        TBalanca estranha;
        if (g.chance(10)) {
            TParametrizacaoPeriferico p = parametrosBalancaDemo(QStringLiteral("S"));
            // From -2 to 17, while the valid frame has 14 characters: this covers negative, zero,
            // ordinary and past-the-end positions.
            p.PosicoesInicioEstab = g.ate(20) - 2;
            p.PosicoesInicioPeso = g.ate(20) - 2;
            p.TamanhoString = g.ate(20) - 2;
            // From -1 to 6 decimals.
            p.NumeroDecimais = g.ate(8) - 1;
            p.TamanhoBuffer = g.ate(40) - 2;
            p.CaracterInicio = g.ate(5);
            p.CaracterFim = g.ate(5);
            p.UtilizaEstabilizacaoBalanca = g.ate(2);
            ConfigurarBalancaGenerica(estranha, p);
            balanca = &estranha;
        }
        // processarString gets both the extracted frame and the raw text, so it also meets input
        // that no frame extraction has shaped. Nothing is asserted here; the sanitizers decide.
        const QString quadro = balanca->geraStringLeitura(recebido);
        balanca->processarString(quadro);
        balanca->processarString(recebido);
    }
}

void TestFuzz::divisorDePacotes()
{
    Gerador g(m_semente ^ 0x3u);
    // The empty entry means no mark. "aba" begins and ends with the same byte and contains "ab",
    // which makes for overlapping and partial matches across reads.
    const QList<QByteArray> marcas{"", "\x02", "\x03", "\r", "\r\n", "ab", "aba"};
    for (qint64 i = 0; i < entradas(); ++i) {
        platform::SerialPacketSplitter divisor;
        const QByteArray inicio = marcas.at(g.ate(int(marcas.size())));
        const QByteArray fim = marcas.at(g.ate(int(marcas.size())));
        divisor.setStartText(inicio);
        divisor.setStopText(fim);
        // From 1 to 64 bytes against streams that can pass 100, so the limit is often reached in
        // the middle of a packet.
        const qsizetype maximo = 1 + g.ate(64);
        divisor.setMaxBufferSize(maximo);
        // The lambda records failure in a flag because a QVERIFY inside it would return from the
        // lambda only, not from the test.
        bool limitesOk = true;
        connect(&divisor, &platform::SerialPacketSplitter::packet, this, [&](const QByteArray& pacote) {
            // With a stop text a packet never holds one.
            if (!fim.isEmpty() && pacote.contains(fim))
                limitesOk = false;
        });
        // The chosen marks are among the fragments, since random bytes alone would seldom form the
        // longer ones.
        const QByteArray fluxo = g.bytes(100, {inicio, fim, "S 012.345 kg"});
        for (qsizetype p = 0; p < fluxo.size();) {
            const qsizetype n = 1 + g.ate(int(qMin<qsizetype>(fluxo.size() - p, 30)));
            divisor.feed(fluxo.mid(p, n));
            p += n;
            // An occasional reset between reads checks that a packet abandoned half way does not
            // break the rule for later ones.
            if (g.chance(2))
                divisor.reset();
        }
        // Marks, limit and stream are printed together, in hexadecimal where they may hold control
        // bytes. The read sizes and resets are not, so an exact replay still needs the seed.
        QVERIFY2(limitesOk, qPrintable(QStringLiteral("start %1 stop %2 max %3 stream %4")
                                           .arg(QString::fromLatin1(inicio.toHex()), QString::fromLatin1(fim.toHex()))
                                           .arg(maximo)
                                           .arg(QString::fromLatin1(fluxo.toHex()))));
    }
}

void TestFuzz::preenchimentoDeModelo()
{
    Gerador g(m_semente ^ 0x4u);
    // Names chosen to collide: two differ only in case, the empty one gives "<<>>", and the plain
    // marker of "UNICODE PESO" is the same text as PESO's Unicode marker. The accented one tests
    // case matching outside ASCII.
    const QStringList nomes{QStringLiteral("PESO"), QStringLiteral("peso"), QStringLiteral("DATA"), QStringLiteral(""),
                            QStringLiteral("<<"), QStringLiteral("UNICODE PESO"), QStringLiteral("P\u00c9SO")};
    QStringList pedacos{QStringLiteral("<<"), QStringLiteral(">>"), QStringLiteral("<<UNICODE "), QStringLiteral("^FD"),
                        QStringLiteral("^FS")};
    for (const QString& n : nomes)
        pedacos << QStringLiteral("<<") + n + QStringLiteral(">>") << QStringLiteral("<<UNICODE ") + n + QStringLiteral(">>");
    // Includes an odd number of digits, a text that is not hexadecimal, an empty value and a value
    // that is itself a marker, so filling order shows in the result.
    const QStringList valores{QStringLiteral("4100"), QStringLiteral("410"), QStringLiteral("zz"), QStringLiteral("00D8"),
                              QStringLiteral("3DD8"), QStringLiteral("<<PESO>>"), QStringLiteral("")};
    // Printer commands ("^", "~") in values are the other loop's.
    const auto semComandos = [](QString t) { return t.replace(u'^', u'.').replace(u'~', u'.'); };
    for (qint64 i = 0; i < entradas(); ++i) {
        const QString modelo = g.texto(120, pedacos);
        QStringList colunas, linha;
        // Zero to four columns, and a name may repeat, in which case the earlier column fills the
        // marker first.
        const int n = g.ate(5);
        for (int c = 0; c < n; ++c) {
            colunas << (g.chance(80) ? nomes.at(g.ate(int(nomes.size()))) : semComandos(g.texto(6)));
            linha << (g.chance(70) ? valores.at(g.ate(int(valores.size()))) : semComandos(g.texto(10)));
        }
        // A value's hexadecimal text may decode to a command too.
        bool comComando = modelo.contains(QLatin1String("^FH"), Qt::CaseInsensitive);
        for (const QString& v : std::as_const(linha)) {
            const QString lido = HexParaTexto(v.toLatin1());
            comComando = comComando || lido.contains(u'^') || lido.contains(u'~');
        }
        // The reference inserts values as they are, so it is no guide where commands have to be
        // escaped. Those inputs are left to the loop below.
        if (comComando)
            continue;
        const QString preenchido = PreencherModelo(modelo, colunas, linha);
        QCOMPARE(preenchido, PreencherModeloReferencia(modelo, colunas, linha));
    }
    // Values that carry printer commands, in ZPL fields with and without
    // their own hexadecimal escapes: no "^" or "~" of a value reaches the
    // label; the only "^" added are the ^FH of fields that had none.
    pedacos << QStringLiteral("^FH") << QStringLiteral("^FH#") << QStringLiteral("^XA") << QStringLiteral("_");
    // In ZPL, ^FH names a field's escape character, "_" when none is given. Values holding "_" and
    // "#" therefore meet fields where those characters have a meaning of their own.
    const QStringList comandos{QStringLiteral("^XZ"), QStringLiteral("~JA"), QStringLiteral("a_b^c"), QStringLiteral("5E7E"),
                               QStringLiteral("#^~_`|")};
    // Case is ignored so that a "^fh" made by chance is counted as a "^FH".
    const auto quantos = [](const QString& texto, const QString& parte) {
        return texto.count(parte, Qt::CaseInsensitive);
    };
    for (qint64 i = 0; i < entradas() / 4; ++i) {
        const QString modelo = QStringLiteral("^XA") + g.texto(120, pedacos);
        QStringList colunas, linha;
        const int n = 1 + g.ate(4);
        for (int c = 0; c < n; ++c) {
            colunas << nomes.at(g.ate(int(nomes.size())));
            linha << (g.chance(50) ? comandos.at(g.ate(int(comandos.size()))) : g.texto(10));
        }
        const QString preenchido = PreencherModelo(modelo, colunas, linha);
        // The filler may add no "~" at all, so the counts must be equal.
        QCOMPARE(quantos(preenchido, QStringLiteral("~")), quantos(modelo, QStringLiteral("~")));
        // Compares growth with growth. A template with 4 carets and no ^FH may come back with 5
        // carets and one ^FH, since 1 = 1; a value's "^XZ" passed through raw would add a caret
        // without a ^FH and fail.
        QCOMPARE(quantos(preenchido, QStringLiteral("^")) - quantos(modelo, QStringLiteral("^")),
                 quantos(preenchido, QStringLiteral("^FH")) - quantos(modelo, QStringLiteral("^FH")));
    }
}

void TestFuzz::tradutorOracle()
{
    Gerador g(m_semente ^ 0x5u);
    // Quotes, comment marks and parentheses come as separate halves, so many statements end inside
    // a literal, a comment or a call. Spaces around most keywords keep neighbouring fragments from
    // merging into one word.
    const QStringList pedacos{
        QStringLiteral(" SELECT "), QStringLiteral(" FROM "), QStringLiteral(" WHERE "), QStringLiteral(" DUAL "),
        QStringLiteral(" korva_pcp.sq_lote_entrada.nextval "), QStringLiteral(".NEXTVAL"), QStringLiteral(" SYSDATE "),
        QStringLiteral(" USER "), QStringLiteral(" BEGIN "), QStringLiteral(" END;"), QStringLiteral(";"),
        QStringLiteral(" DELETE "), QStringLiteral(" korva.pkg_korva.set_empresa("), QStringLiteral("("),
        QStringLiteral(")"), QStringLiteral(","), QStringLiteral(" :id_lote "), QStringLiteral(":"),
        QStringLiteral("'"), QStringLiteral("''"), QStringLiteral("'texto'"), QStringLiteral("\""),
        QStringLiteral("\"Nome\""), QStringLiteral("--"), QStringLiteral("\n"), QStringLiteral("/*"),
        QStringLiteral("*/"), QStringLiteral(" NVL("), QStringLiteral(" TO_CHAR("), QStringLiteral(" 12.5 "),
        QStringLiteral(" || "), QStringLiteral(" = "), QStringLiteral(" SET ROLE KORVA_USER IDENTIFIED BY "),
        QStringLiteral(" INSERT INTO "), QStringLiteral(" VALUES "), QStringLiteral(" UPDATE "), QStringLiteral(" ? ")};
    // Only these two names are reported as existing functions; any other gets false.
    const platform::FunctionLookup funcoes = [](const QString& nome) {
        return nome == QLatin1String("NVL") || nome == QLatin1String("KORVA__PKG_KORVA__SET_EMPRESA");
    };
    for (qint64 i = 0; i < entradas(); ++i) {
        const QString sql = g.texto(90, pedacos);
        const platform::SqlTranslation t = platform::translateOracleSql(sql, funcoes);
        // A statement is either translated whole or refused with a reason.
        QVERIFY(t.ok() || !t.error.isEmpty());
        // Runs on the original text whether or not the translation succeeded, so it must cope with
        // refused statements too.
        platform::bindNames(sql);
    }
}

void TestFuzz::pedidoDeEtiquetaGuardado()
{
    // A kept label request read back from the database, however damaged:
    // a request or a refusal (std::runtime_error), never a crash; and a
    // request read back is written again as the same text.
    Gerador g(m_semente ^ 0x6u);
    TEtiqueta modelo;
    modelo.numeroCaixa = QStringLiteral("00000077001");
    modelo.pesoLiquido = 18.25;
    modelo.dataAbate = ValorNulo();
    // This is 2^53 + 1, the first whole number a double cannot hold. If the id passed through a
    // double it would come back as 9007199254740992.
    modelo.idOrdemVenda = QVariant(qlonglong(9007199254740993LL));
    modelo.dataCongelamento = QDateTime(QDate(2024, 3, 9), QTime(13, 45));
    modelo.codigoEmpresa = QStringLiteral("1");
    // The valid text comes from the writer itself, so the mutations start from the format in use.
    const QString valido = QString::fromUtf8(PedidoParaTexto(modelo));
    // The quoted type names include ones that are not ordinary values, such as a pointer, to see
    // how the reader treats a damaged type.
    const QStringList pedacos{QStringLiteral("{"), QStringLiteral("}"), QStringLiteral("["), QStringLiteral("]"),
                              QStringLiteral("\"dataAbate\":"), QStringLiteral("\"qtdEtiquetas\":"),
                              QStringLiteral("\"QDateTime\""), QStringLiteral("\"qlonglong\""), QStringLiteral("\"QObject*\""),
                              QStringLiteral("\"std::nullptr_t\""), QStringLiteral("1e308"), QStringLiteral("null"),
                              QStringLiteral(","), QStringLiteral("\"")};
    // A tenth of the usual number of inputs.
    for (qint64 i = 0; i < entradas() / 10; ++i) {
        const QString texto = g.chance(60) ? g.mutado(valido) : g.texto(200, pedacos);
        try {
            const TEtiqueta lido = PedidoDoTexto(texto.toUtf8());
            const QByteArray escrito = PedidoParaTexto(lido);
            // Compares the two written texts, not the damaged input, because a readable but
            // altered text need not be spelled as the writer would spell it. Once written, though,
            // it must survive another reading unchanged.
            QCOMPARE(PedidoParaTexto(PedidoDoTexto(escrito)), escrito);
        } catch (const std::runtime_error&) {
        }
    }
}

// Builds a QCoreApplication only, so the tests run without a display.
QTEST_GUILESS_MAIN(TestFuzz)
#include "tst_Fuzz.moc"
