#pragma once
#include "Rotinas.h"

// The terminal parameters of the demo scale, whose frames are "S 012.345 kg"
// between STX and ETX (the scale simulator's defaults). Communication "S" is
// the serial line, "I" the TCP socket.
inline TParametrizacaoPeriferico parametrosBalancaDemo(const QString& comunicacao)
{
    TParametrizacaoPeriferico p;
    p.Parametrizado = true;
    p.TipoRotinaBalanca = QStringLiteral("G");
    p.PosicoesInicioEstab = 1;
    p.CaracterEstab = QStringLiteral("S");
    p.PosicoesInicioPeso = 3;
    p.TamanhoString = 7;
    p.NumeroDecimais = 3;
    p.UtilizaEstabilizacaoBalanca = 1;
    p.TamanhoBuffer = 12;
    p.CaracterInicio = 2;
    p.CaracterFim = 3;
    p.balancaComunicacao = comunicacao;
    return p;
}
