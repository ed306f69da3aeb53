#pragma once
// Veltrisca lines of the demo database made ready for station-host runs fed
// by veltrisca-controller over TCP: each line its own station (terminal),
// order, pre-labels and controller port; how a station-host and its
// controller are started for such a line.
#include "BancoTeste.h"

#include <QHostAddress>
#include <QProcessEnvironment>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QTcpServer>
#include <QTemporaryDir>

#include <stdexcept>
#include <vector>

namespace linhas_veltrisca {

inline quint16 portaLivre()
{
    QTcpServer servidor;
    servidor.listen(QHostAddress::LocalHost);
    return servidor.serverPort();
}

// One line's station; `porta` is where it listens for its controller.
struct LinhaVeltrisca {
    int id = 0;
    QString estacao;
    int primeiraPreEtiqueta = 0;
    int ordem = 0;
    quint16 porta = 0;
};

// Line 3 of the demo (terminal ESTACAO-DEMO, order 4) and `quantas` - 1
// copies of it: line 9 (terminal ESTACAO-LINHA-9, order 6), line 10
// (ESTACAO-LINHA-10, order 7) and so on, each with free ports of its own and
// pre-labels of its own from 100001, 200001, ...
inline std::vector<LinhaVeltrisca> linhasDemo(int quantas = 2)
{
    std::vector<LinhaVeltrisca> linhas{{3, QStringLiteral("ESTACAO-DEMO"), 100001, 4, 0}};
    for (int k = 1; k < quantas; ++k)
        linhas.push_back({8 + k, QStringLiteral("ESTACAO-LINHA-%1").arg(8 + k), 100001 + 100000 * k, 5 + k, 0});
    for (LinhaVeltrisca& linha : linhas)
        linha.porta = portaLivre();
    return linhas;
}

// Lots of up to 100 kg per product and day on the lines' orders (4 and 5),
// no samples (every box is registered), and room on the orders for every box
// (the demo orders plan 2000 kg, about 110 boxes an item).
inline void prepararPedidos(BancoTeste& banco)
{
    banco.sql(QStringLiteral("INSERT INTO KORVA_PEC.DESTINO_ABATE (ID_DESTINO_ABATE, DESCRICAO, UTILIZA_SEPARACAO_LOTE, "
                             "QTDE_MAXIMA_KG_LOTE, TEMPO_PARADA_LOTE, UTILIZA_COLETA_LOTE) "
                             "VALUES (10, 'LOTES SEM AMOSTRA', 1, 100, 1, 0)"));
    banco.sql(QStringLiteral("INSERT INTO KORVA_VEN.ORDEM_VENDA (ID_ORDEM_VENDA, CODIGO_EMPRESA, ID_DESTINO_ABATE) "
                             "VALUES (10, 1, 10)"));
    banco.sql(QStringLiteral("UPDATE KORVA_PCP.TABELA_PCP SET ID_ORDEM_VENDA = 10 WHERE ID_TABELA_PCP IN (4, 5)"));
    banco.sql(QStringLiteral("UPDATE KORVA_PCP.ITEM_TABELA_PCP SET QUANTIDADE_PRODUZIR = 100000 WHERE ID_TABELA_PCP IN (4, 5)"));
}

// Line 3 is the model: another line is its copy, with an order of its own (a
// copy of order 4) and a terminal of its own; the ids of the k-th copy's
// order items and terminal are the model's plus 1000 k. Then the line's controller
// port, its terminal's printer (a file) and `caixas` pre-labels from its first.
// Throws std::runtime_error on a statement the database refuses.
inline void prepararLinha(BancoTeste& banco, const LinhaVeltrisca& linha, const QString& impressora, int caixas)
{
    if (linha.id != 3) {
        // Copies of rows with a few columns changed, the same on both
        // backends, through a temporary table of one connection (the server
        // prepares no CREATE: run as it is).
        const auto executar = [&](const QString& comando) {
            QSqlQuery consulta(banco.conexaoHost());
            if (!consulta.exec(comando))
                throw std::runtime_error(consulta.lastError().text().toStdString());
        };
        const auto copiar = [&](const QString& tabela, const QString& onde, const QString& mudancas) {
            executar(QStringLiteral("CREATE TEMPORARY TABLE COPIA AS SELECT * FROM %1 WHERE %2").arg(tabela, onde));
            executar(QStringLiteral("UPDATE COPIA SET %1").arg(mudancas));
            executar(QStringLiteral("INSERT INTO %1 SELECT * FROM COPIA").arg(tabela));
            executar(QStringLiteral("DROP TABLE COPIA"));
        };
        const QString id = QString::number(linha.id);
        const int desvio = 1000 * (linha.id - 8);
        copiar(QStringLiteral("KORVA_PCP.LINHA_PRODUCAO"), QStringLiteral("ID_LINHA_PRODUCAO = 3"),
               QStringLiteral("ID_LINHA_PRODUCAO = %1, DESCRICAO = 'LINHA %1 - DESOSSA VELTRISCA'").arg(id));
        copiar(QStringLiteral("KORVA_PCP.TABELA_PCP"), QStringLiteral("ID_TABELA_PCP = 4"),
               QStringLiteral("ID_TABELA_PCP = %1, ID_LINHA_PRODUCAO = %2").arg(linha.ordem).arg(id));
        copiar(QStringLiteral("KORVA_PCP.ITEM_TABELA_PCP"), QStringLiteral("ID_TABELA_PCP = 4"),
               QStringLiteral("ID_ITEM_TABELA_PCP = ID_ITEM_TABELA_PCP + %1, ID_TABELA_PCP = %2").arg(desvio).arg(linha.ordem));
        copiar(QStringLiteral("KORVA_PCP.PARAMETRO_BALANCA"), QStringLiteral("ESTACAO = 'ESTACAO-DEMO'"),
               QStringLiteral("ID_PARAMETRO_BALANCA = ID_PARAMETRO_BALANCA + %1, ESTACAO = '%2'").arg(desvio).arg(linha.estacao));
        banco.sql(QStringLiteral("INSERT INTO KORVA_PCP.USUARIO_LINHA_PRODUCAO (USUARIO, ID_LINHA_PRODUCAO) VALUES ('OPERADOR', ?)"),
                  {linha.id});
    }
    banco.sql(QStringLiteral("UPDATE KORVA_PCP.LINHA_PRODUCAO SET HOST_AUTOMATIZACAO = '127.0.0.1', PORT_AUTOMATIZACAO = ? "
                             "WHERE ID_LINHA_PRODUCAO = ?"),
              {linha.porta, linha.id});
    banco.sql(QStringLiteral("UPDATE KORVA_PCP.PARAMETRO_BALANCA SET PORTA_IMPRESSORA_1 = ? WHERE ESTACAO = ?"),
              {impressora, linha.estacao});
    for (int id = linha.primeiraPreEtiqueta; id < linha.primeiraPreEtiqueta + caixas; ++id)
        banco.sql(QStringLiteral("INSERT INTO KORVA_PCP.PRE_ETIQUETA (ID_PRE_ETIQUETA, ID_LINHA_PRODUCAO, SEQUENCIAL_PRODUTO) "
                                 "VALUES (?, ?, 1)"),
                  {id, linha.id});
}

// A station-host's environment: offscreen, the test's role password and the
// deployment file `arquivoImplantacao`.
inline QProcessEnvironment ambienteHost(const QString& arquivoImplantacao)
{
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    ambiente.insert(QStringLiteral("KORVA_STATION_SETTINGS"), arquivoImplantacao);
    ambiente.insert(QStringLiteral("KORVA_ROLE_PASSWORD"), BancoTeste::senhaPapel());
    return ambiente;
}

// station-host's arguments: the line's station started on the test's
// database, stopped after `caixas` boxes.
inline QStringList argumentosHost(const BancoTeste& banco, const LinhaVeltrisca& linha, int caixas)
{
    const QStringList onde = banco.noServidor() ? QStringList{QStringLiteral("--server"), banco.uriServidor()}
                                                : QStringList{QStringLiteral("--database"), banco.pastaBanco()};
    return onde
           + QStringList{QStringLiteral("--user"), QStringLiteral("OPERADOR"), QStringLiteral("--station"), linha.estacao,
                         QStringLiteral("--line"), QString::number(linha.id), QStringLiteral("--start"),
                         QStringLiteral("--modeless"), QStringLiteral("--stop-after-boxes"), QString::number(caixas)};
}

// veltrisca-controller's arguments: one box message per pre-label of the
// line, each ended by CR LF, reconnecting every 200 ms; `extras` added.
inline QStringList argumentosControlador(const LinhaVeltrisca& linha, int caixas, const QStringList& extras = {})
{
    return QStringList{QStringLiteral("--port"), QString::number(linha.porta), QStringLiteral("--count"),
                       QString::number(caixas), QStringLiteral("--first-id"), QString::number(linha.primeiraPreEtiqueta),
                       QStringLiteral("--terminator"), QStringLiteral("\\r\\n"), QStringLiteral("--retry-ms"),
                       QStringLiteral("200")}
           + extras;
}

} // namespace linhas_veltrisca
