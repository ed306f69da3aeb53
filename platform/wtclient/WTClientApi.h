#pragma once
// The calling interface of the OPC client library "WTClient.DLL": the records that cross
// its entry points and the entry points' function types, for the station that loads it at
// run time and for our own stand-in of the library. Plain C, so any loader can use it.
#include <stdint.h>

#if defined(_WIN32) && !defined(_WIN64)
#define WTCLIENT_CALL __stdcall
#else
#define WTCLIENT_CALL
#endif

// The library's file name, beside the host application.
#define WTCLIENT_LIBRARY_NAME "WTClient.DLL"

#ifdef __cplusplus
extern "C" {
#endif

// Variant types used here (the OLE VARTYPE codes).
enum {
    WT_VT_EMPTY = 0,
    WT_VT_I2 = 2,
    WT_VT_I4 = 3,
    WT_VT_R4 = 4,
    WT_VT_R8 = 5,
    WT_VT_DATE = 7,
    WT_VT_BSTR = 8,
    WT_VT_BOOL = 11,
    WT_VT_UI1 = 17
};

// OLE quality of a read: good is 0xC0 (all of its two top bits set); a failed read gives bad.
enum {
    WT_QUALITY_BAD = 0x00,
    WT_QUALITY_GOOD = 0xC0
};

// An OLE string: UTF-16 text preceded by its length in bytes (32 bits) and followed by a
// zero; the pointer points at the text. Allocate and free it with the functions of WtVariant.h.
#ifdef __cplusplus
typedef char16_t* WTBstr;
#else
typedef uint16_t* WTBstr;
#endif

// Same layout as an OLE VARIANT: a type tag, three reserved words and the value.
// Whoever holds a WT_VT_BSTR variant owns its string.
typedef struct WTVariant {
    uint16_t vt;
    uint16_t wReserved1;
    uint16_t wReserved2;
    uint16_t wReserved3;
    union {
        int32_t lVal;
        int16_t iVal;
        uint8_t bVal;
        int16_t boolVal;
        float fltVal;
        double dblVal;
        double date;
        int64_t llVal;
        WTBstr bstrVal;
        struct {
            void* pvRecord;
            void* pRecInfo;
        } brecVal;
    };
} WTVariant;

// 100-nanosecond intervals since 1 January 1601, UTC (a Windows FILETIME).
typedef struct WTFileTime {
    uint32_t dwLowDateTime;
    uint32_t dwHighDateTime;
} WTFileTime;

// The eleven entry points. Texts are 8-bit and zero-terminated. Handles are positive;
// _ConnectOPC gives -1 when the server cannot be reached, _AddOPCGroup and _AddOPCItem
// give 0 on failure. _ReadOPCItem frees what the variant held (it must be initialised, e.g.
// zero-filled) and leaves the value in it; a failed read leaves it empty with a bad quality.
// _WriteOPCItem only reads the variant; the caller still owns it.
typedef int32_t(WTCLIENT_CALL* WT_ConnectOPC)(const char* machineName, const char* serverName,
                                              int32_t enableBuffering);
typedef int32_t(WTCLIENT_CALL* WT_AddOPCGroup)(int32_t connection, const char* groupName,
                                               int32_t* updateRate, float* deadBand);
typedef int32_t(WTCLIENT_CALL* WT_NumberOfOPCItems)(int32_t connection);
typedef void(WTCLIENT_CALL* WT_GetOPCItemName)(int32_t connection, int32_t index, char* buffer,
                                               int32_t bufferSize);
typedef int32_t(WTCLIENT_CALL* WT_AddOPCItem)(int32_t connection, int32_t group, const char* itemName);
typedef void(WTCLIENT_CALL* WT_ReadOPCItem)(int32_t connection, int32_t group, int32_t item,
                                            WTVariant* value, WTFileTime* timeStamp, int32_t* quality);
typedef void(WTCLIENT_CALL* WT_ConvertFileTimeToVBDate)(const WTFileTime* fileTime, double* date);
typedef void(WTCLIENT_CALL* WT_WriteOPCItem)(int32_t connection, int32_t group, int32_t item,
                                             const WTVariant* value, int32_t reserved);
typedef void(WTCLIENT_CALL* WT_RemoveOPCItem)(int32_t connection, int32_t group, int32_t item);
typedef void(WTCLIENT_CALL* WT_RemoveOPCGroup)(int32_t connection, int32_t group);
typedef void(WTCLIENT_CALL* WT_DisconnectOPC)(int32_t connection);

#ifdef __cplusplus
}
#endif
