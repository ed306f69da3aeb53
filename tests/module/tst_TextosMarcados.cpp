#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>
#include <tuple>

// Every text the operator sees is marked for translation. The translations'
// completeness check only knows marked texts; this one reads the sources for
// words handed straight to what shows them (a widget's text, a message box, a
// combo item, the module's own message windows) without tr(), translate() or
// a QT_TR_NOOP mark.
namespace textos {

struct Achado {
    QString arquivo;
    int linha = 0;
    QString texto;
};

// Calls whose arguments are shown as they are.
const QStringList kExibem = {
    // widgets and their parts
    QStringLiteral("setText"), QStringLiteral("setWindowTitle"), QStringLiteral("setToolTip"),
    QStringLiteral("setStatusTip"), QStringLiteral("setWhatsThis"), QStringLiteral("setPlaceholderText"),
    QStringLiteral("setTitle"), QStringLiteral("setTabText"), QStringLiteral("addTab"),
    QStringLiteral("addItem"), QStringLiteral("addItems"), QStringLiteral("insertItem"),
    QStringLiteral("insertItems"), QStringLiteral("setItemText"), QStringLiteral("setHeaderData"),
    QStringLiteral("setHorizontalHeaderLabels"), QStringLiteral("setVerticalHeaderLabels"),
    QStringLiteral("addAction"), QStringLiteral("addMenu"), QStringLiteral("setLabelText"),
    QStringLiteral("setSpecialValueText"), QStringLiteral("setPrefix"), QStringLiteral("setSuffix"),
    QStringLiteral("showMessage"),
    // widgets built with their text
    QStringLiteral("QLabel"), QStringLiteral("QPushButton"), QStringLiteral("QCheckBox"),
    QStringLiteral("QRadioButton"), QStringLiteral("QGroupBox"), QStringLiteral("QAction"), QStringLiteral("QMenu"),
    // message boxes
    QStringLiteral("QMessageBox"), QStringLiteral("information"), QStringLiteral("warning"),
    QStringLiteral("critical"), QStringLiteral("question"), QStringLiteral("about"),
    // the module's own message windows
    QStringLiteral("MostrarAdvertencia"), QStringLiteral("MostrarDialogoAviso"), QStringLiteral("MostrarDialogoErro"),
    QStringLiteral("MostrarAviso"), QStringLiteral("ExibirMensagemPadrao"), QStringLiteral("Avisar"),
    QStringLiteral("avisar"), QStringLiteral("Informar"), QStringLiteral("botaoBarra"), QStringLiteral("criarBotao"),
};

// Texts that read the same in every language of the station. A text here
// must not need translating in any of them.
const QStringList kIguaisEmTodaLingua = {
    QStringLiteral("Zoom"),
};

// Texts of widgets the operator never sees: the station window's hidden
// diagnostic buttons and what they answer.
const QList<QPair<QString, QString>> kOcultos = {
    {QStringLiteral("station/U_ProducaoAutomatizada.cpp"), QStringLiteral("Ping")},
    {QStringLiteral("station/U_ProducaoAutomatizada.cpp"), QStringLiteral("Port")},
    {QStringLiteral("station/U_ProducaoAutomatizada.cpp"), QStringLiteral("OPEN")},
    {QStringLiteral("station/U_ProducaoAutomatizada.cpp"), QStringLiteral("NOT OPEN")},
};

// The source with its comments blanked (same length, so offsets and line
// numbers stay); string literals are kept whole.
QString semComentarios(const QString& fonte)
{
    QString saida = fonte;
    enum { Codigo, Linha, Bloco, Texto, Caractere } estado = Codigo;
    for (qsizetype i = 0; i < fonte.size(); ++i) {
        const QChar c = fonte.at(i);
        const QChar proximo = i + 1 < fonte.size() ? fonte.at(i + 1) : QChar();
        switch (estado) {
        case Codigo:
            if (c == u'/' && proximo == u'/')
                estado = Linha;
            else if (c == u'/' && proximo == u'*')
                estado = Bloco;
            else if (c == u'"')
                estado = Texto;
            else if (c == u'\'')
                estado = Caractere;
            if (estado == Linha || estado == Bloco)
                saida[i] = u' ';
            break;
        case Linha:
            if (c == u'\n')
                estado = Codigo;
            else
                saida[i] = u' ';
            break;
        case Bloco:
            if (c == u'*' && proximo == u'/') {
                saida[i] = saida[i + 1] = u' ';
                ++i;
                estado = Codigo;
            } else if (c != u'\n') {
                saida[i] = u' ';
            }
            break;
        case Texto:
        case Caractere:
            if (c == u'\\') {
                ++i;
            } else if (c == (estado == Texto ? u'"' : u'\'')) {
                estado = Codigo;
            }
            break;
        }
    }
    return saida;
}

// The end of the parenthesis opened at `abre`, or -1.
qsizetype fechamento(const QString& codigo, qsizetype abre)
{
    int nivel = 0;
    bool emTexto = false;
    for (qsizetype i = abre; i < codigo.size(); ++i) {
        const QChar c = codigo.at(i);
        if (emTexto) {
            if (c == u'\\')
                ++i;
            else if (c == u'"')
                emTexto = false;
            continue;
        }
        if (c == u'"')
            emTexto = true;
        else if (c == u'(')
            ++nivel;
        else if (c == u')' && --nivel == 0)
            return i;
    }
    return -1;
}

// The code with every marked text (the whole argument list of tr() and its
// kin) blanked, so what remains of a literal was not marked.
QString semMarcados(const QString& codigo)
{
    // Marked texts, and names handed to calls that show nothing (a field's
    // name read for a message).
    static const QRegularExpression marca(
        QStringLiteral("\\b(?:tr|translate|QT_TR_NOOP|QT_TRANSLATE_NOOP|QT_TR_N_NOOP|QT_TRANSLATE_N_NOOP"
                       "|fieldByName|setObjectName|bind|paramValue)\\s*\\("));
    QString saida = codigo;
    for (auto it = marca.globalMatch(codigo); it.hasNext();) {
        const auto m = it.next();
        const qsizetype abre = m.capturedEnd() - 1;
        const qsizetype fecha = fechamento(codigo, abre);
        for (qsizetype i = abre + 1; i < (fecha < 0 ? abre + 1 : fecha); ++i)
            if (saida.at(i) != u'\n')
                saida[i] = u' ';
    }
    return saida;
}

bool temPalavra(const QString& texto)
{
    static const QRegularExpression palavra(QStringLiteral("\\p{L}\\p{L}"));
    // An object's name ("B_OK", "SpeedButton3", "siLangDispatcher") is no word.
    static const QRegularExpression nomeDeCodigo(
        QStringLiteral("^(?=[A-Za-z0-9_]*(?:_|[0-9]|[a-z][A-Z]))[A-Za-z_][A-Za-z0-9_]*$"));
    return palavra.match(texto).hasMatch() && !nomeDeCodigo.match(texto).hasMatch();
}

QList<Achado> naoMarcados(const QString& arquivo, const QString& fonte)
{
    QList<Achado> achados;
    const QString original = semComentarios(fonte);
    const QString codigo = semMarcados(original);
    static const QRegularExpression chamada(QStringLiteral("\\b(\\w+)\\s*\\("));
    static const QRegularExpression literal(QStringLiteral("\"((?:[^\"\\\\\\n]|\\\\.)*)\""));
    for (auto it = chamada.globalMatch(codigo); it.hasNext();) {
        const auto m = it.next();
        if (!kExibem.contains(m.captured(1)))
            continue;
        const qsizetype abre = m.capturedEnd() - 1;
        const qsizetype fecha = fechamento(codigo, abre);
        if (fecha < 0)
            continue;
        const QString argumentos = codigo.mid(abre, fecha - abre);
        for (auto lit = literal.globalMatch(argumentos); lit.hasNext();) {
            const auto l = lit.next();
            // The text of the literal from the source, comments left aside.
            const qsizetype inicio = abre + l.capturedStart(1);
            const QString texto = fonte.mid(inicio, l.capturedLength(1));
            if (texto.trimmed().isEmpty() || !temPalavra(texto) || kIguaisEmTodaLingua.contains(texto)
                || kOcultos.contains({arquivo, texto}))
                continue;
            achados.append({arquivo, int(fonte.left(inicio).count(u'\n')) + 1, texto});
        }
    }
    // A literal inside two calls that show (a button built in a message
    // box's call) is reported once.
    std::sort(achados.begin(), achados.end(),
              [](const Achado& a, const Achado& b) { return std::tie(a.linha, a.texto) < std::tie(b.linha, b.texto); });
    achados.erase(std::unique(achados.begin(), achados.end(),
                              [](const Achado& a, const Achado& b) { return a.linha == b.linha && a.texto == b.texto; }),
                  achados.end());
    return achados;
}

} // namespace textos

