#include "platform/jobdb/CWorvel.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/jobdb/WorvelSchema.h"
#include "res/Strings.h"

namespace {

int g_serverFailure = 0;

// A prepared statement that finalises itself on every path out.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) { rc_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr); }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool prepared() const { return rc_ == SQLITE_OK && stmt_ != nullptr; }
    int rc() const { return rc_; }
    sqlite3_stmt* get() const { return stmt_; }
    int step() { return rc_ = sqlite3_step(stmt_); }

private:
    sqlite3_stmt* stmt_ = nullptr;
    int rc_;
};

// Only a stored integer that fits an int counts; a text "3" or a real does not.
std::optional<int> ColumnInt(sqlite3_stmt* stmt, int col) {
    if (sqlite3_column_type(stmt, col) != SQLITE_INTEGER) return std::nullopt;
    sqlite3_int64 v = sqlite3_column_int64(stmt, col);
    if (v < INT_MIN || v > INT_MAX) return std::nullopt;
    return static_cast<int>(v);
}

std::optional<std::string> ColumnText(sqlite3_stmt* stmt, int col) {
    if (sqlite3_column_type(stmt, col) == SQLITE_NULL) return std::nullopt;
    const unsigned char* text = sqlite3_column_text(stmt, col);
    if (!text) return std::nullopt;
    return std::string(reinterpret_cast<const char*>(text),
                       static_cast<size_t>(sqlite3_column_bytes(stmt, col)));
}

// Corruption and "not a database" from the engine both mean a damaged file
// once the header has been seen to be SQLite's; anything else is a failed read.
// A lock that outlasted the busy timeout is told apart: the file is fine,
// another program is writing it.
int ResultOfEngineError(int rc) {
    int primary = rc & 0xff;
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED) return kWorvelLocked;
    return (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB) ? kWorvelDamaged : kWorvelReadFailed;
}

// Reads the first bytes of a regular file. The open does not wait: a named
// pipe in the database's place would otherwise block until someone writes.
int ReadHeader(const std::string& path, unsigned char* header, size_t size, size_t& got, std::string& why) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        why = std::strerror(errno);
        return kWorvelCannotOpen;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        why = qm::LoadString(kStrWorvelNotRegular);
        return kWorvelCannotOpen;
    }
    got = 0;
    while (got < size) {
        const ssize_t n = ::read(fd, header + got, size - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            why = std::strerror(errno);
            ::close(fd);
            return kWorvelCannotOpen;
        }
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    return kWorvelOk;
}

constexpr const char* kUnitsSql = "SELECT units FROM design WHERE id = 1";
constexpr const char* kLayerCountSql = "SELECT count(*) FROM conductive_layer";
constexpr const char* kLayerSql =
    "SELECT number, type, name FROM conductive_layer ORDER BY seq LIMIT 1 OFFSET ?1";
constexpr const char* kUserLayerCountSql = "SELECT count(*) FROM user_layer";
constexpr const char* kUserLayerSql = "SELECT number, name FROM user_layer ORDER BY seq LIMIT 1 OFFSET ?1";
constexpr const char* kAllLayersSql = "SELECT number, type, name FROM conductive_layer ORDER BY seq";
constexpr const char* kAllUserLayersSql = "SELECT number, name FROM user_layer ORDER BY seq";

}  // namespace

namespace qm {

int SetWorvelServerFailure(int code) {
    int previous = g_serverFailure;
    g_serverFailure = code;
    return previous;
}

}  // namespace qm

CWorvel::~CWorvel() {
    Close();
}

int CWorvel::Fail(int result, const std::string& detail) const {
    std::string text = qm::WorvelResultText(result);
    if (!detail.empty()) text = qm::FormatString(kStrWorvelDetail, {text, detail});
    lastError_ = path_.empty() ? text : qm::FormatString(kStrWorvelFileProblem, {path_, text});
    return result;
}

int CWorvel::OpenServer() {
    path_.clear();
    if (g_serverFailure != 0) return Fail(g_serverFailure);
    if (sqlite3_initialize() != SQLITE_OK) return Fail(kWorvelServerFailed);
    serverOpen_ = true;
    return kWorvelOk;
}

