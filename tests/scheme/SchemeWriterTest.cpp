/*
 * Checks the scheme text that a SchemeJob produces and the way it reaches the disk. The layout
 * tests set tables, page options and settings on a job, then search the string from Text() for
 * exact CR LF delimited lines. The disk tests pass the job's Source() to WriteSchemeFile inside a
 * temporary directory and compare the file with Text(), its permissions and the directory listing.
 * Failures are forced either by a FailingOps handed to the call or installed process-wide, or by
 * real file system obstacles; a failed write returns 0, and the reason is read from a Status.
 */
#include "scheme/FailingOps.h"
#include "scheme/SchemeWriter.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <string>

#include "SchemeTestSupport.h"
#include "env/TempTree.h"
#include "keyword/Qxt.h"
#include "scheme/SchemeJob.h"
#include "scheme/SchemeTables.h"

namespace {

using qm::SchemeJob;
using qm::test::RecordingMessages;

// Lines of the text between CR LF ends; a bare LF anywhere fails the test.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find("\r\n", start);
        EXPECT_NE(end, std::string::npos) << "text does not end in CR LF";
        // The failed expectation above does not end the loop. Going on would set start to npos +
        // 2, which wraps to 1, and the same text would be scanned for ever.
        if (end == std::string::npos) break;
        lines.push_back(text.substr(start, end - start));
        EXPECT_EQ(lines.back().find('\n'), std::string::npos) << lines.back();
        start = end + 2;
    }
    return lines;
}

// Asks for CR LF on both sides, so a keyword that is only part of a longer line does not match,
// and neither does the very first line of the text. The argument may hold several lines joined by
// CR LF, which also checks that they are adjacent.
bool HasLine(const std::string& text, const std::string& line) {
    return text.find("\r\n" + line + "\r\n") != std::string::npos;
}

// The block that starts with `first` up to the next empty line.
std::string Block(const std::string& text, const std::string& first) {
    const size_t at = text.find("\r\n" + first + "\r\n");
    if (at == std::string::npos) return std::string();
    // The search starts at the first line itself, and the length end - at takes in the CR LF of
    // the block's last line but not the empty line. For "\r\n.A\r\n\r\n", at is 0 and end is 4, so
    // the result is the 4 characters ".A\r\n". Without an empty line the rest of the text is
    // returned; an unknown first line gives an empty string.
    const size_t end = text.find("\r\n\r\n", at + 2);
    return text.substr(at + 2, end - at);
}

// The defaults are loaded according to the product switch the job was built with. Tests that need
// to see only their own values build a SchemeJob directly and skip this step.
SchemeJob NewJob(int layers, eDesignUnits units = kDesUnitTh, const char* product = "") {
    SchemeJob job(layers, units, kBaseUnitNanometer, product);
    LoadDefaults(job.Tables(), job.IsTelmo());
    return job;
}

TEST(SchemeWriter, NewJobFileIsTheGoldenFileByteForByte) {
    SchemeJob job = NewJob(2);
    const std::string text = job.Text("(Final DFF)", SchemeLocation::Local);
    EXPECT_EQ(text, qm::test::Slurp(qm::test::GoldenPath("new-job-2-layers-th.dfm")));

    // Banners and the fixed lines, as the layout gives them.
    const std::vector<std::string> lines = Lines(text);
    ASSERT_GT(lines.size(), 30u);
    EXPECT_EQ(lines[0], ".FILETYPE DRC_DFF_FILE");
    EXPECT_EQ(lines[1], ".VERSION \"01.00\"");
    EXPECT_EQ(lines[6], std::string(29, '!'));
    EXPECT_EQ(lines[7].size(), 29u);
    EXPECT_EQ(lines[lines.size() - 2], "");
    EXPECT_EQ(lines.back(), "! End Quillmark Dialog");
    // With no layer selected the keyword line keeps its trailing space, then come an empty line
    // and the next banner. That banner is 28 characters wide, as long as its title line, while the
    // one at the top of the file has 29.
    EXPECT_TRUE(HasLine(text, ".LAYERS_TO_CHECK \r\n\r\n" + std::string(28, '!')));
    // TRACE_TO_TRACE follows the banner directly.
    EXPECT_TRUE(
        HasLine(text, "! DFF Rules and Clearances !\r\n" + std::string(28, '!') + "\r\n.TRACE_TO_TRACE NO"));
}

