#include "ModuleEntry.h"

#include <QCoreApplication>

#include <QApplication>
#include <QDebug>
#include <QMessageBox>
#include <QWidget>
#include <memory>
#include <stdexcept>
#include <utility>

#include "C_PesquisaGlobal.h"
#include "C_PesquisaGlobal2.h"
#include "C_PesquisaGlobal5.h"
#include "C_PesquisaGlobal5Report.h"
#include "DateTimeValue.h"
#include "ErroModulo.h"
#include "FormatoData.h"
#include "U_Datamodule_Library.h"
#include "U_Erro.h"
#include "U_GeraEtiquetaProducao.h"
#include "U_KORVA.h"
#include "U_ProducaoAutomatizada.h"

namespace {

// The module's own application object, apart from the host's: its hidden
// window is the parent of the module's windows (a widget's parent must be a
// widget) and the object itself is the parent of the data module.
class TAplicacaoModulo : public QObject {
public:
    TAplicacaoModulo() : m_janela(std::make_unique<QWidget>())
    {
        setObjectName(QStringLiteral("AplicacaoModulo"));
        m_janela->setObjectName(QStringLiteral("JanelaAplicacaoModulo"));
    }

    QWidget* janela() const { return m_janela.get(); }

private:
    std::unique_ptr<QWidget> m_janela;
};

struct PosseAplicacao {
    std::unique_ptr<TAplicacaoModulo> objeto;
    QString erroCarga;

    ~PosseAplicacao()
    {
        // Reached at process exit only when the host skipped LibExit. Widgets
        // cannot be freed once the host's application is gone; the process
        // ending releases them.
        if (!QCoreApplication::instance())
            static_cast<void>(objeto.release());
    }
};

PosseAplicacao& posse()
{
    static PosseAplicacao instancia;
    return instancia;
}

// The data module, or the reason the module could not be loaded.
TDataModule_Library& dataModuleCarregado()
{
    if (!posse().objeto || !DataModule_Library) {
        const QString motivo = posse().erroCarga.isEmpty()
                                   ? QStringLiteral("Módulo não carregado.")
                                   : posse().erroCarga;
        throw std::runtime_error(motivo.toStdString());
    }
    return *DataModule_Library;
}

template <typename T>
void liberar(T*& global)
{
    // The reference is cleared before the object goes, as anything it frees
    // may still look at the global.
    delete std::exchange(global, nullptr);
}

void avisarRelogioDiferente()
{
    QMessageBox::warning(nullptr, QCoreApplication::translate("ModuleEntry", ".:: Advertência ::."),
                         QCoreApplication::translate("ModuleEntry", "Data/hora do servidor é muito diferente do computador local."),
                         QMessageBox::Ok);
}

} // namespace

namespace modulo {

void CarregarModulo()
{
    PosseAplicacao& estado = posse();
    if (estado.objeto)
        return;
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        throw std::logic_error("O módulo precisa da QApplication do host, criada antes de carregá-lo.");

    estado.erroCarga.clear();
    ReabrirGeradoresEtiqueta();
    estado.objeto = std::make_unique<TAplicacaoModulo>();
    QWidget* janela = estado.objeto->janela();
    try {
        F_PesquisaGlobal = new TF_PesquisaGlobal(janela);
        F_PesquisaGlobal2 = new TF_PesquisaGlobal2(janela);
        F_PesquisaGlobal5 = new TF_PesquisaGlobal5(janela);
        F_PesquisaGlobal5Report = new TF_PesquisaGlobal5Report(janela);
        F_Erro = new TF_Erro(janela);
        DataModule_Library = new TDataModule_Library(estado.objeto.get());
    } catch (const std::exception& erro) {
        // What was created stays for LibExit; the entry points report this.
        estado.erroCarga = MensagemDoErro(erro);
        throw;
    }
    DefinirFormatoDataCurta(QStringLiteral("dd/mm/yyyy"));
}

void DBSync(platform::HostSession* sessaoHost)
{
    // The hidden application window exists from loading on.
    TDataModule_Library& dataModule = dataModuleCarregado();

    DefinirTratadorErro([](const std::exception& erro) {
        if (F_Erro)
            F_Erro->Translate(erro);
        else
            qWarning().noquote() << MensagemDoErro(erro);
    });

    platform::Database* banco = dataModule.Database1;
    // Queries read all their rows when they open and keep nothing open on
    // the connection, so closing the connection closes everything.
    banco->close();
    banco->setHandle(sessaoHost);

    const QString parametros = LeParametrosConexao();

    // The parameter list can only change while detached.
    banco->setHandle(nullptr);
    banco->setParams(parametros.split(QLatin1Char('\n'), Qt::SkipEmptyParts));
    banco->setHandle(sessaoHost);

    bool numerico = false;
    int idioma = banco->paramValue(QStringLiteral("LANGUAGE")).trimmed().toInt(&numerico);
    if (!numerico)
        idioma = 1;
    dataModule.siLangDispatcher_Main->setActiveLanguage(idioma);
}

void Ex_F_ProducaoAutomatizada(bool modal)
{
    dataModuleCarregado();
    auto janela = std::make_unique<TF_ProducaoAutomatizada>(JanelaAplicacao());
    F_ProducaoAutomatizada = janela.get();

    // Both clocks are read in either mode.
    const QDateTime servidor = DataHoraServidor();
    const QDateTime local = QDateTime::currentDateTime();

    if (!modal) {
        // From here the window's parent owns it, and it frees itself on close.
        janela.release()->MostrarNaoModal();
        return;
    }
    if (RelogiosCompativeis(servidor, local))
        janela->exec();
    else
        avisarRelogioDiferente();
}

void LibExit()
{
    // Label generators still running finish first: they use the data module.
    EncerrarGeradoresEtiqueta();
    liberar(F_PesquisaGlobal);
    liberar(F_PesquisaGlobal2);
    liberar(F_PesquisaGlobal5);
    liberar(F_PesquisaGlobal5Report);
    liberar(F_Erro);
    liberar(DataModule_Library);
    DefinirTratadorErro({});
    // Finalising: the application object goes with any module window still open.
    posse().objeto.reset();
}

QWidget* JanelaAplicacao()
{
    return posse().objeto ? posse().objeto->janela() : nullptr;
}

bool RelogiosCompativeis(const QDateTime& servidor, const QDateTime& local)
{
    // Compared in whole milliseconds, so that exactly 0.125 day is accepted
    // whatever the rounding of the day fractions.
    const double dias = platform::dateTimeToDays(servidor) - platform::dateTimeToDays(local);
    const qint64 diferenca = qRound64(dias * 86400000.0);
    constexpr qint64 limite = 3 * 3600 * 1000;
    return diferenca <= limite && diferenca >= -limite;
}

} // namespace modulo
