/*
 * Builds small SQLite job databases in a temporary directory, loads them through CWorvel and
 * checks the values, result codes and effects on disk. Most files come from WriteBoard; damaged
 * and foreign ones are made by editing bytes or running raw SQL. A reader needs a successful
 * OpenServer before Load, and a successful Load before its getters give values. Getters return a
 * result code and pass the value through a reference, so code and value are checked separately.
 */
#include "platform/jobdb/CWorvel.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>

#include "env/TempTree.h"
#include "platform/jobdb/JobDatabasePath.h"
#include "platform/jobdb/WorvelWriter.h"

namespace fs = std::filesystem;

namespace {

class WorvelTest : public ::testing::Test {
protected:
    // The forced failure is set through a free function, not on a reader, so it outlasts the
    // test's objects. Clearing it here also covers a test that an ASSERT stops early.
    void TearDown() override { qm::SetWorvelServerFailure(0); }

    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    // A four-layer board stored out of number order, with two user layers.
    static qm::WorvelJobData Board() {
        qm::WorvelJobData d;
        d.designUnits = 1;
        // Index and number differ on purpose: index 0 holds layer 3 and index 1 holds layer 1, so
        // a reader that sorted by number would be caught.
        d.layers = {{3, kWorvelLayerSignal, "Inner 3"},
                    {1, kWorvelLayerSignal, "Top"},
                    {2, kWorvelLayerPlane, "GND"},
                    {4, kWorvelLayerSignal, "Bottom"}};
        // Number and name are both optional here, hence the inner braces; std::nullopt in either
        // place stores a missing value. Index 1 is number 20, again out of order.
        d.userLayers = {{{21}, {"Assembly Top"}}, {{20}, {"Fab Notes"}}};
        return d;
    }

    // The writer refuses a path that exists, so a test can use each name only once. A failed write
    // is reported but the path is still returned.
    std::string WriteBoard(const std::string& name, const qm::WorvelJobData& data = Board()) {
        std::string p = Path(name);
        std::string error;
        EXPECT_EQ(qm::WriteWorvelDatabase(p, data, &error), kWorvelOk) << error;
        return p;
    }

    // Binary mode keeps the bytes exact for comparing and cutting. A file that cannot be opened
    // gives an empty string.
    static std::string Bytes(const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    static void WriteBytes(const std::string& p, const std::string& bytes) {
        // The temporary stream closes at the end of the statement, so the bytes are on disk before
        // the caller loads the file. Truncation lets one name be rewritten with shorter content.
        std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
    }

    // An SQLite database made with raw SQL, for files the writer never makes.
    static void MakeRaw(const std::string& p, const char* sql) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(p.c_str(), &db), SQLITE_OK);
        char* err = nullptr;
        EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
        // err stays null when the SQL succeeds, and sqlite3_free accepts null.
        sqlite3_free(err);
        sqlite3_close(db);
    }

    // Names directly inside the directory, without descending. A journal or similar file left
    // beside a database shows up as an extra name.
    std::set<std::string> Listing() const {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_)) names.insert(e.path().filename().string());
        return names;
    }

    qm::test::TempTree tree_;
    // Initialized from tree_, so it must stay declared after it.
    fs::path dir_ = tree_.Root();
};

