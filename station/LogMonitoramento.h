#pragma once
#include <QDateTime>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <atomic>

// The monitoring log's lines, shared by the reading threads (which add lines
// and save the log at the end of a run) and the window (which shows them).
// Lines are kept only while monitoring is on.
class TLogMonitoramento {
public:
    void SetAtivo(bool ativo) { m_ativo = ativo; }
    bool Ativo() const { return m_ativo; }

    // Adds "dd/mm/yyyy hh:mm:ss:zzz: texto" when monitoring is on; false otherwise.
    bool Registrar(const QString& texto, const QDateTime& quando = QDateTime::currentDateTime());
    void Limpar();

    QStringList Linhas() const;
    // Lines added since the window showed `exibidas` lines of clearing
    // `epoca`; when the log was cleared since, all lines and a reset flag.
    struct Novidades {
        quint64 epoca = 0;
        bool recomecar = false;
        QStringList linhas;
    };
    Novidades Desde(quint64 epoca, qsizetype exibidas) const;

    static QString Linha(const QString& texto, const QDateTime& quando);

private:
    mutable QMutex m_mutex;
    QStringList m_linhas;
    quint64 m_epoca = 0;
    std::atomic<bool> m_ativo{false};
};