TEST(SchemeWriter, SchemeFileAndRunParametersFileAreIdentical) {
    qm::test::TempTree dir;
    SchemeJob job = NewJob(3);
    qm::test::FillDistinct(job);
    ASSERT_EQ(qm::WriteSchemeFile(dir.Root(), "Mine.dfm", "Mine", SchemeLocation::User, job.Source()), 1);
    // The trailing slash on the directory must make no difference: the file lands beside the first
    // one.
    ASSERT_EQ(qm::WriteSchemeFile(dir.Root() + "/", "DrcDffParameters.dat", "Mine", SchemeLocation::User,
                                  job.Source()),
              1);
    EXPECT_EQ(qm::test::Slurp(dir.Path("Mine.dfm")), qm::test::Slurp(dir.Path("DrcDffParameters.dat")));
    EXPECT_EQ(qm::test::Slurp(dir.Path("Mine.dfm")), job.Text("Mine", SchemeLocation::User));
    // The full listing also shows that no temporary file stays behind after a successful write.
    EXPECT_EQ(qm::test::DirEntries(dir.Root()),
              (std::vector<std::string>{"DrcDffParameters.dat", "Mine.dfm"}));
}

// A _TOP or _BTM keyword gets YES only when its analysis is ticked and the layer of that side is
// selected. In this job of two layers, layer 1 is the top and layer 2 the bottom.
TEST(SchemeWriter, AllTickedAndSideSelection) {
    SchemeJob job = NewJob(2);
    for (int i = 1; i <= 24; ++i) job.SetAnalysisTick(i, true);
    job.settings.SelectLayer(1, true);
    job.settings.SelectLayer(2, true);
    std::string text = job.Text("S", SchemeLocation::Local);
    EXPECT_TRUE(HasLine(text, ".LAYERS_TO_CHECK \r\n..LAYER 1\r\n..LAYER 2"));
    // These keywords are written once for each side, so with both outer layers selected the two
    // variants must say YES.
    for (const char* kw : {"SILKSCREEN_TO_SMD_PAD", "SOLDERMASK_TO_SOLDERMASK", "SLIVERS_RATIO_BASED_MASK",
                           "PASTE_PAD_TO_PASTE_PAD", "SILKSCREEN_LINE_WIDTHS"}) {
        EXPECT_TRUE(HasLine(text, std::string(".") + kw + "_TOP YES")) << kw;
        EXPECT_TRUE(HasLine(text, std::string(".") + kw + "_BTM YES")) << kw;
    }
    EXPECT_TRUE(HasLine(text, ".TRACE_TO_TRACE YES") ||
                text.find(".TRACE_TO_TRACE YES\r\n") != std::string::npos);
    EXPECT_TRUE(HasLine(text, ".PAD_THERMAL_SPOKES YES"));
    EXPECT_TRUE(HasLine(text, ".ALL_THERMAL_SPOKES YES"));

    // Only layer 1: the bottom side is not checked.
    job.settings.SelectLayer(2, false);
    text = job.Text("S", SchemeLocation::Local);
    EXPECT_TRUE(HasLine(text, ".SILKSCREEN_TO_SMD_PAD_TOP YES"));
    EXPECT_TRUE(HasLine(text, ".SILKSCREEN_TO_SMD_PAD_BTM NO"));
    EXPECT_TRUE(HasLine(text, ".PASTE_TO_EXPOSED_CU_PAD_BTM NO"));
    // The option line sits directly below its analysis and stays NO until the page option is set,
    // although the analysis is ticked.
    EXPECT_TRUE(HasLine(text, ".SLIVERS_PAD_ENTRY YES\r\n..IGNORE_TEARDROPS NO"));
    job.pages.signal.ignoreTeardrops = 1;
    EXPECT_TRUE(
        HasLine(job.Text("S", SchemeLocation::Local), ".SLIVERS_PAD_ENTRY YES\r\n..IGNORE_TEARDROPS YES"));
    // Unticking analysis 6 turns the option line to NO as well, even though ignoreTeardrops still
    // holds 1.
    job.SetAnalysisTick(6, false);
    EXPECT_TRUE(
        HasLine(job.Text("S", SchemeLocation::Local), ".SLIVERS_PAD_ENTRY NO\r\n..IGNORE_TEARDROPS NO"));
}

