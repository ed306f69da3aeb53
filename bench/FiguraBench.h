#pragma once
// The harness's one line per figure:
//   BENCH <name> value=<number> unit=<unit> target=<op><number>|none result=pass|fail
// A figure fails only when it misses its target.
#include <QList>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sys/resource.h>

namespace bench {

enum class Alvo { Nenhum, MaiorOuIgual, Menor, MenorOuIgual };

// Prints the figure's line; true unless it misses its target.
inline bool relatar(const char* nome, double valor, const char* unidade, Alvo alvo = Alvo::Nenhum, double limite = 0,
                    int casas = 2)
{
    bool passou = true;
    char textoAlvo[64] = "none";
    if (alvo == Alvo::MaiorOuIgual) {
        passou = valor >= limite;
        std::snprintf(textoAlvo, sizeof textoAlvo, ">=%.*f", casas, limite);
    } else if (alvo == Alvo::Menor) {
        passou = valor < limite;
        std::snprintf(textoAlvo, sizeof textoAlvo, "<%.*f", casas, limite);
    } else if (alvo == Alvo::MenorOuIgual) {
        passou = valor <= limite;
        std::snprintf(textoAlvo, sizeof textoAlvo, "<=%.*f", casas, limite);
    }
    std::printf("BENCH %s value=%.*f unit=%s target=%s result=%s\n", nome, casas, valor, unidade, textoAlvo,
                passou ? "pass" : "fail");
    std::fflush(stdout);
    return passou;
}

// Processor time (user and system) of this process, in seconds; children excluded.
inline double segundosCpu()
{
    rusage uso{};
    getrusage(RUSAGE_SELF, &uso);
    return double(uso.ru_utime.tv_sec + uso.ru_stime.tv_sec) + double(uso.ru_utime.tv_usec + uso.ru_stime.tv_usec) / 1e6;
}

inline double mediana(QList<double> valores)
{
    std::sort(valores.begin(), valores.end());
    return valores.at(valores.size() / 2);
}

// The value at fraction `p` of the sorted values (nearest rank); 0 for none.
inline double percentil(QList<double> valores, double p)
{
    if (valores.isEmpty())
        return 0;
    std::sort(valores.begin(), valores.end());
    const auto i = qsizetype(std::ceil(p * double(valores.size()))) - 1;
    return valores.at(std::clamp<qsizetype>(i, 0, valores.size() - 1));
}

} // namespace bench
