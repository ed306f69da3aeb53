#include "U_ThreadLeitura.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QLineEdit>
#include <QSerialPort>
#include <QTcpServer>
#include <QTcpSocket>
#include <stdexcept>

#include "Avisos.h"
#include "SerialPacketSplitter.h"

#include "DatabaseError.h"
#include "ErroModulo.h"
#include "ErrosLeitura.h"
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

void avisarFalhaAbertura(const QString& erro)
{
    MostrarAdvertencia(QStringLiteral("Não foi possível abrir a porta de comunicação \"") + erro);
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
            avisarFalhaAbertura(QStringLiteral("Endereço ou porta do controlador inválidos (%1:%2).")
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
        avisarFalhaAbertura(QStringLiteral("Porta do controlador inválida (%1).").arg(porta.asString()));
    else if (!servidor->listen(QHostAddress::Any, quint16(numero)))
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
        MostrarDialogoAviso(QStringLiteral("ATENÇÃO! Não existem balanças parametrizadas. Por favor verifique."));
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
        MostrarDialogoAviso(QStringLiteral("ATENÇÃO! Terminal sem porta serial configurada. Por favor verifique."));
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
        MostrarAdvertencia(QStringLiteral("Configuração de balanças inconsistente: a balança padrão \"%1\" (índice %2) "
                                          "não está na lista de portas de balança da estação (%3 porta(s)).\r"
                                          "A balança não foi configurada. Por favor verifique a parametrização.")
                               .arg(descricao, indice.isNull() ? QStringLiteral("Null") : indice.asString())
                               .arg(tamanho));
        return nullptr;
    }
    auto* porta = qobject_cast<QSerialPort*>(FListaDeBalanca->at(posicao).data());
    if (!porta) {
        MostrarAdvertencia(QStringLiteral("Configuração de balanças inconsistente: a balança padrão \"%1\" é serial, "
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
        ErroPartida(erros::ERROR_9994);
    }

    ConectarServidorOPC(TagServer);
    AdicionarItemOPC(TagWrite, 98);
    AdicionarItemOPC(TagIdent, 99);
    try {
        for (int indice = 0; indice <= QtdeTagLeitura; ++indice)
            AdicionarItemOPC(TagRead + u'[' + QString::number(indice) + u']', qint16(indice));
    } catch (const std::exception& erro) {
        qWarning().noquote() << MensagemDoErro(erro);
        ErroPartida(erros::ERROR_9993);
    }
}

void TThreadLeitura::ErroPartida(const QString& erro)
{
    vERRO = erro;
    m_falhaPartida = true;
    janela.SinalizarErroThread(*this, false);
    registros::GravarRegistroPartida(*this, IdLinhaEscolhida());
}

void TThreadLeitura::ConectarServidorOPC(const QString& /*servidor*/)
{
    // The OPC connection arrives with the controller link.
}

void TThreadLeitura::AdicionarItemOPC(const QString& /*tag*/, qint16 /*slot*/)
{
    // Item registration arrives with the controller link.
}

void TThreadLeitura::Terminate()
{
    m_terminar = true;
    requestInterruption();
    janela.quadroCaixas.Despertar();
}

void TThreadLeitura::ZeraVariaveisThread()
{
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
    vPesoPadraoReal = 0;
    vIdProcesso = 0;
}

QString TThreadLeitura::GetValue()
{
    // No box source yet: wait, without using the processor, until asked to stop.
    for (;;) {
        const quint64 geracao = janela.quadroCaixas.Geracao();
        if (Terminated())
            return {};
        janela.quadroCaixas.AguardarMudanca(geracao);
    }
}

void TThreadLeitura::Log(const QString& texto)
{
    janela.Monitoragem(texto);
}

void TThreadLeitura::run()
{
    Execute();
}

void TThreadLeitura::Execute()
{
    try {
        janela.LimparMonitoragem();
        Log(QStringLiteral("Inicio do Execute "));
        vDTRAnterior = QStringLiteral("0");
        Log(QStringLiteral("Passo DSR = 1 "));
        Aguardando();
        Log(QStringLiteral("Inicia While"));
        while (!Terminated()) {
            Log(QStringLiteral("Inicia ZeraVariaveisThread"));
            ZeraVariaveisThread();
            FRetorno = GetValue();
            Log(QStringLiteral("Valor Retorno GetValue(PLC) Fora: ") + FRetorno);
            const bool caixa = !FRetorno.isEmpty();
            if (caixa) {
                Log(QStringLiteral("Passo DSR = 0 "));
                Sincronizar();
                if (vERRO.isEmpty())
                    ValidarCaixa();
                if (vERRO.isEmpty())
                    SepararLote();
                if (vERRO.isEmpty())
                    RegistrarProducao();
            }
            if (!vERRO.isEmpty())
                registros::GravarRegistroErroCiclo(*this);
            if (caixa)
                janela.ContarCaixa();
        }
    } catch (const std::exception& erro) {
        qWarning().noquote() << "Execução da estação interrompida:" << MensagemDoErro(erro);
        TratarFalhaExecucao();
    } catch (...) {
        qWarning().noquote() << "Execução da estação interrompida por uma falha desconhecida";
        TratarFalhaExecucao();
    }

    pesagemAtiva = false;
    FecharComponentes();
    LiberarReferenciasThread();
    if (!Terminated())
        Terminate();
    SalvarLog();
}

void TThreadLeitura::TratarFalhaExecucao()
{
    janela.SinalizarErroThread(*this, janela.ReiniciaAutomaticamente());
    try {
        registros::GravarRegistroExcecao(*this);
    } catch (const std::exception& falha) {
        // Nothing may leave the thread: the record is lost and the log says so.
        qWarning().noquote() << "Registro da falha não gravado:" << MensagemDoErro(falha);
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
        [this] {
            componentes.Liberar();
            FListaDeBalanca.reset();
        },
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
    const QString nome = DiretorioTemporario() + QStringLiteral("logEsteira")
                         + QDateTime::currentDateTime().toString(QStringLiteral("ddMMyyyy_hhmmss"))
                         + QStringLiteral(".doc");
    QFile arquivo(nome);
    if (!arquivo.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        qWarning().noquote() << "Log da esteira não gravado:" << nome << arquivo.errorString();
        return;
    }
    for (const QString& linha : janela.logMonitoramento.Linhas())
        arquivo.write(linha.toUtf8() + '\n');
}

void TThreadLeitura::Aguardando()
{
    const QString esteira = vEsteira;
    const QPointer<QLineEdit> edit = FEdit;
    QMetaObject::invokeMethod(
        &janela,
        [esteira, edit] {
            // The OPC ready tag arrives with the controller link.
            if (!edit || esteira == QLatin1String("Mirel"))
                return;
            edit->setText(esteira == QLatin1String("Quelmark")
                              ? QStringLiteral("ERP Disponível - Aguardando Retorno Server Quelmark...")
                              : QStringLiteral("ERP Disponível - Aguardando..."));
        },
        Qt::QueuedConnection);
}

void TThreadLeitura::Sincronizar()
{
    const QString esteira = vEsteira;
    const QPointer<QLineEdit> edit = FEdit;
    QMetaObject::invokeMethod(
        &janela,
        [esteira, edit] {
            if (!edit || esteira == QLatin1String("Mirel"))
                return;
            edit->setText(esteira == QLatin1String("Quelmark") ? QStringLiteral("Executando Processo...")
                                                                : QStringLiteral("Lendo Peso..."));
        },
        Qt::QueuedConnection);
}

void TThreadLeitura::ExecutaBotaoAtualizar()
{
    QMetaObject::invokeMethod(&janela, [j = &janela] { ProtegerEvento([j] { j->btnatualizarClick(); }); },
                              Qt::QueuedConnection);
}

void TThreadLeitura::DesconectarThread()
{
    // The OPC controller's disconnection arrives with the controller link.
    if (vEsteira == QLatin1String("Mirel"))
        return;
    pesagemAtiva = false;
    FecharPerifericos();
}

void TThreadLeitura::FecharPerifericos()
{
    componentes.Fechar();
}