TEST(SchemeWriter, BlocksFollowColumnMarksAndEmptyValues) {
    // Built without the defaults, so the only marked columns are those set below. Set takes the
    // value first, then the layer and the column.
    SchemeJob job(2, kDesUnitTh, kBaseUnitNanometer, "");
    CRuleTable& signal = job.tables.Signal();
    CRuleTable& silk = job.tables.Silkscreen();

    // Values set and cleared again: the column stays marked.
    signal.Set(3, 1, 5, false);
    signal.Set(kRuleEmpty, 1, 5, false);
    silk.Set(2, 1, 2, false);
    silk.Set(kRuleEmpty, 1, 2, false);
    // SEVERE only: the others are written as -1.
    signal.Set(3, 2, 13, false);
    // Pad entry severities without the angle: the layer is not written.
    signal.Set(4, 1, 20, false);
    // Ratio based: severities without the ratio column marked: no block.
    signal.Set(5, 1, 24, false);

    const std::string text = job.Text("S", SchemeLocation::Local);
    // A marked column without any value still gives its header line, but no layer below it. The
    // silkscreen column cleared in the same way leaves no SILKSCREEN_TO_CONTOUR anywhere in the
    // text.
    EXPECT_EQ(Block(text, ".TRACE_TO_PAD NO"), ".TRACE_TO_PAD NO\r\n");
    EXPECT_EQ(text.find("SILKSCREEN_TO_CONTOUR"), std::string::npos);
    EXPECT_EQ(Block(text, ".TRACE_MINIMUM_LENGTHS NO"),
              ".TRACE_MINIMUM_LENGTHS NO\r\n..LAYER 2\r\n...SEVERE 3\r\n...MODERATE -1\r\n...WARNING -1\r\n");
    // The layer with a severity but no angle is dropped, while the header and the teardrop option
    // remain.
    EXPECT_EQ(Block(text, ".SLIVERS_PAD_ENTRY NO"), ".SLIVERS_PAD_ENTRY NO\r\n..IGNORE_TEARDROPS NO\r\n");
    // The space at the end of the keyword matters: without it the search could also hit the
    // SLIVERS_RATIO_BASED_MASK keywords.
    EXPECT_EQ(text.find("SLIVERS_RATIO_BASED "), std::string::npos);
    // No TRACE_TO_TRACE: the first block still has its empty line.
    EXPECT_NE(text.find(std::string(28, '!') + "\r\n\r\n.TRACE_TO_PAD NO"), std::string::npos);

    // Setting the ratio in column 23 is enough to bring the block back. The severity 5 stored in
    // column 24 earlier now appears as SEVERE, next to -1 for the two that were not set.
    signal.Set(2.5, 1, 23, false);
    EXPECT_EQ(Block(job.Text("S", SchemeLocation::Local), ".SLIVERS_RATIO_BASED NO"),
              ".SLIVERS_RATIO_BASED NO\r\n..LAYER 1\r\n...RATIO 2.5\r\n...SEVERE 5\r\n...MODERATE -1\r\n"
              "...WARNING -1\r\n");
}

TEST(SchemeWriter, PageOptionBlocks) {
    SchemeJob job(1, kDesUnitMM, kBaseUnitNanometer, "");
    std::string text = job.Text("S", SchemeLocation::Local);
    EXPECT_EQ(text.find("TEXT_STROKE_WIDTHS"), std::string::npos);      // minimum not set
    // The leading CR LF and dot tie the search to a line that begins with this keyword.
    EXPECT_EQ(text.find("\r\n.MINIMUM_HOLE_SIZE"), std::string::npos);  // all three empty
    // The spoke block needs no setting: both leg counts are written as 1 from the start, after an
    // empty line.
    EXPECT_NE(text.find("\r\n\r\n.PAD_THERMAL_SPOKES NO\r\n..2_SPOKE 1\r\n..4_SPOKE 1\r\n"),
              std::string::npos);

    // The minimum alone decides whether the stroke width block is written; the maximum then
    // follows unchecked, here as -1.
    job.pages.signal.strokeMin = 0.381;
    job.pages.signal.strokeMax = -1;  // written whatever it is
    // One filled field out of three brings in the whole hole size block, with -1 for the two empty
    // ones. The value also shows the short exponent form, 1e-05.
    job.pages.drill.holeWarning = 0.00001;
    job.pages.plane.twoLegText = "2";
    // Analysis 5 governs the YES or NO of the stroke width block; the hole size block below stays
    // NO.
    job.SetAnalysisTick(5, true);
    text = job.Text("S", SchemeLocation::Local);
    EXPECT_EQ(Block(text, ".TEXT_STROKE_WIDTHS YES"),
              ".TEXT_STROKE_WIDTHS YES\r\n..MINIMUM 0.381\r\n..MAXIMUM -1\r\n");
    EXPECT_EQ(Block(text, ".MINIMUM_HOLE_SIZE NO"),
              ".MINIMUM_HOLE_SIZE NO\r\n..SEVERE -1\r\n..MODERATE -1\r\n..WARNING 1e-05\r\n");
    EXPECT_TRUE(HasLine(text, "..2_SPOKE 2"));
}

