#include "U_ProducaoAutomatizada.h"

// The error label goes through the label generator, which is not part of the
// station yet: no label is printed, and the caller is told so.
bool TF_ProducaoAutomatizada::ImpressaoErro(int /*qtdEtiquetas*/, const QString& /*numeroCaixa*/,
                                            double /*idIdioma*/)
{
    return false;
}
