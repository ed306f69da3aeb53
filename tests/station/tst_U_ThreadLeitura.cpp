#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlDatabase>
#include <QTest>
#include <QTimer>

#include "DatabaseError.h"
#include "DateTimeValue.h"
#include "ErrosLeitura.h"
#include "U_GeraEtiquetaProducao.h"
#include "ModeloRegistros.h"
#include "EstacaoTeste.h"
#include "U_GeraEtiquetaProducao.h"
#include "RegistrosEstacao.h"
#include "U_KORVA.h"

namespace {

// A run whose line delivers the boxes the test gives it: each GetValue takes
// the next scripted box (message, error, box number, line), then waits like
// an idle line. Optionally it lingers once asked to stop, as a run still
// finishing its box does.
class LeituraRoteirizada : public TThreadLeitura {
public:
    struct Caixa {
        QString mensagem;
        QString erro;
        QString numeroCaixa;
        qint32 linha = 0;
        bool falhaBanco = false;   // the validation meets a database error
        QVariant dataProducao = {};
    };

    LeituraRoteirizada(TF_ProducaoAutomatizada& janela, QList<Caixa> caixas, int demoraAoTerminarMs = 0)
        : TThreadLeitura(janela, janela.edtprogresso), m_caixas(std::move(caixas)), m_demora(demoraAoTerminarMs)
    {
    }

protected:
    QString GetValue() override
    {
        if (!m_caixas.isEmpty()) {
            m_atual = m_caixas.takeFirst();
            vERRO = m_atual.erro;
            FNumeroCaixa = m_atual.numeroCaixa;
            vLinhaProducao = m_atual.linha;
            data_producao = m_atual.dataProducao;
            return m_atual.mensagem;
        }
        const QString valor = TThreadLeitura::GetValue();
        if (m_demora > 0)
            QThread::msleep(ulong(m_demora));   // finishing its box
        return valor;
    }

    void ValidarCaixa() override
    {
        if (!m_atual.falhaBanco)
            return;
        consultas.Q_Aux->setSql(QStringLiteral("select x from korva_pcp.tabela_que_nao_existe"));
        consultas.Q_Aux->open();
    }

private:
    QList<Caixa> m_caixas;
    Caixa m_atual;
    int m_demora;
};

// Rows read back with SQL nulls as plain null variants.
QList<QVariantList> semTipoNulo(QList<QVariantList> linhas)
{
    for (QVariantList& linha : linhas)
        for (QVariant& valor : linha)
            if (valor.isNull())
                valor = QVariant();
    return linhas;
}

// Resident memory of this process in bytes (Linux), 0 elsewhere.
[[maybe_unused]] qint64 memoriaResidente()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    return statm.readAll().split(' ').value(1).toLongLong() * 4096;
}

QStringList textosDoLog(const QString& caminho)
{
    QFile arquivo(caminho);
    if (!arquivo.open(QIODevice::ReadOnly | QIODevice::Text))
        return {QStringLiteral("<sem arquivo>")};
    QStringList textos;
    for (const QByteArray& linha : arquivo.readAll().split('\n'))
        if (!linha.isEmpty())
            textos << QString::fromUtf8(linha).section(QStringLiteral(": "), 1);
    return textos;
}

} // namespace

// Runs of the station: their cycle, their records, their end, their restarts.
class TestThreadLeitura : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
#ifdef RESTART_SOAK
        if (qstrcmp(QTest::currentTestFunction(), "reinicioPeriodico") != 0)
            QSKIP("the soak run repeats the restarts only");
#endif
        m_estacao = std::make_unique<EstacaoTeste>();
    }
    void cleanup()
    {
        m_estacao.reset();
        qunsetenv("KORVA_STATION_RESTART_MS");
    }

    void terminarEsperandoNaoGravaNada();
    void semMonitoramentoNenhumLog();
    void logNaoSegueLinkPlantado_data();
    void logNaoSegueLinkPlantado();
    void mirelSemBibliotecaGravaUm9994();
    void valoresDoRegistroDeErro_data();
    void valoresDoRegistroDeErro();
    void textosLongosCortadosNaColuna();
    void errosDoCicloViramRegistros();
    void falhaDoBancoEncerraComRegistro();
    void fecharJanelaComExecucaoTerminando();
    void reinicioPeriodico();

