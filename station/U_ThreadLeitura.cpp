#include "U_ThreadLeitura.h"

#include "AnotacoesTsan.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QLineEdit>
#include <QSerialPort>
#include <QTcpServer>
#include <QTcpSocket>
#include <mutex>
#include <stdexcept>
#include <utility>

#include "Avisos.h"
#include "DeploymentSettings.h"
#include "SerialPacketSplitter.h"

#include "ErroModulo.h"
#include "ErrosLeitura.h"
#include "EtiquetasPendentes.h"
#include "PastaPrivada.h"
#include "RegistroProducao.h"
#include "RegistrosEstacao.h"
#include "U_KORVA.h"
#include "U_ProducaoAutomatizada.h"

namespace {

// A copy of one of the window's queries for a run: same database, same text.
std::unique_ptr<platform::Query> copia(const platform::Query& original)
{
    auto q = std::make_unique<platform::Query>(QStringLiteral("Data_Base"));
    q->setSql(original.sql());
    return q;
}

// A control character as a splitter's start or stop text; 0 (or a code no
// byte can carry) is none.
QByteArray caracterDeControle(qint32 codigo)
{
    return codigo > 0 && codigo <= 0xFF ? QByteArray(1, char(codigo)) : QByteArray();
}

// The address the controller server listens on: the deployment's, or every
// interface when it sets none (or none that reads as an address).
QHostAddress EnderecoDeEscuta()
{
    const QString texto = platform::deployment::controllerListenAddress();
    const QHostAddress endereco(texto);
    if (!texto.isEmpty() && endereco.isNull())
        qWarning().noquote() << "controller_listen_address não é um endereço:" << texto << "- escuta em todos";
    return endereco.isNull() ? QHostAddress(QHostAddress::Any) : endereco;
}

void avisarFalhaAbertura(const QString& erro)
{
    MostrarAdvertencia(QCoreApplication::translate("TThreadLeitura", "Não foi possível abrir a porta de comunicação \"") + erro);
}

} // namespace

TThreadLeitura::TThreadLeitura(TF_ProducaoAutomatizada& janela_, QLineEdit* edit)
    : componentes(janela_), janela(janela_), m_numero(janela_.NovaExecucao())
{
    setObjectName(QStringLiteral("ThreadLeitura%1").arg(m_numero));
    FRetorno.clear();
    FEdit = edit;

    // What the run reads of the window stays as it was at the start.
    janelaNoInicio.Q_Empresa = janela.Q_Empresa;
    janelaNoInicio.Q_Parametros = janela.Q_Parametros;
    janelaNoInicio.Q_Processo = janela.Q_Processo;
    janelaNoInicio.Q_ParametrosProducao = janela.Q_ParametrosProducao;
    janelaNoInicio.NomeEstacao = janela.NomeEstacaoJanela();

    const platform::Field imprime = janela.Q_Empresa.fieldByName(QStringLiteral("IMPRIME_ETIQUETA_ERRO"));
    vEsteira = janela.Q_Empresa.fieldByName(QStringLiteral("FORNECEDOR_ESTEIRA_AUTOMAT")).asString();
    bool numerico = false;
    const double valorImprime = imprime.value().toDouble(&numerico);
    if (imprime.isNull() || !numerico)
        throw std::runtime_error(
            QStringLiteral("Linha de produção sem indicação de impressão de etiqueta de erro (IMPRIME_ETIQUETA_ERRO): "
                           "o valor \"%1\" não é um número inteiro.")
                .arg(imprime.isNull() ? QStringLiteral("Null") : imprime.asString())
                .toStdString());
    vImprimiEtiquetaErro = qint32(valorImprime);

    CriarConsultasThread();

    if (vEsteira != QLatin1String("Mirel")) {
        // Runs still finishing let go of their ports and addresses first.
        janela.FecharPerifericosDasExecucoes();
        VerificarPerifericos();
        return;
    }
    PrepararOPC();
}

TThreadLeitura::~TThreadLeitura()
{
    // The window frees a run only after it has finished; this is the last guard.
    Terminate();
    wait();
    tsan::ThreadTerminada(this); // wait()'s hand-over happens inside Qt
}

qint32 TThreadLeitura::IdLinhaEscolhida() const
{
    return janelaNoInicio.Q_Empresa.fieldByName(QStringLiteral("ID_LINHA_PRODUCAO")).asInteger();
}