TEST(SchemeWriter, SettingsLinesAndOutOfRangeValues) {
    SchemeJob job(0, kDesUnitMicron, kBaseUnitNanometer, "");
    // A limit of 0 removes the E2E_HZD_LIMIT line altogether, while the 77 on the next line is
    // written as it stands.
    job.settings.e2eHazardLimit = 0;
    job.settings.sameNetHazardLimit = 77;
    job.settings.includeRuleAreas = true;
    std::string text = job.Text("A b", SchemeLocation::System);
    EXPECT_TRUE(HasLine(text, ".UNITS UM"));
    // The System location is written as PRODUCT, and the empty line before CHECK_DRC_DFF comes
    // with the location line.
    EXPECT_TRUE(HasLine(text, ".SCHEME_NAME \"A b\"\r\n.SCHEME_LOCATION PRODUCT\r\n\r\n.CHECK_DRC_DFF YES"));
    EXPECT_TRUE(HasLine(text, ".INCLUDE_RULE_AREAS YES\r\n.SAMENET_HZD_LIMIT 77\r\n"));
    EXPECT_EQ(text.find("E2E_HZD_LIMIT"), std::string::npos);
    EXPECT_TRUE(HasLine(text, ".LAYERS_TO_CHECK \r\n\r\n" + std::string(28, '!')));  // no layers at all

    // A unit outside the enumeration keeps its keyword with nothing after the space. An unknown
    // location drops its line and the empty line below it, so CHECK_DRC_DFF follows the scheme
    // name directly.
    job.settings.designUnits = static_cast<eDesignUnits>(7);
    text = job.Text("A", static_cast<SchemeLocation>(5));
    EXPECT_TRUE(HasLine(text, ".UNITS "));
    EXPECT_TRUE(HasLine(text, ".SCHEME_NAME \"A\"\r\n.CHECK_DRC_DFF YES"));
}

TEST(SchemeWriter, TelmoLeavesOutTheHiddenAnalysesAndTheirBlocks) {
    // The switch is given in lower case and must still be recognised as the product.
    SchemeJob job = NewJob(2, kDesUnitTh, "-telmo");
    // In an ordinary job this value would bring in the TEXT_STROKE_WIDTHS block, so its absence
    // below is due to the product alone.
    job.pages.signal.strokeMin = 10;  // does not matter under -TELMO
    const std::string text = job.Text("T", SchemeLocation::Local);
    for (const char* kw : {"SIGNAL_TEXT_STROKE_WIDTH ", "PLANE_PROXIMITY", "PLANE_THERMALS_ALL",
                           "PLANE_THERMALS_TIE_LEGS", "DRILL_HOLE_REGISTRATION", "TEXT_STROKE_WIDTHS",
                           "PLANE_TO_PLANE", "PAD_THERMAL_SPOKES", "PTH_REGISTRATION", "NPTH_REGISTRATION"})
        EXPECT_EQ(text.find(kw), std::string::npos) << kw;
    EXPECT_TRUE(HasLine(text, ".ALL_THERMAL_SPOKES YES"));  // analysis 11 is held ticked
    // The three lines must follow one another directly; an analysis that is left out may not leave
    // an empty line among them.
    EXPECT_TRUE(HasLine(
        text, ".SIGNAL_TRACE_LENGTHS NO\r\n.SIGNAL_LENGTH_TO_WIDTH_RATIO NO\r\n.SIGNAL_PAD_ENTRY_SLVR NO"));
    EXPECT_TRUE(HasLine(text, ".VIA_TO_PAD_ANNULAR NO"));
}

