#include "platform/store/Store.h"

#include <pwd.h>
#include <sqlite3.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <system_error>

#include "platform/core/Log.h"
#include "platform/core/World.h"

namespace tobbin {
namespace {

namespace fs = std::filesystem;

// Written into the file header, so a SQLite file that some other program made is told apart from ours.
constexpr int tobbinApplicationId = 0x54424e31;  // "TBN1"

const char* const createTables =
    "CREATE TABLE IF NOT EXISTS ints(key BLOB PRIMARY KEY, value INTEGER NOT NULL) WITHOUT ROWID;"
    "CREATE TABLE IF NOT EXISTS analytics_events(id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " time TEXT NOT NULL, status TEXT NOT NULL, text TEXT NOT NULL);";

// What stands in the way of using a file: a damaged one is moved aside and replaced by a fresh one,
// an unavailable one (no permission, no space, bad folder) makes the store keep progress in memory.
enum class Problem { None, Damaged, Unavailable };

struct OpenResult {
    Problem problem = Problem::None;
    std::string reason;
};

Problem classify(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB ? Problem::Damaged : Problem::Unavailable;
}

// sqlite3_bind_blob treats a null pointer as SQL NULL, which would turn the empty key into no key.
const char* bytes(std::string_view text) {
    return text.data() ? text.data() : "";
}

void bindText(sqlite3_stmt* stmt, int index, std::string_view text) {
    sqlite3_bind_text(stmt, index, bytes(text), static_cast<int>(text.size()), SQLITE_STATIC);
}

void bindKey(sqlite3_stmt* stmt, std::string_view key) {
    sqlite3_bind_blob(stmt, 1, bytes(key), static_cast<int>(key.size()), SQLITE_STATIC);
}

std::string columnString(sqlite3_stmt* stmt, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    return text ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(stmt, column))) : std::string();
}

// Puts a prepared statement back to its unbound state when a call leaves, however it leaves.
struct StatementUse {
    sqlite3_stmt* stmt;
    ~StatementUse() {
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
    }
};

std::string timeStamp() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

const char* const companionSuffixes[] = {"-wal", "-shm", "-journal"};

bool nameTaken(const std::string& name) {
    std::error_code ignored;
    if (fs::exists(name, ignored)) return true;
    for (const char* suffix : companionSuffixes) {
        if (fs::exists(name + suffix, ignored)) return true;
    }
    return false;
}

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

}  // namespace

struct Store::Impl {
    fs::path file;
    sqlite3* db = nullptr;
    bool memory = false;
    sqlite3_stmt* getStmt = nullptr;
    sqlite3_stmt* setStmt = nullptr;
    sqlite3_stmt* hasStmt = nullptr;
    sqlite3_stmt* deleteStmt = nullptr;
    sqlite3_stmt* appendStmt = nullptr;
    sqlite3_stmt* eventsStmt = nullptr;
    int groupDepth = 0;
    // Set when anything inside the current outermost group failed: the rest of the group is skipped
    // and the whole group rolls back.
    bool groupBroken = false;

    ~Impl() { close(false); }

    std::string name() const { return memory ? file.string() + " (in memory)" : file.string(); }

    void close(bool keepFilesAsTheyAre) {
        for (sqlite3_stmt** stmt : {&getStmt, &setStmt, &hasStmt, &deleteStmt, &appendStmt, &eventsStmt}) {
            sqlite3_finalize(*stmt);
            *stmt = nullptr;
        }
        if (!db) return;
        // A damaged file is kept byte for byte, so nothing of the player's progress is folded into it
        // or thrown away before someone can look at it.
        if (keepFilesAsTheyAre) sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        sqlite3_close_v2(db);
        db = nullptr;
    }

