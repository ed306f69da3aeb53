#pragma once
#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QTimer>

// Plays the user in front of modal windows: notes what each modal window
// showed and closes it, so the code that opened it goes on.
class ObservadorModal : public QObject {
    Q_OBJECT
public:
    struct Janela {
        QString classe;
        QString nome;
        QString titulo;
        QString texto;        // message boxes only
        QMessageBox::StandardButtons botoes;
        QMessageBox::Icon icone = QMessageBox::NoIcon;
    };

    ObservadorModal();

    const QList<Janela>& janelas() const { return m_janelas; }

private:
    void verificar();

    QTimer m_timer;
    QList<Janela> m_janelas;
};
