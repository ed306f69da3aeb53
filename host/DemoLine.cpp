/*
 * Runs a simulated production line for demonstrations, with boxes planned in code and simulator
 * processes standing in for the printer and the vendor's devices. start() plans the boxes once,
 * and that plan feeds the database rows, the box file and the serial codes, so the three agree.
 * The database and the file are ready before a process starts, because the controllers take their
 * port, box file or server name from them. After that, lines printed by the simulators drive the
 * counters. The line is stopped before the printer, so that labels already on their way can still
 * be stored and counted.
 */
#include "DemoLine.h"

#include "CaixasLinha.h"
#include "Query.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QRegularExpression>
#include <QTextStream>

namespace {

// One row per supported vendor. The name is also compared literally in writeBoxFile(),
// startController(), boxesSent() and repliesReceived(), so a new row needs its own branch there;
// startController() treats a name it does not test for as Mirel.
struct Vendor {
    const char* name;
    int line;        // the demo database's line of that vendor
};
constexpr Vendor kVendors[] = {{"veltrisca", 3}, {"quelmark", 2}, {"mirel", 1}, {"serial", 4}};

// The demo's two products: the paleta weighed as it comes, and the
// contrafilé in boxes of four pieces, which the Veltrisca demo separates
// into lots with a sample box.
constexpr qint64 kPaleta = 100101;
constexpr qint64 kContrafile = 100202;

// Only prepares the query on the named connection. The caller binds the parameters and then calls
// open() or execSql().
platform::Query statement(const QString& database, const QString& sql)
{
    platform::Query q(database);
    q.setSql(sql);
    return q;
}

// Takes the highest id plus one, or 1 for an empty table. The name is pasted into the SQL as both
// table and key column, so the key must be called ID_ plus the table name. Nothing reserves the
// id: insert the row before asking for the next one.
double nextId(const QString& database, const QString& table)
{
    auto q = statement(database, QStringLiteral("select nvl(max(ID_%1), 0) + 1 N from KORVA_PCP.%1").arg(table));
    q.open();
    return q.fieldByName(QStringLiteral("N")).asFloat();
}

// Inserts the current row of `source` into the table, with `overrides` in
// place of its own values.
void insertCopy(const QString& database, const QString& table, const platform::Query& source, const QVariantMap& overrides)
{
    QStringList columns;
    QStringList values;
    // The SQL text is set last, because the column list is complete only after both loops. Each
    // column name doubles as its parameter name.
    auto insert = statement(database, QString());
    auto add = [&](const QString& column, const QVariant& value) {
        columns << column;
        values << QLatin1Char(':') + column;
        insert.bind(column, value);
    };
    // The overrides go in first and do not depend on the source, so an empty source still gives a
    // row, made of the overrides alone.
    for (auto o = overrides.cbegin(); o != overrides.cend(); ++o)
        add(o.key(), o.value());
    // Field names are put in upper case before the lookup because the map's keys are case
    // sensitive. Override keys must therefore be upper case too, or the column would be listed
    // twice and the insert would fail.
    for (int i = 0; !source.isEmpty() && i < source.fieldNames().size(); ++i)
        if (const QString column = source.fieldNames().at(i).toUpper(); !overrides.contains(column))
            add(column, source.field(i).value());
    insert.setSql(QStringLiteral("insert into KORVA_PCP.%1 (%2) values (%3)")
                      .arg(table, columns.join(QStringLiteral(", ")), values.join(QStringLiteral(", "))));
    insert.execSql();
}

} // namespace

// The defaults describe an ordinary paleta of 20.15 kg with a fresh pre-label; planBoxes() changes
// only what differs.
struct DemoLine::Box {
    qint64 preLabel = 0;
    int productSequence = 1;  // SEQUENCIAL_PRODUTO of its pre-label
    qint64 product = kPaleta;
    int pieces = 1;
    int grams = 20150;
    bool newPreLabel = true;  // false: unknown or already used, on purpose
};

DemoLine::DemoLine(Settings settings, QObject* parent) : QObject(parent), m_settings(std::move(settings)) {}

