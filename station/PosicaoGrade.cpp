/*
 * Remembers a table view's place before its rows change and restores it afterwards, so it must be
 * constructed before the refresh and Restaurar called after it.
 */
#include "PosicaoGrade.h"

#include <QScrollBar>
#include <QTableView>

PosicaoGrade::PosicaoGrade(QTableView& grade)
    : m_grade(grade)
{
    const QModelIndex atual = grade.currentIndex();
    m_novaAtual = atual.isValid() && atual.row() == 0;
    m_segue = grade.verticalScrollBar()->value() == 0 && (!atual.isValid() || m_novaAtual);
    // The persistent index moves with its record: row 5 becomes row 7 when two rows go in above
    // it.
    m_topo = grade.indexAt(QPoint(0, 0));
}

int PosicaoGrade::LinhasVisiveis() const
{
    const int altura = m_grade.viewport()->height();
    if (!m_grade.isVisible() || altura <= 0 || !m_grade.model())
        return 0;
    // rowAt answers -1 when the rows end above the viewport's bottom.
    const int ultima = m_grade.rowAt(altura - 1);
    return ultima < 0 ? m_grade.model()->rowCount() : ultima + 1;
}

void PosicaoGrade::Restaurar()
{
    QAbstractItemModel* modelo = m_grade.model();
    if (!modelo)
        return;
    if (m_segue) {
        m_grade.scrollToTop();
        if (m_novaAtual && modelo->rowCount() > 0)
            m_grade.setCurrentIndex(modelo->index(0, qMax(0, m_grade.currentIndex().column())));
        return;
    }
    if (m_topo.isValid()) {
        // The scroll range follows the rows that went in before it is used.
        m_grade.doItemsLayout();
        m_grade.scrollTo(m_topo, QAbstractItemView::PositionAtTop);
    }
}