class TestTextosMarcados : public QObject {
    Q_OBJECT

private slots:
    void reconheceOsCasos_data();
    void reconheceOsCasos();
    void fontesDoModulo();
};

void TestTextosMarcados::reconheceOsCasos_data()
{
    QTest::addColumn<QString>("fonte");
    QTest::addColumn<QStringList>("esperados");
    QTest::newRow("setText sem marca") << "rotulo->setText(QStringLiteral(\"Parado\"));" << QStringList{"Parado"};
    QTest::newRow("setText com tr") << "rotulo->setText(tr(\"Parado\"));" << QStringList{};
    QTest::newRow("message box") << "QMessageBox::warning(this, tr(\"Aviso\"),\n    QStringLiteral(\"Erro no filtro!\"));"
                                 << QStringList{"Erro no filtro!"};
    QTest::newRow("translate com contexto")
        << "Avisar(QCoreApplication::translate(\"Etiqueta\", \"Porta \") + porta + QStringLiteral(\")!\"), 20);"
        << QStringList{};
    QTest::newRow("texto em duas partes marcado") << "MostrarAdvertencia(tr(\"Uma parte \"\n  \"e outra\"));"
                                                  << QStringList{};
    QTest::newRow("item de combo") << "combo->addItem(QString::fromUtf8(\"Página Inteira\"));"
                                   << QStringList{"Página Inteira"};
    QTest::newRow("widget construído com texto") << "auto* b = new QPushButton(u\"Ping\"_s, this);"
                                                 << QStringList{"Ping"};
    QTest::newRow("sem letras") << "rotulo->setText(QStringLiteral(\"%1 / %2\").arg(a).arg(b));" << QStringList{};
    QTest::newRow("nome de objeto") << "rotulo->setObjectName(QStringLiteral(\"L_Status\"));" << QStringList{};
    QTest::newRow("nome de campo numa mensagem")
        << "Avisar(tr(\"Erro \") + layout.fieldByName(QStringLiteral(\"DESCRICAO\")).asString(), 9);"
        << QStringList{};
    QTest::newRow("nome de objeto num ajudante")
        << "auto* b = criarBotao(barra, \"SpeedButton3\", tr(\"Primeira página\"));" << QStringList{};
    QTest::newRow("comentário") << "// rotulo->setText(\"Parado\");\nx->setText(tr(\"Parado\"));" << QStringList{};
    QTest::newRow("igual em toda língua") << "rotulo->setText(QStringLiteral(\"Zoom\"));" << QStringList{};
    QTest::newRow("marca sem tradução na hora")
        << "const char* t = QT_TRANSLATE_NOOP(\"pesquisa\", \"Contendo\");\ncombo->addItem(tr(t));" << QStringList{};
}

