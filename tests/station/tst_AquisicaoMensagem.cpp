// The text rules of box message acquisition, mode by mode: on a small stand-in
// for the pre-label and line lookups, and on the station's own database.
#include <QMap>
#include <QScopeGuard>
#include <QTest>

#include <stdexcept>

#include "AquisicaoMensagem.h"
#include "CaixasLinha.h"
#include "ConsultasEstacao.h"
#include "ErrosLeitura.h"
#include "EstacaoTeste.h"
#include "Query.h"

namespace {

// Pre-labels by id and by alphanumeric id, and the lines that pass the line
// check; counts the lookups so a test can tell that none happened.
struct ConsultasFalsas {
    QMap<QString, TPreEtiqueta> porId;   // the id as the lookup gets it, in decimal
    QMap<QString, TPreEtiqueta> porIdAlfa;
    QMap<qint32, TLinhaAtiva> linhas;
    int consultas = 0;

    // The functions capture this object, so it must stay in place and outlive them; each test
    // keeps it in a local variable and takes them only for the call.
    TConsultasAquisicao funcoes()
    {
        TConsultasAquisicao f;
        f.PreEtiquetaPorId = [this](double id) -> std::optional<TPreEtiqueta> {
            ++consultas;
            // Format 'f' without decimals gives the plain digits: the code's 0000001001 arrives as
            // 1001.0 and is looked up as "1001", while the default format would turn 1000000 into
            // 1e+06.
            const QString chave = QString::number(id, 'f', 0);
            return porId.contains(chave) ? std::optional(porId.value(chave)) : std::nullopt;
        };
        f.PreEtiquetaPorIdAlfa = [this](const QString& idAlfa) -> std::optional<TPreEtiqueta> {
            ++consultas;
            return porIdAlfa.contains(idAlfa) ? std::optional(porIdAlfa.value(idAlfa)) : std::nullopt;
        };
        f.LinhaProducao = [this](qint32 linha) -> std::optional<TLinhaAtiva> {
            ++consultas;
            return linhas.contains(linha) ? std::optional(linhas.value(linha)) : std::nullopt;
        };
        return f;
    }
};

// Pre-label 1001 on line 2 (active, 7000 ms, error labels printed); 1002 on
// line 5, which fails the line check; alphanumeric ids alike.
ConsultasFalsas banco()
{
    ConsultasFalsas b;
    b.porId.insert(QStringLiteral("1001"), {QStringLiteral("1001"), 2});
    b.porId.insert(QStringLiteral("1002"), {QStringLiteral("1002"), 5});
    b.porIdAlfa.insert(QStringLiteral("0000001"), {QStringLiteral("1001"), 2});
    b.porIdAlfa.insert(QStringLiteral("0000002"), {QStringLiteral("1002"), 5});
    b.linhas.insert(2, {7000, 1});
    return b;
}

TEstadoAquisicao estadoInicial()
{
    TEstadoAquisicao e;
    e.vControleValor = QStringLiteral("texto anterior");
    e.vLinhaProducao = 9;
    e.vLimite = 1;
    e.vImprimiEtiquetaErro = 0;
    e.vDTRAnterior = QStringLiteral("1");
    return e;
}

// A reader code: product (9), box id (10), "R1", "0", pieces "01", "0".
QString codigoLeitor(const QString& idCaixa)
{
    // The parts add up to 9 + 10 + 6 = 25 characters, the length the reader rows below treat as
    // valid.
    return QStringLiteral("000000123") + idCaixa + QStringLiteral("R10010");
}

} // namespace

