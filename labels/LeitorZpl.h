#pragma once
#include <QByteArray>

#include "DesenhoEtiqueta.h"

// Reads a label's ZPL text, as the printer received it, into what it draws.

// True when the text holds a ZPL format (a "^XA").
bool EhZpl(const QByteArray& texto);

// The fields of the text's first format that draws something. Commands that
// draw nothing are skipped; a damaged parameter takes its default and a field
// left open at the end is closed, so any input gives what could be drawn.
DesenhoEtiqueta LerZpl(const QByteArray& texto);
