/*
 * Exercises the progress store on real SQLite files, each test in a temporary folder of its own. A
 * typical test writes through one Store, then opens another on the same path, which can only see
 * what reached the file. Damage tests close the store, alter the raw bytes and open it again,
 * while the crash and permission tests do part of their work in a forked child. The log, the
 * environment, the shared store and the system folder belong to the whole process, so tests clear
 * them or put them back.
 */
#include "platform/store/Store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>

#include "platform/core/Log.h"
#include "support/StoreLock.h"

namespace tobbin {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps the bytes exact for comparing copies. A file that can't be opened reads as an
// empty string.
std::string readBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const fs::path& file, const std::string& bytes) {
    // The stream is a temporary, so the file is flushed and closed before the function returns and
    // a store can open it next.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// Searches everything logged since the last Log::clear(), which SetUp calls, so lines from an
// earlier test don't match.
bool logged(LogLevel level, std::string_view text) {
    for (const auto& line : Log::lines()) {
        if (line.level == level && line.text.find(text) != std::string::npos) return true;
    }
    return false;
}

// Sets or unsets an environment variable for one test and puts the old value back afterwards.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name(name) {
        // The old value is copied before setenv runs, because the pointer from getenv may not
        // survive the change.
        if (const char* old = std::getenv(name)) previous = old;
        // A null value removes the variable and an empty string sets it to nothing; the folder
        // test needs both.
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    ~ScopedEnv() { previous ? setenv(name, previous->c_str(), 1) : unsetenv(name); }

private:
    // Just the pointer is kept and the destructor uses it, so the name must outlive this object,
    // as a string literal does.
    const char* name;
    // Empty means the variable was not set before, which is different from having been set to an
    // empty string.
    std::optional<std::string> previous;
};

class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X's in place, so it needs a writable string, and the real folder
        // name is known only after the call.
        std::string pattern = (fs::temp_directory_path() / "tobbin-store-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        Log::clear();
    }
    void TearDown() override {
        // The shared store is reset first, since a test may have pointed it into the folder that
        // is about to be deleted.
        Store::resetShared();
        fs::remove_all(folder);
    }

    fs::path file() const { return folder / "progress.db"; }

    // Without a suffix this returns the database copies alone; with "-wal" it returns just the
    // journals set aside with them.
    std::vector<fs::path> damagedCopies(std::string_view suffix = "") const {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            const bool isCompanion = name.ends_with("-wal") || name.ends_with("-shm");
            // The equality makes the two kinds exclude each other: for an empty suffix a name
            // ending in -wal gives true == false and is skipped, although every name ends with an
            // empty string.
            if (name.starts_with("progress.db.damaged-") && isCompanion == !suffix.empty() &&
                name.ends_with(suffix)) {
                found.push_back(entry.path());
            }
        }
        return found;
    }

    // Runs `work` in a child process and kills it with SIGKILL as soon as the child calls ready().
    void killWhenReady(const std::function<void(Store&, const std::function<void()>& ready)>& work) {
        int pipeEnds[2];
        ASSERT_EQ(pipe(pipeEnds), 0);
        // The store is opened after the fork, in the child, because an SQLite connection must not
        // be carried across one.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(pipeEnds[0]);
            Store store(file());
            work(store, [&] {
                const char ready = 'r';
                // One byte tells the parent that the writes under test are done.
                if (write(pipeEnds[1], &ready, 1) != 1) _exit(2);
                // ready() never returns, so the destructors of the groups and the store in `work`
                // don't run and can't tidy up before the kill. The loop is there because pause()
                // returns after a handled signal.
                for (;;)
                    pause();
            });
            // Reached when `work` returns without calling ready(). _exit leaves without running
            // the test program's own exit handlers in the child.
            _exit(1);
        }
        // The parent has to close its copy of the write end; otherwise read() would wait forever
        // if the child died without writing.
        close(pipeEnds[1]);
        char signal = 0;
        const ssize_t got = read(pipeEnds[0], &signal, 1);
        // Sent even when the read failed, so waitpid below can't hang on a child that is still
        // alive.
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        close(pipeEnds[0]);
        // The checks come after the child is reaped and the pipe closed, because a failed ASSERT
        // returns from here at once.
        ASSERT_EQ(got, 1) << "the child ended before it was ready to be killed";
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    }

    fs::path folder;
};

