/*
 * Registers SortPaths under its name, with no fields or operations.
 */
#include "game/population/SortPaths.h"

#include "platform/core/Registration.h"

namespace tobbin {

TOBBIN_REGISTER(SortPaths) {}

}  // namespace tobbin
