/*
 * Writes small scheme texts into a scratch job folder, reads them into a job that records its
 * callbacks, and checks what arrives in the tables, settings and pages. A reading is judged by
 * several traces together: its result, the reports on the job, the error log on disk, and whether
 * the controls were refreshed. Jobs are often preloaded with defaults or marked values first, so
 * that a cleared field, an untouched field and a freshly read field can be told apart. The last
 * test reads the run-parameters file, which fills a plain structure and has no job or log.
 */
#include "scheme/SchemeReader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "SchemeTestSupport.h"
#include "env/TempTree.h"
#include "scheme/SchemeJob.h"

namespace {

using qm::SchemeJob;
using qm::test::RecordingMessages;

// A job read through the dialog's interface, recording the calls the dialog
// would turn into control updates.
class RecordingJob : public SchemeJob {
public:
    // The base unit is fixed to nanometres, so a test varies just the layer count, the design
    // units and the product string. The product matters to the results: "-TELMO" makes the reader
    // pass over several blocks.
    RecordingJob(int layers, eDesignUnits units, const char* product = "")
        : SchemeJob(layers, units, kBaseUnitNanometer, product) {}
    void SetAnalysisTick(int analysis, bool ticked) override {
        // The sign carries the tick state, so one integer records both facts: unticking analysis
        // 10 stores -10, ticking it stores 10. This works because analysis numbers start at 1; a
        // zero would lose its sign.
        ticks.push_back(analysis * (ticked ? 1 : -1));
        SchemeJob::SetAnalysisTick(analysis, ticked);
    }
    // Counts the call without forwarding it, unlike the other overrides here, which record and
    // then run the base version so that the job really changes.
    void ShowSettings() override { ++shows; }
    void CollectGroups() override {
        ++collects;
        SchemeJob::CollectGroups();
    }
    int WriteScheme(const std::string& fileName, const std::string& schemeName,
                    SchemeLocation location) override {
        // Recorded before the base call, so an attempted write shows up even if it fails. The two
        // names are joined with a bar, as in "Fresh.dfm|Fresh".
        writes.push_back(fileName + "|" + schemeName);
        return SchemeJob::WriteScheme(fileName, schemeName, location);
    }
    // The texts of what the reading reported, in order.
    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (const qm::Status& status : reports) texts.push_back(status.Text());
        return texts;
    }
    std::vector<int> ticks;
    std::vector<std::string> writes;
    int shows = 0;
    int collects = 0;
};

// A scratch job folder with its scheme directory and log directory.
class SchemeReaderTest : public ::testing::Test {
protected:
    // The log directory is created but the log file is not, so a log found later was left by a
    // reading. The board file is just a name from which the log path is derived; nothing creates
    // it here.
    void SetUp() override {
        dirs_.local = tree_.MakeDir("job/Config");
        dirs_.user = tree_.MakeDir("user");
        tree_.MakeDir("job/LogFiles");
        log_ = qm::SchemeLogPath(tree_.Path("job/board.pcb"));
    }

    std::string SchemeFile(const std::string& name) const { return dirs_.local + "/" + name; }
    // Replaces an earlier file of the same name, and writes in binary mode so the CRLF line ends
    // reach the reader unchanged.
    void Put(const std::string& name, const std::string& text) const {
        qm::test::Spit(SchemeFile(name), text);
    }
    // The result is 1 when the file was taken whole and 0 otherwise. A 0 does not mean that
    // nothing was read: after a parse error the job still holds the good parts.
    int Read(const std::string& name, qm::ISchemeReadTarget& job) const {
        return qm::ReadSchemeFile(name, SchemeLocation::Local, dirs_, log_, job);
    }
    bool LogExists() const { return std::filesystem::exists(log_); }
    std::string Log() const { return qm::test::Slurp(log_); }

    static std::string File(const std::string& body, const char* units = "TH") {
        return std::string(".FILETYPE DRC_DFF_FILE\r\n.VERSION \"01.00\"\r\n.UNITS ") + units + "\r\n" + body;
    }

    qm::test::TempTree tree_;
    qm::SchemeDirectories dirs_;
    std::string log_;
};