TEST_F(WorvelTest, ReadsWhatTheWriterStoredWithoutTouchingTheFile) {
    std::string p = WriteBoard("Worvel.wvl");
    // Both snapshots are taken before the reader exists, so whatever it changes shows up at the
    // end.
    std::string before = Bytes(p);
    std::set<std::string> listing = Listing();

    CWorvel db;
    ASSERT_EQ(db.OpenServer(), kWorvelOk);
    ASSERT_EQ(db.Load(p), kWorvelOk) << db.GetLastError();

    int units = -1;
    ASSERT_EQ(db.GetDesignUnits(units), kWorvelOk);
    EXPECT_EQ(units, 1);

    int count = 0;
    ASSERT_EQ(db.GetLayerCount(count), kWorvelOk);
    ASSERT_EQ(count, 4);
    const qm::WorvelJobData board = Board();
    // Compared index by index with a fresh Board(), which proves stored order: the first pass
    // expects number 3, not 1.
    for (int i = 0; i < count; ++i) {
        CWorvelLayer layer;
        ASSERT_EQ(db.GetLayer(i, layer), kWorvelOk);
        int number = 0, type = -1;
        std::string name;
        EXPECT_EQ(layer.GetNumber(number), kWorvelOk);
        EXPECT_EQ(layer.GetType(type), kWorvelOk);
        EXPECT_EQ(layer.GetName(name), kWorvelOk);
        EXPECT_EQ(number, *board.layers[i].number) << i;
        EXPECT_EQ(type, *board.layers[i].type) << i;
        EXPECT_EQ(name, board.layers[i].name) << i;
    }
    CWorvelLayer layer;
    // Valid indexes are 0 to 3, so the count itself is the first one past the end.
    EXPECT_EQ(db.GetLayer(4, layer), kWorvelNoSuchLayer);
    EXPECT_EQ(db.GetLayer(-1, layer), kWorvelNoSuchLayer);

    ASSERT_EQ(db.GetUserLayerCount(count), kWorvelOk);
    ASSERT_EQ(count, 2);
    CWorvelUserLayer user;
    ASSERT_EQ(db.GetUserLayer(1, user), kWorvelOk);
    int number = 0;
    std::string name;
    EXPECT_EQ(user.GetNumber(number), kWorvelOk);
    EXPECT_EQ(user.GetName(name), kWorvelOk);
    EXPECT_EQ(number, 20);
    EXPECT_EQ(name, "Fab Notes");
    EXPECT_EQ(db.GetUserLayer(2, user), kWorvelNoSuchLayer);

    // Closing comes before the file comparisons, so anything written during the close would be
    // seen too.
    db.Close();
    EXPECT_FALSE(db.IsLoaded());
    EXPECT_EQ(db.GetDesignUnits(units), kWorvelNotLoaded);
    EXPECT_EQ(Bytes(p), before);
    EXPECT_EQ(Listing(), listing);  // no journal or other file made beside it
}

// Text that looks like SQL is only ever data.
TEST_F(WorvelTest, NamesAreStoredAsGiven) {
    qm::WorvelJobData d;
    d.designUnits = 3;
    // Pasted between single quotes, this name would end the literal after x and run the DROP.
    // Reading it back whole shows that it did not.
    d.layers = {{1, kWorvelLayerSignal, "x'); DROP TABLE conductive_layer; --"}};
    d.userLayers = {{{2}, {"\"quoted\" ; name"}}};
    std::string p = WriteBoard("Worvel.wvl", d);

    CWorvel db;
    db.OpenServer();
    ASSERT_EQ(db.Load(p), kWorvelOk) << db.GetLastError();
    CWorvelLayer layer;
    CWorvelUserLayer user;
    std::string name, userName;
    ASSERT_EQ(db.GetLayer(0, layer), kWorvelOk);
    ASSERT_EQ(db.GetUserLayer(0, user), kWorvelOk);
    layer.GetName(name);
    user.GetName(userName);
    EXPECT_EQ(name, d.layers[0].name);
    EXPECT_EQ(userName, *d.userLayers[0].name);
}