void TThreadLeitura::CriarConsultasThread()
{
    const auto& q = janela.consultasThread;
    consultas.Q_Balanca = copia(q.Q_Balanca);
    consultas.Q_ListaBalanca = copia(q.Q_ListaBalanca);
    consultas.Q_DetalhesProduto = copia(q.Q_DetalhesProduto);
    consultas.Q_OrdemProducao = copia(q.Q_OrdemProducao);
    consultas.Q_Prioridade_OP = copia(q.Q_Prioridade_OP);
    consultas.Q_OrdemProducaoDefault = copia(q.Q_OrdemProducaoDefault);
    consultas.Q_InsereLoteEntrada = copia(q.Q_InsereLoteEntrada);
    consultas.Q_Tara = copia(q.Q_Tara);
    consultas.Q_Aux = copia(q.Q_Aux);
    consultas.Q_InsereProducao_Automatica = copia(q.Q_InsereProducao_Automatica);
    consultas.Q_Layout_Ordem = copia(q.Q_Layout_Ordem);
    consultas.Q_Layout = copia(q.Q_Layout);
    consultas.Q_LinhaProducao = copia(q.Q_LinhaProducao);
    consultas.Q_ValidarEtiqueta = copia(q.Q_ValidarEtiqueta);
    consultas.Q_DestinoOP = copia(q.Q_DestinoOP);
    consultas.Q_LoteSeparacao = copia(q.Q_LoteSeparacao);
    consultas.Q_PreEtiquetaQtdAmostra = copia(q.Q_PreEtiquetaQtdAmostra);
    consultas.Q_InsereLoteSeparacao = copia(q.Q_InsereLoteSeparacao);
    consultas.Q_PreEtiqueta = copia(q.Q_PreEtiqueta);
    consultas.Q_AlteraPreEtiqueta = copia(q.Q_AlteraPreEtiqueta);
    consultas.Q_BuscaOPAtiva = copia(q.Q_BuscaOPAtiva);
}

void TThreadLeitura::VerificarPerifericos()
{
    const platform::Query& empresa = janelaNoInicio.Q_Empresa;
    platform::Query& linha = *consultas.Q_LinhaProducao;
    linha.close();
    linha.bind(QStringLiteral("id_linha_producao"), empresa.fieldByName(QStringLiteral("id_linha_producao")).asFloat());
    linha.open();
    vHabilitado_UE = janelaNoInicio.Q_Parametros.fieldByName(QStringLiteral("Habilitado_UE")).asInteger() == 1;

    // "TODAS" works as a client of the user's first Quelmark line, if any.
    const platform::Query& todasQuelmark = janela.Q_ValidaTodasLinhasQuelmark;
    const bool todas = empresa.fieldByName(QStringLiteral("descricao")).asString() == QLatin1String("TODAS")
                       && todasQuelmark.isOpen() && !todasQuelmark.isEmpty();
    if (todas)
        vEsteira = QStringLiteral("Quelmark");

    if (vEsteira == QLatin1String("Quelmark"))
        VerificarClienteQuelmark(todas ? todasQuelmark : linha);
    else if (vEsteira == QLatin1String("Veltrisca"))
        VerificarServidorVeltrisca();
    else
        VerificarLeitorEBalanca();
}

void TThreadLeitura::VerificarClienteQuelmark(const platform::Query& linha)
{
    QTcpSocket* socket = componentes.CriarSsClientAutomatizacao();
    if (socket->state() == QAbstractSocket::UnconnectedState) {
        socket->abort();
        QThread::msleep(250);
        const QString host = linha.fieldByName(QStringLiteral("host_automatizacao")).asString();
        const platform::Field porta = linha.fieldByName(QStringLiteral("port_automatizacao"));
        const qint32 numero = porta.asInteger();
        if (host.trimmed().isEmpty() || numero <= 0 || numero > 65535)
            avisarFalhaAbertura(QCoreApplication::translate("TThreadLeitura", "Endereço ou porta do controlador inválidos (%1:%2).")
                                    .arg(host, porta.isNull() ? QStringLiteral("Null") : porta.asString()));
        else
            ConectarSocket(socket, host, quint16(numero));
    }
    VerificaConexaoSocket(socket);
}

void TThreadLeitura::VerificarServidorVeltrisca()
{
    // The controller connects to the station: nothing to check here.
    QTcpServer* servidor = componentes.CriarSsServerAutomatizacao();
    if (servidor->isListening())
        return;
    FecharPortaPeriferico(servidor);
    QThread::msleep(250);
    const platform::Field porta = consultas.Q_LinhaProducao->fieldByName(QStringLiteral("port_automatizacao"));
    const qint32 numero = porta.asInteger();
    if (numero < 0 || numero > 65535)
        avisarFalhaAbertura(QCoreApplication::translate("TThreadLeitura", "Porta do controlador inválida (%1).").arg(porta.asString()));
    else if (!servidor->listen(EnderecoDeEscuta(), quint16(numero)))
        avisarFalhaAbertura(servidor->errorString());
}

void TThreadLeitura::VerificarLeitorEBalanca()
{
    componentes.CriarComPortLeitor();
    componentes.CriarDataPacketLeitor();

    const platform::Query& empresa = janelaNoInicio.Q_Empresa;
    const platform::Field codigoEmpresa = empresa.fieldByName(QStringLiteral("codigo_empresa"));
    platform::Query& balanca = *consultas.Q_Balanca;
    balanca.close();
    balanca.bind(QStringLiteral("NOME_ESTACAO"), janelaNoInicio.NomeEstacao);
    balanca.bind(QStringLiteral("CODIGO_EMPRESA"), codigoEmpresa.asFloat());
    balanca.open();
    if (balanca.isEmpty()) {
        MostrarDialogoAviso(QCoreApplication::translate("TThreadLeitura", "ATENÇÃO! Não existem balanças parametrizadas. Por favor verifique."));
        throw TExecucaoAbandonada();
    }

    componentes.CriarComPortBalanca();
    componentes.CriarDataPacketBalanca();
    componentes.CriarSsClientBalanca();
    objBalanca = TBalanca();

    parametrizado = true;
    parametroPeriferico =
        CarregaParametrizacaoPeriferico(codigoEmpresa.asInteger(), janelaNoInicio.NomeEstacao,
                                        balanca.fieldByName(QStringLiteral("ID_PARAMETRO_BALANCA_ITEM")).asInteger());
    if (parametroPeriferico.TerminalSemPortaSerial != 0) {
        MostrarDialogoAviso(QCoreApplication::translate("TThreadLeitura", "ATENÇÃO! Terminal sem porta serial configurada. Por favor verifique."));
        throw TExecucaoAbandonada();
    }

    CriaListaBalanca();
    SetarConfiguracaoLeitor();
    if (parametroPeriferico.TipoRotinaBalanca == QLatin1String("G"))
        SetarConfiguracaoBalancaGenerica();
    pesagemAtiva = false;
    SetarConfiguracaoBalanca();
}

