// Bullet inside its own library, and the library's internals from inside it: both allowed.
#include <btBulletDynamicsCommon.h>
#include <LinearMath/btVector3.h>
#include "platform/physics/internal/Other.h"
#include "platform/core/Log.h"
