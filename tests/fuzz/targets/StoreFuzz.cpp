// The progress file: the input is written as progress.db (the seeds are small databases our store
// made) and opened through the store, which reads, writes, adds in a transaction and appends an
// event; then the file is opened again. Whatever the damage, the game goes on, and a value written
// to a store that saves to its file must read back, there and after the next start.

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "fuzz/FuzzTarget.h"
#include "platform/store/Store.h"

namespace tobbin::fuzz {
namespace {

namespace fs = std::filesystem;

fs::path folder() {
    return scratch() / "store";
}

StoreOptions quick() {
    StoreOptions o;
    o.busyWait = std::chrono::milliseconds(20);
    o.retryInterval = std::chrono::milliseconds(0);
    return o;
}

void setUp() {
    silenceLog();
}

std::vector<std::vector<uint8_t>> databases() {
    std::vector<std::vector<uint8_t>> out;
    for (int keys : {4, 400}) {
        fs::path file = scratch() / ("seed-" + std::to_string(keys)) / "progress.db";
        {
            Store s(file, quick());
            s.setInt("CashReward", 5000);
            s.setInt("IsFirstTime", 1);
            s.setInt("lv3", 1);
            for (int i = 0; i < keys; ++i)
                s.setInt("key" + std::to_string(i), i * 7919);
            for (int i = 0; i < keys / 4 + 2; ++i)
                s.appendEvent("ok", "level " + std::to_string(i) + " won");
        }
        std::ifstream in(file, std::ios::binary);
        out.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return out;
}

std::vector<std::string> noWords() {
    return {};
}

[[noreturn]] void fault(const char* what) {
    std::fprintf(stderr, "fuzz store: %s\n", what);
    std::abort();
}

}  // namespace

const Target& target() {
    static const Target t{"store", false, noWords(), setUp, nullptr, databases};
    return t;
}

}  // namespace tobbin::fuzz

extern "C" int fuzzOne(const uint8_t* data, size_t size) {
    using namespace tobbin;
    namespace fs = std::filesystem;
    Log::clear();
    std::error_code ec;
    fs::remove_all(fuzz::folder(), ec);
    fs::create_directories(fuzz::folder());
    const fs::path file = fuzz::folder() / "progress.db";
    fuzz::writeFile(file, data, size);
    bool saved = false;
    {
        Store s(file, fuzz::quick());
        int cash = s.getInt("CashReward");
        (void)s.hasKey("lv3");
        (void)s.events();
        s.setInt("Fuzz", 7);
        auto outcome = s.transaction([&] {
            s.addInt("CashReward", 100);
            return true;
        });
        s.appendEvent("ok", "fuzzed");
        s.deleteKey("lv3");
        if (s.getInt("Fuzz") != 7) fuzz::fault("a value just written does not read back");
        if (outcome == Store::Outcome::Done && s.getInt("CashReward") != (cash > INT_MAX - 100 ? INT_MAX : cash + 100))
            fuzz::fault("a transaction that was done did not add");
        if (s.hasKey("lv3")) fuzz::fault("a deleted key is still there");
        saved = !s.inMemory() && s.pendingWrites() == 0;
    }
    Store again(file, fuzz::quick());
    if (saved && again.getInt("Fuzz") != 7) fuzz::fault("a value the store saved is gone at the next start");
    return saved ? 1 : 0;
}
