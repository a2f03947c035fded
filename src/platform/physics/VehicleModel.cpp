/*
 * Tells the physics world when a driving model is enabled, disabled or destroyed while still
 * listed, with listed_ guarding the last case.
 */
#include "platform/physics/VehicleModel.h"

#include "platform/core/Registration.h"
#include "platform/physics/internal/PhysicsWorld.h"

namespace tobbin {

VehicleModel::~VehicleModel() {
    if (listed_) PhysicsWorld::get().modelDisabled(*this);
}

void VehicleModel::onEnable() {
    PhysicsWorld::get().modelEnabled(*this);
}

void VehicleModel::onDisable() {
    PhysicsWorld::get().modelDisabled(*this);
}

TOBBIN_REGISTER(VehicleModel) {}

}  // namespace tobbin
