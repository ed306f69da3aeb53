#pragma once
#include <QList>
#include <QPointer>

class QObject;
class QSerialPort;
class QTcpServer;
class QTcpSocket;
class TF_ProducaoAutomatizada;
namespace platform { class SerialPacketSplitter; }

// A serial port of the station: it goes on reading after a read failure that
// is not the device's fault, and is closed when its device hangs up (see
// platform::serial); the station's log says so.
QSerialPort* novaPortaSerial(QObject* parent);

// The serial ports, packet splitters and sockets of one run. Each is a new
// instance owned by the window's component of the same role (the scale list's
// entries by the window itself) and takes over that component's handlers, so
// what it receives lands in the window's mailboxes. They belong to this run
// alone: closing or freeing them never touches another run's.
//
// Components live on the user-interface thread; every call here runs there.
class TComponentesExecucao {
public:
    explicit TComponentesExecucao(TF_ProducaoAutomatizada& janela) : m_janela(janela) {}
    ~TComponentesExecucao() { Liberar(); }
    TComponentesExecucao(const TComponentesExecucao&) = delete;
    TComponentesExecucao& operator=(const TComponentesExecucao&) = delete;

    QSerialPort* CriarComPortLeitor();
    platform::SerialPacketSplitter* CriarDataPacketLeitor();
    QSerialPort* CriarComPortBalanca();
    platform::SerialPacketSplitter* CriarDataPacketBalanca();
    QTcpSocket* CriarSsClientBalanca();
    QTcpSocket* CriarSsClientAutomatizacao();
    QTcpServer* CriarSsServerAutomatizacao();
    // Entries of the scale list: a serial port or a client socket, without handlers.
    QSerialPort* CriarPortaLista();
    QTcpSocket* CriarSocketLista();

    QPointer<QSerialPort> ComPortLeitor, ComPortBalanca;
    QPointer<platform::SerialPacketSplitter> DataPacketLeitor, DataPacketBalanca;
    QPointer<QTcpSocket> ssClientBalanca, ssClientAutomatizacao;
    QPointer<QTcpServer> ssServerAutomatizacao;

    // Closes the reader port, the scale port, the scale socket and the two
    // controller sockets, in that order; closing a closed one does nothing.
    void Fechar();
    // Closes, then frees everything this run created.
    void Liberar();

private:
    template <typename T>
    T* guardar(T* componente);
    // A new component of a role, owned by the window's component of that
    // role, with that role's handlers.
    template <typename T>
    T* criar(QPointer<T>& papel, T* daJanela, void (TF_ProducaoAutomatizada::*ligar)(T*));

    TF_ProducaoAutomatizada& m_janela;
    QList<QPointer<QObject>> m_criados;
};