// Single values that cannot be read fail on their own; the file still loads.
TEST_F(WorvelTest, MissingValuesAreReportedOneByOne) {
    qm::WorvelJobData d;
    // designUnits is left unset as well, so one file covers a missing unit, number, type and user
    // layer name.
    d.layers = {
        {std::nullopt, kWorvelLayerSignal, "no number"}, {2, std::nullopt, "no type"}, {3, 7, "odd type"}};
    d.userLayers = {{std::nullopt, {"no number"}}, {{5}, std::nullopt}};
    std::string p = WriteBoard("Worvel.wvl", d);

    CWorvel db;
    db.OpenServer();
    ASSERT_EQ(db.Load(p), kWorvelOk) << db.GetLastError();
    int units = 0, value = 0;
    std::string name;
    // A missing unit is reported by the getter alone; Load has already succeeded.
    EXPECT_EQ(db.GetDesignUnits(units), kWorvelNoValue);

    CWorvelLayer layer;
    ASSERT_EQ(db.GetLayer(0, layer), kWorvelOk);
    EXPECT_EQ(layer.GetNumber(value), kWorvelNoValue);
    ASSERT_EQ(db.GetLayer(1, layer), kWorvelOk);
    EXPECT_EQ(layer.GetNumber(value), kWorvelOk);
    EXPECT_EQ(layer.GetType(value), kWorvelNoValue);
    ASSERT_EQ(db.GetLayer(2, layer), kWorvelOk);
    EXPECT_EQ(layer.GetType(value), kWorvelOk);
    EXPECT_EQ(value, 7);  // stored as it is; the caller skips other types

    CWorvelUserLayer user;
    ASSERT_EQ(db.GetUserLayer(0, user), kWorvelOk);
    EXPECT_EQ(user.GetNumber(value), kWorvelNoValue);
    EXPECT_EQ(user.GetName(name), kWorvelOk);
    ASSERT_EQ(db.GetUserLayer(1, user), kWorvelOk);
    EXPECT_EQ(user.GetName(name), kWorvelNoValue);
}

// A layer's fields as text, "-" for a value that cannot be read.
std::string Fields(const CWorvelLayer& layer) {
    int number = 0, type = 0;
    std::string name;
    const bool hasNumber = layer.GetNumber(number) == kWorvelOk, hasType = layer.GetType(type) == kWorvelOk;
    // The result is ignored because a conductive layer's name is a plain string in the job data,
    // not an optional one. For the odd layer 3 the text is "3/7/odd type".
    layer.GetName(name);
    return (hasNumber ? std::to_string(number) : "-") + "/" + (hasType ? std::to_string(type) : "-") + "/" +
           name;
}
std::string Fields(const CWorvelUserLayer& layer) {
    int number = 0;
    std::string name;
    const bool hasNumber = layer.GetNumber(number) == kWorvelOk, hasName = layer.GetName(name) == kWorvelOk;
    // Here the name can be missing too: number 5 without a name gives "5/-".
    return (hasNumber ? std::to_string(number) : "-") + "/" + (hasName ? name : "-");
}

// The one walk gives what the index operations give, in stored order, odd
// values included.
TEST_F(WorvelTest, OneWalkGivesEveryLayerAsTheIndexOperationsDo) {
    qm::WorvelJobData odd;
    odd.layers = {
        {std::nullopt, kWorvelLayerSignal, "no number"}, {2, std::nullopt, "no type"}, {3, 7, "odd type"}};
    odd.userLayers = {{std::nullopt, {"no number"}}, {{5}, std::nullopt}};
    int file = 0;
    for (const qm::WorvelJobData& d : {Board(), odd}) {
        CWorvel db;
        db.OpenServer();
        // The counter gives each pass its own file, job1.wvl and then job2.wvl, because the writer
        // will not overwrite.
        ASSERT_EQ(db.Load(WriteBoard("job" + std::to_string(++file) + ".wvl", d)), kWorvelOk)
            << db.GetLastError();
        // Starting with three entries checks that the call replaces the contents. Appending
        // Board()'s four layers would give 7 instead of 4.
        std::vector<CWorvelLayer> layers(3);
        std::vector<CWorvelUserLayer> users(3);
        ASSERT_EQ(db.GetLayers(layers), kWorvelOk);
        ASSERT_EQ(db.GetUserLayers(users), kWorvelOk);
        ASSERT_EQ(layers.size(), d.layers.size());
        ASSERT_EQ(users.size(), d.userLayers.size());
        for (size_t i = 0; i < layers.size(); ++i) {
            CWorvelLayer one;
            ASSERT_EQ(db.GetLayer(static_cast<int>(i), one), kWorvelOk);
            EXPECT_EQ(Fields(layers[i]), Fields(one)) << i;
        }
        for (size_t i = 0; i < users.size(); ++i) {
            CWorvelUserLayer one;
            ASSERT_EQ(db.GetUserLayer(static_cast<int>(i), one), kWorvelOk);
            EXPECT_EQ(Fields(users[i]), Fields(one)) << i;
        }
        db.Close();
        // A refused call also empties the vector, so results from the earlier load cannot be
        // mistaken for current ones.
        EXPECT_EQ(db.GetLayers(layers), kWorvelNotLoaded);
        EXPECT_TRUE(layers.empty());
    }
}

