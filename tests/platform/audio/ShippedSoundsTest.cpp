// The sounds the game ships (made by tools/sounds): each one decodes, stays below full scale,
// carries no DC offset, starts and ends without a click, and each loop joins without a step.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "platform/audio/AudioClip.h"
#include "platform/core/Assets.h"
#include "support/RuntimeFixture.h"

namespace tobbin {
namespace {

class ShippedSoundsTest : public testing::RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        Assets::setRoot(std::filesystem::path(TOBBIN_SOURCE_ASSETS));
    }
};

TEST_F(ShippedSoundsTest, TheGameHasEverySoundItPlays) {
    for (const char* name :
         {"click",       "win",         "lose",        "background_loop", "engine_idle_loop",
          "boost_loop",  "horn",        "crash",       "door_open",       "door_close",
          "shot_pistol", "shot_rifle",  "shot_rifle2", "shot_rocket",     "shot_minigun",
          "swing_bat",   "swing_melee", "explosion",   "pickup",          "footstep_1",
          "footstep_2",  "footstep_3",  "footstep_4",  "murmur_1",        "murmur_2",
          "murmur_3",    "murmur_4",    "murmur_5",    "cry_1",           "cry_2",
          "cry_3",       "skid_loop",   "road_loop"}) {
        // Checks by name, so a renamed file fails here even if the number of files stays the same.
        EXPECT_TRUE(AudioClip::exists(name)) << name;
    }
    // Sums the file sizes of the whole folder; the limit is 4,000,000 bytes.
    uintmax_t total = 0;
    for (auto& entry : std::filesystem::directory_iterator(Assets::root() / "audio"))
        total += entry.file_size();
    EXPECT_LT(total, 4u * 1000 * 1000) << "the sounds stay small";
    auto music = AudioClip::load("background_loop");
    ASSERT_NE(music, nullptr);
    EXPECT_GE(music->length(), 8.0f);
    EXPECT_LE(music->length(), 10.0f);
}

TEST_F(ShippedSoundsTest, EverySoundIsCleanAndEveryLoopSeamless) {
    int count = 0;
    for (auto& entry : std::filesystem::directory_iterator(Assets::root() / "audio")) {
        std::string name = entry.path().stem().string();
        SCOPED_TRACE(name);
        auto clip = AudioClip::load(name);
        ASSERT_NE(clip, nullptr);
        ++count;
        EXPECT_EQ(clip->channels, 1);
        EXPECT_EQ(clip->sampleRate, 22050);
        const auto& s = clip->samples;
        // Keeps the code below valid: the mean divides by the size, and the front, the back and
        // the sorted steps must exist.
        ASSERT_GT(s.size(), 100u);
        int peak = 0;
        double sum = 0;
        std::vector<int> steps;
        for (size_t i = 0; i < s.size(); ++i) {
            // Widened to int, since neither the magnitude of -32768 nor a step of up to 65535 fits
            // in 16 bits.
            peak = std::max(peak, std::abs(int(s[i])));
            sum += s[i];
            if (i) steps.push_back(std::abs(int(s[i]) - int(s[i - 1])));
        }
        EXPECT_LT(peak, 32700) << "below full scale";
        // The mean must stay within about 98 of the 32768 units.
        EXPECT_LT(std::abs(sum / s.size()) / 32768.0, 0.003) << "no DC offset";
        // The name's ending alone decides which rule applies, so a loop saved without "_loop" is
        // held to a silent start and end.
        if (name.ends_with("_loop")) {
            // The step from the last sample back to the first is no bigger than the loop's own steps.
            std::sort(steps.begin(), steps.end());
            // The 99th percentile rather than the largest step, so one jump inside the loop can't
            // excuse a jump at the join. Of 22049 steps it takes number 21828. The floor of 33,
            // about 0.1% of full scale, keeps a very quiet loop from being held to almost nothing.
            int typical = std::max(steps[steps.size() * 99 / 100], 33);
            EXPECT_LE(std::abs(int(s.back()) - int(s.front())), typical);
        } else {
            EXPECT_LE(std::abs(int(s.front())), 33) << "starts in silence";
            EXPECT_LE(std::abs(int(s.back())), 33) << "ends in silence";
        }
    }
    // Guards against passing over an empty or half-filled folder; 33 is also the number of names
    // in the test above.
    EXPECT_GE(count, 33);
}

}  // namespace
}  // namespace tobbin
