/*
 * Presents an error's text in a modal window, or handles it as an accounting inconsistency when
 * the text says so. Translate is the entry: it takes the raw text, lets m_emUso turn away errors
 * that arrive meanwhile, and chooses between TraduzirMensagem and ProcessarContabilizacao. The
 * first asks the database for a readable text and hands it to Mostrar, which waits until the
 * window is closed. A standard exception from either path comes back to Translate, which shows the
 * raw text without another query. The two small guard classes undo their change on every way out.
 */
#include "U_Erro.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDebug>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStringList>
#include <QToolButton>

#include <memory>

#include "ErroModulo.h"
#include "Query.h"
#include "U_ProcessarContabilizacaoInconsistencia.h"

TF_Erro* F_Erro = nullptr;

namespace {

// The window's pictures: a light frame as background and a warning sign.
QPixmap fundo(QSize tamanho)
{
    QPixmap imagem(tamanho);
    imagem.fill(Qt::white);
    QPainter pintor(&imagem);
    pintor.setPen(QPen(QColor(0, 0, 128), 2));
    // The pen is 2 pixels wide and centred on the line, so the rectangle starts 1 pixel in and is
    // 2 smaller; at the very edge half of the line would be cut off.
    pintor.drawRect(QRect(QPoint(1, 1), tamanho - QSize(2, 2)));
    return imagem;
}

QPixmap icone(QSize tamanho)
{
    QPixmap imagem(tamanho);
    imagem.fill(Qt::transparent);
    QPainter pintor(&imagem);
    pintor.setRenderHint(QPainter::Antialiasing);
    pintor.setBrush(QColor(255, 204, 0));
    pintor.setPen(QPen(Qt::black, 2));
    // For the 53 by 57 label the tip is at (26.5, 3) and the base runs from x 3 to x 50 at y 51,
    // which leaves room for the outline.
    const QPolygonF triangulo{QPointF(tamanho.width() / 2.0, 3), QPointF(tamanho.width() - 3, tamanho.height() - 6),
                              QPointF(3, tamanho.height() - 6)};
    pintor.drawPolygon(triangulo);
    QFont fonte = pintor.font();
    fonte.setBold(true);
    fonte.setPixelSize(tamanho.height() / 2);
    pintor.setFont(fonte);
    // The area starts 8 pixels lower, which moves the centred sign down into the wider part of the
    // triangle.
    pintor.drawText(QRect(QPoint(0, 8), tamanho - QSize(0, 8)), Qt::AlignCenter, QStringLiteral("!"));
    return imagem;
}

// Runs a one-line block on the module's database.
void executarBloco(const QString& bloco)
{
    platform::Query comando;
    comando.setSql(bloco);
    comando.execSql();
}

// Marks a handler as running for as long as it runs.
class EmUso {
public:
    // Holds a reference, so the flag must outlive the guard. It is cleared without regard to its
    // former value; a second guard on the same flag would release it too early.
    explicit EmUso(bool& marca) : m_marca(marca) { m_marca = true; }
    ~EmUso() { m_marca = false; }
    EmUso(const EmUso&) = delete;
    EmUso& operator=(const EmUso&) = delete;

private:
    bool& m_marca;
};

// Points a module-wide reference at a window for as long as it exists.
template <typename Janela>
class Referencia {
public:
    Referencia(Janela*& referencia, Janela* janela) : m_referencia(referencia) { m_referencia = janela; }
    // Nulls the reference but does not delete the window, which stays with its owner.
    ~Referencia() { m_referencia = nullptr; }
    Referencia(const Referencia&) = delete;
    Referencia& operator=(const Referencia&) = delete;

private:
    Janela*& m_referencia;
};

} // namespace

TF_Erro::TF_Erro(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("F_Erro"));
    setWindowTitle(tr("Mensagem"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setFixedSize(479, 208);
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    setAutoFillBackground(true);
    QPalette cores = palette();
    cores.setColor(QPalette::Window, Qt::white);
    setPalette(cores);

    // Created first, because later siblings are stacked above earlier ones; the background would
    // otherwise cover the sign and the button.
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(rect());
    Image1->setPixmap(fundo(size()));

    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(tr("&OK"));
    SpeedButton1->setAutoRaise(true);
    SpeedButton1->setGeometry(270, 169, 100, 25);
    SpeedButton1->setCursor(Qt::PointingHandCursor);
    SpeedButton1->setStyleSheet(QStringLiteral("QToolButton { color: navy; font-weight: bold; }"));
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { ProtegerEvento([this] { SpeedButton1Click(); }); });

    Image2 = new QLabel(this);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setGeometry(164, 14, 53, 57);
    Image2->setPixmap(icone(Image2->size()));

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Copiarinformaestcnicas1 = PopupMenu1->addAction(tr("Copiar informações técnicas"));
    Copiarinformaestcnicas1->setObjectName(QStringLiteral("Copiarinformaestcnicas1"));
    connect(Copiarinformaestcnicas1, &QAction::triggered, this,
            [this] { ProtegerEvento([this] { Copiarinformaestcnicas1Click(); }); });
    Fechar1 = PopupMenu1->addAction(tr("Fechar"));
    Fechar1->setObjectName(QStringLiteral("Fechar1"));
    // Qt treats Return and the keypad's Enter as different keys, so both are listed.
    Fechar1->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    Fechar1->setShortcutContext(Qt::WindowShortcut);
    // The menu is only a popup; the shortcut needs the action on the window itself to work while
    // the menu is closed.
    addAction(Fechar1);
    connect(Fechar1, &QAction::triggered, this, [this] { ProtegerEvento([this] { SpeedButton1Click(); }); });

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setGeometry(159, 71, 305, 90);
    Memo1->setReadOnly(true);
    Memo1->setFrameShape(QFrame::NoFrame);
    Memo1->setStyleSheet(QStringLiteral("QPlainTextEdit { color: navy; background: transparent; }"));
    Memo1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Memo1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& ponto) { PopupMenu1->popup(Memo1->viewport()->mapToGlobal(ponto)); });
}

