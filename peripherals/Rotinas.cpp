/*
 * Loads a terminal's peripheral settings from the database and uses them to configure, open, check
 * and close serial ports and sockets. CarregaParametrizacaoPeriferico fills the record that the
 * two configuring functions take, and both close the device before changing it. Closing an open
 * serial port saves its settings to PORT.INI, which the configuring functions read back when the
 * record has no database row behind it. Scale detection tries further ports and stores the one
 * that answered in the database. Small text and folder helpers complete the set.
 */
#include "Rotinas.h"

#include <QCoreApplication>

#include "Avisos.h"
#include "FormatoData.h"
#include "Query.h"
#include "SerialDevice.h"
#include "SerialPacketSplitter.h"

#include <QDir>
#include <QEventLoop>
#include <QLocale>
#include <QSerialPort>
#include <QSignalBlocker>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <array>

namespace {

// Joined directly to the folder from DiretorioTemporarioSistema, which already ends with a
// separator.
const QString kPortIni = QStringLiteral("PORT.INI");

// Columns the item overrides: NVL(PBI.col, P.col).
constexpr std::array kCabecalhoItem = {
    "ARMAZENA_BUFFER", "PORTA", "SLEEP", "CARACTER_ESTAB", "CARACTER_ZERADA", "MASCARA_STRING_PESO",
    "UTILIZA_ESTABILIZACAO_BALANCA", "TAMANHO_STRING", "NUMERO_DECIMAIS", "INICIO_STRING", "FIM_STRING",
    "POSICOES_PESO", "POSICOES_ESTAB", "QUANTIDADE_VERIFICACAO_PESO", "VARIACAO_VERIFICACAO_PESO",
    "BITS_SEGUNDOS", "BITS_DADOS", "BITS_PARADA", "PARIDADE", "CONTROLE_FLUXO", "INTERVALO_PESO",
    "CASAS_DECIMAIS_ARREDONDA_PESO"};
// Columns the item overrides over its scale model: NVL(PBI.col, B.col).
constexpr std::array kItemModelo = {"FORMA_ENVIO_PESO", "POSICAO_INICIO_SEQ_PESAGEM", "TAMANHO_SEQ_PESAGEM"};
// Columns of the terminal only.
constexpr std::array kCabecalho = {
    "UTILIZA_ESTABILIZACAO_BALANCAO", "PORTA_LEITOR", "TIPO_LEITOR", "STRING_INICIO_LEITOR", "STRING_FIM_LEITOR",
    "BITS_SEGUNDOS_LEITOR", "BITS_DADOS_LEITOR", "BITS_PARADA_LEITOR", "PARIDADE_LEITOR", "CONTROLE_FLUXO_LEITOR",
    "ENVIAR_FEEDBACK_LEITOR_SERIAL", "ATIVA_LEITOR_2", "PORTA_LEITOR_2", "TIPO_LEITOR_2", "STRING_INICIO_LEITOR_2",
    "STRING_FIM_LEITOR_2", "BITS_SEGUNDOS_LEITOR_2", "BITS_DADOS_LEITOR_2", "BITS_PARADA_LEITOR_2",
    "PARIDADE_LEITOR_2", "CONTROLE_FLUXO_LEITOR_2", "ENV_FEEDBACK_LEITOR_SERIAL_2", "PORTA_LEITOR_PH",
    "TIPO_LEITOR_PH", "BITS_SEGUNDOS_LEITOR_PH", "BITS_DADOS_LEITOR_PH", "BITS_PARADA_LEITOR_PH",
    "PARIDADE_LEITOR_PH", "CONTROLE_FLUXO_LEITOR_PH", "UTILIZA_LEITOR_PH", "STRING_INICIO_LEITOR_PH",
    "STRING_FIM_LEITOR_PH", "TAMANHO_MEDICAO_PH", "POSICAO_INICIO_MEDICAO_PH", "NUMERO_DECIMAIS_MEDICAO_PH",
    "USA_SPOOL_IMPRESSAO_ETIQUETA", "TERMINAL_SEM_PORTA_SERIAL", "UTILIZA_RFID", "EQUIP_CLAS_CONFIRMACAO_AUTO",
    "EQUIP_CLAS_CARC_INI_STR", "EQUIP_CLAS_CARC_FIM_STR", "EQUIP_CLAS_PORTA", "EQUIP_CLAS_BITS_SEGUNDOS",
    "EQUIP_CLAS_BITS_DADOS", "EQUIP_CLAS_BITS_PARADA", "EQUIP_CLAS_PARIDADE", "EQUIP_CLAS_CONTROLE_FLUXO",
    "EQUIP_CLAS_INICIO_TOUCINHO", "EQUIP_CLAS_TAMANHO_TOUCINHO", "EQUIP_CLAS_INICIO_LOMBO",
    "EQUIP_CLAS_TAMANHO_LOMBO", "EQUIP_CLAS_INICIO_PCM", "EQUIP_CLAS_TAMANHO_PCM", "TROCAR_PROD_BALANCA_ZERADA",
    "PORTA_IMPRESSORA_1", "PORTA_IMPRESSORA_2", "TERMINAL_DIF", "ID_PARAMETRO_BALANCA",
    "TAMANHO_STRING_LEITOR_PH", "EQUIP_CLAS_UTILIZA", "TAMANHO_STRING_LEITOR_2"};
// Columns of the scale item only.
constexpr std::array kItem = {"COMANDO_LEITURA_BALANCA", "PROTOCOLO_CAPTURA_PESO", "COMUNICACAO", "IP", "IP_PORTA",
                              "DETECTAR_PORTA_SERIAL", "ID_PARAMETRO_BALANCA_ITEM"};

// Builds the query for one terminal, with the item's value taking precedence where it has one. NVL
// replaces only nulls, so a stored zero still overrides: item SLEEP 0 over terminal SLEEP 200
// gives 0, while item SLEEP null gives 200.
QString instrucaoParametrizacao(bool itemInformado)
{
    QStringList colunas;
    colunas << QStringLiteral("NVL(B.NOME_MODELO_BALANCA, P.BALANCA) NOME_MODELO_BALANCA")
            << QStringLiteral("NVL(B.ROTINA, 'G') ROTINA")
            << QStringLiteral("NVL(PBI.TAMANHO_BUFFER, 0) TAMANHO_BUFFER");
    // One arg call fills all three %1 marks: SLEEP becomes "NVL(PBI.SLEEP, P.SLEEP) SLEEP". The
    // alias is the name the loader later asks for, so a column added here needs the same spelling
    // there.
    for (const char* c : kCabecalhoItem)
        colunas << QStringLiteral("NVL(PBI.%1, P.%1) %1").arg(QLatin1String(c));
    for (const char* c : kItemModelo)
        colunas << QStringLiteral("NVL(PBI.%1, B.%1) %1").arg(QLatin1String(c));
    for (const char* c : kCabecalho)
        colunas << QStringLiteral("P.%1").arg(QLatin1String(c));
    for (const char* c : kItem)
        colunas << QStringLiteral("PBI.%1").arg(QLatin1String(c));

    // The outer joins in ANSI form, which Oracle and the stand-in both read.
    QString sql = QStringLiteral("SELECT ") + colunas.join(QStringLiteral(",\n       ")) +
                  QStringLiteral("\n  FROM KORVA_PCP.PARAMETRO_BALANCA P"
                                 "\n  LEFT JOIN KORVA_PCP.PARAMETRO_BALANCA_ITEM PBI ON P.ID_PARAMETRO_BALANCA = PBI.ID_PARAMETRO_BALANCA"
                                 "\n  LEFT JOIN KORVA_PCP.BALANCA B ON PBI.ID_BALANCA = B.ID_BALANCA"
                                 "\n WHERE P.ESTACAO = :NOME_ESTACAO"
                                 "\n   AND P.CODIGO_EMPRESA = :CODIGO_EMPRESA");
    // With an item given, a terminal that lacks it yields no row. Without one, the default item is
    // taken, and a terminal with no items still yields its row because the outer join leaves
    // PADRAO null and NVL turns that into 1. The condition comparing ITEM_BALANCA with itself
    // keeps the placeholder in both forms, so the caller binds the same three values.
    if (itemInformado)
        sql += QStringLiteral("\n   AND PBI.ID_PARAMETRO_BALANCA_ITEM = :ITEM_BALANCA");
    else
        sql += QStringLiteral("\n   AND NVL(PBI.PADRAO, 1) = 1"
                              "\n   AND :ITEM_BALANCA = :ITEM_BALANCA");
    return sql;
}

QSerialPort::Parity paridadeSerial(TParidadePeriferico paridade)
{
    // The last case breaks out to the final return, so a value outside the enumeration also gives
    // space parity.
    switch (paridade) {
    case ppNenhum: return QSerialPort::NoParity;
    case ppPar: return QSerialPort::EvenParity;
    case ppImpar: return QSerialPort::OddParity;
    case ppMarca: return QSerialPort::MarkParity;
    case ppEspaco: break;
    }
    return QSerialPort::SpaceParity;
}

QSerialPort::FlowControl fluxoSerial(TControleFluxo fluxo)
{
    // Here the fallback is no flow control, for cfNenhum and for values outside the enumeration.
    switch (fluxo) {
    case cfNenhum: break;
    case cfHardware: return QSerialPort::HardwareControl;
    case cfSoftware: return QSerialPort::SoftwareControl;
    }
    return QSerialPort::NoFlowControl;
}

// A port's line settings from a record's fields; a baud rate outside
// `taxasAceitas` and data bits outside 5..8 leave the port's own.
template <std::size_t N>
void ajustarPorta(QSerialPort& porta, const QString& nome, qint32 bitsSegundos,
                  const std::array<qint32, N>& taxasAceitas, qint32 bitsDados, double bitsParada,
                  TParidadePeriferico paridade, TControleFluxo fluxo)
{
    porta.setPortName(platform::serial::deviceName(nome));
    // A rate that is not listed, such as 0, is skipped and the port keeps the rate it had.
    if (std::find(taxasAceitas.begin(), taxasAceitas.end(), bitsSegundos) != taxasAceitas.end())
        porta.setBaudRate(bitsSegundos);
    if (bitsDados >= 5 && bitsDados <= 8)
        porta.setDataBits(QSerialPort::DataBits(bitsDados));
    // Comparing doubles for equality works because 1 and 1.5 are exact in binary. Other values, 0
    // included, select two stop bits.
    porta.setStopBits(bitsParada == 1 ? QSerialPort::OneStop
                      : bitsParada == 1.5 ? QSerialPort::OneAndHalfStop
                                          : QSerialPort::TwoStop);
    porta.setParity(paridadeSerial(paridade));
    porta.setFlowControl(fluxoSerial(fluxo));
}

// Rates accepted for scales. The template takes the list as a parameter, so scales and readers
// share ajustarPorta with different limits.
constexpr std::array<qint32, 15> kTaxasBalanca = {110, 300, 600, 1200, 2400, 4800, 9600, 14400, 19200,
                                                  38400, 56000, 57600, 115200, 128000, 256000};
// Readers accept fewer rates: 115200 is applied to a scale but leaves a reader's port at its
// current rate.
constexpr std::array<qint32, 6> kTaxasLeitor = {2400, 4800, 9600, 14400, 19200, 38400};

void avisarPortaInexistente(const QString& nome)
{
    MostrarAdvertencia(QCoreApplication::translate("Rotinas", "Porta de Comunicação parametrizada \"%1\" não existe ou está indisponível.").arg(nome));
}

void avisarDispositivoDesconhecido()
{
    MostrarAdvertencia(QCoreApplication::translate("Rotinas", "Dispositivo desconhecido.\rEntre em contato com o suporte técnico!"));
}

// Opens a configured serial port and empties its buffers; false on any error.
bool abrirPorta(QSerialPort& porta)
{
    // Opened for writing too, so a port that allows only reading counts as a failure.
    if (!porta.open(QIODevice::ReadWrite))
        return false;
    // QSerialPort can clear its buffers only while open, hence after the open. Bytes left from
    // earlier would otherwise be taken for the first reading.
    porta.clear(QSerialPort::AllDirections);
    return true;
}

// Dynamic property names under which ConectarSocket leaves the target on the socket and
// VerificaConexaoSocket finds it for its message.
const char* const kHostSocket = "korvaHost";
const char* const kPortaSocket = "korvaPorta";

} // namespace

