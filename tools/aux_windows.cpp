// Opens one of the module's auxiliary windows on a stand-in database, without
// a production line: the error window with a message, the accounting
// inconsistency window with demo inconsistencies, or a search window on a
// statement. Prints what the window answered.
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <memory>
#include <utility>
#include <stdexcept>

#include "C_PesquisaGlobal.h"
#include "C_PesquisaGlobal2.h"
#include "C_PesquisaGlobal5.h"
#include "C_PesquisaGlobal5Report.h"
#include "Database.h"
#include "DatabaseError.h"
#include "EnterpriseStandIn.h"
#include "ErroModulo.h"
#include "Query.h"
#include "StandIn.h"
#include "U_Datamodule_Library.h"
#include "U_Erro.h"

namespace {

QTextStream& out()
{
    static QTextStream stream(stdout);
    return stream;
}

void executar(const QString& sql, const QVariantList& valores = {})
{
    platform::Query comando;
    comando.setSql(sql);
    for (qsizetype i = 0; i < valores.size(); ++i)
        comando.bind(QString::number(i + 1), valores.at(i));
    comando.execSql();
}

int contarInconsistencias()
{
    platform::Query consulta;
    consulta.setSql(QStringLiteral("select count(*) n from korva_fis.inconsistencia_contabilizacao"));
    consulta.open();
    return consulta.fieldByName(QStringLiteral("n")).asInteger();
}

QString texto(const QVariant& valor)
{
    return valor.isNull() ? QStringLiteral("(nulo)") : valor.toString();
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Opens an auxiliary window of the station module."));
    parser.addHelpOption();
    const QCommandLineOption database(QStringLiteral("database"), QStringLiteral("Stand-in database directory (default: a new demo database)."), QStringLiteral("DIR"));
    const QCommandLineOption error(QStringLiteral("error"), QStringLiteral("Show the error window with this raw message."), QStringLiteral("TEXT"));
    const QCommandLineOption accounting(QStringLiteral("accounting"), QStringLiteral("Record N demo inconsistencies and raise an online accounting error."), QStringLiteral("N"));
    const QCommandLineOption search(QStringLiteral("search"), QStringLiteral("Search window: 1, 2, 5 or 5r."), QStringLiteral("WINDOW"));
    const QCommandLineOption sql(QStringLiteral("sql"), QStringLiteral("Statement of the search window."), QStringLiteral("SQL"),
                                 QStringLiteral("select id_processo, descricao, ativo from korva_pcp.processo"));
    const QCommandLineOption result(QStringLiteral("result"), QStringLiteral("1-based result column (default 1)."), QStringLiteral("N"), QStringLiteral("1"));
    const QCommandLineOption autoClose(QStringLiteral("auto-close"), QStringLiteral("Accept each window after MS milliseconds (headless runs)."), QStringLiteral("MS"));
    const QCommandLineOption screenshot(QStringLiteral("screenshot"), QStringLiteral("With --auto-close: save a picture (PNG) of the first window before closing it."), QStringLiteral("FILE"));
    parser.addOptions({database, error, accounting, search, sql, result, autoClose, screenshot});
    parser.process(app);

    try {
        QTemporaryDir temporaria;
        QString pasta = parser.value(database);
        if (pasta.isEmpty()) {
            pasta = temporaria.filePath(QStringLiteral("demo"));
            enterprise::createDatabase(pasta, true);
        }
        platform::HostSession sessao;
        enterprise::openHostSession(QDir(pasta).absolutePath(), QStringLiteral("aux-windows"), QStringLiteral("OPERADOR"), sessao);
        TDataModule_Library dataModule;
        dataModule.Database1->setHandle(&sessao);
        executar(QStringLiteral("BEGIN KORVA.PKG_KORVA.SET_EMPRESA(:1); END;"), {1});

        TF_Erro janelaErro;
        DefinirTratadorErro([&janelaErro](const std::exception& e) { janelaErro.Translate(e); });

        QTimer fechar;
        if (parser.isSet(autoClose)) {
            QObject::connect(&fechar, &QTimer::timeout, [imagem = parser.value(screenshot)]() mutable {
                if (auto* janela = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                    if (!imagem.isEmpty())
                        janela->grab().save(std::exchange(imagem, QString()), "PNG");
                    janela->accept();
                }
            });
            fechar.start(parser.value(autoClose).toInt());
        }

        if (parser.isSet(error)) {
            janelaErro.Translate(std::runtime_error(parser.value(error).toStdString()));
            out() << "shown: " << janelaErro.Memo1->toPlainText() << Qt::endl;
        } else if (parser.isSet(accounting)) {
            const int quantas = parser.value(accounting).toInt();
            for (int i = 1; i <= quantas; ++i)
                executar(QStringLiteral("insert into korva_fis.inconsistencia_contabilizacao "
                                        "(codigo_empresa, data, chave, especie, documento, descricao_erro) "
                                        "values (1, sysdate, :1, 'NF', :2, :3)"),
                         {QStringLiteral("LANC-%1").arg(i), QStringLiteral("%1").arg(1000 + i),
                          QStringLiteral("Conta contábil sem contrapartida no lançamento %1").arg(i)});
            out() << "inconsistencies recorded: " << contarInconsistencias() << Qt::endl;
            janelaErro.Translate(std::runtime_error("ORA-20999: Falha na contabilização (CTB_ONLINE)"));
            out() << "inconsistencies after handling: " << contarInconsistencias() << Qt::endl;
        } else if (parser.isSet(search)) {
            const QString qual = parser.value(search).toLower();
            const int coluna = parser.value(result).toInt();
            if (qual == u"1") {
                TF_PesquisaGlobal janela;
                janela.Query.setSql(parser.value(sql));
                janela.ResultField = coluna;
                out() << "answer: " << texto(janela.Open()) << Qt::endl;
            } else if (qual == u"2") {
                TF_PesquisaGlobal2 janela;
                out() << "answer: " << texto(janela.Open(parser.value(sql), coluna, 2, 1, pgWordSearch)) << Qt::endl;
            } else if (qual == u"5") {
                TF_PesquisaGlobal5 janela;
                out() << "answer: " << texto(janela.Open(parser.value(sql), coluna, 2, 1, pgWordSearch, {})) << Qt::endl;
            } else if (qual == u"5r") {
                TF_PesquisaGlobal5Report janela;
                janela.parametrosPesquisa.Sql = parser.value(sql);
                janela.parametrosPesquisa.ResultField = coluna;
                const std::unique_ptr<QStringList> escolhidos = janela.Open();
                out() << "answer: " << (escolhidos ? escolhidos->join(QStringLiteral(", ")) : QStringLiteral("(nenhum)"))
                      << Qt::endl;
            } else {
                out() << "unknown search window: " << qual << Qt::endl;
                return 64;
            }
        } else {
            parser.showHelp(64);
        }
        DefinirTratadorErro({});
        dataModule.Database1->setHandle(nullptr);
    } catch (const platform::DatabaseError& e) {
        out() << "error: " << e.message() << Qt::endl;
        return 1;
    } catch (const std::exception& e) {
        out() << "error: " << e.what() << Qt::endl;
        return 1;
    }
    return 0;
}