TEST_F(SchemeReaderTest, AWrittenFileReadsBackWholeAndLeavesNoLog) {
    for (const char* product : {"", "-TELMO"}) {
        SCOPED_TRACE(product);
        // The text comes from a separate job, so a value can reach the second job only by way of
        // the file.
        SchemeJob written(4, kDesUnitMM, kBaseUnitNanometer, product);
        qm::test::FillDistinct(written);
        const std::string text = written.Text("Round", SchemeLocation::Local);
        Put("Round.dfm", text);

        RecordingMessages messages;
        RecordingJob read(4, kDesUnitMM, product);
        read.settings.schemeName = "Round";
        EXPECT_EQ(Read("Round.dfm", read), 1);
        EXPECT_TRUE(messages.texts.empty());
        EXPECT_TRUE(read.reports.empty());
        EXPECT_FALSE(LogExists());
        EXPECT_EQ(read.shows, 1);
        EXPECT_EQ(read.collects, 1);

        EXPECT_EQ(read.settings.proximityArea, ProximityArea::DrcWindows);
        EXPECT_TRUE(read.settings.includeRuleAreas);
        // A limit is held twice, as a number and as the text of its control, and the reading has
        // to fill both.
        EXPECT_EQ(read.settings.e2eHazardLimit, 1234);
        EXPECT_EQ(std::string(read.settings.e2eHazardLimitText), "1234");
        EXPECT_EQ(read.settings.sameNetHazardLimit, 5678);
        for (int i = 1; i <= 24; ++i) {
            EXPECT_EQ(read.settings.IsAnalysisTicked(i), written.settings.IsAnalysisTicked(i)) << i;
            // The remembered tick is a number beside the setting itself, and it must follow the
            // file too; otherwise the two copies would disagree after a reading.
            EXPECT_EQ(read.rememberedTick[i], written.settings.IsAnalysisTicked(i) ? 1 : 0) << i;
        }
        EXPECT_EQ(read.settings.layers, written.settings.layers);
        // The tie leg values are checked for products other than Telmo, since the reader skips
        // that block for Telmo. One check takes the shown text and the other the committed copy,
        // so both kinds of field are covered.
        if (!read.IsTelmo()) {
            EXPECT_EQ(read.pages.plane.twoLegText, "2");
            EXPECT_EQ(read.pages.plane.fourLegCommitted, "3");
        }
        EXPECT_EQ(read.pages.drill.holeWarning, 12.25);
        EXPECT_EQ(std::string(read.pages.drill.holeWarningText), "12.25");
        EXPECT_EQ(read.pages.signal.ignoreTeardrops, 1);

        // The same file again: tables, pages (tie legs included) and settings
        // carried whole.
        EXPECT_EQ(read.Text("Round", SchemeLocation::Local), text);
    }
}

