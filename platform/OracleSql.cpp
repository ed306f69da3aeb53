#include "OracleSql.h"

#include "SqlTokens.h"
#include "StandIn.h"

namespace platform {

namespace {

using namespace sqltokens;

// Words that end a FROM clause or follow a table without being its alias.
bool endsFromItem(const Token& tok)
{
    static const QSet<QString> words{
        QStringLiteral("WHERE"), QStringLiteral("GROUP"),  QStringLiteral("ORDER"),     QStringLiteral("HAVING"),
        QStringLiteral("UNION"), QStringLiteral("INTERSECT"), QStringLiteral("EXCEPT"), QStringLiteral("MINUS"),
        QStringLiteral("JOIN"),  QStringLiteral("INNER"),  QStringLiteral("LEFT"),      QStringLiteral("RIGHT"),
        QStringLiteral("FULL"),  QStringLiteral("CROSS"),  QStringLiteral("NATURAL"),   QStringLiteral("ON"),
        QStringLiteral("CONNECT"), QStringLiteral("START"), QStringLiteral("FOR"),      QStringLiteral("USING")};
    // A quoted name such as "ORDER" is not an Ident token, so it can still serve as an alias.
    return tok.kind == Kind::Ident && words.contains(tok.upper());
}

// Oracle reads a subquery in FROM without an alias; PostgreSQL 15 wants one:
// each such subquery gets a name of its own.
Tokens aliasFromSubqueries(const Tokens& t)
{
    Tokens out;
    // The top entry tells whether the current level is inside a FROM clause. The first entry
    // stands for the statement itself and stays even when there is a ')' too many, so last() has
    // something to read.
    QList<bool> inFrom{false}; // per parenthesis depth
    int aliases = 0;
    // Holds 1 for a parenthesis that opens a subquery in FROM and -1 for any other. It is pushed
    // and popped together with inFrom, so it has one entry fewer.
    QList<qsizetype> opens;     // positions in `out` of open subqueries in FROM (or -1)
    for (qsizetype i = 0; i < t.size(); ++i) {
        const Token& tok = t[i];
        out << tok;
        if (tok.isSymbol("(")) {
            const qsizetype k = nextSolid(t, i + 1);
            // Reads the state of the level around the parenthesis, so it must run before the new
            // level is pushed.
            const bool subquery = inFrom.last() && k < t.size() && (t[k].isWord("SELECT") || t[k].isWord("WITH"));
            opens << (subquery ? 1 : -1);
            inFrom << false;
        } else if (tok.isSymbol(")") && inFrom.size() > 1) {
            inFrom.removeLast();
            const bool subquery = opens.takeLast() > 0;
            const qsizetype k = nextSolid(t, i + 1);
            // A following identifier, AS included, or a quoted name counts as an alias unless it
            // is a word that continues the statement. In FROM (SELECT 1 FROM DUAL) WHERE ..., the
            // next word is WHERE, so ORA_SUBQUERY_1 is added.
            const bool named = k < t.size()
                               && ((t[k].kind == Kind::Ident && !endsFromItem(t[k])) || t[k].kind == Kind::Quoted);
            if (subquery && !named)
                out << Token{Kind::Space, QStringLiteral(" ")}
                    << Token{Kind::Ident, QStringLiteral("ORA_SUBQUERY_%1").arg(++aliases)};
        } else if (tok.isWord("FROM")) {
            // Marks the current level only: the FROM in EXTRACT(YEAR FROM D) ends with its own
            // parenthesis.
            inFrom.last() = true;
        } else if (tok.isWord("SELECT") || (endsFromItem(tok) && !tok.isWord("JOIN") && !tok.isWord("INNER")
                                             && !tok.isWord("LEFT") && !tok.isWord("RIGHT") && !tok.isWord("FULL")
                                             && !tok.isWord("CROSS") && !tok.isWord("NATURAL") && !tok.isWord("ON")
                                             && !tok.isWord("USING"))) {
            // Clause words such as WHERE or ORDER leave the FROM clause, so a subquery after WHERE
            // ... IN gets no alias. The join words are excluded above because another table or
            // subquery can follow them.
            inFrom.last() = false;
        }
    }
    return out;
}

// The tokens between t[open] = '(' and its matching ')', split at the
// commas of that level; `close` gets the position of the ')'. Empty when the
// parenthesis is not closed.
QList<Tokens> argumentsOf(const Tokens& t, qsizetype open, qsizetype& close)
{
    // Starts with one empty argument, so "()" gives a list of one empty entry and an empty list
    // can only mean an unclosed parenthesis. NVL(A, F(B, C)) gives two arguments, since the inner
    // comma is one level deeper.
    QList<Tokens> args{Tokens{}};
    int depth = 0;
    for (qsizetype i = open + 1; i < t.size(); ++i) {
        if (t[i].isSymbol("(")) {
            ++depth;
        } else if (t[i].isSymbol(")")) {
            // The depth is tested before it is lowered: a ')' met at depth 0 is the partner of the
            // opening one.
            if (depth-- == 0) {
                close = i;
                return args;
            }
        } else if (depth == 0 && t[i].isSymbol(",")) {
            args << Tokens{};
            continue;
        }
        args.last() << t[i];
    }
    return {};
}

// Oracle functions whose server namesakes take narrower types than Oracle's
// (orafce's DECODE returns only texts; its NVL does not take an untyped
// NULL): DECODE becomes the CASE it means, NULL matching NULL as in Oracle,
// and NVL becomes COALESCE, which unifies the types as Oracle does.
Tokens rewriteForServer(const Tokens& t)
{
    const Token space{Kind::Space, QStringLiteral(" ")};
    const Token open{Kind::Symbol, QStringLiteral("(")};
    const Token close{Kind::Symbol, QStringLiteral(")")};
    const auto word = [](const char* w) { return Token{Kind::Ident, QLatin1String(w)}; };
    Tokens out;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const Token& tok = t[i];
        const qsizetype paren = nextSolid(t, i + 1);
        // A name after a dot, as in APP.DECODE(...), belongs to a schema or package and is left
        // alone.
        const bool call = (tok.isWord("DECODE") || tok.isWord("NVL")) && paren < t.size() && t[paren].isSymbol("(")
                          && !(i > 0 && t[i - 1].isSymbol("."));
        qsizetype end = -1;
        const QList<Tokens> args = call ? argumentsOf(t, paren, end) : QList<Tokens>{};
        // Calls that cannot be rewritten, such as a DECODE with fewer than three arguments, are
        // copied token by token as they stand.
        if (!call || args.isEmpty() || (tok.isWord("DECODE") && args.size() < 3)) {
            out << tok;
            continue;
        }
        if (tok.isWord("NVL")) {
            out << word("COALESCE") << open;
            for (qsizetype a = 0; a < args.size(); ++a) {
                if (a > 0)
                    out << Token{Kind::Symbol, QStringLiteral(",")};
                // The arguments are rewritten by recursion, because the outer loop jumps over them
                // and would miss nested calls.
                out << rewriteForServer(args[a]);
            }
            out << close;
        } else {
            // The subject is repeated in each WHEN. DECODE(A, 1, 'x', 'y') becomes CASE WHEN (A)
            // IS NOT DISTINCT FROM (1) THEN ('x') ELSE ('y') END. A bind inside the subject is
            // repeated too, and translate() later adds one parameter for each occurrence.
            const Tokens subject = rewriteForServer(trimmed(args[0]));
            out << word("CASE");
            qsizetype a = 1;
            for (; a + 1 < args.size(); a += 2)
                out << space << word("WHEN") << space << open << subject << close << space << word("IS") << space
                    << word("NOT") << space << word("DISTINCT") << space << word("FROM") << space << open
                    << rewriteForServer(trimmed(args[a])) << close << space << word("THEN") << space << open
                    << rewriteForServer(trimmed(args[a + 1])) << close;
            // The argument left after the last pair is the default. Without it there is no ELSE,
            // and CASE gives NULL just as DECODE does.
            if (a < args.size())
                out << space << word("ELSE") << space << open << rewriteForServer(trimmed(args[a])) << close;
            out << space << word("END");
        }
        // Continues after the closing parenthesis, which argumentsOf reported in `end`.
        i = end;
    }
    return out;
}

// Translates one plain SQL statement (no block, no trailing ';').
class StatementTranslator {
public:
    // Keeps references to both arguments, so they must outlive the translator. One instance may
    // translate several statements in turn, all reporting to the same result.
    StatementTranslator(const SqlTarget& target, SqlTranslation& result)
        : m_target(target), m_server(target.dialect == SqlDialect::Server), m_result(result) {}