// Also covers a start() that failed halfway: the stop methods skip whatever was never created.
// Stopping the printer can run a nested event loop for up to three seconds, so destruction may
// take that long.
DemoLine::~DemoLine()
{
    stopLine();
    stopPrinter();
}

// The comparison is exact, including case. lineId() searches the same table and gives 0 for a name
// that is not in it.
bool DemoLine::knownVendor(const QString& vendor)
{
    for (const Vendor& v : kVendors)
        if (vendor == QLatin1String(v.name))
            return true;
    return false;
}

int DemoLine::lineId() const
{
    for (const Vendor& v : kVendors)
        if (m_settings.vendor == QLatin1String(v.name))
            return v.line;
    return 0;
}

QString DemoLine::jobFolder() const
{
    return m_settings.folder + QStringLiteral("/labels");
}

// Ten boxes repeat: six good paletas, two contrafilés (the first of each lot
// is taken as a sample), one unknown pre-label, one over the weight limit,
// and one pre-label already used by an earlier box of the round.
QList<DemoLine::Box> DemoLine::planBoxes(qint64 firstPreLabel) const
{
    QList<Box> boxes;
    // Advances only for boxes that get a fresh pre-label, eight in a full round. Starting at
    // 10001, boxes 0 to 5 take 10001 to 10006, boxes 7 and 8 take 10007 and 10008, and the next
    // round begins at 10009.
    qint64 next = firstPreLabel;
    for (int i = 0; i < m_settings.boxes; ++i) {
        Box box;
        switch (i % 10) {
        case 3:
        case 7:
            box.productSequence = 2;
            box.product = kContrafile;
            box.pieces = 4;
            box.grams = 18420;
            break;
        case 6:
            // The remainder keeps the number at seven digits: box 6 gets 9000006, box 16 gets
            // 9000016.
            box.preLabel = 9000000 + i % 1000000; // no such pre-label
            box.newPreLabel = false;
            break;
        case 8:
            // This box keeps a fresh, valid pre-label, so its 40 kg is the only thing out of
            // order.
            box.grams = 40000;
            break;
        case 9:
            // The index is valid because i is at least 9 here. The copy brings along the first
            // box's pre-label and its newPreLabel flag, so the flag must be cleared or the box
            // would be given a new number below.
            box = boxes.at(i - 9); // the round's first box again
            box.newPreLabel = false;
            break;
        default:
            // Spreads the weights between 19850 and 20449 g in a repeatable way: box 0 weighs
            // 19850 g, box 5 weighs 20035 g, and box 20 wraps round to 19990 g.
            box.grams = 19850 + (i * 37) % 600;
            break;
        }
        if (box.newPreLabel)
            box.preLabel = next++;
        boxes << box;
    }
    return boxes;
}

bool DemoLine::start(const QString& databaseName, const QString& sourceTerminal, QString& error)
{
    // Kept because startController() and startSerialDevices() query the line's settings on the
    // same connection.
    m_database = databaseName;
    // mkpath also creates the parent folders, so the run's own folder exists before boxes.txt is
    // written into it.
    if (!QDir().mkpath(jobFolder())) {
        error = QStringLiteral("cannot make the folder %1").arg(jobFolder());
        return false;
    }
    // Numbering continues after the highest pre-label in the table, but not below 10001. An empty
    // table gives 1, which is raised to 10001; a highest id of 10250 gives 10251.
    auto top = statement(databaseName, QStringLiteral("select nvl(max(ID_PRE_ETIQUETA), 0) + 1 N from KORVA_PCP.PRE_ETIQUETA"));
    top.open();
    // Ids of 7 digits at most: the Quelmark text carries 7.
    const QList<Box> boxes = planBoxes(qMax<qint64>(qint64(top.fieldByName(QStringLiteral("N")).asFloat()), 10001));
    // Must come before the controller starts: the boxes refer to pre-labels inserted here, and the
    // Mirel branch reads the terminal row made here.
    prepareDatabase(databaseName, boxes, sourceTerminal);
    // The two lists run in parallel: the same index gives a box's code and its weight, which
    // feedSerialBox() relies on.
    for (const Box& box : boxes) {
        // The reader's code is the box message up to its "%": the station adds the weight.
        m_codes << mensagemCaixa(box.product, box.preLabel, box.pieces, box.grams).left(25);
        m_grams << box.grams;
    }
    // The order matters, and the first failure ends the chain with its message in error. The
    // controller comes last because it reads the box file and its boxes may lead to labels, for
    // which the printer must be ready. Processes already started keep running until the stop
    // methods are called.
    return writeBoxFile(boxes, error) && startPrinter(error) && startController(error);
}

