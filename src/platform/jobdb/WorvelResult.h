// Results of the job settings database: 0 for success and negative codes for
// failure, as the outside libraries report it.
#pragma once

#include <string>

enum eWorvelResult : int {
    kWorvelOk = 0,
    kWorvelServerFailed = -1,   // the database engine could not be started
    kWorvelServerNotOpen = -2,  // Load before OpenServer
    kWorvelCannotOpen = -3,     // the file is missing or cannot be read
    kWorvelEmpty = -4,          // the file has no bytes at all
    kWorvelNotDatabase = -5,    // not an SQLite database (random bytes, another format)
    kWorvelDamaged = -6,        // an SQLite database that is cut short or corrupt
    kWorvelForeign = -7,        // an SQLite database of some other program
    kWorvelNewerVersion = -8,   // a job database of a newer schema than this reader knows
    kWorvelNotLoaded = -9,      // a query without a loaded file
    kWorvelNoValue = -10,       // the value is missing or not an integer in range
    kWorvelNoSuchLayer = -11,   // a layer index outside 0 .. count-1
    kWorvelReadFailed = -12,    // the engine failed while reading (I/O error, lock)
    kWorvelWriteFailed = -13,   // the writer could not create the file
    kWorvelExists = -14,        // the writer refuses to replace an existing file
    kWorvelLocked = -15,        // another program held its lock on the file beyond the busy timeout
};

// The code a server start reports when the database class is not registered.
// Ours never does; a test can make OpenServer report it
// (qm::SetWorvelServerFailure).
constexpr int kWorvelClassNotRegistered = static_cast<int>(0x80040154u);

namespace qm {

// A short text for a result code, from the string table.
std::string WorvelResultText(int result);

}  // namespace qm
