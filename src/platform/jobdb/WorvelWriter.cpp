#include "platform/jobdb/WorvelWriter.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/jobdb/WorvelResult.h"
#include "res/Strings.h"

namespace qm {

namespace {

class Database {
public:
    ~Database() {
        if (db_) sqlite3_close_v2(db_);
    }
    sqlite3*& handle() { return db_; }
    sqlite3* get() const { return db_; }
    // sqlite3_close refuses while a statement is still open; the handle is then kept, so its
    // message can be read and the destructor can release it.
    bool close() {
        int rc = sqlite3_close(db_);
        if (rc == SQLITE_OK) db_ = nullptr;
        return rc == SQLITE_OK;
    }

private:
    sqlite3* db_ = nullptr;
};

// A prepared statement with a sticky ok_: after the first failure bind and run do nothing, so a
// loop over many rows needs one check at its end.
class Insert {
public:
    Insert(sqlite3* db, const char* sql) {
        ok_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) == SQLITE_OK;
    }
    ~Insert() { sqlite3_finalize(stmt_); }
    Insert(const Insert&) = delete;
    Insert& operator=(const Insert&) = delete;

    bool ok() const { return ok_; }
    void bind(int col, const std::optional<int>& v) {
        if (!ok_) return;
        ok_ = (v ? sqlite3_bind_int(stmt_, col, *v) : sqlite3_bind_null(stmt_, col)) == SQLITE_OK;
    }
    void bind(int col, const std::optional<std::string>& v) {
        if (!ok_) return;
        // SQLITE_TRANSIENT makes SQLite copy the bytes now: for a layer's name Fill passes a
        // temporary that is gone before run steps the statement.
        ok_ = (v ? sqlite3_bind_text(stmt_, col, v->data(), static_cast<int>(v->size()), SQLITE_TRANSIENT)
                 : sqlite3_bind_null(stmt_, col)) == SQLITE_OK;
    }
    void run() {
        if (!ok_) return;
        ok_ = sqlite3_step(stmt_) == SQLITE_DONE;
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }

private:
    sqlite3_stmt* stmt_ = nullptr;
    bool ok_;
};

bool Exists(const std::string& path) {
    struct stat st;
    // lstat does not follow links, so a dangling symbolic link counts as existing too.
    return lstat(path.c_str(), &st) == 0;
}

bool Fill(sqlite3* db, const WorvelJobData& data) {
    // The two pragmas take no parameters; both values are ours, not outside text.
    std::string pragmas = "PRAGMA application_id = " + std::to_string(kWorvelApplicationId) +
                          "; PRAGMA user_version = " + std::to_string(data.schemaVersion) + ";";
    if (sqlite3_exec(db, "PRAGMA journal_mode = DELETE", nullptr, nullptr, nullptr) != SQLITE_OK)
        return false;
    if (sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK) return false;
    if (sqlite3_exec(db, pragmas.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) return false;
    if (sqlite3_exec(db, kWorvelCreateSql, nullptr, nullptr, nullptr) != SQLITE_OK) return false;

    Insert design(db, "INSERT INTO design (id, units) VALUES (1, ?1)");
    design.bind(1, data.designUnits);
    design.run();
    if (!design.ok()) return false;

    // seq is left out, so SQLite numbers the rows itself in insertion order: 1, 2, 3.
    Insert layer(db, "INSERT INTO conductive_layer (number, type, name) VALUES (?1, ?2, ?3)");
    for (const WorvelLayerRecord& l : data.layers) {
        layer.bind(1, l.number);
        layer.bind(2, l.type);
        layer.bind(3, std::optional<std::string>(l.name));
        layer.run();
    }
    if (!layer.ok()) return false;

    Insert user(db, "INSERT INTO user_layer (number, name) VALUES (?1, ?2)");
    for (const WorvelUserLayerRecord& u : data.userLayers) {
        user.bind(1, u.number);
        user.bind(2, u.name);
        user.run();
    }
    if (!user.ok()) return false;

    return sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
}

// SQLite calls a full disk "database or disk is full" and a failed write
// "disk I/O error": the system's own text says what to do about it.
std::string WriteFailure(sqlite3* db, int rc) {
    if (!db) return sqlite3_errstr(rc);
    const int code = sqlite3_errcode(db) & 0xff;
    if (code == SQLITE_FULL) return std::strerror(ENOSPC);
    const int system = sqlite3_system_errno(db);
    if (system != 0 &&
        (code == SQLITE_IOERR || code == SQLITE_CANTOPEN || code == SQLITE_PERM || code == SQLITE_READONLY))
        return std::strerror(system);
    return sqlite3_errmsg(db);
}

}  // namespace

int WriteWorvelDatabase(const std::string& path, const WorvelJobData& data, std::string* error) {
    auto fail = [&](int result, const std::string& why) {
        if (error) *error = FormatString(kStrWorvelFileProblem, {path, why});
        return result;
    };
    if (path.empty()) return fail(kWorvelWriteFailed, WorvelResultText(kWorvelWriteFailed));
    if (Exists(path)) return fail(kWorvelExists, WorvelResultText(kWorvelExists));

    std::string temp = path + ".new";
    std::remove(temp.c_str());  // a leftover of an earlier, interrupted write
    std::string why;
    {
        Database db;
        int rc =
            sqlite3_open_v2(temp.c_str(), &db.handle(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        if (rc != SQLITE_OK || !Fill(db.get(), data) || !db.close()) why = WriteFailure(db.get(), rc);
    }
    if (!why.empty()) {
        std::remove(temp.c_str());
        return fail(kWorvelWriteFailed, why);
    }
    if (Exists(path)) {
        std::remove(temp.c_str());
        return fail(kWorvelExists, WorvelResultText(kWorvelExists));
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        why = std::strerror(errno);
        std::remove(temp.c_str());
        return fail(kWorvelWriteFailed, why);
    }
    return kWorvelOk;
}

}  // namespace qm