void TThreadLeitura::CriaListaBalanca()
{
    if (FListaDeBalanca)
        return;
    FListaDeBalanca.emplace();
    const qint32 empresa = janelaNoInicio.Q_Empresa.fieldByName(QStringLiteral("codigo_empresa")).asInteger();
    platform::Query& lista = *consultas.Q_ListaBalanca;
    lista.close();
    lista.bind(QStringLiteral("CODIGO_EMPRESA"), empresa);
    lista.bind(QStringLiteral("NOME_ESTACAO"), janelaNoInicio.NomeEstacao);
    lista.open();
    for (lista.first(); !lista.eof(); lista.next()) {
        const TParametrizacaoPeriferico item = CarregaParametrizacaoPeriferico(
            empresa, janelaNoInicio.NomeEstacao, lista.fieldByName(QStringLiteral("ID_PARAMETRO_BALANCA_ITEM")).asInteger());
        if (item.balancaComunicacao == QLatin1String("S"))
            FListaDeBalanca->append(componentes.CriarPortaLista());
        else if (item.balancaComunicacao == QLatin1String("I"))
            FListaDeBalanca->append(componentes.CriarSocketLista());
    }
}

void TThreadLeitura::SetarConfiguracaoLeitor()
{
    ConfigurarPortaLeitor(componentes.ComPortLeitor, componentes.DataPacketLeitor, parametroPeriferico);
}

void TThreadLeitura::SetarConfiguracaoBalancaGenerica()
{
    ConfigurarBalancaGenerica(objBalanca, parametroPeriferico);
}

QSerialPort* TThreadLeitura::PortaDaBalancaPadrao()
{
    // The default scale's INDICE numbers addresses (port, or IP and port)
    // while the list numbers ports and skips items that are neither serial
    // nor TCP: on a station mixing them the two can disagree.
    const platform::Query& balanca = *consultas.Q_Balanca;
    const platform::Field indice = balanca.fieldByName(QStringLiteral("INDICE"));
    const QString descricao = balanca.fieldByName(QStringLiteral("DESCRICAO_BALANCA")).asString();
    const qsizetype posicao = indice.isNull() ? -1 : indice.asInteger();
    const qsizetype tamanho = FListaDeBalanca ? FListaDeBalanca->size() : 0;
    if (posicao < 0 || posicao >= tamanho) {
        MostrarAdvertencia(QCoreApplication::translate("TThreadLeitura", "Configuração de balanças inconsistente: a balança padrão \"%1\" (índice %2) "
                                          "não está na lista de portas de balança da estação (%3 porta(s)).\r"
                                          "A balança não foi configurada. Por favor verifique a parametrização.")
                               .arg(descricao, indice.isNull() ? QCoreApplication::translate("TThreadLeitura", "Null") : indice.asString())
                               .arg(tamanho));
        return nullptr;
    }
    auto* porta = qobject_cast<QSerialPort*>(FListaDeBalanca->at(posicao).data());
    if (!porta) {
        MostrarAdvertencia(QCoreApplication::translate("TThreadLeitura", "Configuração de balanças inconsistente: a balança padrão \"%1\" é serial, "
                                          "mas a posição %2 da lista de portas de balança da estação não é uma porta "
                                          "serial.\rA balança não foi configurada. Por favor verifique a parametrização.")
                               .arg(descricao)
                               .arg(posicao));
        return nullptr;
    }
    return porta;
}

void TThreadLeitura::SetarConfiguracaoBalanca()
{
    const QString& comunicacao = parametroPeriferico.balancaComunicacao;
    if (comunicacao == QLatin1String("S")) {
        FecharPortaPeriferico(componentes.ssClientBalanca);
        QSerialPort* porta = PortaDaBalancaPadrao();
        if (!porta)
            return;
        componentes.ComPortBalanca = porta;
        platform::SerialPacketSplitter* dataPacket = componentes.DataPacketBalanca;
        dataPacket->attach(porta);
        dataPacket->setStartText(caracterDeControle(parametroPeriferico.CaracterInicio));
        dataPacket->setStopText(caracterDeControle(parametroPeriferico.CaracterFim));
        if (porta->isOpen())
            porta->close();
        ConfigurarPortaBalanca(porta, parametroPeriferico);
        parametroPeriferico.id_parametro_balanca_item =
            consultas.Q_Balanca->fieldByName(QStringLiteral("ID_PARAMETRO_BALANCA_ITEM")).asFloat();
        DetectarPortaBalanca(parametroPeriferico, *porta);
    } else if (comunicacao == QLatin1String("I")
               && componentes.ssClientBalanca->state() == QAbstractSocket::UnconnectedState) {
        FecharPortaPeriferico(componentes.ComPortBalanca);
        ConfigurarPortaBalanca(componentes.ssClientBalanca, parametroPeriferico);
        VerificaConexaoSocket(componentes.ssClientBalanca);
    }
}

