#pragma once
// The analytics service the game reports its progression to ("Menu", "Level 2Started", ...). A desktop
// build has no analytics back end, so every event is kept in order in memory, where tests and the console
// read it, and appended to the analytics table of the shared store. Reporting is fire-and-forget: nothing
// that goes wrong here reaches the game.

#include <string>
#include <string_view>
#include <vector>

namespace tobbin {

enum class ProgressionStatus { Start, Complete, Fail };

// "Start", "Complete" or "Fail".
std::string_view progressionStatusName(ProgressionStatus status);

struct AnalyticsEvent {
    ProgressionStatus status;
    std::string text;
};

class Analytics {
public:
    static void initialize();
    static bool initialized();
    static void progressionEvent(ProgressionStatus status, std::string_view text);

    // The events since the start or the last clear(), oldest first. Clearing leaves the store alone.
    static const std::vector<AnalyticsEvent>& events();
    static void clear();
};

}  // namespace tobbin