// Case is ignored but accents are not: "ímpar" matches, while "IMPAR" without the accent ends in
// ppEspaco, as does empty text.
TParidadePeriferico ParidadeDoTexto(const QString& texto)
{
    const QString t = texto.toUpper();
    if (t == QLatin1String("NENHUM"))
        return ppNenhum;
    if (t == QLatin1String("PAR"))
        return ppPar;
    // QStringLiteral rather than QLatin1String, since the accented letter takes two bytes in a
    // UTF-8 source and would be read as two Latin-1 characters.
    if (t == QStringLiteral("ÍMPAR"))
        return ppImpar;
    if (t == QLatin1String("MARCA"))
        return ppMarca;
    return ppEspaco;
}

// Empty or unknown text means cfNenhum, unlike ParidadeDoTexto, whose fallback is a real parity
// setting.
TControleFluxo ControleFluxoDoTexto(const QString& texto)
{
    const QString t = texto.toUpper();
    if (t == QLatin1String("HARDWARE"))
        return cfHardware;
    if (t == QLatin1String("SOFTWARE"))
        return cfSoftware;
    return cfNenhum;
}

TParametrizacaoPeriferico CarregaParametrizacaoPeriferico(qint32 CodigoEmpresa, const QString& NomeEstacao,
                                                          qint32 ItemBalanca)
{
    TParametrizacaoPeriferico r;
    platform::Query q(QStringLiteral("Data_Base"));
    // Item 0 stands for "no item given" and selects the default one.
    q.setSql(instrucaoParametrizacao(ItemBalanca != 0));
    q.bind(QStringLiteral("NOME_ESTACAO"), NomeEstacao);
    q.bind(QStringLiteral("CODIGO_EMPRESA"), CodigoEmpresa);
    q.bind(QStringLiteral("ITEM_BALANCA"), ItemBalanca);
    q.open();
    // The record goes back with its initial values. The configuring functions test Parametrizado
    // to tell this case from a loaded row.
    if (q.isEmpty())
        return r;

    // Short readers over the current row. They hold the query by reference and work only inside
    // this function. If several rows match, only the first is used.
    auto texto = [&](const char* c) { return q.fieldByName(QLatin1String(c)).asString(); };
    auto inteiro = [&](const char* c) { return q.fieldByName(QLatin1String(c)).asInteger(); };
    // Narrows to 16 bits, so the columns read through it must stay within -32768 to 32767.
    auto curto = [&](const char* c) { return qint16(q.fieldByName(QLatin1String(c)).asInteger()); };
    auto real = [&](const char* c) { return q.fieldByName(QLatin1String(c)).asFloat(); };

    // Set only once a row exists; from here on the record counts as loaded.
    r.Parametrizado = true;
    r.ArmazenaBuffer = inteiro("ARMAZENA_BUFFER") == 1;
    // Model, routine and port names are stored in upper case, so code comparing them must use
    // upper case too.
    r.Balanca = texto("NOME_MODELO_BALANCA").toUpper();
    r.TipoRotinaBalanca = texto("ROTINA").toUpper();
    r.PortaComunicacao = texto("PORTA").toUpper();
    r.TempoEspera = inteiro("SLEEP");
    // Only the first character of each of the two marker columns is kept; an empty column gives
    // empty text.
    r.CaracterEstab = texto("CARACTER_ESTAB").left(1);
    r.CaracterOsc = texto("CARACTER_ZERADA").left(1);
    r.MascaraStringPeso = texto("MASCARA_STRING_PESO");
    r.UtilizaEstabilizacaoBalanca = inteiro("UTILIZA_ESTABILIZACAO_BALANCA");
    r.UtilizaEstabilizacaoBalancao = inteiro("UTILIZA_ESTABILIZACAO_BALANCAO");
    r.TamanhoBuffer = inteiro("TAMANHO_BUFFER");
    r.TamanhoString = inteiro("TAMANHO_STRING");
    r.NumeroDecimais = inteiro("NUMERO_DECIMAIS");
    r.CaracterInicio = inteiro("INICIO_STRING");
    r.CaracterFim = inteiro("FIM_STRING");
    r.PosicoesInicioPeso = inteiro("POSICOES_PESO");
    r.PosicoesInicioEstab = inteiro("POSICOES_ESTAB");
    r.QuantidadeVerificacaoPeso = inteiro("QUANTIDADE_VERIFICACAO_PESO");
    r.VariacaoVerificacaoPeso = inteiro("VARIACAO_VERIFICACAO_PESO");
    r.BitsSegundos = inteiro("BITS_SEGUNDOS");
    r.BitsDados = inteiro("BITS_DADOS");
    r.BitsParada = real("BITS_PARADA");
    r.Paridade = ParidadeDoTexto(texto("PARIDADE"));
    r.ControleFluxo = ControleFluxoDoTexto(texto("CONTROLE_FLUXO"));
    r.IntervaloPeso = inteiro("INTERVALO_PESO");
    r.PortaComunicacaoLeitor = texto("PORTA_LEITOR").toUpper();
    r.TipoLeitor = texto("TIPO_LEITOR");
    r.StringInicioLeitor = texto("STRING_INICIO_LEITOR");
    r.StringFimLeitor = texto("STRING_FIM_LEITOR");
    r.BitsSegundosLeitor = inteiro("BITS_SEGUNDOS_LEITOR");
    r.BitsDadosLeitor = inteiro("BITS_DADOS_LEITOR");
    r.BitsParadaLeitor = real("BITS_PARADA_LEITOR");
    r.ParidadeLeitor = ParidadeDoTexto(texto("PARIDADE_LEITOR"));
    r.ControleFluxoLeitor = ControleFluxoDoTexto(texto("CONTROLE_FLUXO_LEITOR"));
    r.EnviarFeedBackLeitorSerial = inteiro("ENVIAR_FEEDBACK_LEITOR_SERIAL");
    r.FormaEnvioPeso = inteiro("FORMA_ENVIO_PESO");
    r.PosicaoInicioIndicadorPesagem = inteiro("POSICAO_INICIO_SEQ_PESAGEM");
    r.TamanhoIndicadorPesagem = inteiro("TAMANHO_SEQ_PESAGEM");
    r.AtivaLeitor2 = inteiro("ATIVA_LEITOR_2");
    r.PortaComunicacaoLeitor2 = texto("PORTA_LEITOR_2").toUpper();
    r.TipoLeitor2 = texto("TIPO_LEITOR_2");
    r.StringInicioLeitor2 = texto("STRING_INICIO_LEITOR_2");
    r.StringFimLeitor2 = texto("STRING_FIM_LEITOR_2");
    r.BitsSegundosLeitor2 = inteiro("BITS_SEGUNDOS_LEITOR_2");
    r.BitsDadosLeitor2 = inteiro("BITS_DADOS_LEITOR_2");
    r.BitsParadaLeitor2 = real("BITS_PARADA_LEITOR_2");
    r.ParidadeLeitor2 = ParidadeDoTexto(texto("PARIDADE_LEITOR_2"));
    r.ControleFluxoLeitor2 = ControleFluxoDoTexto(texto("CONTROLE_FLUXO_LEITOR_2"));
    r.EnviarFeedBackLeitorSerial2 = inteiro("ENV_FEEDBACK_LEITOR_SERIAL_2");
    r.PortaComunicacaoLeitorPH = texto("PORTA_LEITOR_PH").toUpper();
    r.TipoLeitorPH = texto("TIPO_LEITOR_PH");
    r.BitsSegundosLeitorPH = inteiro("BITS_SEGUNDOS_LEITOR_PH");
    r.BitsDadosLeitorPH = inteiro("BITS_DADOS_LEITOR_PH");
    r.BitsParadaLeitorPH = real("BITS_PARADA_LEITOR_PH");
    r.ParidadeLeitorPH = ParidadeDoTexto(texto("PARIDADE_LEITOR_PH"));
    r.ControleFluxoLeitorPH = ControleFluxoDoTexto(texto("CONTROLE_FLUXO_LEITOR_PH"));
    r.TerminalPossuiLeitorPH = inteiro("UTILIZA_LEITOR_PH");
    r.StringInicioLeitorPH = texto("STRING_INICIO_LEITOR_PH");
    r.StringFimLeitorPH = texto("STRING_FIM_LEITOR_PH");
    r.TamanhoMedicaoPH = inteiro("TAMANHO_MEDICAO_PH");
    r.PosicaoInicioMedicaoPH = inteiro("POSICAO_INICIO_MEDICAO_PH");
    r.NumeroDecimaisMedicaoPH = inteiro("NUMERO_DECIMAIS_MEDICAO_PH");
    // Flags stored as bool are true only for exactly 1; the neighbouring integer fields keep the
    // raw number.
    r.UsaSpoolImpressaoEtiqueta = inteiro("USA_SPOOL_IMPRESSAO_ETIQUETA") == 1;
    r.TerminalSemPortaSerial = inteiro("TERMINAL_SEM_PORTA_SERIAL");
    r.utilizaRFID = inteiro("UTILIZA_RFID");
    r.EquipClasConfirmacaoAuto = inteiro("EQUIP_CLAS_CONFIRMACAO_AUTO") == 1;
    r.EquipClasCarcIniStr = texto("EQUIP_CLAS_CARC_INI_STR");
    r.EquipClasCarcFimStr = texto("EQUIP_CLAS_CARC_FIM_STR");
    r.EquipClasPortaComunicacao = texto("EQUIP_CLAS_PORTA").toUpper();
    r.EquipClasBitsSegundos = inteiro("EQUIP_CLAS_BITS_SEGUNDOS");
    r.EquipClasBitsDados = inteiro("EQUIP_CLAS_BITS_DADOS");
    r.EquipClasBitsParada = inteiro("EQUIP_CLAS_BITS_PARADA");
    r.EquipClasParidade = ParidadeDoTexto(texto("EQUIP_CLAS_PARIDADE"));
    r.EquipClasControleFluxo = ControleFluxoDoTexto(texto("EQUIP_CLAS_CONTROLE_FLUXO"));
    r.PosicaoInicialToucinho = curto("EQUIP_CLAS_INICIO_TOUCINHO");
    r.TamanhoToucinho = curto("EQUIP_CLAS_TAMANHO_TOUCINHO");
    r.PosicaoInicialLombo = curto("EQUIP_CLAS_INICIO_LOMBO");
    r.TamanhoLombo = curto("EQUIP_CLAS_TAMANHO_LOMBO");
    r.PosicaoCarneMagra = curto("EQUIP_CLAS_INICIO_PCM");
    r.TamanhoCarneMagra = curto("EQUIP_CLAS_TAMANHO_PCM");
    r.ComandoLeituraPrix = curto("COMANDO_LEITURA_BALANCA");
    r.protocoloBalancaPrix = curto("PROTOCOLO_CAPTURA_PESO");
    r.trocarProdBalancaZerada = curto("TROCAR_PROD_BALANCA_ZERADA");
    // Read from the same column as protocoloBalancaPrix, so after loading the two fields are
    // equal.
    r.protocoloCapturaPeso = curto("PROTOCOLO_CAPTURA_PESO");
    r.portaImpressora1 = texto("PORTA_IMPRESSORA_1");
    r.portaImpressora2 = texto("PORTA_IMPRESSORA_2");
    r.balancaComunicacao = texto("COMUNICACAO");
    r.balancaIP = texto("IP");
    r.balancaIpPorta = inteiro("IP_PORTA");
    r.terminalDIF = curto("TERMINAL_DIF");
    r.detectar_porta_serial = curto("DETECTAR_PORTA_SERIAL");
    r.id_parametro_balanca_item = real("ID_PARAMETRO_BALANCA_ITEM");
    r.id_parametro_balanca = real("ID_PARAMETRO_BALANCA");
    return r;
}