    // Fills `out` from the tokens of one statement. On false the error is already in the result
    // and `out` may be half filled, so callers must not use it.
    bool translate(const Tokens& tokensIn, SqlStatement& out)
    {
        // The aliases must come first: the rewrite emits IS NOT DISTINCT FROM, and that FROM would
        // make later subqueries at the same level look like part of a FROM clause.
        const Tokens t = m_server ? rewriteForServer(aliasFromSubqueries(trimmed(tokensIn))) : trimmed(tokensIn);
        // Positions from a previous statement would make the loop below skip unrelated tokens.
        m_limitWordsAt = m_limitWordsEnd = -1;
        if (t.isEmpty())
            return fail(QStringLiteral("comando vazio"));
        const QString first = t[0].kind == Kind::Ident ? t[0].upper() : QString();
        out.returnsRows = first == u"SELECT" || first == u"WITH";
        if (first == u"MERGE" || first == u"DECLARE")
            return fail(first);
        if (first == u"SET")
            return translateSetRole(t, out);

        QString text;
        qsizetype i = 0;
        if (first == u"DELETE") {
            text += t[0].text;
            i = 1;
            const qsizetype k = nextSolid(t, i);
            // Oracle allows DELETE T WHERE ...; the missing FROM is added here, giving DELETE FROM
            // T WHERE ....
            if (k < t.size() && !t[k].isWord("FROM"))
                text += QStringLiteral(" FROM");
        }
        while (i < t.size()) {
            // Reached once the count of a row limit has been written: jumps over the words
            // translateRowLimit marked.
            if (i == m_limitWordsAt) {
                i = m_limitWordsEnd;
                continue;
            }
            const Token& tok = t[i];
            switch (tok.kind) {
            case Kind::Space:
            case Kind::Number:
                text += tok.text;
                ++i;
                break;
            case Kind::String:
                // Oracle has no empty text: '' is NULL.
                text += tok.text == u"''" ? QStringLiteral("NULL") : tok.text;
                ++i;
                break;
            case Kind::Quoted:
                // Collects the names that were written in quotes, without the quotes themselves.
                m_result.quotedNames.insert(tok.text.mid(1, tok.text.size() - 2));
                text += tok.text;
                ++i;
                break;
            case Kind::Bind:
                text += m_server ? kServerParameter : u'?';
                // Placeholders are matched by position, so a bind used twice is entered twice. The
                // value stays empty here; the name tells the caller which value belongs there.
                out.params.append({tok.text.toUpper(), {}});
                ++i;
                break;
            case Kind::Symbol:
                if (tok.isSymbol("(")) {
                    // Looks for Oracle's outer join mark, with or without spaces inside the
                    // parentheses, and rejects it instead of passing on a changed join.
                    const qsizetype a = nextSolid(t, i + 1);
                    const qsizetype b = nextSolid(t, a + 1);
                    if (a < t.size() && t[a].isSymbol("+") && b < t.size() && t[b].isSymbol(")"))
                        return fail(QStringLiteral("junção externa (+)"));
                }
                text += tok.text;
                ++i;
                break;
            case Kind::Ident:
                // X'0A1B': a binary literal, which PostgreSQL reads as bits.
                if (m_server && tok.isWord("X") && i + 1 < t.size() && t[i + 1].kind == Kind::String) {
                    text += QStringLiteral("decode(%1, 'hex')").arg(t[i + 1].text);
                    i += 2;
                    break;
                }
                if (!m_server && startsRowLimit(t, i)) {
                    if (!translateRowLimit(t, i, text))
                        return false;
                    break;
                }
                if (!translateName(t, i, text, out))
                    return false;
                break;
            }
        }
        out.text = text;
        return true;
    }

