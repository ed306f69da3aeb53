/*
 * Adds an exit command and Enter-key navigation to the plain toolbar window. The button and the
 * Esc shortcut end in the same close call. On each show the window installs itself as event filter
 * on its child widgets, so a key press reaches FormKeyPress before the focused control sees it.
 * Keys that FormKeyPress doesn't take go on along the normal Qt path.
 */
#include "C_Form5.h"

#include "ErroModulo.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>

TF_Single_Form5::TF_Single_Form5(QWidget* parent) : TF_Global_Form5(parent)
{
    setWindowFlags(Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowCloseButtonHint | Qt::WindowTitleHint);
    setSizeGripEnabled(true);

    B_Sair = new QToolButton(ToolBar1);
    B_Sair->setObjectName(QStringLiteral("B_Sair"));
    B_Sair->setText(tr("&Sair"));
    B_Sair->setToolTip(tr("Fechar a tela"));
    B_Sair->setAutoRaise(true);
    B_Sair->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    B_Sair->setFixedSize(65, 26);
    B_Sair->setStyleSheet(QStringLiteral("QToolButton { color: navy; font-weight: bold; }"));
    ToolBar1->addWidget(B_Sair);
    connect(B_Sair, &QToolButton::clicked, this, &TF_Single_Form5::B_SairClick);

    PopupMenu3 = new QMenu(this);
    PopupMenu3->setObjectName(QStringLiteral("PopupMenu3"));
    Sair1 = PopupMenu3->addAction(tr("&Sair"));
    Sair1->setObjectName(QStringLiteral("Sair1"));
    // The action is also added to the window itself, because a shortcut works only through a
    // widget that is part of the active window, not through a menu that is closed.
    Sair1->setShortcut(QKeySequence(Qt::Key_Escape));
    Sair1->setShortcutContext(Qt::WindowShortcut);
    addAction(Sair1);
    connect(Sair1, &QAction::triggered, this, &TF_Single_Form5::Sair1Click);

    // During construction this virtual call runs the version of this class, not an override in a
    // derived window.
    FormCreate();
}

void TF_Single_Form5::FormCreate()
{
    QCoreApplication::processEvents();
}

// The search is recursive, but it finds only the controls that exist at this moment; one created
// later gets the filter at the next show. Showing again does no harm, since Qt keeps a single
// entry for the same filter object.
void TF_Single_Form5::FormShow()
{
    // Keys are seen here before the controls get them.
    for (QWidget* filho : findChildren<QWidget*>())
        filho->installEventFilter(this);
}

void TF_Single_Form5::FormDestroy() {}

void TF_Single_Form5::showEvent(QShowEvent* event)
{
    TF_Global_Form5::showEvent(event);
    ProtegerEvento([this] { FormShow(); });
}

bool TF_Single_Form5::FormKeyPress(QWidget* foco, QKeyEvent* tecla)
{
    if (tecla->key() != Qt::Key_Return && tecla->key() != Qt::Key_Enter)
        return false;
    // Enter has to stay with multi-line editors, where it starts a new line.
    if (qobject_cast<QTextEdit*>(foco) || qobject_cast<QPlainTextEdit*>(foco))
        return false;
    if (auto* grade = qobject_cast<QAbstractItemView*>(foco)) {
        const QModelIndex atual = grade->currentIndex();
        const QAbstractItemModel* modelo = grade->model();
        // Without a current cell there is nowhere to move, yet the key still counts as handled.
        if (!modelo || !atual.isValid())
            return true;
        const int colunas = modelo->columnCount(atual.parent());
        // The move stays in the same row: with 3 columns, column 1 goes to 2, and column 2 wraps
        // to 0.
        const int proxima = atual.column() + 1 >= colunas ? 0 : atual.column() + 1;
        grade->setCurrentIndex(modelo->index(atual.row(), proxima, atual.parent()));
        return true;
    }
    focusNextChild();
    return true;
}

bool TF_Single_Form5::eventFilter(QObject* observado, QEvent* evento)
{
    if (evento->type() == QEvent::KeyPress) {
        auto* widget = qobject_cast<QWidget*>(observado);
        bool tratada = false;
        // An ignored key press travels from the control up to its parents, which carry this filter
        // too. The focus test keeps one key press from moving the focus more than once.
        if (widget && widget->hasFocus())
            ProtegerEvento([&] { tratada = FormKeyPress(widget, static_cast<QKeyEvent*>(evento)); });
        if (tratada)
            return true;
    }
    return TF_Global_Form5::eventFilter(observado, evento);
}

void TF_Single_Form5::keyPressEvent(QKeyEvent* evento)
{
    // Enter on the window itself must not press a default button.
    bool tratada = false;
    ProtegerEvento([&] { tratada = FormKeyPress(this, evento); });
    if (!tratada)
        TF_Global_Form5::keyPressEvent(evento);
}

void TF_Single_Form5::B_SairClick() { close(); }

// Going through the button means that Esc does nothing while the button is disabled.
void TF_Single_Form5::Sair1Click() { B_Sair->click(); }