    void open() {
        if (file == ":memory:") {
            useMemory();
            return;
        }
        std::error_code error;
        if (file.has_parent_path()) fs::create_directories(file.parent_path(), error);
        if (error) {
            fallBackToMemory(str("its folder cannot be created: ", error.message()));
            return;
        }
        OpenResult result = openFile(file.string(), false);
        if (result.problem == Problem::Damaged) {
            close(true);
            std::string movedTo;
            if (!moveAside(movedTo)) return;
            Log::warning(str("store: progress file ", file.string(), " is damaged (", result.reason,
                             "); moved it aside to ", movedTo, " and starting with empty progress"));
            result = openFile(file.string(), false);
        }
        if (result.problem != Problem::None) fallBackToMemory(result.reason);
    }

    void fallBackToMemory(const std::string& reason) {
        close(false);
        Log::error(str("store: cannot use progress file ", file.string(), " (", reason,
                       "); progress is kept in memory and will not be saved this session"));
        useMemory();
    }

    void useMemory() {
        memory = true;
        OpenResult result = openFile(":memory:", true);
        if (result.problem != Problem::None) {
            close(false);
            Log::error(
                str("store: cannot open even a store in memory (", result.reason, "); progress will read 0"));
        }
    }

    bool moveAside(std::string& movedTo) {
        const std::string original = file.string();
        const std::string base = original + ".damaged-" + timeStamp();
        movedTo = base;
        for (int counter = 2; nameTaken(movedTo); ++counter)
            movedTo = str(base, "-", counter);
        std::error_code error;
        fs::rename(original, movedTo, error);
        if (error) {
            fallBackToMemory(str("it is damaged and cannot be moved aside: ", error.message()));
            return false;
        }
        for (const char* suffix : companionSuffixes) {
            std::error_code ignored;
            if (fs::exists(original + suffix, ignored))
                fs::rename(original + suffix, movedTo + suffix, ignored);
        }
        return true;
    }

