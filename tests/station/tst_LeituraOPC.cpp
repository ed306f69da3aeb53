// The OPC client of a "Mirel" run through the real WTClient.DLL, loaded as a
// run loads it, against the PLC tag simulator.
#include <QTest>

#include "AquisicaoMensagem.h"
#include "BibliotecaOPC.h"
#include "CaixasLinha.h"
#include "ErrosLeitura.h"
#include "LeituraOPC.h"
#include "PlcEmThread.h"

namespace {

// Serves both as the key in WTCLIENT_SERVERS and as the name the client connects to, so the two
// cannot drift apart.
const QString kServidor = QStringLiteral("Mirel.OPC.1");

// Takes the tag names from a default NomesTagsPlc rather than repeating them here. The result is
// filled by position: server, identifier, data, then ready tag; a changed field order in TTagsOPC
// would swap tags without a compile error, since they are strings.
TTagsOPC tagsDoSimulador()
{
    const NomesTagsPlc nomes;
    return {kServidor, nomes.identificador, nomes.dados, nomes.pronto};
}

// Asks the simulator directly through its own thread, bypassing the OPC client, so a write can be
// checked at the far end and still be read after the client has disconnected.
QVariant valorNoPlc(PlcEmThread& plc, const QString& tag)
{
    return plc.executar([&](ServidorTagsPlc& s, RoteiroCaixasPlc&) { return s.valor(tag); });
}

// The count as the simulator sees it, which can lag behind the client's own view after a
// disconnect.
int conexoesNoPlc(PlcEmThread& plc)
{
    return plc.executar([](ServidorTagsPlc& s, RoteiroCaixasPlc&) { return s.conexoes(); });
}

// A read's text, or "<falha>" when it failed.
QString lido(const std::optional<QString>& valor)
{
    // The marker keeps a failed read apart from a successful read of an empty value, which a plain
    // empty string would hide.
    return valor.value_or(QStringLiteral("<falha>"));
}

// Registers the run's items as start-up does; the failures in order.
QList<TFalhaOPC> registrar(TLeituraOPC& opc, const TTagsOPC& tags)
{
    QList<TFalhaOPC> falhas;
    // 31 is the last data index, not a count: indexes 0 to 31 give 32 data tags, and with the
    // write tag and the identifier the list has 34 items. A refused item does not stop the loop,
    // so the result has one entry per item.
    for (const TItemOPC& item : ItensDaPartida(tags, 31))
        falhas << opc.AdicionarItemOPC(item.tag, item.slot);
    return falhas;
}

} // namespace

// Loads the library once for all tests; each test then starts its own simulator, points the server
// name at that simulator's port and only then connects a client of its own. What the client
// reports is compared with what the simulator holds.
class TestLeituraOPC : public QObject {
    Q_OBJECT

    TBibliotecaOPC m_biblioteca;
    // Entry points shared by all tests. A test that needs one missing clears it in a copy, so the
    // next test still gets the full set.
    TPontosOPC m_pontos;

    void apontarPara(const PlcEmThread& plc)
    {
        qputenv("WTCLIENT_SERVERS", (kServidor + QStringLiteral("=127.0.0.1:%1").arg(plc.porta())).toLatin1());
    }

private slots:
    void initTestCase()
    {
        // Set before the library is loaded, so the value is in place whenever the library looks
        // for it.
        qputenv("WTCLIENT_TIMEOUT_MS", "2000");
        m_biblioteca.Carregar(QStringLiteral(WTCLIENT_DIR));
        m_pontos = m_biblioteca.Pontos();
        // A failure here makes Qt Test skip the test functions, which would otherwise call through
        // null pointers.
        QVERIFY(m_pontos._ConnectOPC && m_pontos._DisconnectOPC && m_pontos._ReadOPCItem);
    }

