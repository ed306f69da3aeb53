#include "ComponentesExecucao.h"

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
    platform::serial::keepReadingAfterSpuriousErrors(*porta);
    return porta;
}

template <typename T>
T* TComponentesExecucao::guardar(T* componente)
{
    m_criados << componente;
    return componente;
}

QSerialPort* TComponentesExecucao::CriarComPortLeitor()
{
    ComPortLeitor = guardar(novaPortaSerial(m_janela.ComPortLeitor));
    return ComPortLeitor;
}

platform::SerialPacketSplitter* TComponentesExecucao::CriarDataPacketLeitor()
{
    DataPacketLeitor = guardar(new platform::SerialPacketSplitter(m_janela.DataPacketLeitor));
    m_janela.LigarDataPacketLeitor(DataPacketLeitor);
    return DataPacketLeitor;
}

QSerialPort* TComponentesExecucao::CriarComPortBalanca()
{
    ComPortBalanca = guardar(novaPortaSerial(m_janela.ComPortBalanca));
    return ComPortBalanca;
}

platform::SerialPacketSplitter* TComponentesExecucao::CriarDataPacketBalanca()
{
    DataPacketBalanca = guardar(new platform::SerialPacketSplitter(m_janela.DataPacketBalanca));
    m_janela.LigarDataPacketBalanca(DataPacketBalanca);
    return DataPacketBalanca;
}

QTcpSocket* TComponentesExecucao::CriarSsClientBalanca()
{
    ssClientBalanca = guardar(new QTcpSocket(m_janela.ssClientBalanca));
    m_janela.LigarSsClientBalanca(ssClientBalanca);
    return ssClientBalanca;
}

QTcpSocket* TComponentesExecucao::CriarSsClientAutomatizacao()
{
    ssClientAutomatizacao = guardar(new QTcpSocket(m_janela.ssClientAutomatizacao));
    m_janela.LigarSsClientAutomatizacao(ssClientAutomatizacao);
    return ssClientAutomatizacao;
}

QTcpServer* TComponentesExecucao::CriarSsServerAutomatizacao()
{
    ssServerAutomatizacao = guardar(new QTcpServer(m_janela.ssServerAutomatizacao));
    m_janela.LigarSsServerAutomatizacao(ssServerAutomatizacao);
    return ssServerAutomatizacao;
}

QSerialPort* TComponentesExecucao::CriarPortaLista()
{
    return guardar(novaPortaSerial(&m_janela));
}

QTcpSocket* TComponentesExecucao::CriarSocketLista()
{
    return guardar(new QTcpSocket(&m_janela));
}

void TComponentesExecucao::Fechar()
{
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
    for (auto it = criados.crbegin(); it != criados.crend(); ++it)
        delete it->data();
}
