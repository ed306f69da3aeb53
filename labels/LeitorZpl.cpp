/*
 * Turns ZPL bytes into a DesenhoEtiqueta without painting anything. Interpretador::ler cuts the
 * text at ^ and ~ and hands each command to executar, which mostly records settings; an element is
 * made when fecharCampo runs, at ^FS, at ^XZ or at the end of a text left open. Settings such as
 * the default font, rotation and bar size stay for later fields, while novoCampo clears most of
 * what belongs to one field. The parameter helpers take a default and limits, so a missing or
 * damaged number does not stop the reading.
 */
#include "LeitorZpl.h"

#include <QList>
#include <algorithm>
#include <cctype>
#include <optional>

namespace {

// Far beyond any label; keeps damaged numbers from asking for huge drawings.
constexpr int kMaxPontos = 32000;

using Parametros = QList<QByteArray>;

// A number out of range is clamped, but the default is returned unclamped. Callers use this by
// passing default 0 with minimum 1: a result of 0 then means the parameter was not given.
int inteiro(const Parametros& p, qsizetype i, int padrao, int minimo = 0, int maximo = kMaxPontos)
{
    if (i >= p.size())
        return padrao;
    bool ok = false;
    const int valor = p.at(i).trimmed().toInt(&ok);
    return ok ? std::clamp(valor, minimo, maximo) : padrao;
}

double real(const Parametros& p, qsizetype i, double padrao, double minimo, double maximo)
{
    if (i >= p.size())
        return padrao;
    bool ok = false;
    const double valor = p.at(i).trimmed().toDouble(&ok);
    return ok ? std::clamp(valor, minimo, maximo) : padrao;
}

char letra(const Parametros& p, qsizetype i, char padrao)
{
    if (i >= p.size() || p.at(i).trimmed().isEmpty())
        return padrao;
    return char(std::toupper(static_cast<unsigned char>(p.at(i).trimmed().at(0))));
}

bool simNao(const Parametros& p, qsizetype i, bool padrao)
{
    const char c = letra(p, i, padrao ? 'Y' : 'N');
    // A letter other than Y or N counts as not given.
    return c == 'Y' ? true : c == 'N' ? false : padrao;
}

std::optional<Orientacao> orientacao(char c)
{
    switch (c) {
    case 'N': return Orientacao::Normal;
    case 'R': return Orientacao::Rotacionada;
    case 'I': return Orientacao::Invertida;
    case 'B': return Orientacao::Baixo;
    // No value lets the field fall back to the ^FW rotation when it is closed.
    default: return std::nullopt;
    }
}

// The base cell of the printer's fonts, height over width, so that a font
// asked at its base proportions draws at the condensed font's own.
double proporcaoFonte(char fonte)
{
    switch (fonte) {
    case 'A': return 5.0 / 9;
    case 'B': return 7.0 / 11;
    case 'D': return 10.0 / 18;
    case 'E': return 15.0 / 28;
    case 'F': return 13.0 / 26;
    case 'G': return 40.0 / 60;
    case 'H': return 13.0 / 21;
    default: return 1.0;   // the scalable font and fonts by name
    }
}

int alturaBaseFonte(char fonte)
{
    switch (fonte) {
    case 'A': return 9;
    case 'B': return 11;
    case 'D': return 18;
    case 'E': return 28;
    case 'F': return 26;
    case 'G': return 60;
    case 'H': return 21;
    default: return 15;
    }
}

struct Fonte {
    char nome = 'A';
    int altura = 9;
    int largura = 5;
};

// CampoTexto's width for a font asked at `altura` x `largura`: the width the
// condensed font would have at the font's base proportions counts as its own.
int larguraTexto(const Fonte& f)
{
    // 0 tells CampoTexto to use the font's own width for the height.
    if (f.largura <= 0 || f.altura <= 0)
        return 0;
    // Font A at 9 by 5 gives 5 / (5 / 9) = 9, as wide as it is high; asked 10 wide, it gives 18.
    return int(double(f.largura) / proporcaoFonte(f.nome) + 0.5);
}

int hexa(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = char(std::toupper(static_cast<unsigned char>(c)));
    return c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

// ^FH escapes: the indicator and two hexadecimal digits stand for a byte.
QByteArray semEscapes(const QByteArray& dados, char indicador)
{
    QByteArray saida;
    saida.reserve(dados.size());
    for (qsizetype i = 0; i < dados.size(); ++i) {
        // An indicator without two hexadecimal digits after it stays as plain text; with indicator
        // _, "_41" becomes "A".
        if (dados.at(i) == indicador && i + 2 < dados.size() && hexa(dados.at(i + 1)) >= 0
            && hexa(dados.at(i + 2)) >= 0) {
            saida += char(hexa(dados.at(i + 1)) * 16 + hexa(dados.at(i + 2)));
            i += 2;
        } else {
            saida += dados.at(i);
        }
    }
    return saida;
}

// Code 128 data in its default mode: ">" and a character choose a subset or
// a function, ">>" is a ">" itself; the data read back carries neither.
QString semInvocacoes(const QString& dados)
{
    QString saida;
    for (qsizetype i = 0; i < dados.size(); ++i) {
        // ">:AB>>1" becomes "AB>1"; a single ">" at the very end is kept.
        if (dados.at(i) == u'>' && i + 1 < dados.size()) {
            if (dados.at(i + 1) == u'>')
                saida += u'>';
            ++i;
        } else {
            saida += dados.at(i);
        }
    }
    return saida;
}

// QR data starts with its error correction and input mode: "QA," then the
// data, or "QM," and a mode character (a byte count of four digits after B).
QString dadosQr(const QString& dados, int& correcao)
{
    // Without the comma in third place there is no prefix: the data stays whole and the correction
    // keeps the caller's value.
    if (dados.size() < 3 || dados.at(2) != u',')
        return dados;
    switch (dados.at(0).toUpper().toLatin1()) {
    case 'L': correcao = 1; break;
    case 'M': correcao = 2; break;
    case 'Q': correcao = 3; break;
    case 'H': correcao = 4; break;
    default: break;
    }
    QString resto = dados.mid(3);
    if (dados.at(1).toUpper() == u'M' && !resto.isEmpty()) {
        const QChar modo = resto.at(0).toUpper();
        // Five characters are the B and its four digits: "QM,B0005Hello" leaves "Hello".
        resto = resto.mid(modo == u'B' ? 5 : 1);
    }
    return resto;
}

// Serves one text only: ler moves the drawing out at its end, and the settings gathered on the way
// are not reset.
class Interpretador {
public:
    DesenhoEtiqueta ler(const QByteArray& texto)
    {
        qsizetype i = 0;
        // Whatever comes before the first command is skipped.
        while (i < texto.size() && texto.at(i) != '^' && texto.at(i) != '~')
            ++i;
        while (i < texto.size() && !m_fim) {
            const qsizetype inicio = i + 1;
            qsizetype fim = inicio;
            while (fim < texto.size() && texto.at(fim) != '^' && texto.at(fim) != '~')
                ++fim;
            const QByteArray comando = texto.mid(inicio, fim - inicio);
            if (!comando.isEmpty())
                executar(comando);
            i = fim;
        }
        // A text that ends without ^XZ still yields its last field.
        if (m_dentro)
            fecharCampo();
        return std::move(m_desenho);
    }

private:
    void executar(QByteArray comando)
    {
        // Line breaks between commands end up at the tail of the command before them, so they are
        // removed here, from field data too.
        comando.replace('\r', QByteArray()).replace('\n', QByteArray());
        if (comando.isEmpty())
            return;
        // ^A takes its font's name in place of a second letter.
        const qsizetype tamanhoCodigo = std::toupper(static_cast<unsigned char>(comando.at(0))) == 'A' ? 1 : 2;
        const QByteArray codigo = comando.left(tamanhoCodigo).toUpper();
        const QByteArray resto = comando.mid(tamanhoCodigo);
        // The split serves the commands with parameters; ^FD uses `resto` instead, so commas in
        // its data survive.
        const Parametros p = resto.split(',');
        if (codigo == "XA") {
            m_dentro = true;
            novoCampo();
        } else if (codigo == "XZ") {
            fecharCampo();
            m_dentro = false;
            // A format that drew nothing, such as one with settings only, does not end the
            // reading, and its settings carry over to the next format.
            m_fim = !m_desenho.elementos.isEmpty();
        } else if (codigo == "LH") {
            m_inicio = QPoint(inteiro(p, 0, 0), inteiro(p, 1, 0));
        } else if (codigo == "PW") {
            // An unreadable value keeps the width given earlier.
            m_desenho.largura = inteiro(p, 0, m_desenho.largura, 2);
        } else if (codigo == "LL") {
            m_desenho.altura = inteiro(p, 0, m_desenho.altura, 1);
        } else if (codigo == "FO" || codigo == "FT") {
            m_origem = QPoint(inteiro(p, 0, 0), inteiro(p, 1, 0));
            m_pelaBase = codigo == "FT";
        } else if (codigo == "A") {
            // ^Afo,h,w: the font's name and orientation come unseparated.
            const QByteArray nome = p.value(0).left(1).toUpper();
            // For ^A0N,30,20 the first item is "0N": the name is 0, and the N left in its place is
            // read as the rotation. The split gives at least one item, so index 0 exists.
            Parametros resto2 = p;
            resto2[0] = p.value(0).mid(1);
            Fonte f;
            f.nome = nome.isEmpty() ? '0' : nome.at(0);
            // A size of 0 after these lines means not given. With a width alone, as in ^ABN,,14,
            // the height becomes 14 / (7 / 11) = 22.
            f.altura = inteiro(resto2, 1, 0, 1);
            f.largura = inteiro(resto2, 2, 0, 1);
            // Without a height: the default font's (^CF).
            if (f.altura == 0)
                f.altura = f.largura > 0 ? int(f.largura / proporcaoFonte(f.nome) + 0.5) : m_fontePadrao.altura;
            m_fonte = f;
            m_orientacaoCampo = orientacao(letra(resto2, 0, ' '));
        } else if (codigo == "CF") {
            // Unlike ^A, a ^CF with neither size takes the named font's base height, for example
            // 21 for H.
            Fonte f;
            f.nome = letra(p, 0, m_fontePadrao.nome);
            f.altura = inteiro(p, 1, 0, 1);
            f.largura = inteiro(p, 2, 0, 1);
            if (f.altura == 0)
                f.altura = f.largura > 0 ? int(f.largura / proporcaoFonte(f.nome) + 0.5) : alturaBaseFonte(f.nome);
            m_fontePadrao = f;
        } else if (codigo == "FW") {
            m_orientacaoPadrao = orientacao(letra(p, 0, 'N')).value_or(m_orientacaoPadrao);
        } else if (codigo == "FB") {
            // Only the block's shape is kept here; fecharCampo adds the text and the font.
            m_bloco.larguraBloco = inteiro(p, 0, 0);
            m_bloco.linhas = inteiro(p, 1, 1, 1, 9999);
            m_bloco.espacoLinhas = inteiro(p, 2, 0, -9999, 9999);
            const char j = letra(p, 3, 'L');
            m_bloco.justificacao = (j == 'C' || j == 'R' || j == 'J') ? j : 'L';
        } else if (codigo == "FH") {
            m_indicadorHexa = resto.isEmpty() ? '_' : resto.at(0);
        } else if (codigo == "FR") {
            m_reverso = true;
        } else if (codigo == "CI") {
            // The encoding is applied when a field closes, so it is the last ^CI before that point
            // that counts.
            m_utf8 = inteiro(p, 0, 0) == 28;
        } else if (codigo == "BY") {
            // Parameters left out keep their current values. A barcode command copies the module
            // and ratio when it is read, so ^BY must come before it.
            m_modulo = inteiro(p, 0, m_modulo, 1, 10);
            m_razao = real(p, 1, m_razao, 2.0, 3.0);
            m_alturaBarras = inteiro(p, 2, m_alturaBarras, 1);
        } else if (codigo == "BC" || codigo == "BE" || codigo == "B2" || codigo == "B3" || codigo == "BQ") {
            codigoDeBarras(codigo, p);
        } else if (codigo == "GB") {
            CampoCaixa c;
            c.espessura = inteiro(p, 2, 1, 1);
            c.largura = std::max(inteiro(p, 0, c.espessura, 1), c.espessura);
            c.altura = std::max(inteiro(p, 1, c.espessura, 1), c.espessura);
            c.branca = letra(p, 3, 'B') == 'W';
            c.arredondamento = inteiro(p, 4, 0, 0, 8);
            m_caixa = c;
        } else if (codigo == "FD" || codigo == "FV") {
            // Several ^FD in one field are joined.
            m_dados += resto;
            // Set even for empty data, so an empty ^FD still makes an element.
            m_temDados = true;
        } else if (codigo == "FS") {
            fecharCampo();
        } else if (codigo != "PQ" && codigo != "FX" && !m_desenho.ignorados.contains(QString::fromLatin1(codigo))) {
            // ^PQ and ^FX are passed over without being listed.
            m_desenho.ignorados << QString::fromLatin1(codigo);
        }
    }

    void codigoDeBarras(const QByteArray& codigo, const Parametros& p)
    {
        CampoCodigo c;
        c.modulo = m_modulo;
        c.razao = m_razao;
        // Replaces a rotation that an earlier ^A gave to the same field.
        m_orientacaoCampo = orientacao(letra(p, 0, ' '));
        if (codigo == "BQ") {
            c.simbologia = Simbologia::QrCode;
            // The QR module comes from the command itself, 2 when missing, and not from ^BY.
            c.modulo = inteiro(p, 2, 2, 1, 10);
            c.interpretacao = false;
        } else if (codigo == "B3") {
            c.simbologia = Simbologia::Code39;
            c.digitoVerificacao = simNao(p, 1, false);
            c.altura = inteiro(p, 2, m_alturaBarras, 1);
            c.interpretacao = simNao(p, 3, true);
            c.interpretacaoAcima = simNao(p, 4, false);
        } else {
            c.simbologia = codigo == "BC" ? Simbologia::Code128 : codigo == "BE" ? Simbologia::Ean13 : Simbologia::Intercalado2de5;
            c.altura = inteiro(p, 1, m_alturaBarras, 1);
            c.interpretacao = simNao(p, 2, true);
            c.interpretacaoAcima = simNao(p, 3, false);
            c.digitoVerificacao = codigo == "B2" && simNao(p, 4, false);
            // Only mode N has its ">" sequences removed in fecharCampo; in other modes the data is
            // kept as written.
            m_modoCode128 = codigo == "BC" ? letra(p, 5, 'N') : 'N';
        }
        m_codigo = c;
    }

    // The origin and m_pelaBase are left alone, so a field without ^FO or ^FT of its own uses the
    // previous ones.
    void novoCampo()
    {
        m_fonte.reset();
        m_orientacaoCampo.reset();
        m_bloco = CampoTexto{};
        m_indicadorHexa.reset();
        m_reverso = false;
        m_codigo.reset();
        m_caixa.reset();
        m_dados.clear();
        m_temDados = false;
    }

    QString textoDosDados() const
    {
        // Escapes are resolved on bytes, before decoding, so "_C3_A9" under UTF-8 becomes one
        // character. As the commands were cut earlier, "_5E" can also put a ^ into the data.
        const QByteArray bytes = m_indicadorHexa ? semEscapes(m_dados, *m_indicadorHexa) : m_dados;
        return m_utf8 ? QString::fromUtf8(bytes) : QString::fromLatin1(bytes);
    }

    void fecharCampo()
    {
        // Without a box or data, or outside a format, nothing is added, but the field's settings
        // are still cleared below.
        if (m_dentro && (m_caixa || m_temDados)) {
            ElementoEtiqueta e;
            // The label home is added at closing, so an ^LH between ^FO and ^FS also moves this
            // field.
            e.origem = m_inicio + m_origem;
            e.pelaBase = m_pelaBase;
            e.orientacao = m_orientacaoCampo.value_or(m_orientacaoPadrao);
            e.reverso = m_reverso;
            // A box wins over a barcode, and a barcode over text, when one field holds more than
            // one.
            if (m_caixa) {
                e.campo = *m_caixa;
            } else if (m_codigo) {
                CampoCodigo c = *m_codigo;
                c.dados = textoDosDados();
                if (c.simbologia == Simbologia::Code128 && m_modoCode128 == 'N')
                    c.dados = semInvocacoes(c.dados);
                else if (c.simbologia == Simbologia::QrCode)
                    c.dados = dadosQr(c.dados, c.correcaoQr);
                e.campo = c;
            } else {
                CampoTexto t = m_bloco;
                // Without an ^A of its own the field takes the ^CF font as it stands at closing.
                const Fonte f = m_fonte.value_or(m_fontePadrao);
                t.texto = textoDosDados();
                t.altura = f.altura;
                t.largura = larguraTexto(f);
                e.campo = t;
            }
            m_desenho.elementos << e;
        }
        novoCampo();
    }

    DesenhoEtiqueta m_desenho;
    bool m_dentro = false;
    bool m_fim = false;
    // Format-wide settings.
    QPoint m_inicio;
    Fonte m_fontePadrao;
    Orientacao m_orientacaoPadrao = Orientacao::Normal;
    bool m_utf8 = false;
    int m_modulo = 2;
    double m_razao = 3.0;
    int m_alturaBarras = 10;
    // The field being built.
    QPoint m_origem;
    bool m_pelaBase = false;
    std::optional<Fonte> m_fonte;
    std::optional<Orientacao> m_orientacaoCampo;
    CampoTexto m_bloco;
    std::optional<char> m_indicadorHexa;
    bool m_reverso = false;
    std::optional<CampoCodigo> m_codigo;
    char m_modoCode128 = 'N';
    std::optional<CampoCaixa> m_caixa;
    QByteArray m_dados;
    bool m_temDados = false;
};

} // namespace

bool EhZpl(const QByteArray& texto)
{
    return texto.contains("^XA") || texto.contains("^xa");
}

DesenhoEtiqueta LerZpl(const QByteArray& texto)
{
    // A new interpreter for each call, so no setting passes from one label to the next.
    return Interpretador().ler(texto);
}
