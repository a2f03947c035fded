// Our own fuzz driver, for compilers without libFuzzer (gcc): it runs every seed as it is, then
// mutants of the seeds (and of mutants the loader took) until the time budget or the run cap is
// spent. A crash, a sanitizer report or an abort saves the input that caused it and names the
// command that runs it again; an input that runs longer than the hang limit is saved the same way
// by a watchdog thread; leaks are looked for every few seconds and at the end.
//
//   fuzz_<target> [--seconds S] [--runs N] [--seed N] [--hang S] [--out DIR] PATH...  (seeds)
//   fuzz_<target> --replay FILE...                                                   (reproduce)
//   fuzz_<target> --write-seeds DIR          (the seeds a target makes in code, as files)
//
// The budget is --seconds, else $TOBBIN_FUZZ_SECONDS, else 30.

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "fuzz/FuzzTarget.h"
#include "fuzz/Mutator.h"

#if defined(__SANITIZE_ADDRESS__)
#define TOBBIN_FUZZ_ASAN 1
#include <sanitizer/common_interface_defs.h>
#include <sanitizer/lsan_interface.h>
#endif

namespace fs = std::filesystem;
using namespace tobbin::fuzz;

namespace {

constexpr size_t kMaxInput = 8u << 20;

// What the crash paths read: the input running now, and where to save it. Set before each input.
const uint8_t* g_data = nullptr;
size_t g_size = 0;
std::atomic<int64_t> g_startedNs{0};  // 0 while no input runs
std::atomic<bool> g_saved{false};
char g_outDir[2048];
char g_program[2048];
char g_name[64];

int64_t nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

uint64_t fnv(const uint8_t* data, size_t size) {
    uint64_t h = 1469598103934665603ull;
    for (size_t i = 0; i < size; ++i)
        h = (h ^ data[i]) * 1099511628211ull;
    return h;
}

// Only what a signal handler may call: no allocation, no stdio.
void say(const char* text) {
    ssize_t ignored = ::write(2, text, std::strlen(text));
    (void)ignored;
}

void saveCurrent(const char* kind) {
    if (g_saved.exchange(true)) return;
    if (g_outDir[0] == 0) {  // a replay: the input is a file already
        say("\nfuzz: ");
        say(kind);
        say(" on the replayed input\n");
        return;
    }
    char path[2300];
    char hex[17];
    uint64_t h = fnv(g_data, g_size);
    for (int i = 15; i >= 0; --i, h >>= 4)
        hex[i] = "0123456789abcdef"[h & 15];
    hex[16] = 0;
    path[0] = 0;
    std::strcat(path, g_outDir);
    std::strcat(path, "/");
    std::strcat(path, kind);
    std::strcat(path, "-");
    std::strcat(path, g_name);
    std::strcat(path, "-");
    std::strcat(path, hex);
    int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
        size_t done = 0;
        while (done < g_size) {
            ssize_t n = ::write(fd, g_data + done, g_size - done);
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        ::close(fd);
    }
    say("\nfuzz: ");
    say(kind);
    say(" on an input of the ");
    say(g_name);
    say(" target, saved as\n  ");
    say(path);
    say("\nfuzz: run it again with\n  ");
    say(g_program);
    say(" --replay ");
    say(path);
    say("\n");
}

void onDeath() {
    if (g_startedNs.load() != 0) saveCurrent("crash");
}

void onSignal(int signal) {
#if defined(TOBBIN_FUZZ_ASAN)
    // An abort (an exception nothing caught, a failed check) gets no report of its own; one after
    // a sanitizer's report (abort_on_error) has had its stack printed already.
    if (!g_saved.load()) __sanitizer_print_stack_trace();
#endif
    if (g_startedNs.load() != 0) saveCurrent("crash");
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

void watchdog(double hangSeconds) {
    const auto limit = static_cast<int64_t>(hangSeconds * 1e9);
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        int64_t started = g_startedNs.load();
        if (started != 0 && nowNs() - started > limit) {
            saveCurrent("hang");
            say("fuzz: the input ran for longer than the hang limit\n");
            ::_exit(3);
        }
    }
}

bool readFile(const fs::path& file, Bytes& out) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

std::vector<fs::path> filesUnder(const std::vector<std::string>& paths) {
    std::vector<fs::path> files;
    for (const auto& p : paths) {
        if (fs::is_directory(p)) {
            std::vector<fs::path> here;
            for (const auto& e : fs::directory_iterator(p))
                if (e.is_regular_file()) here.push_back(e.path());
            std::sort(here.begin(), here.end());
            files.insert(files.end(), here.begin(), here.end());
        } else {
            files.emplace_back(p);
        }
    }
    return files;
}

int runInput(const Bytes& input) {
    g_data = input.data();
    g_size = input.size();
    g_startedNs.store(nowNs());
    int taken = fuzzOne(input.data(), input.size());
    g_startedNs.store(0);
    return taken;
}

struct LeakWatch {
#if defined(TOBBIN_FUZZ_ASAN)
    // The inputs since the last look, so a leak can be pinned to a handful of files.
    std::vector<Bytes> recent;
    size_t bytes = 0;
    int64_t lastNs = nowNs();
    void keep(const Bytes& input) {
        bytes += input.size();
        recent.push_back(input);
        while (bytes > (64u << 20) && recent.size() > 1) {
            bytes -= recent.front().size();
            recent.erase(recent.begin());
        }
    }
    // True when a leak was found; the inputs since the last look are then in a folder.
    bool look(bool force) {
        if (!force && nowNs() - lastNs < 5'000'000'000) return false;
        lastNs = nowNs();
        bool leaked = __lsan_do_recoverable_leak_check() != 0;
        if (leaked) {
            fs::path dir = fs::path(g_outDir) / ("leak-" + std::string(g_name));
            fs::create_directories(dir);
            for (size_t i = 0; i < recent.size(); ++i) {
                std::ofstream(dir / ("input-" + std::to_string(i)), std::ios::binary)
                    .write(reinterpret_cast<const char*>(recent[i].data()),
                           static_cast<std::streamsize>(recent[i].size()));
            }
            std::printf("fuzz: a leak (reported above) in one of the %zu inputs saved in\n  %s\n"
                        "fuzz: run them again with\n  %s --replay %s\n",
                        recent.size(), dir.c_str(), g_program, dir.c_str());
        }
        recent.clear();
        bytes = 0;
        return leaked;
    }
#else
    void keep(const Bytes&) {}
    bool look(bool) { return false; }
#endif
};

void usage() {
    std::fprintf(stderr,
                 "usage: %s [--seconds S] [--runs N] [--seed N] [--hang S] [--out DIR] SEED...\n"
                 "       %s --replay FILE...\n"
                 "       %s --write-seeds DIR\n",
                 g_program, g_program, g_program);
}

}  // namespace

int main(int argc, char** argv) {
    const Target& t = target();
    std::snprintf(g_name, sizeof g_name, "%s", t.name);
    std::snprintf(g_program, sizeof g_program, "%s", fs::absolute(argv[0]).lexically_normal().c_str());

    double seconds = 30, hang = 10;
    if (const char* env = std::getenv("TOBBIN_FUZZ_SECONDS")) seconds = std::atof(env);
    long long runs = -1;
    uint64_t seed = 1;
    bool replay = false;
    std::string writeSeeds;
    std::string out = "fuzz-failures";
    std::vector<std::string> paths;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                usage();
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--seconds") seconds = std::stod(value());
        else if (a == "--runs") runs = std::stoll(value());
        else if (a == "--seed") seed = std::stoull(value());
        else if (a == "--hang") hang = std::stod(value());
        else if (a == "--out") out = value();
        else if (a == "--replay") replay = true;
        else if (a == "--write-seeds") writeSeeds = value();
        else if (a.rfind("--", 0) == 0) {
            usage();
            return 2;
        } else {
            paths.push_back(a);
        }
    }
    if (!replay) {
        fs::create_directories(out);
        std::snprintf(g_outDir, sizeof g_outDir, "%s", fs::absolute(out).c_str());
    }

#if defined(TOBBIN_FUZZ_ASAN)
    __sanitizer_set_death_callback(onDeath);
#else
    for (int s : {SIGSEGV, SIGBUS, SIGFPE})
        ::signal(s, onSignal);
#endif
    for (int s : {SIGABRT, SIGILL})
        ::signal(s, onSignal);

