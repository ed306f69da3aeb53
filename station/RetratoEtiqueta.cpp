/*
 * Shows one checked label as a picture above a line of text. Mostrar keeps the image at full size,
 * and ajustarImagem makes each scaled copy from it, both for a new label and on a resize, so
 * repeated resizing does not blur it.
 */
#include "RetratoEtiqueta.h"

#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

RetratoEtiqueta::RetratoEtiqueta(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("retratoEtiqueta"));
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    // Narrow enough that the grid keeps most of a 1280-px window.
    setFixedWidth(300);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    m_imagemRotulo = new QLabel(tr("Nenhuma etiqueta impressa ainda"), this);
    m_imagemRotulo->setAlignment(Qt::AlignCenter);
    m_imagemRotulo->setWordWrap(true);
    // A QLabel's size hint follows its pixmap. With Ignored, a large picture cannot push the
    // layout wider or stop the window from shrinking.
    m_imagemRotulo->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    m_situacao = new QLabel(this);
    m_situacao->setObjectName(QStringLiteral("situacaoEtiqueta"));
    m_situacao->setWordWrap(true);
    layout->addWidget(m_imagemRotulo, 1);
    layout->addWidget(m_situacao);
}

void RetratoEtiqueta::Mostrar(const EtiquetaConferida& etiqueta)
{
    m_imagem = etiqueta.imagem;
    QString resultado;
    switch (etiqueta.resultado) {
    case ResultadoConferencia::Confere: resultado = tr("código de barras confere"); break;
    case ResultadoConferencia::NaoConfere: resultado = tr("código de barras NÃO confere"); break;
    case ResultadoConferencia::SemCodigo: resultado = tr("sem código de barras"); break;
    }
    m_situacao->setText(tr("Caixa %1: %2").arg(etiqueta.numeroCaixa, resultado));
    // The empty style sheet removes the red left by an earlier mismatch.
    m_situacao->setStyleSheet(etiqueta.resultado == ResultadoConferencia::NaoConfere
                                  ? QStringLiteral("QLabel { color: white; background: #cc0000; font-weight: bold; }")
                                  : QString());
    ajustarImagem();
}

QString RetratoEtiqueta::Situacao() const
{
    return m_situacao->text();
}

void RetratoEtiqueta::resizeEvent(QResizeEvent* evento)
{
    QFrame::resizeEvent(evento);
    ajustarImagem();
}

void RetratoEtiqueta::ajustarImagem()
{
    // Before the first label the placeholder text stays. A label without room yet is drawn by the
    // next resizeEvent.
    if (m_imagem.isNull() || !m_imagemRotulo->width() || !m_imagemRotulo->height())
        return;
    m_imagemRotulo->setPixmap(QPixmap::fromImage(
        m_imagem.scaled(m_imagemRotulo->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}
