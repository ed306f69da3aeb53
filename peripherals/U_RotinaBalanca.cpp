/*
 * Turns the raw text of a scale into a weight and appends it, in grams, to a box's message.
 * PesarCaixa takes text from the mailboxes until its time limit; TCP text first goes through
 * geraStringLeitura, which cuts it into frames, while a serial packet is used as one frame.
 * LeituraGenerica hands each frame to processarString, which updates weight and stability, and
 * returns the weight as text. The TBalanca object carries the previous weight, the repetition
 * count and unfinished TCP text from one frame to the next, so frames must reach it in order,
 * after ConfigurarBalancaGenerica has set the field positions.
 */
#include "U_RotinaBalanca.h"

#include "Avisos.h"
#include "FormatoData.h"
#include "Rotinas.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocale>
#include <QThread>
#include <QVarLengthArray>

#include <cmath>
#include <exception>
#include <limits>

QString RealParaTexto(double Valor)
{
    return NumeroParaTexto(Valor);
}

// ---- TBalanca

long double TBalanca::DivisorCasasDecimais() const
{
    // A negative count gives a fraction: -2 yields 0.01, so dividing by it multiplies the weight
    // by 100. A count of 3 yields 1000.
    if (CasasDecimaisPeso < 0)
        return std::pow(10.0L, static_cast<long double>(CasasDecimaisPeso));
    long double divisor = 1;
    for (qint16 i = 0; i < CasasDecimaisPeso; ++i)
        divisor *= 10;
    return divisor;
}

// Puts back the last accepted pair, because FPeso may already have been overwritten when an
// exception interrupts a frame.
void TBalanca::ManterLeituraAnterior()
{
    FPeso = FPesoAnterior;
    FPesoEstavel = FPesoEstavelAnterior;
}

// The separators are dropped and the configured decimals place the point: "12,345" becomes 12345,
// and with 3 decimals the result is 12.345. A field that can't be read returns the previous weight
// undivided, since it was already scaled when it was stored.
long double TBalanca::ExtrairPeso(const QString& Frame) const
{
    // The field without CR and LF, then without its first "," and its first ".".
    QVarLengthArray<QChar, 32> campo;
    {
        // A start below 1 counts as 1, and a negative width gives an empty field, which ends in
        // the previous weight.
        const qsizetype inicio = qMax<qsizetype>(PosicaoInicioPeso, 1) - 1;
        const qsizetype tamanho = qMax<qsizetype>(TamanhoPeso, 0);
        qsizetype posicao = 0;
        for (const QChar c : Frame) {
            if (c == u'\r' || c == u'\n')
                continue;
            if (posicao >= inicio && posicao < inicio + tamanho)
                campo.append(c);
            // Only characters other than CR and LF advance the position, so line ends don't shift
            // the weight field.
            ++posicao;
        }
    }
    auto removerPrimeiro = [&campo](char16_t alvo) {
        for (qsizetype i = 0; i < campo.size(); ++i) {
            if (campo[i] == alvo) {
                campo.remove(i);
                return;
            }
        }
    };
    removerPrimeiro(u',');
    removerPrimeiro(u'.');

    // Accepted: nothing but digits and spaces, apart from at most one more ".".
    // (ApenasNumeros of the field equals the field without one "." and its spaces.)
    int pontos = 0;
    bool soDigitos = true;   // digits with spaces at the ends only
    qsizetype primeiro = 0, ultimo = campo.size();
    while (primeiro < ultimo && campo[primeiro] == u' ')
        ++primeiro;
    while (ultimo > primeiro && campo[ultimo - 1] == u' ')
        --ultimo;
    for (qsizetype i = 0; i < campo.size(); ++i) {
        const QChar c = campo[i];
        if (c >= u'0' && c <= u'9')
            continue;
        if (c == u'.' && ++pontos == 1) {
            soDigitos = false;
            continue;
        }
        // Any other character, a minus sign included, rejects the whole field.
        if (c != u' ')
            return FPesoAnterior;
        if (i >= primeiro && i < ultimo)
            soDigitos = false;
    }

    double valor = 0;
    // Up to 15 digits, a double holds every whole number exactly, so this sum loses nothing.
    // Longer fields, inner spaces, a remaining "." and blank fields go to the locale's parser
    // instead.
    if (soDigitos && primeiro < ultimo && ultimo - primeiro <= 15) {
        // Plain digits read the same under every format setting.
        for (qsizetype i = primeiro; i < ultimo; ++i)
            valor = valor * 10 + (campo[i].unicode() - u'0');
    } else {
        bool ok = false;
        valor = QLocale().toDouble(QStringView(campo.data(), campo.size()).trimmed(), &ok);
        if (!ok)
            return FPesoAnterior;
    }
    return static_cast<long double>(valor) / DivisorCasasDecimais();
}

