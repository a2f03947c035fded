/*
 * Turns lines of text into actions on the running game and gives each line one line of answer.
 * Console::run reads a stream to its end, and pumpAvailable takes what a descriptor has ready;
 * both pass over blank lines and '#' lines and hand the rest to execute. The first word picks the
 * command, and many commands split a dotted path and walk it from a root, one member at a time.
 * Errors thrown on the way are caught in executeRaw and become answers. The pointer's state, the
 * quit flag and a half-received line last from one call to the next.
 */
#include "app/Console.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <istream>
#include <ostream>
#include <stdexcept>

#include "platform/core/Runtime.h"
#include "platform/input/Input.h"
#include "platform/services/Adverts.h"
#include "platform/services/Analytics.h"
#include "platform/services/Platform.h"
#include "platform/store/Store.h"

namespace tobbin {
namespace {

// A console error: the message becomes the "error: ..." line.
struct CommandError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The result is a view into the caller's text, so that text must outlive it. A carriage return
// counts as blank, which lets lines with Windows endings work.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// Splits off the first word; the rest keeps its inner spaces (scene names have them).
std::string_view nextWord(std::string_view& s) {
    s = trim(s);
    size_t space = s.find_first_of(" \t");
    // With no blank left, `space` is npos and this takes the whole text. The next line must test
    // for npos, because substr from npos throws. "set A.b 5" gives "set" and leaves "A.b 5".
    std::string_view word = s.substr(0, space);
    s = space == std::string_view::npos ? std::string_view{} : trim(s.substr(space));
    return word;
}

// The words of a line: spaces separate them, except inside double quotes ("Main Camera", the
// quotes dropped), parentheses ("(1, 2, 3)") and brackets ("[a, b]"), which stay in one word.
std::vector<std::string> words(std::string_view s) {
    // For example, `Crate (1, 2, 3) "a b"` gives three words: Crate, (1, 2, 3) and a b.
    std::vector<std::string> out;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\r'))
            ++i;
        if (i >= s.size()) break;
        std::string word;
        // One count serves both kinds of bracket, so the word goes on until as many have closed as
        // were opened, whichever kind they are.
        int nesting = 0;
        bool quoted = false;
        for (; i < s.size(); ++i) {
            char c = s[i];
            // Inside quotes, blanks and brackets are plain characters; this test has to come
            // before the nesting count, or a quoted "(" would hold the word open.
            if (quoted) {
                if (c == '"')
                    quoted = false;
                else
                    word += c;
                continue;
            }
            // A quote does not start a new word, so quoted and bare text can join into one. A pair
            // with nothing in it still gives an empty word.
            if (c == '"') {
                quoted = true;
                continue;
            }
            if (nesting == 0 && (c == ' ' || c == '\t' || c == '\r')) break;
            if (c == '(' || c == '[') ++nesting;
            // A stray closing bracket must not take the count below zero, where the test for a
            // blank at nesting 0 would stop ending words.
            if ((c == ')' || c == ']') && nesting > 0) --nesting;
            word += c;
        }
        if (quoted) throw CommandError("a quote is not closed");
        out.push_back(std::move(word));
    }
    return out;
}

// A path's first word, quotes allowed: `set "Main Camera".fieldOfView 50`.
std::string firstWord(std::string_view& s) {
    s = trim(s);
    size_t i = 0;
    bool quoted = false;
    std::string word;
    for (; i < s.size(); ++i) {
        char c = s[i];
        if (c == '"') {
            // Quotes may open and close anywhere in the word and are left out of it: `"Main
            // Camera".fieldOfView 50` returns Main Camera.fieldOfView and leaves 50 in `s`.
            quoted = !quoted;
            continue;
        }
        if (!quoted && (c == ' ' || c == '\t')) break;
        word += c;
    }
    if (quoted) throw CommandError("a quote is not closed");
    // When the word ran to the end, `i` equals the size, for which substr gives an empty view and
    // does not throw.
    s = trim(s.substr(i));
    return word;
}

// The result has at least one part and none is empty, so callers may read parts[0] without a
// check. Quotes are gone by now, so a dot inside an object's name splits too.
std::vector<std::string> splitDots(std::string_view path) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        size_t dot = path.find('.', start);
        // At the last part `dot` is npos; the huge length is cut by substr to what is left of the
        // path.
        parts.emplace_back(path.substr(start, dot - start));
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    // This refuses an empty path as well as "A..b", ".b" and "A.", each of which yields an empty
    // part.
    for (auto& p : parts) {
        if (p.empty()) throw CommandError("malformed path '" + std::string(path) + "'");
    }
    return parts;
}