void TThreadLeitura::PrepararOPC()
{
    QtdeTagLeitura = 31;
    try {
        m_bibliotecaOPC.Carregar(QCoreApplication::applicationDirPath());
        platform::Query& plc = janela.Q_ParametrosPLC;
        plc.close();
        plc.bind(QStringLiteral("codigo_empresa"),
                 janelaNoInicio.Q_Empresa.fieldByName(QStringLiteral("codigo_empresa")).asFloat());
        plc.bind(QStringLiteral("estacao"), janelaNoInicio.NomeEstacao);
        plc.open();
        TagServer = plc.fieldByName(QStringLiteral("PLC_TAG_SERVER")).asString();
        TagIdent = plc.fieldByName(QStringLiteral("PLC_TAG_IDENTIFICADOR")).asString();
        TagRead = plc.fieldByName(QStringLiteral("PLC_TAG_READ_ITEM1")).asString();
        TagWrite = plc.fieldByName(QStringLiteral("PLC_TAG_WRITE_ITEM1")).asString();
    } catch (const std::exception& erro) {
        qWarning().noquote() << MensagemDoErro(erro);
        ErroPartida(erros::ERROR_9994, IdLinhaEscolhida());
    }

    // Entry points the library did not resolve (or all, without the library)
    // stay null: the calls that need them fail like refused ones.
    opc = std::make_unique<TLeituraOPC>(m_bibliotecaOPC.Pontos());
    ConectarServidorOPC(TagServer);
    // A refused connection has no group: there is nothing to register.
    if (!opc->Conectado())
        return;
    try {
        for (const TItemOPC& item : ItensDaPartida({TagServer, TagIdent, TagRead, TagWrite}, QtdeTagLeitura))
            AdicionarItemOPC(item.tag, item.slot);
    } catch (const std::exception& erro) {
        qWarning().noquote() << MensagemDoErro(erro);
        ErroPartida(erros::ERROR_9993, IdLinhaEscolhida());
    }
}

void TThreadLeitura::ErroPartida(const QString& erro, qint32 idLinha)
{
    vERRO = erro;
    m_falhaPartida = true;
    janela.SinalizarErroThread(*this, false);
    registros::GravarRegistroPartida(*this, idLinha);
}

void TThreadLeitura::ConectarServidorOPC(const QString& servidor)
{
    if (vEsteira != QLatin1String("Mirel") || !opc)
        return;
    if (opc->ConectarServidorOPC(servidor) == TFalhaOPC::Nenhuma)
        return;
    vERRO = TextoFalhaOPC(TFalhaOPC::Servidor);
    MostrarAdvertencia(vERRO);
    janela.AjustarEstadoProcesso(0);
    m_falhaPartida = true;
    m_pararNaPartida = true;
    janela.SinalizarErroThread(*this, false);
}

void TThreadLeitura::AdicionarItemOPC(const QString& tag, qint16 slot)
{
    if (vEsteira != QLatin1String("Mirel") || !opc)
        return;
    if (opc->AdicionarItemOPC(tag, slot) == TFalhaOPC::Nenhuma)
        return;
    ErroPartida(TextoFalhaOPC(TFalhaOPC::Item), vLinhaProducao);
}

void TThreadLeitura::Terminate()
{
    m_terminar = true;
    requestInterruption();
    janela.quadroCaixas.Despertar();
}

void TThreadLeitura::ZeraVariaveisThread()
{
    etiquetaDoCiclo.reset();
    m_relogioCaixa.reset();
    janela.vRetornoComPortLeitor.Limpar();
    janela.vRetornoComPortBalanca.Limpar();
    vERRO.clear();
    FCodigoProduto.clear();
    FNumeroCaixa.clear();
    FTemperatura.clear();
    FTipoLinha.clear();
    FPecas.clear();
    FPeso.clear();
    FPesoUN.clear();
    FSequencialProduto.clear();
    FRetorno.clear();
    numero_op.clear();
    layout_padrao = true;
    data_producao = QVariant();
    data_Validade = QVariant();
    data_abate = QVariant();
    vIdLoteEntrada = 0;
    idRegistroErro = 0;
    vPesoPadraoReal = 0;
    vIdProcesso = 0;
    linhaVerificadaNoCiclo = 0;
}

TConsultasAquisicao TThreadLeitura::ConsultasDaAquisicao()
{
    TConsultasAquisicao c = ConsultasAquisicao(*consultas.Q_Aux, *consultas.Q_LinhaProducao);
    c.LinhaProducao = [this, verificar = c.LinhaProducao](qint32 idLinha) {
        std::optional<TLinhaAtiva> linha = verificar(idLinha);
        linhaVerificadaNoCiclo = linha ? idLinha : 0;
        return linha;
    };
    return c;
}

void TThreadLeitura::AguardarCaixas(quint64 geracao, QDeadlineTimer prazo)
{
    janela.quadroCaixas.AguardarMudanca(geracao, prazo);
}

