// Purchases against the progress file itself: two copies of the game on one folder, and the game
// killed in the middle of buying. Each runs in child processes, as a second copy or a crash would.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <climits>
#include <filesystem>
#include <random>

#include "game/flow/SavedProgress.h"
#include "platform/core/Log.h"
#include "platform/store/Store.h"

namespace tobbin {
namespace {

namespace fs = std::filesystem;

struct Weapon {
    const char* key;
    int price;
};
constexpr std::array<Weapon, 4> kWeapons = {{{"kestrelbay.riffle1", 500},
                                             {"kestrelbay.riffle2", 1000},
                                             {"kestrelbay.getlin", 1500},
                                             {"kestrelbay.bazooka", 2000}}};
constexpr int kStartingCash = 5000;

// Gives a weapon back for its price in one transaction: the opposite of a purchase, so that a loop
// can buy for as long as it likes. Whatever it gets wrong would show up as cash made or lost too.
// It holds the lock a moment longer, as a slow disk would, so the other copy meets it often.
bool giveBack(const Weapon& weapon) {
    Store& store = Store::shared();
    return store.transaction([&] {
        if (store.getInt(weapon.key) != 1) return false;
        store.setInt(weapon.key, 0);
        store.addInt(progress::kCashReward, weapon.price, 0, INT_MAX);
        usleep(200);
        return true;
    }) == Store::Outcome::Done;
}

class PurchaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The processes' many small transactions each wait for the disk; memory-backed storage
        // keeps the wait out of the test, and locking works there the same way.
        const fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        std::string pattern = (base / "tobbin-purchase-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        Store store(file());
        store.setInt(progress::kCashReward, kStartingCash);
    }
    void TearDown() override {
        Store::resetShared();
        fs::remove_all(folder);
    }

    fs::path file() const { return folder / "progress.db"; }

    // Cash plus what the owned weapons cost: what a purchase or a give-back may never change.
    int worth(std::string& owned) const {
        Store store(file());
        int total = store.getInt(progress::kCashReward);
        for (const Weapon& w : kWeapons) {
            const int value = store.getInt(w.key);
            owned += str(w.key, "=", value, " ");
            if (value == 1) total += w.price;
            if (value != 0 && value != 1) total = INT_MIN;
        }
        return total;
    }

    // A fresh copy of the game in a child process, on the same file.
    pid_t startCopy(const std::function<void()>& play) {
        const pid_t child = fork();
        if (child == 0) {
            Log::setEchoLevel(LogLevel::Error);
            Store::resetShared(file());
            play();
            Store::resetShared();
            _exit(0);
        }
        return child;
    }

    fs::path folder;
};

TEST_F(PurchaseTest, TwoCopiesBuyingAndGivingBackNeverMakeOrLoseCash) {
    constexpr int kRounds = 300;
    // Each copy buys and gives back a weapon of its own; only the balance is shared. A purchase that
    // read the balance before taking the lock would write back a balance the other copy had changed.
    // Both copies wait at a gate that opens once both exist, so that their rounds overlap.
    int gate[2];
    ASSERT_EQ(pipe(gate), 0);
    auto copy = [&](const Weapon& weapon) {
        return startCopy([&] {
            close(gate[1]);
            char none;
            if (read(gate[0], &none, 1) != 0) _exit(3);
            int done = 0;
            for (int round = 0; round < kRounds; ++round) {
                if (progress::buy(weapon.key, weapon.price) == progress::Purchase::Bought && giveBack(weapon))
                    ++done;
            }
            if (done != kRounds) _exit(10);
        });
    };
    const pid_t first = copy(kWeapons[0]);
    const pid_t second = copy(kWeapons[3]);
    close(gate[0]);
    close(gate[1]);
    for (pid_t child : {first, second}) {
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "a copy could not make every purchase (status " << status << ")";
    }
    std::string owned;
    EXPECT_EQ(worth(owned), kStartingCash) << owned;
    EXPECT_EQ(Store(file()).getInt(progress::kCashReward), kStartingCash);
}

// Two hundred kills in every build: under the sanitizers too they take only seconds, and each
// moment of a purchase the sanitizers see a copy die in is one more chance for a memory fault.
constexpr int kKills = 200;

TEST_F(PurchaseTest, KilledAtAnyMomentOfBuyingCashAndItemsAgree) {
    std::mt19937 random(24);
    std::uniform_int_distribution<int> delayMicroseconds(0, 4000);
    for (int kill = 0; kill < kKills; ++kill) {
        int ends[2];
        ASSERT_EQ(pipe(ends), 0);
        const pid_t child = startCopy([&] {
            close(ends[0]);
            const char ready = 'r';
            Store::shared();
            if (write(ends[1], &ready, 1) != 1) _exit(2);
            for (;;) {
                for (const Weapon& w : kWeapons)
                    progress::buy(w.key, w.price);
                for (const Weapon& w : kWeapons)
                    giveBack(w);
            }
        });
        close(ends[1]);
        char ready = 0;
        ASSERT_EQ(read(ends[0], &ready, 1), 1);
        close(ends[0]);
        usleep(static_cast<useconds_t>(delayMicroseconds(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "kill " << kill << ": the loop ended by itself";
        std::string owned;
        ASSERT_EQ(worth(owned), kStartingCash) << "after kill " << kill << ": " << owned;
    }
}

}  // namespace
}  // namespace tobbin
