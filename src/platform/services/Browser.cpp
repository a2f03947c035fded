/*
 * Checks a web address and passes it to xdg-open, or to a launcher that a test has installed.
 * openAddress() runs isOpenable() first, so a refused address reaches neither. The launcher and
 * the last opened address share one process-wide state, and the address is stored only after a
 * successful start.
 */
#include "platform/services/Browser.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "platform/core/Log.h"
#include "platform/core/World.h"

extern char** environ;

namespace tobbin {
namespace {

struct BrowserState {
    Browser::Launcher launcher;
    std::string lastOpened;
};

BrowserState& state() {
    static BrowserState s;
    return s;
}

[[maybe_unused]] const bool kEnrolled =
    World::enroll("browser", World::Scope::Program, -1, [] { state() = BrowserState{}; });

// Success means that the process was started, not that a page opened: the exit status is collected
// but not examined.
bool startProgram(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const auto& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    // The argument array must end in a null pointer. Its other entries borrow the strings in argv,
    // which outlive the spawn call.
    args.push_back(nullptr);
    pid_t child = 0;
    // The p variant searches PATH for the program. The error comes back as the return value, so
    // that is what strerror() gets rather than errno.
    const int error = posix_spawnp(&child, args[0], nullptr, nullptr, args.data(), environ);
    if (error != 0) {
        Log::warning(str("browser: could not start ", argv[0], ": ", std::strerror(error)));
        return false;
    }
    // xdg-open returns once the browser has been handed the address; wait for it out of the game's way
    // so that it does not linger as a zombie.
    std::thread([child] {
        int status = 0;
        // A signal can interrupt the wait with EINTR; only that failure is retried, and any other
        // ends the thread.
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

// Folds only the first argument, so the second must already be lower case.
bool equalsIgnoringCase(std::string_view text, std::string_view lower) {
    if (text.size() != lower.size()) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != lower[i]) return false;
    }
    return true;
}

// The address as it goes into the log: a refused address may carry line breaks or terminal escapes.
std::string printable(std::string_view text) {
    std::string out;
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) {
            static const char digits[] = "0123456789abcdef";
            out += "\\x";
            // High half first, then low: byte 0x1b gives digits 1 and b, written as \x1b.
            out += digits[byte >> 4];
            out += digits[byte & 15];
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

bool Browser::isOpenable(std::string_view address) {
    for (char c : address) {
        // Plain char may be signed; without the cast, UTF-8 bytes from 0x80 up could turn negative
        // and be refused as control characters.
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7f) return false;
    }
    const size_t colon = address.find(':');
    if (colon == std::string_view::npos) return false;
    const std::string_view scheme = address.substr(0, colon);
    if (!equalsIgnoringCase(scheme, "http") && !equalsIgnoringCase(scheme, "https")) return false;
    std::string_view rest = address.substr(colon + 1);
    if (rest.substr(0, 2) != "//") return false;
    rest.remove_prefix(2);
    std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    // Drops user details up to the last '@': "user@host:80" leaves "host:80", while "user@" leaves
    // nothing and is refused.
    if (const size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    // What is left is host[:port]; a bracketed IPv6 host keeps its colons.
    std::string_view host = authority;
    if (!host.empty() && host.front() == '[') {
        // "[::1]:80" gives "[::1]"; a missing closing bracket gives an empty host, which is
        // refused.
        host = host.substr(0, host.find(']') == std::string_view::npos ? 0 : host.find(']') + 1);
    } else {
        host = host.substr(0, host.find(':'));
    }
    return !host.empty() && host != "[]";
}

bool Browser::openAddress(std::string_view address) {
    if (!isOpenable(address)) {
        Log::warning(str("browser: refused to open '", printable(address),
                         "': only http and https addresses with a host"));
        return false;
    }
    const std::vector<std::string> argv = {"xdg-open", std::string(address)};
    auto& s = state();
    const bool started = s.launcher ? s.launcher(argv) : startProgram(argv);
    if (!started) return false;
    s.lastOpened = std::string(address);
    Log::info(str("browser: opened ", address));
    return true;
}

const std::string& Browser::lastOpened() {
    return state().lastOpened;
}

void Browser::setLauncherForTests(Launcher launcher) {
    state().launcher = std::move(launcher);
}

}  // namespace tobbin