TEST_F(StoreTest, MissingKeyReadsZeroAndDiffersFromAStoredZero) {
    // A missing key and a stored 0 both read as 0, so hasKey is the one way to tell them apart,
    // before the write and after the delete.
    Store store(file());
    EXPECT_EQ(store.getInt("CashReward"), 0);
    EXPECT_FALSE(store.hasKey("CashReward"));

    store.setInt("CashReward", 0);
    EXPECT_TRUE(store.hasKey("CashReward"));
    store.deleteKey("CashReward");
    EXPECT_FALSE(store.hasKey("CashReward"));
    EXPECT_EQ(store.getInt("CashReward"), 0);
}

TEST_F(StoreTest, KeysAreByteExact) {
    // Case, wildcards, quotes, trailing spaces, unicode, an embedded NUL and the empty key are all
    // keys of their own.
    const std::vector<std::string> keys = {"lv1",
                                           "LV1",
                                           "lv1 ",
                                           "lv",
                                           "it's 100%",
                                           "it_s 100%",
                                           "%",
                                           "_",
                                           "'",
                                           "ключ",
                                           "kĺuč",
                                           "",
                                           std::string("a\0b", 3),
                                           "a"};
    {
        Store store(file());
        // Each key stores its position plus one, so no value looks like a missing key and two keys
        // treated as one would show. If case were ignored, "lv1" would read 2 instead of 1; if
        // keys were cut at the NUL, "a\0b" would read 14 instead of 13.
        for (size_t i = 0; i < keys.size(); ++i)
            store.setInt(keys[i], static_cast<int>(i) + 1);
    }
    Store store(file());
    for (size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(store.getInt(keys[i]), static_cast<int>(i) + 1) << "key '" << keys[i] << "'";
    }
    // This spelling was never written, so a lookup that ignores case would find it.
    EXPECT_FALSE(store.hasKey("Lv1"));

    // An empty view with no bytes behind it is the empty key too, not SQL NULL.
    store.setInt(std::string_view(), 77);
    EXPECT_EQ(store.getInt(""), 77);
}

TEST_F(StoreTest, ValuesAndEventsSurviveReopening) {
    {
        // The inner scope closes this store, so the checks below read from the file and not from
        // anything it held in memory.
        Store store(file());
        store.setInt("CashReward", 500);
        store.setInt("CashReward", 1250);
        // The two ends of int show that nothing is narrowed or loses its sign on the way through
        // the database.
        store.setInt("lowest", INT_MIN);
        store.setInt("highest", INT_MAX);
        store.appendEvent("Start", "Menu");
        store.appendEvent("Complete", "Level 2 Completed");
    }
    Store store(file());
    EXPECT_FALSE(store.inMemory());
    EXPECT_EQ(store.getInt("CashReward"), 1250);
    EXPECT_EQ(store.getInt("lowest"), INT_MIN);
    EXPECT_EQ(store.getInt("highest"), INT_MAX);
    using Events = std::vector<std::pair<std::string, std::string>>;
    // Compares the whole list, so the events must come back in the order they were added and
    // without extras.
    EXPECT_EQ(store.events(), (Events{{"Start", "Menu"}, {"Complete", "Level 2 Completed"}}));
}

