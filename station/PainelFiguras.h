#pragma once
#include <QFrame>
#include <QList>

#include "ConferenciaEtiquetas.h"
#include "FigurasLinha.h"

class QLabel;
class QTimer;

// The line's figures in one strip of the station window, read from the
// figures every second (boxes only update the figures, never the window).
class PainelFiguras : public QFrame {
    Q_OBJECT
public:
    explicit PainelFiguras(const FigurasLinha& figuras, QWidget* parent = nullptr);

    // Reads the figures now and shows them.
    void Atualizar();
    void Mostrar(const FigurasInstantaneo& f);
    // Printed labels whose barcode did not read as their box's number.
    void MostrarConferencia(const ConferenciaEtiquetas::Contagem& c);
    // The value shown in figure `indice` (in the order of Figura), for tests.
    QString Valor(int indice) const;

    enum Figura { PorMinuto, NoDia, Registradas, Recusadas, RecusasPorCodigo, PesoMedio, Excesso, Ordem, Lote, EtiquetasErradas };

private:
    const FigurasLinha& m_figuras;
    QList<QLabel*> m_titulos;
    QList<QLabel*> m_valores;
    QTimer* m_timer = nullptr;
};
