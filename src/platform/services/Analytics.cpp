/*
 * Keeps progression events in one process-wide list and passes each on to the shared store. Events
 * are recorded whether or not initialize() ran.
 */
#include "platform/services/Analytics.h"

#include <exception>

#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/store/Store.h"

namespace tobbin {
namespace {

struct AnalyticsState {
    bool initialized = false;
    std::vector<AnalyticsEvent> events;
};

AnalyticsState& state() {
    static AnalyticsState s;
    return s;
}

// Replaces the whole state, unlike clear(), so the next initialize() logs again.
[[maybe_unused]] const bool kEnrolled =
    World::enroll("analytics", World::Scope::World, -1, [] { state() = AnalyticsState{}; });

}  // namespace

std::string_view progressionStatusName(ProgressionStatus status) {
    switch (status) {
        case ProgressionStatus::Start:
            return "Start";
        case ProgressionStatus::Complete:
            return "Complete";
        case ProgressionStatus::Fail:
            return "Fail";
    }
    // Reached only by a value outside the three enumerators, such as a cast integer.
    return "Start";
}

void Analytics::initialize() {
    if (state().initialized) return;
    state().initialized = true;
    Log::info("analytics: initialised");
}

bool Analytics::initialized() {
    return state().initialized;
}

void Analytics::progressionEvent(ProgressionStatus status, std::string_view text) {
    const std::string_view name = progressionStatusName(status);
    state().events.push_back({status, std::string(text)});
    Log::debug(str("analytics: ", name, " ", text));
    // Store::shared() is called inside the try as well, so a standard exception from obtaining the
    // store is also logged, and the event is already in memory by then.
    try {
        Store::shared().appendEvent(name, text);
    } catch (const std::exception& error) {
        Log::error(str("analytics: could not keep the event '", text, "': ", error.what()));
    }
}

const std::vector<AnalyticsEvent>& Analytics::events() {
    return state().events;
}

void Analytics::clear() {
    state().events.clear();
}

}  // namespace tobbin
