#pragma once
// The boxes a simulated line sends: box messages in the station's fixed layout, or texts in
// the "Quelmark" controller's own layout; read from a file or generated.
#include <QString>
#include <QStringList>

// What generated boxes look like; box ids (and alphanumeric ids) count up from primeiroId.
struct GeracaoCaixas {
    int quantidade = 5;
    qint64 produto = 100101;   // the demo's paleta, a box that passes validation
    qint64 primeiroId = 1;
    int pecas = 1;
    int gramas = 20150;
};

// The 32-character box message: product (9), box id (10), "R" (temperature), "1" (line
// type), "0", pieces (2), "%", grams (6) and "g".
QString mensagemCaixa(qint64 produto, qint64 idCaixa, int pecas, int gramas);
QStringList gerarMensagens(const GeracaoCaixas& geracao);

// A "Quelmark" text, 25 characters: reader "01", alphanumeric pre-label id (7), ";",
// product (6), pieces (3), ";", weight in kilograms with a point ("12.34").
QString textoQuelmark(const QString& idAlfa, qint64 produto, int pecas, int gramas);
// The same text when the reader could not read the pre-label: "NO LEIDO" in place of the id.
QString textoQuelmarkNaoLido(qint64 produto, int pecas, int gramas);
// Every naoLidoACada-th text (when above 0) is a "NO LEIDO" text.
QStringList gerarTextosQuelmark(const GeracaoCaixas& geracao, int naoLidoACada = 0);

// One box per line, as it goes to the station; empty lines and lines starting with "#" are
// skipped. Throws std::runtime_error when the file cannot be read.
QStringList lerArquivoCaixas(const QString& caminho);