TEST_F(SchemeReaderTest, LengthsAreConvertedFromTheFileUnitsRatiosAndAnglesAreNot) {
    Put("Mm.dfm",
        File(".TRACE_TO_TRACE YES\r\n..LAYER 1\r\n...SEVERE 0.0254\r\n...MODERATE -1\r\n...WARNING 2.54\r\n"
             ".TRACE_LENGTH_TO_WIDTH_RATIOS NO\r\n..LAYER 1\r\n...SEVERE 3\r\n...MODERATE 4\r\n...WARNING "
             "5\r\n"
             ".SLIVERS_PAD_ENTRY NO\r\n..IGNORE_TEARDROPS YES\r\n..LAYER 2\r\n...ANGLE 120\r\n"
             "...SEVERE 0.254\r\n...MODERATE 0.508\r\n...WARNING 0.762\r\n"
             ".SLIVERS_ACUTE_ANGLE NO\r\n..LAYER 1\r\n...CLEARANCE 0.0508\r\n...SEVERE 30\r\n"
             "...MODERATE 40\r\n...WARNING 50\r\n"
             ".SLIVERS_RATIO_BASED_MASK_BTM NO\r\n..RATIO 3.5\r\n..SEVERE 0.0762\r\n..MODERATE -1\r\n"
             "..WARNING -1\r\n"
             ".TEXT_STROKE_WIDTHS NO\r\n..MINIMUM 0.381\r\n..MAXIMUM 1.143\r\n"
             ".MINIMUM_HOLE_SIZE NO\r\n..SEVERE 0.254\r\n..MODERATE -1\r\n..WARNING 0.508\r\n",
             "MM"));
    RecordingMessages messages;
    RecordingJob job(2, kDesUnitTh);
    ASSERT_EQ(Read("Mm.dfm", job), 1);
    // Calls the library's own conversion, which allows an exact comparison with the stored value.
    // The literal check after it guards against both sides sharing one wrong factor: 0.0254 mm is
    // 1 thousandth, and 2.54 mm is 100.
    const auto th = [](double mm) {
        return ConvertDesignUnits(mm, kDesUnitMM, kDesUnitTh, kBaseUnitNanometer);
    };
    CRuleTable& s = job.tables.Signal();
    EXPECT_EQ(s.Current(1, 2), th(0.0254));
    EXPECT_DOUBLE_EQ(s.Current(1, 2), 1.0);
    // Without this exception, -1 mm would be converted to about -39.37 and no longer be recognised
    // as empty.
    EXPECT_EQ(s.Current(1, 3), kRuleEmpty);  // the empty mark in any unit
    EXPECT_DOUBLE_EQ(s.Current(1, 4), 100.0);
    // The value stays at 3 because a ratio has no unit; converted as a length it would be about
    // 118.
    EXPECT_EQ(s.Current(1, 16), 3);
    // In the pad entry block the angle is the extra value and the three severities are lengths:
    // 120 is kept, while 0.254 mm becomes 10. The acute angle block below is the other way round:
    // its clearance is converted (0.0508 mm to 2) and its severities stay degrees.
    EXPECT_EQ(s.Current(2, 19), 120);
    EXPECT_DOUBLE_EQ(s.Current(2, 20), 10.0);
    EXPECT_DOUBLE_EQ(s.Current(1, 27), 2.0);
    EXPECT_EQ(s.Current(1, 28), 30);
    CRuleTable& m = job.tables.Soldermask();
    // For the mask table the row is the board side, not a layer: row 1 is the top and row 2 the
    // bottom. The ratio is kept at 3.5 while the severity beside it is converted, 0.0762 mm to 3.
    EXPECT_EQ(m.Current(2, 44), 3.5);
    EXPECT_DOUBLE_EQ(m.Current(2, 45), 3.0);
    EXPECT_EQ(m.Current(2, 46), kRuleEmpty);
    EXPECT_EQ(m.Current(1, 45), kRuleEmpty);  // the top side was not in the file
    // Page values outside the rule tables go through the same conversion: 0.381 mm gives 15 and
    // 1.143 mm gives 45.
    EXPECT_DOUBLE_EQ(job.pages.signal.strokeMin, 15.0);
    EXPECT_DOUBLE_EQ(job.pages.signal.strokeMax, 45.0);
    EXPECT_DOUBLE_EQ(job.pages.drill.holeSevere, 10.0);
    EXPECT_EQ(job.pages.drill.holeModerate, kRuleEmpty);
    EXPECT_EQ(job.pages.signal.ignoreTeardrops, 1);
}

TEST_F(SchemeReaderTest, WhatTheFileDoesNotGive) {
    // No UNITS: thousandths. Values for layer 9 of a 4-layer job are passed
    // over without an error; limits out of range are stored as they are.
    Put("Thin.dfm",
        ".FILETYPE DRC_DFF_FILE\r\n.VERSION \"01.00\"\r\n.E2E_HZD_LIMIT 0\r\n"
        ".SAMENET_HZD_LIMIT 2000000.9\r\n.TRACE_TO_PAD YES\r\n..LAYER 9\r\n...SEVERE 1\r\n"
        "...MODERATE 2\r\n...WARNING 3\r\n..LAYER 2\r\n...SEVERE 7\r\n...MODERATE 8\r\n...WARNING 9\r\n");
    RecordingMessages messages;
    RecordingJob job(4, kDesUnitTh);
    // Filling the tables with defaults first gives the later emptiness checks their meaning: a
    // rule missing from the file must end up empty, not at its default.
    LoadDefaults(job.Tables(), false);
    job.settings.SelectLayer(3, true);
    job.pages.signal.strokeMin = 11;
    ASSERT_EQ(Read("Thin.dfm", job), 1);
    EXPECT_EQ(job.tables.Signal().Current(2, 5), 7);
    EXPECT_EQ(job.tables.Signal().Current(2, 7), 9);
    // Defaults are not kept: TRACE_TO_TRACE was not in the file.
    for (int layer = 1; layer <= 4; ++layer)
        for (int col = 2; col <= 4; ++col) EXPECT_EQ(job.tables.Signal().Current(layer, col), kRuleEmpty);
    EXPECT_EQ(job.tables.Drill().Current(1, 2), kRuleEmpty);
    EXPECT_EQ(job.settings.e2eHazardLimit, 0);
    // The fraction is cut off, not rounded: 2000000.9 becomes 2000000, and the text of the control
    // is made from the cut value.
    EXPECT_EQ(job.settings.sameNetHazardLimit, 2000000);
    EXPECT_EQ(std::string(job.settings.sameNetHazardLimitText), "2000000");
    // Settings, selection and page values the file does not mention stay.
    EXPECT_TRUE(job.settings.IsLayerSelected(3));
    EXPECT_EQ(job.pages.signal.strokeMin, 11);
    // The YES on a rule block such as TRACE_TO_PAD is not an analysis line, so it ticks nothing.
    EXPECT_TRUE(job.ticks.empty());

    Put("Layers.dfm", File(".LAYERS_TO_CHECK\r\n..LAYER 2\r\n..LAYER 7\r\n..LAYER 4\r\n"));
    ASSERT_EQ(Read("Layers.dfm", job), 1);
    // The list replaces the earlier selection instead of adding to it: layer 3, selected above, is
    // now off. Layer 7 does not exist in this 4-layer job and is passed over, which leaves layers
    // 2 and 4.
    EXPECT_EQ(job.settings.layers, (std::vector<bool>{false, true, false, true}));
}

