#pragma once
#include <QPersistentModelIndex>

class QTableView;

// The operator's place in the station grid across a refresh. A view at its
// top whose current row, if it has one, is the newest follows the newest
// records: after the refresh the newest shows at the top and, when the
// newest row was current, the new newest is. Any other view keeps the
// record at its top there and its current record current, wherever new
// records go in, so the row the operator reads stays put.
class PosicaoGrade {
public:
    // Takes the view's place before the refresh.
    explicit PosicaoGrade(QTableView& grade);

    bool SegueNovos() const { return m_segue; }
    // Rows the view shows from its top (all it has when they fit; 0 hidden).
    int LinhasVisiveis() const;
    // Puts the view back after the refresh.
    void Restaurar();

private:
    QTableView& m_grade;
    bool m_segue = false;
    bool m_novaAtual = false;          // the newest row was the current one
    QPersistentModelIndex m_topo;      // the record at the view's top
};