int CWorvel::Load(const std::string& path) {
    if (db_) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
    path_ = path;
    if (!serverOpen_) return Fail(kWorvelServerNotOpen);

    // An absolute path can never be taken for an SQLite URI ("file:..."),
    // whatever the engine's build options, so the name is only ever a name.
    std::error_code ec;
    std::filesystem::path abs = std::filesystem::absolute(path, ec);
    if (ec || path.empty()) return Fail(kWorvelCannotOpen, ec ? ec.message() : std::string());

    // Look at the header first: the engine takes an empty file for an empty
    // database and reports other files only at the first query, and a
    // write-ahead-log database would make even a read-only reader create
    // files beside it.
    unsigned char header[100];
    size_t got = 0;
    std::string why;
    if (const int rc = ReadHeader(abs.string(), header, sizeof header, got, why); rc != kWorvelOk)
        return Fail(rc, why);
    if (got == 0) return Fail(kWorvelEmpty);
    if (got < sizeof header || std::memcmp(header, "SQLite format 3", 16) != 0)
        return Fail(kWorvelNotDatabase);
    if (header[18] != 1 || header[19] != 1) return Fail(kWorvelForeign);

    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(abs.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    if (rc != SQLITE_OK) {
        std::string why = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close_v2(db);
        return Fail(kWorvelCannotOpen, why);
    }
    db_ = db;
    // The host may be committing to the file just now: wait for its lock
    // rather than fail at once.
    sqlite3_busy_timeout(db_, busyTimeoutMs_);

    auto failLoad = [this](int result, const std::string& detail) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
        return Fail(result, detail);
    };
    auto pragmaInt = [this](const char* sql, sqlite3_int64& value) {
        Statement st(db_, sql);
        if (!st.prepared()) return st.rc();
        if (st.step() != SQLITE_ROW) return st.rc();
        value = sqlite3_column_int64(st.get(), 0);
        return SQLITE_OK;
    };

    sqlite3_int64 appId = 0, version = 0;
    if ((rc = pragmaInt("PRAGMA application_id", appId)) != SQLITE_OK ||
        (rc = pragmaInt("PRAGMA user_version", version)) != SQLITE_OK)
        return failLoad(ResultOfEngineError(rc), sqlite3_errmsg(db_));
    if (appId != qm::kWorvelApplicationId) return failLoad(kWorvelForeign, std::string());
    if (version > qm::kWorvelSchemaVersion)
        return failLoad(kWorvelNewerVersion,
                        qm::FormatString(kStrWorvelSchemaDetail,
                                         {static_cast<long long>(version), qm::kWorvelSchemaVersion}));
    if (version < 1)
        return failLoad(kWorvelDamaged,
                        qm::FormatString(kStrWorvelSchemaDetail,
                                         {static_cast<long long>(version), qm::kWorvelSchemaVersion}));

    // A job database is small: checking every page now turns a cut-off or
    // overwritten file into one clear load failure instead of odd reads later.
    {
        Statement check(db_, "PRAGMA quick_check");
        if (!check.prepared()) return failLoad(ResultOfEngineError(check.rc()), sqlite3_errmsg(db_));
        int step = check.step();
        if (step != SQLITE_ROW) return failLoad(ResultOfEngineError(step), sqlite3_errmsg(db_));
        std::optional<std::string> verdict = ColumnText(check.get(), 0);
        if (!verdict || *verdict != "ok") return failLoad(kWorvelDamaged, verdict.value_or(std::string()));
    }

    // The tables and columns this reader needs must all be there.
    for (const char* sql : {kUnitsSql, kLayerCountSql, kLayerSql, kUserLayerCountSql, kUserLayerSql,
                            kAllLayersSql, kAllUserLayersSql}) {
        Statement st(db_, sql);
        if (!st.prepared()) return failLoad(kWorvelDamaged, sqlite3_errmsg(db_));
    }
    return kWorvelOk;
}

int CWorvel::GetDesignUnits(int& units) const {
    if (!db_) return Fail(kWorvelNotLoaded);
    Statement st(db_, kUnitsSql);
    if (!st.prepared()) return Fail(ResultOfEngineError(st.rc()), sqlite3_errmsg(db_));
    int step = st.step();
    if (step == SQLITE_DONE) return Fail(kWorvelNoValue);
    if (step != SQLITE_ROW) return Fail(ResultOfEngineError(step), sqlite3_errmsg(db_));
    std::optional<int> v = ColumnInt(st.get(), 0);
    if (!v) return Fail(kWorvelNoValue);
    units = *v;
    return kWorvelOk;
}