TEST(SchemeWriter, RealsIgnoreTheProcessLocale) {
    SchemeJob job(1, kDesUnitMM, kBaseUnitNanometer, "");
    job.tables.Signal().Set(0.127, 1, 2, false);
    const char* previous = std::setlocale(LC_ALL, nullptr);
    // The string returned by setlocale may be overwritten by the next call, so the name is copied
    // before the locale changes.
    const std::string saved = previous ? previous : "C";
    // German uses a decimal comma, so a printf under this locale would give 0,127. A setlocale
    // that fails changes nothing, hence the skip has nothing to restore.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "no German locale";
    const std::string text = job.Text("S", SchemeLocation::Local);
    // The old locale is put back before the check, so that later tests in this process do not run
    // under the German one.
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_TRUE(HasLine(text, "...SEVERE 0.127"));
}

// --- replacing the file on disk ---

using qm::test::FailingOps;

// Each failing step is reported as what failed, with the path and the
// system's error; only a failed open says "for writing". Nothing is shown.
TEST(SchemeWriter, AFailedWriteLeavesTheOldFileAndNoTemporaryFile) {
    using Step = FailingOps::Step;
    struct Case {
        Step step;
        int error;  // 0: the step sets none
        const char* text;
    };
    // Rename appears twice, once with an error of its own and once without. Where the error is 0
    // the expected reason is EIO, "Input/output error".
    const Case cases[] = {
        {Step::Create, 0, "Failed to open Quillmark File '%s' for writing.\nInput/output error"},
        {Step::Write, ENOSPC, "Failed to write Quillmark File '%s'.\nNo space left on device"},
        {Step::Sync, EIO, "Failed to save Quillmark File '%s' to the disk.\nInput/output error"},
        {Step::Close, EDQUOT, "Failed to write Quillmark File '%s'.\nDisk quota exceeded"},
        {Step::Rename, EPERM, "Failed to put the new Quillmark File '%s' in place.\nOperation not permitted"},
        {Step::Rename, 0, "Failed to put the new Quillmark File '%s' in place.\nInput/output error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Each case gets a fresh directory, so what one failure leaves behind cannot hide in the
        // next listing.
        qm::test::TempTree dir;
        const std::string path = dir.Path("Old.dfm");
        qm::test::Spit(path, "old content\r\n");
        RecordingMessages messages;
        SchemeJob job = NewJob(2);
        FailingOps ops(c.step, c.error);
        qm::Status status;
        EXPECT_EQ(qm::WriteSchemeFile(dir.Root(), "Old.dfm", "Old", SchemeLocation::Local, job.Source(), &ops,
                                      &status),
                  0);
        EXPECT_EQ(qm::test::Slurp(path), "old content\r\n");
        // Only the old file may be listed: whichever step failed, the temporary file must be gone.
        EXPECT_EQ(qm::test::DirEntries(dir.Root()), std::vector<std::string>{"Old.dfm"});
        EXPECT_TRUE(messages.texts.empty()) << "the writer shows no box itself";
        EXPECT_EQ(status.Text(), qm::FormatText(c.text, {path}));
        EXPECT_EQ(status.Path(), path);
        // A failing step that sets no errno still gives a reason.
        EXPECT_EQ(status.SystemError(), c.error != 0 ? c.error : EIO);
    }
}

// The process-wide hook as the dialogs and tools meet it: a job's write
// reports the failed step with the file and the system error, and shows
// nothing.
TEST(SchemeWriter, AJobReportsAFailedFlushOrRenameWithPathAndError) {
    using Step = FailingOps::Step;
    for (const Step step : {Step::Sync, Step::Rename}) {
        SCOPED_TRACE(static_cast<int>(step));
        qm::test::TempTree dir;
        SchemeJob job = NewJob(1);
        // WriteScheme takes no directory; for the Local location it uses this one, as the path in
        // the report confirms.
        job.directories.local = dir.Root();
        FailingOps ops(step, EROFS);
        // WriteScheme has no parameter for the file operations, so they are installed for the
        // whole process. The guard is declared after ops because locals are destroyed in reverse
        // order, which keeps ops alive as long as the guard.
        qm::ScopedFileOps useOps(ops);
        RecordingMessages messages;
        EXPECT_EQ(job.WriteScheme("S.dfm", "S", SchemeLocation::Local), 0);
        // The report is read by index next, so a missing one has to end the test.
        ASSERT_EQ(job.reports.size(), 1u);
        const qm::Status& status = job.reports[0];
        EXPECT_EQ(status.Path(), dir.Path("S.dfm"));
        EXPECT_EQ(status.SystemError(), EROFS);
        EXPECT_EQ(status.MessageId(), step == Step::Sync ? static_cast<unsigned>(kStrSchemeSyncFailed)
                                                         : static_cast<unsigned>(kStrSchemeRenameFailed));
        EXPECT_NE(status.Text().find("\nRead-only file system"), std::string::npos) << status.Text();
        EXPECT_EQ(status.Located(), dir.Path("S.dfm") + ": " + status.Text());
        EXPECT_TRUE(messages.texts.empty());
        // The failing step is reached exactly once; the job does not try again.
        EXPECT_EQ(ops.failures, 1);
    }
}

TEST(SchemeWriter, DirectoriesThatCannotTakeTheFile) {
    qm::test::TempTree dir;
    const std::string notADir = dir.MakeFile("plain");
    SchemeJob job = NewJob(1);
    // A regular file where the directory should be, and a missing directory:
    // refused whoever runs the test.
    qm::Status status;
    // The null operations argument is there only to reach the status argument behind it. The
    // errors that come back are the system's own.
    EXPECT_EQ(
        qm::WriteSchemeFile(notADir, "S.dfm", "S", SchemeLocation::Local, job.Source(), nullptr, &status), 0);
    EXPECT_EQ(status.Text(),
              "Failed to open Quillmark File '" + notADir + "/S.dfm' for writing.\nNot a directory");
    EXPECT_EQ(status.SystemError(), ENOTDIR);
    EXPECT_EQ(qm::WriteSchemeFile(dir.Path("missing"), "S.dfm", "S", SchemeLocation::Local, job.Source(),
                                  nullptr, &status),
              0);
    // The same Status is used for both calls, so this also checks that the second failure replaces
    // the earlier ENOTDIR.
    EXPECT_EQ(status.SystemError(), ENOENT);

    if (geteuid() == 0) GTEST_SKIP() << "permission bits do not stop root";
    const std::string locked = dir.MakeDir("locked");
    // Without the write bit on the directory no new file can be created in it, not even a
    // temporary one.
    chmod(locked.c_str(), 0555);
    EXPECT_EQ(qm::WriteSchemeFile(locked, "S.dfm", "S", SchemeLocation::Local, job.Source()), 0);
    const std::string readOnly = dir.Path("ro.dfm");
    qm::test::Spit(readOnly, "kept");
    chmod(readOnly.c_str(), 0444);
    // Renaming over a file needs write permission on the directory only, so a plain replacement
    // would succeed here. The refusal shows that the writer respects the permissions of the target
    // file too.
    EXPECT_EQ(qm::WriteSchemeFile(dir.Root(), "ro.dfm", "S", SchemeLocation::Local, job.Source()), 0);
    EXPECT_EQ(qm::test::Slurp(readOnly), "kept");
    chmod(locked.c_str(), 0755);
}

// What the writer must never replace by a regular file, and a name that
// ".SCHEME_NAME" cannot carry: refused with a message, nothing made.
TEST(SchemeWriter, SpecialTargetsAndUnwritableNamesAreRefused) {
    qm::test::TempTree dir;
    // Opening a pipe for writing blocks while nobody reads it, so a writer that simply opened this
    // target could hang the test.
    ASSERT_EQ(::mkfifo(dir.Path("pipe.dfm").c_str(), 0644), 0);
    // The link leads to a device, so following it must not end in a regular file taking the
    // device's place.
    ASSERT_EQ(symlink("/dev/null", dir.Path("null.dfm").c_str()), 0);
    dir.MakeDir("folder.dfm");
    SchemeJob job = NewJob(1);
    struct Case {
        const char* file;
        const char* name;
        // A std::string, because the expected texts contain the path of the temporary directory,
        // known only at run time.
        std::string message;
    };
    const Case cases[] = {
        {"pipe.dfm", "pipe",
         "Failed to open Quillmark File '" + dir.Path("pipe.dfm") +
             "' for writing.\nOperation not supported"},
        {"null.dfm", "null",
         "Failed to open Quillmark File '" + dir.Path("null.dfm") +
             "' for writing.\nOperation not supported"},
        {"folder.dfm", "folder",
         "Failed to open Quillmark File '" + dir.Path("folder.dfm") + "' for writing.\nIs a directory"},
        {"x.dfm", "x\"y", "Scheme name 'x\"y' is invalid."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        qm::Status status;
        EXPECT_EQ(qm::WriteSchemeFile(dir.Root(), c.file, c.name, SchemeLocation::Local, job.Source(),
                                      nullptr, &status),
                  0);
        EXPECT_EQ(status.Text(), c.message);
        // The path is reported even when the scheme name is what was refused.
        EXPECT_EQ(status.Path(), dir.Path(c.file));
    }
    // The three prepared entries are still there, and x.dfm was not made for the refused name.
    EXPECT_EQ(qm::test::DirEntries(dir.Root()),
              (std::vector<std::string>{"folder.dfm", "null.dfm", "pipe.dfm"}));
    struct stat st {};
    ASSERT_EQ(stat("/dev/null", &st), 0);
    // Matters most under root, where replacing the device would be permitted: it has to be a
    // character device still.
    EXPECT_TRUE(S_ISCHR(st.st_mode));
}

TEST(SchemeWriter, ReplacingKeepsPermissionsAndWritesThroughALink) {
    qm::test::TempTree dir;
    const std::string real = dir.Path("real.dfm");
    qm::test::Spit(real, "old");
    // A mode that would not come about by chance: mkstemp creates files with 0600, and the usual
    // umask of 022 leads to 0644.
    chmod(real.c_str(), 0640);
    ASSERT_EQ(symlink(real.c_str(), dir.Path("link.dfm").c_str()), 0);
    SchemeJob job = NewJob(1);
    ASSERT_EQ(qm::WriteSchemeFile(dir.Root(), "link.dfm", "S", SchemeLocation::Local, job.Source()), 1);
    struct stat st {};
    // lstat looks at the link itself, which must not have been replaced by a regular file; stat
    // further down follows it to the target.
    ASSERT_EQ(lstat(dir.Path("link.dfm").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(stat(real.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(qm::test::Slurp(real), job.Text("S", SchemeLocation::Local));
}

TEST(SchemeWriter, SchemeNamesThatCanBeStored) {
    EXPECT_TRUE(qm::IsWritableSchemeName("(Final DFF)"));
    EXPECT_TRUE(qm::IsWritableSchemeName("Board: rev A"));
    EXPECT_FALSE(qm::IsWritableSchemeName("a\"b"));
    EXPECT_FALSE(qm::IsWritableSchemeName("a\\b"));
    // A line break would end the name early and let the rest be read as a statement of its own,
    // here a change of units.
    EXPECT_FALSE(qm::IsWritableSchemeName("a\r\n.UNITS MM"));
    // Every name taken as writable reads back as it was written.
    std::FILE* sink = std::fopen("/dev/null", "w");
    for (int c = 1; c < 256; ++c) {
        // The byte under test stands between two letters, so it is checked inside the name and not
        // at its edges.
        const std::string name = std::string("a") + static_cast<char>(c) + "b";
        if (!qm::IsWritableSchemeName(name)) continue;
        const std::string text = ".SCHEME_NAME \"" + name + "\"\n.UNITS TH\n";
        QxtParser p;
        // The parser is given the null device as its output stream, and it is opened and closed
        // anew for each byte so that the error count belongs to one name.
        ASSERT_EQ(
            QxtOpenMemory(&p, "t", text.data(), text.size(), sink, kSchemeKeywordTable, kSchemeConstTable),
            QXT_OK);
        QxtNode* n = QxtParseNext(&p, nullptr);
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(n->id, qm::kKw_SCHEME_NAME) << c;
        // The value is read only if there is exactly one. Otherwise an empty string is compared,
        // which fails because the name is at least three characters long.
        EXPECT_EQ(n->count == 1 ? std::string(static_cast<char**>(n->values)[0]) : std::string(), name) << c;
        QxtFreeNode(&p, n);
        EXPECT_EQ(p.errorCount, 0) << c;
        QxtClose(&p);
    }
    std::fclose(sink);
}

}  // namespace