    // FETCH FIRST or FETCH NEXT at t[i] (a column may be named FETCH).
    static bool startsRowLimit(const Tokens& t, qsizetype i)
    {
        const qsizetype k = nextSolid(t, i + 1);
        return t[i].isWord("FETCH") && k < t.size() && (t[k].isWord("FIRST") || t[k].isWord("NEXT"));
    }

    // Oracle's row limit "FETCH FIRST|NEXT n ROW|ROWS ONLY" at t[i] becomes
    // the stand-in's "LIMIT n" (the server reads it as written). The count is
    // translated where it stands; the words after it are skipped on reaching them.
    bool translateRowLimit(const Tokens& t, qsizetype& i, QString& text)
    {
        // `first` is the word FIRST or NEXT, and the count starts right after it.
        const qsizetype first = nextSolid(t, i + 1);
        int depth = 0;
        for (qsizetype k = first + 1; k < t.size(); ++k) {
            if (t[k].isSymbol("("))
                ++depth;
            else if (t[k].isSymbol(")"))
                --depth;
            if (depth == 0 && t[k].isWord("PERCENT"))
                break;
            // Only a ROW or ROWS outside parentheses ends the count, which may itself be an
            // expression in parentheses.
            if (depth != 0 || !(t[k].isWord("ROWS") || t[k].isWord("ROW")))
                continue;
            const qsizetype only = nextSolid(t, k + 1);
            if (only >= t.size() || !t[only].isWord("ONLY"))
                break;
            text += QStringLiteral("LIMIT");
            // For FETCH FIRST 10 ROWS ONLY this writes LIMIT and lets the main loop go on at the
            // 10, so binds and functions in the count are translated as usual. On reaching ROWS,
            // the loop jumps past ONLY.
            m_limitWordsAt = k;
            m_limitWordsEnd = only + 1;
            i = first + 1;
            return true;
        }
        // PERCENT or WITH TIES: no stand-in form.
        return fail(QStringLiteral("FETCH"));
    }

