/*
 * Builds a strip of title labels with a value label under each, and rewrites the values from a
 * snapshot of the line's figures. A one-second timer drives Atualizar, which passes the snapshot
 * to Mostrar and the label-check counts to MostrarConferencia. Values are found by position, so
 * the enum Figura, the titles and m_valores must keep one order. The figures are held by reference
 * and must outlive the panel.
 */
#include "PainelFiguras.h"

#include <QDateTime>
#include <QGridLayout>
#include <QLabel>
#include <QLocale>
#include <QStringList>
#include <QTimer>

namespace {

// Refusal codes shown in the strip; the rest is in the tooltip.
constexpr int kCodigosVisiveis = 3;

QString semValor() { return QStringLiteral("–"); }

} // namespace

PainelFiguras::PainelFiguras(const FigurasLinha& figuras, QWidget* parent) : QFrame(parent), m_figuras(figuras)
{
    setObjectName(QStringLiteral("PainelFiguras"));
    setFrameShape(QFrame::StyledPanel);
    // The position here is both the grid column and the index in m_valores: "Sobrepeso" is the
    // seventh title, index 6, which is Excesso. A new figure needs its title and its enum entry at
    // the same place.
    const QStringList titulos{tr("Caixas/min (5 min)"), tr("Hoje"),         tr("Registradas"),
                              tr("Recusadas"),          tr("Recusas por código"), tr("Peso líquido médio"),
                              tr("Sobrepeso"),          tr("OP (produzido / a produzir)"), tr("Lote aberto"),
                              tr("Etiquetas erradas")};
    auto* grade = new QGridLayout(this);
    grade->setContentsMargins(6, 2, 6, 2);
    grade->setHorizontalSpacing(10);
    grade->setVerticalSpacing(0);
    QFont negrito = font();
    negrito.setBold(true);
    for (int i = 0; i < titulos.size(); ++i) {
        auto* titulo = new QLabel(titulos[i], this);
        auto* valor = new QLabel(semValor(), this);
        valor->setFont(negrito);
        valor->setTextInteractionFlags(Qt::TextSelectableByMouse);
        grade->addWidget(titulo, 0, i);
        grade->addWidget(valor, 1, i);
        m_titulos << titulo;
        m_valores << valor;
    }
    // The refusals by code take the room left over, and no more than that:
    // the tooltip lists them all.
    grade->setColumnStretch(RecusasPorCodigo, 1);
    // With the Ignored policy the text's own width no longer counts in the layout, so a long list
    // of codes cannot widen the window. The minimum width keeps the column from shrinking below
    // its title.
    m_valores[RecusasPorCodigo]->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_valores[RecusasPorCodigo]->setMinimumWidth(m_titulos[RecusasPorCodigo]->sizeHint().width());
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    m_timer = new QTimer(this);
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, &PainelFiguras::Atualizar);
    m_timer->start();
    // Filled directly, because Atualizar returns early while the panel is not yet visible.
    Mostrar(m_figuras.Instantaneo(QDateTime::currentDateTime()));
    MostrarConferencia(ConferenciaEtiquetas::instancia().contagem());
}

void PainelFiguras::Atualizar()
{
    // The timer keeps running while the panel is hidden, so the values catch up at the first tick
    // after it is shown.
    if (!isVisible())
        return;
    Mostrar(m_figuras.Instantaneo(QDateTime::currentDateTime()));
    MostrarConferencia(ConferenciaEtiquetas::instancia().contagem());
}

void PainelFiguras::MostrarConferencia(const ConferenciaEtiquetas::Contagem& c)
{
    const QLocale local;
    QLabel* valor = m_valores[EtiquetasErradas];
    valor->setText(local.toString(c.naoConferem));
    // The empty style sheet takes the red off again when the count is back at zero.
    valor->setStyleSheet(c.naoConferem ? QStringLiteral("QLabel { color: #cc0000; }") : QString());
    valor->setToolTip(tr("Etiquetas impressas desde a abertura da estação, conferidas pelo código de barras:\n"
                         "conferem: %1\nnão conferem: %2\nsem código de barras: %3\nnão conferidas (fila cheia): %4")
                          .arg(local.toString(c.conferem), local.toString(c.naoConferem), local.toString(c.semCodigo),
                               local.toString(c.puladas)));
}