void DemoLine::prepareDatabase(const QString& db, const QList<Box>& boxes, const QString& sourceTerminal)
{
    const int line = lineId();
    // Pre-labels printed at packing for this run's boxes.
    auto preLabel = statement(db, QStringLiteral("insert into KORVA_PCP.PRE_ETIQUETA (ID_PRE_ETIQUETA, ID_ALFA, "
                                                 "ID_LINHA_PRODUCAO, SEQUENCIAL_PRODUTO, AMOSTRA_AUTOMATICA) "
                                                 "values (:id, :alfa, :linha, :sequencial, 0)"));
    for (const Box& box : boxes) {
        // The unknown pre-label has to stay missing from the table, and the repeated one was
        // already inserted for the round's first box.
        if (!box.newPreLabel)
            continue;
        preLabel.bind(QStringLiteral("id"), double(box.preLabel));
        // Padded with zeros to seven characters: 10001 becomes 0010001.
        preLabel.bind(QStringLiteral("alfa"), QString::number(box.preLabel).rightJustified(7, QLatin1Char('0')));
        preLabel.bind(QStringLiteral("linha"), line);
        preLabel.bind(QStringLiteral("sequencial"), box.productSequence);
        preLabel.execSql();
    }
    // The line's orders never run out during a demonstration.
    auto orders = statement(db, QStringLiteral("update KORVA_PCP.ITEM_TABELA_PCP set QUANTIDADE_PRODUZIR = 1000000 "
                                               "where QUANTIDADE_PRODUZIR < 1000000 and ID_TABELA_PCP in "
                                               "(select ID_TABELA_PCP from KORVA_PCP.TABELA_PCP where ID_LINHA_PRODUCAO = :linha)"));
    orders.bind(QStringLiteral("linha"), line);
    orders.execSql();
    // The contrafilé of the Veltrisca line goes to a destination that
    // separates lots of 100 kg and samples each lot's first box and one box
    // further on (spaced sampling: the boxes in between are registered).
    statement(db, QStringLiteral("insert into KORVA_PEC.DESTINO_ABATE (ID_DESTINO_ABATE, DESCRICAO, UTILIZA_SEPARACAO_LOTE, "
                                 "QTDE_MAXIMA_KG_LOTE, TEMPO_PARADA_LOTE, COLETA_PRIMEIRA_CAIXA_LOTE, COLETA_ALEATORIA_CAIXA_LOTE, "
                                 "QTDE_CAIXA_COLETA_LOTE, UTILIZA_COLETA_LOTE) "
                                 "select 90, 'AMOSTRAS DEMONSTRAÇÃO', 1, 100, 1, 1, 1, 1, 1 from DUAL "
                                 "where not exists (select 1 from KORVA_PEC.DESTINO_ABATE where ID_DESTINO_ABATE = 90)"))
        .execSql();
    // Links production table 4 to the sampling destination: the table points to order 90, and the
    // order to destination 90. At 18.42 kg a box, five boxes make 92.1 kg and a sixth would pass
    // the 100 kg of a lot.
    statement(db, QStringLiteral("insert into KORVA_VEN.ORDEM_VENDA (ID_ORDEM_VENDA, CODIGO_EMPRESA, DESCRICAO, ID_DESTINO_ABATE) "
                                 "select 90, 1, 'DEMONSTRAÇÃO', 90 from DUAL "
                                 "where not exists (select 1 from KORVA_VEN.ORDEM_VENDA where ID_ORDEM_VENDA = 90)"))
        .execSql();
    // A sales order already set on this table is left as it is.
    statement(db, QStringLiteral("update KORVA_PCP.TABELA_PCP set ID_ORDEM_VENDA = 90 where ID_TABELA_PCP = 4 "
                                 "and ID_ORDEM_VENDA is null"))
        .execSql();

    // The demo terminal: the source terminal's parameters and scales, once.
    auto exists = statement(db, QStringLiteral("select count(*) N from KORVA_PCP.PARAMETRO_BALANCA where ESTACAO = :estacao"));
    exists.bind(QStringLiteral("estacao"), kTerminal);
    exists.open();
    if (exists.fieldByName(QStringLiteral("N")).asInteger() == 0) {
        auto source = statement(db, QStringLiteral("select * from KORVA_PCP.PARAMETRO_BALANCA where ESTACAO = :estacao"));
        source.bind(QStringLiteral("estacao"), sourceTerminal);
        source.open();
        // Kept in a variable because the copied scale rows below must point to the same new
        // terminal.
        const double id = nextId(db, QStringLiteral("PARAMETRO_BALANCA"));
        QVariantMap terminal{{QStringLiteral("ID_PARAMETRO_BALANCA"), id}, {QStringLiteral("ESTACAO"), kTerminal}};
        // With no source terminal to copy, the row consists of the id, the station name and this
        // company code, and no scales are copied.
        if (source.isEmpty())
            terminal.insert(QStringLiteral("CODIGO_EMPRESA"), 1);
        insertCopy(db, QStringLiteral("PARAMETRO_BALANCA"), source, terminal);
        auto scales = statement(db, QStringLiteral("select * from KORVA_PCP.PARAMETRO_BALANCA_ITEM where ID_PARAMETRO_BALANCA = :id"));
        scales.bind(QStringLiteral("id"), source.fieldByName(QStringLiteral("ID_PARAMETRO_BALANCA")).value());
        scales.open();
        // The next id is asked for on each pass, after the previous copy was inserted, so the
        // copies get consecutive ids: if the highest is 12, they become 13, 14 and so on.
        for (scales.first(); !source.isEmpty() && !scales.eof(); scales.next())
            insertCopy(db, QStringLiteral("PARAMETRO_BALANCA_ITEM"), scales,
                       {{QStringLiteral("ID_PARAMETRO_BALANCA_ITEM"), nextId(db, QStringLiteral("PARAMETRO_BALANCA_ITEM"))},
                        {QStringLiteral("ID_PARAMETRO_BALANCA"), id}});
    }
    // Its serial reader and scale are the simulators' pseudo-terminals.
    auto reader = statement(db, QStringLiteral("update KORVA_PCP.PARAMETRO_BALANCA set PORTA_LEITOR = :porta "
                                               "where ESTACAO = :estacao"));
    // Set again on each run, even for an existing terminal, since the folder may have changed. The
    // path must match the link that startSerialDevices() gives the reader simulator.
    reader.bind(QStringLiteral("porta"), m_settings.folder + QStringLiteral("/leitor"));
    reader.bind(QStringLiteral("estacao"), kTerminal);
    reader.execSql();
    auto scale = statement(db, QStringLiteral("update KORVA_PCP.PARAMETRO_BALANCA_ITEM set PORTA = :porta where COMUNICACAO = 'S' "
                                              "and ID_PARAMETRO_BALANCA in (select ID_PARAMETRO_BALANCA from "
                                              "KORVA_PCP.PARAMETRO_BALANCA where ESTACAO = :estacao)"));
    // Must match the scale simulator's link in startSerialDevices(). Scales whose COMUNICACAO is
    // not 'S' keep their port.
    scale.bind(QStringLiteral("porta"), m_settings.folder + QStringLiteral("/balanca"));
    scale.bind(QStringLiteral("estacao"), kTerminal);
    scale.execSql();
    auto printer = statement(db, QStringLiteral("update KORVA_PCP.PARAMETRO_BALANCA set PORTA_IMPRESSORA_1 = :porta "
                                                "where ESTACAO = :estacao"));
    // The same path that startPrinter() gives to the relay, which passes the jobs on to the
    // simulator.
    printer.bind(QStringLiteral("porta"), m_settings.folder + QStringLiteral("/impressora"));
    printer.bind(QStringLiteral("estacao"), kTerminal);
    printer.execSql();
}

