#pragma once
// Marks the parent object that groups the city's road paths; it carries no data and does nothing.

#include "platform/core/Component.h"

namespace tobbin {

class SortPaths : public Component {};

}  // namespace tobbin
