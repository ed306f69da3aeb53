#pragma once
#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <functional>

// Plays the user: each modal window that opens is handed to `acao`, which
// must close it; the names of the windows seen are noted.
class Usuario : public QObject {
public:
    explicit Usuario(std::function<void(QDialog*)> acao) : m_acao(std::move(acao))
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            auto* janela = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!janela || !janela->isVisible() || janela == m_ultima)
                return;
            m_ultima = janela;
            // The same window may open again once it has closed.
            connect(janela, &QDialog::finished, this, [this] { m_ultima = nullptr; }, Qt::SingleShotConnection);
            vistas << janela->objectName();
            m_acao(janela);
        });
        m_timer.start(10);
    }
    QStringList vistas;

private:
    std::function<void(QDialog*)> m_acao;
    QPointer<QDialog> m_ultima;
    QTimer m_timer;
};
