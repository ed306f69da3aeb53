#pragma once
#include <QList>
#include <QVariant>

#include "PesquisaBase.h"

class QRadioButton;

// Global search window over a statement the caller sets up (with the text
// parameter WordSearch when WordSearch is true); the module keeps one
// instance while it is loaded.
class TF_PesquisaGlobal : public TF_PesquisaBase {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal(QWidget* parent = nullptr);

    // The caller's statement: Query.setSql(...) before Open.
    platform::Query Query;
    QList<QVariant> Results;
    int ResultField = 1;
    bool WordSearch = false;
    QWidget* TableForm = nullptr;

    // On OK the value of column ResultField of the chosen row (all its
    // columns go to Results), else null. An error answers null and goes to
    // the module's error handler.
    QVariant Open();
    // The i-th (1-based) value of the chosen row; null out of range.
    QVariant GetResults(int i) const;

    QRadioButton* RB_Conteudo = nullptr;
    QRadioButton* RB_IniciadoPor = nullptr;
    QRadioButton* RB_FinalizadoPor = nullptr;

    void Pesquisar() override;
    void OrdenarPor(int colunaGrade) override;

private:
    void Ler();
    QString m_ordem;  // "\"COL\" ASC /* ORDER ASC */" or empty
};

// The module's instance while it is loaded (owned by the module).
extern TF_PesquisaGlobal* F_PesquisaGlobal;
