// The layout of the job database file, shared by the reader and the writer.
#pragma once

#include <cstdint>

namespace qm {

// Stored as the SQLite application id, so a database of another program is
// told apart from a job database ("QWVL").
constexpr std::int32_t kWorvelApplicationId = 0x5157564C;

// Stored as the SQLite user version. Raise it when the tables change in a way
// an older reader cannot follow.
constexpr int kWorvelSchemaVersion = 1;

// `design` has exactly one row. `seq` keeps the layers in the order they were
// written; the layer numbers need not follow it.
constexpr const char* kWorvelCreateSql =
    "CREATE TABLE design (id INTEGER PRIMARY KEY CHECK (id = 1), units INTEGER);"
    "CREATE TABLE conductive_layer (seq INTEGER PRIMARY KEY, number INTEGER, type INTEGER, name TEXT);"
    "CREATE TABLE user_layer (seq INTEGER PRIMARY KEY, number INTEGER, name TEXT);";

}  // namespace qm