    // Write tag first, identifier second, then the 32 data tags in their slots.
    void partida()
    {
        PlcEmThread plc;
        apontarPara(plc);
        TLeituraOPC opc(m_pontos);
        QCOMPARE(opc.ConectarServidorOPC(kServidor), TFalhaOPC::Nenhuma);
        QVERIFY(opc.Conectado());
        QVERIFY(opc.mygrouphandle() > 0);

        const QList<TItemOPC> itens = ItensDaPartida(tagsDoSimulador(), 31);
        QCOMPARE(itens.size(), 34);
        QCOMPARE(itens.at(0).tag, QStringLiteral("MESA.PRONTO"));
        QCOMPARE(itens.at(0).slot, kSlotEscrita);
        QCOMPARE(itens.at(1).tag, QStringLiteral("MESA.IDENT"));
        QCOMPARE(itens.at(1).slot, kSlotIdentificador);
        // The data items start at position 2 of the list but at slot 0: position 2 is
        // MESA.DADOS[0] in slot 0, position 33 is MESA.DADOS[31] in slot 31.
        for (int i = 0; i < 32; ++i) {
            QCOMPARE(itens.at(i + 2).tag, QStringLiteral("MESA.DADOS[%1]").arg(i));
            QCOMPARE(itens.at(i + 2).slot, qint16(i));
        }

        QCOMPARE(registrar(opc, tagsDoSimulador()), QList<TFalhaOPC>(34, TFalhaOPC::Nenhuma));
        QCOMPARE(opc.mynumselecteditems(), qint16(34));
        // A set drops duplicates, so a size of 34 at the end proves that no two slots share a
        // handle.
        QSet<qint32> handles;
        for (const TItemOPC& item : itens) {
            QVERIFY(opc.ItemHandle(item.slot) > 0);
            handles.insert(opc.ItemHandle(item.slot));
        }
        QCOMPARE(handles.size(), 34);
        opc.DesconectarThread();
    }

    // A connection that cannot be made tells the run to warn and stop (9995);
    // every item after it fails on its own (9996).
    void conexaoRecusada_data()
    {
        // Two rows fail on the server's side and three lack an entry point; the "sem" prefix of
        // the latter is what the test body uses to tell them apart.
        QTest::addColumn<QString>("caso");
        QTest::newRow("servidor desconhecido") << "desconhecido";
        QTest::newRow("servidor recusa") << "recusa";
        QTest::newRow("_ConnectOPC ausente") << "semConnect";
        QTest::newRow("_AddOPCGroup ausente") << "semGrupo";
        QTest::newRow("_GetOPCItemName ausente") << "semNomes";
    }
    void conexaoRecusada()
    {
        QFETCH(QString, caso);
        PlcEmThread plc;
        apontarPara(plc);
        // A copy, so clearing a pointer below leaves the shared m_pontos whole for the following
        // rows and tests.
        TPontosOPC pontos = m_pontos;
        QString servidor = kServidor;
        if (caso == QLatin1String("desconhecido"))
            servidor = QStringLiteral("Outro.OPC.1");
        else if (caso == QLatin1String("recusa"))
            plc.executar([](ServidorTagsPlc& s, RoteiroCaixasPlc&) { s.recusarConexoes(true); });
        else if (caso == QLatin1String("semConnect"))
            pontos._ConnectOPC = nullptr;
        else if (caso == QLatin1String("semGrupo"))
            pontos._AddOPCGroup = nullptr;
        else
            pontos._GetOPCItemName = nullptr;

        TLeituraOPC opc(pontos);
        // The five causes give the same outcome, so the run needs only one reaction to a failed
        // connection.
        QCOMPARE(opc.ConectarServidorOPC(servidor), TFalhaOPC::Servidor);
        QCOMPARE(TextoFalhaOPC(TFalhaOPC::Servidor), erros::ERROR_9995);
        QCOMPARE(opc.myconnectionhandle(), -1);
        QVERIFY(!opc.Conectado());
        // An entry point the library lacks stops the call before it reaches the PLC.
        if (caso.startsWith(QLatin1String("sem")))
            QCOMPARE(conexoesNoPlc(plc), 0);

        // Registration is still tried in full without a connection and yields 34 separate item
        // failures.
        QCOMPARE(registrar(opc, tagsDoSimulador()), QList<TFalhaOPC>(34, TFalhaOPC::Item));
        QCOMPARE(TextoFalhaOPC(TFalhaOPC::Item), erros::ERROR_9996);
        QVERIFY(!opc.LerItemOPC(kSlotIdentificador));
        // Neither this write nor the disconnect returns a result; the point is that both can be
        // called on a client that never connected, leaving the handle at -1.
        opc.EscreverItemOPC(kSlotEscrita, QStringLiteral("1"));
        opc.DesconectarThread();
        QCOMPARE(opc.myconnectionhandle(), -1);
    }

