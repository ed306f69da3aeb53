-- What every enterprise database on the server holds besides the schemas:
-- the Oracle behaviour neither PostgreSQL nor orafce offers, kept in public.
-- Runs once, before the schema scripts, as the database's owner.

-- Settings of the database: the clock (CLOCK_PINNED / CLOCK_OFFSET_SECONDS).
CREATE TABLE public.ora_setting (
    name   text PRIMARY KEY,
    value  text
);

-- Role passwords as salted hashes ("salt$sha256 of salt and password"); only
-- ora_set_role reads them.
CREATE TABLE public.ora_role_password (
    role      text PRIMARY KEY,
    password  text NOT NULL
);
REVOKE ALL ON public.ora_role_password FROM PUBLIC;

-- Session-private tables: each session creates these temporary tables when
-- it connects (written from the stand-in's description of them).
CREATE TABLE public.ora_session_table (
    name  text PRIMARY KEY,  -- SCHEMA.NAME as the module writes it
    ddl   text NOT NULL
);

-- SYSDATE: now, to the second, as the database's clock setting says.
CREATE FUNCTION public.ora_sysdate() RETURNS oracle.date
LANGUAGE sql STABLE AS $$
    SELECT coalesce(
        (SELECT nullif(value, '')::timestamp(0) FROM public.ora_setting WHERE name = 'CLOCK_PINNED'),
        (localtimestamp(0) + make_interval(secs => coalesce(
            (SELECT value::bigint FROM public.ora_setting WHERE name = 'CLOCK_OFFSET_SECONDS'), 0))))::oracle.date
$$;

-- USER: the enterprise user the session works for (stations log in with one
-- role and name their user when they connect), else the session's login.
CREATE FUNCTION public.ora_user() RETURNS text
LANGUAGE sql STABLE AS $$
    SELECT coalesce(nullif(current_setting('korva.usuario', true), ''), session_user::text)
$$;

-- SET ROLE role IDENTIFIED BY password: checks the password against the
-- stored hash; the server itself has no role passwords.
CREATE FUNCTION public.ora_set_role(p_role text, p_password text) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, public
-- A refused password never reaches the server's log with the statement.
SET log_min_error_statement = panic AS $$
DECLARE
    stored text;
BEGIN
    SELECT password INTO stored FROM public.ora_role_password WHERE role = upper(p_role);
    IF stored IS NULL THEN
        RAISE EXCEPTION 'ORA-01924: role ''%'' not granted or does not exist', p_role;
    END IF;
    IF encode(sha256(convert_to(split_part(stored, '$', 1) || coalesce(p_password, ''), 'UTF8')), 'hex')
       <> split_part(stored, '$', 2) THEN
        RAISE EXCEPTION 'ORA-01979: missing or invalid password for role ''%''', p_role;
    END IF;
END
$$;

-- TO_CHAR(number, mask, 'NLS_NUMERIC_CHARACTERS=''dg''') : the decimal and
-- group characters from the third argument.
CREATE FUNCTION public.to_char(p_value numeric, p_mask text, p_nls text) RETURNS text
LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
    chars text[] := regexp_match(p_nls, '=\s*''?([^''])([^''])''?\s*$');
    plain text := pg_catalog.to_char(p_value, p_mask);
BEGIN
    IF chars IS NULL THEN
        RETURN plain;
    END IF;
    -- Written with '.' and ',' (C locale), then swapped in one pass.
    RETURN translate(plain, '.,', chars[1] || chars[2]);
END
$$;
CREATE FUNCTION public.to_char(p_value timestamp, p_mask text, p_nls text) RETURNS text
LANGUAGE sql IMMUTABLE AS $$ SELECT pg_catalog.to_char(p_value, p_mask) $$;

-- Who reads these is granted when the database is provisioned.
REVOKE ALL ON public.ora_setting, public.ora_session_table FROM PUBLIC;