private:
    std::unique_ptr<EstacaoTeste> m_estacao;
};

void TestThreadLeitura::terminarEsperandoNaoGravaNada()
{
    JanelaTeste& janela = m_estacao->abrirJanela();
    const int antes = m_estacao->contarRegistros();
    janela.cbMonitorar->click();
    janela.automatizar(4, QDate(), true);
    QVERIFY(janela.ThreadAtual());
    QTRY_VERIFY(janela.logMonitoramento.Linhas().join(u'\n').contains(QLatin1String("Inicia ZeraVariaveisThread")));

    janela.pararEstacao();
    QTRY_VERIFY(m_estacao->execucoesLiberadas());
    QCOMPARE(m_estacao->contarRegistros(), antes);
    QCOMPARE(janela.edtprogresso->text(), QStringLiteral("Parado"));

    const QStringList logs = m_estacao->logsSalvos();
    QCOMPARE(logs.size(), 1);
    QVERIFY(QFileInfo(logs.first()).fileName().contains(QRegularExpression(QStringLiteral("^logEsteira\\d{8}_\\d{6}\\.doc$"))));
    QCOMPARE(textosDoLog(logs.first()),
             (QStringList{QStringLiteral("Inicio do Execute "), QStringLiteral("Passo DSR = 1 "),
                          QStringLiteral("Inicia While"), QStringLiteral("Inicia ZeraVariaveisThread"),
                          QStringLiteral("Valor Retorno GetValue(PLC) Fora: ")}));
    QVERIFY(m_estacao->erros.isEmpty());
}

void TestThreadLeitura::semMonitoramentoNenhumLog()
{
    // Without monitoring a run keeps no lines: no empty log is left behind.
    JanelaTeste& janela = m_estacao->abrirJanela();
    janela.automatizar(2, QDate(), true);
    QTRY_VERIFY(janela.ThreadAtual() && janela.ThreadAtual()->isRunning());
    janela.pararEstacao();
    QTRY_VERIFY(m_estacao->execucoesLiberadas());
    QVERIFY(m_estacao->logsSalvos().isEmpty());
    QVERIFY(QDir(m_estacao->pastaTemporaria()).entryList({QStringLiteral("logEsteira*")}, QDir::AllEntries | QDir::System).isEmpty());
}

void TestThreadLeitura::logNaoSegueLinkPlantado_data()
{
    QTest::addColumn<bool>("alvoExiste");
    QTest::newRow("link para um arquivo") << true;
    QTest::newRow("link pendente") << false;
}

void TestThreadLeitura::logNaoSegueLinkPlantado()
{
    // A link at every name the run's log can take in the next minute: the
    // log is a new file beside it, and what the link points to is untouched.
    QFETCH(bool, alvoExiste);
    const QString pasta = PastaPrivadaEstacao();
    QVERIFY(!pasta.isEmpty());
    const QString alvo = m_estacao->pastaTemporaria() + QStringLiteral("/alvo");
    if (alvoExiste) {
        QFile arquivo(alvo);
        QVERIFY(arquivo.open(QIODevice::WriteOnly));
        arquivo.write("de outro");
    }
    const QDateTime plantados = QDateTime::currentDateTime();
    for (int s = 0; s < 60; ++s)
        QVERIFY(QFile::link(alvo, pasta + QStringLiteral("logEsteira")
                                      + plantados.addSecs(s).toString(QStringLiteral("ddMMyyyy_hhmmss"))
                                      + QStringLiteral(".doc")));

    JanelaTeste& janela = m_estacao->abrirJanela();
    janela.cbMonitorar->click();
    janela.automatizar(2, QDate(), true);
    QTRY_VERIFY(janela.ThreadAtual() && janela.ThreadAtual()->isRunning());
    janela.pararEstacao();
    QTRY_VERIFY(m_estacao->execucoesLiberadas());
    QVERIFY2(QDateTime::currentDateTime() < plantados.addSecs(59), "the run outlasted the planted links");

    const QStringList logs = m_estacao->logsSalvos();
    QCOMPARE(logs.size(), 1);
    QVERIFY2(QFileInfo(logs.first()).fileName().endsWith(QLatin1String("_1.doc")), qPrintable(logs.first()));
    QVERIFY(textosDoLog(logs.first()).contains(QStringLiteral("Inicio do Execute ")));
    if (alvoExiste) {
        QFile arquivo(alvo);
        QVERIFY(arquivo.open(QIODevice::ReadOnly));
        QCOMPARE(arquivo.readAll(), QByteArray("de outro"));
    } else {
        QVERIFY(!QFileInfo::exists(alvo));
    }
}