    // One outcome per item the server does not know or the library cannot add.
    void itensRecusados()
    {
        PlcEmThread plc;
        apontarPara(plc);
        {
            // The inner block ends this client before the second one below connects to the same
            // simulator.
            TLeituraOPC opc(m_pontos);
            QCOMPARE(opc.ConectarServidorOPC(kServidor), TFalhaOPC::Nenhuma);
            TTagsOPC tags = tagsDoSimulador();
            tags.TagIdent = QStringLiteral("MESA.OUTRO");
            tags.TagRead = QString();
            const QList<TFalhaOPC> falhas = registrar(opc, tags);
            // Position 0 is the write tag, the only one left unchanged. The other 33 are the
            // identifier and the 32 data tags.
            QCOMPARE(falhas.at(0), TFalhaOPC::Nenhuma);
            QCOMPARE(falhas.mid(1), QList<TFalhaOPC>(33, TFalhaOPC::Item));
            // Refused items count too: one was accepted, yet the counter stands at 34.
            QCOMPARE(opc.mynumselecteditems(), qint16(34));
            opc.DesconectarThread();
        }
        TPontosOPC semAdicionar = m_pontos;
        // Connecting does not need this entry point, so the connection succeeds and the failure
        // only appears item by item.
        semAdicionar._AddOPCItem = nullptr;
        TLeituraOPC opc(semAdicionar);
        QCOMPARE(opc.ConectarServidorOPC(kServidor), TFalhaOPC::Nenhuma);
        QCOMPARE(registrar(opc, tagsDoSimulador()), QList<TFalhaOPC>(34, TFalhaOPC::Item));
        QCOMPARE(opc.AdicionarItemOPC(QStringLiteral("MESA.IDENT"), 100), TFalhaOPC::Item);
        opc.DesconectarThread();
    }

    // Names travel as at most 100 8-bit characters; browsing stops at 100.
    void nomes()
    {
        PlcEmThread plc;
        apontarPara(plc);
        // Ten characters plus 110 X make 120. The accented letters take one byte each in Latin-1
        // but two in UTF-8, so a cut at 100 characters also shows which encoding was used.
        const QString longo = QStringLiteral("LINHA.ÇÃO.") + QString(110, u'X');
        QCOMPARE(longo.size(), 120);
        plc.executar([&](ServidorTagsPlc& s, RoteiroCaixasPlc&) {
            // The tag exists only under its first 100 characters, so reading 7 through the full
            // name proves the client cut it exactly there.
            s.definirTag(longo.left(100), 7);
            for (int i = 0; i < 250; ++i)
                s.definirTag(QStringLiteral("SIM.ITEM%1").arg(i), 0);
        });
        const QStringList oferecidos =
            plc.executar([](ServidorTagsPlc& s, RoteiroCaixasPlc&) { return s.nomes(); });
        // Well over 100 names must be on offer, or the browsing limit would never be reached.
        QVERIFY(oferecidos.size() > 250);

        TLeituraOPC opc(m_pontos);
        QCOMPARE(opc.ConectarServidorOPC(kServidor), TFalhaOPC::Nenhuma);
        for (int i = 1; i <= 100; ++i)
            QCOMPARE(opc.myitemlist().at(i), oferecidos.at(i - 1).left(99)); // the buffer keeps its zero
        // The list is filled from index 1: entry 1 holds the first name offered, and entry 0 stays
        // empty.
        QVERIFY(opc.myitemlist().at(0).isEmpty());

        QCOMPARE(opc.AdicionarItemOPC(longo, 5), TFalhaOPC::Nenhuma);
        QCOMPARE(opc.myitemname(), longo.left(100).toLatin1());
        QCOMPARE(lido(opc.LerItemOPC(5)), QStringLiteral("7"));
        opc.DesconectarThread();
    }

