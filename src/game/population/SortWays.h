#pragma once
// Marks the parent object that groups the city's road junctions; it carries no data and does nothing.

#include "platform/core/Component.h"

namespace tobbin {

class SortWays : public Component {};

}  // namespace tobbin
