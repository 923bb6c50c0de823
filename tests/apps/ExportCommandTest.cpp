// quillmark-cli export: a scheme's rules as a CSV or JSON table.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "CsvWriter.h"
#include "SchemeCliRunner.h"

namespace {

using qm::test::CliDir;
using qm::test::CliRun;
using qm::test::ReadAll;
using qm::test::WriteAll;

// The tests export schemes as CSV or JSON and check the table in two steps: first the number of
// rows against ExpectedRows, which shows a row that is missing or doubled, then single rows in
// full. Lines cuts CSV text at CR LF and records a failure if text is left after the last one, so
// a record without its line end does not go unnoticed. The last test calls the CSV writer
// directly, without running the program.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    // `start` moves past each CR LF, so for "a\r\nb\r\n" it ends at 6, the size of the text. A
    // lone line feed does not split.
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    EXPECT_EQ(start, text.size()) << "text after the last CR LF";
    return lines;
}

// Every rule cell once per layer or side, and the eight page option values:
// Signal 38, Plane 3 and Drill 30 columns per layer; Soldermask 46,
// Silkscreen 32 and Solderpaste 6 per side.
size_t ExpectedRows(int layers) {
    // For 3 layers: 71 * 3 + 84 * 2 + 8 = 389 rows. The header line of a CSV file is not counted,
    // so callers add 1 for it.
    return static_cast<size_t>((38 + 3 + 30) * layers + (46 + 32 + 6) * 2 + 8);
}

