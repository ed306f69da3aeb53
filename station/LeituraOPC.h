#pragma once
#include <QList>
#include <QString>
#include <array>
#include <atomic>
#include <optional>

#include "BibliotecaOPC.h"
#include "WtVariant.h"

// What a failed connection or item registration asks of the run.
enum class TFalhaOPC {
    Nenhuma,
    // ERROR_9995: warning box, window switched to stopped, vERRO, vErroThread
    // := true, vReiniciaThread := false.
    Servidor,
    // ERROR_9996: vERRO, vErroThread := true, vReiniciaThread := false and a
    // start-up error record for this item.
    Item,
};
// The error text of a failure ("" for none).
QString TextoFalhaOPC(TFalhaOPC falha);

// The station's tag names (columns PLC_TAG_* of its terminal parameters).
struct TTagsOPC {
    QString TagServer, TagIdent, TagRead, TagWrite;
};

// One item to register: its tag name and its slot.
struct TItemOPC {
    QString tag;
    qint16 slot = 0;
};
// The items of a run, in the order they are registered: the write tag (slot
// 98), the identifier tag (99), then the data tags TagRead[0] to
// TagRead[QtdeTagLeitura] in slots 0 up.
QList<TItemOPC> ItensDaPartida(const TTagsOPC& tags, int QtdeTagLeitura);

// Slots: 0 to 31 hold the data tags, 98 the station's ready tag (written), 99
// the PLC's identifier tag.
inline constexpr qint16 kSlotEscrita = 98;
inline constexpr qint16 kSlotIdentificador = 99;

// The OPC client of a "Mirel" run: one connection with one group, and the
// items registered in their slots. Connection, registration, writes and
// disconnection run on the user-interface thread, reads on the reading
// thread; the library serves both without a lock, and only the connection
// handle changes while both use it.
class TLeituraOPC {
public:
    explicit TLeituraOPC(const TPontosOPC& pontos = {});
    TLeituraOPC(const TLeituraOPC&) = delete;
    TLeituraOPC& operator=(const TLeituraOPC&) = delete;

    // Connects to the server, adds the group and browses at most 100 item
    // names. Servidor when the connection was refused or the library lacks
    // one of the four entry points this needs.
    TFalhaOPC ConectarServidorOPC(const QString& servidor);
    // Registers the tag (its first 100 characters) in the slot. Item when the
    // library gives no handle (0 or less) or lacks the entry point.
    TFalhaOPC AdicionarItemOPC(const QString& tag, qint16 slot);
    // The tag's value as text ("" for an empty value); nothing when the read
    // failed (bad quality, unknown slot, missing entry point).
    std::optional<QString> LerItemOPC(qint16 slot);
    // Writes the text to the tag. A failed write is not reported (the PLC
    // simply does not see it).
    void EscreverItemOPC(qint16 slot, const QString& valor);
    // Removes the items, the group and the connection; nothing when not
    // connected, so a second call does nothing.
    void DesconectarThread();

    bool Conectado() const { return m_conexao.load() != -1 && m_conexao.load() != 0; }
    qint32 myconnectionhandle() const { return m_conexao.load(); }
    qint32 mygrouphandle() const { return m_grupo; }
    qint16 mynumselecteditems() const { return m_itensSelecionados; }
    qint32 ItemHandle(qint16 slot) const;
    // Browsed names, entries 1 to 100 (entry 0 and unbrowsed entries empty).
    const std::array<QString, 101>& myitemlist() const { return m_listaItens; }
    // The last name handed to the library for an item, as the library saw it.
    QByteArray myitemname() const;
    double mytimestamp() const { return m_horario; }
    qint32 myquality() const { return m_qualidade; }

private:
    static bool SlotValido(qint16 slot) { return slot >= 0 && slot < 100; }

    TPontosOPC m_pontos;

    // Texts go to the library as 8-bit zero-terminated names of at most 100
    // characters.
    std::array<char, 101> m_servidor{};
    std::array<char, 101> m_maquina{};  // always empty: the server is local
    std::array<char, 101> m_nomeGrupo{}; // always empty
    std::array<char, 102> m_nomeItem{};
    qint32 m_taxa = 0;
    float m_bandaMorta = 0;

    // 0 before the first connection, -1 once refused or disconnected.
    std::atomic<qint32> m_conexao{0};
    qint32 m_grupo = 0;
    qint16 m_itensSelecionados = 0;
    std::array<qint32, 100> m_itens{};
    // Handles of the items added since the connection, for the disconnect.
    QList<qint32> m_itensAdicionados;
    std::array<QString, 101> m_listaItens;
    std::array<wtclient::ScopedVariant, 100> m_dados;
    double m_horario = 0;
    qint32 m_qualidade = 0;
};
