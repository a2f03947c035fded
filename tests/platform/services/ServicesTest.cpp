/*
 * Checks the service layer through its static entry points: opening web addresses, recording
 * advert requests and analytics events, and the platform's name and screen size. These services
 * keep state for the whole process, so the fixture clears the log, analytics and adverts before a
 * test and puts the launcher, platform name and shared store back after it. The browser tests swap
 * in a launcher, except one that really runs a program found through PATH. Tests that reach the
 * store set TOBBIN_DATA_DIR first and reset the shared store second, so that its next use takes
 * the new folder.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "platform/core/Log.h"
#include "platform/services/Adverts.h"
#include "platform/services/Analytics.h"
#include "platform/services/Browser.h"
#include "platform/services/Platform.h"
#include "platform/store/Store.h"

namespace tobbin {
namespace {

namespace fs = std::filesystem;

// Sets an environment variable for one test and puts the old value back afterwards.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name(name) {
        // The old value is copied into a string at once, because the setenv that follows may
        // invalidate the pointer getenv returned.
        if (const char* old = std::getenv(name)) previous = old;
        setenv(name, value.c_str(), 1);
    }
    // A variable that was unset before is removed again; setting it to an empty string would not
    // be the same state.
    ~ScopedEnv() { previous ? setenv(name, previous->c_str(), 1) : unsetenv(name); }

private:
    // Only the pointer is kept, so the name must outlive this object; the tests pass string
    // literals.
    const char* name;
    std::optional<std::string> previous;
};

class ServicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X's in place, so it needs a writable buffer; afterwards the
        // pattern holds the real folder's path.
        std::string pattern = (fs::temp_directory_path() / "tobbin-services-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        Log::clear();
        Analytics::clear();
        Adverts::clear();
    }
    // A ScopedEnv in a test body has already put its variable back by now. The shared store is
    // reset before the folder goes, so that it does not outlive the files it was using.
    void TearDown() override {
        Browser::setLauncherForTests({});
        Platform::resetName();
        Store::resetShared();
        fs::remove_all(folder);
    }

    fs::path folder;
};

TEST_F(ServicesTest, BrowserOpensOnlyWebAddressesAndPassesThemAsOneArgument) {
    struct Case {
        std::string address;
        bool opened;
    };
    // The accepted addresses vary the scheme's case, user name, port and bracketed host. The
    // refused ones have another scheme or none, no host, an unclosed bracket, white space, or
    // something ahead of the scheme.
    const Case cases[] = {
        {"https://example.com/x", true},
        {"HTTP://Example.com", true},
        {"https://player@shop.example.com:8443/app?id=7#reviews", true},
        {"http://[::1]:8000/", true},
        // Shell syntax is just text in an address that never meets a shell.
        {"https://example.com/?q=$(touch${IFS}owned);`id`&x='", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"", false},
        {"http://", false},
        {"ftp://x", false},
        {"https://a b", false},
        {"https:example.com", false},
        {"https://:443/", false},
        {"https://player@/x", false},
        {"http://[::1", false},
        {"https://example.com/\nrm -rf", false},
        {"https://example.com/\t", false},
        {" https://example.com", false},
        {"-https://example.com", false},
        {"www.example.com", false},
    };
    for (const auto& c : cases) {
        std::vector<std::vector<std::string>> launched;
        // The lambda refers to this pass's list, so it must not be called after the pass ends; the
        // next pass replaces it before opening anything and TearDown removes the last one.
        Browser::setLauncherForTests([&](const std::vector<std::string>& argv) {
            launched.push_back(argv);
            return true;
        });
        // Without this, a refusal logged for an earlier case could satisfy the check for this one.
        Log::clear();
        EXPECT_EQ(Browser::openAddress(c.address), c.opened) << "'" << c.address << "'";
        if (c.opened) {
            // Comparing the whole list proves a single launch with exactly two arguments, the
            // address unsplit and unchanged.
            EXPECT_EQ(launched, (std::vector<std::vector<std::string>>{{"xdg-open", c.address}}))
                << c.address;
            EXPECT_EQ(Browser::lastOpened(), c.address);
        } else {
            EXPECT_TRUE(launched.empty()) << "'" << c.address << "'";
            EXPECT_TRUE(
                Log::contains(str("refused to open '", c.address.substr(0, c.address.find_first_of("\n\t")))))
                << "'" << c.address << "'";
        }
    }
}

TEST_F(ServicesTest, BrowserReportsALaunchThatFailed) {
    Browser::setLauncherForTests([](const std::vector<std::string>&) { return true; });
    ASSERT_TRUE(Browser::openAddress("https://example.com/privacy"));
    // The first launch succeeded, so lastOpened holds a known address that the failed launch must
    // leave alone.
    Browser::setLauncherForTests([](const std::vector<std::string>&) { return false; });
    EXPECT_FALSE(Browser::openAddress("https://example.com/terms"));
    EXPECT_EQ(Browser::lastOpened(), "https://example.com/privacy");
}

TEST_F(ServicesTest, BrowserStartsXdgOpenWithoutAShell) {
    // A stand-in xdg-open early on PATH writes down the arguments it was given.
    const fs::path record = folder / "arguments";
    const fs::path fake = folder / "xdg-open";
    // The script writes the argument count and then each argument on its own line. It fills a
    // .part file and renames it, so once the record exists it is complete and the wait below
    // cannot read half of it. The temporary stream closes at the end of this statement, before the
    // script is run.
    std::ofstream(fake) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" << record.string() << ".part'\nmv '"
                        << record.string() << ".part' '" << record.string() << "'\n";
    fs::permissions(fake, fs::perms::owner_all);
    ScopedEnv path("PATH",
                   folder.string() + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin"));

    const std::string address = "https://example.com/?q=$(touch${IFS}owned);`id`&x='\"";
    ASSERT_TRUE(Browser::openAddress(address));
    // The program may still be running when openAddress returns, so the test polls for its record.
    // After 30 seconds it gives up, reads an empty string and fails on the comparison instead of
    // hanging.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!fs::exists(record) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::ifstream in(record);
    const std::string arguments{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(arguments, "1\n" + address + "\n");
}

TEST_F(ServicesTest, AdvertRequestsAreRecordedInOrder) {
    Adverts::initialize(true);
    Adverts::requestBanner(0);
    Adverts::requestInterstitial(4);
    Adverts::requestInterstitial(2);
    Adverts::initialize(false);
    EXPECT_EQ(Adverts::requests(), (std::vector<std::string>{"init:true", "banner:0", "interstitial:4",
                                                             "interstitial:2", "init:false"}));
    Adverts::clear();
    EXPECT_TRUE(Adverts::requests().empty());
}

TEST_F(ServicesTest, AnalyticsEventsAreKeptInOrderAndLandInTheStore) {
    ScopedEnv dataDir("TOBBIN_DATA_DIR", folder.string());
    Store::resetShared();
    Analytics::initialize();
    Analytics::progressionEvent(ProgressionStatus::Start, "Menu");
    Analytics::progressionEvent(ProgressionStatus::Start, "Level 2Started");
    Analytics::progressionEvent(ProgressionStatus::Complete, "Level 2 Completed");
    Analytics::progressionEvent(ProgressionStatus::Fail, "Level 3 Failed");

    std::vector<std::pair<std::string, std::string>> recorded;
    for (const auto& event : Analytics::events()) {
        recorded.emplace_back(progressionStatusName(event.status), event.text);
    }
    const std::vector<std::pair<std::string, std::string>> expected = {{"Start", "Menu"},
                                                                       {"Start", "Level 2Started"},
                                                                       {"Complete", "Level 2 Completed"},
                                                                       {"Fail", "Level 3 Failed"}};
    EXPECT_EQ(recorded, expected);

    // The shared store is let go before a second one opens the same file, so the events compared
    // here come from disk and not from the list in memory.
    Store::resetShared();
    EXPECT_EQ(Store(folder / "progress.db").events(), expected);
}

TEST_F(ServicesTest, AnalyticsGoesOnWhenTheStoreCannotBeUsed) {
    // A plain file in the middle of the path makes the data folder impossible to create, whatever
    // rights the user running the test has.
    std::ofstream(folder / "blocker") << "a file where the data folder should be";
    ScopedEnv dataDir("TOBBIN_DATA_DIR", (folder / "blocker" / "tobbin").string());
    Store::resetShared();
    EXPECT_NO_THROW(Analytics::progressionEvent(ProgressionStatus::Start, "Menu"));
    ASSERT_EQ(Analytics::events().size(), 1u);
    EXPECT_EQ(Analytics::events()[0].text, "Menu");
    EXPECT_TRUE(Log::contains("cannot use progress file"));
}

TEST_F(ServicesTest, PlatformNameDecidesWhetherThisIsAPhone) {
    EXPECT_EQ(Platform::name(), "linux");
    EXPECT_FALSE(Platform::isMobile());
    // The first pair fixes the element type for the list; the plain braces after it are converted
    // to that type.
    for (const auto& [name, mobile] : {std::pair{"android", true}, {"ios", true}, {"linux", false}}) {
        Platform::setName(name);
        EXPECT_EQ(Platform::isMobile(), mobile) << name;
    }
    Platform::resetName();
    EXPECT_EQ(Platform::name(), "linux");
}

TEST_F(ServicesTest, PlatformIgnoresAnEmptyScreenSize) {
    Platform::setScreenSize(1920, 1080);
    Platform::setScreenSize(0, 0);
    // One bad dimension is enough to reject the pair: the good width of 800 must not be taken on
    // its own.
    Platform::setScreenSize(800, -1);
    EXPECT_EQ(Platform::screenSize(), glm::ivec2(1920, 1080));
    // TearDown does not touch the screen size, so the test leaves a usable one behind for whatever
    // runs next.
    Platform::setScreenSize(1280, 720);
}

}  // namespace
}  // namespace tobbin
