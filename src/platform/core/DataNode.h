#pragma once
// One value of a data file (a scene, a template, a controller, the key bindings), read-only. Loaders
// and field codecs read files through this small view; the JSON library itself stays in DataNode.cpp,
// so a component that registers its fields does not compile it.

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tobbin {

// A data file that cannot be used; the message names the file, and where it can, the object path
// and the field.
class SceneError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class DataNode {
public:
    enum class Kind { Missing, Null, Bool, Integer, Number, String, List, Object };

    DataNode() = default;  // a member that is not there

    Kind kind() const;
    bool exists() const { return node_ != nullptr; }
    bool isNull() const { return kind() == Kind::Null; }
    bool isBool() const { return kind() == Kind::Bool; }
    bool isInteger() const { return kind() == Kind::Integer; }
    bool isNumber() const { return kind() == Kind::Integer || kind() == Kind::Number; }
    bool isString() const { return kind() == Kind::String; }
    bool isList() const { return kind() == Kind::List; }
    bool isObject() const { return kind() == Kind::Object; }

    // Reads of the value; std::invalid_argument when it is of another kind.
    bool asBool() const;
    long long asInteger() const;  // integers beyond the 64-bit range saturate
    double asNumber() const;
    const std::string& asString() const;

    // Items of a list, or members of an object in the order of the file; 0 for anything else.
    size_t size() const;
    // The i-th item of a list or the value of the i-th member of an object (missing past the end).
    DataNode operator[](size_t i) const;
    // The name of the i-th member of an object (empty past the end).
    std::string_view keyAt(size_t i) const;
    // A member of an object, or a missing node.
    DataNode operator[](std::string_view key) const;
    bool has(std::string_view key) const { return (*this)[key].exists(); }

    // For messages: "a string", "a list", "an object" ...
    std::string kindName() const;
    // The value written as compact JSON.
    std::string text() const;

private:
    friend class DataDocument;
    explicit DataNode(const void* node) : node_(node) {}
    const void* node_ = nullptr;
};

// A parsed data file; nodes stay valid while the document lives.
class DataDocument {
public:
    // Deeper nesting than this is refused: no data of the game comes near it, and a hostile file
    // must not exhaust the stack of whatever walks it.
    static constexpr int kMaxDepth = 256;

    // Throws SceneError naming `file` for a syntax error or nesting beyond kMaxDepth.
    static DataDocument parse(std::string_view text, const std::string& file);
    // The nesting check alone, for a reader that parses the text itself.
    static void checkDepth(std::string_view text, const std::string& file);
    // Reads and parses a file; SceneError when it cannot be opened.
    static DataDocument read(const std::string& path);

    DataDocument();
    DataDocument(DataDocument&&) noexcept;
    DataDocument& operator=(DataDocument&&) noexcept;
    ~DataDocument();

    DataNode root() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace tobbin
