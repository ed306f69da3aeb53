#include "U_ProducaoAutomatizada.h"

#include <QCoreApplication>
#include <QDebug>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include "U_GeraEtiquetaProducao.h"
#include "U_KORVA.h"

namespace {

// The current row's column as text; empty when the query lacks the column.
QString campoAtual(const platform::Query& consulta, const QString& coluna)
{
    return consulta.hasField(coluna) ? consulta.fieldByName(coluna).asString() : QString();
}

// 100 ms of waiting; on the user-interface thread the events go on, as a
// generator may be waiting there for its message to be shown.
void aguardar100ms()
{
    auto* app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread()) {
        QEventLoop laco;
        QTimer::singleShot(100, &laco, &QEventLoop::quit);
        laco.exec();
    } else {
        QThread::msleep(100);
    }
}

// How long a box's cycle waits for its error label: a label held by an
// operator message at the printer must not hold the line.
constexpr qint64 kEsperaEtiquetaErroMs = 10000;

} // namespace

bool TF_ProducaoAutomatizada::ImpressaoErro(int qtdEtiquetas, const QString& numeroCaixa, double idIdioma)
{
    try {
        TEtiqueta etiqueta;
        etiqueta.imprimeTesteira = true;
        etiqueta.atualizaLoteAbate = 0;
        etiqueta.portaImpressora = campoAtual(Q_ParametrosProducao, QStringLiteral("PORTA_IMPRESSORA_1")).trimmed();
        etiqueta.idLayoutImpressao = Q_Empresa.hasField(QStringLiteral("ID_LAYOUT_PRE_ETQ_ERRO"))
                                         ? Q_Empresa.fieldByName(QStringLiteral("ID_LAYOUT_PRE_ETQ_ERRO")).asFloat()
                                         : 0.0;
        etiqueta.codigoEmpresa = EmpresaAtual();
        etiqueta.idIdioma = idIdioma == 0 ? 14.0 : idIdioma;
        etiqueta.qtdEtiquetas = qtdEtiquetas;
        etiqueta.usaSpoolImpressora = true;
        etiqueta.numeroCaixa = numeroCaixa;
        etiqueta.dataBaseName = QStringLiteral("data_base");
        etiqueta.nomeTerminal = NomeEstacaoJanela();
        etiqueta.idLayoutImpressaoSecundaria = 0;

        const auto gerador = TGeraEtiquetaTesteira::CriarEtq(etiqueta, false);
        QElapsedTimer espera;
        espera.start();
        while (!gerador->processoTerminado()) {
            if (espera.hasExpired(kEsperaEtiquetaErroMs)) {
                const QString aviso = QStringLiteral("Etiqueta de erro %1 não concluída em %2 s; o processo continua")
                                          .arg(numeroCaixa)
                                          .arg(kEsperaEtiquetaErroMs / 1000);
                qWarning().noquote() << aviso;
                Monitoragem(aviso);
                return false;
            }
            aguardar100ms();
        }
        return true;
    } catch (...) {
        return false;
    }
}