struct StopCase {
    const char* why;
    std::string head;
    const char* logLine;
    int line;  // of the construct that stops the reading
};

TEST_F(SchemeReaderTest, VersionAndUnitFailuresStopTheReading) {
    // One rule block goes before the failing line and one after it. Finding the first in the table
    // and not the second shows where the reading stopped.
    const std::string after =
        ".TRACE_TO_PAD YES\r\n..LAYER 1\r\n...SEVERE 1\r\n...MODERATE 2\r\n...WARNING 3\r\n";
    const std::string before =
        ".TRACE_TO_TRACE YES\r\n..LAYER 1\r\n...SEVERE 4\r\n...MODERATE 5\r\n...WARNING 6\r\n";
    const StopCase cases[] = {
        {"short version", ".VERSION \"01.0\"\r\n", "Incorrect version.", 7},
        {"blank inside the quotes", ".VERSION \"01.00 \"\r\n", "Incorrect version.", 7},
        {"units without a value", ".VERSION \"01.00\"\r\n.UNITS\r\n",
         "Expected .UNITS to contain IN, MM, TH or UM.", 8},
        {"units not a unit", ".VERSION \"01.00\"\r\n.UNITS CM\r\n",
         "Expected .UNITS to contain IN, MM, TH or UM.", 8},
    };
    for (const StopCase& c : cases) {
        SCOPED_TRACE(c.why);
        Put("Stop.dfm",
            ".FILETYPE DRC_DFF_FILE\r\n" + before + c.head + after + ".INCLUDE_RULE_AREAS YES\r\n");
        RecordingMessages messages;
        RecordingJob job(2, kDesUnitTh);
        LoadDefaults(job.Tables(), false);
        EXPECT_EQ(Read("Stop.dfm", job), 0);
        EXPECT_TRUE(messages.texts.empty()) << "the reader shows no box itself";
        // A stop gives a single general report that points to the log; the exact reason is written
        // to the log alone.
        ASSERT_EQ(job.reports.size(), 1u);
        EXPECT_EQ(job.reports[0].Text(),
                  "Could not read all dialog settings from the previous run of Quillmark.  See "
                  "'LogFiles/Quillmark.txt' for more information.");
        EXPECT_EQ(job.reports[0].Path(), SchemeFile("Stop.dfm"));
        EXPECT_EQ(job.reports[0].Line(), c.line);
        EXPECT_NE(Log().find(c.logLine), std::string::npos) << Log();
        EXPECT_NE(Log().find("Quillmark Error Log"), std::string::npos);
        // Values read before the stop stay in the tables, so a failed reading leaves a mixture of
        // new and empty values. A caller must not take a result of 0 to mean an unchanged job.
        EXPECT_EQ(job.tables.Signal().Current(1, 2), 4);  // read before the failure
        EXPECT_EQ(job.tables.Signal().Current(1, 5), kRuleEmpty);
        EXPECT_EQ(job.tables.Drill().Current(1, 2), kRuleEmpty);  // cleared, not defaults
        EXPECT_FALSE(job.settings.includeRuleAreas);
        // This is where a stop differs from a parse error, after which the reading runs to its end
        // and refreshes the controls once.
        EXPECT_EQ(job.shows, 0);  // the controls are not refreshed
        EXPECT_EQ(job.collects, 0);
    }
}