int CWorvel::CountRows(const char* sql, int& count) const {
    if (!db_) return Fail(kWorvelNotLoaded);
    Statement st(db_, sql);
    if (!st.prepared()) return Fail(ResultOfEngineError(st.rc()), sqlite3_errmsg(db_));
    int step = st.step();
    if (step != SQLITE_ROW) return Fail(ResultOfEngineError(step), sqlite3_errmsg(db_));
    std::optional<int> v = ColumnInt(st.get(), 0);
    if (!v) return Fail(kWorvelNoValue);
    count = *v;
    return kWorvelOk;
}

int CWorvel::GetLayerCount(int& count) const {
    return CountRows(kLayerCountSql, count);
}

int CWorvel::GetUserLayerCount(int& count) const {
    return CountRows(kUserLayerCountSql, count);
}

int CWorvel::GetLayer(int index, CWorvelLayer& layer) const {
    if (!db_) return Fail(kWorvelNotLoaded);
    if (index < 0) return Fail(kWorvelNoSuchLayer);
    Statement st(db_, kLayerSql);
    if (!st.prepared()) return Fail(ResultOfEngineError(st.rc()), sqlite3_errmsg(db_));
    sqlite3_bind_int(st.get(), 1, index);
    int step = st.step();
    if (step == SQLITE_DONE) return Fail(kWorvelNoSuchLayer);
    if (step != SQLITE_ROW) return Fail(ResultOfEngineError(step), sqlite3_errmsg(db_));
    layer = CWorvelLayer(ColumnInt(st.get(), 0), ColumnInt(st.get(), 1),
                         ColumnText(st.get(), 2).value_or(std::string()));
    return kWorvelOk;
}

int CWorvel::GetUserLayer(int index, CWorvelUserLayer& layer) const {
    if (!db_) return Fail(kWorvelNotLoaded);
    if (index < 0) return Fail(kWorvelNoSuchLayer);
    Statement st(db_, kUserLayerSql);
    if (!st.prepared()) return Fail(ResultOfEngineError(st.rc()), sqlite3_errmsg(db_));
    sqlite3_bind_int(st.get(), 1, index);
    int step = st.step();
    if (step == SQLITE_DONE) return Fail(kWorvelNoSuchLayer);
    if (step != SQLITE_ROW) return Fail(ResultOfEngineError(step), sqlite3_errmsg(db_));
    layer = CWorvelUserLayer(ColumnInt(st.get(), 0), ColumnText(st.get(), 1));
    return kWorvelOk;
}

template <typename Layer, typename MakeLayer>
int CWorvel::ReadAllRows(const char* sql, std::vector<Layer>& layers, MakeLayer make) const {
    layers.clear();
    if (!db_) return Fail(kWorvelNotLoaded);
    Statement st(db_, sql);
    if (!st.prepared()) return Fail(ResultOfEngineError(st.rc()), sqlite3_errmsg(db_));
    int step;
    while ((step = st.step()) == SQLITE_ROW) layers.push_back(make(st.get()));
    if (step != SQLITE_DONE) {
        layers.clear();
        return Fail(ResultOfEngineError(step), sqlite3_errmsg(db_));
    }
    return kWorvelOk;
}

int CWorvel::GetLayers(std::vector<CWorvelLayer>& layers) const {
    return ReadAllRows(kAllLayersSql, layers, [](sqlite3_stmt* row) {
        return CWorvelLayer(ColumnInt(row, 0), ColumnInt(row, 1), ColumnText(row, 2).value_or(std::string()));
    });
}

int CWorvel::GetUserLayers(std::vector<CWorvelUserLayer>& layers) const {
    return ReadAllRows(kAllUserLayersSql, layers, [](sqlite3_stmt* row) {
        return CWorvelUserLayer(ColumnInt(row, 0), ColumnText(row, 1));
    });
}

void CWorvel::Close() {
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
    serverOpen_ = false;
    path_.clear();
}
