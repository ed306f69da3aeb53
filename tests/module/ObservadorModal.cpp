/*
 * Polls every 10 ms for a visible modal dialog, records it and rejects it; a dialog's own event
 * loop keeps the timer firing, so its opener, blocked in exec(), gets control back.
 */
#include "ObservadorModal.h"

#include <QApplication>
#include <QDialog>

ObservadorModal::ObservadorModal()
{
    m_timer.setInterval(10);
    connect(&m_timer, &QTimer::timeout, this, &ObservadorModal::verificar);
    m_timer.start();
}

void ObservadorModal::verificar()
{
    auto* dialogo = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!dialogo || !dialogo->isVisible())
        return;
    Janela janela{QString::fromLatin1(dialogo->metaObject()->className()), dialogo->objectName(),
                  dialogo->windowTitle(), {}, {}, QMessageBox::NoIcon};
    if (auto* caixa = qobject_cast<QMessageBox*>(dialogo)) {
        janela.texto = caixa->text();
        janela.botoes = caixa->standardButtons();
        janela.icone = caixa->icon();
    }
    m_janelas.append(janela);
    // The opener sees Rejected, as if the user had cancelled.
    dialogo->done(QDialog::Rejected);
}