    // A dotted name starting at t[i]; advances i past it.
    bool translateName(const Tokens& t, qsizetype& i, QString& text, SqlStatement& out)
    {
        // `parts` serves for comparing and looking up, while `written` keeps the name as spelled,
        // for output when nothing needs changing.
        QStringList parts{unquote(t[i])};
        QString written = t[i].text;
        qsizetype j = i + 1;
        while (j + 1 < t.size() && t[j].isSymbol(".")
               && (t[j + 1].kind == Kind::Ident || t[j + 1].kind == Kind::Quoted)) {
            parts << unquote(t[j + 1]);
            written += u'.' + t[j + 1].text;
            j += 2;
        }
        const qsizetype after = nextSolid(t, j);
        const bool callFollows = after < t.size() && t[after].isSymbol("(");
        const QString last = parts.last();

        // Requires a name in front, so a plain column called NEXTVAL is not touched.
        // APP.SEQ.NEXTVAL passes "APP.SEQ" as a parameter rather than as part of the text.
        if (parts.size() >= 2 && (last == u"NEXTVAL" || last == u"CURRVAL")) {
            const QString sequence = parts.mid(0, parts.size() - 1).join(u'.');
            if (m_server) {
                // The server's own sequences: per-session CURRVAL, no lock held.
                text += (last == u"NEXTVAL" ? QStringLiteral("nextval(") : QStringLiteral("currval("))
                        + kServerParameter + u')';
                out.params.append({QString(), sequence.toLower()});
            } else {
                text += (last == u"NEXTVAL" ? QStringLiteral("ORA_NEXTVAL(?)") : QStringLiteral("ORA_CURRVAL(?)"));
                out.params.append({QString(), sequence});
                // A query that draws a number also writes, since ORA_NEXTVAL updates the sequence
                // table, so it is marked as one unit. A mark set earlier is kept.
                m_result.atomic = m_result.atomic || out.returnsRows;
            }
        } else if (parts.size() >= 2 && standin::schemaNames().contains(parts.first())
                   && m_target.isFunction && m_target.isFunction(standInRoutineName(parts))) {
            const QString routine = m_server ? serverRoutineName(parts) : standInRoutineName(parts);
            text += routine;
            // Oracle lets a function without arguments be called without parentheses; both targets
            // need them.
            if (!callFollows)
                text += QStringLiteral("()");
            // A package function may write; its reads and writes form one unit
            // (on the server a single statement is one already). One that
            // only reads needs no write lock.
            const bool readsOnly = !m_server && m_target.readsOnly && m_target.readsOnly(routine);
            // Without a readsOnly lookup, a function counts as one that may write.
            m_result.atomic = m_result.atomic || (out.returnsRows && !m_server && !readsOnly);
        } else if (m_server && parts.size() == 2 && m_target.isSessionTable
                   && m_target.isSessionTable(parts.join(u'.'))) {
            // Session-private tables are the session's temporary tables there.
            text += QStringLiteral("pg_temp.") + t[j - 1].text;
        } else if (parts.size() == 1 && !callFollows && last == u"SYSDATE") {
            // A SYSDATE with a qualifier or followed by a parenthesis is some other name and does
            // not get here.
            text += QStringLiteral("ORA_SYSDATE()");
        } else if (parts.size() == 1 && !callFollows && last == u"USER" && t[i].kind == Kind::Ident) {
            // USER in quotes is an ordinary column name, hence the extra test on the token kind.
            text += QStringLiteral("ORA_USER()");
        } else if (parts.size() == 1 && (last == u"ROWNUM" || last == u"CONNECT" || last == u"PRIOR"
                                         || last == u"ROWID")) {
            // No translation exists for these words, so the statement is refused with the word as
            // the error.
            return fail(last);
        } else if (parts.size() == 1 && last == u"MINUS") {
            text += QStringLiteral("EXCEPT");
        } else if (parts.size() == 1 && last == u"FOR" && after < t.size() && t[after].isWord("UPDATE") && !m_server) {
            // Row locks: every statement runs alone on the stand-in.
            j = after + 1;
            const qsizetype k = nextSolid(t, j);
            if (k < t.size() && t[k].isWord("NOWAIT"))
                j = k + 1;
        } else {
            text += written;
        }
        // Stops right after the name; spaces and an argument list that follow are handled by the
        // main loop.
        i = j;
        return true;
    }

