#include "U_ProducaoAutomatizada.h"

QPointer<TF_ProducaoAutomatizada> F_ProducaoAutomatizada;

TF_ProducaoAutomatizada::TF_ProducaoAutomatizada(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("F_ProducaoAutomatizada"));
    setWindowTitle(QStringLiteral("Produção Automática - Mirel"));
}

void TF_ProducaoAutomatizada::MostrarNaoModal()
{
    // Only modeless use frees on close: a modal window is freed by whoever ran it.
    setAttribute(Qt::WA_DeleteOnClose);
    show();
}
