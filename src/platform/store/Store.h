#pragma once
// The player's saved progress: 32-bit integers under byte-exact string keys ("CashReward", "lv3",
// "IsFirstTime", ...), kept in one SQLite file in the user's data folder, plus the table of analytics
// events. Every write is on disk when it returns; a Group makes several writes one all-or-nothing step.
// Nothing here throws into the game: a damaged file is moved aside and the game starts with empty
// progress, a folder that cannot be written falls back to a store in memory, and failed writes are logged.
// A store is used from the game thread only.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tobbin {

class Store {
public:
    // Opens the database at `file`, creating it and its parent folders when missing.
    explicit Store(std::filesystem::path file);
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // The process-wide store, opened at defaultPath() on first use.
    static Store& shared();
    // Closes the shared store; the next shared() opens `file`, or defaultPath() when none is given.
    // No Group on the shared store may be alive while this runs.
    static void resetShared(std::optional<std::filesystem::path> file = std::nullopt);

    // $TOBBIN_DATA_DIR when set, else $XDG_DATA_HOME/tobbin, else ~/.local/share/tobbin.
    static std::filesystem::path defaultFolder();
    static std::filesystem::path defaultPath() { return defaultFolder() / "progress.db"; }

    // A missing key reads 0.
    int getInt(std::string_view key) const;
    void setInt(std::string_view key, int value);
    bool hasKey(std::string_view key) const;
    void deleteKey(std::string_view key);

    // Appends one analytics event; events() reads them all back as (status, text), oldest first.
    void appendEvent(std::string_view status, std::string_view text);
    std::vector<std::pair<std::string, std::string>> events() const;

    // The file this store was asked to open.
    const std::filesystem::path& file() const;
    // True when the file could not be used and progress only lives until the game closes.
    bool inMemory() const;

    // Makes the writes between its construction and its end one transaction: they all land when the
    // outermost group ends normally, and none of them do if the process dies first. A group left by an
    // exception undoes its own writes; a group inside another joins it (the outer one may go on after
    // catching the inner one's exception). A write that fails inside a group makes the whole outermost
    // group roll back, so a purchase can never end up paid but not owned.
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
