// quillmark-cli diff, run as a reviewer runs it on schemes made with new and
// convert and then edited.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "SchemeCliRunner.h"

namespace {

using qm::test::CliDir;
using qm::test::CliRun;
using qm::test::ReadAll;
using qm::test::WriteAll;

// `text` with the first `from` after `anchor` replaced by `to`.
std::string Edit(const std::string& text, const std::string& anchor, const std::string& from,
                 const std::string& to) {
    const size_t a = text.find(anchor);
    // A missing anchor gives npos here too, so one test below catches both misses. The search
    // starts at the anchor but does not end with its block: a `from` the block lacks would be
    // found in a later one, so callers give enough of the neighbouring lines to pin the place.
    const size_t f = a == std::string::npos ? a : text.find(from, a);
    if (f == std::string::npos) {
        // Edit returns a value, so the ASSERT macros, which return nothing, cannot be used in it.
        // The failure is recorded and the text goes back unchanged.
        ADD_FAILURE() << "no '" << from << "' after '" << anchor << "'";
        return text;
    }
    return text.substr(0, f) + to + text.substr(f + from.size());
}

// A 4-layer scheme in th with every analysis ticked and layers 1 and 4
// selected, whose Signal Trace-Trace Severe of layer 2 is 5.12345: in mm that
// value has one digit less before the rounding, so the mm copy is the case
// that needs the written-precision rule.
class DiffCommand : public ::testing::Test {
protected:
    // A failed ASSERT in SetUp keeps the test body from running, so no test compares against a
    // base that was not made.
    void SetUp() override {
        CliRun r = dir.Run({"new", "--layers", "4", "--units", "th", "--analyses", "all", "--select", "1,4",
                            "-o", dir.Path("new.dfm")});
        ASSERT_EQ(r.status, 0) << r.err;
        // The layer line is part of the search text because the other layers have a "...SEVERE 3"
        // of their own, and layer 1 comes first.
        base = Edit(ReadAll(dir.Path("new.dfm")), "\r\n.TRACE_TO_TRACE ", "\r\n..LAYER 2\r\n...SEVERE 3\r\n",
                    "\r\n..LAYER 2\r\n...SEVERE 5.12345\r\n");
        WriteAll(dir.Path("a.dfm"), base);
    }

    // a.dfm is the first file, so a reported "x -> y" reads from the unedited scheme to the edited
    // one. Options follow the two file names.
    CliRun Diff(const std::string& other, std::vector<std::string> extra = {}) {
        std::vector<std::string> args{"diff", dir.Path("a.dfm"), dir.Path(other)};
        args.insert(args.end(), extra.begin(), extra.end());
        return dir.Run(args);
    }

