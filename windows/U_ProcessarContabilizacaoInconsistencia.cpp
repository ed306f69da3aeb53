/*
 * Lists the recorded accounting inconsistencies in a read-only grid and prints them as a report.
 * The constructor prepares the query, the grid and the company and period texts, but reads no
 * inconsistency; AbrirInconsistencias must be called to fill the grid. Relatorio takes its rows
 * from the grid's model instead of querying again, so the printout matches what was last loaded.
 * B_ImprimeClick builds that report afresh and sends it to the printer.
 */
#include "U_ProcessarContabilizacaoInconsistencia.h"

#include <QHeaderView>
#include <QMessageBox>
#include <QPrinter>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

#include "ErroModulo.h"
#include "FormatoData.h"
#include "ModeloConsulta.h"
#include "ReportDocument.h"
#include "U_KORVA.h"

// Null until a window is assigned, so code using it must check first.
TF_ProcessarContabilizacaoInconsistencia* F_ProcessarContabilizacaoInconsistencia = nullptr;

namespace {
// Stands in the report header until RelatorioBeforePrint puts in the real company and period.
const QString kSemValor = QStringLiteral("-");
}

TF_ProcessarContabilizacaoInconsistencia::TF_ProcessarContabilizacaoInconsistencia(QWidget* parent)
    : TF_Single_Form5(parent)
{
    setObjectName(QStringLiteral("F_ProcessarContabilizacaoInconsistencia"));
    setWindowTitle(tr("Inconsistências Contábeis"));
    resize(760, 420);

    // The grid shows the shortened description, while the report prints descricao_erro itself: a
    // text of 400 characters appears in the grid as its first 250, but goes whole into the report
    // row. The report also inherits this order by date and kind.
    Q_Inconsistencia.setSql(QStringLiteral("select i.*, substr(i.descricao_erro, 1, 250) descricao\n"
                                           "  from korva_fis.inconsistencia_contabilizacao i\n"
                                           " order by i.data, i.especie"));

    ToolBar1->addSeparator()->setObjectName(QStringLiteral("ToolButton1"));
    B_Imprime = new QToolButton(ToolBar1);
    B_Imprime->setObjectName(QStringLiteral("B_Imprime"));
    B_Imprime->setText(tr("&Imprime"));
    B_Imprime->setToolTip(tr("Imprimir o relatório"));
    B_Imprime->setAutoRaise(true);
    B_Imprime->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    B_Imprime->setFixedSize(65, 26);
    B_Imprime->setStyleSheet(QStringLiteral("QToolButton { color: navy; font-weight: bold; }"));
    ToolBar1->addWidget(B_Imprime);
    connect(B_Imprime, &QToolButton::clicked, this, [this] { ProtegerEvento([this] { B_ImprimeClick(); }); });

    DS_Inconsistencia = new ModeloConsulta(this);
    // The second name in each pair is the query field, so DESCRICAO is the shortened alias from
    // the select.
    DS_Inconsistencia->definirColunas({{tr("Empresa"), QStringLiteral("CODIGO_EMPRESA")},
                                       {tr("Data"), QStringLiteral("DATA")},
                                       {tr("Chave"), QStringLiteral("CHAVE")},
                                       {tr("Espécie"), QStringLiteral("ESPECIE")},
                                       {tr("Documento"), QStringLiteral("DOCUMENTO")},
                                       {tr("Descrição"), QStringLiteral("DESCRICAO")}});
    cxGrid1 = new QTableView(this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setModel(DS_Inconsistencia);
    cxGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxGrid1->horizontalHeader()->setStretchLastSection(true);
    cxGrid1->verticalHeader()->hide();
    // The grid takes the room the base window leaves empty under its toolbar.
    auto* caixa = qobject_cast<QBoxLayout*>(layout());
    // A trailing spacer would share the free height with the grid. takeAt hands over ownership,
    // hence the delete. In an empty layout itemAt(-1) gives null and the step is skipped.
    if (QLayoutItem* vazio = caixa->itemAt(caixa->count() - 1); vazio && vazio->spacerItem())
        delete caixa->takeAt(caixa->count() - 1);
    caixa->addWidget(cxGrid1, 1);

    // FormCreate: after the base window's own.
    sEmpresaContabil = NomeEmpresa(EmpresaAtual().toDouble());
    const QString data = DataParaTexto(DataHoraServidor().date());  // one reading of the server's clock
    // The period is a single day, with the same date at both ends. It is fixed when the window is
    // built and does not follow a change of day while it stays open.
    sPeriodoContabil = data + QStringLiteral(" a ") + data;
}

void TF_ProcessarContabilizacaoInconsistencia::FormShow()
{
    TF_Single_Form5::FormShow();
}

// Closing first makes open run the query again, so rows recorded since the last reading appear.
// The model is loaded only once the query is open.
void TF_ProcessarContabilizacaoInconsistencia::AbrirInconsistencias()
{
    Q_Inconsistencia.close();
    Q_Inconsistencia.open();
    DS_Inconsistencia->carregar(Q_Inconsistencia);
}

// Replaces both header lines together, so it must supply the same two entries, in the same order,
// as Relatorio.
void TF_ProcessarContabilizacaoInconsistencia::RelatorioBeforePrint(platform::report::Report& relatorio) const
{
    relatorio.header.lines = {tr("Empresa: ") + sEmpresaContabil,
                              tr("Período: ") + sPeriodoContabil};
}

platform::report::Report TF_ProcessarContabilizacaoInconsistencia::Relatorio()
{
    platform::report::Report relatorio;
    relatorio.pageSize = QPageSize(QPageSize::A4);
    relatorio.orientation = QPageLayout::Portrait;
    // Left, top, right and bottom: the bottom margin is three times the others.
    relatorio.marginsMm = QMarginsF(6.35, 6.35, 6.35, 19.05);
    relatorio.header.title = tr("Relação Inconsistências Contabilização");
    relatorio.header.lines = {tr("Empresa: ") + kSemValor, tr("Período: ") + kSemValor};
    // The order differs from the grid's and must match the field list in the loop below, because
    // cells are placed by position.
    relatorio.columns = {{tr("Empresa"), 0.7},  {tr("Espécie"), 0.6},
                         {tr("Data"), 0.9},     {tr("Chave"), 1.2},
                         {tr("Documento"), 1},  {tr("Descrição"), 3}};
    relatorio.footer.text = QStringLiteral("Brevanta - Sistemas Coperativos");
    relatorio.footer.printedFormat = tr("Emissão: %1");
    relatorio.footer.pageFormat = tr("Pag.: %1");

    // With no rows loaded, the report still has its header, columns and footer, but no bands.
    for (int linha = 0; linha < DS_Inconsistencia->rowCount(); ++linha) {
        platform::report::ReportRow banda;
        for (const char* campo : {"CODIGO_EMPRESA", "ESPECIE", "DATA", "CHAVE", "DOCUMENTO", "DESCRICAO_ERRO"})
            banda.append({VariantParaTexto(DS_Inconsistencia->valor(linha, QString::fromLatin1(campo)))});
        relatorio.rows.append(banda);
    }
    // The hook captures this window, so the returned report must not be printed after the window
    // is destroyed.
    relatorio.beforePrint = [this](platform::report::Report& r) { RelatorioBeforePrint(r); };
    return relatorio;
}

void TF_ProcessarContabilizacaoInconsistencia::B_ImprimeClick()
{
    platform::report::Report relatorio = Relatorio();
    // Declared outside the if so that the default printer lives until printing ends; a printer
    // given through impressora is used but not owned.
    std::unique_ptr<QPrinter> padrao;
    QPrinter* destino = impressora;
    if (!destino) {
        padrao = std::make_unique<QPrinter>(QPrinter::HighResolution);
        destino = padrao.get();
    }
    // The report is a local that outlasts this call, and its beforePrint hook is there to fill in
    // the header.
    if (!platform::report::print(relatorio, *destino))
        QMessageBox::warning(this, tr(".:: Advertência ::."),
                             tr("Não foi possível imprimir o relatório."));
}
