/*
 * Builds the serial ports, packet splitters and sockets of one run, lists each as it is created,
 * and closes and deletes them at the end. A component with a role is also kept in that role's
 * pointer, which Fechar uses; scale-list entries are only in the list, which Liberar uses. The
 * pointers are QPointers, so a component already deleted by its owner reads as null.
 */
#include "ComponentesExecucao.h"

#include <QDebug>
#include <QSerialPort>
#include <QTcpServer>
#include <QTcpSocket>

#include "Rotinas.h"
#include "SerialDevice.h"
#include "SerialPacketSplitter.h"
#include "U_ProducaoAutomatizada.h"

QSerialPort* novaPortaSerial(QObject* parent)
{
    auto* porta = new QSerialPort(parent);
    // A device gone is missing as one never found: the run goes on, its
    // cycle finds no code or no weight. The operator learns why from the log.
    platform::serial::keepReadingAfterSpuriousErrors(*porta, [porta](const QString& motivo) {
        const QString texto = QStringLiteral("Porta serial %1 desconectada pelo dispositivo: %2").arg(porta->portName(), motivo);
        qWarning().noquote() << texto;
        // The port's parent may be the window or the window's own port of that role, so the search
        // climbs the owners until it meets the window. With no window above, only the warning line
        // is written.
        for (QObject* dono = porta->parent(); dono; dono = dono->parent())
            if (auto* janela = qobject_cast<TF_ProducaoAutomatizada*>(dono)) {
                janela->Monitoragem(texto);
                break;
            }
    });
    return porta;
}

template <typename T>
T* TComponentesExecucao::guardar(T* componente)
{
    m_criados << componente;
    return componente;
}

template <typename T>
T* TComponentesExecucao::criar(QPointer<T>& papel, T* daJanela, void (TF_ProducaoAutomatizada::*ligar)(T*))
{
    // A second call for a role moves the pointer to the new component; the earlier one stays
    // listed until Liberar.
    papel = guardar(new T(daJanela));
    (m_janela.*ligar)(papel);
    return papel;
}

QSerialPort* TComponentesExecucao::CriarComPortLeitor()
{
    ComPortLeitor = guardar(novaPortaSerial(m_janela.ComPortLeitor));
    return ComPortLeitor;
}

platform::SerialPacketSplitter* TComponentesExecucao::CriarDataPacketLeitor()
{
    return criar(DataPacketLeitor, m_janela.DataPacketLeitor, &TF_ProducaoAutomatizada::LigarDataPacketLeitor);
}

QSerialPort* TComponentesExecucao::CriarComPortBalanca()
{
    ComPortBalanca = guardar(novaPortaSerial(m_janela.ComPortBalanca));
    return ComPortBalanca;
}

platform::SerialPacketSplitter* TComponentesExecucao::CriarDataPacketBalanca()
{
    return criar(DataPacketBalanca, m_janela.DataPacketBalanca, &TF_ProducaoAutomatizada::LigarDataPacketBalanca);
}

QTcpSocket* TComponentesExecucao::CriarSsClientBalanca()
{
    return criar(ssClientBalanca, m_janela.ssClientBalanca, &TF_ProducaoAutomatizada::LigarSsClientBalanca);
}

QTcpSocket* TComponentesExecucao::CriarSsClientAutomatizacao()
{
    return criar(ssClientAutomatizacao, m_janela.ssClientAutomatizacao,
                 &TF_ProducaoAutomatizada::LigarSsClientAutomatizacao);
}

QTcpServer* TComponentesExecucao::CriarSsServerAutomatizacao()
{
    return criar(ssServerAutomatizacao, m_janela.ssServerAutomatizacao,
                 &TF_ProducaoAutomatizada::LigarSsServerAutomatizacao);
}

QSerialPort* TComponentesExecucao::CriarPortaLista()
{
    // No role pointer is kept, so Fechar does not reach this port; it closes when Liberar deletes
    // it.
    return guardar(novaPortaSerial(&m_janela));
}

QTcpSocket* TComponentesExecucao::CriarSocketLista()
{
    return guardar(new QTcpSocket(&m_janela));
}

void TComponentesExecucao::Fechar()
{
    // The controller texts of this run's connections end with them: a next
    // run would take them with nobody to answer.
    m_janela.DescartarTextosDasConexoes(ssClientAutomatizacao, ssServerAutomatizacao);
    // Roles this run never created are null and skipped. The pointers stay set, so Liberar can
    // call this again after an explicit close.
    for (QObject* componente : {static_cast<QObject*>(ComPortLeitor), static_cast<QObject*>(ComPortBalanca),
                                static_cast<QObject*>(ssClientBalanca), static_cast<QObject*>(ssClientAutomatizacao),
                                static_cast<QObject*>(ssServerAutomatizacao)})
        if (componente)
            FecharPortaPeriferico(componente);
}

void TComponentesExecucao::Liberar()
{
    Fechar();
    // A splitter goes before its port; the order of the rest does not matter.
    const QList<QPointer<QObject>> criados = std::exchange(m_criados, {});
    // Newest first: port, splitter, socket are deleted as socket, splitter, port. The list was
    // emptied beforehand, so the destructor finds nothing left after an explicit Liberar.
    for (auto it = criados.crbegin(); it != criados.crend(); ++it)
        delete it->data();
}