TEstadoAquisicao TThreadLeitura::EstadoAquisicao() const
{
    TEstadoAquisicao estado;
    estado.vControleValor = janela.vControleValor.Ler();
    estado.vLinhaProducao = vLinhaProducao;
    estado.vLimite = vLimite;
    estado.vImprimiEtiquetaErro = vImprimiEtiquetaErro;
    estado.vDTRAnterior = vDTRAnterior;
    return estado;
}

void TThreadLeitura::AplicarAquisicao(const TAquisicao& aquisicao)
{
    if (aquisicao.estado.vControleValor != janela.vControleValor.Ler())
        janela.vControleValor.Escrever(aquisicao.estado.vControleValor);
    vLinhaProducao = aquisicao.estado.vLinhaProducao;
    vLimite = aquisicao.estado.vLimite;
    vImprimiEtiquetaErro = aquisicao.estado.vImprimiEtiquetaErro;
    vDTRAnterior = aquisicao.estado.vDTRAnterior;
    vERRO = aquisicao.erro;
}

QString TThreadLeitura::GetValue()
{
    vERRO.clear();
    if (vEsteira == QLatin1String("Mirel"))
        return GetValueMirel();
    if (vEsteira == QLatin1String("Quelmark") || vEsteira == QLatin1String("Veltrisca"))
        return GetValueControlador();
    return GetValueLeitor();
}

QString TThreadLeitura::GetValueMirel()
{
    // How often an idle PLC is asked again; a stop wakes the wait at once.
    // Each ask is a round trip to the PLC: at 20 ms a waiting station used
    // about 0.7-1.1 % of a core; at 50 ms a box waits 25 ms longer on average
    // to be seen, little beside its 33 tag reads and its registration.
    constexpr int kIntervaloLeituraMs = 50;
    for (;;) {
        const quint64 geracao = janela.quadroCaixas.Geracao();
        if (Terminated())
            return {};
        // Without a connection there is nothing to read: wait for the stop.
        // Until the ready tag's queued writes are made, the identifier may
        // still show the box just taken.
        if (!opc || !opc->Conectado() || m_escritasPendentes.load() > 0) {
            AguardarCaixas(geracao, QDeadlineTimer(kIntervaloLeituraMs));
            continue;
        }
        // What the tags read, failed reads included, tells one failure from another.
        QString lidos;
        const TAquisicao r = AquisicaoMirel(
            [this, &lidos](qint16 slot) {
                const std::optional<QString> valor = opc->LerItemOPC(slot);
                lidos += valor ? *valor + u'\x1f' : QStringLiteral("\x1e");
                return valor;
            },
            [this](const QString& linha) { Log(linha); }, EstadoAquisicao());
        // A PLC that stays unreadable gives one error record, not one a
        // pass: a failed read is reported again only once the values read
        // change (a read that succeeds in between counts as a change).
        const bool falha = r.erro == erros::ERROR_9996 || r.erro == erros::ERROR_9997;
        // A stop lets go of the PLC before it ends the run: a read that failed
        // because of it is not the line's fault and is not recorded.
        if (falha && (Terminated() || !opc->Conectado()))
            continue;
        const QString assinatura = r.erro + u'\n' + lidos;
        const bool repetida = falha && m_falhaLeituraRelatada == assinatura;
        if (!falha)
            m_falhaLeituraRelatada.reset();
        if ((!r.mensagem.isEmpty() || !r.erro.isEmpty()) && !repetida) {
            if (falha)
                m_falhaLeituraRelatada = assinatura;
            AplicarAquisicao(r);
            return r.mensagem;
        }
        vDTRAnterior = r.estado.vDTRAnterior;
        AguardarCaixas(geracao, QDeadlineTimer(kIntervaloLeituraMs));
    }
}

QString TThreadLeitura::GetValueControlador()
{
    const bool quelmark = vEsteira == QLatin1String("Quelmark");
    TFilaTextos& fila = quelmark ? janela.vRetornossClientAutomatizacao : janela.vRetornossServerAutomatizacao;
    if (quelmark)
        Log(QStringLiteral("Quelmark"));
    std::optional<TTextoRecebido> recebido;
    for (;;) {
        const quint64 geracao = janela.quadroCaixas.Geracao();
        // Asked to stop: nothing is taken, and the last text taken stays.
        if (Terminated())
            return {};
        recebido = ProximoTextoControlador(fila);
        if (recebido)
            break;
        Log(QStringLiteral("Aguardando Valor"));
        AguardarCaixas(geracao);
    }
    // The text is taken before it is read: one that cannot be read ends the
    // run once, with the text in its record, and is not taken again.
    m_conexaoCaixa = recebido->conexao;
    janela.vControleValor.Escrever(recebido->texto);
    FRetorno = recebido->texto;
    const TAquisicao r = quelmark ? AquisicaoQuelmark(recebido->texto, EstadoAquisicao(),
                                                      ConsultasDaAquisicao())
                                  : AquisicaoVeltrisca(recebido->texto, EstadoAquisicao());
    AplicarAquisicao(r);
    return r.mensagem;
}

