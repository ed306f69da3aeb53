#pragma once
#include <QLabel>

// A one-line label that always shows its text from the start: when its room
// is short the end gives way to an ellipsis. It asks for little room, so a
// long text never widens its window.
class RotuloElidido : public QLabel {
    Q_OBJECT
public:
    explicit RotuloElidido(QWidget* parent = nullptr);

    // The text as drawn at the label's current width.
    QString TextoVisivel() const;

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};
