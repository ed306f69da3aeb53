#pragma once
#include <QByteArray>
#include <QObject>
#include <QSocketNotifier>
#include <QString>

// Line commands on standard input for the simulators; end of input ends them.
class LeitorComandos : public QObject {
    Q_OBJECT
public:
    explicit LeitorComandos(QObject* parent = nullptr);

signals:
    void linha(const QString& linha);
    void fimEntrada();

private:
    void ler();

    QSocketNotifier m_aviso;
    QByteArray m_pendente;
};

// "\x02", "\r", "\n", "\t" and "\\" in a command-line text, as bytes.
QByteArray decodificarEscapes(const QString& texto);
