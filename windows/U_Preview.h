#pragma once
#include <QDialog>

#include "ReportViewer.h"

class QComboBox;
class QLabel;
class QMenu;
class QPrinter;
class QSpinBox;
class QToolBar;
class QToolButton;

// On-screen preview of a report: pages, zoom, page navigation, printing
// and keyboard scrolling. The report is produced once per showing.
class TF_Preview : public QDialog {
    Q_OBJECT
public:
    explicit TF_Preview(QWidget* parent = nullptr);

    // Shows `report` modally and returns when the window is closed. The
    // caller owns the report and the window.
    void Execute(platform::report::Report& report);

    // The print step of B_Imprime once a printer has been chosen.
    bool Imprimir(QPrinter& printer);

    platform::report::ReportViewer* ppViewer1 = nullptr;
    QWidget* Panel1 = nullptr;
    QLabel* L_Status = nullptr;
    QToolBar* ToolBar1 = nullptr;
    QToolButton* B_Imprime = nullptr;
    QToolButton* B_Sair = nullptr;
    QToolButton* SpeedButton3 = nullptr;
    QToolButton* SpeedButton4 = nullptr;
    QToolButton* SpeedButton5 = nullptr;
    QToolButton* SpeedButton6 = nullptr;
    QSpinBox* NumEdit1 = nullptr;
    QComboBox* AdrockComboBox1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    bool Executed = false;  // the report has been produced for this showing

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void B_ImprimeClick();
    void B_SairClick();
    void AdrockComboBox1Change(int index);
    void NumEdit1Enter();
    void NumEdit1Exit();
    bool NumEdit1KeyDown(int key, Qt::KeyboardModifiers modifiers);
    void ppViewer1PageChange(int page);
    void ppViewer1StatusChange(const QString& text);
    void criarMenu();
};
