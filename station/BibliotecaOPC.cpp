/*
 * Loads the OPC client library from a given folder and looks up its entry points one by one for
 * the table that Pontos hands out. A missing file or a failed load throws before the first lookup,
 * while an entry point that is not found only leaves its own pointer null.
 */
#include "BibliotecaOPC.h"

#include <QDir>
#include <QFileInfo>
#include <stdexcept>

// `bytes` is the stdcall argument size that decorates the name: "_ConnectOPC" with 12 is looked up
// as "_ConnectOPC@12", then as "_ConnectOPC".
template <typename T>
void TBibliotecaOPC::resolver(T& ponto, const char* nome, int bytes)
{
    // ELF reserves '@' for symbol versions, so the plain name is the fallback.
    const QByteArray decorado = QByteArray(nome) + '@' + QByteArray::number(bytes);
    QFunctionPointer endereco = m_biblioteca.resolve(decorado.constData());
    if (!endereco)
        endereco = m_biblioteca.resolve(nome);
    ponto = reinterpret_cast<T>(endereco);
}

void TBibliotecaOPC::Carregar(const QString& pasta)
{
    const QString caminho = QDir(pasta).filePath(NomeArquivo());
    // A missing file gets a message naming the library; the loader's own text serves only for a
    // file that exists.
    if (!QFileInfo::exists(caminho))
        throw std::runtime_error(QStringLiteral("Ocorreu uma falha na carga da biblioteca dinâmica \"%1\"!")
                                     .arg(NomeArquivo())
                                     .toStdString());
    m_biblioteca.setFileName(caminho);
    if (!m_biblioteca.load())
        throw std::runtime_error(m_biblioteca.errorString().toStdString());
    resolver(m_pontos._ConnectOPC, "_ConnectOPC", 12);
    resolver(m_pontos._AddOPCGroup, "_AddOPCGroup", 16);
    resolver(m_pontos._NumberOfOPCItems, "_NumberOfOPCItems", 4);
    resolver(m_pontos._GetOPCItemName, "_GetOPCItemName", 16);
    resolver(m_pontos._AddOPCItem, "_AddOPCItem", 12);
    resolver(m_pontos._ReadOPCItem, "_ReadOPCItem", 24);
    resolver(m_pontos._ConvertFileTimeToVBDate, "_ConvertFileTimeToVBDate", 8);
    resolver(m_pontos._WriteOPCItem, "_WriteOPCItem", 20);
    resolver(m_pontos._DisconnectOPC, "_DisconnectOPC", 4);
    resolver(m_pontos._RemoveOPCItem, "_RemoveOPCItem", 12);
    resolver(m_pontos._RemoveOPCGroup, "_RemoveOPCGroup", 8);
}