    if (t.setUp) t.setUp();
    if (!writeSeeds.empty()) {
        fs::create_directories(writeSeeds);
        int k = 0;
        for (const auto& s : t.extraSeeds ? t.extraSeeds() : std::vector<std::vector<uint8_t>>{}) {
            std::ofstream(fs::path(writeSeeds) / (std::string(t.name) + "-made-" + std::to_string(k++)), std::ios::binary)
                .write(reinterpret_cast<const char*>(s.data()), static_cast<std::streamsize>(s.size()));
        }
        std::printf("fuzz %s: %d seeds written to %s\n", t.name, k, writeSeeds.c_str());
        return 0;
    }
    std::thread(watchdog, hang).detach();

    std::vector<fs::path> files = filesUnder(paths);
    if (replay) {
        int taken = 0;
        for (const auto& f : files) {
            Bytes input;
            if (!readFile(f, input)) {
                std::fprintf(stderr, "fuzz: cannot read %s\n", f.c_str());
                return 2;
            }
            int r = runInput(input);
            taken += r;
            std::printf("fuzz: %s: %s\n", f.c_str(), r ? "taken" : "refused");
        }
        LeakWatch leaks;
        bool leaked = leaks.look(true);
        if (t.tearDown) t.tearDown();
        std::printf("fuzz %s: %zu inputs replayed, %d taken, no crash or sanitizer report%s\n", t.name,
                    files.size(), taken, leaked ? ", but a leak" : "");
        return leaked ? 1 : 0;
    }

