/*
 * Hashes a whole cache file around its own checksum slot, so a sealed file still gives the sum
 * stored in it.
 */
#include "platform/nav/internal/NavCacheFile.h"

#include <cstring>

namespace tobbin::navcache {

uint64_t checksum(const std::vector<unsigned char>& file) {
    uint64_t h = 1469598103934665603ull;
    for (size_t i = 0; i < file.size(); ++i) {
        if (i == kChecksumAt) {
            // The loop's own ++i adds the eighth byte: 16 becomes 23, then 24.
            i += sizeof(uint64_t) - 1;
            continue;
        }
        h = (h ^ file[i]) * 1099511628211ull;
    }
    return h;
}

void seal(std::vector<unsigned char>& file) {
    if (file.size() < kChecksumAt + sizeof(uint64_t)) return;
    uint64_t sum = checksum(file);
    std::memcpy(file.data() + kChecksumAt, &sum, sizeof(sum));
}

}  // namespace tobbin::navcache