bool DemoLine::writeBoxFile(const QList<Box>& boxes, QString& error) const
{
    QFile file(m_settings.folder + QStringLiteral("/boxes.txt"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        error = QStringLiteral("cannot write %1: %2").arg(file.fileName(), file.errorString());
        return false;
    }
    // The stream is destroyed before the file, so on return the text is flushed and the file
    // closed, ready for the controller to read. The messages are written whole, unlike the
    // shortened codes kept for the serial reader.
    QTextStream out(&file);
    for (const Box& box : boxes) {
        if (m_settings.vendor == QLatin1String("quelmark"))
            out << textoQuelmark(QString::number(box.preLabel), box.product, box.pieces, box.grams) << '\n';
        else
            out << mensagemCaixa(box.product, box.preLabel, box.pieces, box.grams) << '\n';
    }
    return true;
}

bool DemoLine::startPrinter(QString& error)
{
    m_printer = std::make_unique<SimulatorProcess>(
        QStringLiteral("label-printer-simulator"),
        QStringList{QStringLiteral("--port"), QString::number(m_settings.printerPort), QStringLiteral("--dir"), jobFolder()});
    // Connected before the start so that no line from the printer is missed. waitForPrinter() also
    // depends on this connection being made before its own.
    connect(m_printer.get(), &SimulatorProcess::line, this, &DemoLine::countStoredJob);
    if (!m_printer->start(QStringLiteral("listening "), 10000, error)) {
        // The process's own error text goes into the new message as its last argument, so the
        // cause is not lost.
        error = QStringLiteral("the label printer simulator cannot listen on 127.0.0.1:%1 (%2)")
                    .arg(m_settings.printerPort ? QString::number(m_settings.printerPort) : QStringLiteral("any port"), error);
        return false;
    }
    // The port is taken from what the simulator reports rather than from the settings, because a
    // setting of 0 lets it pick any free port.
    const quint16 port = quint16(m_printer->lineAfter(QStringLiteral("listening "))->toUInt());
    m_relay = std::make_unique<PrinterRelay>(m_settings.folder + QStringLiteral("/impressora"), port);
    return m_relay->open(error);
}

bool DemoLine::startController(QString& error)
{
    const QString boxFile = m_settings.folder + QStringLiteral("/boxes.txt");
    const QString interval = QString::number(m_settings.intervalMs);
    if (m_settings.vendor == QLatin1String("veltrisca")) {
        // The station listens on the line's port; the controller keeps trying
        // until the station has started.
        auto port = statement(m_database, QStringLiteral("select PORT_AUTOMATIZACAO from KORVA_PCP.LINHA_PRODUCAO "
                                                                     "where ID_LINHA_PRODUCAO = :linha"));
        port.bind(QStringLiteral("linha"), lineId());
        port.open();
        m_controller = std::make_unique<SimulatorProcess>(
            QStringLiteral("veltrisca-controller"),
            QStringList{QStringLiteral("--port"), port.fieldByName(QStringLiteral("PORT_AUTOMATIZACAO")).asString(),
                        QStringLiteral("--boxes"), boxFile, QStringLiteral("--interval-ms"), interval,
                        QStringLiteral("--terminator"), QStringLiteral("\\r\\n"), QStringLiteral("--retry-ms"),
                        QStringLiteral("500")});
        // Registered before the start so that early lines count. The texts must stay identical to
        // those boxesSent() and repliesReceived() ask for.
        m_controller->count(QStringLiteral(" sent: "));
        m_controller->count(QStringLiteral(" reply: "));
        // No ready line is awaited here: this controller is the connecting side, and the station
        // may not be listening yet.
        return m_controller->start(QString(), 0, error);
    }
    if (m_settings.vendor == QLatin1String("quelmark")) {
        // The station connects to the controller at the line's address.
        auto port = statement(m_database, QStringLiteral("select PORT_AUTOMATIZACAO from KORVA_PCP.LINHA_PRODUCAO "
                                                                     "where ID_LINHA_PRODUCAO = :linha"));
        port.bind(QStringLiteral("linha"), lineId());
        port.open();
        const QString number = port.fieldByName(QStringLiteral("PORT_AUTOMATIZACAO")).asString();
        m_controller = std::make_unique<SimulatorProcess>(
            QStringLiteral("quelmark-controller"),
            QStringList{QStringLiteral("--port"), number, QStringLiteral("--boxes"), boxFile, QStringLiteral("--interval-ms"), interval});
        m_controller->count(QStringLiteral(" sent: "));
        // Here the controller is the listening side, so the start succeeds only once it reports
        // that it is listening.
        if (!m_controller->start(QStringLiteral("listening "), 10000, error)) {
            error = QStringLiteral("the Quelmark controller simulator cannot listen on 127.0.0.1:%1 (%2)").arg(number, error);
            return false;
        }
        return true;
    }
    if (m_settings.vendor == QLatin1String("serial"))
        return startSerialDevices(error);
    // Mirel: the PLC's tag server, which the station's OPC client reaches by
    // its server name.
    m_controller = std::make_unique<SimulatorProcess>(
        QStringLiteral("plc-simulator"),
        QStringList{QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--boxes"), boxFile, QStringLiteral("--interval-ms"), interval});
    // One text marks a box shown to the station, the other a finished one; they serve as the sent
    // and reply counts for this vendor.
    m_controller->count(QStringLiteral(" presented: "));
    m_controller->count(QStringLiteral(" done"));
    if (!m_controller->start(QStringLiteral("listening "), 10000, error)) {
        error = QStringLiteral("the PLC simulator cannot listen (%1)").arg(error);
        return false;
    }
    auto server = statement(m_database, QStringLiteral("select PLC_TAG_SERVER from KORVA_PCP.PARAMETRO_BALANCA "
                                                                   "where ESTACAO = :estacao"));
    server.bind(QStringLiteral("estacao"), kTerminal);
    server.open();
    // Joins the configured server name and the address the simulator reported with an equals sign:
    // a name PLC1 and a line "listening 4840" would give PLC1=4840. The variable belongs to this
    // process and replaces any earlier value, so it must be set before the station's client looks
    // the server up.
    qputenv("WTCLIENT_SERVERS", (server.fieldByName(QStringLiteral("PLC_TAG_SERVER")).asString() + QLatin1Char('=')
                                 + *m_controller->lineAfter(QStringLiteral("listening ")))
                                    .toUtf8());
    return true;
}

bool DemoLine::startSerialDevices(QString& error)
{
    m_scale = std::make_unique<SimulatorProcess>(
        QStringLiteral("scale-simulator"), QStringList{QStringLiteral("--link"), m_settings.folder + QStringLiteral("/balanca")});
    m_controller = std::make_unique<SimulatorProcess>(
        QStringLiteral("reader-simulator"), QStringList{QStringLiteral("--link"), m_settings.folder + QStringLiteral("/leitor")});
    // Both devices must be up before the timer starts, since each box uses the scale and the
    // reader together. If the scale fails, the reader is not started.
    if (!m_scale->start(QStringLiteral("serial "), 10000, error) || !m_controller->start(QStringLiteral("serial "), 10000, error))
        return false;
    // A weighed box takes the line's whole weighing time; the next code must
    // find the station waiting for it.
    auto line = statement(m_database, QStringLiteral("select nvl(TIMEOUT_PESAGEM, 7000) T from KORVA_PCP.LINHA_PRODUCAO "
                                                     "where ID_LINHA_PRODUCAO = :linha"));
    line.bind(QStringLiteral("linha"), lineId());
    line.open();
    // The configured interval counts only when it is longer than the weighing time plus 1.5 s.
    // With the default of 7000 ms, a setting of 2000 becomes 8500, while 10000 stays. The first
    // box also waits one full interval.
    m_feeder.setInterval(qMax(m_settings.intervalMs, line.fieldByName(QStringLiteral("T")).asInteger() + 1500));
    connect(&m_feeder, &QTimer::timeout, this, &DemoLine::feedSerialBox);
    m_feeder.start();
    return true;
}

void DemoLine::feedSerialBox()
{
    // The timer stops on the tick after the last box, not together with it.
    if (m_fed >= m_codes.size()) {
        m_feeder.stop();
        return;
    }
    // The weight goes out before the code, because the code makes the station weigh and the scale
    // must already show this box. Grams become kilograms with three decimals: 19850 is sent as
    // "weight 19.850".
    m_scale->send(QStringLiteral("weight %1").arg(m_grams.at(m_fed) / 1000.0, 0, 'f', 3));
    m_controller->send(m_codes.at(m_fed));
    ++m_fed;
}

void DemoLine::stopLine()
{
    // The timer stops first so that no box is fed to devices that are shutting down.
    m_feeder.stop();
    if (m_scale)
        m_scale->stop();
    // A controller that sent everything is finishing its summary: let it.
    if (m_controller)
        m_controller->stop(500);
}

// The printer's "job N BYTES FILE": a job it stored, its labels read from the file.
void DemoLine::countStoredJob(const QString& printerLine)
{
    static const QRegularExpression stored(QStringLiteral("^job \\d+ \\d+ (.+)$"));
    const QRegularExpressionMatch job = stored.match(printerLine);
    if (!job.hasMatch())
        return;
    // Counted even if the file cannot be opened, because waitForPrinter() compares this number
    // with the relay's jobs. Only the label count needs the file.
    ++m_jobsStored;
    QFile file(job.captured(1));
    // In ZPL, ^XA opens a label format, so a job with three labels adds three.
    if (file.open(QIODevice::ReadOnly))
        m_labelsStored += int(file.readAll().count("^XA"));
}

// Until the printer has stored every job the relay passed on, or the time is up.
void DemoLine::waitForPrinter(int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    // Failed jobs are subtracted because they will not be stored: with five jobs of which one
    // failed, the wait ends at four. A printer that is not running ends it at once.
    while (m_relay && m_printer && m_printer->running() && !deadline.hasExpired()
           && m_jobsStored < m_relay->jobs() - m_relay->failedJobs()) {
        // A nested event loop, so the printer's output keeps being handled while waiting, along
        // with the program's other events. Any printer line or the timeout ends it, and the
        // conditions are then checked again. countStoredJob() was connected earlier and so runs
        // first, which means the count is up to date by then.
        QEventLoop loop;
        QTimer timeout;
        timeout.setSingleShot(true);
        connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
        connect(m_printer.get(), &SimulatorProcess::line, &loop, &QEventLoop::quit);
        timeout.start(int(deadline.remainingTime()));
        loop.exec();
    }
}

void DemoLine::stopPrinter()
{
    // Closed first so that the number of jobs to wait for no longer grows. The object is kept,
    // because waitForPrinter() still reads its counts.
    if (m_relay)
        m_relay->close();
    // Jobs still on their way get a moment to be stored; a printer that lost
    // them or never got them shows in the count.
    waitForPrinter(3000);
    if (m_printer)
        m_printer->stop();
}

QList<std::pair<QString, qint64>> DemoLine::processes() const
{
    QList<std::pair<QString, qint64>> list;
    // Simulators not created are left out; the scale exists only for the serial vendor.
    for (const auto* process : {m_printer.get(), m_controller.get(), m_scale.get()})
        if (process)
            list.append({process->program(), process->processId()});
    return list;
}

int DemoLine::boxesSent() const
{
    // The serial line has no controller output to count, so the boxes fed by the timer are the
    // figure.
    if (m_settings.vendor == QLatin1String("serial"))
        return m_fed;
    if (!m_controller)
        return 0;
    return m_controller->counted(m_settings.vendor == QLatin1String("mirel") ? QStringLiteral(" presented: ")
                                                                             : QStringLiteral(" sent: "));
}

int DemoLine::repliesReceived() const
{
    if (!m_controller)
        return 0;
    if (m_settings.vendor == QLatin1String("veltrisca"))
        return m_controller->counted(QStringLiteral(" reply: "));
    if (m_settings.vendor == QLatin1String("mirel"))
        return m_controller->counted(QStringLiteral(" done"));
    // Quelmark and serial have no reply count. The -1 tells this apart from 0, which means no
    // replies so far or no controller yet.
    return -1;
}
