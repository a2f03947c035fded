/*
 * Turns one input into a damaged variant, either by blind byte edits or by edits placed on JSON
 * tokens. mutate stacks calls to mutateOnce, which for a JSON target mostly tries jsonMutation
 * first and falls back to byteMutation when that declines or outgrows the limit. jsonMutation
 * rescans the text with scanJson each time, since the edit before it may have moved the offsets.
 * The seeds, and the words and values the constructor gathers from them, are fixed after
 * construction, so a result depends on them, the base and the Rng alone.
 */
#include "fuzz/Mutator.h"

#include <algorithm>
#include <cstring>
#include <set>

namespace tobbin::fuzz {
namespace {

// Numbers that find the edges: zero and signs, float limits and beyond, the ends of 32 and 64-bit
// integers and past them, text a number parser may take for one.
const char* const kNumbers[] = {
    "0", "-0", "1", "-1", "0.5", "-0.5", "1e-45", "1e-300", "3e38", "-3e38", "3.5e38", "1e308", "-1e308",
    "1.7976931348623157e308", "1e309", "-1e999", "2147483647", "2147483648", "-2147483648", "-2147483649",
    "4294967295", "4294967296", "9223372036854775807", "9223372036854775808", "-9223372036854775809",
    "18446744073709551615", "18446744073709551616", "123456789012345678901234567890", "NaN", "-NaN",
    "Infinity", "-Infinity", "nan", "1e", "-", "0x10", "01", "255", "256", "65535", "65536", "1000000",
    "-1000000", "16", "31", "32", "100000", "0.0001"};

const char* const kStrings[] = {
    "\"\"", "\" \"", "\"\\n\"", "\"line\\nbreak\"", "\"\\u0000\"", "\"..\"", "\"../..\"", "\"/\"",
    "\"/etc/passwd\"", "\"a/b/c\"", "\"\\\"\"", "\"\\u00e9t\\u00e9\"", "\"\\ud800\"", "\"%s%n\"",
    "\"Fuzzed\"", "\"any\"", "\".\"", "\"/\\\\\""};

const char* const kAnyValues[] = {
    "0", "-1", "1e308", "\"\"", "\"x\"", "[]", "{}", "null", "true", "false", "[0]", "[[]]", "{\"\":0}",
    "[1,2,3]", "[\"a\",\"b\"]", "{\"name\":\"x\"}", "[0,0,0]", "[0,0,0,0]", "[1e308,-1e308,0]"};

const uint8_t kBytes[] = {0, 1, 0x7f, 0x80, 0xff, '"', '{', '}', '[', ']', ',', ':', '\\', '\n', '-', '0', 'e', '.'};

// byteMutation copies 1, 2, 4 or 8 bytes from the start of an entry, so on a little-endian machine
// a wide entry also serves narrow fields: 0x7fff at width 1 writes 0xff.
const uint64_t kIntegers[] = {0,          1,          2,          0x7f,       0x80,       0xff,
                              0x100,      0x7fff,     0x8000,     0xffff,     0x10000,    0x7fffffff,
                              0x80000000, 0xffffffff, 1ull << 30, 1ull << 32, ~0ull,      0x7fffffffffffffffull,
                              0x7f800000 /* +inf as a float */,   0x7fc00000 /* nan */,   0xff800000};

bool isSpace(uint8_t c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// With begin equal to end nothing is erased and this is a plain insertion, which the duplicating
// mutations rely on. Spans taken before the call no longer fit the text past begin if the length
// changed.
void replace(Bytes& data, size_t begin, size_t end, const std::string& text) {
    data.erase(data.begin() + static_cast<std::ptrdiff_t>(begin), data.begin() + static_cast<std::ptrdiff_t>(end));
    data.insert(data.begin() + static_cast<std::ptrdiff_t>(begin), text.begin(), text.end());
}

std::string textOf(const Bytes& data, size_t begin, size_t end) {
    return std::string(data.begin() + static_cast<std::ptrdiff_t>(begin), data.begin() + static_cast<std::ptrdiff_t>(end));
}

}  // namespace

// The odd constant steps the state through all 2^64 values before repeating, so any seed works,
// zero too; the shifts and multiplications then scatter neighbouring states.
uint64_t Rng::next() {
    uint64_t z = (state_ += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

uint64_t Rng::below(uint64_t n) {
    return n == 0 ? 0 : next() % n;
}

// One pass with a stack of open lists and objects, which carries on through broken text. For
// {"a":[1,2]} the values come out inner first: 1, 2, [1,2], then the whole; the one key is "a";
// the entries are 1, 2 and "a":[1,2]. A container left open gives no span of its own, though its
// finished contents do.
JsonShape scanJson(const Bytes& t) {
    JsonShape shape;
    struct Frame {
        size_t begin;
        bool list;
        size_t key;  // where the pending member's key starts; npos when none
    };
    constexpr size_t none = static_cast<size_t>(-1);
    std::vector<Frame> stack;
    // Records a completed value, and an entry too if a container is open around it. The entry
    // starts at the pending key when there is one, so removing or repeating it takes key and value
    // together; a value without a key in an object starts at itself.
    auto finished = [&](size_t begin, size_t end, JsonShape::Kind kind) {
        shape.values.push_back({begin, end, kind, false});
        if (stack.empty()) return;
        Frame& f = stack.back();
        size_t from = (!f.list && f.key != none) ? f.key : begin;
        shape.entries.push_back({from, end, kind, f.list});
        f.key = none;
    };
    size_t i = 0;
    const size_t n = t.size();
    while (i < n) {
        uint8_t c = t[i];
        if (isSpace(c) || c == ',' || c == ':') {
            ++i;
        } else if (c == '"') {
            size_t begin = i++;
            // A backslash skips the character after it, so an escaped quote doesn't end the
            // string. That step can pass the end of the text, hence the clamp below, which also
            // ends an unclosed string at n.
            while (i < n && t[i] != '"')
                i += t[i] == '\\' ? 2 : 1;
            i = std::min(i + 1, n);
            size_t after = i;
            while (after < n && isSpace(t[after]))
                ++after;
            // Only a colon after a string directly inside an object makes it a key; in a list or
            // at top level the same text counts as a value.
            if (after < n && t[after] == ':' && !stack.empty() && !stack.back().list) {
                shape.keys.push_back({begin, i, JsonShape::Kind::String, false});
                stack.back().key = begin;
            } else {
                finished(begin, i, JsonShape::Kind::String);
            }
        } else if (c == '[' || c == '{') {
            stack.push_back({i, c == '[', none});
            ++i;
        } else if (c == ']' || c == '}') {
            ++i;
            if (!stack.empty()) {
                // The opener decides the kind, so [1} is a List. The frame is popped before
                // finished runs, so that the entry goes to the enclosing container and not to
                // itself.
                Frame f = stack.back();
                stack.pop_back();
                finished(f.begin, i, f.list ? JsonShape::Kind::List : JsonShape::Kind::Object);
            }
        } else if ((c >= '0' && c <= '9') || c == '-') {
            size_t begin = i;
            // Takes the run of number characters without checking its form, so 1e309 and 1-2 are
            // one token each, while 0x10 splits into 0, x and 10.
            while (i < n && ((t[i] >= '0' && t[i] <= '9') || t[i] == '-' || t[i] == '+' || t[i] == '.' ||
                             t[i] == 'e' || t[i] == 'E'))
                ++i;
            finished(begin, i, JsonShape::Kind::Number);
        } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
            size_t begin = i;
            while (i < n && ((t[i] >= 'a' && t[i] <= 'z') || (t[i] >= 'A' && t[i] <= 'Z')))
                ++i;
            finished(begin, i, JsonShape::Kind::Literal);
        } else {
            ++i;
        }
    }
    return shape;
}

Mutator::Mutator(const std::vector<Bytes>& seeds, bool json, size_t maxSize, std::vector<std::string> words)
    : seeds_(seeds), json_(json), maxSize_(maxSize) {
    // Sets drop duplicates, so a token common in the seeds is no likelier to be drawn than a rare
    // one. The target's words get quotes to match the tokens cut from the seeds.
    std::set<std::string> wordSet, valueSet;
    for (auto& w : words)
        wordSet.insert("\"" + w + "\"");
    if (json_) {
        for (const Bytes& seed : seeds_) {
            JsonShape shape = scanJson(seed);
            for (auto& s : shape.values) {
                // 66 bytes is 64 between two quotes. A string that is too long, or comes after the
                // pool is full, is dropped, since the second test takes non-strings only.
                if (s.kind == JsonShape::Kind::String && s.end - s.begin <= 66 && wordSet.size() < 8192)
                    wordSet.insert(textOf(seed, s.begin, s.end));
                else if (s.kind != JsonShape::Kind::String && s.end - s.begin <= 256 && valueSet.size() < 4096)
                    valueSet.insert(textOf(seed, s.begin, s.end));
            }
            for (auto& s : shape.keys) {
                if (wordSet.size() < 8192) wordSet.insert(textOf(seed, s.begin, s.end));
            }
        }
    }
    words_.assign(wordSet.begin(), wordSet.end());
    values_.assign(valueSet.begin(), valueSet.end());
}

// Empty bytes stand for having no seeds, so a caller must test for that before drawing a position.
const Bytes& Mutator::anySeed(Rng& rng) const {
    static const Bytes none;
    return seeds_.empty() ? none : seeds_[rng.below(seeds_.size())];
}

Bytes Mutator::mutate(const Bytes& base, Rng& rng) const {
    Bytes data = base;
    int count = 1;
    // Each extra mutation has a 45% chance: 55% of results get one, about 25% get two, and the cap
    // is eight.
    while (count < 8 && rng.chance(45))
        ++count;
    for (int i = 0; i < count; ++i)
        mutateOnce(data, rng);
    return data;
}

void Mutator::mutateOnce(Bytes& data, Rng& rng) const {
    Bytes before;
    if (json_ && rng.chance(75)) {
        before = data;
        // jsonMutation returns false before it changes anything, so the saved copy matters when
        // the edit succeeded but went over maxSize_.
        if (jsonMutation(data, rng) && data.size() <= maxSize_) return;
        data = std::move(before);
    }
    before = data;
    byteMutation(data, rng);
    // Too large a result is dropped whole, not trimmed, so this step may leave data as it was.
    if (data.size() > maxSize_) data = std::move(before);
}

void Mutator::byteMutation(Bytes& d, Rng& rng) const {
    const size_t n = d.size();
    // Empty data can only grow: the other cases draw positions inside d and need n to be at least
    // 1.
    switch (rng.below(n == 0 ? 1 : 10)) {
        case 0: {  // a few new bytes
            size_t at = rng.below(n + 1), count = 1 + rng.below(rng.chance(80) ? 8 : 256);
            Bytes add(count);
            uint8_t fill = rng.chance(50) ? kBytes[rng.below(sizeof(kBytes))] : static_cast<uint8_t>(rng.next());
            for (auto& b : add)
                b = rng.chance(70) ? fill : static_cast<uint8_t>(rng.next());
            d.insert(d.begin() + static_cast<std::ptrdiff_t>(at), add.begin(), add.end());
            break;
        }
        case 1:  // one bit
            d[rng.below(n)] ^= static_cast<uint8_t>(1u << rng.below(8));
            break;
        case 2:  // one byte
            d[rng.below(n)] = rng.chance(60) ? kBytes[rng.below(sizeof(kBytes))] : static_cast<uint8_t>(rng.next());
            break;
        case 3: {  // a range goes
            size_t at = rng.below(n), count = 1 + rng.below(std::min<size_t>(n - at, rng.chance(80) ? 16 : n));
            d.erase(d.begin() + static_cast<std::ptrdiff_t>(at), d.begin() + static_cast<std::ptrdiff_t>(at + count));
            break;
        }
        case 4: {  // a range repeats
            size_t at = rng.below(n), count = 1 + rng.below(std::min<size_t>(n - at, 256));
            // Copied out first, because a vector's insert must not be given a range of its own
            // elements.
            Bytes copy(d.begin() + static_cast<std::ptrdiff_t>(at), d.begin() + static_cast<std::ptrdiff_t>(at + count));
            d.insert(d.begin() + static_cast<std::ptrdiff_t>(rng.below(n + 1)), copy.begin(), copy.end());
            break;
        }
        case 5: {  // a piece of another seed, over or into this one
            const Bytes& other = anySeed(rng);
            if (other.empty()) break;
            size_t from = rng.below(other.size()), count = 1 + rng.below(std::min<size_t>(other.size() - from, 4096));
            size_t at = rng.below(n + 1);
            if (rng.chance(50)) {
                d.insert(d.begin() + static_cast<std::ptrdiff_t>(at), other.begin() + static_cast<std::ptrdiff_t>(from),
                         other.begin() + static_cast<std::ptrdiff_t>(from + count));
            } else {
                for (size_t i = 0; i < count && at + i < n; ++i)
                    d[at + i] = other[from + i];
            }
            break;
        }
        case 6:  // cut short
            d.resize(rng.below(n));
            break;
        case 7:
        case 8: {  // a telling integer, little-endian, of 1, 2, 4 or 8 bytes
            size_t width = size_t{1} << rng.below(4);
            if (n < width) break;
            uint64_t v = kIntegers[rng.below(std::size(kIntegers))];
            if (rng.chance(20)) v = ~v + 1;
            std::memcpy(&d[rng.below(n - width + 1)], &v, width);
            break;
        }
        default: {  // a small step up or down of a byte or a 32-bit word
            // Runs from -16 to 16, and 0 changes nothing. The unsigned casts make a negative step
            // wrap: -1 becomes 255 for a byte, which takes 5 to 4.
            int delta = static_cast<int>(rng.below(33)) - 16;
            if (n >= 4 && rng.chance(50)) {
                size_t at = rng.below(n - 3);
                uint32_t v;
                std::memcpy(&v, &d[at], 4);
                v += static_cast<uint32_t>(delta);
                std::memcpy(&d[at], &v, 4);
            } else {
                d[rng.below(n)] += static_cast<uint8_t>(delta);
            }
            break;
        }
    }
}

bool Mutator::jsonMutation(Bytes& d, Rng& rng) const {
    JsonShape shape = scanJson(d);
    // Past this check shape.values has an item, so pick on it can't return null and the cases
    // drawing from it skip the test.
    if (shape.values.empty()) return false;
    auto pick = [&](const std::vector<JsonShape::Span>& spans) -> const JsonShape::Span* {
        return spans.empty() ? nullptr : &spans[rng.below(spans.size())];
    };
    auto pickKind = [&](JsonShape::Kind kind) -> const JsonShape::Span* {
        // Sampling avoids building a list per kind, but it can miss: when a quarter of the values
        // are of that kind, 16 tries fail about 1% of the time.
        for (int tries = 0; tries < 16; ++tries) {
            const auto& s = shape.values[rng.below(shape.values.size())];
            if (s.kind == kind) return &s;
        }
        return nullptr;
    };
    auto word = [&]() -> std::string {
        if (!words_.empty() && rng.chance(75)) return words_[rng.below(words_.size())];
        if (rng.chance(15)) return "\"" + std::string(1 + rng.below(rng.chance(50) ? 64 : 20000), 'x') + "\"";
        return kStrings[rng.below(std::size(kStrings))];
    };
    auto anyValue = [&]() -> std::string {
        if (!values_.empty() && rng.chance(40)) return values_[rng.below(values_.size())];
        if (rng.chance(20)) return word();
        if (rng.chance(20)) return kNumbers[rng.below(std::size(kNumbers))];
        return kAnyValues[rng.below(std::size(kAnyValues))];
    };
    switch (rng.below(11)) {
        case 0:
        case 1: {  // a number at an edge
            const auto* s = pickKind(JsonShape::Kind::Number);
            if (!s) return false;
            replace(d, s->begin, s->end, kNumbers[rng.below(std::size(kNumbers))]);
            return true;
        }
        case 2: {  // another name where a name was
            const auto* s = pickKind(JsonShape::Kind::String);
            if (!s) return false;
            replace(d, s->begin, s->end, word());
            return true;
        }
        case 3: {  // another key
            const auto* s = pick(shape.keys);
            if (!s) return false;
            replace(d, s->begin, s->end, word());
            return true;
        }
        case 4: {  // a value of another kind
            const auto* s = pick(shape.values);
            replace(d, s->begin, s->end, anyValue());
            return true;
        }
        case 5: {  // a member or item twice (a duplicate key in an object)
            const auto* s = pick(shape.entries);
            if (!s) return false;
            // {"a":1} becomes {"a":1, "a":1}, as the entry starts at its key.
            replace(d, s->end, s->end, ", " + textOf(d, s->begin, s->end));
            return true;
        }
        case 6: {  // a member or item goes, with its comma
            const auto* s = pick(shape.entries);
            if (!s) return false;
            // Takes the comma after the entry, or the one before it if it is last: [1, 2, 3] loses
            // "2," in the first case and ", 3" in the second. A lone entry has no comma to take.
            size_t begin = s->begin, end = s->end, after = end;
            while (after < d.size() && isSpace(d[after]))
                ++after;
            if (after < d.size() && d[after] == ',') {
                end = after + 1;
            } else {
                size_t back = begin;
                while (back > 0 && isSpace(d[back - 1]))
                    --back;
                if (back > 0 && d[back - 1] == ',') begin = back - 1;
            }
            replace(d, begin, end, "");
            return true;
        }
        case 7: {  // nesting around a value, at and past the depths a reader allows
            const auto* s = pick(shape.values);
            static const size_t kDepths[] = {1, 2, 8, 64, 200, 255, 256, 257, 1000, 20000};
            size_t depth = kDepths[rng.below(std::size(kDepths))];
            bool objects = rng.chance(30);
            std::string open, close;
            for (size_t i = 0; i < depth; ++i) {
                open += objects ? "{\"a\":" : "[";
                close += objects ? "}" : "]";
            }
            std::string inner = textOf(d, s->begin, s->end);
            replace(d, s->begin, s->end, open + inner + close);
            return true;
        }
        case 8: {  // a list item many times over
            std::vector<JsonShape::Span> items;
            for (auto& e : shape.entries)
                if (e.inList) items.push_back(e);
            const auto* s = pick(items);
            if (!s) return false;
            static const size_t kCounts[] = {2, 10, 100, 1000, 10000};
            // The limit below counts each copy with its comma and space: 10000 copies pass only up
            // to 26 bytes each, which is 24 bytes of item text.
            size_t count = kCounts[rng.below(std::size(kCounts))];
            std::string item = ", " + textOf(d, s->begin, s->end), add;
            // Kept to a size the loaders take in a moment: a thousand copies of a whole object are
            // slow data, not a hang.
            if (item.size() * count > (256u << 10)) return false;
            for (size_t i = 0; i < count; ++i)
                add += item;
            replace(d, s->end, s->end, add);
            return true;
        }
        case 9: {  // two values trade places
            const auto* a = pick(shape.values);
            const auto* b = pick(shape.values);
            if (a->begin > b->begin) std::swap(a, b);
            if (a->end > b->begin) return false;  // one holds the other
            std::string ta = textOf(d, a->begin, a->end), tb = textOf(d, b->begin, b->end);
            // The later span is replaced first, so the offsets of the earlier one still hold when
            // its turn comes.
            replace(d, b->begin, b->end, ta);
            replace(d, a->begin, a->end, tb);
            return true;
        }
        default: {  // cut at a token's edge
            const auto* s = pick(shape.values);
            // {"a":1} cut around the 1 leaves {"a": or {"a":1, so a reader meets the end of the
            // text just before or just after a value.
            d.resize(rng.chance(50) ? s->begin : s->end);
            return true;
        }
    }
}

}  // namespace tobbin::fuzz
