#pragma once
#include <QMutex>
#include <QString>
#include <QWaitCondition>

#include "AnotacoesTsan.h"
#include "U_RotinaBalanca.h"

// The window's scale mailboxes as the station keeps them: written on the
// user-interface thread, read by the weighing on its own thread, with a
// counter that wakes the weighing on every write.
class CaixaTeste {
public:
    void escreverSerial(const QString& texto)
    {
        // As TCaixaPostal::Escrever: the previous text is let go after the lock.
        QString anterior = texto;
        QMutexLocker trava(&m_trava);
        m_serial.swap(anterior);
        mudou();
        trava.unlock();
    }
    void acrescentarTcp(const QString& texto)
    {
        QMutexLocker trava(&m_trava);
        m_tcp += texto;
        mudou();
    }

    TFontePesagem fonte()
    {
        TFontePesagem f;
        f.PacoteSerial = [this] {
            QMutexLocker trava(&m_trava);
            return m_serial;
        };
        f.RetirarTextoTcp = [this] {
            QMutexLocker trava(&m_trava);
            return std::exchange(m_tcp, QString());
        };
        f.Geracao = [this] {
            QMutexLocker trava(&m_trava);
            return m_geracao;
        };
        f.AguardarMudanca = [this](quint64 vista, QDeadlineTimer prazo) {
            QMutexLocker trava(&m_trava);
            while (m_geracao == vista) {
                if (!tsan::Esperar(m_mudou, m_trava, prazo))
                    return m_geracao != vista;
            }
            return true;
        };
        return f;
    }

private:
    void mudou()
    {
        ++m_geracao;
        m_mudou.wakeAll();
    }

    QMutex m_trava;
    QWaitCondition m_mudou;
    quint64 m_geracao = 0;
    QString m_serial;
    QString m_tcp;
};
