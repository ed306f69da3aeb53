#pragma once
// What a label reads that stays the same while the label thread's
// connection lasts, read once per connection (platform::Query's kept rows)
// instead of once per label: the company of a line, the company the
// connection works for, a terminal's row of scale parameters. A label's
// layout and the terminal's printer resolution are kept the same way where
// they are read. Each start of a station's run reads them again (LerNovamente):
// a layout or printer changed while the station was stopped applies.
#include <QString>
#include <QVariant>

namespace leituras_etiqueta {

// CODIGO_EMPRESA of the line; invalid when the line has no row.
QVariant EmpresaDaLinha(const QVariant& idLinha);
// The company the connection works for (what its after-connect set).
QVariant EmpresaConectada(const QString& banco = QStringLiteral("Data_Base"));
// ID_PARAMETRO_BALANCA of the terminal; invalid when it has no row.
QVariant ParametrosDoTerminal(const QString& terminal);

// A run starts: the next labels read what is kept afresh.
void LerNovamente();

} // namespace leituras_etiqueta
