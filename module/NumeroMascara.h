#pragma once
#include <QString>

// A number written through a number mask: each '0' is a digit always written,
// each '#' a digit written only when significant, other characters are copied.
// A value with more digits than the mask has places is written whole (after
// the mask's text when it has no places at all); an empty mask is "00000000". Unlike the database's TO_CHAR it never writes '#'
// for an overflow and leaves no room for a sign.
QString FormatarNumeroMascara(qint64 valor, const QString& mascara);