TEST_F(SchemeReaderTest, AParseErrorCostsOneLineAndKeepsTheLog) {
    Put("Typo.dfm", File(".SIGNAL_PROXIMTY YES\r\n.SIGNAL_TRACE_WIDTHS YES\r\n"
                         ".SILKSCREEN_TO_NPTH_TOP YES\r\n..SEVERE 1\r\n..MODERATE 2\r\n"  // WARNING missing
                         ".SILKSCREEN_TO_NPTH_BTM YES\r\n..SEVERE 4\r\n..MODERATE 5\r\n..WARNING 6\r\n"));
    RecordingMessages messages;
    RecordingJob job(2, kDesUnitTh);
    EXPECT_EQ(Read("Typo.dfm", job), 0);
    // The misspelt keyword loses just its own line: the next line still ticks analysis 2, while
    // analysis 1 stays off.
    EXPECT_TRUE(job.settings.IsAnalysisTicked(2));
    EXPECT_FALSE(job.settings.IsAnalysisTicked(1));
    // A per-side block lacking one of its three severities is dropped whole, so even the SEVERE 1
    // that was given is not stored. The complete bottom block after it lands in row 2.
    EXPECT_EQ(job.tables.Silkscreen().Current(1, 5), kRuleEmpty);
    EXPECT_EQ(job.tables.Silkscreen().Current(2, 7), 6);
    EXPECT_EQ(job.shows, 1);
    EXPECT_EQ(job.collects, 1);
    ASSERT_EQ(job.reports.size(), 1u);
    EXPECT_NE(job.reports[0].Text().find("LogFiles/Quillmark.txt"), std::string::npos);
    EXPECT_EQ(job.reports[0].Path(), SchemeFile("Typo.dfm"));
    EXPECT_EQ(job.reports[0].Line(), 0) << "errors on several lines: the log has them";
    const std::string log = Log();
    EXPECT_NE(log.find("SIGNAL_PROXIMTY"), std::string::npos) << log;
    EXPECT_NE(log.find("WARNING"), std::string::npos) << log;
}

TEST_F(SchemeReaderTest, TieLegCountsTheListsDoNotOfferAreHeldAndLogged) {
    Put("Legs.dfm", File(".PAD_THERMAL_SPOKES YES\r\n..2_SPOKE 3\r\n..4_SPOKE 0\r\n"));
    RecordingMessages messages;
    RecordingJob job(1, kDesUnitTh, "-KORLAN");
    // The file is well formed, yet the result is 0, because replacing a value counts as not having
    // taken the file whole.
    EXPECT_EQ(Read("Legs.dfm", job), 0);
    // The two lists offer different counts. A 3 is too many for the two-leg list and becomes 2,
    // although the round trip shows the four-leg list accepting 3; a 0 becomes 1.
    EXPECT_EQ(job.pages.plane.twoLegText, "2");
    EXPECT_EQ(job.pages.plane.fourLegText, "1");
    ASSERT_EQ(job.reports.size(), 1u);  // the log is pointed to
    const std::string log = Log();
    EXPECT_NE(log.find("2_SPOKE 3 is not a choice of the page; 2 is used instead."), std::string::npos)
        << log;
    EXPECT_NE(log.find("4_SPOKE 0 is not a choice of the page; 1 is used instead."), std::string::npos)
        << log;
    // What is written again is a file the reader takes whole.
    const std::string text = job.Text("Legs", SchemeLocation::Local);
    EXPECT_NE(text.find("..2_SPOKE 2\r\n..4_SPOKE 1\r\n"), std::string::npos);
}