    OpenResult failure(int rc) const { return {classify(rc), db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)}; }

    // Runs a statement and collects the first column of every row.
    int query(const char* sql, std::vector<std::string>& rows) {
        sqlite3_stmt* stmt = nullptr;
        int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
        if (rc != SQLITE_OK) return rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
            rows.push_back(columnString(stmt, 0));
        sqlite3_finalize(stmt);
        return rc == SQLITE_DONE ? SQLITE_OK : rc;
    }

    OpenResult openFile(const std::string& target, bool inMemory) {
        int rc = sqlite3_open_v2(target.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        if (rc != SQLITE_OK) return failure(rc);
        sqlite3_extended_result_codes(db, 1);
        if (sqlite3_db_readonly(db, "main") == 1) return {Problem::Unavailable, "the file is read-only"};
        sqlite3_busy_timeout(db, 5000);

        // Durability: a write-ahead journal with synchronous=FULL, so every commit is flushed to the
        // storage device before setInt returns. NORMAL would already survive the game being killed, but
        // on a phone the usual way to lose a process is the battery running out or the system going down,
        // and the game writes only a handful of keys per level, so the extra flush per commit costs nothing.
        std::vector<std::string> rows;
        if ((rc = query("PRAGMA journal_mode=WAL", rows)) != SQLITE_OK) return failure(rc);
        if (!inMemory && (rows.empty() || rows[0] != "wal")) {
            // Some file systems cannot share the journal's index; a rollback journal with FULL
            // synchronous writes is just as durable, only slower.
            Log::warning(
                str("store: ", target, " cannot use a write-ahead journal; using a rollback journal"));
        }
        if ((rc = sqlite3_exec(db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr)) != SQLITE_OK) {
            return failure(rc);
        }

        rows.clear();
        if ((rc = query("PRAGMA quick_check", rows)) != SQLITE_OK) return failure(rc);
        if (rows.empty() || rows[0] != "ok") {
            return {Problem::Damaged, rows.empty() ? "integrity check gave no answer" : rows[0]};
        }

        rows.clear();
        if ((rc = query("PRAGMA application_id", rows)) != SQLITE_OK) return failure(rc);
        const int applicationId = rows.empty() ? 0 : std::atoi(rows[0].c_str());
        rows.clear();
        rc = query("SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE 'sqlite_%'", rows);
        if (rc != SQLITE_OK) return failure(rc);
        if (applicationId == 0 && rows.empty()) {
            const std::string create =
                str("BEGIN;", createTables, "PRAGMA application_id=", tobbinApplicationId, ";COMMIT;");
            if ((rc = sqlite3_exec(db, create.c_str(), nullptr, nullptr, nullptr)) != SQLITE_OK) {
                return failure(rc);
            }
        } else if (applicationId != tobbinApplicationId) {
            return {Problem::Damaged, "wrong schema: it is not a Tobbin progress file"};
        } else if ((rc = sqlite3_exec(db, createTables, nullptr, nullptr, nullptr)) != SQLITE_OK) {
            return failure(rc);
        }

        const std::pair<sqlite3_stmt**, const char*> statements[] = {
            {&getStmt, "SELECT value FROM ints WHERE key = ?"},
            {&setStmt,
             "INSERT INTO ints(key, value) VALUES(?, ?) ON CONFLICT(key) DO UPDATE SET value = "
             "excluded.value"},
            {&hasStmt, "SELECT 1 FROM ints WHERE key = ?"},
            {&deleteStmt, "DELETE FROM ints WHERE key = ?"},
            {&appendStmt,
             "INSERT INTO analytics_events(time, status, text)"
             " VALUES(strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), ?, ?)"},
            {&eventsStmt, "SELECT status, text FROM analytics_events ORDER BY id"},
        };
        for (const auto& [stmt, sql] : statements) {
            rc = sqlite3_prepare_v2(db, sql, -1, stmt, nullptr);
            // Our own tables with columns missing or keyed differently: the file is not one we can use.
            if ((rc & 0xff) == SQLITE_ERROR)
                return {Problem::Damaged, str("wrong schema: ", sqlite3_errmsg(db))};
            if (rc != SQLITE_OK) return failure(rc);
        }
        return {};
    }

    bool exec(const char* sql) {
        if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK) return true;
        Log::error(str("store: '", sql, "' failed on ", name(), ": ", sqlite3_errmsg(db)));
        return false;
    }

    bool write(sqlite3_stmt* stmt, std::string_view what, std::string_view key) {
        if (groupDepth > 0 && groupBroken) {
            Log::error(
                str("store: skipped ", what, " '", key, "' in ", name(), ": its group already failed"));
            return false;
        }
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_DONE) return true;
        Log::error(str("store: could not ", what, " '", key, "' in ", name(), ": ", sqlite3_errmsg(db)));
        if (groupDepth > 0) groupBroken = true;
        return false;
    }

    void readFailed(std::string_view key) const {
        Log::error(str("store: could not read '", key, "' from ", name(), ": ", sqlite3_errmsg(db)));
    }

    void beginGroup() {
        if (groupDepth++ == 0) {
            groupBroken = !db || !exec("BEGIN IMMEDIATE");
        } else if (!groupBroken) {
            groupBroken = !exec("SAVEPOINT tobbin_group");
        }
    }

    void endGroup(bool leftByException) {
        if (--groupDepth > 0) {
            if (groupBroken) return;
            if (leftByException && !exec("ROLLBACK TO tobbin_group")) groupBroken = true;
            if (!exec("RELEASE tobbin_group")) groupBroken = true;
            return;
        }
        if (!db) return;
        if (groupBroken || leftByException) {
            if (groupBroken)
                Log::error(str("store: a group of writes to ", name(), " failed and was undone"));
            if (!sqlite3_get_autocommit(db)) exec("ROLLBACK");
        } else if (!exec("COMMIT") && !sqlite3_get_autocommit(db)) {
            exec("ROLLBACK");
        }
        groupBroken = false;
    }
};

namespace {

struct SharedStore {
    std::unique_ptr<Store> store;
    std::optional<fs::path> file;
};

SharedStore& sharedStore() {
    static SharedStore shared;
    return shared;
}

[[maybe_unused]] const bool kEnrolled =
    World::enroll("store", World::Scope::Program, -2, [] { Store::resetShared(); });

}  // namespace

