/*
 * Parses JSON text into a tree owned by a document and reads single values of it through nodes
 * that hold only a pointer into that tree. Text passes the depth check before the parser sees it,
 * and a failure of either comes out as SceneError with the file name. A lookup that finds nothing
 * gives an empty node, on which further lookups also give empty nodes, so a chain can be checked
 * once at its end. Typed reads are strict instead and throw std::invalid_argument for a wrong
 * kind.
 */
#include "platform/core/DataNode.h"

#include <array>
#include <climits>
#include <nlohmann/json.hpp>

#include "platform/core/AssetFile.h"

namespace tobbin {
namespace {

// Objects keep the order of the file: fields are set in the order they are written, which matters
// where one field depends on another (an animator's state before its time).
using Json = nlohmann::ordered_json;

// The pointer is untyped so that the header need not name the JSON type. It must not be null, so
// callers check the kind or the pointer first.
const Json& node(const void* n) {
    return *static_cast<const Json*>(n);
}

// The deepest nesting of lists and objects in the text, counted before the parse so that no
// depth of hostile input reaches the parser or anything that walks its result.
int nestingDepth(std::string_view text, int limit) {
    // Read once per data file before the parse, so it skips plain bytes quickly: only quotes,
    // backslashes and brackets are looked at.
    static const auto special = [] {
        std::array<bool, 256> t{};
        for (unsigned char c : std::string_view("\"\\[]{}")) t[c] = true;
        return t;
    }();
    int depth = 0;
    bool inString = false;
    const char* p = text.data();
    const char* end = p + text.size();
    for (; p < end; ++p) {
        // The cast matters where char is signed: a byte above 127 would otherwise become a
        // negative index.
        if (!special[static_cast<unsigned char>(*p)]) continue;
        char c = *p;
        if (inString) {
            if (c == '\\') {
                // A backslash as the last byte has nothing after it to skip, and skipping anyway
                // would carry p past the end.
                if (end - p < 2) break;
                // Skips the escaped byte, so the quote in \" does not end the string and brackets
                // behind it are still taken as text.
                ++p;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // Stops at the first bracket over the limit: with a limit of 256, the 257th open level
            // returns 257 and the rest is not read.
            if (++depth > limit) return depth;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    // Here the limit was never passed, and the value is the number of brackets still open: "[[1]]"
    // gives 0. The result is only good for comparing with the limit.
    return depth;
}

}  // namespace

struct DataDocument::Impl {
    Json root;
};

// Impl is created at once, so root() works on a default document too; its value is JSON null, not
// a missing node.
DataDocument::DataDocument() : impl_(std::make_unique<Impl>()) {}
DataDocument::DataDocument(DataDocument&&) noexcept = default;
// Assigning over a document frees its former tree, and nodes taken from that tree must not be used
// afterwards.
DataDocument& DataDocument::operator=(DataDocument&&) noexcept = default;
// Defaulted here because unique_ptr needs the complete Impl to delete it.
DataDocument::~DataDocument() = default;

void DataDocument::checkDepth(std::string_view text, const std::string& file) {
    if (nestingDepth(text, kMaxDepth) > kMaxDepth) {
        throw SceneError(file + ": the data nests deeper than " + std::to_string(kMaxDepth) + " levels");
    }
}

DataDocument DataDocument::parse(std::string_view text, const std::string& file) {
    checkDepth(text, file);
    DataDocument doc;
    try {
        doc.impl_->root = Json::parse(text.begin(), text.end());
    } catch (const Json::exception& e) {
        throw SceneError(file + ": syntax error: " + e.what());
    }
    return doc;
}

DataDocument DataDocument::read(const std::string& path) {
    std::string error;
    std::optional<std::string> text = readAsset(path, &error);
    if (!text) throw SceneError(error);
    return parse(*text, path);
}

DataNode DataDocument::root() const {
    // The tree lives on the heap behind impl_, so moving the document does not change this address
    // and existing nodes stay valid.
    return DataNode(&impl_->root);
}

DataNode::Kind DataNode::kind() const {
    if (!node_) return Kind::Missing;
    switch (node(node_).type()) {
        case Json::value_t::null:
            return Kind::Null;
        case Json::value_t::boolean:
            return Kind::Bool;
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
            return Kind::Integer;
        case Json::value_t::number_float:
            return Kind::Number;
        case Json::value_t::string:
            return Kind::String;
        case Json::value_t::array:
            return Kind::List;
        case Json::value_t::object:
            return Kind::Object;
        default:
            return Kind::Null;
    }
}

bool DataNode::asBool() const {
    if (!isBool()) throw std::invalid_argument("expected true or false, got " + kindName());
    return node(node_).get<bool>();
}

// Accepts fractions as well and cuts them toward zero: 2.9 gives 2 and -2.9 gives -2.
long long DataNode::asInteger() const {
    if (!isNumber()) throw std::invalid_argument("expected an integer, got " + kindName());
    const Json& j = node(node_);
    if (j.is_number_unsigned()) {
        auto u = j.get<unsigned long long>();
        return u > static_cast<unsigned long long>(LLONG_MAX) ? LLONG_MAX : static_cast<long long>(u);
    }
    if (j.is_number_integer()) return j.get<long long>();
    double d = j.get<double>();
    if (!(d > static_cast<double>(LLONG_MIN))) return LLONG_MIN;
    // LLONG_MAX as a double rounds up to 2^63, which a long long cannot hold, so the cast below is
    // reached only by values strictly under it. An integer too long for 64 bits is stored as a
    // double and saturates here.
    if (!(d < static_cast<double>(LLONG_MAX))) return LLONG_MAX;
    return static_cast<long long>(d);
}

double DataNode::asNumber() const {
    if (!isNumber()) throw std::invalid_argument("expected a number, got " + kindName());
    return node(node_).get<double>();
}

const std::string& DataNode::asString() const {
    if (!isString()) throw std::invalid_argument("expected a string, got " + kindName());
    // A reference into the tree, not a copy: it lasts only as long as the document.
    return node(node_).get_ref<const std::string&>();
}

size_t DataNode::size() const {
    // The library reports size 1 for a plain string or number, so other kinds are turned away
    // first.
    if (!isList() && !isObject()) return 0;
    return node(node_).size();
}

DataNode DataNode::operator[](size_t i) const {
    // Also covers missing nodes and plain values, whose size is 0.
    if (i >= size()) return DataNode();
    const Json& j = node(node_);
    if (j.is_array()) return DataNode(&j[i]);
    const auto& members = j.get_ref<const Json::object_t&>();
    // An ordered object stores its members as a vector of pairs, so the i-th one is reached
    // directly, without a search.
    return DataNode(&(members.begin() + static_cast<std::ptrdiff_t>(i))->second);
}

std::string_view DataNode::keyAt(size_t i) const {
    if (!isObject() || i >= size()) return {};
    const auto& members = node(node_).get_ref<const Json::object_t&>();
    return (members.begin() + static_cast<std::ptrdiff_t>(i))->first;
}

DataNode DataNode::operator[](std::string_view key) const {
    if (!isObject()) return DataNode();
    const Json& j = node(node_);
    auto it = j.find(key);
    return it == j.end() ? DataNode() : DataNode(&*it);
}

std::string DataNode::kindName() const {
    switch (kind()) {
        case Kind::Missing:
            return "nothing";
        case Kind::Null:
            return "null";
        case Kind::Bool:
            return "a boolean";
        case Kind::Integer:
            return "an integer";
        case Kind::Number:
            return "a number";
        case Kind::String:
            return "a string";
        case Kind::List:
            return "a list";
        case Kind::Object:
            return "an object";
    }
    return "something else";
}

std::string DataNode::text() const {
    // A missing node gives an empty string, while a JSON null gives "null".
    return node_ ? node(node_).dump() : std::string();
}

}  // namespace tobbin