void TestTextosMarcados::reconheceOsCasos()
{
    QFETCH(QString, fonte);
    QFETCH(QStringList, esperados);
    QStringList achados;
    for (const textos::Achado& a : textos::naoMarcados(QStringLiteral("caso.cpp"), fonte))
        achados << a.texto;
    QCOMPARE(achados, esperados);
}

void TestTextosMarcados::fontesDoModulo()
{
    const QDir raiz(QStringLiteral(PROJECT_SOURCE_DIR));
    QStringList relatorio;
    int arquivos = 0;
    for (const char* pasta : {"windows", "station", "labels", "module", "peripherals"}) {
        QDirIterator it(raiz.filePath(QString::fromLatin1(pasta)), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                        QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile arquivo(it.next());
            QVERIFY2(arquivo.open(QIODevice::ReadOnly), qPrintable(arquivo.fileName()));
            ++arquivos;
            const QString nome = raiz.relativeFilePath(arquivo.fileName());
            for (const textos::Achado& a : textos::naoMarcados(nome, QString::fromUtf8(arquivo.readAll())))
                relatorio << QStringLiteral("%1:%2: \"%3\"").arg(a.arquivo).arg(a.linha).arg(a.texto);
        }
    }
    QVERIFY2(arquivos > 20, "the module's sources were not found");
    for (const QString& achado : relatorio)
        qInfo().noquote() << "not marked for translation:" << achado;
    QVERIFY2(relatorio.isEmpty(), "shown texts not marked for translation (listed above)");
}

QTEST_GUILESS_MAIN(TestTextosMarcados)
#include "tst_TextosMarcados.moc"