    bool translateSetRole(const Tokens& t, SqlStatement& out)
    {
        // With the spaces gone, the words sit at fixed places: SET, ROLE, the role name,
        // IDENTIFIED, BY and then the password.
        QList<Token> words;
        for (const Token& tok : t)
            if (tok.kind != Kind::Space)
                words << tok;
        if (words.size() < 3 || !words[1].isWord("ROLE") || words[2].kind == Kind::Symbol)
            return fail(QStringLiteral("SET"));
        // Stays empty when there is no IDENTIFIED BY and is bound all the same, so the call has
        // two arguments in both forms.
        QString password;
        if (words.size() > 3) {
            if (words.size() < 6 || !words[3].isWord("IDENTIFIED") || !words[4].isWord("BY"))
                return fail(QStringLiteral("SET"));
            // A password may start with a digit and so span several tokens.
            for (qsizetype k = 5; k < words.size(); ++k)
                password += words[k].text;
            if (password.size() >= 2 && password.startsWith(u'"') && password.endsWith(u'"'))
                password = password.mid(1, password.size() - 2);
        }
        // The password leaves the text and travels as a bound value.
        out.text = m_server ? QStringLiteral("SELECT ORA_SET_ROLE(%1, %1)").arg(kServerParameter)
                            : QStringLiteral("SELECT ORA_SET_ROLE(?, ?)");
        // The order must match the arguments of ORA_SET_ROLE: first the role, then the password.
        out.params.append({QString(), unquote(words[2])});
        out.params.append({QString(), password});
        // The text is a SELECT, but SET ROLE is a command, so the caller is told to expect no
        // rows.
        out.returnsRows = false;
        return true;
    }