TEST(ExportCommand, CsvHasOneRowPerPageRuleRoleAndLayerOrSide) {
    CliDir dir;
    CliRun r = dir.Run({"new", "--layers", "3", "--units", "mm", "-o", dir.Path("a.dfm")});
    ASSERT_EQ(r.status, 0) << r.err;
    r = dir.Run({"export", dir.Path("a.dfm"), "--format", "csv", "-o", dir.Path("a.csv")});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> lines = Lines(ReadAll(dir.Path("a.csv")));
    ASSERT_EQ(lines.size(), ExpectedRows(3) + 1);
    EXPECT_EQ(lines[0], "page,rule,role,layer,side,keyword,value,units");
    // In the order a scheme file carries the blocks, layer by layer.
    EXPECT_EQ(lines[1], "Signal,Proximity Trace-Trace,Severe,1,,TRACE_TO_TRACE,0.0762,mm");
    // A rule with three roles takes three rows per layer: rows 1 to 3 are layer 1, and row 4
    // starts layer 2.
    EXPECT_EQ(lines[4], "Signal,Proximity Trace-Trace,Severe,2,,TRACE_TO_TRACE,0.0762,mm");
    // Compares whole lines, so the empty fields and the trailing comma of a value without units
    // are checked too.
    auto has = [&](const std::string& row) {
        return std::find(lines.begin(), lines.end(), row) != lines.end();
    };
    EXPECT_TRUE(has("Signal,Trace Length-Width Ratio,Warning,3,,TRACE_LENGTH_TO_WIDTH_RATIOS,5,"));
    EXPECT_TRUE(has("Signal,Pad Entry Sliver,Angle,1,,SLIVERS_PAD_ENTRY,179,"));
    EXPECT_TRUE(has("Signal,Ignore teardrops,,,,IGNORE_TEARDROPS,0,"));
    EXPECT_TRUE(has("Drill,Registration PTH,Maximum,2,,PTH_REGISTRATION,0.127,mm"));
    EXPECT_TRUE(has("Soldermask,Sliver Ratio Based Mask,Ratio,,Bottom,SLIVERS_RATIO_BASED_MASK_BTM,3,"));
    EXPECT_TRUE(has("Silkscreen,Sizes,Maximum,,Top,SILKSCREEN_LINE_WIDTHS_TOP,0.1016,mm"));
    EXPECT_TRUE(has("Plane,Thermal tie legs,2 tie legs,,,PAD_THERMAL_SPOKES,1,"));
    // A new job has no minimum hole size: empty fields, not -1.
    EXPECT_TRUE(has("Drill,Minimum Hole Size,Severe,,,MINIMUM_HOLE_SIZE,,mm"));

    // Into other units and fewer layers.
    r = dir.Run({"export", dir.Path("a.dfm"), "--format", "csv", "--units", "th", "--layers", "1"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> th = Lines(r.out);
    ASSERT_EQ(th.size(), ExpectedRows(1) + 1);
    // The same cell as above in the other unit: 0.0762 / 0.0254 = 3.
    EXPECT_EQ(th[1], "Signal,Proximity Trace-Trace,Severe,1,,TRACE_TO_TRACE,3,th");
}

TEST(ExportCommand, JsonHoldsTheSameTableWithTypedValues) {
    CliDir dir;
    CliRun r = dir.Run({"new", "--layers", "2", "--units", "th", "-o", dir.Path("a.dfm")});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string text = ReadAll(dir.Path("a.dfm"));
    const size_t at = text.find("\r\n.SOLDERMASK_TO_CONDUCTIVE_TOP ");
    ASSERT_NE(at, std::string::npos);
    // 12 is the length of "..MODERATE 4". Searching from `at` keeps the edit from hitting an
    // earlier block; if the text were not found, replace would throw and the test would fail. -1
    // is how a scheme file writes an emptied value.
    text.replace(text.find("..MODERATE 4", at), 12, "..MODERATE -1");
    WriteAll(dir.Path("a.dfm"), text);

    r = dir.Run({"export", dir.Path("a.dfm"), "--format", "json", "--units", "mm"});
    ASSERT_EQ(r.status, 0) << r.err;
    const nlohmann::json j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j["units"], "mm");
    EXPECT_EQ(j["layers"], 2);
    const nlohmann::json& rows = j["rules"];
    ASSERT_EQ(rows.size(), ExpectedRows(2));
    // Object equality ignores the order of members but not their number, so a missing or
    // additional member fails. The side has to be present as null.
    EXPECT_EQ(rows[0], nlohmann::json::parse(R"({"page": "Signal", "rule": "Proximity Trace-Trace",
        "role": "Severe", "layer": 1, "side": null, "keyword": "TRACE_TO_TRACE", "value": 0.0762,
        "units": "mm"})"));
    // The loop skips rows that do not match, so without this flag a table lacking the row would
    // pass with nothing checked.
    bool sawEmptied = false;
    for (const nlohmann::json& row : rows) {
        if (row["keyword"] != "SOLDERMASK_TO_CONDUCTIVE_TOP" || row["role"] != "Moderate") continue;
        sawEmptied = true;
        EXPECT_TRUE(row["value"].is_null()) << row.dump();
        EXPECT_EQ(row["side"], "Top");
        EXPECT_TRUE(row["layer"].is_null());
    }
    EXPECT_TRUE(sawEmptied);
}

TEST(ExportCommand, ProblemsAndErrors) {
    CliDir dir;
    const std::string head = ".FILETYPE DRC_DFF_FILE\r\n.VERSION \"01.00\"\r\n.UNITS TH\r\n";
    // A bad line costs that line: the table is written, exit 1.
    WriteAll(dir.Path("typo.dfm"),
             head + ".TRACE_TO_TRACE NO\r\n..LAYER 1\r\n...SEVERE 2\r\n...MODERATE x\r\n...WARNING 4\r\n");
    CliRun r = dir.Run({"export", dir.Path("typo.dfm"), "--format", "csv", "-o", dir.Path("typo.csv")});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Could not read all dialog settings"), std::string::npos) << r.err;
    const std::vector<std::string> lines = Lines(ReadAll(dir.Path("typo.csv")));
    // The file has one block with one layer, but the table still holds a row for each rule of a
    // 1-layer job.
    ASSERT_EQ(lines.size(), ExpectedRows(1) + 1);
    EXPECT_EQ(lines[1], "Signal,Proximity Trace-Trace,Severe,1,,TRACE_TO_TRACE,2,th");

    // A file the reader refuses: nothing written.
    WriteAll(dir.Path("old.dfm"), ".VERSION \"00.90\"\r\n");
    r = dir.Run({"export", dir.Path("old.dfm"), "--format", "csv", "-o", dir.Path("old.csv")});
    // Refused by the reader gives 1, as for a bad line; the missing output file is what tells the
    // two apart. A file that cannot be opened gives 2.
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(std::filesystem::exists(dir.Path("old.csv")));

    r = dir.Run({"export", dir.Path("missing.dfm"), "--format", "json", "-o", dir.Path("m.json")});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("Failed to open Quillmark File"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir.Path("m.json")));
    EXPECT_FALSE(std::filesystem::exists(dir.Path("(Final DFF).dfm")));

    // An unknown format, no format and an unknown unit. The reading problems of typo.dfm alone
    // would give 1, so the 2 comes from the arguments.
    EXPECT_EQ(dir.Run({"export", dir.Path("typo.dfm"), "--format", "xlsx"}).status, 2);
    EXPECT_EQ(dir.Run({"export", dir.Path("typo.dfm")}).status, 2);
    EXPECT_EQ(dir.Run({"export", dir.Path("typo.dfm"), "--format", "csv", "--units", "cm"}).status, 2);
}

TEST(CsvWriter, QuotesFieldsAsRfc4180Asks) {
    struct Case {
        const char* field;
        const char* written;
    };
    // An empty field is written as nothing, without quotes. A lone carriage return calls for
    // quotes just as a line feed does.
    const Case cases[] = {
        {"plain", "plain"},
        {"", ""},
        {"a,b", "\"a,b\""},                    // separator
        {"say \"hi\"", "\"say \"\"hi\"\"\""},  // quotes doubled
        {"two\nlines", "\"two\nlines\""},      // a line break stays inside the quotes
        {"cr\r", "\"cr\r\""},
    };
    for (const Case& c : cases) {
        std::string out;
        qmcli::AppendCsvField(out, c.field);
        EXPECT_EQ(out, c.written) << c.field;
    }
    std::string record;
    qmcli::AppendCsvRecord(record, {"x", "y,z", ""});
    // The last field is empty, so the record ends with its separator and then CR LF; dropping that
    // comma would lose a column.
    EXPECT_EQ(record, "x,\"y,z\",\r\n");
}

}  // namespace
