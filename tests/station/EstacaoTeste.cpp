#include "EstacaoTeste.h"

#include <QTest>

#include "ErroModulo.h"
#include "ModuleEntry.h"

EstacaoTeste::EstacaoTeste()
{
    m_tmpAnterior = qgetenv("TMPDIR");
    qputenv("TMPDIR", m_temp.path().toUtf8());
    m_banco = std::make_unique<BancoTeste>();
    modulo::CarregarModulo();
    m_banco->gravarParametrosHost({{QStringLiteral("LANGUAGE"), QStringLiteral("1")},
                                   {QStringLiteral("DEFAULT COMPANY"), QStringLiteral("1")}});
    modulo::DBSync(&m_banco->sessao());
    DefinirTratadorErro([this](const std::exception& erro) { erros << MensagemDoErro(erro); });
}

EstacaoTeste::~EstacaoTeste()
{
    fecharJanela();
    modulo::LibExit();
    m_banco.reset();
    qputenv("TMPDIR", m_tmpAnterior);
}

JanelaTeste& EstacaoTeste::abrirJanela()
{
    auto* janela = new JanelaTeste;
    m_janela = janela;
    janela->show();
    return *janela;
}

void EstacaoTeste::fecharJanela()
{
    if (!m_janela)
        return;
    m_janela->pararEstacao();
    m_janela->close();
    delete m_janela.data();
}

QStringList EstacaoTeste::logsSalvos() const
{
    QStringList caminhos;
    const QDir pasta(m_temp.path());
    for (const QString& nome : pasta.entryList({QStringLiteral("logEsteira*.doc")}, QDir::Files, QDir::Name))
        caminhos << pasta.filePath(nome);
    return caminhos;
}

int EstacaoTeste::contarRegistros(const QString& condicao)
{
    return m_banco->sql(QStringLiteral("SELECT COUNT(*) FROM KORVA_PCP.PRODUCAO_AUTOMATICA WHERE ") + condicao)
        .value(0)
        .value(0)
        .toInt();
}

bool EstacaoTeste::execucoesLiberadas() const
{
    if (!m_janela)
        return true;
    for (const auto& execucao : m_janela->criadas)
        if (execucao)
            return false;
    return m_janela->ExecucoesVivas() == 0;
}