void TF_Erro::SpeedButton1Click()
{
    done(QDialog::Accepted);
}

void TF_Erro::Copiarinformaestcnicas1Click()
{
    const QStringList linhas{QStringLiteral("****** Mensagem Exibida ******"), Memo1->toPlainText(), QString(),
                             QStringLiteral("****** Mensagem Técnica ******"), sMensagemTecnica};
    // Copies the displayed text and the raw one, one below the other, so both can be pasted
    // together.
    QApplication::clipboard()->setText(linhas.join(u'\n') + u'\n');
}

void TF_Erro::Translate(const std::exception& error)
{
    const QString mensagem = MensagemDoErro(error);
    // exec in Mostrar runs an event loop of its own, so another handler can fail and arrive here
    // while the window is still open. Opening the same dialog again would replace its text and
    // nest a second exec.
    if (m_emUso) {
        // One error at a time: the one shown now is not replaced.
        qWarning().noquote() << "Erro durante a apresentação de outro erro:" << mensagem;
        return;
    }
    // Stays set through the translation, the open window and the fallback below, and is released
    // when Translate returns.
    const EmUso emUso(m_emUso);
    try {
        if (mensagem.contains(QLatin1String("CTB_ONLINE")))
            ProcessarContabilizacao();
        else
            TraduzirMensagem(mensagem);
    } catch (const std::exception& falha) {
        // Never back into Translate: the raw text, without the database.
        qWarning().noquote() << "Falha ao apresentar o erro:" << MensagemDoErro(falha) << "| erro:" << mensagem;
        sMensagemTecnica = mensagem;
        Mostrar(mensagem);
    }
}

void TF_Erro::TraduzirMensagem(const QString& mensagem)
{
    // Stored before the window opens, so the menu copies the raw text that belongs to the message
    // on screen.
    sMensagemTecnica = mensagem;
    QString traduzida;
    {
        // The inner block ends the query's life before Mostrar, so it does not stay open for as
        // long as the user leaves the message there.
        platform::Query consulta;
        consulta.setSql(QStringLiteral("select korva.pkg_erro.mensagem_erro(:1) mensagem from dual"));
        // The database's text parameter has a limit; the whole text stays the technical one.
        consulta.bind(QStringLiteral("1"), mensagem.left(kTamanhoMaximoTraducao));
        consulta.open();
        traduzida = consulta.fieldByName(QStringLiteral("mensagem")).asString();
    }
    // A null, empty or blank translation falls back to the raw text in full: of 2500 characters
    // 2000 are sent, but all 2500 are shown.
    Mostrar(traduzida.trimmed().isEmpty() ? mensagem : traduzida);
}

void TF_Erro::Mostrar(const QString& texto)
{
    // The one window is used for every message, so text, position and focus are set again each
    // time. exec returns only when it is closed.
    Memo1->setPlainText(texto);
    if (const QScreen* tela = screen())
        move(tela->availableGeometry().center() - rect().center());
    SpeedButton1->setFocus();
    exec();
}

// Runs in a fixed order: record the inconsistencies, show them, reset them, and only then pass on
// a failure of the middle step.
void TF_Erro::ProcessarContabilizacao()
{
    // The pieces are joined without line breaks; the leading blanks keep BEGIN apart from the name
    // that follows.
    executarBloco(QStringLiteral("BEGIN") + QStringLiteral("  KORVA_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia;")
                  + QStringLiteral("END;"));
    // The failure is held back here, because leaving at once would skip the reset below.
    std::exception_ptr falha;
    try {
        // Takes this window's parent and not this window, which is not on screen on this path.
        const auto janela = std::make_unique<TF_ProcessarContabilizacaoInconsistencia>(parentWidget());
        // Declared after janela and therefore destroyed before it: the module-wide pointer is null
        // again by the time the window is deleted.
        const Referencia referencia(F_ProcessarContabilizacaoInconsistencia, janela.get());
        janela->AbrirInconsistencias();
        // With nothing recorded no empty window appears, yet the reset still runs.
        if (!janela->Q_Inconsistencia.isEmpty())
            janela->exec();
    } catch (...) {
        falha = std::current_exception();
    }
    // Always, also after a failure above: the recorded inconsistencies are reset.
    executarBloco(QStringLiteral("BEGIN") + QStringLiteral("  KORVA_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia;")
                  + QStringLiteral("  DELETE KORVA_FIS.INCONSISTENCIA_CONTABILIZACAO;") + QStringLiteral("END;"));
    // By now the window is gone and the reset is done; the original exception goes to Translate,
    // which shows the raw text.
    if (falha)
        std::rethrow_exception(falha);
}
