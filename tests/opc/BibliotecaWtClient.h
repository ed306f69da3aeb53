#pragma once
// WTClient.DLL loaded at run time and its eleven entry points resolved as the station does:
// the decorated name ("_ConnectOPC@12") first, then the plain one.
#include "WTClientApi.h"

#include <QLibrary>
#include <QString>

struct BibliotecaWtClient {
    explicit BibliotecaWtClient(const QString& caminho);
    // Every entry point was found.
    bool completa() const;

    QLibrary biblioteca;
    WT_ConnectOPC connectOPC = nullptr;
    WT_AddOPCGroup addOPCGroup = nullptr;
    WT_NumberOfOPCItems numberOfOPCItems = nullptr;
    WT_GetOPCItemName getOPCItemName = nullptr;
    WT_AddOPCItem addOPCItem = nullptr;
    WT_ReadOPCItem readOPCItem = nullptr;
    WT_ConvertFileTimeToVBDate convertFileTimeToVBDate = nullptr;
    WT_WriteOPCItem writeOPCItem = nullptr;
    WT_RemoveOPCItem removeOPCItem = nullptr;
    WT_RemoveOPCGroup removeOPCGroup = nullptr;
    WT_DisconnectOPC disconnectOPC = nullptr;
};
