// quillmark-cli report: the HTML page of a job's hazard report, loaded in a
// real browser (Debian's Chromium, headless): the table sorts and filters in
// the page, the board's pictures carry the markers, and no text of the
// report runs as script.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QColor>
#include <QImage>
#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "SchemeCliRunner.h"
#include "report/BoardPicture.h"

namespace {

using nlohmann::json;
using qm::test::CliDir;
using qm::test::CliRun;
using qm::test::ReadAll;
using qm::test::WriteAll;

// A net name that would add <div id="injected"> if the page let it run.
const char* const kScriptNet =
    "</td><script>document.body.insertAdjacentHTML('beforeend','<div id=\"injected\">')</script>";
const char* const kHandlerNet =
    "<img src=x onerror=\"document.body.insertAdjacentHTML('beforeend','<div id=injected>')\">";

struct Row {
    const char* severity;
    int analysis;
    const char* keyword;
    int layer;  // 0: the side or none
    const char* side;
    double measured;
    const char* net;
    double dx, dy;  // from the board's centre, mm
};

// Ten hazards: widths on two layers, silkscreen on the top, one without place.
const Row kRows[] = {
    {"severe", 1, "TW", 1, nullptr, 6.0, "GND", -20, -10},
    {"moderate", 1, "TW", 2, nullptr, 9.5, "VCC", 10, 5},
    {"severe", 1, "TW", 2, nullptr, 5.25, kScriptNet, 25, -15},
    {"moderate", 1, "TW", 1, nullptr, 8.0, "GND", -5, 20},
    {"severe", 1, "TW", 2, nullptr, 7.0, kHandlerNet, 0, 0},
    {"warning", 22, "SSP_TOP", 0, "top", 4.5, "GND", 15, 15},
    {"warning", 22, "SSP_TOP", 0, "top", 3.0, "/PIC/RB7", -15, 10},
    {"moderate", 1, "TW", 1, nullptr, 9.0, "+5V", 30, 18},
    {"warning", 22, "SSP_TOP", 0, "top", 4.0, "VPP", -30, -18},
    {"severe", 10, "HOLE_TO_HOLE", 0, nullptr, 2.0, "", 0, 0},
};

std::string ReportJson(const qm::report::PointMm& centre, const std::string& board) {
    json hazards = json::array();
    for (const Row& r : kRows) {
        const double x = centre.x + r.dx, y = centre.y + r.dy;
        json h = {{"analysis", r.analysis},
                  {"analysisName", r.analysis == 1    ? "Trace Width"
                                   : r.analysis == 22 ? "Silkscreen To Pad"
                                                      : "Hole To Hole"},
                  {"keyword", r.keyword},
                  {"severity", r.severity},
                  {"layer", r.layer ? json(r.layer) : json()},
                  {"layerName", r.layer ? json(r.layer == 1 ? "F.Cu" : "B.Cu") : json()},
                  {"side", r.side ? json(r.side) : json()},
                  {"measured", r.measured},
                  {"limit", 10.0},
                  {"positionMm", r.analysis == 10 ? json() : json{{"x", x}, {"y", y}}},
                  {"kicadCode", "track_width"},
                  {"kicadRule", "qm"},
                  {"kicadText", "t"},
                  {"items",
                   r.analysis == 10
                       ? json::array()
                       : json::array({{{"description", "Track"}, {"xMm", x}, {"yMm", y}, {"net", r.net}}})}};
        hazards.push_back(h);
    }
    return json{{"engine", "DrcDff.exe (KiCad)"},
                {"status", "hazards"},
                {"board", board},
                {"units", "TH"},
                {"hazardCount", hazards.size()},
                {"hazards", hazards},
                {"timing", {{"engineSeconds", 1.5}}}}
        .dump(1);
}

std::string Chromium() {
    for (const char* p : {"/usr/bin/chromium", "/usr/bin/chromium-browser"})
        if (access(p, X_OK) == 0) return p;
    return std::string();
}

class ReportPage : public ::testing::Test {
protected:
    void SetUp() override {
        browser_ = Chromium();
        if (browser_.empty()) GTEST_SKIP() << "Chromium is not installed (scripts/install-deps installs it)";
    }
    // Chromium headless on `page` with `extra` arguments; its standard output.
    CliRun Browse(const std::vector<std::string>& extra, const std::string& url) {
        std::vector<std::string> args = {browser_,
                                         "--headless",
                                         "--disable-gpu",
                                         "--no-first-run",
                                         "--disable-background-networking",
                                         "--disable-component-update",
                                         "--disable-sync",
                                         "--hide-scrollbars",
                                         "--user-data-dir=" + dir_.Path("profile")};
        if (geteuid() == 0) args.push_back("--no-sandbox");
        args.insert(args.end(), extra.begin(), extra.end());
        args.push_back(url);
        return qm::test::RunProgram(args, dir_.Path("browser.out"), dir_.Path("browser.err"));
    }
    // The page's own account of `steps` (see the ?test= hook of its script).
    json Steps(const std::string& page, const std::string& steps) {
        const CliRun r = Browse({"--dump-dom"}, "file://" + page + "?test=" + steps);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out.find("<div id=\"injected\">"), std::string::npos) << "a net name ran as script";
        const size_t a = r.out.find("<pre id=\"test-out\">");
        const size_t b = r.out.find("</pre>", a);
        if (a == std::string::npos || b == std::string::npos) {
            ADD_FAILURE() << "the page's script did not run: " << r.out.substr(0, 2000);
            return json::object();
        }
        return json::parse(r.out.substr(a + 19, b - a - 19));
    }
    std::string MakePage(const std::string& board, qm::report::PointMm centre) {
        std::filesystem::create_directories(dir_.Path("job/LogFiles"));
        WriteAll(dir_.Path("job/LogFiles/DrcDffReport.json"), ReportJson(centre, board));
        const CliRun r = dir_.Run({"report", dir_.Path("job"), "-o", dir_.Path("page.html")});
        EXPECT_EQ(r.status, 0) << r.err;
        return dir_.Path("page.html");
    }

