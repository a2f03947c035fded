#include "platform/store/Store.h"

#include <pwd.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <map>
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

// What stands in the way of using a file: a damaged one is moved aside and what still reads of it goes
// into a fresh one; a busy one (another program's lock) is opened again later; an unavailable one (no
// permission, no space, bad folder) is read if it can be and progress is kept in memory.
enum class Problem { None, Damaged, Busy, Unavailable };

struct OpenResult {
    Problem problem = Problem::None;
    std::string reason;
    // False for a sound file that is simply not ours: nothing of it is carried over.
    bool salvageable = true;
};

bool isBusy(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

Problem classify(int rc) {
    const int primary = rc & 0xff;
    if (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB) return Problem::Damaged;
    return isBusy(rc) ? Problem::Busy : Problem::Unavailable;
}

// A write the file refuses for what it is (a constraint, a trigger, a schema that does not fit) fails
// the same way every time; anything else (a lock, a full disk, an I/O error) may pass on a later try.
bool isPermanent(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_CONSTRAINT || primary == SQLITE_ERROR || primary == SQLITE_MISMATCH ||
           primary == SQLITE_TOOBIG || primary == SQLITE_RANGE;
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

std::string columnBlob(sqlite3_stmt* stmt, int column) {
    const auto* data = static_cast<const char*>(sqlite3_column_blob(stmt, column));
    return data ? std::string(data, static_cast<size_t>(sqlite3_column_bytes(stmt, column))) : std::string();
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

// A file name as a URI path, for the read-only opening that must not touch the folder.
std::string uriPath(const std::string& path) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out = "file:";
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '.' || c == '-' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

long long clampTo(long long value, int lowest, int highest) {
    return std::clamp<long long>(value, lowest, highest);
}

// One write as the store remembers it until it is on disk.
struct Op {
    enum Kind { Set, Add, Delete, Event } kind;
    std::string key;  // for an event: its status
    long long value = 0;
    int lowest = INT_MIN;
    int highest = INT_MAX;
    std::string text;  // for an event

    static Op of(Kind kind, std::string_view key, long long value = 0, int lowest = INT_MIN,
                 int highest = INT_MAX, std::string_view text = {}) {
        return Op{kind, std::string(key), value, lowest, highest, std::string(text)};
    }
};

// What could be read out of a damaged or read-only file.
struct Salvage {
    std::vector<std::pair<std::string, sqlite3_int64>> ints;
    struct Event {
        std::string time, status, text;
    };
    std::vector<Event> events;
    bool intsWhole = false;
    bool eventsWhole = false;
};

}  // namespace

struct Store::Impl {
    fs::path file;
    StoreOptions options;
    sqlite3* db = nullptr;
    // File: the file is open for writing. Memory: the file cannot be written this run and the store
    // lives in a database in memory (seeded with what the file held). Waiting: another program locked
    // the file when it was opened; it is opened again on a later call.
    enum class Mode { File, Memory, Waiting } mode = Mode::File;
    sqlite3_stmt* getStmt = nullptr;
    sqlite3_stmt* setStmt = nullptr;
    sqlite3_stmt* addStmt = nullptr;
    sqlite3_stmt* hasStmt = nullptr;
    sqlite3_stmt* deleteStmt = nullptr;
    sqlite3_stmt* appendStmt = nullptr;
    sqlite3_stmt* eventsStmt = nullptr;

    // Writes that met a lock, oldest first; reads lay them over what the file holds.
    std::vector<Op> pending;
    // True while the open transaction already holds the pending writes.
    bool pendingInTransaction = false;
    std::chrono::steady_clock::time_point lastRetry{};

    int groupDepth = 0;
    // The writes of the current outermost group, and where each inner group began among them.
    std::vector<Op> groupOps;
    std::vector<size_t> innerStarts;
    // The group's transaction is open in the file; when not, its writes go pending when it ends.
    bool groupInFile = false;
    // Something inside the group was refused: the rest is skipped and the whole group rolls back.
    bool groupBroken = false;
    // Inside transaction(): a lock fails the whole step instead of leaving writes pending.
    bool strict = false;

    ~Impl() {
        if (!pending.empty() && mode != Mode::Memory) {
            retry(true);
            if (!pending.empty()) {
                Log::error(str("store: ", pending.size(), " writes could not be saved to ", file.string(),
                               " before the game closed and are lost"));
            }
        }
        close(false);
    }

    std::string name() const { return mode == Mode::Memory ? file.string() + " (in memory)" : file.string(); }

    void close(bool keepFilesAsTheyAre) {
        for (sqlite3_stmt** stmt :
             {&getStmt, &setStmt, &addStmt, &hasStmt, &deleteStmt, &appendStmt, &eventsStmt}) {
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

    // ---------------------------------------------------------------- opening

    void open() {
        if (file == ":memory:") {
            useMemory(nullptr);
            return;
        }
        std::error_code error;
        if (file.has_parent_path()) fs::create_directories(file.parent_path(), error);
        if (error) {
            fallBackToMemory(str("its folder cannot be created: ", error.message()));
            return;
        }
        openOrWait(false);
    }

    // Opens the file for writing; a lock leaves the store waiting for it. True once the file is open.
    bool openOrWait(bool again) {
        OpenResult result = openFile(file.string(), false);
        if (result.problem == Problem::Busy) {
            close(false);
            if (!again) {
                Log::warning(str("store: progress file ", file.string(), " is locked by another program (",
                                 result.reason, "); progress is kept in memory and saved once the lock goes"));
            }
            mode = Mode::Waiting;
            return false;
        }
        if (result.problem == Problem::Damaged) {
            recover(result);
        } else if (result.problem == Problem::Unavailable) {
            close(false);
            readOnly(result.reason);
        } else {
            mode = Mode::File;
            if (again) Log::info(str("store: progress file ", file.string(), " is free again"));
        }
        return mode == Mode::File;
    }

    void fallBackToMemory(const std::string& reason) {
        close(false);
        Log::error(str("store: cannot use progress file ", file.string(), " (", reason,
                       "); progress is kept in memory and will not be saved this session"));
        useMemory(nullptr);
    }

    void useMemory(const Salvage* seed) {
        mode = Mode::Memory;
        OpenResult result = openFile(":memory:", true);
        if (result.problem != Problem::None) {
            close(false);
            Log::error(
                str("store: cannot open even a store in memory (", result.reason, "); progress will read 0"));
            return;
        }
        if (seed) fill(*seed);
    }

    // The file can be read but not written (a read-only file or folder): its values go into a store in
    // memory, and the file itself is never written, so nothing the player won is overwritten.
    void readOnly(const std::string& reason) {
        Salvage seed;
        bool read = readSnapshot(SQLITE_OPEN_READONLY, file.string(), seed) ||
                    readSnapshot(SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, uriPath(file.string()) + "?immutable=1",
                                 seed);
        if (!read) {
            fallBackToMemory(reason);
            return;
        }
        Log::warning(str("store: progress file ", file.string(), " cannot be written (", reason, "); its ",
                         seed.ints.size(),
                         " saved values are read and play goes on, but progress cannot be saved this session"));
        useMemory(&seed);
    }

    bool readSnapshot(int flags, const std::string& target, Salvage& out) {
        sqlite3* reader = nullptr;
        bool ok = sqlite3_open_v2(target.c_str(), &reader, flags, nullptr) == SQLITE_OK;
        if (ok) {
            sqlite3_busy_timeout(reader, static_cast<int>(options.busyWait.count()));
            std::vector<std::string> rows;
            // Only a file of ours that opens at all counts; what its damaged pages hold may be missing.
            ok = query(reader, "PRAGMA application_id", rows) == SQLITE_OK && !rows.empty() &&
                 std::atoi(rows[0].c_str()) == tobbinApplicationId;
            if (ok) out = salvage(reader);
        }
        sqlite3_close_v2(reader);
        return ok;
    }

    // A damaged file: every value that still reads goes into a fresh file, the damaged one is kept
    // aside untouched, and the log says what could not be read.
    void recover(const OpenResult& result) {
        Salvage saved;
        if (result.salvageable && db) saved = salvage(db);
        close(true);
        std::string movedTo;
        if (!moveAside(movedTo)) {
            useMemoryAfterFailedMove(saved);
            return;
        }
        std::string what = saved.ints.empty() && saved.events.empty()
                               ? std::string("starting with empty progress")
                               : str("carried over ", saved.ints.size(), " saved values",
                                     saved.intsWhole ? "" : " (the table of saved values is damaged: values "
                                                            "on its unreadable pages are lost)",
                                     " and ", saved.events.size(), " analytics events",
                                     saved.eventsWhole ? "" : " (the events table is damaged: the rest is lost)");
        Log::warning(str("store: progress file ", file.string(), " is damaged (", result.reason,
                         "); moved it aside to ", movedTo, " and ", what));
        OpenResult fresh = openFile(file.string(), false);
        if (fresh.problem != Problem::None) {
            close(false);
            Log::error(str("store: cannot use progress file ", file.string(), " (", fresh.reason,
                           "); progress is kept in memory and will not be saved this session"));
            useMemory(&saved);
            return;
        }
        mode = Mode::File;
        if (!fill(saved)) {
            // Kept as pending writes instead, to land once the file takes them.
            std::vector<Op> ops;
            for (const auto& [key, value] : saved.ints)
                ops.push_back(Op::of(Op::Set, key, value));
            keepPending(std::move(ops), "the recovered values could not be written yet");
        }
    }

    void useMemoryAfterFailedMove(const Salvage& saved) {
        Log::error(str("store: progress file ", file.string(),
                       " is damaged and cannot be moved aside; progress is kept in memory and will not be "
                       "saved this session"));
        useMemory(&saved);
    }

    // Reads every row that reads: forwards until the first unreadable page, then backwards from the end
    // until it, so one bad page in the middle loses only the rows on it.
    static Salvage salvage(sqlite3* from) {
        Salvage out;
        std::map<std::string, sqlite3_int64> ints;
        out.intsWhole = scan(from, "SELECT key, value FROM ints ORDER BY key", "SELECT key, value FROM ints ORDER BY key DESC",
                             [&](sqlite3_stmt* s) {
                                 ints.emplace(columnBlob(s, 0), sqlite3_column_int64(s, 1));
                             }) &&
                        tableIsSound(from, "ints");
        out.ints.assign(ints.begin(), ints.end());
        std::map<sqlite3_int64, Salvage::Event> events;
        out.eventsWhole =
            scan(from, "SELECT id, time, status, text FROM analytics_events ORDER BY id",
                 "SELECT id, time, status, text FROM analytics_events ORDER BY id DESC",
                 [&](sqlite3_stmt* s) {
                     events.emplace(sqlite3_column_int64(s, 0),
                                    Salvage::Event{columnString(s, 1), columnString(s, 2), columnString(s, 3)});
                 }) &&
            tableIsSound(from, "analytics_events");
        for (auto& [id, event] : events)
            out.events.push_back(std::move(event));
        return out;
    }

    // True when the forward scan read every row.
    static bool scan(sqlite3* from, const char* forwards, const char* backwards,
                     const std::function<void(sqlite3_stmt*)>& row) {
        bool whole = false;
        for (const char* sql : {forwards, backwards}) {
            sqlite3_stmt* stmt = nullptr;
            if (sqlite3_prepare_v2(from, sql, -1, &stmt, nullptr) != SQLITE_OK) {
                sqlite3_finalize(stmt);
                return false;
            }
            int rc;
            while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
                row(stmt);
            sqlite3_finalize(stmt);
            if (rc == SQLITE_DONE) {
                if (sql == forwards) whole = true;
                break;
            }
        }
        return whole;
    }

    // SQLite's integrity check restricted to one table: its own pages, not the rest of the file.
    static bool tableIsSound(sqlite3* from, const char* table) {
        std::vector<std::string> rows;
        return query(from, str("PRAGMA integrity_check(", table, ")").c_str(), rows) == SQLITE_OK &&
               rows.size() == 1 && rows[0] == "ok";
    }

    // Writes what a damaged or read-only file held into the open store, in one transaction.
    bool fill(const Salvage& saved) {
        if (saved.ints.empty() && saved.events.empty()) return true;
        if (!exec("BEGIN IMMEDIATE")) return false;
        bool ok = true;
        for (const auto& [key, value] : saved.ints) {
            StatementUse use{setStmt};
            bindKey(use.stmt, key);
            sqlite3_bind_int64(use.stmt, 2, value);
            ok = ok && sqlite3_step(use.stmt) == SQLITE_DONE;
        }
        sqlite3_stmt* insert = nullptr;
        ok = ok && sqlite3_prepare_v2(db, "INSERT INTO analytics_events(time, status, text) VALUES(?, ?, ?)", -1,
                                      &insert, nullptr) == SQLITE_OK;
        for (const auto& event : saved.events) {
            if (!ok) break;
            bindText(insert, 1, event.time);
            bindText(insert, 2, event.status);
            bindText(insert, 3, event.text);
            ok = sqlite3_step(insert) == SQLITE_DONE;
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        if (ok) ok = exec("COMMIT");
        if (!ok && !sqlite3_get_autocommit(db)) exec("ROLLBACK");
        return ok;
    }

    bool moveAside(std::string& movedTo) {
        const std::string original = file.string();
        const std::string base = original + ".damaged-" + timeStamp();
        movedTo = base;
        for (int counter = 2; nameTaken(movedTo); ++counter)
            movedTo = str(base, "-", counter);
        std::error_code error;
        fs::rename(original, movedTo, error);
        if (error) return false;
        for (const char* suffix : companionSuffixes) {
            std::error_code ignored;
            if (fs::exists(original + suffix, ignored))
                fs::rename(original + suffix, movedTo + suffix, ignored);
        }
        return true;
    }

    OpenResult failure(int rc) const { return {classify(rc), db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)}; }

    // Runs a statement and collects the first column of every row.
    static int query(sqlite3* on, const char* sql, std::vector<std::string>& rows) {
        sqlite3_stmt* stmt = nullptr;
        int rc = sqlite3_prepare_v2(on, sql, -1, &stmt, nullptr);
        if (rc != SQLITE_OK) {
            sqlite3_finalize(stmt);
            return rc;
        }
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
            rows.push_back(columnString(stmt, 0));
        sqlite3_finalize(stmt);
        return rc == SQLITE_DONE ? SQLITE_OK : rc;
    }
    int query(const char* sql, std::vector<std::string>& rows) { return query(db, sql, rows); }

    OpenResult openFile(const std::string& target, bool inMemory) {
        int rc = sqlite3_open_v2(target.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        if (rc != SQLITE_OK) return failure(rc);
        sqlite3_extended_result_codes(db, 1);
        if (sqlite3_db_readonly(db, "main") == 1) return {Problem::Unavailable, "the file is read-only"};
        sqlite3_busy_timeout(db, static_cast<int>(options.busyWait.count()));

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
                str("BEGIN IMMEDIATE;", createTables, "PRAGMA application_id=", tobbinApplicationId, ";COMMIT;");
            if ((rc = sqlite3_exec(db, create.c_str(), nullptr, nullptr, nullptr)) != SQLITE_OK) {
                if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
                return failure(rc);
            }
        } else if (applicationId != tobbinApplicationId) {
            return {Problem::Damaged, "wrong schema: it is not a Tobbin progress file", false};
        } else if ((rc = sqlite3_exec(db, createTables, nullptr, nullptr, nullptr)) != SQLITE_OK) {
            return failure(rc);
        }

        const std::pair<sqlite3_stmt**, const char*> statements[] = {
            {&getStmt, "SELECT value FROM ints WHERE key = ?"},
            {&setStmt,
             "INSERT INTO ints(key, value) VALUES(?, ?) ON CONFLICT(key) DO UPDATE SET value = "
             "excluded.value"},
            // The sum is taken in the file, under the write lock, from what it holds at that moment.
            {&addStmt,
             "INSERT INTO ints(key, value) VALUES(?1, MAX(?3, MIN(?4, ?2))) ON CONFLICT(key) DO UPDATE SET "
             "value = MAX(?3, MIN(?4, ?2 + CASE WHEN typeof(value) = 'integer' AND value BETWEEN "
             "-2147483648 AND 2147483647 THEN value ELSE 0 END))"},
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
                return {Problem::Damaged, str("wrong schema: ", sqlite3_errmsg(db)), false};
            if (rc != SQLITE_OK) return failure(rc);
        }
        return {};
    }

    // ---------------------------------------------------------------- writing

    bool exec(const char* sql) {
        if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK) return true;
        Log::error(str("store: '", sql, "' failed on ", name(), ": ", sqlite3_errmsg(db)));
        return false;
    }

    // Like exec, for steps whose failure is expected under a lock: the caller says what happens next.
    int quietExec(const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

    void rollback() {
        if (db && !sqlite3_get_autocommit(db)) quietExec("ROLLBACK");
        pendingInTransaction = false;
    }

    // Runs one write on the file; the statement's result code.
    int apply(const Op& op) {
        sqlite3_stmt* stmt = op.kind == Op::Set      ? setStmt
                             : op.kind == Op::Add    ? addStmt
                             : op.kind == Op::Delete ? deleteStmt
                                                     : appendStmt;
        StatementUse use{stmt};
        if (op.kind == Op::Event) {
            bindText(stmt, 1, op.key);
            bindText(stmt, 2, op.text);
        } else {
            bindKey(stmt, op.key);
            if (op.kind == Op::Set) sqlite3_bind_int64(stmt, 2, op.value);
            if (op.kind == Op::Add) {
                sqlite3_bind_int64(stmt, 2, op.value);
                sqlite3_bind_int(stmt, 3, op.lowest);
                sqlite3_bind_int(stmt, 4, op.highest);
            }
        }
        const int rc = sqlite3_step(stmt);
        return rc == SQLITE_DONE ? SQLITE_OK : rc;
    }

    static std::string describe(const Op& op) {
        switch (op.kind) {
        case Op::Set: return str("set '", op.key, "'");
        case Op::Add: return str("add to '", op.key, "'");
        case Op::Delete: return str("delete '", op.key, "'");
        case Op::Event: return str("append the analytics event '", op.text, "'");
        }
        return {};
    }

    bool fileOpen() const { return db && mode != Mode::Waiting; }

    // Puts the pending writes into the transaction that is open. False when the file turned them back
    // for a lock; a write the file refuses for good is dropped and logged, so it cannot block the rest.
    bool flushPendingIntoTransaction() {
        if (pending.empty()) return true;
        std::vector<Op> kept;
        for (const Op& op : pending) {
            const int rc = apply(op);
            if (rc == SQLITE_OK) {
                kept.push_back(op);
            } else if (isPermanent(rc)) {
                Log::error(str("store: could not ", describe(op), " in ", name(), ": ", sqlite3_errmsg(db),
                               "; that write is lost"));
            } else {
                return false;
            }
        }
        pending = std::move(kept);
        pendingInTransaction = true;
        return true;
    }

    void keepPending(std::vector<Op> ops, const std::string& reason) {
        if (ops.empty()) return;
        Log::warning(str("store: ", ops.size(), " writes could not be saved to ", name(), " now (", reason,
                         "); they are kept and saved once the file is free"));
        if (pending.empty()) lastRetry = std::chrono::steady_clock::now();
        for (Op& op : ops)
            pending.push_back(std::move(op));
    }

    void write(Op op) {
        if (groupDepth > 0) {
            writeInGroup(std::move(op));
            return;
        }
        retryIfDue();
        if (!fileOpen()) {
            keepPending({std::move(op)}, mode == Mode::Waiting ? "it is locked" : "it is not open");
            return;
        }
        if (pending.empty()) {
            const int rc = apply(op);
            if (rc == SQLITE_OK) return;
            if (isPermanent(rc)) {
                Log::error(str("store: could not ", describe(op), " in ", name(), ": ", sqlite3_errmsg(db)));
                return;
            }
            keepPending({std::move(op)}, sqlite3_errmsg(db));
            return;
        }
        // Earlier writes still wait: this one lands with them or waits with them, never before them.
        beginGroup();
        writeInGroup(std::move(op));
        endGroup(false);
    }

    void writeInGroup(Op op) {
        if (groupBroken) {
            Log::error(str("store: skipped ", describe(op), " in ", name(), ": its group already failed"));
            return;
        }
        groupOps.push_back(op);
        if (!groupInFile) return;
        const int rc = apply(op);
        if (rc == SQLITE_OK) return;
        if (isPermanent(rc) || strict) {
            Log::error(str("store: could not ", describe(op), " in ", name(), ": ", sqlite3_errmsg(db)));
            groupBroken = true;
            return;
        }
        // A lock in the middle of a group: the whole group waits in memory, its writes together.
        rollback();
        groupInFile = false;
    }

    void beginGroup() {
        if (groupDepth++ > 0) {
            innerStarts.push_back(groupOps.size());
            if (groupInFile && !groupBroken && quietExec("SAVEPOINT tobbin_group") != SQLITE_OK) {
                rollback();
                groupInFile = false;
            }
            return;
        }
        groupOps.clear();
        innerStarts.clear();
        groupBroken = false;
        groupInFile = false;
        if (!fileOpen()) return;
        if (quietExec("BEGIN IMMEDIATE") != SQLITE_OK) return;
        groupInFile = true;
        if (!flushPendingIntoTransaction()) {
            rollback();
            groupInFile = false;
        }
    }

    // True when the group's writes are on disk (or, for an inner group, still part of the outer one).
    bool endGroup(bool leftByException) {
        if (--groupDepth > 0) {
            const size_t start = innerStarts.empty() ? 0 : innerStarts.back();
            if (!innerStarts.empty()) innerStarts.pop_back();
            if (leftByException) groupOps.resize(std::min(start, groupOps.size()));
            if (!groupInFile || groupBroken) return true;
            bool ok = !leftByException || quietExec("ROLLBACK TO tobbin_group") == SQLITE_OK;
            ok = ok && quietExec("RELEASE tobbin_group") == SQLITE_OK;
            if (!ok) {
                rollback();
                groupInFile = false;
            }
            return true;
        }
        std::vector<Op> ops = std::move(groupOps);
        groupOps.clear();
        innerStarts.clear();
        if (groupBroken || leftByException) {
            if (groupBroken) Log::error(str("store: a group of writes to ", name(), " failed and was undone"));
            rollback();
            groupBroken = false;
            groupInFile = false;
            return false;
        }
        if (groupInFile) {
            groupInFile = false;
            const int rc = quietExec("COMMIT");
            if (rc == SQLITE_OK) {
                if (pendingInTransaction) {
                    Log::info(str("store: ", pending.size(), " kept writes are now saved to ", name()));
                    pending.clear();
                }
                pendingInTransaction = false;
                return true;
            }
            const std::string reason = sqlite3_errmsg(db);
            rollback();
            if (strict) return false;
            keepPending(std::move(ops), reason);
            return false;
        }
        if (strict) return false;
        keepPending(std::move(ops), fileOpen() ? sqlite3_errmsg(db) : "it is locked");
        return false;
    }

    // ---------------------------------------------------------------- retrying

    void retryIfDue() {
        if (groupDepth > 0 || (pending.empty() && mode != Mode::Waiting)) return;
        const auto now = std::chrono::steady_clock::now();
        if (now - lastRetry < options.retryInterval) return;
        retry(false);
    }

    // One try to bring the pending writes to the file; `wait` lets it wait for a lock like a write.
    bool retry(bool wait) {
        if (groupDepth > 0) return pending.empty();
        lastRetry = std::chrono::steady_clock::now();
        if (mode == Mode::Waiting) {
            StoreOptions saved = options;
            if (!wait) options.busyWait = std::chrono::milliseconds(0);
            const bool opened = openOrWait(true);
            options = saved;
            if (opened) sqlite3_busy_timeout(db, static_cast<int>(options.busyWait.count()));
            if (mode == Mode::Waiting) return false;
        }
        if (pending.empty() || !db) return pending.empty();
        if (!wait) sqlite3_busy_timeout(db, 0);
        bool saved = false;
        if (quietExec("BEGIN IMMEDIATE") == SQLITE_OK) {
            saved = flushPendingIntoTransaction() && quietExec("COMMIT") == SQLITE_OK;
            if (saved) {
                Log::info(str("store: ", pending.size(), " kept writes are now saved to ", name()));
                pending.clear();
            }
            if (!saved) rollback();
            pendingInTransaction = false;
        }
        sqlite3_busy_timeout(db, static_cast<int>(options.busyWait.count()));
        return saved;
    }

    // ---------------------------------------------------------------- reading

    // Lays the writes that are not in the file yet over what the file holds for `key`.
    void overlay(std::string_view key, long long& value, bool& present) const {
        auto lay = [&](const std::vector<Op>& ops) {
            for (const Op& op : ops) {
                if (op.kind == Op::Event || op.key != key) continue;
                if (op.kind == Op::Set) value = op.value, present = true;
                if (op.kind == Op::Delete) value = 0, present = false;
                if (op.kind == Op::Add) value = clampTo(value + op.value, op.lowest, op.highest), present = true;
            }
        };
        if (!pendingInTransaction) lay(pending);
        if (groupDepth > 0 && !groupInFile) lay(groupOps);
    }

    bool hasOverlay() const { return (!pending.empty() && !pendingInTransaction) || (groupDepth > 0 && !groupInFile); }

    // What the file holds for `key`: false when it holds nothing.
    bool readFile(std::string_view key, long long& value, bool& integer) {
        integer = true;
        if (!fileOpen()) return false;
        StatementUse use{getStmt};
        bindKey(use.stmt, key);
        const int rc = sqlite3_step(use.stmt);
        if (rc == SQLITE_DONE) return false;
        if (rc != SQLITE_ROW) {
            Log::error(str("store: could not read '", key, "' from ", name(), ": ", sqlite3_errmsg(db)));
            return false;
        }
        value = sqlite3_column_int64(use.stmt, 0);
        integer = sqlite3_column_type(use.stmt, 0) == SQLITE_INTEGER && value >= INT_MIN && value <= INT_MAX;
        if (!integer) value = 0;
        return true;
    }
};

namespace {

struct SharedStore {
    std::unique_ptr<Store> store;
    std::optional<fs::path> file;
    StoreOptions options;
    std::optional<fs::path> systemFolder;
};

SharedStore& sharedStore() {
    static SharedStore shared;
    return shared;
}

[[maybe_unused]] const bool kEnrolled = World::enroll("store", World::Scope::Program, -2, [] {
    Store::resetShared();
    Store::setSystemFolder(std::nullopt);
});

}  // namespace

Store::Store(fs::path file, StoreOptions options) : impl(std::make_unique<Impl>()) {
    impl->file = std::move(file);
    impl->options = options;
    impl->open();
}

Store::~Store() = default;

Store& Store::shared() {
    auto& shared = sharedStore();
    if (!shared.store)
        shared.store = std::make_unique<Store>(shared.file ? *shared.file : defaultPath(), shared.options);
    return *shared.store;
}

void Store::setSystemFolder(std::optional<fs::path> folder) {
    sharedStore().systemFolder = std::move(folder);
}

void Store::resetShared(std::optional<fs::path> file, StoreOptions options) {
    auto& shared = sharedStore();
    shared.store.reset();
    shared.file = std::move(file);
    shared.options = options;
}

fs::path Store::defaultFolder() {
    if (std::string folder = environment("TOBBIN_DATA_DIR"); !folder.empty()) return folder;
    // XDG asks for relative values to be ignored.
    if (fs::path xdg = environment("XDG_DATA_HOME"); xdg.is_absolute()) return xdg / "tobbin";
    if (const auto& system = sharedStore().systemFolder; system && !system->empty()) return *system;
    std::string home = environment("HOME");
    if (home.empty()) {
        if (const passwd* user = getpwuid(getuid()); user && user->pw_dir) home = user->pw_dir;
    }
    if (home.empty()) return fs::temp_directory_path() / "tobbin";
    return fs::path(home) / ".local" / "share" / "tobbin";
}

int Store::getInt(std::string_view key) const {
    impl->retryIfDue();
    long long value = 0;
    bool integer = true;
    bool present = impl->readFile(key, value, integer);
    if (present && !integer) {
        Log::warning(
            str("store: '", key, "' in ", impl->name(), " does not hold a 32-bit integer; reading 0"));
    }
    if (impl->hasOverlay()) impl->overlay(key, value, present);
    return static_cast<int>(value);
}

void Store::setInt(std::string_view key, int value) {
    impl->write(Op::of(Op::Set, key, value));
}

void Store::addInt(std::string_view key, long long amount, int lowest, int highest) {
    if (lowest > highest) std::swap(lowest, highest);
    // Any amount beyond the whole range of an int gives the same clamped result.
    amount = std::clamp<long long>(amount, -(1LL << 33), 1LL << 33);
    impl->write(Op::of(Op::Add, key, amount, lowest, highest));
}

bool Store::hasKey(std::string_view key) const {
    impl->retryIfDue();
    long long value = 0;
    bool integer = true;
    bool present = impl->readFile(key, value, integer);
    if (impl->hasOverlay()) impl->overlay(key, value, present);
    return present;
}

std::optional<int> Store::findInt(std::string_view key) const {
    impl->retryIfDue();
    long long value = 0;
    bool integer = true;
    bool present = impl->readFile(key, value, integer);
    if (impl->hasOverlay()) {
        const long long fileValue = value;
        const bool filePresent = present;
        impl->overlay(key, value, present);
        // A write still waiting in memory for this key holds an integer of its own.
        if (value != fileValue || present != filePresent) integer = true;
    }
    if (!present || !integer) return std::nullopt;
    return static_cast<int>(value);
}

void Store::deleteKey(std::string_view key) {
    impl->write(Op::of(Op::Delete, key));
}

void Store::appendEvent(std::string_view status, std::string_view text) {
    impl->write(Op::of(Op::Event, status, 0, INT_MIN, INT_MAX, text));
}

std::vector<std::pair<std::string, std::string>> Store::events() const {
    std::vector<std::pair<std::string, std::string>> out;
    impl->retryIfDue();
    if (impl->fileOpen()) {
        StatementUse use{impl->eventsStmt};
        int rc;
        while ((rc = sqlite3_step(use.stmt)) == SQLITE_ROW) {
            out.emplace_back(columnString(use.stmt, 0), columnString(use.stmt, 1));
        }
        if (rc != SQLITE_DONE) {
            Log::error(str("store: could not read the analytics events from ", impl->name(), ": ",
                           sqlite3_errmsg(impl->db)));
        }
    }
    auto add = [&](const std::vector<Op>& ops) {
        for (const Op& op : ops) {
            if (op.kind == Op::Event) out.emplace_back(op.key, op.text);
        }
    };
    if (!impl->pendingInTransaction) add(impl->pending);
    if (impl->groupDepth > 0 && !impl->groupInFile) add(impl->groupOps);
    return out;
}

const fs::path& Store::file() const {
    return impl->file;
}

bool Store::inMemory() const {
    return impl->mode == Impl::Mode::Memory;
}

size_t Store::pendingWrites() const {
    return impl->pending.size();
}

bool Store::savePending() {
    return impl->retry(true);
}

Store::Outcome Store::transaction(const std::function<bool()>& work) {
    Impl& d = *impl;
    if (d.groupDepth > 0) {
        Log::error(str("store: a transaction on ", d.name(), " was started inside a group; nothing was done"));
        return Outcome::Failed;
    }
    if (d.mode == Impl::Mode::Waiting) d.retry(true);
    if (!d.fileOpen()) {
        Log::warning(str("store: ", d.name(), " is locked by another program; the step was not made"));
        return Outcome::Failed;
    }
    d.strict = true;
    d.beginGroup();
    if (!d.groupInFile) {
        Log::warning(
            str("store: could not lock ", d.name(), " (", sqlite3_errmsg(d.db), "); the step was not made"));
        d.rollback();
        d.groupDepth = 0;
        d.groupOps.clear();
        d.strict = false;
        return Outcome::Failed;
    }
    bool keep = false;
    try {
        keep = work();
    } catch (...) {
        d.endGroup(true);
        d.strict = false;
        throw;
    }
    if (!keep) {
        // The pending writes went into this transaction too; they stay pending for the next try.
        d.groupBroken = false;
        d.endGroup(true);
        d.strict = false;
        return Outcome::Declined;
    }
    const bool done = d.endGroup(false);
    d.strict = false;
    return done ? Outcome::Done : Outcome::Failed;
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
