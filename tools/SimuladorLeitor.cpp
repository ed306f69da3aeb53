#include "SimuladorLeitor.h"

#include "PseudoTerminal.h"

SimuladorLeitor::SimuladorLeitor(const QByteArray& inicio, const QByteArray& fim, QObject* parent)
    : QObject(parent), m_inicio(inicio), m_fim(fim)
{
}

SimuladorLeitor::~SimuladorLeitor() = default;

QString SimuladorLeitor::abrirSerial(const QString& link)
{
    m_pty = std::make_unique<PseudoTerminal>();
    if (!link.isEmpty())
        m_pty->link(link);
    return m_pty->slavePath();
}

void SimuladorLeitor::enviarCodigo(const QString& codigo)
{
    enviarBruto(m_inicio + codigo.toLatin1() + m_fim);
}

void SimuladorLeitor::enviarBruto(const QByteArray& dados)
{
    if (m_pty)
        m_pty->write(dados);
}

QByteArray SimuladorLeitor::recebido()
{
    return m_pty ? m_pty->readAvailable() : QByteArray();
}