std::optional<TTextoRecebido> TThreadLeitura::ProximoTextoControlador(TFilaTextos& fila)
{
    while (std::optional<TTextoRecebido> recebido = fila.Retirar()) {
        recebido->texto = recebido->texto.trimmed();
        if (recebido->texto.isEmpty())
            continue;
        if (recebido->texto != janela.vControleValor.Ler())
            return recebido;
        // The text just taken, sent again: a controller that reconnected
        // without its reply gets the reply given; the box is not taken twice.
        if (vEsteira != QLatin1String("Veltrisca"))
            continue;
        if (const std::optional<QString> resposta = janela.vRespostaControleValor.Para(recebido->texto)) {
            Log(QStringLiteral("Texto repetido pelo controlador; resposta reenviada: ") + *resposta);
            EnviarResposta(recebido->conexao, *resposta);
        }
    }
    return std::nullopt;
}

void TThreadLeitura::RecuperarUltimoTexto()
{
    // Replies are kept for a "Veltrisca" controller only; the record of a
    // "Quelmark" box holds the rebuilt message, not the controller's text.
    if (vEsteira != QLatin1String("Veltrisca") || !janela.vControleValor.Ler().isEmpty())
        return;
    const qint32 linha = IdLinhaEscolhida();
    if (linha == 0)
        return;
    platform::Query& aux = *consultas.Q_Aux;
    try {
        aux.close();
        aux.clearBinds();
        aux.setSql(SqlUltimoRegistroLinha());
        aux.bind(QStringLiteral("id_linha_producao"), linha);
        aux.open();
        const std::optional<TUltimoTexto> ultimo =
            aux.isEmpty() ? std::nullopt
                          : UltimoTextoDoRegistro(aux.fieldByName(QStringLiteral("string_plc")).asString(),
                                                  aux.fieldByName(QStringLiteral("mensagem_erro")).asString());
        aux.close();
        const QString semDesfecho = std::exchange(janela.vTextoSemDesfecho, QString());
        if (!ultimo)
            return;
        janela.vControleValor.Escrever(ultimo->texto);
        if (ultimo->resposta)
            janela.vRespostaControleValor.Guardar(ultimo->texto, *ultimo->resposta);
        Log(QStringLiteral("Último texto do controlador retomado do registro: ") + ultimo->texto);
        // The box an earlier run of this window lost its database under had
        // its record committed before the connection went: it counts now.
        if (ultimo->texto == semDesfecho && ultimo->resposta) {
            qWarning().noquote() << "Caixa gravada antes da queda da conexão:" << ultimo->texto;
            janela.ContarCaixa();
        }
    } catch (const platform::DatabaseUnavailable&) {
        // Without it a text taken before could not be told from a new one
        // (a box registered twice): the run ends, and starts again.
        aux.close();
        throw;
    } catch (const std::exception& erro) {
        // Not knowing the last text is how a run started before: the run goes on.
        aux.close();
        const QString aviso = QStringLiteral("Último texto do controlador não lido: ") + MensagemDoErro(erro);
        qWarning().noquote() << aviso;
        Log(aviso);
    }
}

QString TThreadLeitura::GetValueLeitor()
{
    QString codigo;
    for (;;) {
        const quint64 geracao = janela.quadroCaixas.Geracao();
        if (Terminated()) {
            DescartarBuffers();
            return {};
        }
        codigo = janela.vRetornoComPortLeitor.Ler().trimmed();
        if (!codigo.isEmpty())
            break;
        AguardarCaixas(geracao);
    }
    const TAquisicao r =
        AquisicaoLeitor(codigo, EstadoAquisicao(), ConsultasAquisicao(*consultas.Q_Aux, *consultas.Q_LinhaProducao));
    AplicarAquisicao(r);
    QString mensagem = r.mensagem;
    if (r.pesar) {
        TCamposPesagem campos{objBalanca, pesagemAtiva, Peso_Gravar, vERRO};
        TFontePesagem fonte;
        fonte.PacoteSerial = [this] { return janela.vRetornoComPortBalanca.Ler(); };
        fonte.RetirarTextoTcp = [this] { return janela.vRetornossClientBalanca.Retirar(); };
        fonte.Geracao = [this] { return janela.quadroCaixas.Geracao(); };
        fonte.AguardarMudanca = [this](quint64 vista, QDeadlineTimer prazo) {
            return janela.quadroCaixas.AguardarMudanca(vista, prazo);
        };
        fonte.Sincronizar = [this] { Sincronizar(); };
        mensagem = PesarCaixa(campos, parametroPeriferico, fonte, vLimite, mensagem);
    }
    DescartarBuffers();
    return mensagem;
}

void TThreadLeitura::DescartarBuffers()
{
    // The run's ports live on the user-interface thread. The purge is waited
    // for: done later, it could discard the next box's code, read after the
    // next cycle began. A run asked to stop does not wait. The run outlives
    // the call (see FecharComponentes).
    auto feito = std::make_shared<std::atomic<bool>>(false);
    QMetaObject::invokeMethod(
        &janela,
        tsan::Entregue([this, feito] {
            for (const QPointer<QSerialPort>& porta : {componentes.ComPortLeitor, componentes.ComPortBalanca})
                if (porta && porta->isOpen())
                    porta->clear(QSerialPort::AllDirections);
            *feito = true;
            janela.quadroCaixas.Despertar();
        }),
        Qt::QueuedConnection);
    for (;;) {
        const quint64 geracao = janela.quadroCaixas.Geracao();
        if (*feito || Terminated())
            return;
        AguardarCaixas(geracao);
    }
}