    void lerEscrever()
    {
        PlcEmThread plc;
        apontarPara(plc);
        plc.executar([](ServidorTagsPlc& s, RoteiroCaixasPlc&) {
            s.definirTag(QStringLiteral("TEXTO"), QStringLiteral("Ação"));
            s.definirTag(QStringLiteral("VAZIO"), QVariant());
        });
        TLeituraOPC opc(m_pontos);
        QCOMPARE(opc.ConectarServidorOPC(kServidor), TFalhaOPC::Nenhuma);
        QCOMPARE(registrar(opc, tagsDoSimulador()), QList<TFalhaOPC>(34, TFalhaOPC::Nenhuma));
        // Slots 40 and 41 lie outside the 0 to 31 used by the data tags, so these extra items
        // replace none of them.
        QCOMPARE(opc.AdicionarItemOPC(QStringLiteral("TEXTO"), 40), TFalhaOPC::Nenhuma);
        QCOMPARE(opc.AdicionarItemOPC(QStringLiteral("VAZIO"), 41), TFalhaOPC::Nenhuma);

        QCOMPARE(lido(opc.LerItemOPC(kSlotIdentificador)), QStringLiteral("0"));
        QVERIFY(opc.mytimestamp() > 0);
        QCOMPARE(opc.myquality(), qint32(WT_QUALITY_GOOD));
        QCOMPARE(lido(opc.LerItemOPC(40)), QStringLiteral("Ação"));
        // A tag without a value is a successful read of empty text; a failure would show as
        // "<falha>" here.
        QCOMPARE(lido(opc.LerItemOPC(41)), QString());
        QVERIFY(!opc.LerItemOPC(-1));

        opc.EscreverItemOPC(kSlotEscrita, QStringLiteral("1"));
        // The write returns nothing to the caller, so its effect is checked in the simulator.
        QCOMPARE(valorNoPlc(plc, QStringLiteral("MESA.PRONTO")).toInt(), 1);
        // The PLC refuses a text that is not a whole number; the tag keeps its value.
        opc.EscreverItemOPC(kSlotEscrita, QStringLiteral("sim"));
        QCOMPARE(valorNoPlc(plc, QStringLiteral("MESA.PRONTO")).toInt(), 1);

        // A lost server shows up as failing reads.
        plc.executar([](ServidorTagsPlc& s, RoteiroCaixasPlc&) { s.derrubarConexoes(); });
        // Retried because the client may need a moment to notice that the connection has dropped.
        QTRY_VERIFY(!opc.LerItemOPC(kSlotIdentificador));
        opc.DesconectarThread();
    }