// The text must be a number from start to end: "12" passes, while "2.5" stops after one character
// of three and is refused. `what` names the expected thing in the message.
int parseInt(std::string_view s, const char* what) {
    try {
        size_t used = 0;
        int v = std::stoi(std::string(s), &used);
        if (used == s.size()) return v;
    } catch (const std::exception&) {
    }
    // Text that is no number, a number too large for int and leftover characters all end here,
    // with the same message.
    throw CommandError(std::string("expected ") + what + ", got '" + std::string(s) + "'");
}

// Works as parseInt does, and also refuses "inf" and "nan", which stof accepts, so that they do
// not reach positions, axes or the clock.
float parseFloat(std::string_view s, const char* what) {
    try {
        size_t used = 0;
        float v = std::stof(std::string(s), &used);
        if (used == s.size() && std::isfinite(v)) return v;
    } catch (const std::exception&) {
    }
    throw CommandError(std::string("expected ") + what + ", got '" + std::string(s) + "'");
}

// The most copies one `instantiate` may ask for; the count is checked before the first copy is
// made.
constexpr int kMaxInstances = 1000;

// Each frame gets the same Console::kFrame as its length, whatever real time has passed, so a
// script's `step` moves the game by a fixed amount.
void runFrames(long frames) {
    for (long i = 0; i < frames; ++i)
        Runtime::get().frame(Console::kFrame);
}

// The top-level object of that name in the running scene (a scene root, or an object created at
// the top), or nullptr.
GameObject* rootObject(std::string_view name) {
    // The first match in root order wins. A root already marked destroyed may still be in the list
    // and is passed over, so a later one of the same name can answer.
    for (auto& root : Runtime::get().scene().roots()) {
        if (root->name() == name && !root->isDestroyed()) return root.get();
    }
    return nullptr;
}

// Where a path starts: an object path (it has a '/'), the live component of that type in the scene
// (else the class-wide instance), or a top-level object by name (`Tobbin`, `Main Camera`).
Value rootOf(const std::string& head) {
    // A slash settles it: the text is looked up as an object path and nothing else is tried, so a
    // wrong path is reported as such.
    if (head.find('/') != std::string::npos) {
        GameObject* o = Runtime::get().scene().findByPath(head);
        if (!o) throw CommandError("no object at '" + head + "'");
        return ObjectValue{o};
    }
    const TypeInfo* type = TypeInfo::find(head);
    // A name that is no component type can mean just a top-level object, so the component searches
    // below are skipped.
    if (!type || !type->isComponent) {
        if (GameObject* o = rootObject(head)) return ObjectValue{o};
        throw CommandError("no component type or top-level object '" + head + "'");
    }
    if (Component* c = Runtime::get().scene().findComponent(*type)) return ComponentValue{c};
    if (type->instance) {
        // The class-wide instance may hold a null component; then the search goes on and does not
        // answer with null.
        Value v = type->instance();
        if (v.is<ComponentValue>() && v.as<ComponentValue>().component) return v;
    }
    if (Component* c = Runtime::get().scene().findComponent(*type, true)) return ComponentValue{c};
    // Reached when a type has no component to offer. A type name therefore wins over a top-level
    // object of the same name, which is tried last.
    if (GameObject* o = rootObject(head)) return ObjectValue{o};
    throw CommandError("no " + head + " in the scene");
}

// The object behind a value: the object itself, or the one a component sits on. Null for a null
// reference, a component not attached to an object and any other kind of value, so callers must
// check the result.
GameObject* objectOf(const Value& v) {
    if (v.is<ObjectValue>()) return v.as<ObjectValue>().object;
    if (v.is<ComponentValue>()) {
        Component* c = v.as<ComponentValue>().component;
        return c && c->isAttached() ? &c->gameObject() : nullptr;
    }
    return nullptr;
}

// The members every object has when a path goes through an object reference.
bool objectMember(GameObject& o, const std::string& name, Value& out) {
    // Answers true when the name is known; on false `out` is left as it was and the caller tries
    // something else, such as a component type.
    Transform& t = o.transform();
    if (name == "name")
        out = o.name();
    else if (name == "tag")
        out = o.tag();
    else if (name == "layer")
        out = o.layer();
    else if (name == "active")
        out = o.activeInHierarchy();
    else if (name == "activeSelf")
        out = o.activeSelf();
    else if (name == "position")
        out = t.position();
    else if (name == "eulerAngles")
        out = t.eulerAngles();
    else if (name == "localPosition")
        out = t.localPosition();
    else if (name == "localEulerAngles")
        out = t.localEulerAngles();
    else if (name == "localScale")
        out = t.localScale();
    else if (name == "childCount")
        out = static_cast<int>(o.childCount());
    else if (name == "path")
        out = o.path();
    else
        return false;
    return true;
}

