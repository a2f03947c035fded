/*
 * Registers SortWays under its name, with no fields or operations.
 */
#include "game/population/SortWays.h"

#include "platform/core/Registration.h"

namespace tobbin {

TOBBIN_REGISTER(SortWays) {}

}  // namespace tobbin
