#pragma once
// A Veltrisca line's station-host and its controller (LinhasVeltrisca.h)
// running: the controller sends the next box once the last one's reply is
// in (after a pause, at a line's pace), and its output, read as it comes,
// times each reply.
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QProcess>
#include <QString>

#include "LinhasVeltrisca.h"

// Where the two programs are.
struct ProgramasLinha {
    QString stationHost;
    QString controlador;   // veltrisca-controller
};

class EstacaoEmProcesso : public QObject {
public:
    struct Caixa {
        qint64 enviadaNs = -1;   // on the run's clock
        qint64 respondidaNs = -1;
        bool aceita = false;     // answered 200
    };

    EstacaoEmProcesso(const linhas_veltrisca::LinhaVeltrisca& linha, const QElapsedTimer& relogio);
    ~EstacaoEmProcesso() override;

    // Starts the line's station on `banco` for `caixas` boxes, its output into
    // `arquivoLog`, then its controller, pausing `intervaloMs` after each
    // reply; both with `ambiente`. Both end with the calling process.
    void iniciar(const ProgramasLinha& programas, const BancoTeste& banco, const QProcessEnvironment& ambiente,
                 const QString& arquivoLog, int caixas, int intervaloMs);
    // The same in two steps: the station, then (once it listens, say) its controller.
    void iniciarEstacao(const ProgramasLinha& programas, const BancoTeste& banco, const QProcessEnvironment& ambiente,
                        const QString& arquivoLog, int caixas);
    void iniciarControlador(int intervaloMs);
    // The station takes connections on its line's port.
    bool escutando() const;

    const linhas_veltrisca::LinhaVeltrisca& linha() const { return m_linha; }
    QProcess& host() { return m_host; }
    QProcess& controlador() { return m_controlador; }
    // The end of the station's output, for a failure's message.
    QString saidaHost() const;
    // Box n (from 1), as far as it got.
    const QList<Caixa>& caixas() const { return m_caixas; }
    QList<double> latenciasMs() const;
    int aceitas() const;
    QString resumo() const { return m_resumo; }

private:
    void lerControlador();

    linhas_veltrisca::LinhaVeltrisca m_linha;
    const QElapsedTimer& m_relogio;
    QString m_arquivoLog;
    QString m_programaControlador;
    QProcessEnvironment m_ambiente;
    QProcess m_host;
    QProcess m_controlador;
    QByteArray m_pendente;
    QList<Caixa> m_caixas;
    QString m_resumo;
};

// Waits until every controller has ended (or `limiteMs` passed), reading
// their output meanwhile; then each station-host still running gets up to
// 60 s to end. Empty when every controller ended and every host ended
// cleanly, else what went wrong.
QString aguardarEstacoes(const QList<EstacaoEmProcesso*>& estacoes, int limiteMs);