// The writing side of objectMember, for fewer names: path and childCount can be read but not set.
// Here "active" sets the object's own switch, while reading it answers for the whole hierarchy, so
// it can read false after being set to true under a parent that is off.
bool setObjectMember(GameObject& o, const std::string& name, const Value& v) {
    Transform& t = o.transform();
    // The vector members are decoded into this first and handed to the transform afterwards, so a
    // value the codec throws on leaves the transform untouched.
    vec3 vec{};
    if (name == "name")
        o.setName(v.toStr());
    else if (name == "tag")
        o.setTag(v.toStr());
    else if (name == "layer")
        o.setLayer(v.toInt());
    else if (name == "activeSelf" || name == "active")
        o.setActive(v.toBool());
    else if (name == "position")
        FieldCodec<vec3>::set(vec, v), t.setPosition(vec);
    else if (name == "localPosition")
        FieldCodec<vec3>::set(vec, v), t.setLocalPosition(vec);
    else if (name == "eulerAngles")
        FieldCodec<vec3>::set(vec, v), t.setEulerAngles(vec);
    else if (name == "localEulerAngles")
        FieldCodec<vec3>::set(vec, v), t.setLocalEulerAngles(vec);
    else if (name == "localScale")
        FieldCodec<vec3>::set(vec, v), t.setLocalScale(vec);
    else
        return false;
    return true;
}

// One step along a path: a field of a component or record, a member or component of an object,
// or an item of a list.
Value member(const Value& at, const std::string& name) {
    // For a component the order is declared field, then dynamic member, then the members of its
    // object. That is how a path such as Tobbin.position can pass through a component to the
    // object that carries it.
    if (at.is<ComponentValue>()) {
        Component* c = at.as<ComponentValue>().component;
        if (!c) throw CommandError("null has no '" + name + "'");
        if (const FieldInfo* f = c->typeInfo().field(name)) return f->get(c);
        // A type may offer members worked out by name at run time; no value from it means the name
        // is unknown there and the search goes on.
        if (const auto& dynamic = c->typeInfo().dynamicMember) {
            if (std::optional<Value> v = dynamic(c, name)) return *v;
        }
        // Without an object there is nothing further to search, so the error names the type. An
        // attached component falls through to the object branch below.
        if (!c->isAttached()) throw CommandError(c->typeInfo().name + " has no field '" + name + "'");
    }
    if (at.is<RecordValue>()) {
        const RecordValue& r = at.as<RecordValue>();
        if (const FieldInfo* f = r.type->field(name)) return f->get(r.address);
        throw CommandError(r.type->name + " has no field '" + name + "'");
    }
    if (at.is<std::shared_ptr<ValueList>>()) {
        const auto& list = *at.as<std::shared_ptr<ValueList>>();
        // Inside a list the path part is the item's position, counted from 0: with three items, 0
        // to 2 are accepted and 3 is an error.
        int index = parseInt(name, "a list index");
        if (index < 0 || index >= static_cast<int>(list.size())) {
            throw CommandError("index " + name + " is outside the list of " + std::to_string(list.size()));
        }
        return list[index];
    }
    if (at.is<ObjectValue>() || at.is<ComponentValue>()) {
        // Catches an empty object reference; a null component was already refused above.
        GameObject* o = objectOf(at);
        if (!o) throw CommandError("null has no '" + name + "'");
        Value out;
        if (objectMember(*o, name, out)) return out;
        // The object's own members were tried first, so a component type that shares a name with
        // one of them cannot be reached this way.
        if (const TypeInfo* type = TypeInfo::find(name)) {
            Component* c = o->getComponent(*type);
            if (!c) throw CommandError("'" + o->path() + "' has no " + name);
            return ComponentValue{c};
        }
        throw CommandError("'" + o->path() + "' has no member or component '" + name + "'");
    }
    throw CommandError("a value has no '" + name + "'");
}

// Walks the first `count` parts, which lets a caller stop early: `set` and `call` leave off the
// last part to get the holder of the field or operation. `count` must not exceed the number of
// parts.
Value resolve(const std::vector<std::string>& parts, size_t count) {
    Value at = rootOf(parts[0]);
    for (size_t i = 1; i < count; ++i)
        at = member(at, parts[i]);
    return at;
}

// A path as typed, with any quotes taken out ("Crate (1)".position).
std::string unquoted(std::string_view s) {
    // Takes out each double quote wherever it stands and keeps the blanks between them, so a
    // quoted name with spaces stays whole.
    std::string out;
    for (char c : trim(s)) {
        if (c != '"') out += c;
    }
    return out;
}

