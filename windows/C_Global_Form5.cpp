/*
 * Builds the empty frame shared by the toolbar windows: a dialog with a fixed-height panel on top
 * and free space below. The widgets have Qt parents, so they are deleted with the dialog. Derived
 * constructors run after this one and can therefore add their buttons to ToolBar1 at once.
 */
#include "C_Global_Form5.h"

#include <QFrame>
#include <QToolBar>
#include <QVBoxLayout>

TF_Global_Form5::TF_Global_Form5(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("<Inserir um Título>"));
    resize(398, 210);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    Panel_ToolBar = new QFrame(this);
    Panel_ToolBar->setObjectName(QStringLiteral("Panel_ToolBar"));
    Panel_ToolBar->setFixedHeight(37);
    // The selector uses the object name set above, so the white background applies to this panel
    // and not to the frames inside it.
    Panel_ToolBar->setStyleSheet(QStringLiteral("QFrame#Panel_ToolBar { background: white; }"));
    auto* barra = new QVBoxLayout(Panel_ToolBar);
    barra->setContentsMargins(0, 0, 0, 0);
    barra->setSpacing(0);

    Panel_TopToolBar = new QFrame(Panel_ToolBar);
    Panel_TopToolBar->setObjectName(QStringLiteral("Panel_TopToolBar"));
    Panel_TopToolBar->setFixedHeight(2);
    barra->addWidget(Panel_TopToolBar);

    ToolBar1 = new QToolBar(Panel_ToolBar);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setIconSize(QSize(16, 16));
    auto* separador = new QFrame(ToolBar1);
    separador->setFixedWidth(1);
    ToolBar1->addWidget(separador);
    barra->addWidget(ToolBar1);

    Bevel_Panel = new QFrame(Panel_ToolBar);
    Bevel_Panel->setObjectName(QStringLiteral("Bevel_Panel"));
    Bevel_Panel->setFrameShape(QFrame::HLine);
    barra->addWidget(Bevel_Panel);

    layout->addWidget(Panel_ToolBar);
    // The stretch takes the remaining height and keeps the panel at the top edge.
    layout->addStretch(1);
}