void PainelFiguras::Mostrar(const FigurasInstantaneo& f)
{
    const QLocale local;
    const auto kg = [&local](double valor) { return local.toString(valor, 'f', 2) + QStringLiteral(" kg"); };
    m_valores[PorMinuto]->setText(local.toString(f.caixasPorMinuto, 'f', 1));
    m_valores[NoDia]->setText(local.toString(f.caixasNoDia));
    m_valores[Registradas]->setText(local.toString(f.registradas));
    m_valores[Recusadas]->setText(local.toString(f.recusadas));

    QStringList visiveis, todos;
    // Codes keep the snapshot's order, which therefore decides which ones reach the strip.
    for (const auto& [codigo, caixas] : f.recusasPorCodigo) {
        // "ERROR_0009" is shown as its number, to keep the strip short.
        const QString item = codigo.mid(codigo.startsWith(QLatin1String("ERROR_")) ? 6 : 0) + QStringLiteral(": ")
                             + local.toString(caixas);
        if (visiveis.size() < kCodigosVisiveis)
            visiveis << item;
        todos << codigo + QStringLiteral(": ") + local.toString(caixas);
    }
    // Five codes show three items and the ellipsis; exactly three show no ellipsis.
    if (todos.size() > visiveis.size())
        visiveis << QStringLiteral("…");
    m_valores[RecusasPorCodigo]->setText(visiveis.isEmpty() ? semValor() : visiveis.join(QStringLiteral("  ")));
    m_valores[RecusasPorCodigo]->setToolTip(todos.join(u'\n'));

    m_valores[PesoMedio]->setText(f.pesoMedioKg ? kg(*f.pesoMedioKg) : semValor());
    QString excesso = semValor();
    // Only the plus sign is added by hand, since a negative number brings its own minus. An excess
    // of 12.5 kg and 1.24 % reads "+12.50 kg (+1.2 %)", with the locale's decimal separator.
    if (f.excessoPercentual)
        excesso = (f.excessoKg > 0 ? QStringLiteral("+") : QString()) + kg(f.excessoKg) + QStringLiteral(" (")
                  + (f.excessoKg > 0 ? QStringLiteral("+") : QString()) + local.toString(*f.excessoPercentual, 'f', 1)
                  + QStringLiteral(" %)");
    m_valores[Excesso]->setText(excesso);

    QString ordem = semValor();
    if (f.ordem) {
        // Both amounts of an order share one unit: whole boxes, or kilograms without decimals.
        const auto quantidade = [&](double valor) {
            return f.ordem->emCaixas ? local.toString(qRound64(valor)) : local.toString(valor, 'f', 0);
        };
        ordem = QStringLiteral("%1: %2 / %3 %4")
                    .arg(f.ordem->ordem)
                    .arg(quantidade(f.ordem->produzido), quantidade(f.ordem->aProduzir),
                         f.ordem->emCaixas ? tr("cx") : QStringLiteral("kg"));
    }
    m_valores[Ordem]->setText(ordem);
    m_valores[Lote]->setText(f.lote ? local.toString(f.lote->sequencia) : semValor());
    // The tooltip is emptied when there is no lot, or the previous lot's id would stay on it.
    m_valores[Lote]->setToolTip(f.lote ? tr("Lote de separação %1").arg(f.lote->id) : QString());
}

QString PainelFiguras::Valor(int indice) const
{
    // value() gives a null pointer for an index out of range, so such an index answers an empty
    // string.
    return m_valores.value(indice) ? m_valores[indice]->text() : QString();
}