// The object a command names: a path from a top-level object ("Levels/lv1/Gangster1"), or a dotted
// path that ends at an object or a component ("GameManager.tobbin").
GameObject* objectAt(std::string_view text) {
    std::string path = unquoted(text);
    if (path.empty()) throw CommandError("expected an object path");
    // The whole text is tried as an object path before it is split, so an object with a dot in its
    // name can still be found.
    if (GameObject* o = Runtime::get().scene().findByPath(path)) return o;
    auto parts = splitDots(path);
    // The path may end at a component, in which case its object is meant; a path that ends at a
    // number or a text gives null and the error below.
    GameObject* o = objectOf(resolve(parts, parts.size()));
    if (!o) throw CommandError("'" + path + "' names no object");
    return o;
}

// Puts several items into one answer, with " | " between them. No items give an empty answer,
// which is not an error.
std::string joined(const std::vector<std::string>& items) {
    std::string out;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i) out += " | ";
        out += items[i];
    }
    return out;
}

// Finds the reason for a call that reports failure without saying why, by searching the log from
// its newest line back. Ask right after the failure, since a later error would be returned in its
// place.
std::string lastError() {
    const auto& lines = Log::lines();
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
        if (it->level == LogLevel::Error) return it->text;
    }
    return "failed";
}

// The path may be a single part, in which case the component or object itself is formatted.
std::string cmdGet(std::string_view args) {
    auto parts = splitDots(unquoted(args));
    return resolve(parts, parts.size()).format();
}

// The value text of `set`: a list literal ("[]", "[a, b]") becomes a list of its items as text;
// anything else stays text, read by the field's codec.
Value valueFromText(std::string_view text) {
    text = trim(text);
    // Without both brackets the text is passed on as it is, "null" included; setField decides what
    // that word means for the field.
    if (text.size() < 2 || text.front() != '[' || text.back() != ']') return Value(std::string(text));
    std::string_view inner = trim(text.substr(1, text.size() - 2));
    ValueList items;
    if (inner.empty()) return items;
    int nesting = 0;
    size_t start = 0;
    // Runs one step past the end and pretends a comma stands there, so the last item is closed by
    // the same code as the others. "[(1, 2, 3), null]" gives two items: the commas inside the
    // parentheses are at nesting 1 and do not split, and null becomes an empty value.
    for (size_t i = 0; i <= inner.size(); ++i) {
        char c = i < inner.size() ? inner[i] : ',';
        if (c == '(' || c == '[') ++nesting;
        if ((c == ')' || c == ']') && nesting > 0) --nesting;
        if (c == ',' && nesting == 0) {
            std::string_view item = trim(inner.substr(start, i - start));
            // Refuses "[a,,b]" and "[a,]"; the empty list "[]" has already returned above.
            if (item.empty()) throw CommandError("an empty item in the list '" + std::string(text) + "'");
            if (item == "null")
                items.emplace_back();
            else
                items.emplace_back(std::string(item));
            start = i + 1;
        }
    }
    return items;
}

// Sets a field from the console's text; "null" clears a reference, a template or an asset.
void setField(const FieldInfo& f, void* self, const Value& value) {
    // The text is tried as it stands first, so a field whose codec takes any text can hold the
    // word null. Just when the codec refuses it is the field set again with an empty value; other
    // refused text is thrown on to cmdSet.
    try {
        f.set(self, value);
    } catch (const std::invalid_argument&) {
        if (!value.is<std::string>() || value.as<std::string>() != "null") throw;
        f.set(self, Value());
    }
}

// The field a path names, with the object or record that holds it; false when the holder is not a
// component or record, or has no field of that name.
bool fieldOf(const Value& holder, const std::string& name, const FieldInfo*& field, void*& self) {
    // On false `self` may be unset or null, so callers must look at the result before using it.
    // Dynamic members are not searched, so a name that `get` finds that way is not a field here.
    if (holder.is<ComponentValue>()) {
        Component* c = holder.as<ComponentValue>().component;
        field = c ? c->typeInfo().field(name) : nullptr;
        self = c;
    } else if (holder.is<RecordValue>()) {
        const RecordValue& r = holder.as<RecordValue>();
        field = r.type->field(name);
        self = r.address;
    } else {
        field = nullptr;
    }
    return field != nullptr;
}

