#pragma once
#include <QtGlobal>

// A port a station-host can listen on across its restarts: one the system
// never hands out by itself (below the ephemeral range), so that no other
// program's listener or connection takes it while the station is down.
quint16 portaFixaLivre();