// Returns a view into Frame without copying, so the result must not outlive that string. Position
// 1 is index 0, and CR and LF count here, unlike in the weight field.
QStringView TBalanca::ExtrairCaracterEstabilidade(const QString& Frame) const
{
    if (PosicaoCaracterEstabilizacao < 1 || PosicaoCaracterEstabilizacao > Frame.size())
        return QStringView();
    return QStringView(Frame).mid(PosicaoCaracterEstabilizacao - 1, 1);
}

void TBalanca::processarString(const QVariant& Frame)
{
    // Cleared first, so that it stays false on each early or failed exit.
    StringProcessada = false;
    const QString frame = Frame.toString();
    // A frame of the wrong length leaves the repetition count as it was.
    if (TamanhoBuffer > 0 && frame.size() != TamanhoBuffer) {
        ManterLeituraAnterior();
        return;
    }
    try {
        FPeso = ExtrairPeso(frame);
        // The comparison needs the old FPesoAnterior, which is replaced only further down. With 3
        // verifications required, a new weight starts at 0 and its third repetition, the fourth
        // equal frame, makes it stable.
        if (FPeso == FPesoAnterior) {
            if (QuantidadeVezesPesoVerificado < std::numeric_limits<qint32>::max())
                ++QuantidadeVezesPesoVerificado;
        } else {
            QuantidadeVezesPesoVerificado = 0;
        }

        bool estavel = false;
        if (UtilizaEstabilizacaoBalanca == 1 && ExtrairCaracterEstabilidade(frame) == CaracterPesoEstavel)
            estavel = true;
        else if (UtilizaEstabilizacaoBalanca == 0 && QuantidadeVezesPesoVerificado >= QuantidadeVerificacoesPeso)
            estavel = true;
        if (QuantidadeVerificacoesPeso == 0 && UtilizaEstabilizacaoBalanca == 0)
            estavel = false;   // a zero count never stabilises
        // Comes last so that it overrides both the chosen method and the zero-count rule.
        if (UtilizaProtocoloPrt1)
            estavel = true;
        FPesoEstavel = estavel;

        FPesoAnterior = FPeso;
        FPesoEstavelAnterior = FPesoEstavel;
        StringProcessada = true;
    } catch (const std::exception&) {
        ManterLeituraAnterior();
    }
}

QString TBalanca::geraStringLeitura(const QString& Recebido)
{
    try {
        FStringSerial += Recebido;
        const qsizetype tamanho = TamanhoBuffer != 0 ? TamanhoBuffer : 25;
        if (FStringSerial.size() < tamanho)
            return QString();

        QString frame;
        const qsizetype inicio = (CaracterInicioString >= 0 && CaracterInicioString <= 0xFFFF)
                                     ? FStringSerial.indexOf(QChar(char16_t(CaracterInicioString)))
                                     : -1;
        if (inicio >= 0) {
            // A frame needs the start character plus `tamanho` characters after it. With 3 stray
            // characters in front and a length of 25, 29 characters must be present; until then
            // only the stray ones are dropped.
            if (FStringSerial.size() - (inicio + 1) < tamanho) {
                FStringSerial.remove(0, inicio);   // the buffer now starts with the start character
            } else {
                frame = FStringSerial.mid(inicio + 1, tamanho);
                FStringSerial.remove(0, inicio + 1 + tamanho);
            }
        }
        // Bounds the buffer when no start character turns up; the newest 200 characters stay.
        if (FStringSerial.size() > 200)
            FStringSerial.remove(0, FStringSerial.size() - 200);
        return frame;
    } catch (const std::exception&) {
        FStringSerial.clear();
        return QString();
    }
}

// ---- Weighing

void ConfigurarBalancaGenerica(TBalanca& Balanca, const TParametrizacaoPeriferico& Parametros)
{
    // For another routine the scale keeps the values it already has.
    if (Parametros.TipoRotinaBalanca != QLatin1String("G"))
        return;
    // The parameters are 32-bit and most of these fields 16-bit, so values must fit in qint16 to
    // arrive unchanged.
    Balanca.PosicaoCaracterEstabilizacao = qint16(Parametros.PosicoesInicioEstab);
    Balanca.CaracterPesoEstavel = Parametros.CaracterEstab;
    Balanca.PosicaoInicioPeso = qint16(Parametros.PosicoesInicioPeso);
    Balanca.TamanhoPeso = qint16(Parametros.TamanhoString);
    Balanca.CasasDecimaisPeso = qint16(Parametros.NumeroDecimais);
    Balanca.UtilizaEstabilizacaoBalanca = qint16(Parametros.UtilizaEstabilizacaoBalanca);
    Balanca.QuantidadeVerificacoesPeso = qint16(Parametros.QuantidadeVerificacaoPeso);
    Balanca.UtilizaProtocoloPrt1 = Parametros.protocoloBalancaPrix == 1;
    Balanca.TamanhoBuffer = qint16(Parametros.TamanhoBuffer);
    Balanca.CaracterInicioString = Parametros.CaracterInicio;
}

