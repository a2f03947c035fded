#pragma once
// The player's saved progress: 32-bit integers under byte-exact string keys ("CashReward", "lv3",
// "IsFirstTime", ...), kept in one SQLite file in the user's data folder, plus the table of analytics
// events. Every write is on disk when it returns; a Group makes several writes one all-or-nothing step,
// and a transaction reads, checks and writes under the file's write lock, so a second copy of the game
// on the same folder can neither undo nor double a purchase.
// Nothing here throws into the game. A damaged file is moved aside and every value that still reads is
// carried into a fresh one; a file the game may read but not write is read once and play goes on in
// memory; a write that meets another program's lock, or a file that was locked when the game started,
// is kept in memory (reads see it) and saved on a later call once the lock is gone.
// A store is used from the game thread only.

#include <chrono>
#include <climits>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tobbin {

struct StoreOptions {
    // How long a write, a transaction or the opening of the file waits for another program's lock.
    std::chrono::milliseconds busyWait{5000};
    // Writes kept in memory are tried again on the first store call this long after the last try.
    // Those tries never wait for a lock, so a frame that reads the store is never held up.
    std::chrono::milliseconds retryInterval{1000};
};

class Store {
public:
    // Opens the database at `file`, creating it and its parent folders when missing.
    explicit Store(std::filesystem::path file, StoreOptions options = StoreOptions());
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // The process-wide store, opened at defaultPath() on first use.
    static Store& shared();
    // Closes the shared store; the next shared() opens `file`, or defaultPath() when none is given.
    // No Group on the shared store may be alive while this runs.
    static void resetShared(std::optional<std::filesystem::path> file = std::nullopt,
                            StoreOptions options = StoreOptions());

    // $TOBBIN_DATA_DIR when set, else $XDG_DATA_HOME/tobbin, else the system's folder for the app
    // (setSystemFolder), else ~/.local/share/tobbin.
    static std::filesystem::path defaultFolder();
    // Where the system keeps this app's own files (the window program asks SDL; on a phone it is
    // the app's private storage). A program setting: forgotten by a test's clean slate.
    static void setSystemFolder(std::optional<std::filesystem::path> folder);
    static std::filesystem::path defaultPath() { return defaultFolder() / "progress.db"; }

    // A missing key reads 0.
    int getInt(std::string_view key) const;
    void setInt(std::string_view key, int value);
    // Adds to the value the file holds at the moment of writing (not to one read earlier), so a second
    // copy of the game writing the same key in between is not undone. The result is held to
    // [lowest, highest]; a stored value that is not a 32-bit integer counts as 0.
    void addInt(std::string_view key, long long amount, int lowest = INT_MIN, int highest = INT_MAX);
    bool hasKey(std::string_view key) const;
    // The value under `key` when it holds a 32-bit integer; nullopt when the key is missing or holds
    // something else (text, a real number, a value beyond an int), which getInt reads as 0. Quiet:
    // the caller says what it does instead.
    std::optional<int> findInt(std::string_view key) const;
    void deleteKey(std::string_view key);

    // Appends one analytics event; events() reads them all back as (status, text), oldest first.
    void appendEvent(std::string_view status, std::string_view text);
    std::vector<std::pair<std::string, std::string>> events() const;

    // The file this store was asked to open.
    const std::filesystem::path& file() const;
    // True when the file cannot be written this run (none could be made, or it is read-only) and
    // progress only lives until the game closes.
    bool inMemory() const;
    // Writes that have not reached the file yet (it was locked); reads already see them.
    size_t pendingWrites() const;
    // Tries now to bring the pending writes to the file, opening it first if a lock kept it shut at
    // start, waiting for a lock as a write does. True when nothing is left pending.
    bool savePending();

    // How a transaction ended.
    enum class Outcome {
        Done,      // its writes are on disk
        Declined,  // the work returned false: nothing was written
        Failed,    // the file could not be locked or written: everything was undone, nothing is retried
    };
    // Runs `work` as one read-modify-write step: the file's write lock is taken first (waiting as a
    // write does), so what `work` reads is the latest value and no other program writes before its
    // writes land. `work` returns false to leave everything as it was. An exception from `work` undoes
    // its writes and is passed on. Not inside a Group.
    Outcome transaction(const std::function<bool()>& work);

    // Makes the writes between its construction and its end one transaction: they all land when the
    // outermost group ends normally, and none of them do if the process dies first. A group left by an
    // exception undoes its own writes; a group inside another joins it (the outer one may go on after
    // catching the inner one's exception). A write that the file refuses inside a group makes the
    // whole outermost group roll back, so a purchase can never end up paid but not owned. A group that
    // meets another program's lock keeps all its writes pending, to land together later.
    class Group {
    public:
        explicit Group(Store& store = Store::shared());
        ~Group();
        Group(const Group&) = delete;
        Group& operator=(const Group&) = delete;

    private:
        Store& store;
        int exceptionsAtStart;
    };

    // Runs `work` inside a Group; an exception from it undoes its writes and is passed on.
    void atomically(const std::function<void()>& work);

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

}  // namespace tobbin