// Checks the acquisition functions without a running line: they take a text or a tag reader, with
// the previous state, and return the message, the error and the new state, which the tests compare
// field by field. A slot ending in _data supplies the rows for its namesake, which runs once per
// row. The lookups are the counting ones above, except in the last test, which goes through the
// station's database.
class TestAquisicaoMensagem : public QObject {
    Q_OBJECT

private slots:
    void completarZerosEsquerda_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<int>("tamanho");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("curto") << "123" << 9 << "000000123";
        QTest::newRow("vazio") << "" << 3 << "000";
        QTest::newRow("exato") << "12345" << 5 << "12345";
        // Padding does not cut: a text longer than the size comes back whole.
        QTest::newRow("longo fica inteiro") << "1234567" << 5 << "1234567";
    }
    void completarZerosEsquerda()
    {
        QFETCH(QString, texto);
        QFETCH(int, tamanho);
        QFETCH(QString, esperado);
        QCOMPARE(CompletarZerosEsquerda(texto, tamanho), esperado);
    }

    // The controller's mailbox as it changes cycle after cycle: a text is taken
    // once, and again only after a different one came in between.
    void textoPendente_data()
    {
        QTest::addColumn<QStringList>("caixaPostal");
        QTest::addColumn<QStringList>("tomados");
        QTest::newRow("repetido") << QStringList{"A", "A", "A"} << QStringList{"A"};
        QTest::newRow("outro entre eles") << QStringList{"A", "A", "B", "A"} << QStringList{"A", "B", "A"};
        // Blank texts are not taken, and " A \r\n" is trimmed before it is compared, so the plain
        // A after it counts as a repeat.
        QTest::newRow("vazio e brancos") << QStringList{"", "  ", " A \r\n", "A"} << QStringList{"A"};
    }
    void textoPendente()
    {
        QFETCH(QStringList, caixaPostal);
        QFETCH(QStringList, tomados);
        QString vControleValor;
        QStringList vistos;
        for (const QString& texto : caixaPostal) {
            if (const std::optional<QString> novo = TextoPendente(texto, vControleValor)) {
                vistos << *novo;
                // The acquisition stores the taken text as vControleValor, and this is what holds
                // back the repeat. For A, A, B, A the second A equals the stored one and is
                // skipped, B replaces it, and the last A is new again.
                vControleValor = AquisicaoVeltrisca(*novo, {}).estado.vControleValor;
            }
        }
        QCOMPARE(vistos, tomados);
    }

    void leitor_data()
    {
        QTest::addColumn<QString>("codigo");
        QTest::addColumn<QString>("mensagem");
        QTest::addColumn<QString>("erro");
        QTest::addColumn<bool>("pesar");
        QTest::addColumn<int>("consultas");
        QTest::addColumn<qint32>("linha");
        QTest::addColumn<qint32>("limite");
        QTest::addColumn<qint32>("imprime");

        // A code of the wrong length is not passed on: the message becomes 29 zeros and a g, and
        // the refused code goes into the error text.
        const QString zeros = QString(29, u'0') + u'g';
        const QString curto = codigoLeitor("0000001001").left(24);
        QTest::newRow("24 caracteres") << curto << zeros << erros::ERROR_0019 + ": " + curto << false << 0 << 9 << 1 << 0;
        const QString longo = codigoLeitor("0000001001") + "X";
        QTest::newRow("26 caracteres") << longo << zeros << erros::ERROR_0019 + ": " + longo << false << 0 << 9 << 1 << 0;
        QTest::newRow("vazio") << "" << zeros << erros::ERROR_0019 + ": " << false << 0 << 9 << 1 << 0;
        // An id of zeros is refused before any lookup, hence the count of 0.
        const QString semId = codigoLeitor("0000000000");
        QTest::newRow("id de zeros") << semId << semId << erros::ERROR_0001 << false << 0 << 9 << 1 << 0;
        const QString inexistente = codigoLeitor("0000004711");
        QTest::newRow("pré-etiqueta inexistente") << inexistente << inexistente << erros::ERROR_0004 << false << 1 << 9 << 1 << 0;
        // The pre-label is found, so vLinhaProducao already becomes 5 when the line check fails;
        // limit and label flag stay at 1 and 0.
        const QString linhaInativa = codigoLeitor("0000001002");
        QTest::newRow("linha inativa") << linhaInativa << linhaInativa << erros::ERROR_0014 << false << 2 << 5 << 1 << 0;
        const QString valido = codigoLeitor("0000001001");
        QTest::newRow("válido: pesa") << valido << valido << QString() << true << 2 << 2 << 7000 << 1;
    }
    void leitor()
    {
        QFETCH(QString, codigo);
        QFETCH(QString, mensagem);
        QFETCH(QString, erro);
        QFETCH(bool, pesar);
        QFETCH(int, consultas);
        QFETCH(qint32, linha);
        QFETCH(qint32, limite);
        QFETCH(qint32, imprime);

        ConsultasFalsas b = banco();
        const TAquisicao r = AquisicaoLeitor(codigo, estadoInicial(), b.funcoes());
        QCOMPARE(r.mensagem, mensagem);
        QCOMPARE(r.erro, erro);
        QCOMPARE(r.pesar, pesar);
        QCOMPARE(b.consultas, consultas);
        QCOMPARE(r.estado.vLinhaProducao, linha);
        QCOMPARE(r.estado.vLimite, limite);
        QCOMPARE(r.estado.vImprimiEtiquetaErro, imprime);
        // The reader leaves the last controller text alone, unlike the Quelmark and Veltrisca
        // modes.
        QCOMPARE(r.estado.vControleValor, estadoInicial().vControleValor);
    }

    // A box id that is not a number leaves as an error for the cycle's handler.
    void leitorIdNaoNumerico()
    {
        ConsultasFalsas b = banco();
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 AquisicaoLeitor(codigoLeitor("00000A1001"), estadoInicial(), b.funcoes()));
        // The id is converted before anything is looked up, so the failure costs no lookup.
        QCOMPARE(b.consultas, 0);
    }

    void mirel_data()
    {
        QTest::addColumn<QStringList>("tags");   // slot 99, then slots 0 up; "<falha>" is a failed read
        QTest::addColumn<QString>("mensagem");
        QTest::addColumn<QString>("erro");
        QTest::addColumn<QString>("dtrAnterior");

        QStringList caixa{"1"};
        const QString mensagem = mensagemCaixa(123, 1001, 1, 12340);
        // The controller holds one character per slot as its decimal code, for example "48" for
        // the digit 0.
        for (const QChar c : mensagem)
            caixa << QString::number(c.unicode());
        // 0 is remembered in vDTRAnterior; the failed, empty and other identifiers below leave it
        // at 1. None of them yields a message.
        QTest::newRow("identificador 0") << QStringList{"0"} << "" << "" << "0";
        QTest::newRow("identificador ilegível") << QStringList{"<falha>"} << "" << erros::ERROR_9996 << "1";
        QTest::newRow("identificador vazio") << QStringList{""} << "" << "" << "1";
        QTest::newRow("identificador 2") << QStringList{"2"} << "" << "" << "1";
        QTest::newRow("caixa de 32") << caixa << mensagem << "" << "1";
        QTest::newRow("começa com 001") << QStringList{"1", "48", "48", "49"} << "001" << "" << "1";
        // Slot 1 is empty and adds nothing, so 48 and 49 become "01".
        QTest::newRow("tags vazias puladas") << QStringList{"1", "48", "", "49"} << "01" << "" << "1";
        // From here on a bad tag ends the reading with ERROR_9997, but the characters before it
        // stay in the message: 48, 48 give 00 and the 50 is not reached.
        QTest::newRow("tag não inteira") << QStringList{"1", "48", "48", "4x", "50"} << "00" << erros::ERROR_9997 << "1";
        QTest::newRow("código fora da faixa") << QStringList{"1", "48", "70000"} << "0" << erros::ERROR_9997 << "1";
        QTest::newRow("leitura falha") << QStringList{"1", "48", "<falha>", "50"} << "0" << erros::ERROR_9997 << "1";
    }
    void mirel()
    {
        QFETCH(QStringList, tags);
        QFETCH(QString, mensagem);
        QFETCH(QString, erro);
        QFETCH(QString, dtrAnterior);

        QList<qint16> lidas;
        const auto lerItem = [&](qint16 slot) -> std::optional<QString> {
            lidas << slot;
            // Maps slot 99 to the first entry and slot n to entry n + 1; a slot past the end of
            // the row reads as an empty tag.
            const qsizetype indice = slot == 99 ? 0 : slot + 1;
            const QString valor = indice < tags.size() ? tags.at(indice) : QString();
            if (valor == QLatin1String("<falha>"))
                return std::nullopt;
            return valor;
        };
        const TAquisicao r = AquisicaoMirel(lerItem, [](const QString&) {}, estadoInicial());
        QCOMPARE(r.mensagem, mensagem);
        QCOMPARE(r.erro, erro);
        QCOMPARE(r.estado.vDTRAnterior, dtrAnterior);
        QCOMPARE(lidas.first(), qint16(99));
        // Data tags only for a box, in slot order, up to the first failure.
        if (tags.first() == QLatin1String("1") && erro.isEmpty())
            QCOMPARE(lidas.size(), 33);
        for (qsizetype i = 1; i < lidas.size(); ++i)
            QCOMPARE(lidas.at(i), qint16(i - 1));
    }

    void mirelLinhasDoLog()
    {
        QStringList log;
        const QStringList tags{"1", "48", "49"};
        const auto lerItem = [&](qint16 slot) -> std::optional<QString> {
            const qsizetype indice = slot == 99 ? 0 : slot + 1;
            return indice < tags.size() ? tags.at(indice) : QString();
        };
        AquisicaoMirel(lerItem, [&](const QString& linha) { log << linha; }, {});
        QCOMPARE(log.mid(0, 9),
                 (QStringList{"Inicio GetValue(PLC)",
                              "Info: Aguardando DSR = Valida DTR = 1 para inciar leitura da tag's \"GetValue myitemdata99\"",
                              "Valor DTR(PLC) Dentro For: 1", "Valor DTR(PLC): 1", "GetValue Posições 0 - 31",
                              "vDTRAnterior = 1", "\"GetValue myitemdata0\" : valor retornado 48",
                              "\"GetValue myitemdata1\" : valor retornado 49",
                              "\"GetValue myitemdata2\" : valor retornado "}));
        // Six lines up to vDTRAnterior, then one for each of the 32 data slots, the empty ones
        // included.
        QCOMPARE(log.size(), 6 + 32);
    }

    // Texts as the "Quelmark" controller simulator lays them out.
    void quelmark_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("mensagem");
        QTest::addColumn<QString>("erro");
        QTest::addColumn<int>("consultas");
        QTest::addColumn<qint32>("linha");
        QTest::addColumn<qint32>("imprime");

        // The alphanumeric id 0000001 is replaced by the pre-label's own 1001, padded to ten
        // digits; the product is padded to nine and 12.34 kg becomes 12340 g.
        QTest::newRow("12.34 kg, produto 000123")
            << textoQuelmark("0000001", 123, 1, 12340) << "0000001230000001001R1001%12340g" << "" << 2 << 2 << 1;
        QTest::newRow("1.50 kg, 12 peças")
            << textoQuelmark("0000001", 456789, 12, 1500) << "0004567890000001001R1012%1500g" << "" << 2 << 2 << 1;
        // The text carries 123.5 kg for 123456 g, so the message ends in 123500 and not in the
        // exact weight.
        QTest::newRow("123.5 kg") << textoQuelmark("0000001", 7, 3, 123456) << "0000000070000001001R1003%123500g" << ""
                                  << 2 << 2 << 1;
        QTest::newRow("zero kg") << textoQuelmark("0000001", 7, 3, 0) << "0000000070000001001R1003%0g" << "" << 2 << 2 << 1;
        // With no code read there is nothing to look up: the text goes on unchanged with
        // ERROR_0023 and the state's line is kept.
        const QString naoLido = textoQuelmarkNaoLido(123, 1, 12340);
        QTest::newRow("NO LEIDO") << naoLido << naoLido << erros::ERROR_0023 << 0 << 9 << 0;
        const QString inexistente = textoQuelmark("0000099", 123, 1, 12340);
        QTest::newRow("pré-etiqueta inexistente") << inexistente << inexistente << erros::ERROR_0004 << 1 << 9 << 0;
        const QString inativa = textoQuelmark("0000002", 123, 1, 12340);
        QTest::newRow("linha inativa") << inativa << inativa << erros::ERROR_0014 << 2 << 5 << 0;
    }
    void quelmark()
    {
        QFETCH(QString, texto);
        QFETCH(QString, mensagem);
        QFETCH(QString, erro);
        QFETCH(int, consultas);
        QFETCH(qint32, linha);
        QFETCH(qint32, imprime);

        ConsultasFalsas b = banco();
        const TAquisicao r = AquisicaoQuelmark(texto, estadoInicial(), b.funcoes());
        QCOMPARE(r.mensagem, mensagem);
        QCOMPARE(r.erro, erro);
        QCOMPARE(b.consultas, consultas);
        // The text is stored on errors too, so TextoPendente does not hand the same refused text
        // over again on the next cycle.
        QCOMPARE(r.estado.vControleValor, texto);
        QCOMPARE(r.estado.vLinhaProducao, linha);
        QCOMPARE(r.estado.vImprimiEtiquetaErro, imprime);
        // The weight comes within the text, and this mode does not take the line's limit, though
        // the lookup returns 7000.
        QCOMPARE(r.estado.vLimite, estadoInicial().vLimite);
    }

    // The weight reads the same whatever the machine's locale.
    void quelmarkPesoIndependeDoLocal()
    {
        // Holds the current default locale; the guard puts it back even when a QCOMPARE leaves the
        // function early.
        const QLocale anterior;
        const auto restaurar = qScopeGuard([&anterior] { QLocale::setDefault(anterior); });
        // Portuguese and German write the decimal mark as a comma, so a conversion that followed
        // the default locale would not read 12.34 as 12.34.
        for (const QLocale& local : {QLocale::c(), QLocale(QLocale::Portuguese, QLocale::Brazil),
                                     QLocale(QLocale::German, QLocale::Germany)}) {
            QLocale::setDefault(local);
            ConsultasFalsas b = banco();
            const TAquisicao r = AquisicaoQuelmark(textoQuelmark("0000001", 123, 1, 12340), {}, b.funcoes());
            QCOMPARE(r.mensagem, QStringLiteral("0000001230000001001R1001%12340g"));
        }
    }

    // Texts the conversions refuse leave as errors for the cycle's handler.
    void quelmarkNaoNumerico_data()
    {
        QTest::addColumn<QString>("texto");
        // Three fields divided by semicolons: pre-label, product with pieces, and weight in kg.
        // The first three rows spoil or omit the weight, the fourth spoils the product, and the
        // last is too short to hold an id.
        QTest::newRow("peso") << "010000001;000123001;12.x4";
        QTest::newRow("peso com dois pontos") << "010000001;000123001;1.2.3";
        QTest::newRow("peso ausente") << "010000001;000123001";
        QTest::newRow("produto") << "010000001;00A123001;12.34";
        QTest::newRow("muito curto") << "01";
    }
    void quelmarkNaoNumerico()
    {
        QFETCH(QString, texto);
        ConsultasFalsas b = banco();
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, AquisicaoQuelmark(texto, {}, b.funcoes()));
    }

    void veltrisca()
    {
        const QString texto = mensagemCaixa(123, 1001, 1, 12340);
        const TAquisicao r = AquisicaoVeltrisca(texto, estadoInicial());
        QCOMPARE(r.mensagem, texto);
        QVERIFY(r.erro.isEmpty());
        QCOMPARE(r.estado.vControleValor, texto);
        QCOMPARE(r.estado.vLinhaProducao, estadoInicial().vLinhaProducao);
    }

    void respostasVeltrisca()
    {
        // The reply goes out in Latin-1, one byte per accented letter (ç is E7, ã is E3); UTF-8
        // would send two bytes for each.
        QCOMPARE(CodificarRespostaVeltrisca(RespostaVeltriscaSucesso()), QByteArray("200: Transa\xE7\xE3o OK"));
        // The literal is split after F3 because the d of "digo" is a hex digit and would otherwise
        // be read as part of the escape.
        QCOMPARE(CodificarRespostaVeltrisca(RespostaVeltriscaErro(erros::ERROR_0004)),
                 QByteArray("400: ERROR_0004: C\xF3" "digo n\xE3o gerado no encaixotamento (Caixa n\xE3o existe)"));
    }

    // The lookups on the station's database: the demo's pre-labels and lines,
    // and two of the test's own.
    void consultasNoBanco()
    {
        // The station comes first: it sets up the database that the inserts and the queries below
        // work on.
        EstacaoTeste estacao;
        estacao.banco().sql(QStringLiteral(
            "INSERT INTO KORVA_PCP.PRE_ETIQUETA (ID_PRE_ETIQUETA, ID_ALFA, ID_LINHA_PRODUCAO) VALUES (5001, '0000077', 2)"));
        estacao.banco().sql(QStringLiteral(
            "INSERT INTO KORVA_PCP.PRE_ETIQUETA (ID_PRE_ETIQUETA, ID_ALFA, ID_LINHA_PRODUCAO) VALUES (5002, '0000078', 5)"));
        platform::Query Q_Aux;
        platform::Query Q_LinhaProducao;
        Q_LinhaProducao.setSql(consultas::SqlLinhaProducao());
        const TConsultasAquisicao c = ConsultasAquisicao(Q_Aux, Q_LinhaProducao);

        // Demo pre-label 1003 is on line 4 (serial reader, 7000 ms).
        TAquisicao r = AquisicaoLeitor(codigoLeitor("0000001003"), {}, c);
        QVERIFY2(r.erro.isEmpty(), qPrintable(r.erro));
        QVERIFY(r.pesar);
        QCOMPARE(r.estado.vLinhaProducao, 4);
        QCOMPARE(r.estado.vLimite, 7000);
        QCOMPARE(r.estado.vImprimiEtiquetaErro, 1);

        QCOMPARE(AquisicaoLeitor(codigoLeitor("0000004711"), {}, c).erro, erros::ERROR_0004);
        QCOMPARE(AquisicaoLeitor(codigoLeitor("0000005002"), {}, c).erro, erros::ERROR_0014);

        // 0000077 is found by ID_ALFA, and the message carries the numeric id 5001 as 0000005001.
        r = AquisicaoQuelmark(textoQuelmark("0000077", 123, 1, 12340), {}, c);
        QVERIFY2(r.erro.isEmpty(), qPrintable(r.erro));
        QCOMPARE(r.mensagem, QStringLiteral("0000001230000005001R1001%12340g"));
        QCOMPARE(r.estado.vLinhaProducao, 2);
        QCOMPARE(AquisicaoQuelmark(textoQuelmark("0000078", 123, 1, 12340), {}, c).erro, erros::ERROR_0014);
        QCOMPARE(AquisicaoQuelmark(textoQuelmark("0000079", 123, 1, 12340), {}, c).erro, erros::ERROR_0004);
    }
};

// EstacaoTeste installs an event filter on qApp, so an application object has to exist before the
// tests run.
QTEST_MAIN(TestAquisicaoMensagem)
#include "tst_AquisicaoMensagem.moc"