    CliDir dir;
    // The text of a.dfm as SetUp wrote it. Tests derive their variants from this string, so one
    // edit does not pile up on another.
    std::string base;
};

TEST_F(DiffCommand, TheSameSchemeInOtherUnitsIsNoChange) {
    CliRun r = dir.Run({"convert", dir.Path("a.dfm"), "--units", "mm", "-o", dir.Path("mm.dfm")});
    ASSERT_EQ(r.status, 0) << r.err;
    // 5.12345 th * 0.0254 is 0.13013563 mm, written with six digits as 0.130136. Taken back that
    // is 5.12346 th, so comparing the plain numbers would report a change that is nothing but
    // rounding.
    ASSERT_NE(ReadAll(dir.Path("mm.dfm")).find("\r\n...SEVERE 0.130136\r\n"), std::string::npos);
    // The result must not depend on the unit chosen for the comparison, so it is tried in the
    // units of either file and in two that neither uses.
    for (const char* units : {"th", "mm", "in", "um"}) {
        r = Diff("mm.dfm", {"--units", units});
        EXPECT_EQ(r.status, 0) << units << "\n" << r.out << r.err;
        EXPECT_NE(r.out.find("No differences"), std::string::npos) << r.out;
    }
    // Either order, the units of the first file by default.
    r = dir.Run({"diff", dir.Path("mm.dfm"), dir.Path("a.dfm")});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    // The mm file is now the first one, so mm is the default unit.
    EXPECT_NE(r.out.find("(lengths compared in mm)"), std::string::npos) << r.out;
}

TEST_F(DiffCommand, ListsEachDifferenceByWhatItIsAndWhere) {
    struct Case {
        const char* why;
        std::string b;
        const char* line;
    };
    // Each case changes one thing in the base and gives the line expected for it. The second is
    // the counterpart of the mm copy above: 5.12345 against 5.12346 is a real change when both
    // files are written in th. An emptied value stands in the file as -1 and is shown as "empty".
    const Case cases[] = {
        {"a value changed in one layer",
         Edit(base, "\r\n.TRACE_TO_PAD ", "\r\n..LAYER 3\r\n...SEVERE 3\r\n...MODERATE 4\r\n",
              "\r\n..LAYER 3\r\n...SEVERE 3\r\n...MODERATE 4.5\r\n"),
         "Signal, Proximity Trace-Pad, Moderate, layer 3: 4 -> 4.5"},
        {"the last written digit, both files in th", Edit(base, "\r\n.TRACE_TO_TRACE ", "5.12345", "5.12346"),
         "Signal, Proximity Trace-Trace, Severe, layer 2: 5.12345 -> 5.12346"},
        {"an analysis unticked", Edit(base, "\r\n.SIGNAL_PROXIMITY ", "YES", "NO"),
         "Analysis 1 Signal Proximity: YES -> NO"},
        {"a layer selected",
         Edit(base, "\r\n.LAYERS_TO_CHECK ", "..LAYER 4\r\n", "..LAYER 4\r\n..LAYER 2\r\n"),
         "Layer 2 to check: NO -> YES"},
        {"a hazard limit", Edit(base, "\r\n.E2E_HZD_LIMIT ", "10000", "250"),
         "Element to element hazard limit: 10000 -> 250"},
        {"the scheme name, which the reader itself does not use",
         Edit(base, "\r\n.SCHEME_NAME ", "(Final DFF)", "Fab B"),
         "Scheme name: \"(Final DFF)\" -> \"Fab B\""},
        {"a side rule", Edit(base, "\r\n.SOLDERMASK_TO_SOLDERMASK_BTM ", "..WARNING 5", "..WARNING 6"),
         "Soldermask, Proximity Soldermask-Soldermask, Warning, Bottom: 5 -> 6"},
        {"a value emptied",
         Edit(base, "\r\n.PAD_TO_PAD ", "\r\n..LAYER 1\r\n...SEVERE 3\r\n...MODERATE 4\r\n...WARNING 5\r\n",
              "\r\n..LAYER 1\r\n...SEVERE 3\r\n...MODERATE 4\r\n...WARNING -1\r\n"),
         "Signal, Proximity Pad-Pad, Warning, layer 1: 5 -> empty"},
        {"a parameter column", Edit(base, "\r\n.SLIVERS_PAD_ENTRY ", "...ANGLE 179", "...ANGLE 170"),
         "Signal, Pad Entry Sliver, Angle, layer 1: 179 -> 170"},
        {"a page option", Edit(base, "\r\n.PAD_THERMAL_SPOKES ", "..4_SPOKE 1", "..4_SPOKE 3"),
         "Plane, Thermal tie legs, 4 tie legs: 1 -> 3"},
        {"the long heading as it stands, lower-case pad included",
         Edit(base, "\r\n.SILKSCREEN_TO_NPTH_PAD_TOP ", "..WARNING 5", "..WARNING 7"),
         "Silkscreen, Proximity Silkscreen-NPTH pad, Warning, Top: 5 -> 7"},
    };
    for (const Case& c : cases) {
        WriteAll(dir.Path("b.dfm"), c.b);
        CliRun r = Diff("b.dfm");
        // Status 1 means that differences were found, which is not an error; hence the check below
        // that nothing went to standard error.
        EXPECT_EQ(r.status, 1) << c.why << "\n" << r.out << r.err;
        // The count follows straight after the expected line, so a second difference, or extra
        // text on the line, fails the case.
        EXPECT_NE(r.out.find(std::string("\n") + c.line + "\n1 difference(s).\n"), std::string::npos)
            << c.why << "\n"
            << r.out;
        EXPECT_EQ(r.err, "") << c.why;
    }
}

TEST_F(DiffCommand, JsonNamesEveryDifferenceForTools) {
    // The four edits are not in the order they are reported in: the analysis comes first in the
    // output, then the rules as the file has them, with the ratio before the soldermask rule.
    std::string b = Edit(base, "\r\n.TRACE_TO_TRACE ", "5.12345", "5.5");
    b = Edit(b, "\r\n.SMD_PAD_TO_MASK_ANNULAR_TOP ", "..SEVERE 3", "..SEVERE 2");
    b = Edit(b, "\r\n.TRACE_LENGTH_TO_WIDTH_RATIOS ", "...WARNING 5", "...WARNING 6");
    b = Edit(b, "\r\n.DRILL_PROXIMITY ", "YES", "NO");
    WriteAll(dir.Path("b.dfm"), b);
    CliRun r = Diff("b.dfm", {"--json", "--units", "mm"});
    ASSERT_EQ(r.status, 1) << r.out << r.err;
    // The whole of standard output is parsed, so a stray message printed among the JSON would make
    // this throw and fail the test.
    const nlohmann::json j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j["units"], "mm");
    EXPECT_EQ(j["layers"], 4);
    EXPECT_EQ(j["equal"], false);
    EXPECT_EQ(j["complete"], true);
    // Asserted because the elements are indexed below, and indexing a const array past its end is
    // undefined in this library.
    ASSERT_EQ(j["differences"].size(), 4u) << j.dump(2);

