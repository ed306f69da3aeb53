#pragma once
#include <QString>
#include <QStringList>

// The stand-in's database scripts are the one description of the enterprise
// database; this pass writes them for the database server (PostgreSQL with
// orafce), statement by statement:
// - types: NUMBER -> numeric, VARCHAR2 -> varchar, DATE -> oracle.date (a
//   date with Oracle's day arithmetic), CLOB -> text, BLOB -> bytea;
// - "CREATE INDEX S.I ON T" -> "CREATE INDEX I ON S.T";
// - sequences kept as rows of main.ORA_SEQUENCE become server sequences, and
//   setting LAST_NUMBER moves the sequence;
// - a table S.NAME_SESSAO keyed by SESSAO (the stand-in's session-private
//   table behind the view S.NAME) becomes the description of the temporary
//   table NAME every server session gets (public.ora_session_table); the
//   view and triggers that emulate it on the stand-in are left out;
// - every other statement goes through the server dialect of the statement
//   layer ('' is NULL, X'..' binary, sequences, ...).
namespace platform {

// Throws DatabaseError naming the statement that cannot be written.
QStringList serverScript(const QString& standInScript);

} // namespace platform
