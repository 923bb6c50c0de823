// The job settings database "Worvel.wvl": the design units and the layer
// stack of a job. The file is an SQLite database that this class only ever
// reads: it is opened read-only, so the component creates and changes
// nothing beside it. Every operation returns kWorvelOk or a negative
// eWorvelResult; a damaged, empty, foreign or newer file is a failure of
// Load, never a crash.
//
// Use: OpenServer, Load, then the queries, then Close.
#pragma once

#include <string>
#include <vector>

#include "platform/jobdb/CWorvelLayer.h"
#include "platform/jobdb/CWorvelUserLayer.h"
#include "platform/jobdb/WorvelResult.h"

struct sqlite3;

class CWorvel {
public:
    CWorvel() = default;
    ~CWorvel();
    CWorvel(const CWorvel&) = delete;
    CWorvel& operator=(const CWorvel&) = delete;

    // Starts the database engine. kWorvelServerFailed when it cannot start.
    int OpenServer();

    // Opens `path` and checks that it is a job database this reader knows.
    // A file loaded before is closed first. Results: kWorvelServerNotOpen,
    // kWorvelCannotOpen, kWorvelEmpty, kWorvelNotDatabase, kWorvelDamaged,
    // kWorvelForeign, kWorvelNewerVersion, kWorvelReadFailed, kWorvelLocked.
    // Only a regular file is opened.
    int Load(const std::string& path);

    // How long a query waits for the lock of a program writing the file
    // before it fails with kWorvelLocked; applies to the next Load.
    static constexpr int kDefaultBusyTimeoutMs = 5000;
    void SetBusyTimeout(int milliseconds) { busyTimeoutMs_ = milliseconds; }

    // The design units: 0 inch, 1 millimetre, 2 micron, 3 thousandth of an
    // inch; another stored integer is returned as it is.
    int GetDesignUnits(int& units) const;

    // The conductive layers, walked by index 0 .. count-1 in stored order.
    int GetLayerCount(int& count) const;
    int GetLayer(int index, CWorvelLayer& layer) const;

    // The user layers, likewise.
    int GetUserLayerCount(int& count) const;
    int GetUserLayer(int index, CWorvelUserLayer& layer) const;

    // Every conductive (or user) layer in stored order, read in one walk: the
    // index operations above run a query each. `layers` is replaced; after a
    // failure it is empty.
    int GetLayers(std::vector<CWorvelLayer>& layers) const;
    int GetUserLayers(std::vector<CWorvelUserLayer>& layers) const;

    // Closes the loaded file and the server; harmless when nothing is open.
    void Close();

    bool IsLoaded() const { return db_ != nullptr; }

    // What went wrong in the last failed operation, with the file and the
    // engine's own words where there are any; for logs and the command line.
    const std::string& GetLastError() const { return lastError_; }

private:
    int Fail(int result, const std::string& detail = std::string()) const;
    int CountRows(const char* sql, int& count) const;
    template <typename Layer, typename MakeLayer>
    int ReadAllRows(const char* sql, std::vector<Layer>& layers, MakeLayer make) const;

    sqlite3* db_ = nullptr;
    bool serverOpen_ = false;
    std::string path_;
    int busyTimeoutMs_ = kDefaultBusyTimeoutMs;
    mutable std::string lastError_;
};

namespace qm {

// Makes every later OpenServer fail with `code` (0 ends that); returns the
// code it replaces. For tests of a caller's failure paths.
int SetWorvelServerFailure(int code);

}  // namespace qm