    const nlohmann::json& analysis = j["differences"][0];
    EXPECT_EQ(analysis["kind"], "analysis");
    EXPECT_EQ(analysis["keyword"], "DRILL_PROXIMITY");
    EXPECT_EQ(analysis["analysis"], 13);
    EXPECT_EQ(analysis["a"], true);
    EXPECT_EQ(analysis["b"], false);

    // Rules in file order, each value at the 6 digits a file would carry.
    const nlohmann::json& layer = j["differences"][1];
    EXPECT_EQ(layer["kind"], "rule");
    EXPECT_EQ(layer["keyword"], "TRACE_TO_TRACE");
    EXPECT_EQ(layer["page"], "Signal");
    EXPECT_EQ(layer["rule"], "Proximity Trace-Trace");
    EXPECT_EQ(layer["role"], "Severe");
    EXPECT_EQ(layer["layer"], 2);
    // A field that does not apply is left out here, whereas the export table carries it as null.
    EXPECT_FALSE(layer.contains("side"));
    EXPECT_EQ(layer["units"], "mm");
    // Exact comparison works because the value is rounded to six digits first; the unrounded
    // 0.13013563 would not be equal.
    EXPECT_EQ(layer["a"], 0.130136);
    // 5.5 th * 0.0254 = 0.1397 mm.
    EXPECT_EQ(layer["b"], 0.1397);

    const nlohmann::json& ratio = j["differences"][2];
    EXPECT_EQ(ratio["keyword"], "TRACE_LENGTH_TO_WIDTH_RATIOS");
    EXPECT_TRUE(ratio["units"].is_null());  // a ratio has no unit and is not converted
    EXPECT_EQ(ratio["a"], 5);
    EXPECT_EQ(ratio["b"], 6);

    const nlohmann::json& side = j["differences"][3];
    EXPECT_EQ(side["keyword"], "SMD_PAD_TO_MASK_ANNULAR_TOP");
    EXPECT_EQ(side["page"], "Soldermask");
    EXPECT_EQ(side["side"], "Top");
    EXPECT_FALSE(side.contains("layer"));
    // 3 th and 2 th in mm: 3 * 0.0254 = 0.0762 and 2 * 0.0254 = 0.0508.
    EXPECT_EQ(side["a"], 0.0762);
    EXPECT_EQ(side["b"], 0.0508);

    WriteAll(dir.Path("same.dfm"), base);
    r = Diff("same.dfm", {"--json"});
    EXPECT_EQ(r.status, 0) << r.err;
    const nlohmann::json same = nlohmann::json::parse(r.out);
    EXPECT_EQ(same["equal"], true);
    EXPECT_TRUE(same["differences"].empty());
}