void TestThreadLeitura::mirelSemBibliotecaGravaUm9994()
{
    QVERIFY2(!QFile::exists(QCoreApplication::applicationDirPath() + QStringLiteral("/WTClient.DLL")),
             "this test needs a folder without the OPC library");
    const qint64 proximoId =
        m_estacao->banco().sql(QStringLiteral("SELECT LAST_NUMBER + 1 FROM main.ORA_SEQUENCE WHERE SEQUENCE_NAME = "
                                              "'SQ_PRODUCAO_AUTOMATICA'"))
            .value(0).value(0).toLongLong();
    JanelaTeste& janela = m_estacao->abrirJanela();
    janela.automatizar(1, QDate(), true);

    const QList<QVariantList> registros = m_estacao->banco().sql(
        QStringLiteral("SELECT ID_PRODUCAO_AUTOMATICA, ID_LINHA_PRODUCAO, ID_PRE_ETIQUETA, ID_LOTE_ENTRADA, "
                       "DATA_PRODUCAO, STRING_PLC, ID_TABELA_PCP, USUARIO_CRIACAO, DATA_CRIACAO "
                       "FROM KORVA_PCP.PRODUCAO_AUTOMATICA WHERE MENSAGEM_ERRO = ?"),
        {erros::ERROR_9994});
    QCOMPARE(registros.size(), 2);   // the demo's and this run's
    const QVariantList& novo = registros.last();
    QCOMPARE(novo.value(0).toLongLong(), proximoId);
    QCOMPARE(novo.value(1).toInt(), 1);
    for (int coluna : {2, 3, 4, 5, 6})
        QVERIFY2(novo.value(coluna).isNull(), qPrintable(QString::number(coluna)));
    QCOMPARE(novo.value(7).toString(), QStringLiteral("OPERADOR"));
    QVERIFY(!novo.value(8).isNull());
    QVERIFY(janela.vErroThread);
    QVERIFY(!janela.vReiniciaThread);

    // Without the library the connection is refused as well: the station
    // ends stopped, its run freed, and nothing more is written.
    QCOMPARE(janela.btnInicio->text(), QStringLiteral("Iniciar"));
    QVERIFY(!janela.TimerThread->isActive());
    QTRY_VERIFY(m_estacao->execucoesLiberadas());
    QCOMPARE(janela.edtprogresso->text(), QStringLiteral("Parado"));
    QCOMPARE(m_estacao->contarRegistros(QStringLiteral("MENSAGEM_ERRO LIKE 'ERROR_9994%'")), 2);
    QCOMPARE(m_estacao->contarRegistros(QStringLiteral("ID_PRODUCAO_AUTOMATICA > 7")), 1);
}

