#pragma once
#include <QLibrary>
#include <QString>

#include "WTClientApi.h"

// The eleven entry points of the OPC client library as resolved at start-up.
// Any of them may be null: a call that needs a missing one fails like a
// refused call, without calling it.
struct TPontosOPC {
    WT_ConnectOPC _ConnectOPC = nullptr;
    WT_AddOPCGroup _AddOPCGroup = nullptr;
    WT_NumberOfOPCItems _NumberOfOPCItems = nullptr;
    WT_GetOPCItemName _GetOPCItemName = nullptr;
    WT_AddOPCItem _AddOPCItem = nullptr;
    WT_ReadOPCItem _ReadOPCItem = nullptr;
    WT_ConvertFileTimeToVBDate _ConvertFileTimeToVBDate = nullptr;
    WT_WriteOPCItem _WriteOPCItem = nullptr;
    WT_RemoveOPCItem _RemoveOPCItem = nullptr;
    WT_RemoveOPCGroup _RemoveOPCGroup = nullptr;
    WT_DisconnectOPC _DisconnectOPC = nullptr;
};

// The outside OPC client library "WTClient.DLL", loaded from the host
// executable's folder.
class TBibliotecaOPC {
public:
    static QString NomeArquivo() { return QStringLiteral(WTCLIENT_LIBRARY_NAME); }

    // Loads the library from `pasta` and resolves its entry points (the
    // decorated name first, then the plain one; an unresolved one stays null).
    // Throws std::runtime_error with the loader's message when it cannot.
    void Carregar(const QString& pasta);
    // The entry points the loaded library resolved (all null before).
    const TPontosOPC& Pontos() const { return m_pontos; }

private:
    template <typename T>
    void resolver(T& ponto, const char* nome, int bytes);

    // Never unloaded: a finishing run may still be inside a call.
    QLibrary m_biblioteca;
    TPontosOPC m_pontos;
};