// all_of is true for an empty text, hence the first test. A minus sign does not count, so "-1" is
// treated as a field name.
bool isIndex(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Tries three targets in order: an entry of a list field, a declared field of the holder, and a
// member of the holder's object. The path may be quoted; all that follows it is the value.
std::string cmdSet(std::string_view args) {
    std::string path = firstWord(args);
    auto parts = splitDots(path);
    if (parts.size() < 2) throw CommandError("set needs Type.field");
    const std::string& name = parts.back();
    Value value = valueFromText(args);
    try {
        // One entry of a list field: `set Loadout.items.2 null` writes the whole list back.
        if (parts.size() >= 3 && isIndex(name)) {
            // For Loadout.items.2 the owner is Loadout, the field is items and the index is 2,
            // hence two parts fewer. If the owner has no such field, the ordinary way below is
            // tried.
            Value owner = resolve(parts, parts.size() - 2);
            const FieldInfo* f = nullptr;
            void* self = nullptr;
            if (fieldOf(owner, parts[parts.size() - 2], f, self)) {
                Value listValue = f->get(self);
                if (!listValue.is<std::shared_ptr<ValueList>>())
                    throw CommandError("'" + parts[parts.size() - 2] + "' is not a list");
                // A copy is changed and then set as a whole, so the change goes through the
                // field's own setter and does not slip past it.
                ValueList list = *listValue.as<std::shared_ptr<ValueList>>();
                int index = parseInt(name, "a list index");
                if (index < 0 || index >= static_cast<int>(list.size())) {
                    throw CommandError("index " + name + " is outside the list of " +
                                       std::to_string(list.size()));
                }
                // In a list the word null always clears the entry, even where the items are text,
                // unlike in setField.
                bool clear = value.is<std::string>() && value.as<std::string>() == "null";
                list[static_cast<size_t>(index)] = clear ? Value() : value;
                f->set(self, Value(std::move(list)));
                return "ok";
            }
        }
        Value holder = resolve(parts, parts.size() - 1);
        const FieldInfo* f = nullptr;
        void* self = nullptr;
        if (fieldOf(holder, name, f, self)) {
            setField(*f, self, value);
            return "ok";
        }
        // A component without that field passes the name on to its object, so setting a position
        // through a component moves the object that carries it.
        if (GameObject* o = objectOf(holder); o && setObjectMember(*o, name, value)) return "ok";
    } catch (const std::invalid_argument& e) {
        // The codecs' complaints get the path added here. A CommandError is a runtime_error, which
        // neither handler catches, so its message passes through unchanged.
        throw CommandError("cannot set " + path + ": " + e.what());
    } catch (const std::out_of_range& e) {
        throw CommandError("cannot set " + path + ": out of range");
    }
    throw CommandError("no field '" + name + "' to set");
}

// Everything but the last part must lead to a live component; the last part names one of the
// operations in its type information.
std::string cmdCall(std::string_view args) {
    std::string path = firstWord(args);
    auto parts = splitDots(path);
    if (parts.size() < 2) throw CommandError("call needs Type.operation");
    Value holder = resolve(parts, parts.size() - 1);
    if (!holder.is<ComponentValue>() || !holder.as<ComponentValue>().component) {
        throw CommandError("'" + path + "' does not name a component's operation");
    }
    Component* c = holder.as<ComponentValue>().component;
    const OpInfo* op = c->typeInfo().op(parts.back());
    if (!op) throw CommandError(c->typeInfo().name + " has no operation '" + parts.back() + "'");
    // Each word is one argument, converted to what the operation takes ("2.5", "(1, 2, 3)",
    // "true", an object path, "null"); a last string parameter takes the rest of the line.
    ValueList arguments;
    for (auto& word : words(args))
        arguments.emplace_back(word);
    // Too many words are folded into the last parameter if it takes text. With the parameters
    // (int, string), "2 hello big world" becomes 2 and "hello big world". The words are joined by
    // single blanks, so wider gaps and quotes are not kept.
    if (!op->params.empty() && arguments.size() > op->params.size() &&
        (op->params.back().kind == ArgKind::String || op->params.back().kind == ArgKind::Any)) {
        std::string rest;
        for (size_t i = op->params.size() - 1; i < arguments.size(); ++i)
            rest += (rest.empty() ? "" : " ") + arguments[i].as<std::string>();
        arguments.resize(op->params.size() - 1);
        arguments.emplace_back(rest);
    }
    Value result;
    // The operation runs like any callback: a broken reference inside it is an error line.
    try {
        result = op->call(c, std::span<const Value>(arguments));
    } catch (const std::invalid_argument& e) {
        // An invalid argument is taken as the caller's mistake and just answered; other exceptions
        // below are also reported to the runtime as a failure of this component.
        throw CommandError(e.what());
    } catch (const std::exception& e) {
        Runtime::reportFailure(*c, op->name.c_str(), e);
        throw CommandError(e.what());
    }
    return op->returnsValue ? result.format() : "ok";
}

// `instantiate TEMPLATE X Y Z [COUNT]`: COUNT copies in a row along x, 1.5 m apart, each a
// top-level object with a name no other top-level object has, so its path reaches it.
std::string cmdInstantiate(std::string_view args) {
    // The template name is one word here, so a name with spaces needs quotes.
    auto w = words(args);
    if (w.size() != 4 && w.size() != 5) throw CommandError("instantiate TEMPLATE X Y Z [COUNT]");
    vec3 at(parseFloat(w[1], "a number"), parseFloat(w[2], "a number"), parseFloat(w[3], "a number"));
    int count = w.size() == 5 ? parseInt(w[4], "a count") : 1;
    if (count < 1 || count > kMaxInstances) {
        throw CommandError("a count from 1 to " + std::to_string(kMaxInstances));
    }
    std::vector<std::string> paths;
    for (int i = 0; i < count; ++i) {
        // Three copies from x = 0 stand at 0, 1.5 and 3. The rotation passed below is the
        // identity, as glm's quaternion takes w first.
        vec3 position = at + vec3(1.5f * static_cast<float>(i), 0.0f, 0.0f);
        GameObject* o = Runtime::get().instantiate(w[0], position, quat(1.0f, 0.0f, 0.0f, 0.0f));
        if (!o) throw CommandError(lastError());
        std::string base = o->name(), name = base;
        // The new object may itself be the root found under the name, which counts as free. If
        // "Crate" is taken by another object, "Crate (1)" is tried, then "Crate (2)", until a name
        // is free.
        for (int n = 1;; ++n) {
            GameObject* first = rootObject(name);
            if (!first || first == o) break;
            name = base + " (" + std::to_string(n) + ")";
        }
        if (name != base) o->setName(name);
        paths.push_back(o->path());
    }
    return joined(paths);
}

// Searches by tag, by component type or, with no prefix, by what the scene's findAll accepts. No
// match gives an empty answer, but an unknown type is an error.
std::string cmdFind(std::string_view args) {
    args = trim(args);
    std::vector<std::string> paths;
    auto& scene = Runtime::get().scene();
    if (args.starts_with("tag:")) {
        for (GameObject* o : scene.findWithTag(args.substr(4)))
            paths.push_back(o->path());
    } else if (args.starts_with("type:")) {
        std::string typeName(args.substr(5));
        const TypeInfo* type = TypeInfo::find(typeName);
        if (!type || !type->isComponent) throw CommandError("no component type '" + typeName + "'");
        GameObject* last = nullptr;
        for (Component* c : scene.findComponents(*type)) {
            // An object with several components of the type is listed once, as long as they follow
            // each other in the result, since only the previous object is remembered. The attached
            // test comes first because the others ask for the object.
            if (!c->isAttached() || &c->gameObject() == last || c->gameObject().isDestroyed()) continue;
            last = &c->gameObject();
            paths.push_back(last->path());
        }
    } else {
        for (GameObject* o : scene.findAll(args))
            paths.push_back(o->path());
    }
    return joined(paths);
}

std::string cmdAdd(std::string_view args) {
    auto w = words(args);
    if (w.size() != 2) throw CommandError("add PATH TYPE");
    GameObject* o = objectAt(w[0]);
    const TypeInfo* type = TypeInfo::find(w[1]);
    if (!type || !type->isComponent) throw CommandError("no component type '" + w[1] + "'");
    // A type can be known and still have no way to be made; this is checked before the object is
    // touched.
    if (!type->create) throw CommandError("'" + w[1] + "' cannot be placed on an object");
    o->addComponent(*type);
    return "ok";
}

std::string cmdActive(std::string_view args) {
    args = trim(args);
    GameObject* o = Runtime::get().scene().findByPath(args);
    if (!o) {
        auto parts = splitDots(args);
        // The dotted form is tried just when its first part is a known type, so a mistyped object
        // path gets the plainer error below.
        if (TypeInfo::find(parts[0]))
            o = objectOf(resolve(parts, parts.size()));
        else
            throw CommandError("no object at '" + std::string(args) + "'");
    }
    // The path was valid but ended at an empty reference or a value without an object; that counts
    // as not active, not as an error.
    if (!o) return "false";
    return o->activeInHierarchy() ? "true" : "false";
}

std::string cmdPress(std::string_view args) {
    args = trim(args);
    GameObject* o = Runtime::get().scene().findByPath(args);
    if (!o) throw CommandError("no object at '" + std::string(args) + "'");
    // Buttons come from the UI layer; the console only asks whatever component answers "press".
    for (auto& c : o->components()) {
        // The first component with a "press" operation that returns a value decides the answer;
        // "ignored" means the operation ran and returned false. A "press" that returns nothing is
        // passed over.
        if (const OpInfo* op = c->typeInfo().op("press"); op && op->returnsValue) {
            return op->call(c.get(), Value{}).toBool() ? "ok" : "ignored";
        }
    }
    throw CommandError("'" + std::string(args) + "' is not a button");
}

std::string cmdStore(std::string_view args) {
    std::string_view verb = nextWord(args);
    if (verb == "get") {
        return std::to_string(Store::shared().getInt(trim(args)));
    }
    if (verb == "set") {
        std::string_view rest = trim(args);
        // The last blank separates key and value, so keys may contain spaces: "best time 12"
        // stores 12 under "best time".
        size_t space = rest.find_last_of(" \t");
        if (space == std::string_view::npos) throw CommandError("store set KEY VALUE");
        Store::shared().setInt(trim(rest.substr(0, space)), parseInt(trim(rest.substr(space)), "an integer"));
        return "ok";
    }
    if (verb == "pending") return std::to_string(Store::shared().pendingWrites());
    throw CommandError("store get KEY | store set KEY VALUE | store pending");
}

}  // namespace

