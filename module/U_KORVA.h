#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QString>
#include <QVariant>
#include <memory>

// Small questions and writes to the enterprise database. Every routine runs
// one statement on its own query over "Data_Base" and keeps nothing; database
// errors reach the caller unchanged unless said otherwise.

// The server's clock.
QDateTime DataHoraServidor();

// Next value of a sequence (a schema prefix is allowed). Any failure throws
// std::runtime_error "Sequence <name> não existe!".
double ProximoValorSequence(const QString& NomeSequence);

// First column of the first row of
//   SELECT Campo FROM Tabela WHERE CampoChave = :1 [AND (Condicao)]
// with the key bound as text; null when no row matches.
QVariant BuscaValorCampo(const QString& Tabela, const QString& Campo, const QString& CampoChave,
                         const QString& Condicao, const QVariant& ValorChave);

// One column of the system configuration row; null without a row.
QVariant LeConfiguracaoSistema(const QString& Campo);

// Current company of the session (a 32-bit integer).
QVariant EmpresaAtual();

// The database user of the session.
QString UsuarioBanco();

// Company name in upper case; "<Todas>" for a code of 0 or less.
QString NomeEmpresa(double CodigoEmpresa);

// Logo of the current company; empty when there is none or on any failure.
std::unique_ptr<QImage> LogotipoEmpresa();

// The work table of value lists (KORVA.CLAUSULA_IN).
void ApagaClausulaIn(qint32 Chave);
// Stores a value under a key, in the column of its type. Throws
// std::runtime_error "Tipo de dado inválido!" for other types, before any write.
void GravaClausulaIn(qint32 Chave, const QVariant& Valor);

// Records that a label layout was used, on the named database.
void SetarDataUtilizacaoLayout(const QString& NomeBanco, double IdLayoutExp);

// Name of this terminal: the remote desktop client's name when there is a
// plausible one, else the computer name; upper case.
QString NomeEstacao();
// The computer name as the station tables know it (at most 15 characters).
QString NomeComputador();

// The temporary folder, with a trailing separator.
QString DiretorioTemporario();

// The station's own folder in the temporary folder (korva-<user id>), with
// a trailing separator: only this user can enter it (see PastaPrivada.h).
// Empty, with the reason in the log, when the name is taken by a link, by
// something that is not a folder or by another user's folder.
QString PastaPrivadaEstacao();

// Hexadecimal digits -> bytes -> UTF-16LE text of length Hex.size() / 4.
// Decoding stops at an invalid digit; the rest of the text is zeros.
QString HexParaTexto(const QByteArray& Hex);

// The host session's connection parameters, "name=value" per line, read and
// then deleted from korva.korva_session.
QString LeParametrosConexao();
