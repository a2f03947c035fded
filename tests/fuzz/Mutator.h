#pragma once
// The mutations of our own fuzz driver (and of the custom mutator in the libFuzzer build): byte
// damage for any file, and changes that matter to JSON data files, made on the text's own tokens so
// they also work on text an earlier mutation broke. Everything is drawn from Rng, so a run is the
// same given its seed.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tobbin::fuzz {

using Bytes = std::vector<uint8_t>;

// splitmix64: the same numbers on every machine and library, unlike the standard distributions.
class Rng {
public:
    explicit Rng(uint64_t seed) : state_(seed) {}
    uint64_t next();
    // A number in [0, n); 0 when n is 0.
    uint64_t below(uint64_t n);
    bool chance(unsigned percent) { return below(100) < percent; }

private:
    uint64_t state_;
};

class Mutator {
public:
    // `seeds` feed the splices and the pools of words and values; `words` are the target's own
    // (names its data refers to).
    Mutator(const std::vector<Bytes>& seeds, bool json, size_t maxSize, std::vector<std::string> words = {});

    // A stack of one to eight mutations of `base`.
    Bytes mutate(const Bytes& base, Rng& rng) const;
    // One mutation in place; the result never exceeds the size limit.
    void mutateOnce(Bytes& data, Rng& rng) const;

    size_t wordCount() const { return words_.size(); }

private:
    void byteMutation(Bytes& data, Rng& rng) const;
    bool jsonMutation(Bytes& data, Rng& rng) const;
    const Bytes& anySeed(Rng& rng) const;

    std::vector<Bytes> seeds_;
    bool json_;
    size_t maxSize_;
    std::vector<std::string> words_;   // string tokens of the seeds and the target's names
    std::vector<std::string> values_;  // small whole values found in the seeds
};

// The tokens of JSON text: every value (scalars and whole lists or objects), every member key, and
// every entry (a member with its key, or a list item), as byte ranges.
struct JsonShape {
    enum class Kind { String, Number, Literal, List, Object };
    struct Span {
        size_t begin, end;
        Kind kind;
        bool inList;  // an item of a list (entries only)
    };
    std::vector<Span> values;
    std::vector<Span> keys;
    std::vector<Span> entries;
};
JsonShape scanJson(const Bytes& text);

}  // namespace tobbin::fuzz
