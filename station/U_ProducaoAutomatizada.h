#pragma once
#include <QDialog>
#include <QPointer>

// The station window an operator of an automated line works with.
class TF_ProducaoAutomatizada : public QDialog {
    Q_OBJECT
public:
    explicit TF_ProducaoAutomatizada(QWidget* parent = nullptr);

    // Shows the window without blocking; it then frees itself when closed.
    void MostrarNaoModal();
};

// The station window while it exists (cleared automatically when it is freed).
extern QPointer<TF_ProducaoAutomatizada> F_ProducaoAutomatizada;