void TThreadLeitura::Log(const QString& texto)
{
    janela.Monitoragem(texto);
}

void TThreadLeitura::run()
{
    const tsan::FimDaThreadAoTerminar fimDaThread(this);
    Execute();
}

void TThreadLeitura::Execute()
{
    // One run of the window in its cycle at a time (see vezDoCiclo).
    std::unique_lock vez(janela.vezDoCiclo);
    try {
        janela.LimparMonitoragem();
        Log(QStringLiteral("Inicio do Execute "));
        vDTRAnterior = QStringLiteral("0");
        Log(QStringLiteral("Passo DSR = 1 "));
        Aguardando();
        Log(QStringLiteral("Inicia While"));
        RecuperarUltimoTexto();
        registros::AlinharSequencias(*this);
        registros::RestaurarFiguras(*this);
        // Labels an earlier run or process left unprinted go first.
        etiquetasGuardadas = etiquetas_pendentes::Retomar(janelaNoInicio.NomeEstacao);
        while (!Terminated()) {
            Log(QStringLiteral("Inicia ZeraVariaveisThread"));
            ZeraVariaveisThread();
            bool caixa = false;
            try {
                FRetorno = GetValue();
                Log(QStringLiteral("Valor Retorno GetValue(PLC) Fora: ") + FRetorno);
                caixa = !FRetorno.isEmpty();
                if (caixa) {
                    Log(QStringLiteral("Passo DSR = 0 "));
                    Sincronizar();
                    if (vERRO.isEmpty())
                        ValidarCaixa();
                    // Lot separation and registration, one unit.
                    if (vERRO.isEmpty())
                        RegistrarProducao();
                }
            } catch (const TTextoIlegivel& ilegivel) {
                // Bad input from the line is the box's error, not the
                // run's: its record, its reply, and the next box.
                caixa = true;
                vERRO = erros::ERROR_9999 + QStringLiteral(": ") + QString::fromStdString(ilegivel.what());
                Log(QStringLiteral("Texto ilegível: ") + vERRO);
            }
            if (!vERRO.isEmpty())
                registros::GravarRegistroErroCiclo(*this);
            if (caixa)
                janela.ContarCaixa();
        }
    } catch (const platform::DatabaseUnavailable& erro) {
        qWarning().noquote() << "Execução da estação interrompida:" << MensagemDoErro(erro);
        // Whatever the box had come to, the database going away is why the run stopped.
        vERRO = erros::ERROR_9999 + QStringLiteral(": ") + MensagemDoErro(erro);
        TratarFalhaExecucao(true);
    } catch (const std::exception& erro) {
        qWarning().noquote() << "Execução da estação interrompida:" << MensagemDoErro(erro);
        // The record of a failure is never a plain row of the grid.
        if (vERRO.isEmpty())
            vERRO = erros::ERROR_9999 + QStringLiteral(": ") + MensagemDoErro(erro);
        TratarFalhaExecucao(false);
    } catch (...) {
        qWarning().noquote() << "Execução da estação interrompida por uma falha desconhecida";
        if (vERRO.isEmpty())
            vERRO = erros::ERROR_9999 + QStringLiteral(": falha desconhecida");
        TratarFalhaExecucao(false);
    }
    vez.unlock();

    pesagemAtiva = false;
    FecharComponentes();
    LiberarReferenciasThread();
    if (!Terminated())
        Terminate();
    SalvarLog();
}

void TThreadLeitura::TratarFalhaExecucao(bool bancoIndisponivel)
{
    janela.SinalizarErroThread(*this, janela.ReiniciaAutomaticamente(), vERRO);
    // With the database away no record of the failure is written, not even
    // once it is back: the box's own unit may have been committed without
    // its answer reaching here, and would then have two records.
    bool gravado = false;
    if (!bancoIndisponivel) {
        try {
            registros::GravarRegistroExcecao(*this);
            gravado = true;
        } catch (const std::exception& falha) {
            // Nothing may leave the thread: the record is lost and the log says so.
            qWarning().noquote() << "Registro da falha não gravado:" << MensagemDoErro(falha);
        }
    }
    // The failure is not answered. The text it ended is the box's as its
    // record says, the same as a new process reads it back: a controller
    // that sends it again gets the failure as an error reply; a text left
    // without any record is taken again, once the next run has read from
    // the line's latest record whether its box was registered after all.
    if (vEsteira == QLatin1String("Veltrisca") && !FRetorno.isEmpty() && FRetorno == janela.vControleValor.Ler()) {
        if (gravado) {
            janela.vRespostaControleValor.Guardar(FRetorno, RespostaVeltriscaErro(vERRO));
        } else {
            janela.vControleValor.Limpar();
            if (bancoIndisponivel)
                janela.vTextoSemDesfecho = FRetorno;
        }
    }
    ExecutaBotaoAtualizar();
}

void TThreadLeitura::FecharComponentes()
{
    // Ports and sockets live on the user-interface thread and close there.
    // The window frees this run only after its termination handler, which is
    // queued after this call, so `this` is still there when it runs; when the
    // window is gone first, the components went with it.
    QMetaObject::invokeMethod(
        &janela,
        tsan::Entregue([this] {
            componentes.Liberar();
            FListaDeBalanca.reset();
        }),
        Qt::QueuedConnection);
}