TEST_F(SchemeReaderTest, TelmoIgnoresTheBlocksItDoesNotHave) {
    Put("Full.dfm",
        File(".PLANE_PROXIMITY NO\r\n.TEXT_STROKE_WIDTHS YES\r\n..MINIMUM 9\r\n..MAXIMUM 19\r\n"
             ".PLANE_TO_PLANE YES\r\n..LAYER 1\r\n...SEVERE 1\r\n...MODERATE 2\r\n...WARNING 3\r\n"
             ".PAD_THERMAL_SPOKES YES\r\n..2_SPOKE 2\r\n..4_SPOKE 4\r\n"
             ".PTH_REGISTRATION YES\r\n..LAYER 1\r\n...SEVERE 1\r\n...MODERATE 2\r\n...WARNING 3\r\n"
             ".NPTH_REGISTRATION YES\r\n..LAYER 1\r\n...SEVERE 1\r\n...MODERATE 2\r\n...WARNING 3\r\n"
             ".HOLE_TO_HOLE YES\r\n..LAYER 1\r\n...SEVERE 1\r\n...MODERATE 2\r\n...WARNING 3\r\n"));
    RecordingMessages messages;
    RecordingJob telmo(1, kDesUnitTh, "-TELMO");
    ASSERT_EQ(Read("Full.dfm", telmo), 1);
    // These are the values of a job that nothing was read into, which shows the stroke width and
    // tie leg blocks were skipped without an error.
    EXPECT_EQ(telmo.pages.signal.strokeMin, -1.0);
    EXPECT_EQ(telmo.pages.plane.twoLegText, "1");
    EXPECT_EQ(telmo.tables.Drill().Current(1, 26), kRuleEmpty);
    EXPECT_EQ(telmo.tables.Drill().Current(1, 29), kRuleEmpty);
    // The hole-to-hole block follows the skipped ones in the file, so finding its value shows that
    // skipping a block does not disturb the blocks after it.
    EXPECT_EQ(telmo.tables.Drill().Current(1, 2), 1);
    EXPECT_EQ(telmo.ticks, std::vector<int>{-10});  // analysis lines apply for every product

    // The same file read for another product fills what Telmo passed over. This proves the blocks
    // are valid, so the product alone made the difference above.
    RecordingJob full(1, kDesUnitTh, "-KORLAN");
    ASSERT_EQ(Read("Full.dfm", full), 1);
    EXPECT_EQ(full.pages.signal.strokeMin, 9);
    EXPECT_EQ(full.pages.plane.fourLegText, "4");
    EXPECT_EQ(full.tables.Plane()->Current(1, 4), 3);
    EXPECT_EQ(full.tables.Drill().Current(1, 31), 3);
}

TEST_F(SchemeReaderTest, AMissingFileIsRecreatedFromTheDefaults) {
    RecordingMessages messages;
    RecordingJob job(2, kDesUnitMM);
    // The job writes the new file itself, so it needs the same directories that the reader
    // searches; the second reading below depends on this.
    job.directories = dirs_;
    job.settings.schemeName = "Fresh";
    job.settings.includeRuleAreas = true;
    // The result is still 0 even though a usable file exists afterwards: it tells about the
    // reading, not about the recreation.
    EXPECT_EQ(Read("Fresh.dfm", job), 0);
    ASSERT_EQ(job.reports.size(), 1u);
    EXPECT_EQ(job.reports[0].Text(),
              "Failed to open Quillmark File '" + SchemeFile("Fresh.dfm") + "' for reading.");
    EXPECT_EQ(job.reports[0].SystemError(), ENOENT);
    EXPECT_NE(Log().find(job.reports[0].Text()), std::string::npos);  // the log stays
    EXPECT_EQ(job.writes, std::vector<std::string>{"Fresh.dfm|Fresh"});
    // The default is 3 thousandths, which in this millimetre job is 3 times 0.0254, or 0.0762.
    EXPECT_DOUBLE_EQ(job.tables.Signal().Current(2, 2), 0.0762);
    // Recreating the file resets the rule tables but not the settings. The flag set before the
    // reading survives and goes into the new file, where the second job finds it.
    EXPECT_TRUE(job.settings.includeRuleAreas);

    RecordingJob again(2, kDesUnitMM);
    EXPECT_EQ(Read("Fresh.dfm", again), 1);
    // The log of the failed first reading was still there, so a reading that succeeds must remove
    // an old log, not merely avoid writing one.
    EXPECT_FALSE(LogExists());
    EXPECT_DOUBLE_EQ(again.tables.Signal().Current(2, 2), 0.0762);
    EXPECT_TRUE(again.settings.includeRuleAreas);
}