TEST_F(WorvelTest, FilesThatAreNotJobDatabasesFailToLoad) {
    std::string good = Bytes(WriteBoard("good.wvl"));

    WriteBytes(Path("empty.wvl"), "");
    // The fixed seed produces the same noise on every run, so a failure can be repeated.
    std::mt19937 rng(5);
    std::string noise(4096, '\0');
    for (char& c : noise) c = static_cast<char>(rng());
    WriteBytes(Path("noise.wvl"), noise);
    WriteBytes(Path("text.wvl"), "Worvel job settings\r\nUNITS=mm\r\n");
    // An SQLite file header is 100 bytes long, so 60 bytes end inside it.
    WriteBytes(Path("header-only.wvl"), good.substr(0, 60));
    std::string scribbled = good;
    // The first 4096 bytes stay intact, so the file still passes as SQLite and the damage has to
    // be found further in.
    for (size_t i = 4096; i < scribbled.size(); ++i) scribbled[i] = static_cast<char>(rng());
    WriteBytes(Path("scribbled.wvl"), scribbled);
    MakeRaw(Path("foreign.wvl"),
            "CREATE TABLE contacts (name TEXT, phone TEXT); INSERT INTO contacts VALUES ('a', '1');");
    MakeRaw(Path("ours-no-tables.wvl"),
            "PRAGMA application_id = 1364678220; PRAGMA user_version = 1; CREATE TABLE design (id INTEGER);");
    MakeRaw(Path("wal.wvl"), "PRAGMA journal_mode = WAL; CREATE TABLE t (x);");
    qm::WorvelJobData newer = Board();
    // Just one above the version the writer knows, with otherwise ordinary content, so only the
    // version can be the reason for refusal.
    newer.schemaVersion = qm::kWorvelSchemaVersion + 1;
    WriteBoard("newer.wvl", newer);
    fs::create_directories(Path("dir.wvl"));
    // Opening a pipe for reading normally blocks until a writer appears, and none does here.
    ASSERT_EQ(::mkfifo(Path("pipe.wvl").c_str(), 0644), 0);
    fs::create_symlink("/dev/zero", Path("device.wvl"));

    struct Case {
        const char* file;
        int result;
    } cases[] = {
        {"missing.wvl", kWorvelCannotOpen},
        {"dir.wvl", kWorvelCannotOpen},
        {"pipe.wvl", kWorvelCannotOpen},    // opened without waiting for a writer
        {"device.wvl", kWorvelCannotOpen},  // read without end
        {"empty.wvl", kWorvelEmpty},
        {"noise.wvl", kWorvelNotDatabase},
        {"text.wvl", kWorvelNotDatabase},
        {"header-only.wvl", kWorvelNotDatabase},  // cut inside the file header
        {"scribbled.wvl", kWorvelDamaged},        // header intact, pages overwritten
        {"foreign.wvl", kWorvelForeign},          // SQLite, but another program's tables
        {"ours-no-tables.wvl", kWorvelDamaged},   // marked as ours, tables missing
        {"wal.wvl", kWorvelForeign},              // reading it would create files beside it
        {"newer.wvl", kWorvelNewerVersion},
    };
    // SIGALRM ends the process by default. The 60 seconds cover the whole table, not each case.
    alarm(60);  // an open that waits on the pipe ends the test here
    for (const Case& c : cases) {
        // Taken again for each case with a new reader, so a stray file is blamed on the case that
        // made it.
        std::set<std::string> listing = Listing();
        CWorvel db;
        ASSERT_EQ(db.OpenServer(), kWorvelOk);
        EXPECT_EQ(db.Load(Path(c.file)), c.result) << c.file << ": " << db.GetLastError();
        EXPECT_FALSE(db.IsLoaded()) << c.file;
        // The message has to name the file, whichever check refused it.
        EXPECT_NE(db.GetLastError().find(c.file), std::string::npos) << db.GetLastError();
        int units = 0;
        EXPECT_EQ(db.GetDesignUnits(units), kWorvelNotLoaded) << c.file;
        EXPECT_EQ(Listing(), listing) << c.file;
    }
    // Cancels the pending alarm, which would otherwise kill whatever test is running when it
    // expires.
    alarm(0);
}

