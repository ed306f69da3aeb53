#include "RoteiroCaixasPlc.h"

#include "ServidorTagsPlc.h"

RoteiroCaixasPlc::RoteiroCaixasPlc(ServidorTagsPlc& servidor, NomesTagsPlc nomes, QObject* parent)
    : QObject(parent), m_servidor(servidor), m_nomes(std::move(nomes))
{
    m_servidor.definirTag(m_nomes.identificador, 0);
    m_servidor.definirTag(m_nomes.pronto, 0);
    limparDados(0);
    m_intervalo.setSingleShot(true);
    m_intervalo.setInterval(1000);
    connect(&m_intervalo, &QTimer::timeout, this, [this] {
        m_etapa = Etapa::AguardandoPronto;
        avancar();
    });
    connect(&m_servidor, &ServidorTagsPlc::tagEscrita, this, [this](const QString& nome) {
        if (nome == m_nomes.pronto)
            avancar();
    });
}

void RoteiroCaixasPlc::adicionarCaixas(const QStringList& mensagens)
{
    for (const QString& mensagem : mensagens) {
        if (mensagem.size() > kTagsDados)
            emit aviso(QStringLiteral("box message longer than %1 characters cut: %2").arg(kTagsDados).arg(mensagem));
        m_fila << mensagem.left(kTagsDados);
    }
    if (m_etapa == Etapa::AguardandoPronto)
        avancar();
}

void RoteiroCaixasPlc::iniciar()
{
    if (m_etapa != Etapa::Parado)
        return;
    m_etapa = Etapa::AguardandoPronto;
    avancar();
}

bool RoteiroCaixasPlc::prontoVale(int valor) const
{
    const QVariant pronto = m_servidor.valor(m_nomes.pronto);
    return pronto.typeId() == QMetaType::Int && pronto.toInt() == valor;
}

void RoteiroCaixasPlc::avancar()
{
    switch (m_etapa) {
    case Etapa::AguardandoPronto:
        if (m_fila.isEmpty() || !prontoVale(1))
            return;
        ++m_numero;
        apresentar(m_fila.takeFirst());
        m_etapa = Etapa::Apresentada;
        return;
    case Etapa::Apresentada:
        if (!prontoVale(0))
            return;
        // Lowered at once, so that the station's next reading does not take the box again.
        m_servidor.definirTag(m_nomes.identificador, 0);
        m_etapa = Etapa::Tomada;
        emit caixaTomada(m_numero);
        return;
    case Etapa::Tomada:
        if (!prontoVale(1))
            return;
        limparDados(0);
        m_etapa = Etapa::Intervalo;
        emit caixaConcluida(m_numero);
        if (m_fila.isEmpty())
            emit terminado();
        m_intervalo.start();
        return;
    case Etapa::Parado:
    case Etapa::Intervalo:
        return;
    }
}

void RoteiroCaixasPlc::apresentar(const QString& mensagem)
{
    limparDados(QVariant()); // tags beyond a short message hold nothing
    for (int i = 0; i < mensagem.size(); ++i) {
        const char16_t codigo = mensagem.at(i).unicode();
        m_servidor.definirTag(m_nomes.dado(i), int(codigo <= 0xFF ? codigo : u'?'));
    }
    m_servidor.definirTag(m_nomes.identificador, 1);
    emit caixaApresentada(m_numero, mensagem);
}

void RoteiroCaixasPlc::limparDados(const QVariant& valor)
{
    for (int i = 0; i < kTagsDados; ++i)
        m_servidor.definirTag(m_nomes.dado(i), valor);
}
