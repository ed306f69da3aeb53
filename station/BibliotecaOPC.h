#pragma once
#include <QLibrary>
#include <QString>
#include <QtGlobal>

// The outside OPC client library "WTClient.DLL" and its eleven entry points,
// loaded from the host executable's folder. Standard-call on 32-bit Windows;
// every argument is one machine word or a pointer.
#if defined(Q_OS_WIN) && defined(Q_PROCESSOR_X86_32)
#define OPC_STDCALL __stdcall
#else
#define OPC_STDCALL
#endif

class TBibliotecaOPC {
public:
    using TConnectOPC = qint32(OPC_STDCALL*)(const char* maquina, const char* servidor, qint32 buffer);
    using TAddOPCGroup = qint32(OPC_STDCALL*)(qint32 conexao, const char* grupo, qint32* taxa, float* banda);
    using TNumberOfOPCItems = qint32(OPC_STDCALL*)(qint32 conexao);
    using TGetOPCItemName = void(OPC_STDCALL*)(qint32 conexao, qint32 indice, char* nome, qint32 tamanho);
    using TAddOPCItem = qint32(OPC_STDCALL*)(qint32 conexao, qint32 grupo, const char* item);
    using TReadOPCItem = void(OPC_STDCALL*)(qint32 conexao, qint32 grupo, qint32 item, void* valor,
                                            qint64* horario, qint32* qualidade);
    using TConvertFileTimeToVBDate = void(OPC_STDCALL*)(qint64* horario, double* data);
    using TWriteOPCItem = void(OPC_STDCALL*)(qint32 conexao, qint32 grupo, qint32 item, void* valor, qint32 reservado);
    using TDisconnectOPC = void(OPC_STDCALL*)(qint32 conexao);
    using TRemoveOPCItem = void(OPC_STDCALL*)(qint32 conexao, qint32 grupo, qint32 item);
    using TRemoveOPCGroup = void(OPC_STDCALL*)(qint32 conexao, qint32 grupo);

    static QString NomeArquivo() { return QStringLiteral("WTClient.DLL"); }

    // Loads the library from `pasta` and resolves its entry points (the
    // decorated name first, then the plain one; an unresolved one stays null).
    // Throws std::runtime_error with the loader's message when it cannot.
    void Carregar(const QString& pasta);
    bool Carregada() const { return m_biblioteca.isLoaded(); }
    QString Caminho() const { return m_biblioteca.fileName(); }

    TConnectOPC _ConnectOPC = nullptr;
    TAddOPCGroup _AddOPCGroup = nullptr;
    TNumberOfOPCItems _NumberOfOPCItems = nullptr;
    TGetOPCItemName _GetOPCItemName = nullptr;
    TAddOPCItem _AddOPCItem = nullptr;
    TReadOPCItem _ReadOPCItem = nullptr;
    TConvertFileTimeToVBDate _ConvertFileTimeToVBDate = nullptr;
    TWriteOPCItem _WriteOPCItem = nullptr;
    TDisconnectOPC _DisconnectOPC = nullptr;
    TRemoveOPCItem _RemoveOPCItem = nullptr;
    TRemoveOPCGroup _RemoveOPCGroup = nullptr;

private:
    template <typename T>
    void resolver(T& ponto, const char* nome, int bytes);

    // Never unloaded: a finishing run may still be inside a call.
    QLibrary m_biblioteca;
};
