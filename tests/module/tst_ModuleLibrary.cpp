#include <QApplication>
#include <QLibrary>
#include <QTest>
#include <QWidget>
#include <memory>

#include "BancoTeste.h"
#include "ObservadorModal.h"

namespace {

using FuncaoDBSync = void (*)(void*, void*, void*);
using FuncaoEstacao = void (*)(void*, unsigned char);
using FuncaoLibExit = void (*)();

// Top-level widgets of the application with this object name.
int janelasChamadas(const QString& nome)
{
    int total = 0;
    for (QWidget* janela : QApplication::topLevelWidgets())
        total += janela->objectName() == nome ? 1 : 0;
    return total;
}

} // namespace

// Loads the built module the way the host does and drives its exports.
class TestModuleLibrary : public QObject {
    Q_OBJECT

private slots:
    void cicloDoHost();
};

void TestModuleLibrary::cicloDoHost()
{
    auto bancoProprio = std::make_unique<BancoTeste>();
    BancoTeste& banco = *bancoProprio;
    banco.gravarParametrosHost({{QStringLiteral("LANGUAGE"), QStringLiteral("1")},
                                {QStringLiteral("DEFAULT COMPANY"), QStringLiteral("1")}});

    QLibrary biblioteca(QStringLiteral(MODULE_LIBRARY_PATH));
    QVERIFY2(biblioteca.load(), qPrintable(biblioteca.errorString()));
    auto dbSync = reinterpret_cast<FuncaoDBSync>(biblioteca.resolve("DBSync"));
    auto abrirEstacao = reinterpret_cast<FuncaoEstacao>(biblioteca.resolve("Ex_F_ProducaoAutomatizada"));
    auto libExit = reinterpret_cast<FuncaoLibExit>(biblioteca.resolve("LibExit"));
    QVERIFY(dbSync && abrirEstacao && libExit);
    // Nothing of the module's insides is visible to the host.
    QVERIFY(!biblioteca.resolve("_Z14DataHoraServidorv"));

    // Loading ran the load block: the module's windows exist, hidden.
    QWidget* erro = nullptr;
    for (QWidget* widget : QApplication::allWidgets())
        if (widget->objectName() == QLatin1String("F_Erro"))
            erro = widget;
    QVERIFY(erro);
    QVERIFY(!erro->isVisible());

    dbSync(nullptr, &banco.sessao(), nullptr);
    QVERIFY(banco.sql(QStringLiteral("SELECT * FROM KORVA.KORVA_SESSION")).isEmpty());

    {
        ObservadorModal usuario;
        abrirEstacao(nullptr, 1);
        QCOMPARE(usuario.janelas().size(), 1);
        QCOMPARE(usuario.janelas().first().nome, QStringLiteral("F_ProducaoAutomatizada"));
    }
    abrirEstacao(nullptr, 0);
    QCOMPARE(janelasChamadas(QStringLiteral("F_ProducaoAutomatizada")), 1);

    libExit();
    QCOMPARE(janelasChamadas(QStringLiteral("F_ProducaoAutomatizada")), 0);
    bool restouJanela = false;
    for (QWidget* widget : QApplication::allWidgets())
        restouJanela = restouJanela || widget->objectName().startsWith(QLatin1String("F_"));
    QVERIFY(!restouJanela);
    libExit();
    // The host's connection closes before the library goes: values the
    // module's code left on the connection must not outlive that code.
    bancoProprio.reset();
    QVERIFY(biblioteca.unload());
}

QTEST_MAIN(TestModuleLibrary)
#include "tst_ModuleLibrary.moc"
