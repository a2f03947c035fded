/*
 * Sets a template reference from a runtime value or from file data; null clears it, and a name is
 * stored only once it is known to exist.
 */
#include "platform/core/Registration.h"
#include "platform/core/SceneLoader.h"

namespace tobbin {

void FieldCodec<TemplateRef>::set(TemplateRef& f, const Value& v) {
    if (v.isNull()) {
        f.name.clear();
        return;
    }
    const std::string& name = v.toStr();
    if (!SceneLoader::templateExists(name)) throw std::invalid_argument("no template named '" + name + "'");
    f.name = name;
}

void FieldCodec<TemplateRef>::load(TemplateRef& f, const DataNode& j, LoadContext& ctx) {
    if (j.isNull()) {
        f.name.clear();
        return;
    }
    if (!j.isString()) ctx.fail("expected a template name, got " + j.kindName());
    std::string name = j.asString();
    // A context without a lookup counts as not finding the template.
    if (!ctx.templateExists || !ctx.templateExists(name)) ctx.fail("no template named '" + name + "'");
    f.name = std::move(name);
}

}  // namespace tobbin