void TestThreadLeitura::valoresDoRegistroDeErro_data()
{
    QTest::addColumn<QString>("erro");
    QTest::addColumn<int>("linha");
    QTest::addColumn<QString>("caixa");
    QTest::addColumn<double>("loteEntrada");
    QTest::addColumn<QVariant>("dataProducao");
    QTest::addColumn<QString>("op");
    QTest::addColumn<QVariantList>("esperado");   // line, pre-label, box row, date, order

    const QVariant nulo;
    const QDateTime quando(QDate(2026, 3, 9), QTime(14, 5, 7));
    QTest::newRow("caixa conhecida") << erros::ERROR_0005 << 2 << QStringLiteral("0000001001") << 0.0 << nulo
                                     << QString() << QVariantList{2, 1001LL, nulo, nulo, nulo};
    QTest::newRow("caixa não existe") << erros::ERROR_0004 << 0 << QStringLiteral("0000009999") << 0.0 << nulo
                                      << QString() << QVariantList{nulo, nulo, nulo, nulo, nulo};
    QTest::newRow("sem caixa") << erros::ERROR_0001 << 3 << QString() << 0.0 << nulo << QString()
                               << QVariantList{3, nulo, nulo, nulo, nulo};
    QTest::newRow("caixa não numérica") << erros::ERROR_0019 << 3 << QStringLiteral("00AB01") << 0.0 << nulo
                                        << QString() << QVariantList{3, nulo, nulo, nulo, nulo};
    // No pre-label at all: a record of pre-label 0 would point at nothing.
    QTest::newRow("caixa toda de zeros") << erros::ERROR_0001 << 3 << QStringLiteral("0000000000") << 0.0 << nulo
                                         << QString() << QVariantList{3, nulo, nulo, nulo, nulo};
    QTest::newRow("com lote, data e OP")
        << erros::ERROR_0020 << 2 << QStringLiteral("0000001002") << 15.0 << QVariant(quando) << QStringLiteral("77")
        << QVariantList{2, 1002LL, 15LL, QStringLiteral("09/03/2026 14:05:07"), QStringLiteral("77")};
}

void TestThreadLeitura::valoresDoRegistroDeErro()
{
    QFETCH(QString, erro);
    QFETCH(int, linha);
    QFETCH(QString, caixa);
    QFETCH(double, loteEntrada);
    QFETCH(QVariant, dataProducao);
    QFETCH(QString, op);
    QFETCH(QVariantList, esperado);
    const registros::ValoresRegistro v =
        registros::ValoresErro(erro, linha, caixa, loteEntrada, dataProducao, QStringLiteral("MSG"), op);
    const QVariantList obtido{v.id_linha_producao, v.id_pre_etiqueta, v.id_lote_entrada, v.data_producao,
                              v.id_tabela_pcp};
    for (int i = 0; i < esperado.size(); ++i) {
        QCOMPARE(obtido[i].isNull(), esperado[i].isNull());
        if (!esperado[i].isNull())
            QCOMPARE(obtido[i].toString(), esperado[i].toString());
    }
    QCOMPARE(v.mensagem_erro.toString(), erro);
    QCOMPARE(v.string_plc.toString(), QStringLiteral("MSG"));
}

void TestThreadLeitura::textosLongosCortadosNaColuna()
{
    // A controller text and an error text longer than their 4000-character
    // columns still make a record.
    const QString mensagem(5000, u'1');
    const registros::ValoresRegistro v = registros::ValoresErro(erros::ERROR_0019 + QStringLiteral(": ") + mensagem, 3,
                                                                QString(), 0, QVariant(), mensagem, QString());
    QCOMPARE(v.string_plc.toString(), mensagem.left(4000));
    QCOMPARE(v.mensagem_erro.toString().size(), 4000);
    QVERIFY(v.mensagem_erro.toString().startsWith(erros::ERROR_0019));
}

