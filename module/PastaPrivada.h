#pragma once
#include <QString>

class QFile;

// Files of the station that no other user of the machine can reach: the
// temporary folder is shared, and a link planted there would send a write
// wherever its owner wants.

// A folder only this user can enter, at `caminho`: made with mode 0700 when
// missing; an existing one must be a real folder (never a link, not even a
// dangling one) owned by this user, and loses any rights of group and
// others. False, with the reason in the log, when it is refused.
bool GarantirPastaPrivada(const QString& caminho);

// Creates `base + extensao` as a new file readable by this user only and
// opens it for writing; when the name is taken (by anything, a link
// included) it tries `base_1 + extensao`, `base_2`, ... up to `base_99`.
// An existing file is never opened. False when no name could be created.
bool CriarArquivoNovo(QFile& arquivo, const QString& base, const QString& extensao);
