#pragma once
#include <QString>
#include <QStringList>
#include <QVariant>

class QObject;
class QSerialPort;
class QTcpSocket;
namespace platform { class SerialPacketSplitter; }

// What a terminal knows about its own hardware: its peripheral parameters,
// and the routines that configure, open, test, close and find its serial
// ports and scale sockets. Free routines: nothing is kept between calls.
//
// Components: a serial port is a QSerialPort, a packet splitter a
// platform::SerialPacketSplitter, a client socket a QTcpSocket and a server
// socket a QTcpServer. The routines that take "a component" take a QObject and
// act by its kind.
//
// Port names: the enterprise system stores Windows names ("COM3"), upper-cased.
// Here a stored name is the platform's device name (platform/SerialDevice.h):
// on Linux "ttyUSB0" or a path such as "/dev/pts/4", matched case-insensitively
// because the stored name comes back upper-cased.

enum TParidadePeriferico { ppNenhum, ppPar, ppImpar, ppMarca, ppEspaco };
enum TControleFluxo { cfNenhum, cfHardware, cfSoftware };

// One terminal's peripheral parameters, with one of its scales.
struct TParametrizacaoPeriferico {
    bool Parametrizado = false;
    bool ArmazenaBuffer = false;
    QString Balanca;
    QString TipoRotinaBalanca;
    QString PortaComunicacao;
    qint32 TempoEspera = 0;
    QString CaracterEstab;
    QString CaracterOsc;
    QString MascaraStringPeso;
    qint32 UtilizaEstabilizacaoBalanca = 1;
    qint32 UtilizaEstabilizacaoBalancao = 1;
    qint32 TamanhoBuffer = 0;
    qint32 TamanhoString = 0;
    qint32 NumeroDecimais = 0;
    qint32 CaracterInicio = 0;
    qint32 CaracterFim = 0;
    qint32 PosicoesInicioPeso = 0;
    qint32 PosicoesInicioEstab = 0;
    qint32 QuantidadeVerificacaoPeso = 0;
    double VariacaoVerificacaoPeso = 0;
    qint32 BitsSegundos = 0;
    qint32 BitsDados = 0;
    double BitsParada = 0;
    TParidadePeriferico Paridade = ppNenhum;
    TControleFluxo ControleFluxo = cfNenhum;
    qint32 IntervaloPeso = 0;
    QString PortaComunicacaoLeitor;
    QString TipoLeitor;
    QString StringInicioLeitor;
    QString StringFimLeitor;
    qint32 BitsSegundosLeitor = 0;
    qint32 BitsDadosLeitor = 0;
    double BitsParadaLeitor = 0;
    TParidadePeriferico ParidadeLeitor = ppNenhum;
    TControleFluxo ControleFluxoLeitor = cfNenhum;
    qint32 EnviarFeedBackLeitorSerial = 0;
    qint32 FormaEnvioPeso = 0;
    qint32 PosicaoInicioIndicadorPesagem = 0;
    qint32 TamanhoIndicadorPesagem = 0;
    qint32 AtivaLeitor2 = 0;
    QString PortaComunicacaoLeitor2;
    QString TipoLeitor2;
    QString StringInicioLeitor2;
    QString StringFimLeitor2;
    qint32 BitsSegundosLeitor2 = 0;
    qint32 BitsDadosLeitor2 = 0;
    double BitsParadaLeitor2 = 0;
    TParidadePeriferico ParidadeLeitor2 = ppNenhum;
    TControleFluxo ControleFluxoLeitor2 = cfNenhum;
    qint32 EnviarFeedBackLeitorSerial2 = 0;
    QString PortaComunicacaoLeitorPH;
    QString TipoLeitorPH;
    qint32 BitsSegundosLeitorPH = 0;
    qint32 BitsDadosLeitorPH = 0;
    double BitsParadaLeitorPH = 0;
    TParidadePeriferico ParidadeLeitorPH = ppNenhum;
    TControleFluxo ControleFluxoLeitorPH = cfNenhum;
    qint32 TerminalPossuiLeitorPH = 0;
    QString StringInicioLeitorPH;
    QString StringFimLeitorPH;
    qint32 TamanhoMedicaoPH = 0;
    qint32 PosicaoInicioMedicaoPH = 0;
    qint32 NumeroDecimaisMedicaoPH = 0;
    bool UsaSpoolImpressaoEtiqueta = false;
    qint32 TerminalSemPortaSerial = 0;
    qint32 utilizaRFID = 0;
    bool EquipClasConfirmacaoAuto = false;
    QString EquipClasCarcIniStr;
    QString EquipClasCarcFimStr;
    QString EquipClasPortaComunicacao;
    qint32 EquipClasBitsSegundos = 0;
    qint32 EquipClasBitsDados = 0;
    double EquipClasBitsParada = 0;
    TParidadePeriferico EquipClasParidade = ppNenhum;
    TControleFluxo EquipClasControleFluxo = cfNenhum;
    qint16 PosicaoInicialToucinho = 0;
    qint16 TamanhoToucinho = 0;
    qint16 PosicaoInicialLombo = 0;
    qint16 TamanhoLombo = 0;
    qint16 PosicaoCarneMagra = 0;
    qint16 TamanhoCarneMagra = 0;
    qint16 ComandoLeituraPrix = 0;
    qint16 protocoloBalancaPrix = 0;
    qint16 trocarProdBalancaZerada = 0;
    qint16 protocoloCapturaPeso = 0;
    QString portaImpressora1;
    QString portaImpressora2;
    QString balancaComunicacao;
    QString balancaIP;
    // The column's value; a 16-bit field would turn ports above 32767 negative.
    qint32 balancaIpPorta = 0;
    qint16 terminalDIF = 0;
    qint16 detectar_porta_serial = 0;
    QVariant id_parametro_balanca_item = 0.0;
    QVariant id_parametro_balanca = 0.0;
};

