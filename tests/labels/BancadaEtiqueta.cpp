#include "BancadaEtiqueta.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMutexLocker>
#include <QPushButton>
#include <QTest>

#include "AvisoEtiquetas.h"
#include "ModuleEntry.h"
#include "U_GeraEtiquetaProducao.h"
#include "U_MensagemPadrao.h"

OperadorMensagens::OperadorMensagens()
{
    // Each failure as told, whether it opened the message or updated it.
    connect(&AvisoEtiquetas::instancia(), &AvisoEtiquetas::falhaInformada, this,
            [this](const QString& texto, int tamanhoFonte, bool som) {
                QMutexLocker trava(&m_trava);
                m_mensagens.append({texto.trimmed(), tamanhoFonte, som});
            });
    m_timer.setInterval(10);
    connect(&m_timer, &QTimer::timeout, this, &OperadorMensagens::verificar);
    m_timer.start();
}

// The first pass that sees a visible message starts the clock, and a later pass clicks OK once
// m_demora milliseconds have gone by. If the window disappears earlier, the clock is reset.
void OperadorMensagens::verificar()
{
    TF_MensagemPadrao* janela = AvisoEtiquetas::instancia().mensagemAberta();
    if (!janela || !janela->isVisible()) {
        m_aberta.invalidate();
        return;
    }
    if (!m_aberta.isValid())
        m_aberta.start();
    if (m_aberta.elapsed() < m_demora)
        return;
    // Reset before the click, so that the next message gets its full delay.
    m_aberta.invalidate();
    janela->btnOk->click();
}

QList<OperadorMensagens::Mensagem> OperadorMensagens::mensagens() const
{
    QMutexLocker trava(&m_trava);
    return m_mensagens;
}

QStringList OperadorMensagens::textos() const
{
    QStringList t;
    // mensagens() returns a copy made under the lock, so the loop runs without holding it.
    for (const Mensagem& m : mensagens())
        t << m.texto;
    return t;
}

void OperadorMensagens::limpar()
{
    QMutexLocker trava(&m_trava);
    m_mensagens.clear();
}

BancadaEtiqueta::BancadaEtiqueta()
{
    m_tmpAnterior = qgetenv("TMPDIR");
    qputenv("TMPDIR", m_temp.path().toUtf8());
    m_clienteAnterior = qgetenv("ClientName");
    qputenv("ClientName", "ESTACAO-DEMO");
    m_banco = std::make_unique<BancoTeste>();
    modulo::CarregarModulo();
    m_banco->gravarParametrosHost({{QStringLiteral("LANGUAGE"), QStringLiteral("1")},
                                   {QStringLiteral("DEFAULT COMPANY"), QStringLiteral("1")}});
    modulo::DBSync(&m_banco->sessao());
}

BancadaEtiqueta::~BancadaEtiqueta()
{
    // The module was handed the session of m_banco by DBSync(), so it is shut down before the
    // database is destroyed.
    modulo::LibExit();
    m_banco.reset();
    qputenv("ClientName", m_clienteAnterior);
    qputenv("TMPDIR", m_tmpAnterior);
}

// Dates are day numbers: 45386 - 45356 gives a validity of 30 days.
TEtiqueta BancadaEtiqueta::pedidoCaixa(const QString& porta, int copias, const QString& numeroCaixa) const
{
    TEtiqueta e;
    e.imprimeTesteira = true;
    e.portaImpressora = porta;
    e.qtdEtiquetas = copias;
    e.numeroCaixa = numeroCaixa;
    e.idLayoutImpressao = 101;
    e.idLinhaProducao = 4;
    e.codigoEmpresa = 1;
    e.codigoProduto = QStringLiteral("100101");
    e.sequencialProduto = 1001;
    e.pesoLiquido = 18.25;
    e.pesoBruto = 19.0;
    e.qtdPC = 4;
    e.dataProducao = 45356;   // 05/03/2024
    e.dataImpressa = 45356;
    e.dataValidade = 45386;   // 04/04/2024
    e.sequencialProdutoSimilar = ValorNulo();
    e.idCarcacaPesagem = ValorNulo();
    e.dataBaseName = QStringLiteral("data_base");
    return e;
}

// Waits up to 60 s with events being processed, and aborts the test program if the generator never
// finishes. `impressa` may be null when the caller needs only the label.
TEtiqueta BancadaEtiqueta::imprimir(const TEtiqueta& pedido, bool* impressa)
{
    const auto gerador = TGeraEtiquetaTesteira::CriarEtq(pedido, false);
    if (!QTest::qWaitFor([&] { return gerador->processoTerminado(); }, 60000))
        qFatal("label generator did not finish");
    // The failures it told were posted before it finished.
    QCoreApplication::sendPostedEvents();
    if (impressa)
        *impressa = gerador->ultimaEtiquetaImpressa();
    return gerador->etiquetaGerada();
}

// Returns an empty array for a file that cannot be opened, the same result as for an empty file.
QByteArray lerArquivo(const QString& caminho)
{
    QFile arquivo(caminho);
    return arquivo.open(QIODevice::ReadOnly) ? arquivo.readAll() : QByteArray();
}
