#pragma once
// The game's one logger. Every line is kept in a history that tests and the console read back
// (`log` prints the lines since it was last asked), and lines at or above the echo level also go
// to standard error.

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace tobbin {

enum class LogLevel { Debug, Info, Warning, Error };

class Log {
public:
    static void write(LogLevel level, std::string_view message);

    static void debug(std::string_view message) { write(LogLevel::Debug, message); }
    static void info(std::string_view message) { write(LogLevel::Info, message); }
    static void warning(std::string_view message) { write(LogLevel::Warning, message); }
    static void error(std::string_view message) { write(LogLevel::Error, message); }

    struct Line {
        LogLevel level;
        std::string text;
    };
    // Every line since the start (or since clear()).
    static const std::vector<Line>& lines();
    // The lines written since the last call to takeNew(), as "level: text".
    static std::vector<std::string> takeNew();
    // True if any line since clear() contains the text; tests use it to look for a message.
    static bool contains(std::string_view text);
    static void clear();
    // Lines below this level are kept but not echoed to standard error.
    static void setEchoLevel(LogLevel level);

    static std::string_view levelName(LogLevel level);
};

// Joins values into one string the way an ostream prints them: str("level ", 3) is "level 3".
template <class... Args>
std::string str(const Args&... args) {
    std::ostringstream out;
    (out << ... << args);
    return out.str();
}

}  // namespace tobbin