    std::vector<Bytes> seeds;
    for (const auto& f : files) {
        Bytes input;
        if (readFile(f, input) && input.size() <= kMaxInput) seeds.push_back(std::move(input));
    }
    if (t.extraSeeds) {
        for (auto& s : t.extraSeeds())
            seeds.push_back(std::move(s));
    }
    if (seeds.empty()) seeds.emplace_back();
    Mutator mutator(seeds, t.json, kMaxInput, t.words);

    const int64_t start = nowNs();
    const int64_t budget = static_cast<int64_t>(seconds * 1e9);
    LeakWatch leaks;
    long long count = 0, taken = 0;
    bool leaked = false;
    // Every seed as it is: the shipped files must load.
    long long seedsTaken = 0;
    // Bases are picked in inverse proportion to what they cost to run, so that a seed that takes
    // seconds (the whole city) does not crowd out the rest. The cost is reckoned from the size, as
    // loads of the game's files grow a little faster than their size, and not timed: the same seed
    // gives the same run.
    auto costOf = [](const Bytes& b) { return std::pow(4096.0 + static_cast<double>(b.size()), 1.5); };
    std::vector<double> seedCost;
    for (const auto& s : seeds) {
        seedsTaken += runInput(s);
        seedCost.push_back(costOf(s));
        leaks.keep(s);
        ++count;
    }
    taken = seedsTaken;
    leaked = leaks.look(true);

    // Mutants the loader took are kept as bases too, so damage can build on damage that got through.
    std::vector<Bytes> kept;
    std::vector<double> keptCost;
    const size_t keptCap = 256;
    auto pickBase = [&](Rng& rng) -> const Bytes& {
        double total = 0;
        for (double c : seedCost)
            total += 1.0 / c;
        for (double c : keptCost)
            total += 1.0 / c;
        double at = static_cast<double>(rng.next() >> 11) / 9007199254740992.0 * total;
        for (size_t i = 0; i < seeds.size(); ++i) {
            if ((at -= 1.0 / seedCost[i]) < 0) return seeds[i];
        }
        for (size_t i = 0; i < kept.size(); ++i) {
            if ((at -= 1.0 / keptCost[i]) < 0) return kept[i];
        }
        return seeds.back();
    };
    int64_t nextReport = start + 10'000'000'000;
    while (!leaked && nowNs() - start < budget && (runs < 0 || count < runs)) {
        Rng rng(seed * 0x100000001b3ull + static_cast<uint64_t>(count));
        Bytes input = mutator.mutate(pickBase(rng), rng);
        int r = runInput(input);
        double cost = costOf(input);
        ++count;
        taken += r;
        leaks.keep(input);
        if (r && input.size() < (1u << 20)) {
            if (kept.size() < keptCap) {
                kept.push_back(std::move(input));
                keptCost.push_back(cost);
            } else {
                size_t at = rng.below(keptCap);
                kept[at] = std::move(input);
                keptCost[at] = cost;
            }
        }
        leaked = leaks.look(false);
        if (nowNs() > nextReport) {
            nextReport += 10'000'000'000;
            std::printf("fuzz %s: %lld inputs, %.0f s\n", t.name, count, (nowNs() - start) / 1e9);
            std::fflush(stdout);
        }
    }
    if (!leaked) leaked = leaks.look(true);
    double elapsed = (nowNs() - start) / 1e9;
    if (t.tearDown) t.tearDown();
    std::printf("fuzz %s: %lld inputs in %.1f s (%.0f a second) from %zu seeds (%lld of them taken as they are), "
                "%lld taken in all; %s\n",
                t.name, count, elapsed, count / std::max(elapsed, 1e-9), seeds.size(), seedsTaken, taken,
                leaked ? "a leak was found" : "no crash, hang, leak or sanitizer report");
    if (seedsTaken < static_cast<long long>(seeds.size()))
        std::printf("fuzz %s: note: %lld of the seeds were refused as they are\n", t.name,
                    static_cast<long long>(seeds.size()) - seedsTaken);
    return leaked ? 1 : 0;
}
