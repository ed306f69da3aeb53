#include "SaidaImpressora.h"

#include <QCoreApplication>

#include <QFile>
#include <QFontMetrics>
#include <QMutex>
#include <QMutexLocker>
#include <QPainter>
#include <QPrinter>
#include <QRegularExpression>
#include <QStringList>

#include "DatabaseError.h"
#include "SpoolImpressao.h"

namespace {

const QString kTituloTrabalho = QStringLiteral("Spooler Document Name");

// Windows-1252 at 0x80..0x9F; 0 marks the five unassigned codes.
constexpr char16_t kCp1252[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

QString mensagemConexao(const QString& porta)
{
    return QStringLiteral("Problemas ao abrir conexão com a porta ") + porta + QStringLiteral(" da impressora !");
}

// What a port output reports: the first failure of open, write and close.
enum class FalhaPorta { Nenhuma, Nome, Abrir, Escrever, Fechar };

// Opens, writes and closes a port named as a file, the close attempted even
// after a failed write.
FalhaPorta escreverPorta(const QString& porta, const QByteArray& dados)
{
    if (porta.trimmed().isEmpty())
        return FalhaPorta::Nome;
    QMutexLocker trava(&BloqueioPorta());
    QFile saida(porta);
    if (!saida.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        return FalhaPorta::Abrir;
    const bool escrito = saida.write(dados) == dados.size();
    saida.close();
    if (!escrito)
        return FalhaPorta::Escrever;
    return saida.error() == QFileDevice::NoError ? FalhaPorta::Nenhuma : FalhaPorta::Fechar;
}

} // namespace

QString TextoDoErro(const std::exception& erro)
{
    if (const auto* banco = dynamic_cast<const platform::DatabaseError*>(&erro))
        return banco->message();
    if (const auto* impressora = dynamic_cast<const ErroImpressora*>(&erro))
        return impressora->mensagem();
    return QString::fromUtf8(erro.what());
}

QMutex& BloqueioPorta()
{
    static QMutex trava;
    return trava;
}

QByteArray TextoParaAnsi(const QString& texto)
{
    QByteArray bytes;
    bytes.reserve(texto.size());
    for (const QChar c : texto) {
        const char16_t u = c.unicode();
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            bytes.append(char(u));
            continue;
        }
        char codigo = '?';
        for (int i = 0; i < 32; ++i)
            if (kCp1252[i] == u)
                codigo = char(0x80 + i);
        bytes.append(codigo);
    }
    return bytes;
}

QString AnsiParaTexto(const QByteArray& bytes)
{
    QString texto;
    texto.reserve(bytes.size());
    for (const char b : bytes) {
        const auto u = quint8(b);
        if (u >= 0x80 && u <= 0x9F)
            texto.append(QChar(kCp1252[u - 0x80] ? kCp1252[u - 0x80] : char16_t(u)));
        else
            texto.append(QChar(char16_t(u)));
    }
    return texto;
}

namespace {

// The spooler's printers as last listed. Listing them asks the spooler for
// every printer it has; a label line does it once, and again only when the
// printer wanted is not among them or could not be opened.
QMutex g_travaImpressoras;
QStringList g_impressoras;

QString PrimeiraDoFiltro(const QString& procurado)
{
    for (const QString& nome : std::as_const(g_impressoras))
        if (nome.toUpper().contains(procurado))
            return nome;
    return {};
}

QString ImpressoraDoFiltro(const QString& filtro, bool listarDeNovo)
{
    const QString procurado = filtro.toUpper();
    QMutexLocker trava(&g_travaImpressoras);
    if (listarDeNovo)
        g_impressoras = platform::spool::Impressoras();
    QString nome = PrimeiraDoFiltro(procurado);
    if (nome.isEmpty() && !listarDeNovo) {
        g_impressoras = platform::spool::Impressoras();
        nome = PrimeiraDoFiltro(procurado);
    }
    return nome;
}

} // namespace

bool EnviarSpoolRaw(const QString& filtro, const QString& texto)
{
    for (bool listarDeNovo : {false, true}) {
        const QString escolhida = ImpressoraDoFiltro(filtro, listarDeNovo);
        // No job to whatever printer happens to be selected.
        if (escolhida.isEmpty())
            return false;
        platform::spool::SelecionarImpressora(escolhida);
        const platform::spool::Resultado envio = platform::spool::EnviarRaw(escolhida, kTituloTrabalho, texto.toUtf8());
        // A printer gone since the list was read: the list is read again.
        if (envio.falha != platform::spool::Etapa::AbrirImpressora)
            return envio.ok();
    }
    return false;
}

bool ImprimirDispositivoTexto(QPrinter& impressora, const QString& texto)
{
    QPainter pintor;
    if (!pintor.begin(&impressora))
        return false;
    const QFontMetrics medidas(pintor.font(), &impressora);
    const int altura = medidas.lineSpacing();
    const int limite = pintor.viewport().height();
    int y = medidas.ascent();
    for (const QString& linha : texto.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")))) {
        if (y > limite) {
            impressora.newPage();
            y = medidas.ascent();
        }
        pintor.drawText(0, y, linha);
        y += altura;
    }
    return pintor.end();
}

bool ImprimirTextoImpressoraSelecionada(const QString& texto)
{
    const QString nome = platform::spool::ImpressoraSelecionada();
    if (nome.isEmpty())
        return false;
    QPrinter impressora;
    impressora.setPrinterName(nome);
    if (!impressora.isValid())
        return false;
    QMutexLocker trava(&BloqueioPorta());
    return ImprimirDispositivoTexto(impressora, texto);
}

void EnviarImpressora(const QString& texto, const QString& porta)
{
    if (texto.trimmed().isEmpty())
        return;
    bool enviado = false;
    if (porta.toUpper() == u"GENERIC")
        enviado = EnviarSpoolRaw(QStringLiteral("Generic"), texto);
    else if (porta == u"TSPRN")
        enviado = ImprimirTextoImpressoraSelecionada(texto + QStringLiteral("\r\n"));
    else
        enviado = escreverPorta(porta, (texto + QStringLiteral("\r\n")).toUtf8()) == FalhaPorta::Nenhuma;
    if (!enviado)
        throw ErroImpressora(mensagemConexao(porta));
}

int ImprimirArquivoPorta(const QString& arquivo, const QString& porta, const AvisoImpressao& aviso)
{
    if (!QFile::exists(arquivo))
        return 1;
    QFile entrada(arquivo);
    // One that cannot be opened is told as one that cannot be read.
    entrada.open(QIODevice::ReadOnly);
    return ImprimirArquivoPorta(entrada, porta, aviso);
}

int ImprimirArquivoPorta(QFile& entrada, const QString& porta, const AvisoImpressao& aviso)
{
    bool falhou = false;
    auto avisar = [&](const QString& mensagem) {
        falhou = true;
        aviso(mensagem, 20);
    };

    const QString arquivo = entrada.fileName();
    QString texto;
    if (!entrada.isReadable() || !entrada.seek(0)) {
        avisar(QCoreApplication::translate("Etiqueta", "Problemas ao ler o arquivo de impressão \"") + arquivo + QStringLiteral("\"!"));
    } else {
        // The lines are joined without any separator.
        while (!entrada.atEnd()) {
            QByteArray linha = entrada.readLine();
            if (linha.isEmpty() && entrada.error() != QFileDevice::NoError) {
                avisar(QCoreApplication::translate("Etiqueta", "Problemas ao ler o arquivo de impressão \"") + arquivo + QStringLiteral("\"!"));
                break;
            }
            while (linha.endsWith('\n') || linha.endsWith('\r'))
                linha.chop(1);
            texto += AnsiParaTexto(linha);
        }
    }
    if (texto.isEmpty())
        return falhou ? 1 : 0;

    if (porta.toUpper() == u"GENERIC") {
        if (!EnviarSpoolRaw(porta, texto))
            avisar(mensagemConexao(porta));
        return falhou ? 1 : 0;
    }
    if (porta == u"TSPRN" || porta == u"PRN") {
        if (!ImprimirTextoImpressoraSelecionada(texto))
            avisar(QCoreApplication::translate("Etiqueta", "Problemas ao abrir a porta ") + porta + QCoreApplication::translate("Etiqueta", " da impressora !"));
        return falhou ? 1 : 0;
    }
    switch (escreverPorta(porta, TextoParaAnsi(texto + QStringLiteral("\r\n")))) {
    case FalhaPorta::Nenhuma:
        break;
    case FalhaPorta::Nome:
        avisar(mensagemConexao(porta));
        break;
    case FalhaPorta::Abrir:
        avisar(QCoreApplication::translate("Etiqueta", "Problemas ao abrir a porta ") + porta + QCoreApplication::translate("Etiqueta", " da impressora !"));
        break;
    case FalhaPorta::Escrever:
        avisar(QCoreApplication::translate("Etiqueta", "Problemas ao enviar dados para a impressora !"));
        break;
    case FalhaPorta::Fechar:
        avisar(QCoreApplication::translate("Etiqueta", "Problemas ao fechar a conexão com a impressora !"));
        break;
    }
    return falhou ? 1 : 0;
}

int ImprimirArquivoSpool(const QString& arquivo, const AvisoImpressao& aviso)
{
    QFile entrada(arquivo);
    // One that cannot be opened fails as data that cannot be sent.
    entrada.open(QIODevice::ReadOnly);
    return ImprimirArquivoSpool(entrada, aviso);
}

int ImprimirArquivoSpool(QFile& arquivo, const AvisoImpressao& aviso)
{
    using platform::spool::Etapa;
    const platform::spool::Resultado r =
        platform::spool::EnviarArquivoRaw(platform::spool::ImpressoraSelecionada(), kTituloTrabalho, arquivo);
    const QString codigo = QStringLiteral("!\r\rCódigo Técnico do Erro => ") + QString::number(r.codigo);
    switch (r.falha) {
    case Etapa::Nenhuma:
        return 0;
    case Etapa::AbrirImpressora:
        aviso(QCoreApplication::translate("Etiqueta", "Impressora Padrão não localizada !\rCaso não exista impressora Padrão Instale uma ou use "
                             "impressão diretamente para porta da Impressora selecionando por exemplo a porta "
                             "\"LPT1\"!"),
              9);
        break;
    case Etapa::AdicionarTrabalho:
        aviso(QCoreApplication::translate("Etiqueta", "Problemas ao adicionar a impressão na fila de Impressão") + codigo, 9);
        break;
    case Etapa::TransferirDados:
        aviso(QCoreApplication::translate("Etiqueta", "Problemas ao transferir dados da impressão para fila de Impressão") + codigo, 9);
        break;
    case Etapa::Escalonar:
        aviso(QCoreApplication::translate("Etiqueta", "Problemas ao escalonar impressão na fila de Impressão") + codigo, 9);
        break;
    }
    return r.codigo != 0 ? r.codigo : 1;
}