// The terminal's parameters for the station and company, with the scale item
// `ItemBalanca` (0: the terminal's default scale). Database errors propagate.
TParametrizacaoPeriferico CarregaParametrizacaoPeriferico(qint32 CodigoEmpresa, const QString& NomeEstacao,
                                                          qint32 ItemBalanca);

// Texts of the parameter tables (any case).
TParidadePeriferico ParidadeDoTexto(const QString& texto);
TControleFluxo ControleFluxoDoTexto(const QString& texto);

// Configures and opens the scale's component (a QSerialPort or a QTcpSocket).
// True only when a serial port was opened; a TCP socket's connection is
// checked by the caller with VerificaConexaoSocket.
bool ConfigurarPortaBalanca(QObject* Componente, const TParametrizacaoPeriferico& Parametros);

// Configures and opens the code reader's serial port with its packet splitter.
bool ConfigurarPortaLeitor(QObject* Porta, platform::SerialPacketSplitter* DataPacket,
                           TParametrizacaoPeriferico Parametros);

// Stores the port's settings in Diretorio + NomeArquivo (blank directory:
// DiretorioTemporarioSistema). Errors are ignored.
void GravarConfiguracaoPorta(const QSerialPort& Porta, const QString& Diretorio, const QString& NomeArquivo);

// Closes an open serial port (its settings go to PORT.INI first), an active
// client socket or a listening server socket; anything else is left alone.
void FecharPortaPeriferico(QObject* Componente);

// True when the port's device exists and can be opened exclusively.
bool TestarPortaSerial(const QString& NomePorta);

// Connects a client socket to host:port, remembering both for the warnings.
void ConectarSocket(QTcpSocket* Socket, const QString& Host, quint16 Porta);

// Lets the socket's connection come up (at most 600 ms, processing events);
// true when it is connected, else the warning.
bool VerificaConexaoSocket(QTcpSocket* Socket);

// Stores a newly found scale port for the record's scale item.
void GravarPortaSerialBalanca(const TParametrizacaoPeriferico& Parametros, const QString& NomePorta);

// Opens the port under the name and waits up to 31 x 4 ms for data; what was
// read, or empty. The port's read signals are held back meanwhile, so a
// splitter attached to it does not take the data.
QString ProcurarBalancaNaPorta(QSerialPort& Porta, const QString& NomePorta);

// Looks for the scale when the item asks for it: the configured port first,
// then `Candidatas` (by default the platform's list, see
// platform::serial::detectionCandidates: "COM1".."COM20" on Windows, the
// system's serial devices, at most 20, on Linux).
void DetectarPortaBalanca(const TParametrizacaoPeriferico& Parametros, QSerialPort& Porta,
                          const QStringList& Candidatas);
void DetectarPortaBalanca(const TParametrizacaoPeriferico& Parametros, QSerialPort& Porta);

// Text to number with the current format settings (full stops are thousands
// separators where the decimal separator is a comma); `Padrao` when the text
// is not a number.
double TextoParaReal(const QString& Texto, double Padrao);

// The system's temporary folder + "BREVANTA", created when missing, with a
// trailing separator. PORT.INI lives there.
QString DiretorioTemporarioSistema();

// The digits "0" to "9" of the text, in their order.
QString ApenasNumeros(const QString& Texto);