Store::Store(fs::path file) : impl(std::make_unique<Impl>()) {
    impl->file = std::move(file);
    impl->open();
}

Store::~Store() = default;

Store& Store::shared() {
    auto& shared = sharedStore();
    if (!shared.store) shared.store = std::make_unique<Store>(shared.file ? *shared.file : defaultPath());
    return *shared.store;
}

void Store::resetShared(std::optional<fs::path> file) {
    auto& shared = sharedStore();
    shared.store.reset();
    shared.file = std::move(file);
}

fs::path Store::defaultFolder() {
    if (std::string folder = environment("TOBBIN_DATA_DIR"); !folder.empty()) return folder;
    // XDG asks for relative values to be ignored.
    if (fs::path xdg = environment("XDG_DATA_HOME"); xdg.is_absolute()) return xdg / "tobbin";
    std::string home = environment("HOME");
    if (home.empty()) {
        if (const passwd* user = getpwuid(getuid()); user && user->pw_dir) home = user->pw_dir;
    }
    if (home.empty()) return fs::temp_directory_path() / "tobbin";
    return fs::path(home) / ".local" / "share" / "tobbin";
}

int Store::getInt(std::string_view key) const {
    if (!impl->db) return 0;
    StatementUse use{impl->getStmt};
    bindKey(use.stmt, key);
    const int rc = sqlite3_step(use.stmt);
    if (rc == SQLITE_DONE) return 0;
    if (rc != SQLITE_ROW) {
        impl->readFailed(key);
        return 0;
    }
    const sqlite3_int64 value = sqlite3_column_int64(use.stmt, 0);
    if (sqlite3_column_type(use.stmt, 0) != SQLITE_INTEGER || value < INT_MIN || value > INT_MAX) {
        Log::warning(
            str("store: '", key, "' in ", impl->name(), " does not hold a 32-bit integer; reading 0"));
        return 0;
    }
    return static_cast<int>(value);
}

void Store::setInt(std::string_view key, int value) {
    if (!impl->db) return;
    StatementUse use{impl->setStmt};
    bindKey(use.stmt, key);
    sqlite3_bind_int64(use.stmt, 2, value);
    impl->write(use.stmt, "set", key);
}

bool Store::hasKey(std::string_view key) const {
    if (!impl->db) return false;
    StatementUse use{impl->hasStmt};
    bindKey(use.stmt, key);
    const int rc = sqlite3_step(use.stmt);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) impl->readFailed(key);
    return rc == SQLITE_ROW;
}

void Store::deleteKey(std::string_view key) {
    if (!impl->db) return;
    StatementUse use{impl->deleteStmt};
    bindKey(use.stmt, key);
    impl->write(use.stmt, "delete", key);
}

void Store::appendEvent(std::string_view status, std::string_view text) {
    if (!impl->db) return;
    StatementUse use{impl->appendStmt};
    bindText(use.stmt, 1, status);
    bindText(use.stmt, 2, text);
    impl->write(use.stmt, "append the analytics event", text);
}

std::vector<std::pair<std::string, std::string>> Store::events() const {
    std::vector<std::pair<std::string, std::string>> out;
    if (!impl->db) return out;
    StatementUse use{impl->eventsStmt};
    int rc;
    while ((rc = sqlite3_step(use.stmt)) == SQLITE_ROW) {
        out.emplace_back(columnString(use.stmt, 0), columnString(use.stmt, 1));
    }
    if (rc != SQLITE_DONE) impl->readFailed("analytics_events");
    return out;
}

const fs::path& Store::file() const {
    return impl->file;
}

bool Store::inMemory() const {
    return impl->memory;
}

Store::Group::Group(Store& target) : store(target), exceptionsAtStart(std::uncaught_exceptions()) {
    store.impl->beginGroup();
}

Store::Group::~Group() {
    store.impl->endGroup(std::uncaught_exceptions() > exceptionsAtStart);
}

void Store::atomically(const std::function<void()>& work) {
    Group group(*this);
    work();
}

}  // namespace tobbin