// True means an open serial port. The socket path returns false even when all goes well, because
// the connection is still being made; VerificaConexaoSocket gives its outcome later.
bool ConfigurarPortaBalanca(QObject* Componente, const TParametrizacaoPeriferico& Parametros)
{
    const QString diretorio = DiretorioTemporarioSistema();
    // Has to come first: it writes an open port's settings to PORT.INI, which may be read back
    // below, and the name and line settings are then changed on a closed port.
    FecharPortaPeriferico(Componente);

    if (auto* porta = qobject_cast<QSerialPort*>(Componente)) {
        if (Parametros.Parametrizado)
            ajustarPorta(*porta, Parametros.PortaComunicacao, Parametros.BitsSegundos, kTaxasBalanca,
                         Parametros.BitsDados, Parametros.BitsParada, Parametros.Paridade, Parametros.ControleFluxo);
        else
            platform::serial::loadSettings(*porta, diretorio + kPortIni);
        // No port configured: gives up without a message, unlike a configured port that fails the
        // test below.
        if (Parametros.PortaComunicacao.isEmpty())
            return false;
        if (!TestarPortaSerial(Parametros.PortaComunicacao)) {
            avisarPortaInexistente(Parametros.PortaComunicacao);
            return false;
        }
        // A failure at this point is reported only through the return value.
        return abrirPorta(*porta);
    }

    if (auto* socket = qobject_cast<QTcpSocket*>(Componente)) {
        socket->abort();
        // Blocks the calling thread for a quarter of a second between dropping the old connection
        // and starting the new one.
        QThread::msleep(250);
        const QString endereco = Parametros.balancaIP;
        const qint32 portaIp = Parametros.balancaIpPorta;
        // Checked before the cast to quint16, which would turn 65536 into 0.
        if (endereco.trimmed().isEmpty() || portaIp <= 0 || portaIp > 65535) {
            MostrarAdvertencia(QCoreApplication::translate("Rotinas", "Não foi possível abrir a porta de comunicação \"%1:%2\r%3")
                                   .arg(endereco)
                                   .arg(portaIp)
                                   .arg(QCoreApplication::translate("Rotinas", "Endereço ou porta inválidos.")));
            return false;
        }
        // Starts the connection and returns at once.
        ConectarSocket(socket, endereco, quint16(portaIp));
        return false;
    }

    avisarDispositivoDesconhecido();
    return false;
}

