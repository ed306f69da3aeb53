/*
 * Draws random ports from 20000 to 31999 until one can be listened on at localhost.
 */
#include "PortaFixa.h"

#include <QRandomGenerator>
#include <QTcpServer>

quint16 portaFixaLivre()
{
    for (;;) {
        QTcpServer prova;
        const auto porta = quint16(20000 + QRandomGenerator::system()->bounded(12000));
        if (prova.listen(QHostAddress::LocalHost, porta))
            return porta;
    }
}
