/*
 * Puts a component's scene file, object path, type name and the caller's field and problem texts
 * into one error line for the log.
 */
#include "platform/render/FieldCheck.h"

#include "platform/core/Component.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"

namespace tobbin {

void reportBadField(const Component& c, std::string_view field, std::string_view problem) {
    // A detached component, or one whose scene is absent or unnamed, has no file to name.
    std::string file = c.isAttached() && c.gameObject().scene() && !c.gameObject().scene()->name().empty()
                           ? "scenes/" + c.gameObject().scene()->name() + ".json"
                           : std::string("(built in code)");
    std::string path = c.isAttached() ? c.gameObject().path() : "?";
    Log::error(str(file, ": object '", path, "', component '", c.typeInfo().name, "', field '", field,
                   "': ", problem));
}

}  // namespace tobbin