// The record is taken by value because the port name may be overwritten below without touching the
// caller's copy.
bool ConfigurarPortaLeitor(QObject* Porta, platform::SerialPacketSplitter* DataPacket,
                           TParametrizacaoPeriferico Parametros)
{
    const QString diretorio = DiretorioTemporarioSistema();
    // As for the scale, closing first saves the settings that an unconfigured reader loads again
    // below.
    FecharPortaPeriferico(Porta);

    auto* porta = qobject_cast<QSerialPort*>(Porta);
    if (!porta) {
        avisarDispositivoDesconhecido();
        return false;
    }
    if (!Parametros.Parametrizado) {
        platform::serial::loadSettings(*porta, diretorio + kPortIni);
        // Puts the name loaded from PORT.INI into the record, so the test and its message below
        // use the port that will be opened.
        Parametros.PortaComunicacaoLeitor = porta->portName();
    }
    // Tested before the line settings are applied, so an unavailable port leaves the component and
    // the splitter as they were for a configured terminal.
    if (!TestarPortaSerial(Parametros.PortaComunicacaoLeitor)) {
        avisarPortaInexistente(Parametros.PortaComunicacaoLeitor);
        return false;
    }
    if (Parametros.Parametrizado)
        ajustarPorta(*porta, Parametros.PortaComunicacaoLeitor, Parametros.BitsSegundosLeitor, kTaxasLeitor,
                     Parametros.BitsDadosLeitor, Parametros.BitsParadaLeitor, Parametros.ParidadeLeitor,
                     Parametros.ControleFluxoLeitor);
    // The splitter is optional. It is attached and given its delimiters before the port opens, so
    // the first bytes already pass through it. Latin-1 makes each delimiter character one byte.
    if (DataPacket) {
        DataPacket->attach(porta);
        DataPacket->setStartText(Parametros.StringInicioLeitor.toLatin1());
        DataPacket->setStopText(Parametros.StringFimLeitor.toLatin1());
    }
    return abrirPorta(*porta);
}

