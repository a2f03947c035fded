/*
 * Keeps every logged message in one program-wide list and prints those at or above the echo level
 * to standard error. All the functions share a single state object, whose read position marks how
 * much of the list takeNew has already handed out.
 */
#include "platform/core/Log.h"

#include <cstdio>

#include "platform/core/World.h"

namespace tobbin {
namespace {

struct LogState {
    std::vector<Log::Line> lines;
    // Index of the first line takeNew has not returned yet. It has to be reset whenever lines is
    // emptied, or new lines would be skipped.
    size_t taken = 0;
    LogLevel echo = LogLevel::Warning;
};

LogState& state() {
    // Built on first use, so a static initialiser in another file can already log.
    static LogState s;
    return s;
}

[[maybe_unused]] const bool kEnrolled = World::enroll("log", World::Scope::Program, -1, [] { Log::clear(); });

}  // namespace

std::string_view Log::levelName(LogLevel level) {
    switch (level) {
        case LogLevel::Debug:
            return "debug";
        case LogLevel::Info:
            return "info";
        case LogLevel::Warning:
            return "warning";
        case LogLevel::Error:
            return "error";
    }
    return "info";
}

void Log::write(LogLevel level, std::string_view message) {
    auto& s = state();
    s.lines.push_back({level, std::string(message)});
    if (level >= s.echo) {
        // A string_view need not end in a null, hence the explicit length; levelName returns
        // literals, which do.
        std::fprintf(stderr, "[%s] %.*s\n", levelName(level).data(), static_cast<int>(message.size()),
                     message.data());
    }
}

const std::vector<Log::Line>& Log::lines() {
    return state().lines;
}

std::vector<std::string> Log::takeNew() {
    auto& s = state();
    std::vector<std::string> out;
    for (size_t i = s.taken; i < s.lines.size(); ++i) {
        out.push_back(std::string(levelName(s.lines[i].level)) + ": " + s.lines[i].text);
    }
    s.taken = s.lines.size();
    return out;
}

bool Log::contains(std::string_view text) {
    for (const auto& line : state().lines) {
        if (line.text.find(text) != std::string::npos) return true;
    }
    return false;
}

void Log::clear() {
    state().lines.clear();
    state().taken = 0;
}

void Log::setEchoLevel(LogLevel level) {
    state().echo = level;
}

}  // namespace tobbin