void TThreadLeitura::LiberarReferenciasThread()
{
    // The run's query copies go with their references, so none pile up.
    // The components are dropped on the user-interface thread (FecharComponentes).
    consultas = Consultas{};
}

void TThreadLeitura::SalvarLog()
{
    // A run that logged nothing (monitoring off) leaves no empty file behind.
    const QStringList linhas = janela.logMonitoramento.Linhas();
    if (linhas.isEmpty())
        return;
    // In the station's own folder and always a new file: the name is easy
    // to guess, and the shared temporary folder may hold a link in its place.
    const QString pasta = PastaPrivadaEstacao();
    if (pasta.isEmpty()) {
        qWarning().noquote() << "Log da esteira não gravado: a pasta da estação foi recusada";
        return;
    }
    QFile arquivo;
    if (!CriarArquivoNovo(arquivo,
                          pasta + QStringLiteral("logEsteira")
                              + QDateTime::currentDateTime().toString(QStringLiteral("ddMMyyyy_hhmmss")),
                          QStringLiteral(".doc"))) {
        qWarning().noquote() << "Log da esteira não gravado:" << arquivo.fileName() << arquivo.errorString();
        return;
    }
    for (const QString& linha : linhas)
        arquivo.write(linha.toUtf8() + '\n');
}

void TThreadLeitura::EscreverProntoQueued(const QString& valor)
{
    ++m_escritasPendentes;
    // The run outlives its queued calls (see FecharComponentes).
    QMetaObject::invokeMethod(
        &janela,
        tsan::Entregue([this, valor] {
            if (opc && opc->Conectado())
                opc->EscreverItemOPC(kSlotEscrita, valor);
            --m_escritasPendentes;
            janela.quadroCaixas.Despertar();
        }),
        Qt::QueuedConnection);
}

void TThreadLeitura::MostrarProgressoQueued(QString texto)
{
    const QPointer<QLineEdit> edit = FEdit;
    // Moved, not shared: this thread keeps no reference to the text's characters.
    QMetaObject::invokeMethod(
        &janela,
        tsan::Entregue([edit, texto = std::move(texto)] {
            if (edit)
                edit->setText(texto);
        }),
        Qt::QueuedConnection);
}

void TThreadLeitura::Aguardando()
{
    if (vEsteira == QLatin1String("Mirel"))
        EscreverProntoQueued(QStringLiteral("1"));
    else
        MostrarProgressoQueued(vEsteira == QLatin1String("Quelmark")
                                   ? QCoreApplication::translate("TThreadLeitura", "ERP Disponível - Aguardando Retorno Server Quelmark...")
                                   : QCoreApplication::translate("TThreadLeitura", "ERP Disponível - Aguardando..."));
}

void TThreadLeitura::Sincronizar()
{
    if (vEsteira == QLatin1String("Mirel"))
        EscreverProntoQueued(QStringLiteral("0"));
    else
        MostrarProgressoQueued(vEsteira == QLatin1String("Quelmark") ? QCoreApplication::translate("TThreadLeitura", "Executando Processo...")
                                                                     : QCoreApplication::translate("TThreadLeitura", "Lendo Peso..."));
}

void TThreadLeitura::ResponderEsteira(const QString& resposta)
{
    janela.vRespostaControleValor.Guardar(janela.vControleValor.Ler(), resposta);
    EnviarResposta(m_conexaoCaixa, resposta);
}

void TThreadLeitura::EnviarResposta(quint64 conexao, const QString& resposta)
{
    // Moved, not shared: the bytes stay on the user-interface thread, which
    // writes them and frees them once the socket no longer needs them.
    QByteArray texto = CodificarRespostaVeltrisca(resposta);
    QMetaObject::invokeMethod(
        &janela,
        tsan::Entregue([j = &janela, conexao, texto = std::move(texto)] {
            // The socket's errors are not the cycle's. A connection gone is
            // not replaced by another one: a controller that reconnects sends
            // its text again and is answered then.
            if (!j->ResponderConexao(conexao, texto)) {
                const QString aviso = QStringLiteral("Resposta ao controlador não enviada: a conexão da caixa foi encerrada (")
                                      + QString::fromLatin1(texto) + u')';
                qWarning().noquote() << aviso;
                j->Monitoragem(aviso);
            }
        }),
        Qt::QueuedConnection);
}

void TThreadLeitura::ExecutaBotaoAtualizar()
{
    QMetaObject::invokeMethod(&janela,
                              tsan::Entregue([j = &janela] { ProtegerEvento([j] { j->AtualizarGradeAposCaixa(); }); }),
                              Qt::QueuedConnection);
}

void TThreadLeitura::DesconectarThread()
{
    if (vEsteira == QLatin1String("Mirel")) {
        // The PLC is told the station is no longer ready, then let go of.
        if (opc && opc->Conectado())
            opc->EscreverItemOPC(kSlotEscrita, QStringLiteral("0"));
        if (opc)
            opc->DesconectarThread();
        return;
    }
    pesagemAtiva = false;
    FecharPerifericos();
}

void TThreadLeitura::FecharPerifericos()
{
    componentes.Fechar();
}