void GravarConfiguracaoPorta(const QSerialPort& Porta, const QString& Diretorio, const QString& NomeArquivo)
{
    // A blank folder means the temporary one. A folder passed in must end with a separator, since
    // the file name is appended as it is: "C:/X" would give "C:/XPORT.INI".
    const QString pasta = Diretorio.trimmed().isEmpty() ? DiretorioTemporarioSistema() : Diretorio;
    platform::serial::saveSettings(Porta, pasta + NomeArquivo);
}

// Handles a serial port, a socket or a server. A null pointer or another type matches no branch
// and does nothing, and a device already closed is left alone, so repeated calls are harmless.
void FecharPortaPeriferico(QObject* Componente)
{
    if (auto* porta = qobject_cast<QSerialPort*>(Componente)) {
        if (porta->isOpen()) {
            // Saved and cleared while still open, because clearing needs an open port.
            GravarConfiguracaoPorta(*porta, QString(), kPortIni);
            porta->clear(QSerialPort::AllDirections);
            porta->close();
        }
    } else if (auto* socket = qobject_cast<QTcpSocket*>(Componente)) {
        // abort drops the connection at once and discards unsent data, so the socket is free for
        // reuse when this returns.
        if (socket->state() != QAbstractSocket::UnconnectedState)
            socket->abort();
    } else if (auto* servidor = qobject_cast<QTcpServer*>(Componente)) {
        if (servidor->isListening()) {
            // Its accepted connections go with it.
            const QList<QTcpSocket*> clientes = servidor->findChildren<QTcpSocket*>();
            // Sockets from nextPendingConnection are children of the server, which is how they are
            // found. Closing the server alone only stops it listening.
            for (QTcpSocket* cliente : clientes)
                cliente->abort();
            servidor->close();
        }
    }
}