    CliDir dir_;
    std::string browser_;
};

std::vector<int> Numbers(const json& j) {
    return j.get<std::vector<int>>();
}

TEST_F(ReportPage, TheTableSortsAndFiltersInTheBrowser) {
    const std::string page = MakePage("", {100, 100});
    // Sorting by the measured value, largest first: the reference order from
    // the fixture's own values.
    std::vector<int> byValue;
    for (int i = 0; i < 10; ++i) byValue.push_back(i + 1);
    std::stable_sort(byValue.begin(), byValue.end(),
                     [](int a, int b) { return kRows[a - 1].measured > kRows[b - 1].measured; });
    // The page sorts within each rule's group, groups by their first row.
    json out = Steps(page, "sort:m:desc;open");
    std::vector<int> rows = Numbers(out["rows"]);
    ASSERT_EQ(rows.size(), 10u);
    for (const char* keyword : {"TW", "SSP_TOP"}) {
        std::vector<int> got, want;
        for (int n : rows)
            if (std::string(kRows[n - 1].keyword) == keyword) got.push_back(n);
        for (int n : byValue)
            if (std::string(kRows[n - 1].keyword) == keyword) want.push_back(n);
        EXPECT_EQ(got, want) << keyword;
    }
    EXPECT_EQ(Numbers(out["visible"]), rows) << "every group open";

    struct Case {
        const char* steps;
        std::vector<int> shown;  // in the report's order
        int markers;
    };
    const Case cases[] = {
        {"sev:0", {1, 3, 5, 10}, 3}, {"an:22", {6, 7, 9}, 3},   {"layer:2 B.Cu", {2, 3, 5}, 3},
        {"q:gnd", {1, 4, 6}, 3},     {"q:injected", {3, 5}, 2}, {"sev:1;layer:1 F.Cu", {4, 8}, 2},
        {"q:no such net", {}, 0},
    };
    for (const Case& c : cases) {
        out = Steps(page, c.steps);
        EXPECT_EQ(Numbers(out["rows"]), c.shown) << c.steps;
        EXPECT_EQ(out["markersShown"], c.markers) << c.steps;
        EXPECT_EQ(out["shown"], std::to_string(c.shown.size()) + " of 10 hazards shown") << c.steps;
    }
    // Folded groups: the rows are there but not seen; selecting one opens its group.
    out = Steps(page, "fold;select:4");
    EXPECT_EQ(Numbers(out["visible"]), (std::vector<int>{1, 2, 3, 4, 5, 8})) << "only the widths opened";
    EXPECT_EQ(out["current"], json({"h4", "m4"}));
}