QString LeituraGenerica(TCamposPesagem& Campos, qint32 TempoEspera, const QString& Frame)
{
    QString resultado;
    // The flag is tested for each frame, so clearing it during a weighing makes later frames
    // return empty.
    if (!Campos.pesagemAtiva.load())
        return resultado;
    try {
        Campos.Peso_Gravar = 0;
        if (TempoEspera > 0)
            QThread::msleep(ulong(TempoEspera));
        Campos.objBalanca.processarString(Frame);
        // After a rejected frame this is the previous weight, so the returned text is not empty.
        Campos.Peso_Gravar = double(Campos.objBalanca.Peso());
        resultado = RealParaTexto(Campos.Peso_Gravar);
    } catch (const std::exception& erro) {
        MostrarDialogoErro(QCoreApplication::translate("TBalanca", "Erro na Rotina de Pesagem Genérica. Erro:")
                           + QString::fromUtf8(erro.what()));
        resultado.clear();
    }
    return resultado;
}

QString PesarCaixa(TCamposPesagem& Campos, const TParametrizacaoPeriferico& Parametros, const TFontePesagem& Fonte,
                   qint32 vLimite, const QString& Mensagem)
{
    // Must be set before the first reading, as LeituraGenerica returns empty without it.
    Campos.pesagemAtiva = true;
    if (Fonte.Sincronizar)
        Fonte.Sincronizar();

    const bool tcp = Parametros.balancaComunicacao == QLatin1String("I");
    QElapsedTimer relogio;
    relogio.start();
    QString leitura;
    // Each pass reads what the mailboxes hold, then sleeps until one is
    // written or the time-out has passed; the whole time-out always runs.
    while (true) {
        // The counter is taken before the mailboxes are read. Data written between the read and
        // the wait has then already moved it past `vista`, so the wait ends at once instead of
        // missing that data.
        const quint64 vista = Fonte.Geracao ? Fonte.Geracao() : 0;
        if (!tcp) {
            const QString texto = Fonte.PacoteSerial ? Fonte.PacoteSerial().trimmed() : QString();
            if (!texto.isEmpty())
                leitura = LeituraGenerica(Campos, Parametros.TempoEspera, texto);
        } else if (Fonte.RetirarTextoTcp) {
            Campos.objBalanca.UltimaLeituraBalanca = QDateTime::currentDateTime();
            // A chunk may complete several frames: each is read, the last one wins.
            QString frame = Campos.objBalanca.geraStringLeitura(Fonte.RetirarTextoTcp());
            // Each frame returned has been removed from the buffer, so calling again with empty
            // text drains what is left.
            while (!frame.isEmpty()) {
                leitura = LeituraGenerica(Campos, Parametros.TempoEspera, frame);
                frame = Campos.objBalanca.geraStringLeitura(QString());
            }
        }
        // Tested after the reading, so even a zero limit gets one pass, and data that arrives
        // during the last wait is still read.
        const qint64 restante = qint64(vLimite) - relogio.elapsed();
        if (restante <= 0)
            break;
        if (Fonte.AguardarMudanca)
            Fonte.AguardarMudanca(vista, QDeadlineTimer(restante));
        else
            QThread::msleep(ulong(restante));
    }

    QString mensagem = Mensagem;
    if (!leitura.isEmpty()) {
        double quilos = 0;
        // Reads the text back under the same format settings: 12.345 kilograms become "12345g". If
        // that fails, the cleared reading takes the same error path as a silent scale.
        if (TextoParaNumero(leitura, quilos))
            // The message's weight field is whole grams in digits.
            mensagem += QString::number(std::llround(quilos * 1000)) + u'g';
        else
            leitura.clear();
    }
    // Only the failure is written; vERRO keeps its earlier content after a successful weighing.
    if (leitura.isEmpty())
        Campos.vERRO = QStringLiteral("ERROR_0002: Não leitura de peso na balança");
    Campos.pesagemAtiva = false;
    return mensagem;
}
