#pragma once
#include <QByteArray>

#include "TEtiqueta.h"

// A label request as text (compact JSON), so that it can wait in the
// database for its printer and be printed after a restart exactly as it
// would have been printed at once. Only the values travel: references to a
// requesting window's controls and queries are left out (they mean nothing
// in another process). Values equal to a new request's are left out too.
// A QVariant keeps its kind: unassigned (absent), null, or a value of its
// type.
QByteArray PedidoParaTexto(const TEtiqueta& etiqueta);
// The request the text holds; throws std::runtime_error for a text that is
// not one.
TEtiqueta PedidoDoTexto(const QByteArray& texto);