TEST_F(ReportPage, TheBoardIsDrawnWithTheMarkersOnIt) {
    const std::string demo = "/usr/share/kicad/demos/pic_programmer/pic_programmer.kicad_pcb";
    if (qm::report::FindKicadCli().empty() || access(demo.c_str(), R_OK) != 0)
        GTEST_SKIP() << "KiCad or its demo boards are not installed";
    qm::report::BoardLayout layout;
    std::string error;
    ASSERT_TRUE(qm::report::ReadBoardLayout(demo, layout, error)) << error;
    ASSERT_TRUE(layout.outline);
    const qm::report::BoxMm& o = *layout.outline;
    const std::string page = MakePage(demo, {(o.minX + o.maxX) / 2, (o.minY + o.maxY) / 2});
    const std::string html = ReadAll(page);
    // Four pictures (two layers, the top side, and none for the hole without
    // place), each with KiCad's drawing.
    size_t drawings = 0;
    for (size_t at = 0; (at = html.find("<g class=\"board\"><g", at)) != std::string::npos; ++at) ++drawings;
    EXPECT_EQ(drawings, 3u);
    EXPECT_EQ(html.find("<script>document"), std::string::npos);

    // Severe markers are the one colour of that red in the page: none when
    // only warnings are shown, some when all are.
    auto severePixels = [&](const std::string& steps) {
        const std::string shot = dir_.Path("shot.png");
        const CliRun r =
            Browse({"--screenshot=" + shot, "--window-size=1000,4200"}, "file://" + page + steps);
        EXPECT_EQ(r.status, 0) << r.err;
        QImage image(QString::fromStdString(shot));
        EXPECT_FALSE(image.isNull());
        int n = 0;
        const QColor severe(0xe5, 0x39, 0x35);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (std::abs(c.red() - severe.red()) + std::abs(c.green() - severe.green()) +
                        std::abs(c.blue() - severe.blue()) <=
                    6)
                    ++n;
            }
        return n;
    };
    EXPECT_GT(severePixels("?test=open"), 40);
    EXPECT_EQ(severePixels("?test=sev:2"), 0);
}

TEST(ReportCommand, TheSummaryNamesTheSchemeOfTheRun) {
    CliDir dir;
    std::filesystem::create_directories(dir.Path("job/LogFiles"));
    std::filesystem::create_directories(dir.Path("job/Config"));
    const std::string settings = dir.Path("job/Config/DrcDffParameters.dat");
    ASSERT_EQ(dir.Run({"new", "--name", "Fab <A&B>", "--location", "product", "-o", settings}).status, 0);
    WriteAll(dir.Path("job/LogFiles/DrcDffReport.json"),
             json{{"settingsFile", settings}, {"status", "no-hazards"}, {"hazards", json::array()}}.dump());
    const CliRun r = dir.Run({"report", dir.Path("job"), "-o", "-"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("<tr><th>Scheme</th><td>System: Fab &lt;A&amp;B&gt;</td></tr>"), std::string::npos);
    EXPECT_NE(r.out.find("<p>No hazards listed.</p>"), std::string::npos);
}

TEST(ReportCommand, AJobWithoutAReadableReportWritesNothing) {
    struct Case {
        const char* report;  // nullptr: none
        const char* message;
    };
    const Case cases[] = {
        {nullptr, "run the check first"},
        {"hazards 12\n", "not JSON"},
        {"[1, 2]", "not a JSON object"},
    };
    for (const Case& c : cases) {
        CliDir dir;
        std::filesystem::create_directories(dir.Path("job/LogFiles"));
        if (c.report) WriteAll(dir.Path("job/LogFiles/DrcDffReport.json"), c.report);
        const CliRun r = dir.Run({"report", dir.Path("job/board.kicad_pcb")});
        EXPECT_EQ(r.status, 2) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(dir.Path("job/LogFiles/DrcDffReport.json")), std::string::npos) << r.err;
        EXPECT_FALSE(std::filesystem::exists(dir.Path("job/LogFiles/DrcDffReport.html")));
    }
    CliDir dir;
    std::filesystem::create_directories(dir.Path("job/LogFiles"));
    WriteAll(dir.Path("job/LogFiles/DrcDffReport.json"), "{\"hazards\": []}");
    const CliRun r = dir.Run({"report", dir.Path("job"), "-o", dir.Path("missing/page.html")});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(dir.Path("missing/page.html")), std::string::npos) << r.err;
}

}  // namespace