    void desconectarDuasVezes()
    {
        PlcEmThread plc;
        apontarPara(plc);
        TLeituraOPC opc(m_pontos);
        QCOMPARE(opc.ConectarServidorOPC(kServidor), TFalhaOPC::Nenhuma);
        registrar(opc, tagsDoSimulador());
        QCOMPARE(conexoesNoPlc(plc), 1);

        opc.DesconectarThread();
        QCOMPARE(opc.myconnectionhandle(), -1);
        QCOMPARE(opc.mynumselecteditems(), qint16(0));
        // The client resets its own state at once, while the simulator may see the connection
        // close a little later, hence the retry.
        QTRY_COMPARE(conexoesNoPlc(plc), 0);
        // The second call finds nothing left to release and must leave the handle at -1.
        opc.DesconectarThread();
        QCOMPARE(opc.myconnectionhandle(), -1);
        QVERIFY(!opc.LerItemOPC(kSlotIdentificador));

        // A run that never connected has nothing to release.
        TLeituraOPC nunca(m_pontos);
        nunca.DesconectarThread();
        QCOMPARE(nunca.myconnectionhandle(), -1);
    }

    // One box from the PLC's script, with the station's side of the handshake
    // as the run drives it: ready, read, busy, ready again.
    void caixaComHandshake()
    {
        PlcEmThread plc;
        apontarPara(plc);
        const QString mensagem = mensagemCaixa(123, 1001, 1, 12340);
        // The script is loaded and started before the client connects, but the box waits until the
        // station writes 1 to the ready tag.
        plc.executar([&](ServidorTagsPlc&, RoteiroCaixasPlc& r) {
            r.adicionarCaixas({mensagem});
            r.iniciar();
        });
        TLeituraOPC opc(m_pontos);
        QCOMPARE(opc.ConectarServidorOPC(kServidor), TFalhaOPC::Nenhuma);
        QCOMPARE(registrar(opc, tagsDoSimulador()), QList<TFalhaOPC>(34, TFalhaOPC::Nenhuma));
        const auto lerItem = [&](qint16 slot) { return opc.LerItemOPC(slot); };
        const auto semLog = [](const QString&) {};

        // No box while the station is not ready.
        TAquisicao r = AquisicaoMirel(lerItem, semLog, {});
        // Both texts empty means "no box yet", as opposed to a failed acquisition, which would
        // fill erro.
        QCOMPARE(r.mensagem, QString());
        QCOMPARE(r.erro, QString());
        QCOMPARE(r.estado.vDTRAnterior, QStringLiteral("0"));

        opc.EscreverItemOPC(kSlotEscrita, QStringLiteral("1"));   // Aguardando
        QTRY_COMPARE(lido(opc.LerItemOPC(kSlotIdentificador)), QStringLiteral("1"));
        // The state from the previous call goes back in. It remembers identifier "0", and the tag
        // now reads "1": that change announces a box.
        r = AquisicaoMirel(lerItem, semLog, r.estado);
        QCOMPARE(r.erro, QString());
        QCOMPARE(r.mensagem, mensagem);

        opc.EscreverItemOPC(kSlotEscrita, QStringLiteral("0"));   // Sincronizar
        // The PLC answers busy by lowering its identifier; waiting for this keeps the next
        // acquisition from running while it is still 1.
        QTRY_COMPARE(valorNoPlc(plc, QStringLiteral("MESA.IDENT")).toInt(), 0);
        QCOMPARE(AquisicaoMirel(lerItem, semLog, r.estado).mensagem, QString());

        opc.EscreverItemOPC(kSlotEscrita, QStringLiteral("1"));   // Aguardando after the box
        // Once ready is raised again the PLC clears the data of the box already read; the script
        // held only one, so no other follows.
        QTRY_COMPARE(valorNoPlc(plc, QStringLiteral("MESA.DADOS[0]")).toInt(), 0);
        // Has to come before the disconnect, since afterwards the client can no longer reach the
        // tag and the PLC would go on seeing a ready station.
        opc.EscreverItemOPC(kSlotEscrita, QStringLiteral("0"));   // the window stops the run
        opc.DesconectarThread();
        QCOMPARE(valorNoPlc(plc, QStringLiteral("MESA.PRONTO")).toInt(), 0);
    }
};

QTEST_MAIN(TestLeituraOPC)
#include "tst_LeituraOPC.moc"