// The host commits to the job database while a dialog opens: the load waits
// for the writer's lock, and names the lock when it outlasts the wait.
TEST_F(WorvelTest, LoadWaitsForAWriterAndNamesALockThatOutlastsTheWait) {
    const std::string p = WriteBoard("board.wvl");
    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open(p.c_str(), &writer), SQLITE_OK);
    // An exclusive transaction keeps other connections from reading this database until it
    // commits.
    ASSERT_EQ(sqlite3_exec(writer, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);

    CWorvel db;
    ASSERT_EQ(db.OpenServer(), kWorvelOk);
    // Short, so the failing load returns quickly; the lock is still held when the 100 ms run out.
    db.SetBusyTimeout(100);
    EXPECT_EQ(db.Load(p), kWorvelLocked);
    EXPECT_NE(db.GetLastError().find("locked"), std::string::npos) << db.GetLastError();
    EXPECT_NE(db.GetLastError().find(p), std::string::npos) << db.GetLastError();

    // The writer commits a little later: the default wait covers it.
    std::thread commit([writer] {
        // Longer than the 100 ms wait that just failed, so the next load succeeds only if it
        // really waits for the commit.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        sqlite3_exec(writer, "COMMIT", nullptr, nullptr, nullptr);
    });
    db.SetBusyTimeout(CWorvel::kDefaultBusyTimeoutMs);
    // Runs alongside the commit thread and reuses the reader whose last load failed, so a lock
    // error does not spoil it for later loads.
    EXPECT_EQ(db.Load(p), kWorvelOk) << db.GetLastError();
    // The thread must finish before writer is closed, and destroying a thread that was never
    // joined would terminate the program.
    commit.join();
    int units = 0;
    EXPECT_EQ(db.GetDesignUnits(units), kWorvelOk);
    EXPECT_EQ(units, 1);
    db.Close();
    sqlite3_close(writer);
}

// A job database cut short anywhere is refused at load, never read half.
TEST_F(WorvelTest, TruncatedFileFailsToLoadAtEveryCut) {
    std::string good = Bytes(WriteBoard("good.wvl"));
    ASSERT_GT(good.size(), 4096u);
    // Starts at 1 because an empty file has its own result code. Cuts go byte by byte up to 200,
    // which covers the header, then on to 709, 1218 and so forth. SQLite page sizes are powers of
    // two, so the odd step lands at varying offsets within pages.
    for (size_t cut = 1; cut < good.size(); cut += (cut < 200 ? 1 : 509)) {
        std::string p = Path("cut.wvl");
        WriteBytes(p, good.substr(0, cut));
        CWorvel db;
        db.OpenServer();
        int result = db.Load(p);
        // Which of the two codes comes back depends on where the cut falls; either one is a
        // refusal.
        EXPECT_TRUE(result == kWorvelNotDatabase || result == kWorvelDamaged)
            << "cut at " << cut << " gave " << result << ": " << db.GetLastError();
    }
}

