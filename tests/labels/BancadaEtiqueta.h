#pragma once
#include <QElapsedTimer>
#include <QList>
#include <QMutex>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>

#include "BancoTeste.h"
#include "TEtiqueta.h"

// Plays the operator in front of the label messages: notes each failure told
// (text, font size, sound) and presses "Ok" on the open message.
class OperadorMensagens : public QObject {
    Q_OBJECT
public:
    struct Mensagem {
        QString texto;
        int tamanhoFonte = 0;
        bool som = false;
    };
    OperadorMensagens();
    QList<Mensagem> mensagens() const;
    QStringList textos() const;
    void limpar();
    // Milliseconds a message stays open before "Ok" is pressed.
    void demorar(int ms) { m_demora = ms; }

private:
    void verificar();
    QTimer m_timer;
    mutable QMutex m_trava;
    QList<Mensagem> m_mensagens;
    int m_demora = 0;
    QElapsedTimer m_aberta;
};

// The module loaded on a demo database of the test's own, as the demo
// terminal "ESTACAO-DEMO", with a temporary folder of its own.
class BancadaEtiqueta {
public:
    BancadaEtiqueta();
    ~BancadaEtiqueta();

    BancoTeste& banco() { return *m_banco; }
    QString pasta() const { return m_temp.path(); }
    QString caminho(const QString& nome) const { return m_temp.filePath(nome); }

    // A box-label request of the demo (layout 101, product 100101).
    TEtiqueta pedidoCaixa(const QString& porta, int copias, const QString& numeroCaixa) const;

    // Prints and waits for the end of the run; answers the generator's copy.
    TEtiqueta imprimir(const TEtiqueta& pedido, bool* impressa = nullptr);

    OperadorMensagens operador;

private:
    QTemporaryDir m_temp;
    QByteArray m_tmpAnterior, m_clienteAnterior;
    std::unique_ptr<BancoTeste> m_banco;
};

// The bytes of a file; empty when it cannot be read.
QByteArray lerArquivo(const QString& caminho);