void TestThreadLeitura::errosDoCicloViramRegistros()
{
    JanelaTeste& janela = m_estacao->abrirJanela();
    janela.fabrica = [](JanelaTeste& j) {
        return std::make_unique<LeituraRoteirizada>(
            j, QList<LeituraRoteirizada::Caixa>{
                   {QStringLiteral("000100101000000100311D01%20150g"), erros::ERROR_0005, QStringLiteral("0000001001"), 2,
                    false, QDateTime(QDate(2026, 3, 9), QTime(14, 5, 7))},
                   {QStringLiteral("000100101000000999911D01%20000g"), erros::ERROR_0004, QStringLiteral("0000009999"), 0},
                   {QString(), erros::ERROR_9997, QString(), 1},
               });
    };
    janela.automatizar(2, QDate(), true);
    QTRY_COMPARE(m_estacao->contarRegistros(QStringLiteral("ID_PRODUCAO_AUTOMATICA > 7")), 3);
    QTRY_COMPARE(janela.caixasProcessadas(), 2);   // the third cycle had no box

    const QList<QVariantList> novos = semTipoNulo(m_estacao->banco().sql(
        QStringLiteral("SELECT ID_LINHA_PRODUCAO, ID_PRE_ETIQUETA, STRING_PLC, MENSAGEM_ERRO, DATA_PRODUCAO "
                       "FROM KORVA_PCP.PRODUCAO_AUTOMATICA WHERE ID_PRODUCAO_AUTOMATICA > 7 ORDER BY ID_PRODUCAO_AUTOMATICA")));
    QCOMPARE(novos.value(0), (QVariantList{2, 1001, QStringLiteral("000100101000000100311D01%20150g"), erros::ERROR_0005,
                                           platform::dateTimeToDays(QDateTime(QDate(2026, 3, 9), QTime(14, 5, 7)))}));
    QCOMPARE(novos.value(1), (QVariantList{QVariant(), QVariant(), QStringLiteral("000100101000000999911D01%20000g"),
                                           erros::ERROR_0004, QVariant()}));
    QCOMPARE(novos.value(2).value(3).toString(), erros::ERROR_9997);

    // The refreshed grid shows the new error with its colour; the run goes on.
    QTRY_VERIFY(janela.DS_MainTable->rowCount() > 0
                && janela.DS_MainTable->Valor(0, QStringLiteral("ID_PRODUCAO_AUTOMATICA")).toInt() >= 8);
    QCOMPARE(janela.btnInicio->text(), QStringLiteral("Parar"));
    QVERIFY(!janela.vErroThread);
    janela.pararEstacao();
    QTRY_VERIFY(m_estacao->execucoesLiberadas());
    QVERIFY(m_estacao->erros.isEmpty());
}

void TestThreadLeitura::falhaDoBancoEncerraComRegistro()
{
    JanelaTeste& janela = m_estacao->abrirJanela();
    janela.cbMonitorar->click();   // the run's log has lines to save
    janela.fabrica = [](JanelaTeste& j) {
        return std::make_unique<LeituraRoteirizada>(
            j, QList<LeituraRoteirizada::Caixa>{
                   {QStringLiteral("000100101000000100311D01%20150g"), QString(), QStringLiteral("0000001003"), 4, true}});
    };
    janela.automatizar(4, QDate(), true);
    QTRY_VERIFY(m_estacao->execucoesLiberadas());

    // One record for the failure, marked as a general error with the
    // failure's text (never a plain row of the grid); the window is stopped.
    QList<QVariantList> novos = semTipoNulo(m_estacao->banco().sql(
        QStringLiteral("SELECT ID_LINHA_PRODUCAO, ID_PRE_ETIQUETA, STRING_PLC, MENSAGEM_ERRO FROM KORVA_PCP.PRODUCAO_AUTOMATICA "
                       "WHERE ID_PRODUCAO_AUTOMATICA > 7")));
    QCOMPARE(novos.size(), 1);
    const QString mensagem = novos.first().takeLast().toString();
    QVERIFY2(mensagem.startsWith(erros::ERROR_9999 + QStringLiteral(": ")) && mensagem.contains(QLatin1String("tabela_que_nao_existe"), Qt::CaseInsensitive),
             qPrintable(mensagem));
    QCOMPARE(novos.first(), (QVariantList{4, 1003, QStringLiteral("000100101000000100311D01%20150g")}));
    QVERIFY(janela.vErroThread);
    QCOMPARE(janela.btnInicio->text(), QStringLiteral("Iniciar"));
    // The operator sees why the line stopped.
    QCOMPARE(janela.edtprogresso->text(), QStringLiteral("Parado: ") + mensagem);
    QVERIFY(!janela.TimerThread->isActive());
    QVERIFY(!janela.TimerReinicio->isActive());
    QCOMPARE(m_estacao->logsSalvos().size(), 1);
    QVERIFY(m_estacao->erros.isEmpty());
}

