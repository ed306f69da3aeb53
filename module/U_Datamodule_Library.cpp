#include "U_Datamodule_Library.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "DeploymentSettings.h"
#include "Query.h"

TDataModule_Library* DataModule_Library = nullptr;

namespace {

// Used only if the component ever opens a connection of its own; the host's
// parameters replace them when the module is attached. Server, user and
// password belong to the deployment, not to the module.
QStringList parametrosProjeto()
{
    return platform::deployment::fallbackConnectionParams() + platform::oracleSessionDefaults()
           + QStringList{QStringLiteral("DEFAULT COMPANY=1")};
}

// A function, not a static: the data module is created while the library
// loads, possibly before this file's statics are initialised.
QString nomeBanco()
{
    return QStringLiteral("Data_Base");
}

} // namespace

TDataModule_Library::TDataModule_Library(QObject* parent)
    : QObject(parent),
      Database1(new platform::Database(nomeBanco(), this)),
      siLangDispatcher_Main(new TsiLangDispatcher(this)),
      cxLocalizer(new TcxLocalizer(this))
{
    setObjectName(QStringLiteral("DataModule_Library"));
    Database1->setObjectName(QStringLiteral("Database1"));
    Database1->setDriverName(QStringLiteral("QOCI"));
    Database1->setParams(parametrosProjeto());
    Database1->setAfterConnect([this] { Database1AfterConnect(); });
    DataModuleCreate();
}

QString TDataModule_Library::ArquivoTraducao()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("traducaodevexpress.ini"));
}

void TDataModule_Library::DataModuleCreate()
{
    const QString arquivo = ArquivoTraducao();
    if (!QFileInfo::exists(arquivo))
        return;
    cxLocalizer->LoadFromFile(arquivo);
    cxLocalizer->setLanguageIndex(1);
    cxLocalizer->setActive(true);
}

void TDataModule_Library::Database1AfterConnect()
{
    platform::Query consulta(nomeBanco());

    const QString senha = platform::deployment::rolePassword();
    consulta.setSql(QStringLiteral("SET ROLE KORVA_USER IDENTIFIED BY ") + senha);
    try {
        consulta.execSql();
    } catch (const platform::DatabaseError& erro) {
        // The database may quote the statement back; the password never leaves here.
        QString mensagem = erro.message();
        if (!senha.isEmpty())
            mensagem.replace(senha, QStringLiteral("********"), Qt::CaseInsensitive);
        throw platform::DatabaseError(mensagem);
    }

    consulta.setSql(QStringLiteral("BEGIN KORVA.SET_NLS_PARAMETERS; END;"));
    consulta.execSql();

    bool numerico = false;
    double empresa = Database1->paramValue(QStringLiteral("DEFAULT COMPANY")).trimmed().toDouble(&numerico);
    if (!numerico)
        empresa = 1;
    SetEmpresa(empresa);
}

void TDataModule_Library::SetEmpresa(double codigo_empresa)
{
    platform::Query consulta(nomeBanco());
    consulta.setSql(QStringLiteral("BEGIN KORVA.PKG_KORVA.SET_EMPRESA(:empresa); END;"));
    consulta.bind(QStringLiteral("empresa"), codigo_empresa);
    consulta.execSql();
}