bool TestarPortaSerial(const QString& NomePorta)
{
    // The name goes through the same deviceName translation as in ajustarPorta, so the test and
    // the later open address the same device.
    return platform::serial::testExclusiveOpen(platform::serial::deviceName(NomePorta));
}

void ConectarSocket(QTcpSocket* Socket, const QString& Host, quint16 Porta)
{
    // Kept before connecting because a failed attempt may leave the socket without peer details,
    // and the message still has to name the target.
    Socket->setProperty(kHostSocket, Host);
    Socket->setProperty(kPortaSocket, Porta);
    Socket->connectToHost(Host, Porta);
}

bool VerificaConexaoSocket(QTcpSocket* Socket)
{
    // A null socket gives false without a message.
    if (!Socket)
        return false;
    // Only the states in between are worth waiting for. A connected or unconnected socket is
    // answered straight away.
    if (Socket->state() != QAbstractSocket::ConnectedState && Socket->state() != QAbstractSocket::UnconnectedState) {
        // Let the connect event arrive, without waiting longer than needed.
        QEventLoop espera;
        QTimer limite;
        limite.setSingleShot(true);
        // Whichever comes first, the time limit or a final state, ends the wait. The local loop
        // keeps handling other events meanwhile, so other slots of the program can run during this
        // call.
        QObject::connect(&limite, &QTimer::timeout, &espera, &QEventLoop::quit);
        // The loop is the connection's context object, so the connection disappears with it and
        // the reference cannot be used later.
        QObject::connect(Socket, &QAbstractSocket::stateChanged, &espera, [&espera](QAbstractSocket::SocketState estado) {
            if (estado == QAbstractSocket::ConnectedState || estado == QAbstractSocket::UnconnectedState)
                espera.quit();
        });
        // At most 600 milliseconds.
        limite.start(600);
        espera.exec();
    }
    // The state is read again because the loop may have ended by time rather than by connecting.
    if (Socket->state() == QAbstractSocket::ConnectedState)
        return true;
    const QVariant host = Socket->property(kHostSocket);
    const QVariant porta = Socket->property(kPortaSocket);
    // A socket connected without ConectarSocket lacks the properties, and the socket's own peer
    // data is used instead.
    avisarPortaInexistente(QStringLiteral("%1:%2")
                               .arg(host.isValid() ? host.toString() : Socket->peerName())
                               .arg(porta.isValid() ? porta.toUInt() : Socket->peerPort()));
    return false;
}

