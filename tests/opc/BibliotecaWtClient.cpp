/*
 * Loads the library given by path and fills the struct's function pointers, one name at a time. A
 * failed load leaves them null, so completa() is what tells a caller whether calls may be made.
 */
#include "BibliotecaWtClient.h"

namespace {
template <typename Funcao>
void resolver(QLibrary& biblioteca, Funcao& destino, const char* nome, int bytes)
{
    QFunctionPointer achada = biblioteca.resolve((QByteArray(nome) + '@' + QByteArray::number(bytes)).constData());
    // The second try keeps the underscore and drops only the suffix, so it asks for "_ConnectOPC".
    // If that fails too, the pointer becomes null.
    if (!achada)
        achada = biblioteca.resolve(nome);
    destino = reinterpret_cast<Funcao>(achada);
}
} // namespace

BibliotecaWtClient::BibliotecaWtClient(const QString& caminho) : biblioteca(caminho)
{
    if (!biblioteca.load())
        return;
    // The numbers are argument bytes, four for each argument: connectOPC takes three, hence 12,
    // and readOPCItem six, hence 24.
    resolver(biblioteca, connectOPC, "_ConnectOPC", 12);
    resolver(biblioteca, addOPCGroup, "_AddOPCGroup", 16);
    resolver(biblioteca, numberOfOPCItems, "_NumberOfOPCItems", 4);
    resolver(biblioteca, getOPCItemName, "_GetOPCItemName", 16);
    resolver(biblioteca, addOPCItem, "_AddOPCItem", 12);
    resolver(biblioteca, readOPCItem, "_ReadOPCItem", 24);
    resolver(biblioteca, convertFileTimeToVBDate, "_ConvertFileTimeToVBDate", 8);
    resolver(biblioteca, writeOPCItem, "_WriteOPCItem", 20);
    resolver(biblioteca, removeOPCItem, "_RemoveOPCItem", 12);
    resolver(biblioteca, removeOPCGroup, "_RemoveOPCGroup", 8);
    resolver(biblioteca, disconnectOPC, "_DisconnectOPC", 4);
}

bool BibliotecaWtClient::completa() const
{
    return connectOPC && addOPCGroup && numberOfOPCItems && getOPCItemName && addOPCItem && readOPCItem
        && convertFileTimeToVBDate && writeOPCItem && removeOPCItem && removeOPCGroup && disconnectOPC;
}
