#include "LeituraOPC.h"

#include <algorithm>

#include "ErrosLeitura.h"

namespace {

constexpr int kMaximoNome = 100;
constexpr qint32 kTamanhoBuffer = 100;
constexpr qint32 kMaximoItensNavegados = 100;

// Each character becomes one byte (the low byte of its code), at most 100 of
// them; the rest of the buffer stays zero, so the name is always terminated.
template <std::size_t N>
void CopiarTexto8Bits(std::array<char, N>& destino, const QString& texto)
{
    static_assert(N > kMaximoNome);
    destino.fill(0);
    const qsizetype tamanho = std::min<qsizetype>(texto.size(), kMaximoNome);
    for (qsizetype i = 0; i < tamanho; ++i)
        destino[std::size_t(i)] = char(texto.at(i).unicode() & 0xFF);
}

} // namespace

QString TextoFalhaOPC(TFalhaOPC falha)
{
    switch (falha) {
    case TFalhaOPC::Servidor: return erros::ERROR_9995;
    case TFalhaOPC::Item: return erros::ERROR_9996;
    case TFalhaOPC::Nenhuma: break;
    }
    return {};
}

QList<TItemOPC> ItensDaPartida(const TTagsOPC& tags, int QtdeTagLeitura)
{
    QList<TItemOPC> itens{{tags.TagWrite, kSlotEscrita}, {tags.TagIdent, kSlotIdentificador}};
    for (int indice = 0; indice <= QtdeTagLeitura; ++indice)
        itens.append({tags.TagRead + u'[' + QString::number(indice) + u']', qint16(indice)});
    return itens;
}

TLeituraOPC::TLeituraOPC(const TPontosOPC& pontos) : m_pontos(pontos) {}

TFalhaOPC TLeituraOPC::ConectarServidorOPC(const QString& servidor)
{
    CopiarTexto8Bits(m_servidor, servidor);
    m_taxa = 0;
    m_bandaMorta = 0;

    const TPontosOPC& p = m_pontos;
    if (!p._ConnectOPC || !p._AddOPCGroup || !p._NumberOfOPCItems || !p._GetOPCItemName) {
        m_conexao = -1;
        return TFalhaOPC::Servidor;
    }
    // The connection buffers the server's values (-1: on).
    const qint32 conexao = p._ConnectOPC(m_maquina.data(), m_servidor.data(), -1);
    m_conexao = conexao;
    // Nothing to add or browse on a connection that was refused.
    if (conexao == -1)
        return TFalhaOPC::Servidor;
    m_itensAdicionados.clear();
    m_grupo = p._AddOPCGroup(conexao, m_nomeGrupo.data(), &m_taxa, &m_bandaMorta);

    const qint32 quantidade = std::clamp(p._NumberOfOPCItems(conexao), 0, kMaximoItensNavegados);
    for (qint32 i = 1; i <= quantidade; ++i) {
        m_nomeItem.fill(0);
        p._GetOPCItemName(conexao, i - 1, m_nomeItem.data(), kTamanhoBuffer);
        m_listaItens[std::size_t(i)] = QString::fromLatin1(m_nomeItem.data(), qsizetype(qstrnlen(m_nomeItem.data(), kTamanhoBuffer)));
    }
    return TFalhaOPC::Nenhuma;
}

TFalhaOPC TLeituraOPC::AdicionarItemOPC(const QString& tag, qint16 slot)
{
    ++m_itensSelecionados;
    CopiarTexto8Bits(m_nomeItem, tag);
    if (!m_pontos._AddOPCItem || !SlotValido(slot))
        return TFalhaOPC::Item;
    const qint32 item = m_pontos._AddOPCItem(m_conexao.load(), m_grupo, m_nomeItem.data());
    m_itens[std::size_t(slot)] = item;
    // The library gives no handle (0) for an item the server does not know.
    if (item <= 0)
        return TFalhaOPC::Item;
    m_itensAdicionados.append(item);
    return TFalhaOPC::Nenhuma;
}

std::optional<QString> TLeituraOPC::LerItemOPC(qint16 slot)
{
    if (!m_pontos._ReadOPCItem || !SlotValido(slot))
        return std::nullopt;
    WTVariant* valor = m_dados[std::size_t(slot)].get();
    WTFileTime horario{};
    m_pontos._ReadOPCItem(m_conexao.load(), m_grupo, m_itens[std::size_t(slot)], valor, &horario, &m_qualidade);
    if (m_pontos._ConvertFileTimeToVBDate)
        m_pontos._ConvertFileTimeToVBDate(&horario, &m_horario);
    // Bad quality (both top bits clear): the library could not read the tag.
    if ((m_qualidade & WT_QUALITY_GOOD) == WT_QUALITY_BAD)
        return std::nullopt;
    return wtclient::variantText(*valor);
}

void TLeituraOPC::EscreverItemOPC(qint16 slot, const QString& valor)
{
    if (!m_pontos._WriteOPCItem || !SlotValido(slot))
        return;
    wtclient::ScopedVariant variante(valor);
    m_pontos._WriteOPCItem(m_conexao.load(), m_grupo, m_itens[std::size_t(slot)], variante.get(), 0);
}

void TLeituraOPC::DesconectarThread()
{
    // Marked released before the library lets go: a read that fails because
    // of this release already sees the PLC as let go of.
    const qint32 conexao = m_conexao.exchange(-1);
    if (conexao == -1)
        return;
    // A run that never connected has nothing to release in the library.
    if (conexao != 0) {
        if (m_pontos._RemoveOPCItem)
            for (const qint32 item : std::as_const(m_itensAdicionados))
                m_pontos._RemoveOPCItem(conexao, m_grupo, item);
        if (m_pontos._RemoveOPCGroup)
            m_pontos._RemoveOPCGroup(conexao, m_grupo);
        if (m_pontos._DisconnectOPC)
            m_pontos._DisconnectOPC(conexao);
    }
    m_itensAdicionados.clear();
    m_itensSelecionados = 0;
}

qint32 TLeituraOPC::ItemHandle(qint16 slot) const
{
    return SlotValido(slot) ? m_itens[std::size_t(slot)] : 0;
}

QByteArray TLeituraOPC::myitemname() const
{
    return QByteArray(m_nomeItem.data(), qsizetype(qstrnlen(m_nomeItem.data(), m_nomeItem.size())));
}
