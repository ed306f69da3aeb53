#pragma once
#include <QString>

class QTextStream;

// --render-label IN OUT.png: draws a label file as the printer would print it,
// saves the picture and says what its barcodes read. 0 when saved; 7 when IN
// cannot be read, 8 when OUT cannot be written (with a message on `errors`).
int renderLabel(const QString& input, const QString& output, QTextStream& out, QTextStream& errors);