// Keeps an answer on one line, so a reader can pair each command with one line. The backslash is
// escaped too; otherwise a real line break and a typed backslash followed by n would look the
// same.
static std::string escapeAnswer(std::string text) {
    if (text.find_first_of("\\\n\r") == std::string::npos) return text;
    std::string out;
    out.reserve(text.size() + 8);
    for (char c : text) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else
            out += c;
    }
    return out;
}

std::string Console::execute(std::string_view line) {
    return escapeAnswer(executeRaw(line));
}

std::string Console::cmdPointer(std::string_view args) {
    auto w = words(args);
    if (w.empty()) throw CommandError("pointer down X Y | pointer move X Y | pointer up [X Y]");
    const std::string& verb = w[0];
    // Starts from the last position, so a bare `pointer up` lets go where the pointer already is.
    vec2 at = pointerAt_;
    if (w.size() == 3) {
        at = vec2(parseFloat(w[1], "a screen x"), parseFloat(w[2], "a screen y"));
    } else if (w.size() != 1 || verb != "up") {
        throw CommandError("pointer down X Y | pointer move X Y | pointer up [X Y]");
    }
    // The window's mouse: the left button is pointer 0, and motion also moves the mouse axes.
    if (verb == "down") {
        if (pointerDown_) throw CommandError("the pointer is already down");
        // The position is set before the press, so the press does not begin at the place the
        // pointer was before.
        Input::pointerMove(0, at);
        Input::pointerDown(0, at);
        pointerDown_ = true;
    } else if (verb == "move") {
        Input::pointerMove(0, at);
        // The motion is the difference from the previous position: from (100, 50) to (110, 45) it
        // is (10, -5). That is why pointerAt_ is updated after this, at the end.
        Input::addMouseMotion(at - pointerAt_);
    } else if (verb == "up") {
        if (!pointerDown_) throw CommandError("the pointer is not down");
        Input::pointerUp(0, at);
        pointerDown_ = false;
    } else {
        throw CommandError("pointer down X Y | pointer move X Y | pointer up [X Y]");
    }
    // Refused commands have thrown before this point, so they leave the remembered position alone.
    pointerAt_ = at;
    return "ok";
}

