#include "SaidaImpressora.h"

#include <QCoreApplication>

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QMutex>
#include <QMutexLocker>
#include <QPainter>
#include <QPrinter>
#include <QRegularExpression>
#include <QStringList>
#include <QThread>

#include "DatabaseError.h"
#include "DeploymentSettings.h"
#include "SpoolImpressao.h"

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

const QString kTituloTrabalho = QStringLiteral("Spooler Document Name");

// Windows-1252 at 0x80..0x9F; 0 marks the five unassigned codes.
constexpr char16_t kCp1252[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

QString mensagemConexao(const QString& porta)
{
    return QCoreApplication::translate("Etiqueta", "Problemas ao abrir conexão com a porta ") + porta
           + QCoreApplication::translate("Etiqueta", " da impressora !");
}

// What a port output reports: the first failure of open, write and close.
enum class FalhaPorta { Nenhuma, Nome, Abrir, Escrever, Fechar };

std::atomic<bool> g_esperasCanceladas{false};

// Sleeps a slice of the time left; false once the deadline has passed or the
// waits were cancelled.
bool aguardarPrazo(const QDeadlineTimer& prazo, int fatiaMs)
{
    if (g_esperasCanceladas || prazo.hasExpired())
        return false;
    QThread::msleep(ulong(qBound(qint64(1), prazo.remainingTime(), qint64(fatiaMs))));
    return !g_esperasCanceladas;
}

// A folder anyone may write to (such as /tmp): a link found there may have
// been planted by another user.
bool pastaDeTodos(const QString& porta)
{
    struct stat info {};
    const QByteArray pasta = QFile::encodeName(QFileInfo(porta).absolutePath());
    return ::stat(pasta.constData(), &info) == 0 && (info.st_mode & S_IWOTH) != 0;
}

// Opens a port named as a file without waiting on it: a pipe nobody reads
// yet is tried again until the deadline.
int abrirPorta(const QString& porta, const QDeadlineTimer& prazo)
{
    int modo = O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    if (pastaDeTodos(porta))
        modo |= O_NOFOLLOW;
    const QByteArray caminho = QFile::encodeName(porta);
    for (;;) {
        const int fd = ::open(caminho.constData(), modo, 0666);
        if (fd >= 0)
            return fd;
        if (errno == EINTR)
            continue;
        if (errno != ENXIO || !aguardarPrazo(prazo, 50))
            return -1;
    }
}

// Writes everything before the deadline. A reader gone from a pipe is a
// failed write, not a signal that ends the station.
bool escreverComPrazo(int fd, const QByteArray& dados, const QDeadlineTimer& prazo)
{
    sigset_t sigpipe, anterior;
    sigemptyset(&sigpipe);
    sigaddset(&sigpipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &sigpipe, &anterior);
    qsizetype escritos = 0;
    bool ok = true;
    while (ok && escritos < dados.size()) {
        const ssize_t n = ::write(fd, dados.constData() + escritos, size_t(dados.size() - escritos));
        if (n > 0) {
            escritos += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN) {
            ok = false;
            break;
        }
        // The device takes nothing now: wait for room, a slice at a time.
        pollfd espera{fd, POLLOUT, 0};
        if (g_esperasCanceladas || prazo.hasExpired())
            ok = false;
        else
            ::poll(&espera, 1, int(qBound(qint64(1), prazo.remainingTime(), qint64(100))));
    }
    if (!ok) {
        const timespec nada{0, 0};
        while (sigtimedwait(&sigpipe, nullptr, &nada) > 0) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &anterior, nullptr);
    return ok;
}

// Opens, writes and closes a port named as a file, each step within the
// port deadline, the close attempted even after a failed write.
FalhaPorta escreverPorta(const QString& porta, const QByteArray& dados)
{
    if (porta.trimmed().isEmpty())
        return FalhaPorta::Nome;
    QMutexLocker trava(&BloqueioPorta());
    const QDeadlineTimer prazo(platform::deployment::printerPortTimeoutMs());
    const int fd = abrirPorta(porta, prazo);
    if (fd < 0)
        return FalhaPorta::Abrir;
    const bool escrito = escreverComPrazo(fd, dados, prazo);
    // What a jammed device did not take is dropped, so the close does not
    // wait for it to drain.
    if (!escrito && ::isatty(fd))
        ::tcflush(fd, TCOFLUSH);
    const bool fechado = ::close(fd) == 0;
    if (!escrito)
        return FalhaPorta::Escrever;
    return fechado ? FalhaPorta::Nenhuma : FalhaPorta::Fechar;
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

void CancelarEsperasPorta(bool cancelar)
{
    g_esperasCanceladas = cancelar;
    platform::spool::CancelarEsperas(cancelar);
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

bool EnviarImpressoraSelecionada(const QString& texto)
{
    const QString nome = platform::spool::ImpressoraSelecionada();
    return !nome.isEmpty() && platform::spool::EnviarRaw(nome, kTituloTrabalho, texto.toUtf8()).ok();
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

namespace {

thread_local QByteArray ultimaEtiquetaImpressa;

} // namespace

QByteArray UltimaEtiquetaImpressa() { return ultimaEtiquetaImpressa; }

void EsquecerUltimaEtiquetaImpressa() { ultimaEtiquetaImpressa.clear(); }

void EnviarImpressora(const QString& texto, const QString& porta)
{
    if (texto.trimmed().isEmpty())
        return;
    bool enviado = false;
    if (porta.toUpper() == u"GENERIC")
        enviado = EnviarSpoolRaw(QStringLiteral("Generic"), texto);
    else if (porta == u"TSPRN")
        enviado = ImprimirTextoImpressoraSelecionada(texto + QStringLiteral("\r\n"));
    else if (porta == u"PRN")
        // The system's printer device: the bytes go raw to the selected printer.
        enviado = EnviarImpressoraSelecionada(texto + QStringLiteral("\r\n"));
    else
        enviado = escreverPorta(porta, (texto + QStringLiteral("\r\n")).toUtf8()) == FalhaPorta::Nenhuma;
    if (!enviado)
        throw ErroImpressora(mensagemConexao(porta));
    ultimaEtiquetaImpressa = texto.toUtf8();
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
        else if (!falhou)
            ultimaEtiquetaImpressa = texto.toUtf8();
        return falhou ? 1 : 0;
    }
    if (porta == u"TSPRN" || porta == u"PRN") {
        if (!ImprimirTextoImpressoraSelecionada(texto))
            avisar(QCoreApplication::translate("Etiqueta", "Problemas ao abrir a porta ") + porta + QCoreApplication::translate("Etiqueta", " da impressora !"));
        else if (!falhou)
            ultimaEtiquetaImpressa = texto.toUtf8();
        return falhou ? 1 : 0;
    }
    const QByteArray bytes = TextoParaAnsi(texto + QStringLiteral("\r\n"));
    switch (escreverPorta(porta, bytes)) {
    case FalhaPorta::Nenhuma:
        if (!falhou)
            ultimaEtiquetaImpressa = bytes;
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
    const QString impressora = platform::spool::ImpressoraSelecionada();
    const platform::spool::Resultado r = platform::spool::EnviarArquivoRaw(impressora, kTituloTrabalho, arquivo);
    const QString codigo = QCoreApplication::translate("Etiqueta", "!\r\rCódigo Técnico do Erro => ") + QString::number(r.codigo);
    switch (r.falha) {
    case Etapa::Nenhuma:
        if (arquivo.seek(0))
            ultimaEtiquetaImpressa = arquivo.readAll();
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
    case Etapa::Concluir:
        // Taken by the spooler is not yet printed: a job the spooler refused
        // or holds will not print without a person.
        if (r.recusado)
            aviso(QCoreApplication::translate("Etiqueta", "A impressora %1 recusou a etiqueta (trabalho %2 recusado ou "
                                                          "retido na fila de Impressão)!")
                      .arg(impressora)
                      .arg(r.trabalho),
                  9);
        else
            aviso(QCoreApplication::translate("Etiqueta", "A impressora %1 não confirmou a etiqueta no prazo (trabalho %2)!")
                      .arg(impressora)
                      .arg(r.trabalho),
                  9);
        return 1;
    }
    return r.codigo != 0 ? r.codigo : 1;
}
