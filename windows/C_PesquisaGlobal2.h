#pragma once
#include "PesquisaBase.h"

// Global search window over a caller's statement; the module keeps one
// instance while it is loaded.
class TF_PesquisaGlobal2 : public TF_PesquisaBase {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal2(QWidget* parent = nullptr);

    // Shows the rows of the statement; on OK the value of the 1-based column
    // ResultField of the current row, else null (also after an error, which
    // goes to the module's error handler).
    QVariant Open(const QString& sql, int resultField, int campoPadrao, int operadorPadrao, pgStyle estilo);

    int ResultField = 1;
    bool WordSearch = true;
    QWidget* TableForm = nullptr;
};

// The module's instance while it is loaded (owned by the module).
extern TF_PesquisaGlobal2* F_PesquisaGlobal2;