// `cmd` is the first word and `args` the trimmed rest. The branches return their answer directly,
// and an unknown word falls through to the throw at the end.
std::string Console::executeRaw(std::string_view line) {
    std::string_view args = trim(line);
    std::string cmd(nextWord(args));
    try {
        auto& rt = Runtime::get();
        if (cmd == "load") {
            if (args.empty()) throw CommandError("load NAME");
            // loadScene says just yes or no, so the reason for a failure is fetched from the log
            // at once.
            return rt.loadScene(args) ? "ok" : "error: " + lastError();
        }
        if (cmd == "loadindex")
            return rt.loadScene(parseInt(args, "a build index")) ? "ok" : "error: " + lastError();
        if (cmd == "scene") return rt.scene().name();
        if (cmd == "step") {
            int n = parseInt(args, "a frame count");
            if (n < 0) throw CommandError("a frame count cannot be negative");
            runFrames(n);
            return "ok";
        }
        if (cmd == "advance") {
            float s = parseFloat(args, "seconds");
            if (s < 0) throw CommandError("seconds cannot be negative");
            // Counts 60 frames to the second and rounds up: 0.51 s is 30.6 and runs 31 frames. The
            // small subtraction keeps a product that lands a hair above a whole number from
            // costing one frame more; 0.5 s stays at 30.
            runFrames(static_cast<long>(std::ceil(s * 60.0f - 1e-4f)));
            return "ok";
        }
        if (cmd == "call") return cmdCall(args);
        if (cmd == "get") return cmdGet(args);
        if (cmd == "set") return cmdSet(args);
        if (cmd == "active") return cmdActive(args);
        if (cmd == "press") return cmdPress(args);
        if (cmd == "find") return cmdFind(args);
        if (cmd == "instantiate") return cmdInstantiate(args);
        if (cmd == "destroy") {
            destroy(*objectAt(args));
            return "ok";
        }
        if (cmd == "add") return cmdAdd(args);
        if (cmd == "pointer") return cmdPointer(args);
        if (cmd == "store") return cmdStore(args);
        if (cmd == "events") {
            std::vector<std::string> items;
            for (auto& e : Analytics::events()) {
                items.push_back(std::string(progressionStatusName(e.status)) + " " + e.text);
            }
            return joined(items);
        }
        if (cmd == "ads") return joined(Adverts::requests());
        if (cmd == "log") {
            std::string out = joined(Log::takeNew());
            // Line breaks inside a log text become blanks here, so execute finds none to escape in
            // this answer.
            for (char& c : out) {
                if (c == '\n' || c == '\r') c = ' ';
            }
            return out;
        }
        if (cmd == "key" || cmd == "button") {
            std::string_view dir = nextWord(args);
            // What follows down or up is the name as a whole, so key and button names may contain
            // spaces.
            if ((dir != "down" && dir != "up") || args.empty()) throw CommandError(cmd + " down|up NAME");
            if (cmd == "key")
                Input::pressKey(args, dir == "down");
            else
                Input::pressButton(args, dir == "down");
            return "ok";
        }
        if (cmd == "axis") {
            std::string_view rest = trim(args);
            // Split at the last blank as in `store set`: "Mouse X 0.5" sets the axis "Mouse X" to
            // 0.5.
            size_t space = rest.find_last_of(" \t");
            if (space == std::string_view::npos) throw CommandError("axis NAME VALUE");
            Input::setAxis(trim(rest.substr(0, space)), parseFloat(trim(rest.substr(space)), "a number"));
            return "ok";
        }
        if (cmd == "platform") {
            if (args.empty()) return Platform::name();
            Platform::setName(args);
            return "ok";
        }
        if (cmd == "timescale") {
            // With a value it sets the clock's pace (0.1 to watch a rocket fly), then answers it.
            if (!trim(args).empty()) {
                float scale = parseFloat(trim(args), "a number");
                // Checked before the clock is touched, so a refused value leaves the old pace.
                // Zero is allowed.
                if (!(scale >= 0.0f) || scale > 100.0f) throw CommandError("timescale [0..100]");
                Time::setTimeScale(scale);
            }
            return formatFloat(Time::timeScale());
        }
        if (cmd == "screenshot") {
            if (args.empty()) throw CommandError("screenshot FILE.png");
            // The callback has to be set by whoever owns a picture to save. It returns an empty
            // text for success and the reason otherwise.
            if (!screenshot) throw CommandError("a screenshot needs a window (--console)");
            std::string failure = screenshot(std::string(args));
            return failure.empty() ? "ok" : "error: " + failure;
        }
        if (cmd == "app") {
            if (!appEvent) throw CommandError("the app's life needs a window (--console)");
            return appEvent(trim(args));
        }
        if (cmd == "quit") {
            // This just raises the flag; the answer is still written, and the reading loops stop
            // before their next line.
            quit_ = true;
            return "bye";
        }
        throw CommandError("unknown command '" + cmd + "'");
    } catch (const CommandError& e) {
        return std::string("error: ") + e.what();
    } catch (const std::exception& e) {
        // Standard exceptions from the game's own code also end as an answer, so a failing command
        // does not stop the session.
        return std::string("error: ") + e.what();
    }
}