void TestThreadLeitura::fecharJanelaComExecucaoTerminando()
{
    // Closing while a run is still finishing its box: the window waits for it.
    JanelaTeste& janela = m_estacao->abrirJanela();
    janela.cbMonitorar->click();   // the run's log has lines to save
    janela.fabrica = [](JanelaTeste& j) {
        return std::make_unique<LeituraRoteirizada>(j, QList<LeituraRoteirizada::Caixa>{}, 300);
    };
    janela.automatizar(4, QDate(), true);
    QPointer<TThreadLeitura> execucao = janela.ThreadAtual();
    QTRY_VERIFY(execucao && execucao->isRunning());
    m_estacao->fecharJanela();
    QVERIFY(!execucao);
    QVERIFY(!m_estacao->janela());
    QCOMPARE(m_estacao->logsSalvos().size(), 1);
}

void TestThreadLeitura::reinicioPeriodico()
{
#ifdef RESTART_SOAK
    const int execucoes = 2000;
#else
    const int execucoes = 40;
#endif
    qputenv("KORVA_STATION_RESTART_MS", "15");
    const int conexoesAntes = int(QSqlDatabase::connectionNames().size());
    JanelaTeste& janela = m_estacao->abrirJanela();
    // Each run records one box, then idles until the restart; stopping, it
    // lingers a little so that it overlaps the next run.
    janela.fabrica = [](JanelaTeste& j) {
        return std::make_unique<LeituraRoteirizada>(
            j, QList<LeituraRoteirizada::Caixa>{{QStringLiteral("000100101000000100311D01%20150g"),
                                                 erros::ERROR_0008, QStringLiteral("0000001003"), 4}},
            5);
    };
    janela.automatizar(4, QDate(), true);
#ifdef RESTART_SOAK
    // Memory stays flat over thousands of runs.
    QTRY_VERIFY_WITH_TIMEOUT(janela.criadas.size() >= execucoes / 10, execucoes * 20);
    const qint64 memoriaInicial = memoriaResidente();
    const qsizetype arquivosIniciais = QDir(QStringLiteral("/proc/self/fd")).count();
#endif
    QTRY_VERIFY_WITH_TIMEOUT(janela.criadas.size() >= execucoes, execucoes * 200);
#ifdef RESTART_SOAK
    const qint64 crescimento = memoriaResidente() - memoriaInicial;
#if defined(__SANITIZE_THREAD__)
    // ThreadSanitizer's own shadow and trace memory is resident too and
    // grows with the run; the station's memory is checked in the other builds.
    qInfo("resident memory grew %lld bytes (not checked under ThreadSanitizer)", crescimento);
#else
    QVERIFY2(crescimento < 16 * 1024 * 1024, qPrintable(QString::number(crescimento)));
#endif
    // Nor do open files pile up.
    const qsizetype arquivos = QDir(QStringLiteral("/proc/self/fd")).count();
    QVERIFY2(arquivos < arquivosIniciais + 64, qPrintable(QStringLiteral("%1 -> %2").arg(arquivosIniciais).arg(arquivos)));
#endif
    QCOMPARE(janela.btnInicio->text(), QStringLiteral("Parar"));

    janela.pararEstacao();
    const int criadas = int(janela.criadas.size());
    QTRY_VERIFY_WITH_TIMEOUT(m_estacao->execucoesLiberadas(), 20000);
    // Every box taken was recorded once: none lost, none doubled. (A run
    // stopped before its first cycle takes no box.)
    QCOMPARE(m_estacao->contarRegistros(QStringLiteral("ID_PRODUCAO_AUTOMATICA > 7")), janela.caixasProcessadas());
    QVERIFY(janela.caixasProcessadas() <= criadas);
    // A new run waits until the finishing run has ended its box (its error
    // label included): restarted this often, only some runs take theirs.
    QVERIFY(janela.caixasProcessadas() >= 1);
    // Each run's own database connection went with its thread; the label
    // thread (which printed the error labels) keeps its own until the
    // generators are closed.
    EncerrarGeradoresEtiqueta();
    ReabrirGeradoresEtiqueta();
    // (dropped as the thread's last act, just after it reported its end)
    QTRY_COMPARE(int(QSqlDatabase::connectionNames().size()), conexoesAntes);
    QCOMPARE(janela.btnInicio->text(), QStringLiteral("Iniciar"));
    QVERIFY(m_estacao->erros.isEmpty());
}

QTEST_MAIN(TestThreadLeitura)
#include "tst_U_ThreadLeitura.moc"