void GravarPortaSerialBalanca(const TParametrizacaoPeriferico& Parametros, const QString& NomePorta)
{
    // A blank name never overwrites the stored port.
    if (NomePorta.trimmed().isEmpty())
        return;
    platform::Query q(QStringLiteral("data_base"));
    q.addLine(QStringLiteral(" begin  "));
    q.addLine(QStringLiteral("   korva_pcp.pkg_parametro_balanca_item.setar_porta_serial_balanca(:p_id_parametro_balanca_item, "));
    q.addLine(QStringLiteral("                                                                   :p_porta); "));
    q.addLine(QStringLiteral(" end; "));
    q.bind(QStringLiteral("p_id_parametro_balanca_item"), Parametros.id_parametro_balanca_item.toDouble());
    q.bind(QStringLiteral("p_porta"), NomePorta);
    q.execSql();
}

// Listens briefly on one port and returns the first bytes received, or empty text. The content is
// not examined, so anything that sends data counts as a scale. Once the open succeeds the port
// stays open, even after silence; the next attempt closes it first.
QString ProcurarBalancaNaPorta(QSerialPort& Porta, const QString& NomePorta)
{
    // The device name can be switched only with the port closed.
    Porta.close();
    Porta.setPortName(platform::serial::deviceName(NomePorta));
    // The data found here is the detection's own: a splitter listening to the
    // port must not take it.
    const QSignalBlocker semSinais(Porta);
    if (!Porta.open(QIODevice::ReadWrite))
        return QString();
    // 31 waits of 4 milliseconds, so a silent port costs about 124 milliseconds.
    for (int tentativa = 0; tentativa < 31; ++tentativa) {
        Porta.waitForReadyRead(4);
        // These bytes leave the port's buffer, and later readers of the port do not see them.
        const QByteArray lido = Porta.read(1024);
        if (!lido.isEmpty())
            return QString::fromLatin1(lido);
        // A timeout only means that nothing has arrived yet. Other errors end the attempt early
        // instead of using up the remaining waits.
        if (Porta.error() != QSerialPort::NoError && Porta.error() != QSerialPort::TimeoutError)
            return QString();
    }
    return QString();
}

