#pragma once
#include <QString>

#include "C_Form5.h"
#include "Query.h"
#include "Report.h"

class ModeloConsulta;
class QPrinter;
class QTableView;

// Lists the inconsistencies a failed online accounting recorded, and prints them.
class TF_ProcessarContabilizacaoInconsistencia : public TF_Single_Form5 {
    Q_OBJECT
public:
    explicit TF_ProcessarContabilizacaoInconsistencia(QWidget* parent = nullptr);

    platform::Query Q_Inconsistencia;
    ModeloConsulta* DS_Inconsistencia = nullptr;
    QToolButton* B_Imprime = nullptr;
    QTableView* cxGrid1 = nullptr;

    QString sEmpresaContabil;
    QString sPeriodoContabil;

    // Reads the inconsistencies again into the grid.
    void AbrirInconsistencias();

    // The report over the rows read: A4, header, one band per row, footer.
    platform::report::Report Relatorio();

    // Prints straight to the printer, without preview; a failure is told
    // to the user. The printer is the default one unless one is given.
    void B_ImprimeClick();
    QPrinter* impressora = nullptr;

protected:
    void FormShow() override;

private:
    void RelatorioBeforePrint(platform::report::Report& relatorio) const;
};

// The window while the error handler shows it.
extern TF_ProcessarContabilizacaoInconsistencia* F_ProcessarContabilizacaoInconsistencia;
