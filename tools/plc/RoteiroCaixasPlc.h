#pragma once
// The PLC's side of the box handshake with the station, box after box:
//   wait until the station's ready tag is 1; write the message's character codes into the
//   32 data tags and raise the identifier tag to 1; when the station lowers its ready tag
//   to 0 (it took the box) lower the identifier; when the ready tag is back at 1 (the box is
//   done) clear the data tags, and after the interval present the next box.
#include <QObject>
#include <QStringList>
#include <QTimer>

class ServidorTagsPlc;

struct NomesTagsPlc {
    QString identificador = QStringLiteral("MESA.IDENT");
    QString dados = QStringLiteral("MESA.DADOS"); // tags MESA.DADOS[0] to MESA.DADOS[31]
    QString pronto = QStringLiteral("MESA.PRONTO");

    QString dado(int indice) const { return dados + QLatin1Char('[') + QString::number(indice) + QLatin1Char(']'); }
};

class RoteiroCaixasPlc : public QObject {
    Q_OBJECT
public:
    static constexpr int kTagsDados = 32;

    // Creates the tags (identifier, ready, the data tags; all 0) on the server.
    RoteiroCaixasPlc(ServidorTagsPlc& servidor, NomesTagsPlc nomes, QObject* parent = nullptr);

    // Boxes are box messages; longer than 32 characters they are cut (with a warning).
    void adicionarCaixas(const QStringList& mensagens);
    void definirIntervalo(int milissegundos) { m_intervalo.setInterval(milissegundos); }
    void iniciar();

    const NomesTagsPlc& nomes() const { return m_nomes; }

signals:
    void caixaApresentada(int numero, const QString& mensagem);
    void caixaTomada(int numero);
    void caixaConcluida(int numero);
    // Every box of the script is done (more can still be added).
    void terminado();
    void aviso(const QString& texto);

private:
    enum class Etapa { Parado, AguardandoPronto, Apresentada, Tomada, Intervalo };

    void avancar();
    void apresentar(const QString& mensagem);
    void limparDados(const QVariant& valor);
    bool prontoVale(int valor) const;

    ServidorTagsPlc& m_servidor;
    NomesTagsPlc m_nomes;
    QStringList m_fila;
    QTimer m_intervalo;
    Etapa m_etapa = Etapa::Parado;
    int m_numero = 0;
};
