#pragma once
#include <QFrame>
#include <QImage>

#include "ConferenciaEtiquetas.h"

class QLabel;

// The last label as printed, beside the grid: its picture scaled to the room
// it has (framed in red by the check when its barcode does not read as its
// box's number) and a line saying which box it is and what the check found.
// Only the last picture is kept.
class RetratoEtiqueta : public QFrame {
    Q_OBJECT
public:
    explicit RetratoEtiqueta(QWidget* parent = nullptr);

    void Mostrar(const EtiquetaConferida& etiqueta);
    // What the line under the picture says (for the window's tests).
    QString Situacao() const;

protected:
    void resizeEvent(QResizeEvent* evento) override;

private:
    void ajustarImagem();

    QImage m_imagem;
    QLabel* m_imagemRotulo = nullptr;
    QLabel* m_situacao = nullptr;
};