TEST_F(StoreTest, GroupCommitsTogetherOrUndoesEverythingOnException) {
    Store store(file());
    store.setInt("CashReward", 100);

    try {
        // The group ends when the exception unwinds past it, and that undoes both writes. No call
        // to undo is needed, and a group that ends normally commits.
        Store::Group purchase(store);
        store.setInt("CashReward", 40);
        store.setInt("kestrelbay.tobbin2", 1);
        throw std::runtime_error("interrupted");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(store.getInt("CashReward"), 100);
    EXPECT_FALSE(store.hasKey("kestrelbay.tobbin2"));

    // The same two writes through atomically(), which commits when the function returns without
    // throwing.
    store.atomically([&] {
        store.setInt("CashReward", 40);
        store.setInt("kestrelbay.tobbin2", 1);
    });
    // Opened while the first store is still open, so it sees the purchase because it was
    // committed, not because the first store closed.
    Store reopened(file());
    EXPECT_EQ(reopened.getInt("CashReward"), 40);
    EXPECT_EQ(reopened.getInt("kestrelbay.tobbin2"), 1);
}

TEST_F(StoreTest, NestedGroupsJoinTheOuterOne) {
    Store store(file());
    // A second connection sees committed data alone, which makes it the witness for when the outer
    // group commits.
    Store otherConnection(file());
    {
        Store::Group outer(store);
        store.setInt("outer", 1);
        {
            Store::Group inner(store);
            store.setInt("inner", 1);
        }
        EXPECT_FALSE(otherConnection.hasKey("inner")) << "an inner group must not commit on its own";
        // The failed inner group undoes its own write and no more. The exception is caught inside
        // the outer group, which stays open and takes the write of "after".
        try {
            Store::Group failing(store);
            store.setInt("failing", 1);
            throw std::runtime_error("interrupted");
        } catch (const std::runtime_error&) {
        }
        store.setInt("after", 1);
    }
    EXPECT_EQ(otherConnection.getInt("outer"), 1);
    EXPECT_EQ(otherConnection.getInt("inner"), 1);
    EXPECT_FALSE(otherConnection.hasKey("failing"));
    EXPECT_EQ(otherConnection.getInt("after"), 1);
}

TEST_F(StoreTest, PlainWriteSurvivesTheProcessBeingKilled) {
    // The child is killed with its store still open, so the value must have reached the file by
    // the time setInt returned.
    killWhenReady([](Store& store, const std::function<void()>& ready) {
        store.setInt("CashReward", 750);
        ready();
    });
    Store store(file());
    EXPECT_EQ(store.getInt("CashReward"), 750);
}

TEST_F(StoreTest, GroupIsAllOrNothingWhenTheProcessIsKilled) {
    { Store(file()).setInt("CashReward", 100); }
    killWhenReady([](Store& store, const std::function<void()>& ready) {
        // This group has ended before the next begins, so it must survive although the process
        // dies in the middle of the second.
        store.atomically([&] { store.setInt("lv1", 1); });
        // Still open at the kill, and its destructor never runs. Undoing it is left to the next
        // opening of the file, which must find the 100 written before the fork.
        Store::Group purchase(store);
        store.setInt("CashReward", 40);
        store.setInt("kestrelbay.riffle1", 1);
        ready();
    });
    Store store(file());
    EXPECT_EQ(store.getInt("CashReward"), 100);
    EXPECT_FALSE(store.hasKey("kestrelbay.riffle1"));
    EXPECT_EQ(store.getInt("lv1"), 1) << "a group that ended before the kill is kept";
}

// Breaks a good progress file in some way; the store must set it aside untouched and start afresh.
struct Damage {
    // Also becomes the last part of the test's name, so it may hold only letters, digits and
    // underscores.
    const char* name;
    // Called with no store open on the file, so the bytes it changes are the ones on disk.
    std::function<void(const fs::path& file)> apply;
};

// GoogleTest finds this by argument lookup and prints the name in place of the object's raw bytes.
void PrintTo(const Damage& d, std::ostream* os) {
    *os << d.name;
}

class DamagedFileTest : public StoreTest, public ::testing::WithParamInterface<Damage> {};

TEST_P(DamagedFileTest, IsMovedAsideAndTheStoreStartsEmpty) {
    {
        Store store(file());
        store.atomically([&] {
            // 2000 values spread over many pages, so cutting the file to a third removes part of
            // the data and not just spare room. One group makes it a single commit.
            for (int i = 0; i < 2000; ++i)
                store.setInt(str("key", i), i);
        });
    }
    GetParam().apply(file());
    // Taken before the store opens the damaged file, so the copy can be compared with exactly what
    // was there.
    const std::string damagedBytes = readBytes(file());

    {
        Store store(file());
        EXPECT_FALSE(store.inMemory());
        EXPECT_FALSE(store.hasKey("key1"));
        EXPECT_TRUE(logged(LogLevel::Warning, file().string()));
        EXPECT_TRUE(logged(LogLevel::Warning, "starting with empty progress"));
        store.setInt("CashReward", 300);
    }
    const auto copies = damagedCopies();
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(readBytes(copies[0]), damagedBytes);
    // A third opening shows that the replacement is a sound file on disk, not a store kept in
    // memory.
    EXPECT_EQ(Store(file()).getInt("CashReward"), 300);
}

INSTANTIATE_TEST_SUITE_P(
    Damage, DamagedFileTest,
    ::testing::Values(
        Damage{"Garbage",
               [](const fs::path& file) { writeBytes(file, std::string(5000, '\x5a') + "not a database"); }},
        Damage{"Truncated", [](const fs::path& file) { fs::resize_file(file, fs::file_size(file) / 3); }},
        Damage{"ForeignDatabase",
               [](const fs::path& file) {
                   // A sound SQLite file whose header says another program made it.
                   std::string bytes = readBytes(file);
                   // Bytes 68 to 71 of an SQLite header hold the application id. The rest stays
                   // valid, so only the check of that id can reject this file.
                   bytes.replace(68, 4, "ABCD");
                   writeBytes(file, bytes);
               }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StoreTest, DamagedFileTakesItsJournalAlongAndEachDamageKeepsItsOwnCopy) {
    // The second round overwrites the good file left by the first, so two copies are made and the
    // later one must not replace the earlier.
    for (int round = 0; round < 2; ++round) {
        writeBytes(file(), "garbage " + std::to_string(round));
        // A journal left behind would sit beside the fresh database under the name SQLite looks
        // for, so it has to move away with the file it belongs to.
        writeBytes(folder / "progress.db-wal", "stale journal " + std::to_string(round));
        Store store(file());
        EXPECT_FALSE(store.inMemory());
    }
    auto copies = damagedCopies();
    ASSERT_EQ(copies.size(), 2u);
    // Directory order is unspecified. Sorting by name puts the copies in the order they were made,
    // as the joined text expects.
    std::sort(copies.begin(), copies.end());
    EXPECT_EQ(readBytes(copies[0]) + readBytes(copies[1]), "garbage 0garbage 1");
    EXPECT_EQ(damagedCopies("-wal").size(), 2u);
}

TEST_F(StoreTest, UnwritableFolderFallsBackToMemory) {
    // A plain file in the place of a folder stops the path from being created even for root, whom
    // permission bits would not stop.
    writeBytes(folder / "blocker", "a file where the data folder should be");
    const fs::path unusable = folder / "blocker" / "tobbin" / "progress.db";
    Store store(unusable);
    EXPECT_TRUE(store.inMemory());
    EXPECT_TRUE(logged(LogLevel::Error, unusable.string()));

    // Groups have to work in memory too, so the game's code needs no second path for this case.
    store.atomically([&] { store.setInt("CashReward", 90); });
    EXPECT_EQ(store.getInt("CashReward"), 90);
}

// A file of 2000 values and 300 analytics events, then one table's page broken on disk: the other
// table must come through whole, and of the broken one every row that still reads.
class DamagedTableTest : public StoreTest {
protected:
    // SQLite's page size in these files. breakPage steps through the file by it and first checks
    // that the length is a multiple of it.
    static constexpr int kPage = 4096;

    // Counting from 10000 gives all keys the same length, so their text order is their number
    // order: key11000 is value 1000, in the middle. The store closes on return, leaving the file
    // ready to be broken.
    void writeProgress() {
        Store store(file());
        store.atomically([&] {
            for (int i = 0; i < 2000; ++i)
                store.setInt(str("key", 10000 + i), i);
            // The padding makes each event over 200 bytes, so a page of 4096 holds fewer than 20
            // and the 300 events fill at least 15 pages.
            for (int i = 0; i < 300; ++i)
                store.appendEvent("Start", str("event ", 10000 + i, std::string(200, '.')));
        });
    }

    // Overwrites the first page whose b-tree page type is `type` and that holds `marker`.
    void breakPage(char type, std::string_view marker) {
        std::string bytes = readBytes(file());
        ASSERT_EQ(bytes.size() % kPage, 0u);
        // Starts at the second page, because the first begins with the file header and its first
        // byte is no page type.
        for (size_t page = kPage; page < bytes.size(); page += kPage) {
            std::string_view content(bytes.data() + page, kPage);
            if (content[0] == type && content.find(marker) != std::string_view::npos) {
                // The type byte is overwritten as well, so SQLite can't read the page as a b-tree
                // page at all.
                std::fill(bytes.begin() + static_cast<long>(page), bytes.begin() + static_cast<long>(page + kPage),
                          '\xa5');
                writeBytes(file(), bytes);
                return;
            }
        }
        // Fails loudly if nothing matched, since a test on an undamaged file would check the wrong
        // thing.
        FAIL() << "no page of type " << int(type) << " holds " << marker;
    }
};

TEST_F(DamagedTableTest, BrokenEventsKeepEverySavedValue) {
    writeProgress();
    // Event 10150 is the middle one of 300, so there are rows to rescue both before and after the
    // broken page.
    breakPage('\x0d', "event 10150");  // a leaf page of the events table
    const std::string damagedBytes = readBytes(file());

    Store store(file());
    EXPECT_FALSE(store.inMemory());
    for (int i = 0; i < 2000; ++i)
        ASSERT_EQ(store.getInt(str("key", 10000 + i)), i) << "key " << i;
    const auto events = store.events();
    EXPECT_LT(events.size(), 300u);
    // One page holds fewer than 20 events, so losing more than 50 would mean that reading stopped
    // at the damage.
    EXPECT_GT(events.size(), 250u) << "the events on both sides of the broken page read";
    EXPECT_TRUE(logged(LogLevel::Warning, "carried over 2000 saved values and"));
    EXPECT_TRUE(logged(LogLevel::Warning, "the events table is damaged"));
    const auto copies = damagedCopies();
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(readBytes(copies[0]), damagedBytes);
}

TEST_F(DamagedTableTest, ABrokenPageOfSavedValuesLosesOnlyTheValuesOnIt) {
    writeProgress();
    // Type 0x0a is a leaf of an index b-tree: this table keeps its rows in key order inside the
    // index itself, so breaking the page loses the values and not just a way to find them.
    breakPage('\x0a', "key11000");  // a leaf page of the values table
    {
        Store store(file());
        int recovered = 0;
        for (int i = 0; i < 2000; ++i) {
            const std::string key = str("key", 10000 + i);
            // Lost keys are allowed here and counted below, but a key that was carried over must
            // have its right value.
            if (!store.hasKey(key)) continue;
            ++recovered;
            ASSERT_EQ(store.getInt(key), i) << key;
        }
        EXPECT_FALSE(store.hasKey("key11000"));
        EXPECT_TRUE(store.hasKey("key10000"));
        EXPECT_TRUE(store.hasKey("key11999")) << "the values after the broken page are read from the end";
        // A row takes at least 12 bytes, its key alone being 8, so a page holds at most 4096 / 12
        // = 341 of them and more than 1659 must remain.
        EXPECT_GT(recovered, 2000 - kPage / 12) << "no more is lost than one page holds";
        // The damage is in the other table, so every event has to come through.
        EXPECT_EQ(store.events().size(), 300u);
        EXPECT_TRUE(logged(LogLevel::Warning, "values on its unreadable pages are lost"));
        store.setInt("CashReward", 70);
    }
    EXPECT_EQ(Store(file()).getInt("CashReward"), 70) << "the fresh file is the one in use";
}

// The writes of a game that meets another program's lock: kept in memory, read back, and saved
// once the lock goes, together.
TEST_F(StoreTest, WritesMetByALockAreKeptAndSavedWhenItGoes) {
    // Short times let a locked write give up quickly and the next call try again at once, which
    // the read after the release relies on.
    const StoreOptions quick{std::chrono::milliseconds(20), std::chrono::milliseconds(0)};
    Store store(file(), quick);
    store.setInt("CashReward", 1000);
    // Taken after the first write, so the file holds 1000 and everything from here on meets the
    // lock.
    testing::StoreLock lock(file(), testing::StoreLock::Kind::Write);

    store.setInt("lv4", 1);
    {
        Store::Group result(store);
        store.setInt("lv5", 1);
        store.addInt("CashReward", 500);
    }
    // The three are lv4, lv5 and the addition to CashReward; writes made inside the group count
    // one by one.
    EXPECT_EQ(store.pendingWrites(), 3u);
    EXPECT_EQ(store.getInt("CashReward"), 1500) << "reads see what is not saved yet";
    EXPECT_TRUE(store.hasKey("lv5"));
    EXPECT_FALSE(store.savePending()) << "the lock is still there";
    // A transaction reports its outcome to the caller, so under the lock it fails instead of
    // joining the writes kept for later.
    EXPECT_EQ(store.transaction([&] {
        store.setInt("kestrelbay.riffle1", 1);
        return true;
    }),
              Store::Outcome::Failed);
    EXPECT_EQ(store.getInt("kestrelbay.riffle1"), 0) << "a failed transaction leaves nothing behind";

    lock.release();
    // This read is what saves the kept writes, so it has to come before the count is checked.
    EXPECT_EQ(store.getInt("CashReward"), 1500);  // the next call retries
    EXPECT_EQ(store.pendingWrites(), 0u);
    Store reopened(file());
    EXPECT_EQ(reopened.getInt("CashReward"), 1500);
    EXPECT_EQ(reopened.getInt("lv4"), 1);
    EXPECT_EQ(reopened.getInt("lv5"), 1);
    EXPECT_FALSE(reopened.hasKey("kestrelbay.riffle1"));
}

// A file locked by another program when the game starts: it is opened once the lock goes, the
// values it held are kept, and what the game wrote meanwhile is added to them.
TEST_F(StoreTest, AFileLockedAtStartIsOpenedOnceTheLockGoes) {
    { Store(file()).setInt("CashReward", 1000); }
    // This lock covers the whole file, so the store can't learn the 1000 in it and has to start
    // without it.
    testing::StoreLock lock(file(), testing::StoreLock::Kind::WholeFile);
    Store store(file(), {std::chrono::milliseconds(20), std::chrono::milliseconds(0)});
    EXPECT_TRUE(logged(LogLevel::Warning, "is locked by another program"));
    EXPECT_FALSE(store.inMemory()) << "the file is still the place to save";
    // Kept as an addition, not as a total. Saving 500 as the value would wipe out the 1000 already
    // in the file.
    store.addInt("CashReward", 500);
    store.setInt("lv2", 1);
    EXPECT_EQ(store.getInt("lv2"), 1);

    lock.release();
    EXPECT_TRUE(store.savePending());
    EXPECT_EQ(store.getInt("CashReward"), 1500) << "the file's own value is read, and the reward added";
    Store reopened(file());
    EXPECT_EQ(reopened.getInt("CashReward"), 1500);
    EXPECT_EQ(reopened.getInt("lv2"), 1);
}

TEST_F(StoreTest, AddingTakesTheFilesValueAtTheMomentOfWriting) {
    Store mine(file());
    Store otherCopy(file());
    mine.setInt("CashReward", 100);
    otherCopy.setInt("CashReward", 400);  // another copy of the game spent or won meanwhile
    // The sum starts from the 400 in the file and gives 450; working from the 100 this store wrote
    // itself would give 150.
    mine.addInt("CashReward", 50, 0, INT_MAX);
    EXPECT_EQ(otherCopy.getInt("CashReward"), 450);
    // 450 - 1000 is -550, which is raised to the lower bound of 0.
    mine.addInt("CashReward", -1000, 0, INT_MAX);
    EXPECT_EQ(mine.getInt("CashReward"), 0);
    mine.addInt("CashReward", INT_MAX, 0, INT_MAX);
    // The value is already INT_MAX, so one more would overflow an int; it must stay at the upper
    // bound and not wrap to a negative number.
    mine.addInt("CashReward", 1, 0, INT_MAX);
    EXPECT_EQ(mine.getInt("CashReward"), INT_MAX);
}

// Runs `work` in a child process that may read but not write the folder's files (a user other than
// root where the tests run as root), and returns what it printed.
std::string asAnotherUser(const std::function<std::string()>& work) {
    int ends[2];
    if (pipe(ends) != 0) return "no pipe";
    const pid_t child = fork();
    if (child == 0) {
        close(ends[0]);
        // The group is changed first, because a process that has given up root may no longer
        // change it. Without root the child stays as it is, and the permission bits already bind
        // it.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) {
            const std::string cannot = "cannot change user";
            // Sent as ordinary output with exit code 0, so the caller can tell this from a failure
            // and skip the test.
            if (write(ends[1], cannot.data(), cannot.size()) < 0) _exit(2);
            _exit(0);
        }
        const std::string out = work();
        if (write(ends[1], out.data(), out.size()) != static_cast<ssize_t>(out.size())) _exit(2);
        // Leaves by _exit so that the child doesn't go on with the test or delete the folder the
        // parent is still using.
        _exit(0);
    }
    // While the parent held this end open, the read loop below would never see the end of the
    // output.
    close(ends[1]);
    std::string out;
    char buffer[256];
    // A pipe may hand over the text in pieces, so it is read to the end. Doing this before waitpid
    // keeps a child with much to write from blocking on a full pipe.
    for (ssize_t got; (got = read(ends[0], buffer, sizeof buffer)) > 0;)
        out.append(buffer, static_cast<size_t>(got));
    close(ends[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? out : "the child failed";
}

TEST_F(StoreTest, AReadOnlyFileIsReadPlayedInMemoryAndNeverWritten) {
    struct Case {
        const char* name;
        fs::perms file;
        fs::perms folder;
    };
    using P = fs::perms;
    const P readable = P::owner_read | P::group_read | P::others_read;
    // On a folder the execute bits are the right to reach the files inside it.
    const P enterable = readable | P::owner_exec | P::group_exec | P::others_exec;
    // The second case matters because SQLite creates its journal files beside the database, so a
    // writable file in a folder that isn't can't be saved to either.
    const Case cases[] = {
        {"read-only file", readable, enterable | P::owner_write},
        {"read-only folder", readable | P::owner_write, enterable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Gives back the rights an earlier case took from the folder, without which the old file
        // couldn't be removed.
        fs::permissions(folder, P::all);
        fs::remove(file());
        {
            Store store(file());
            store.setInt("CashReward", 1200);
            store.setInt("kestrelbay.bazooka", 1);
        }
        // Read once the store has closed, so later differences can come only from the child.
        const std::string before = readBytes(file());
        fs::permissions(file(), c.file);
        fs::permissions(folder, c.folder);
        const std::string seen = asAnotherUser([&] {
            // The child inherits the log lines of the parent, so they are dropped before its own
            // warnings are counted.
            Log::clear();
            Store store(file());
            std::string out = str(store.inMemory(), " ", store.getInt("CashReward"), " ",
                                  store.getInt("kestrelbay.bazooka"));
            store.addInt("CashReward", 300);
            store.setInt("lv3", 1);
            // Two writes follow the opening, yet the expected count is 1: the player is told once,
            // not at every write.
            int warnings = 0;
            for (const auto& line : Log::lines())
                warnings += line.text.find("progress cannot be saved") != std::string::npos;
            return str(out, " ", store.getInt("CashReward"), " ", store.getInt("lv3"), " warned ", warnings);
        });
        // Restored before any check or skip can leave the test, so TearDown can delete the folder.
        // The folder comes first because the file is reached through it.
        fs::permissions(folder, P::all);
        fs::permissions(file(), P::owner_read | P::owner_write);
        if (seen == "cannot change user") GTEST_SKIP() << "running as root without the right to drop it";
        // In order: in memory (1), the file's 1200 and 1, then 1200 + 300 = 1500 and lv3 = 1 from
        // memory, with one warning.
        EXPECT_EQ(seen, "1 1200 1 1500 1 warned 1");
        EXPECT_EQ(readBytes(file()), before) << "the file is never written";
    }
}

TEST_F(StoreTest, DefaultFolderFollowsTheEnvironment) {
    struct Case {
        const char* dataDir;
        const char* xdgDataHome;
        const char* home;
        const char* system;  // the folder the system gives the app (SDL's preference path)
        const char* expected;
    };
    // The order is TOBBIN_DATA_DIR, an absolute XDG_DATA_HOME, the system's folder, then HOME. An
    // empty variable counts as unset and a relative XDG path is passed over. The first and third
    // are used as they stand; XDG and HOME have their subfolders added.
    const Case cases[] = {
        {"/games/tobbin", "/xdg", "/home/p", nullptr, "/games/tobbin"},
        {nullptr, "/xdg", "/home/p", nullptr, "/xdg/tobbin"},
        {"", "/xdg", "/home/p", nullptr, "/xdg/tobbin"},
        {nullptr, "relative/xdg", "/home/p", nullptr, "/home/p/.local/share/tobbin"},
        {nullptr, nullptr, "/home/p", nullptr, "/home/p/.local/share/tobbin"},
        // A phone has no XDG folders: the system's folder for the app is where progress goes.
        {nullptr, nullptr, "/home/p", "/data/user/0/tobbin/files/", "/data/user/0/tobbin/files/"},
        {nullptr, "relative/xdg", nullptr, "/data/user/0/tobbin/files/", "/data/user/0/tobbin/files/"},
        {nullptr, "/xdg", "/home/p", "/data/user/0/tobbin/files/", "/xdg/tobbin"},
        {"/games/tobbin", nullptr, "/home/p", "/data/user/0/tobbin/files/", "/games/tobbin"},
    };
    for (const auto& c : cases) {
        // The three guards live for one pass of the loop, so each case starts from the real
        // environment.
        ScopedEnv dataDir("TOBBIN_DATA_DIR", c.dataDir);
        ScopedEnv xdg("XDG_DATA_HOME", c.xdgDataHome);
        ScopedEnv home("HOME", c.home);
        Store::setSystemFolder(c.system ? std::optional<fs::path>(c.system) : std::nullopt);
        EXPECT_EQ(Store::defaultFolder(), fs::path(c.expected)) << "expected " << c.expected;
        EXPECT_EQ(Store::defaultPath(), fs::path(c.expected) / "progress.db");
    }
    // This setting is static and has no guard to restore it, so it is cleared for the tests that
    // follow.
    Store::setSystemFolder(std::nullopt);
}

TEST_F(StoreTest, SharedStoreReopensWhereItIsPointed) {
    // An explicit path takes the place of the default folder, so this test can't touch a player's
    // real progress.
    Store::resetShared(file());
    Store::shared().setInt("IsFirstTime", 1);
    EXPECT_EQ(Store(file()).getInt("IsFirstTime"), 1);

    // The temporary path lives until the end of this statement, which is enough because setenv
    // copies the value.
    ScopedEnv dataDir("TOBBIN_DATA_DIR", (folder / "elsewhere").c_str());
    // Called without a path, this sends the shared store back to the default, which now follows
    // the variable set above.
    Store::resetShared();
    EXPECT_EQ(Store::shared().file(), folder / "elsewhere" / "progress.db");
    EXPECT_FALSE(Store::shared().hasKey("IsFirstTime"));
}

}  // namespace
}  // namespace tobbin