void Console::run(std::istream& in, std::ostream& out) {
    std::string line;
    while (!quit_ && std::getline(in, line)) {
        // `t` looks into `line`, so it is good until the next getline.
        std::string_view t = trim(line);
        if (t.empty() || t.front() == '#') continue;
        out << execute(t) << '\n';
        // Flushed after each answer, so a program at the other end of a pipe can wait for it
        // before it sends the next command.
        out.flush();
    }
}

// Takes input without holding up the caller: it returns as soon as nothing is ready, and a line
// received in part waits in pending_ for a later call.
void Console::pumpAvailable(int fd, std::ostream& out) {
    char buf[4096];
    while (!quit_) {
        pollfd p{fd, POLLIN, 0};
        // The timeout of 0 makes poll return at once. A hang-up is let through to read, since a
        // closed pipe can still hold unread bytes; once those are gone, read returns 0.
        if (poll(&p, 1, 0) <= 0 || !(p.revents & (POLLIN | POLLHUP))) return;
        ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) return;  // the input has ended; the game goes on
        pending_.append(buf, static_cast<size_t>(n));
        size_t newline;
        // One read may bring several lines. The flag is tested for each of them, so lines that
        // arrived together with `quit` but after it are not run.
        while (!quit_ && (newline = pending_.find('\n')) != std::string::npos) {
            // The line is copied out before it is erased from the buffer, because the view passed
            // to execute must not point into pending_.
            std::string line = pending_.substr(0, newline);
            pending_.erase(0, newline + 1);
            std::string_view t = trim(line);
            if (t.empty() || t.front() == '#') continue;
            out << execute(t) << '\n';
            out.flush();
        }
    }
}

}  // namespace tobbin