    // Returns false so that a caller can record the error and give up in one statement.
    bool fail(const QString& construct)
    {
        m_result.error = construct;
        return false;
    }

private:
    const SqlTarget& m_target;
    const bool m_server;
    // Where the words after a row limit's count start and end (see translateRowLimit).
    qsizetype m_limitWordsAt = -1;
    // -1 means that no row limit is pending; the loop index is never negative, so it cannot match.
    qsizetype m_limitWordsEnd = -1;
    SqlTranslation& m_result;
};

// BEGIN ... END; : each statement inside is a DML statement or a procedure call.
bool translateBlock(const Tokens& t, const SqlTarget& target, SqlTranslation& result)
{
    // Walks back over spaces and semicolons to the last word, which must be END.
    qsizetype end = t.size() - 1;
    while (end >= 0 && (t[end].kind == Kind::Space || t[end].isSymbol(";")))
        --end;
    if (end < 1 || !t[end].isWord("END")) {
        result.error = QStringLiteral("bloco BEGIN sem END");
        return false;
    }
    const qsizetype begin = nextSolid(t, 0) + 1;
    // The tokens strictly between BEGIN and END.
    const Tokens body = t.mid(begin, end - begin);

    // Splits at semicolons outside parentheses. The one before END leaves an empty last piece,
    // which is skipped below.
    QList<Tokens> pieces{Tokens{}};
    int depth = 0;
    for (const Token& tok : body) {
        if (tok.isSymbol("("))
            ++depth;
        else if (tok.isSymbol(")"))
            --depth;
        if (depth == 0 && tok.isSymbol(";"))
            pieces.append(Tokens{});
        else
            pieces.last().append(tok);
    }

    StatementTranslator translator(target, result);
    const bool server = target.dialect == SqlDialect::Server;
    for (const Tokens& raw : pieces) {
        const Tokens piece = trimmed(raw);
        if (piece.isEmpty())
            continue;
        const QString first = piece[0].upper();
        // NULL; is PL/SQL's statement that does nothing, so it produces no statement.
        if (piece.size() == 1 && first == u"NULL")
            continue;
        SqlStatement statement;
        if (first == u"INSERT" || first == u"UPDATE" || first == u"DELETE") {
            if (!translator.translate(piece, statement))
                return false;
            statement.returnsRows = false;
            result.statements << statement;
            continue;
        }
        // name[.name[.name]] [ ( arguments ) ]
        if (piece[0].kind != Kind::Ident) {
            result.error = QStringLiteral("PL/SQL ") + piece[0].text;
            return false;
        }
        QStringList parts{first};
        qsizetype j = 1;
        while (j + 1 < piece.size() && piece[j].isSymbol(".") && piece[j + 1].kind == Kind::Ident) {
            parts << piece[j + 1].upper();
            j += 2;
        }
        const qsizetype open = nextSolid(piece, j);
        const bool hasArguments = open < piece.size() && piece[open].isSymbol("(");
        // After the name there may be either one argument list that runs to the end of the piece
        // or nothing at all. This turns away control statements such as IF A THEN ....
        if (hasArguments ? !piece.last().isSymbol(")") : open < piece.size()) {
            result.error = QStringLiteral("PL/SQL ") + first;
            return false;
        }
        const QString routine = standInRoutineName(parts);
        // Without a lookup no procedure is known, so every call is refused.
        if (!target.isFunction || !target.isFunction(routine)) {
            result.error = QStringLiteral("procedimento ") + parts.join(u'.');
            return false;
        }
        // A procedure call becomes a SELECT of the routine. It is built as tokens and sent through
        // the translator, so binds, sequences and functions in the arguments are treated as in
        // other statements.
        Tokens call{{Kind::Ident, QStringLiteral("SELECT")}, {Kind::Space, QStringLiteral(" ")}};
        if (server) // schema.routine, found again by the name translation
            call += Tokens{{Kind::Ident, parts.first()}, {Kind::Symbol, QStringLiteral(".")},
                           {Kind::Ident, parts.mid(1).join(QStringLiteral("__"))}};
        else
            call += Tokens{{Kind::Ident, routine}};
        if (hasArguments)
            call += piece.mid(open);
        else
            call += Tokens{{Kind::Symbol, QStringLiteral("(")}, {Kind::Symbol, QStringLiteral(")")}};
        // The routine name is already joined; keep it from being looked up again.
        if (!translator.translate(call, statement))
            return false;
        // The SELECT exists only to run the procedure, so its result is not passed on as rows.
        statement.returnsRows = false;
        result.statements << statement;
    }
    // Replaces whatever the single statements set. On the server a lone statement is a unit by
    // itself, while several need a common transaction.
    result.atomic = !server || result.statements.size() > 1;
    return true;
}

} // namespace