// A file that cannot be read is reported by its path and why, changes
// nothing and is never written over: a folder, a named pipe (read without
// waiting for a writer), and a text an editor saved in a wide encoding, whose
// 0xFF the scanner would take for the end of an empty file.
TEST_F(SchemeReaderTest, AFileTheParserCannotOpenChangesNothing) {
    std::filesystem::create_directories(SchemeFile("Dir.dfm"));
    // Nobody opens the pipe for writing, so an ordinary blocking open for reading would wait
    // forever.
    ASSERT_EQ(::mkfifo(SchemeFile("Pipe.dfm").c_str(), 0644), 0);
    std::string wide = "\xFF\xFE";
    // Each character is followed by a zero byte, giving UTF-16 LE after the FF FE mark: a dot
    // becomes 2E 00. The braced list is needed because a string literal would end at the zero and
    // append one byte.
    for (char c : File("")) wide += {c, '\0'};
    qm::test::Spit(SchemeFile("Wide.dfm"), wide);
    const std::string notRegular =
        "' is not a regular file (a named pipe, a device or a folder) and cannot be read.";
    struct Case {
        const char* file;
        std::string message;
    };
    const Case cases[] = {
        {"Dir.dfm", "Quillmark File '" + SchemeFile("Dir.dfm") + notRegular},
        {"Pipe.dfm", "Quillmark File '" + SchemeFile("Pipe.dfm") + notRegular},
        {"Wide.dfm", "Quillmark File '" + SchemeFile("Wide.dfm") +
                         "' is saved as UTF-16 LE text and cannot be read.  Save it again as 8-bit text."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        RecordingMessages messages;
        RecordingJob job(1, kDesUnitTh);
        LoadDefaults(job.Tables(), false);
        // When the time runs out, the signal ends the whole test program, not just this case. The
        // matching call with 0 cancels it so that later tests are not cut short.
        alarm(60);  // a reader waiting on the pipe ends the test here
        EXPECT_EQ(qm::ReadSchemeFileDetailed(c.file, SchemeLocation::Local, dirs_, log_, job),
                  qm::eSchemeReadResult::ParserOpenFailed);
        alarm(0);
        ASSERT_EQ(job.Texts(), std::vector<std::string>{c.message});
        EXPECT_EQ(job.reports[0].Path(), SchemeFile(c.file));
        EXPECT_TRUE(messages.texts.empty());
        // The defaults are still in place, so the file is examined before the tables are cleared.
        // A wrong version is found later, when they are already empty.
        EXPECT_EQ(job.tables.Signal().Current(1, 2), 3);
        // A missing file is recreated, but one that exists and cannot be read must not be, since
        // writing would destroy the user's data.
        EXPECT_TRUE(job.writes.empty());
        EXPECT_NE(Log().find(c.message), std::string::npos);
    }
    EXPECT_EQ(qm::test::Slurp(SchemeFile("Wide.dfm")), wide);
}

TEST_F(SchemeReaderTest, PathsOfTheLocations) {
    const std::string own = dirs_.user + "/Own.dfm";
    qm::test::Spit(own, File(""));
    // For the user location, a full path to an existing file is taken as it is, while a bare name
    // is looked up in the user directory.
    EXPECT_EQ(qm::SchemeReadPath(own, SchemeLocation::User, dirs_), own);
    EXPECT_EQ(qm::SchemeReadPath("Own.dfm", SchemeLocation::User, dirs_), own);
    // The local location puts its directory in front even of a full path, so callers have to pass
    // names relative to it.
    EXPECT_EQ(qm::SchemeReadPath(own, SchemeLocation::Local, dirs_), dirs_.local + "/" + own);
    // Backslashes become slashes, and the board file name is replaced by the log directory and log
    // name.
    EXPECT_EQ(qm::SchemeLogPath("C:\\jobs\\board\\board.pcb"), "C:/jobs/board/LogFiles/Quillmark.txt");

    // Without a log the reading goes on; a job folder without LogFiles gets one.
    RecordingMessages messages;
    RecordingJob job(1, kDesUnitTh);
    // An empty log path means reading without a log, which does not lower the result.
    EXPECT_EQ(qm::ReadSchemeFile(own, SchemeLocation::User, dirs_, "", job), 1);
    std::filesystem::remove_all(tree_.Path("job/LogFiles"));
    Put("Bad.dfm", File(".NOT_A_KEYWORD\r\n"));
    EXPECT_EQ(Read("Bad.dfm", job), 0);
    EXPECT_TRUE(LogExists());
}

// What the reading has to tell goes to the target as it meets it, with the
// file and the line: a hole size the Drill page cannot show, then the
// pointer to the log. A file's DRC-window setting cannot select DRC windows
// the design does not have.
TEST_F(SchemeReaderTest, ReportsGoToTheTargetInOrderWithFileAndLine) {
    Put("Holes.dfm", File(".USE_DRC_WINDOWS YES\r\n"
                          ".MINIMUM_HOLE_SIZE YES\r\n..SEVERE 1e12\r\n..MODERATE 2\r\n..WARNING 3\r\n"
                          ".NOT_A_KEYWORD\r\n"));
    RecordingMessages messages;
    RecordingJob job(1, kDesUnitTh);
    // With DRC windows turned off in the design, the YES in the file has to fall back to the
    // entire design.
    job.settings.SetDrcWindowsEnabled(false);
    EXPECT_EQ(Read("Holes.dfm", job), 0);
    ASSERT_EQ(job.reports.size(), 2u);
    EXPECT_EQ(job.reports[0].MessageId(), 171u) << "the Drill page's invalid-value message";
    EXPECT_EQ(job.reports[0].Path(), SchemeFile("Holes.dfm"));
    EXPECT_EQ(job.reports[0].Line(), 6);
    EXPECT_EQ(job.reports[1].MessageId(), static_cast<unsigned>(kStrSchemeReadFailed));
    EXPECT_EQ(job.pages.drill.holeSevere, 1e12) << "the value is kept";
    EXPECT_EQ(std::string(job.pages.drill.holeModerateText), "2");
    EXPECT_EQ(job.settings.proximityArea, ProximityArea::EntireDesign);
    EXPECT_TRUE(messages.texts.empty());
}

// The run-parameters file through the reader: the scheme of the last run
// and the run settings, aliases applied; a file with an error still gives
// what it holds, and one that is missing or no regular file gives nothing.
TEST_F(SchemeReaderTest, RunParametersGiveTheLastSchemeAndTheRunSettings) {
    Put("DrcDffParameters.dat",
        ".FILETYPE DRC_DFF_FILE\r\n.VERSION \"02.00\"\r\n"
        ".ALIAS (\"LIMIT\", \".E2E_HZD_LIMIT\")\r\n.SCHEME_NAME \"Board A\"\r\n"
        ".SCHEME_LOCATION USER\r\n.USE_DRC_WINDOWS YES\r\n.LIMIT 123.9\r\n"
        ".SAMENET_HZD_LIMIT -4.5\r\n.SIGNAL_PROXIMITY YES\r\n");
    RecordingMessages messages;
    qm::RunParameters read;
    EXPECT_TRUE(qm::ReadRunParametersFile(SchemeFile("DrcDffParameters.dat"), read));
    EXPECT_EQ(read.schemeName, "Board A");
    EXPECT_EQ(read.schemeLocation, SchemeLocation::User);
    EXPECT_EQ(read.version, "02.00") << "not checked: the name is what counts";
    EXPECT_EQ(read.proximityArea, ProximityArea::DrcWindows);
    EXPECT_EQ(read.includeRuleAreas, std::nullopt) << "not in the file";
    // The limit arrives through the alias and loses its fraction. Cutting goes toward zero, so
    // 123.9 gives 123 and -4.5 gives -4, not -5. A negative limit is passed on without a range
    // check.
    EXPECT_EQ(read.e2eHazardLimit, 123);
    EXPECT_EQ(read.sameNetHazardLimit, -4);

    Put("Bad.dat", ".SCHEME_NAME \"Board B\"\r\n.INCLUDE_RULE_AREAS NO\r\n.NO_SUCH_KEYWORD 1\r\n");
    // The same structure is reused on purpose, so leftovers from the first file would show. This
    // file has no type or version line, and its good lines are kept although the unknown keyword
    // makes the result false.
    EXPECT_FALSE(qm::ReadRunParametersFile(SchemeFile("Bad.dat"), read));
    EXPECT_EQ(read.schemeName, "Board B");
    EXPECT_EQ(read.includeRuleAreas, false);
    EXPECT_EQ(read.e2eHazardLimit, std::nullopt) << "emptied before the reading";

    ASSERT_EQ(::mkfifo(SchemeFile("Pipe.dat").c_str(), 0644), 0);
    for (const char* file : {"Missing.dat", "Pipe.dat"}) {
        SCOPED_TRACE(file);
        alarm(60);  // a reader waiting on the pipe ends the test here
        EXPECT_FALSE(qm::ReadRunParametersFile(SchemeFile(file), read));
        alarm(0);
        // A reading that fails to open its file still empties the structure first, so the name
        // from the previous file cannot be mistaken for a current one.
        EXPECT_EQ(read.schemeName, "");
        EXPECT_EQ(read.schemeLocation, SchemeLocation::Local);
    }
    EXPECT_TRUE(messages.texts.empty());
    EXPECT_FALSE(LogExists()) << "the job's error log is the scheme reading's";
}

}  // namespace
