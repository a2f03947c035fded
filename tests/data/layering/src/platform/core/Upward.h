// A core header reaching up into the game and into the store's library.
#include <vector>
#include "platform/core/Log.h"
#include "game/flow/Probe.h"
#include <sqlite3.h>
