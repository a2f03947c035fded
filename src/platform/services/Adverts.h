#pragma once
// The advert service the menus and the level results call. A desktop build has no ad network, so a
// request only goes into an ordered record ("init:true", "banner:0", "interstitial:4") that tests and the
// console read back; the game never waits for an advert.

#include <string>
#include <vector>

namespace tobbin {

class Adverts {
public:
    static void initialize(bool consent);
    static void requestBanner(int placement);
    static void requestInterstitial(int placement);

    // Every request since the start or the last clear(), oldest first.
    static std::vector<std::string> requests();
    static void clear();
};

}  // namespace tobbin