TEST_F(WorvelTest, ServerMustBeOpenAndCanBeMadeToFail) {
    std::string p = WriteBoard("Worvel.wvl");
    CWorvel db;
    // Without OpenServer even a good file is refused, and with a code that points at the server,
    // not the file.
    EXPECT_EQ(db.Load(p), kWorvelServerNotOpen);

    // OpenServer returns the forced code unchanged until it is replaced or set to 0. The same
    // reader then opens normally, so earlier failures leave no mark on it.
    qm::SetWorvelServerFailure(kWorvelClassNotRegistered);
    EXPECT_EQ(db.OpenServer(), kWorvelClassNotRegistered);
    EXPECT_LT(kWorvelClassNotRegistered, 0);
    qm::SetWorvelServerFailure(kWorvelServerFailed);
    EXPECT_EQ(db.OpenServer(), kWorvelServerFailed);
    qm::SetWorvelServerFailure(0);
    EXPECT_EQ(db.OpenServer(), kWorvelOk);
    EXPECT_EQ(db.Load(p), kWorvelOk);

    // Loading another file replaces the first; a failed load leaves nothing open.
    EXPECT_EQ(db.Load(Path("missing.wvl")), kWorvelCannotOpen);
    EXPECT_FALSE(db.IsLoaded());
}

TEST_F(WorvelTest, WriterNeverReplacesOrLeavesHalfAFile) {
    std::string p = WriteBoard("Worvel.wvl");
    std::string before = Bytes(p);
    std::string error;
    // The second write has the same content, yet it is still refused: existence alone decides.
    EXPECT_EQ(qm::WriteWorvelDatabase(p, Board(), &error), kWorvelExists);
    EXPECT_NE(error.find(p), std::string::npos) << error;
    EXPECT_EQ(Bytes(p), before);

    // The writer does not create missing parent directories. The listing afterwards shows that
    // neither the directory nor a partial file was left.
    std::string nowhere = Path("no-such-dir/Worvel.wvl");
    EXPECT_EQ(qm::WriteWorvelDatabase(nowhere, Board(), &error), kWorvelWriteFailed);
    EXPECT_EQ(Listing(), (std::set<std::string>{"Worvel.wvl"}));
}

TEST_F(WorvelTest, JobDatabaseIsTheWorkCopyWhenThereIsOne) {
    std::string job = Path("board.pcb");
    // Starts as the opposite of what is expected, so the call has to write the flag itself.
    bool fromWorkCopy = true;
    // The Layout path comes back although nothing exists there yet, so a returned path is no
    // promise that the file exists. board.pcb is never created either; only its directory matters.
    EXPECT_EQ(qm::FindJobDatabase(job, fromWorkCopy), Path("Layout/Worvel.wvl"));
    EXPECT_FALSE(fromWorkCopy);

    fs::create_directories(Path("Work/Layout_Temp"));
    WriteBoard("Work/Layout_Temp/Worvel.wvl");
    EXPECT_EQ(qm::FindJobDatabase(job, fromWorkCopy), Path("Work/Layout_Temp/Worvel.wvl"));
    EXPECT_TRUE(fromWorkCopy);

    // A job path written with backslashes finds the same directory.
    std::string windowsStyle = dir_.string() + "\\board.pcb";
    EXPECT_EQ(qm::FindJobDatabase(windowsStyle, fromWorkCopy), Path("Work/Layout_Temp/Worvel.wvl"));
    EXPECT_TRUE(fromWorkCopy);
}

}  // namespace
