/*
 * Calls settings::current on awake for its side effect and ignores the returned values.
 */
#include "game/flow/SettingsLoader.h"

#include "game/flow/GameSettings.h"
#include "platform/core/Registration.h"

namespace tobbin {

TOBBIN_REGISTER(SettingsLoader) {}

void SettingsLoader::awake() {
    settings::current();
}

}  // namespace tobbin
