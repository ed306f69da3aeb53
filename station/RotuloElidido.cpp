/*
 * Paints a label's text cut at the right to the width available, leaving text() whole for its
 * readers.
 */
#include "RotuloElidido.h"

#include <QPainter>
#include <QStyle>

RotuloElidido::RotuloElidido(QWidget* parent) : QLabel(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QString RotuloElidido::TextoVisivel() const
{
    return fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width() - 2 * margin());
}

QSize RotuloElidido::minimumSizeHint() const
{
    // A few letters and the ellipsis.
    const QSize frame = size() - contentsRect().size();
    return {fontMetrics().horizontalAdvance(QStringLiteral("MMMM…")) + frame.width() + 2 * margin(),
            QLabel::minimumSizeHint().height()};
}

void RotuloElidido::paintEvent(QPaintEvent* event)
{
    // QFrame's painting is called instead of QLabel's, which would draw the full text under the
    // shortened one.
    QFrame::paintEvent(event);
    QPainter pintor(this);
    // The same margins as in TextoVisivel, so the text measured there fits here.
    const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    style()->drawItemText(&pintor, area, int(QStyle::visualAlignment(layoutDirection(), alignment())), palette(),
                          isEnabled(), TextoVisivel(), foregroundRole());
}
