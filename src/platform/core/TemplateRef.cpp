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

void FieldCodec<TemplateRef>::load(TemplateRef& f, const Json& j, LoadContext& ctx) {
    if (j.is_null()) {
        f.name.clear();
        return;
    }
    if (!j.is_string()) ctx.fail("expected a template name, got " + detail::jsonKind(j));
    std::string name = j.get<std::string>();
    if (!ctx.templateExists || !ctx.templateExists(name)) ctx.fail("no template named '" + name + "'");
    f.name = std::move(name);
}

}  // namespace tobbin
