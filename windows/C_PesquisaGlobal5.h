#pragma once
#include "PesquisaBase.h"

// Global search window that hides ROWID and closes at once when a search
// finds one row; the module keeps one instance while it is loaded.
class TF_PesquisaGlobal5 : public TF_PesquisaBase {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal5(QWidget* parent = nullptr);

    // As TF_PesquisaGlobal2::Open, sorted by `ordem` (caller's text) when given.
    QVariant Open(const QString& sql, int resultField, int campoPadrao, int operadorPadrao, pgStyle estilo,
                  const QString& ordem);

    int ResultField = 1;
    bool WordSearch = true;
    QWidget* TableForm = nullptr;

protected:
    void DepoisDaPesquisa() override;
};

// The module's instance while it is loaded (owned by the module).
extern TF_PesquisaGlobal5* F_PesquisaGlobal5;
