#include "U_ThreadLeitura.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QLineEdit>
#include <QSerialPort>
#include <QTcpServer>
#include <QTcpSocket>
#include <stdexcept>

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

template <typename T>
void fechar(QPointer<T>& componente)
{
    if (componente)
        componente->close();
    componente.clear();
}

} // namespace

TThreadLeitura::TThreadLeitura(TF_ProducaoAutomatizada& janela_, QLineEdit* edit)
    : janela(janela_), m_numero(janela_.NovaExecucao())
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
    // Ports and sockets live on the user-interface thread and close there;
    // when the window is gone they went with it.
    Componentes meus = std::exchange(componentes, Componentes{});
    QMetaObject::invokeMethod(
        &janela,
        [meus]() mutable {
            fechar(meus.ComPortLeitor);
            fechar(meus.ComPortBalanca);
            fechar(meus.ssClientBalanca);
            fechar(meus.ssClientAutomatizacao);
            fechar(meus.ssServerAutomatizacao);
        },
        Qt::QueuedConnection);
}

void TThreadLeitura::LiberarReferenciasThread()
{
    // The run's query copies go with their references, so none pile up.
    consultas = Consultas{};
    componentes = Componentes{};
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
    // Closing the controller link and peripherals arrives with them.
}
