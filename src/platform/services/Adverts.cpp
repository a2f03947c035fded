/*
 * Turns each advert call into a short text, logs it at debug level and appends it to one
 * process-wide list.
 */
#include "platform/services/Adverts.h"

#include "platform/core/Log.h"
#include "platform/core/World.h"

namespace tobbin {
namespace {

std::vector<std::string>& record() {
    static std::vector<std::string> requests;
    return requests;
}

[[maybe_unused]] const bool kEnrolled =
    World::enroll("adverts", World::Scope::World, -1, [] { record().clear(); });

void add(std::string request) {
    Log::debug(str("adverts: ", request));
    record().push_back(std::move(request));
}

}  // namespace

void Adverts::initialize(bool consent) {
    add(consent ? "init:true" : "init:false");
}

void Adverts::requestBanner(int placement) {
    add(str("banner:", placement));
}

void Adverts::requestInterstitial(int placement) {
    add(str("interstitial:", placement));
}

// Hands back a copy, so a later request or clear() does not alter a list the caller already holds.
std::vector<std::string> Adverts::requests() {
    return record();
}

void Adverts::clear() {
    record().clear();
}

}  // namespace tobbin