// Scheme names and paths are bytes; JSON is UTF-8. Bytes that are not UTF-8
// come out as U+FFFD rather than end the program.
TEST_F(DiffCommand, JsonOfNamesThatAreNotUtf8) {
    // Byte C3 opens a two-byte UTF-8 sequence, but "(" cannot continue one. The edit replaces the
    // opening quote, so the old name stays on behind the new start.
    WriteAll(dir.Path("b.dfm"), Edit(base, ".SCHEME_NAME ", "\"", "\"Bad \xC3( "));
    // FF occurs nowhere in UTF-8. This one is in the file name, so the path in the report is
    // tested as well as the scheme name.
    const std::string odd = "b\xFF.dfm";
    WriteAll(dir.Path(odd), ReadAll(dir.Path("b.dfm")));
    CliRun r = Diff(odd, {"--json"});
    ASSERT_EQ(r.status, 1) << r.out << r.err;
    const nlohmann::json j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j["b"], dir.Path("b\uFFFD.dfm"));
    ASSERT_FALSE(j["differences"].empty());
    EXPECT_EQ(j["differences"][0]["keyword"], "SCHEME_NAME");
    // rfind from position 0 is a starts-with test. The one bad byte becomes one U+FFFD, and the
    // "(" after it must survive.
    EXPECT_EQ(j["differences"][0]["b"].get<std::string>().rfind("Bad \uFFFD( ", 0), 0u) << j.dump();

    r = dir.Run({"export", dir.Path(odd), "--format", "json"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(nlohmann::json::parse(r.out)["file"], dir.Path("b\uFFFD.dfm"));
}

TEST_F(DiffCommand, LayersOptionSetsTheJobBothAreReadInto) {
    // Layer 4 is the one to change: it exists in the 4-layer job that this run gets by default and
    // is outside the 2-layer job below.
    WriteAll(dir.Path("b.dfm"), Edit(base, "\r\n.HOLE_TO_HOLE ", "\r\n..LAYER 4\r\n...SEVERE 3\r\n",
                                     "\r\n..LAYER 4\r\n...SEVERE 2\r\n"));
    EXPECT_EQ(Diff("b.dfm").status, 1);
    // A 2-layer job has no layer 4: the reader ignores its values and its
    // selection, as the dialog would.
    CliRun r = Diff("b.dfm", {"--layers", "2"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
}

// Values that a file's six digits would print alike are shown with as many
// digits as tell them apart.
TEST_F(DiffCommand, ValuesThatDifferBeyondSixDigitsAreToldApart) {
    struct Case {
        const char* a;
        const char* b;
        const char* line;
    };
    // At six digits the first pair would both read 1.23457e+08 and the second pair both 5.12346.
    // The third pair already differs at six digits and has to stay that short.
    const Case cases[] = {
        {"123456789", "123456788", ": 123456789 -> 123456788"},
        {"5.1234567", "5.1234568", ": 5.1234567 -> 5.1234568"},
        {"5.12345", "5.12346", ": 5.12345 -> 5.12346"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // a.dfm is rewritten too, since both sides need a value other than the one SetUp put
        // there.
        WriteAll(dir.Path("a.dfm"),
                 Edit(base, "\r\n.TRACE_TO_TRACE ", "...SEVERE 5.12345", std::string("...SEVERE ") + c.a));
        WriteAll(dir.Path("b.dfm"),
                 Edit(base, "\r\n.TRACE_TO_TRACE ", "...SEVERE 5.12345", std::string("...SEVERE ") + c.b));
        CliRun r = Diff("b.dfm");
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.out.find(c.line), std::string::npos) << r.out;
    }
}

TEST_F(DiffCommand, ErrorsExitTwo) {
    WriteAll(dir.Path("old.dfm"), ".VERSION \"00.90\"\r\n.UNITS TH\r\n");
    // A misspelt value: the file is read apart from that line, but the
    // comparison cannot be trusted to be complete.
    WriteAll(dir.Path("typo.dfm"), Edit(Edit(base, "\r\n.INCLUDE_RULE_AREAS ", "NO", "MAYBE"),
                                        "\r\n.TRACE_TO_PAD ", "...SEVERE 3", "...SEVERE 2"));

    CliRun r = Diff("missing.dfm");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("Failed to open Quillmark File"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir.Path("(Final DFF).dfm")));

    r = Diff("old.dfm");
    // A refused version gives 2 here, where convert and export give 1: for diff, 1 already means
    // that the files differ.
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("Incorrect version."), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");

    r = Diff("typo.dfm");
    // The two files do differ, yet the status is 2 and not 1: an incomplete reading outweighs the
    // differences found. Those are still listed, as the Trace-Pad check below shows.
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("MAYBE"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("was read with errors"), std::string::npos) << r.err;
    // There is no job and no log here: the message says where the problems went.
    EXPECT_NE(r.err.find("The problems found were written to the standard error output."), std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("LogFiles"), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("Signal, Proximity Trace-Pad, Severe, layer 1: 3 -> 2"), std::string::npos) << r.out;

    r = Diff("typo.dfm", {"--json"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(nlohmann::json::parse(r.out)["complete"], false);

    // The scheme is compared with itself, so the status can come from nothing but the unknown
    // unit.
    r = Diff("a.dfm", {"--units", "cm"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("Unknown units 'cm'"), std::string::npos) << r.err;

    // Diff needs two files; with one it is a usage error.
    EXPECT_EQ(dir.Run({"diff", dir.Path("a.dfm")}).status, 2);
}

}  // namespace