// Tries the port's current device, then the candidates in order, and stops at the first that sends
// data. On success the port is left open on that device, so the caller need not open it.
void DetectarPortaBalanca(const TParametrizacaoPeriferico& Parametros, QSerialPort& Porta,
                          const QStringList& Candidatas)
{
    // Detection runs only when the setting is exactly 1; otherwise the port is not touched.
    if (Parametros.detectar_porta_serial != 1)
        return;
    // Remembered now because each attempt renames the port.
    const QString configurada = Porta.portName();
    // The current device answered, so there is nothing to store.
    if (!ProcurarBalancaNaPorta(Porta, configurada).isEmpty())
        return;
    for (const QString& nome : Candidatas) {
        if (ProcurarBalancaNaPorta(Porta, nome).isEmpty())
            continue;
        using platform::serial::systemLocation;
        // Locations are compared instead of names, so two spellings of one device do not cause a
        // write. The stored value is the candidate's name as listed.
        if (systemLocation(Porta.portName()) != systemLocation(platform::serial::deviceName(Parametros.PortaComunicacao)))
            GravarPortaSerialBalanca(Parametros, nome);
        return;
    }
    // Not found: the port goes back to its configured device rather than
    // staying on the last one tried, so a scale switched on later is heard.
    Porta.close();
    Porta.setPortName(configurada);
    // The result is ignored because the warning follows either way. The port is restored before
    // the message, which holds this thread until it is closed.
    if (!configurada.isEmpty())
        abrirPorta(Porta);
    MostrarDialogoAviso(QCoreApplication::translate(
        "Rotinas", "Atenção! Balança não localizada! Verifique se a Balança está ligada e conectada na Estação de Trabalho!!"));
}

void DetectarPortaBalanca(const TParametrizacaoPeriferico& Parametros, QSerialPort& Porta)
{
    // Same detection with the system's own candidate list; the other overload lets the caller
    // choose the ports and their order.
    DetectarPortaBalanca(Parametros, Porta, platform::serial::detectionCandidates());
}

// Padrao is returned for text that is not a number, empty text included.
double TextoParaReal(const QString& Texto, double Padrao)
{
    const QLocale local = LocaleDaSessao();
    QString texto = Texto;
    // With a decimal comma the points are taken as thousands separators and removed: "1.234,5"
    // gives 1234.5, and "1.5" gives 15. In other locales the text goes to QLocale unchanged.
    if (local.decimalPoint() == QLatin1String(","))
        texto.remove(u'.');
    bool ok = false;
    const double valor = local.toDouble(texto, &ok);
    return ok ? valor : Padrao;
}

QString DiretorioTemporarioSistema()
{
    const QString temporaria = QDir::tempPath();
    // The fixed path serves only when Qt reports no temporary folder.
    const QString pasta = temporaria.isEmpty() ? QStringLiteral("C:/TEMP/KORVA")
                                               : QDir::cleanPath(temporaria + QStringLiteral("/BREVANTA"));
    // Creates missing parent folders too and accepts a folder that already exists, so it can run
    // on each call.
    QDir().mkpath(pasta);
    // Callers append file names directly, so the trailing separator is part of the result.
    return QDir::toNativeSeparators(pasta) + QDir::separator();
}

QString ApenasNumeros(const QString& Texto)
{
    QString digitos;
    digitos.reserve(Texto.size());
    for (const QChar c : Texto) {
        // Compares against ASCII digits because QChar::isDigit would also accept those of other
        // scripts. "12.345-6" gives "123456", and leading zeros are kept.
        if (c >= u'0' && c <= u'9')
            digitos += c;
    }
    return digitos;
}