QString standInRoutineName(const QStringList& parts)
{
    return parts.join(QStringLiteral("__")).toUpper();
}

// Lists the binds in order of first appearance, each in its first spelling; :Id and :ID count as
// one. Text that cannot be split into tokens gives an empty list, not an error.
QStringList bindNames(const QString& sql)
{
    Tokens tokens;
    QString error;
    QStringList names;
    if (!tokenize(sql, tokens, error))
        return names;
    QSet<QString> seen;
    for (const Token& tok : tokens)
        if (tok.kind == Kind::Bind && !seen.contains(tok.upper())) {
            seen.insert(tok.upper());
            names << tok.text;
        }
    return names;
}

// Needs at least one part, because first() may not be called on an empty list. Unlike
// standInRoutineName, it leaves the case unchanged.
QString serverRoutineName(const QStringList& parts)
{
    return parts.first() + u'.' + parts.mid(1).join(QStringLiteral("__"));
}

// Chooses the placeholder text by the value's type, so PostgreSQL knows the type of the parameter.
// A null is written as NULL and has no '?', so it takes up no bind position; a null number gives
// CAST(NULL AS numeric).
QString serverPlaceholder(const QVariant& value)
{
    const bool null = !value.isValid() || value.isNull();
    const QString placeholder = null ? QStringLiteral("NULL") : QStringLiteral("?");
    // A value without a type offers nothing to cast to, so it becomes a bare NULL.
    if (!value.isValid())
        return placeholder;
    switch (value.typeId()) {
    case QMetaType::QDateTime:
    case QMetaType::QDate:
        return QStringLiteral("CAST(%1 AS oracle.date)").arg(placeholder);
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Bool:
        return QStringLiteral("CAST(%1 AS numeric)").arg(placeholder);
    default:
        return placeholder;
    }
}

SqlTranslation translateOracleSql(const QString& sql, const FunctionLookup& isFunction)
{
    // The last two lookups stay empty, so no function counts as read-only and each package
    // function found in a query makes it atomic.
    return translateOracleSql(sql, SqlTarget{SqlDialect::StandIn, isFunction, {}, {}});
}

SqlTranslation translateOracleSql(const QString& sql, const SqlTarget& target)
{
    SqlTranslation result;
    Tokens tokens;
    QString error;
    if (!tokenize(sql, tokens, error)) {
        result.error = error;
        return result;
    }
    // A statement may end with one ';' (Oracle tools accept it); more is a script.
    Tokens t = trimmed(tokens);
    const qsizetype first = nextSolid(t, 0);
    // Blocks are recognised before semicolons are checked, since they contain several of them by
    // nature.
    if (first < t.size() && (t[first].isWord("BEGIN") || t[first].isWord("DECLARE"))) {
        if (t[first].isWord("DECLARE")) {
            result.error = QStringLiteral("DECLARE");
            return result;
        }
        if (!translateBlock(t, target, result))
            result.statements.clear();
        return result;
    }
    if (!t.isEmpty() && t.last().isSymbol(";"))
        t.removeLast();
    for (const Token& tok : t)
        if (tok.isSymbol(";")) {
            result.error = QStringLiteral("vários comandos em um texto");
            return result;
        }
    // LOCK TABLE: every transaction of the stand-in holds the database's
    // write lock from its start, so there is nothing left to take. The
    // server takes the table lock as written.
    if (target.dialect == SqlDialect::StandIn && first < t.size() && t[first].isWord("LOCK"))
        return result;
    SqlStatement statement;
    StatementTranslator translator(target, result);
    if (translator.translate(t, statement))
        result.statements << statement;
    return result;
}

} // namespace platform
