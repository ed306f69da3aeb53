// The eleven entry points of WTClient.DLL, with C linkage and undecorated names.
#include "WTClientApi.h"
#include "WtClient.h"
#include "WtFileTime.h"
#include "WtVariant.h"

#include <algorithm>
#include <cstring>

#if defined(_WIN32)
#define WTCLIENT_EXPORT __declspec(dllexport)
#else
// Keeps the entry points visible when the library is otherwise built with hidden symbols.
#define WTCLIENT_EXPORT __attribute__((visibility("default")))
#endif

using wtclient::WtClient;

namespace {
// An 8-bit zero-terminated text (a null pointer reads as empty).
QByteArray text8(const char* text)
{
    return text ? QByteArray(text) : QByteArray();
}
} // namespace

extern "C" {

WTCLIENT_EXPORT int32_t WTCLIENT_CALL _ConnectOPC(const char* machineName, const char* serverName,
                                                  int32_t /*enableBuffering: every call is synchronous*/)
{
    // Gives -1 both for a server name the directory does not know and for a link that does not
    // open.
    return WtClient::instance().connect(text8(machineName), text8(serverName));
}

WTCLIENT_EXPORT int32_t WTCLIENT_CALL _AddOPCGroup(int32_t connection, const char* /*groupName*/,
                                                   int32_t* /*updateRate: kept as asked*/,
                                                   float* /*deadBand: kept as asked*/)
{
    // The group name is not looked at: two calls with the same name give two separate groups, each
    // with its own handle.
    return WtClient::instance().addGroup(connection);
}

WTCLIENT_EXPORT int32_t WTCLIENT_CALL _NumberOfOPCItems(int32_t connection)
{
    return WtClient::instance().itemCount(connection);
}

WTCLIENT_EXPORT void WTCLIENT_CALL _GetOPCItemName(int32_t connection, int32_t index, char* buffer,
                                                   int32_t bufferSize)
{
    if (!buffer || bufferSize <= 0)
        return;
    // Zeroing the whole buffer first leaves an empty text when there is no name and also supplies
    // the closing zero after the copy below, which takes at most bufferSize - 1 bytes: a 10-byte
    // name in an 8-byte buffer arrives as its first 7 bytes.
    std::memset(buffer, 0, size_t(bufferSize));
    const auto name = WtClient::instance().itemName(connection, index);
    if (name)
        std::memcpy(buffer, name->constData(), size_t(std::min<qsizetype>(name->size(), bufferSize - 1)));
}

WTCLIENT_EXPORT int32_t WTCLIENT_CALL _AddOPCItem(int32_t connection, int32_t group, const char* itemName)
{
    return WtClient::instance().addItem(connection, group, text8(itemName));
}

WTCLIENT_EXPORT void WTCLIENT_CALL _ReadOPCItem(int32_t connection, int32_t group, int32_t item,
                                                WTVariant* value, WTFileTime* timeStamp, int32_t* quality)
{
    // One reading serves all three outputs, and each pointer may be null. Without a reading the
    // caller gets an empty variant, a zero file time and WT_QUALITY_BAD.
    const auto reading = WtClient::instance().read(connection, group, item);
    if (value) {
        // Frees an OLE string left from an earlier read, so the caller must pass an initialised
        // variant; stray bytes that look like a string type would be freed as a pointer.
        wtclient::variantClear(*value);
        if (reading && reading->type == wtclient::ItemReading::Type::Integer)
            wtclient::setVariantInt(*value, reading->number);
        else if (reading && reading->type == wtclient::ItemReading::Type::Text)
            wtclient::setVariantText(*value, reading->text);
    }
    if (timeStamp)
        *timeStamp = wtclient::fileTimeFromTicks(reading ? reading->fileTime : 0);
    if (quality)
        *quality = reading ? int32_t(reading->quality) : WT_QUALITY_BAD;
}

WTCLIENT_EXPORT void WTCLIENT_CALL _ConvertFileTimeToVBDate(const WTFileTime* fileTime, double* date)
{
    // The date keeps its old value when either pointer is null.
    if (fileTime && date)
        *date = wtclient::dateNumberFromFileTime(*fileTime);
}

WTCLIENT_EXPORT void WTCLIENT_CALL _WriteOPCItem(int32_t connection, int32_t group, int32_t item,
                                                 const WTVariant* value, int32_t /*reserved*/)
{
    // The value travels as text whatever its variant type; the function returns nothing, so the
    // result of the write goes no further.
    if (value)
        WtClient::instance().write(connection, group, item, wtclient::variantText(*value));
}

WTCLIENT_EXPORT void WTCLIENT_CALL _RemoveOPCItem(int32_t connection, int32_t group, int32_t item)
{
    WtClient::instance().removeItem(connection, group, item);
}

WTCLIENT_EXPORT void WTCLIENT_CALL _RemoveOPCGroup(int32_t connection, int32_t group)
{
    WtClient::instance().removeGroup(connection, group);
}

WTCLIENT_EXPORT void WTCLIENT_CALL _DisconnectOPC(int32_t connection)
{
    WtClient::instance().disconnect(connection);
}

} // extern "C"
