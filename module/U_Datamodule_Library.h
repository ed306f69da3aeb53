#pragma once
#include <QObject>
#include <QString>

#include "Database.h"
#include "TcxLocalizer.h"
#include "TsiLangDispatcher.h"

// The module's non-visual container: the database component every query of
// the module reaches by the name "Data_Base", the language dispatcher and the
// component texts.
class TDataModule_Library : public QObject {
    Q_OBJECT
public:
    // Runs DataModuleCreate; a translation file that exists but cannot be read
    // throws std::runtime_error.
    explicit TDataModule_Library(QObject* parent = nullptr);

    // Makes `codigo_empresa` the current company of the database session.
    void SetEmpresa(double codigo_empresa);

    // Name of the component translation file, looked for beside the executable.
    static QString ArquivoTraducao();

    platform::Database* const Database1;
    TsiLangDispatcher* const siLangDispatcher_Main;
    TcxLocalizer* const cxLocalizer;

private:
    void DataModuleCreate();
    // Runs on every connection Database1 opens itself, on the opening thread.
    void Database1AfterConnect();
};

// The module's instance while it is loaded (owned by the module).
extern TDataModule_Library* DataModule_Library;
