// Game code reaching past its layers: GL, a library it does not declare, another library's
// internals, a header spelt without its folder, and a system header.
#include <cmath>
#include <glm/vec3.hpp>
#include "platform/shooter/Gun.h"
#include <epoxy/gl.h>
#include "platform/nav/NavMesh.h"
#include "platform/physics/internal/World.h"
#include "Probe.h"
#include <unistd.h>
#include <somewhere/else.h>
