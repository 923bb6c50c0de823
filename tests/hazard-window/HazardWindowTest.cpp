// The hazard window as a designer uses it, offscreen: the list grouped by
// rule and folded, the filters and the counts, sorting by a column, the
// selection followed by the board view and a marker's click followed by the
// list, Next and Previous, and the board's layers shown or hidden.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QSvgRenderer>
#include <QTest>
#include <QTreeView>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>

#include "HazardWindow.h"
#include "env/TempTree.h"
#include "fabdata/FabJob.h"
#include "hazard-window/ReportFixture.h"
#include "kit/HazardReport.h"
#include "report/BoardPicture.h"
#include "report/HtmlReport.h"

// The system font library keeps a few allocations for the life of the
// process; the leak checker of sanitizer builds is told so.
extern "C" __attribute__((used)) const char* __lsan_default_suppressions() {
    return "leak:libfontconfig\n";
}

namespace {

using qm::test::FixtureAt;

constexpr int kHazards = 40;

class HazardWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "hazard-window-test";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance()) new QApplication(argc, argv);
        report_ = tree_.Path("LogFiles/DrcDffReport.json");
        std::filesystem::create_directories(tree_.Path("LogFiles"));
        std::ofstream(report_) << qm::test::FixtureReport(kHazards);
        window_ = std::make_unique<HazardWindow>();
        std::string error;
        ASSERT_TRUE(window_->Open(report_, "", error)) << error;
        window_->resize(1400, 800);
        window_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    }

    // The hazards the fixture gives that pass `keep`, in the report's order.
    static std::vector<int> Expected(const std::function<bool(const qm::test::FixtureHazard&)>& keep) {
        std::vector<int> out;
        for (int i = 0; i < kHazards; ++i)
            if (keep(FixtureAt(i))) out.push_back(i);
        return out;
    }
    std::vector<int> Shown() const {
        std::vector<int> s = window_->Model()->ShownOrder();
        std::sort(s.begin(), s.end());
        return s;
    }
    void Choose(QComboBox* box, const QString& text) {
        const int i = box->findText(text);
        ASSERT_GE(i, 0) << text.toStdString();
        box->setCurrentIndex(i);
    }

    qm::test::TempTree tree_;
    std::string report_;
    std::unique_ptr<HazardWindow> window_;
};

TEST_F(HazardWindowTest, TheListIsOneFoldedLinePerRule) {
    QTreeView* list = window_->List();
    HazardModel* m = window_->Model();
    ASSERT_EQ(m->rowCount(), 2);  // SSP_TOP (hazard 0 is one) and TW
    const int side = static_cast<int>(Expected([](auto& f) { return f.analysis == 22; }).size());
    const QModelIndex widths = m->index(1, 0);
    EXPECT_EQ(m->rowCount(m->index(0, 0)), side);
    EXPECT_EQ(m->rowCount(widths), kHazards - side);
    EXPECT_FALSE(list->isExpanded(widths));
    EXPECT_TRUE(m->data(widths).toString().startsWith("1 Trace Width \u00b7 TW: 32 ("))
        << m->data(widths).toString().toStdString();
    // The counts per severity, and what is shown.
    const auto count = [](int s) {
        return static_cast<int>(Expected([s](auto& f) { return f.severity == s; }).size());
    };
    EXPECT_EQ(window_->Counts()->text(),
              QString("Severe %1   Moderate %2   Warning %3   \u2014 40 of 40 shown")
                  .arg(count(0))
                  .arg(count(1))
                  .arg(count(2)));
    // A hazard's line: the values in the job's units, the items.
    EXPECT_EQ(m->HazardAt(m->index(0, 0, widths)), 1);
    EXPECT_EQ(m->headerData(HazardModel::kMeasured, Qt::Horizontal).toString(), "Measured (th)");
    EXPECT_EQ(m->index(0, HazardModel::kWhere, widths).data().toString(), "2 B.Cu");
    EXPECT_EQ(m->index(0, HazardModel::kMeasured, widths).data().toString(), "5.7");
    EXPECT_EQ(m->index(0, HazardModel::kItems, widths).data().toString(), "net N1");
}

TEST_F(HazardWindowTest, FiltersShowWhatTheyMatchInTheListAndOnTheBoard) {
    struct Case {
        const char* severity;
        const char* analysis;
        const char* layer;
        const char* text;
        std::function<bool(const qm::test::FixtureHazard&)> keep;
    };
    const Case cases[] = {
        {"Severe", "All", "All", "", [](auto& f) { return f.severity == 0; }},
        {"All", "22 Silkscreen To Pad", "All", "", [](auto& f) { return f.analysis == 22; }},
        {"All", "All", "1 F.Cu", "", [](auto& f) { return f.layer == 1; }},
        {"Warning", "All", "2 B.Cu", "", [](auto& f) { return f.severity == 2 && f.layer == 2; }},
        {"All", "All", "All", "n12", [](auto& f) { return f.net == "N12"; }},
        {"All", "All", "All", "  tw ", [](auto& f) { return f.analysis == 1; }},
        {"Moderate", "All", "All", "no such net", [](auto&) { return false; }},
        {"All", "All", "All", "", [](auto&) { return true; }},
    };
    for (const Case& c : cases) {
        Choose(window_->SeverityFilter(), c.severity);
        Choose(window_->AnalysisFilter(), c.analysis);
        Choose(window_->LayerFilter(), c.layer);
        window_->Search()->setText(c.text);
        const std::vector<int> want = Expected(c.keep);
        EXPECT_EQ(Shown(), want) << c.severity << " " << c.analysis << " " << c.layer << " '" << c.text
                                 << "'";
        for (int i = 0; i < kHazards; ++i)
            EXPECT_EQ(window_->Board()->MarkerShown(i), std::count(want.begin(), want.end(), i) == 1) << i;
        EXPECT_TRUE(window_->Counts()->text().endsWith(QString("%1 of 40 shown").arg(want.size())))
            << window_->Counts()->text().toStdString();
    }
}

TEST_F(HazardWindowTest, AClickOnAColumnSortsEachRule) {
    QHeaderView* header = window_->List()->header();
    HazardModel* m = window_->Model();
    const QPoint at(header->sectionViewportPosition(HazardModel::kMeasured) + 5, header->height() / 2);
    for (bool descending : {false, true}) {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
        std::vector<int> want = Expected([](auto& f) { return f.analysis == 1; });
        std::stable_sort(want.begin(), want.end(), [&](int a, int b) {
            return descending ? FixtureAt(a).measured > FixtureAt(b).measured
                              : FixtureAt(a).measured < FixtureAt(b).measured;
        });
        std::vector<int> got;
        // The branches are ordered by their first hazard: find the widths'.
        QModelIndex widths = m->index(0, 0);
        if (!m->data(widths).toString().contains("TW")) widths = m->index(1, 0);
        ASSERT_TRUE(m->data(widths).toString().contains("TW"));
        for (int r = 0; r < m->rowCount(widths); ++r) got.push_back(m->HazardAt(m->index(r, 0, widths)));
        EXPECT_EQ(got, want) << (descending ? "descending" : "ascending");
    }
}

TEST_F(HazardWindowTest, TheViewFollowsTheListAndTheListTheMarkers) {
    BoardView* board = window_->Board();
    const double fitted = board->transform().m11();
    window_->Select(7);
    EXPECT_EQ(window_->Selected(), 7);
    EXPECT_TRUE(window_->List()->isExpanded(window_->Model()->IndexOfHazard(7).parent()));
    EXPECT_EQ(board->Current(), 7);
    // Centred on it, 20 mm across.
    const QRectF seen = board->mapToScene(board->viewport()->rect()).boundingRect();
    EXPECT_NEAR(seen.center().x(), FixtureAt(7).x, 0.5);
    EXPECT_NEAR(seen.center().y(), FixtureAt(7).y, 0.5);
    EXPECT_NEAR(std::min(seen.width(), seen.height()), 20.0, 0.5);
    EXPECT_GT(board->transform().m11(), fitted);

    // A marker in sight, clicked: its hazard is selected in the list.
    board->FitAll();
    const int other = 12;
    const QPoint p = board->MarkerPoint(other);
    ASSERT_TRUE(board->viewport()->rect().contains(p));
    QTest::mouseClick(board->viewport(), Qt::LeftButton, {}, p);
    EXPECT_EQ(window_->Selected(), other);
    EXPECT_EQ(board->Current(), other);
}

TEST_F(HazardWindowTest, TheKeysZoomPanAndShowTheWholeBoard) {
    BoardView* board = window_->Board();
    board->setFocus();
    const double whole = board->transform().m11();
    const auto centre = [board] { return board->mapToScene(board->viewport()->rect().center()); };
    QTest::keyClick(board, Qt::Key_Plus);
    QTest::keyClick(board, Qt::Key_Plus);
    EXPECT_NEAR(board->transform().m11(), whole * 1.25 * 1.25, whole * 1e-6);
    const QPointF before = centre();
    QTest::keyClick(board, Qt::Key_Right);
    EXPECT_GT(centre().x(), before.x()) << "the arrow pans";
    QTest::keyClick(board, Qt::Key_Minus);
    EXPECT_NEAR(board->transform().m11(), whole * 1.25, whole * 1e-6);
    QTest::keyClick(board, Qt::Key_0);
    EXPECT_NEAR(board->transform().m11(), whole, whole * 1e-6);
}

TEST_F(HazardWindowTest, NextAndPreviousStepThroughTheHazardsShown) {
    Choose(window_->SeverityFilter(), "Severe");
    const std::vector<int> order = window_->Model()->ShownOrder();
    ASSERT_GE(order.size(), 3u);
    window_->List()->setFocus();
    QTest::keyClick(window_.get(), Qt::Key_F8);
    EXPECT_EQ(window_->Selected(), order[0]);
    QTest::keyClick(window_.get(), Qt::Key_F8);
    EXPECT_EQ(window_->Selected(), order[1]);
    QTest::keyClick(window_.get(), Qt::Key_F8, Qt::ShiftModifier);
    EXPECT_EQ(window_->Selected(), order[0]);
    QTest::keyClick(window_.get(), Qt::Key_F8, Qt::ShiftModifier);
    EXPECT_EQ(window_->Selected(), order[0]) << "the first stays the first";
    for (size_t i = 0; i < order.size() + 2; ++i) window_->Next();
    EXPECT_EQ(window_->Selected(), order.back()) << "the last stays the last";
    EXPECT_EQ(window_->Board()->Current(), order.back());
}

TEST_F(HazardWindowTest, SaveReportWritesThePageOrSaysWhyNot) {
    std::string error;
    const QString page = QString::fromStdString(tree_.Path("page.html"));
    ASSERT_TRUE(window_->SaveHtml(page, error)) << error;
    std::ifstream in(page.toStdString());
    const std::string html((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (int i = 1; i <= kHazards; ++i)
        EXPECT_NE(html.find("<tr class=\"h s" + std::to_string(FixtureAt(i - 1).severity) + "\" id=\"h" +
                            std::to_string(i) + "\""),
                  std::string::npos)
            << i;
    const QString missing = QString::fromStdString(tree_.Path("no/such/folder/page.html"));
    EXPECT_FALSE(window_->SaveHtml(missing, error));
    EXPECT_NE(error.find("no/such/folder/page.html"), std::string::npos) << error;
}

TEST_F(HazardWindowTest, AReportThatCannotBeReadIsSaidSo) {
    struct Case {
        const char* text;  // nullptr: no file
        const char* words;
    };
    const Case cases[] = {
        {nullptr, "cannot be read"}, {"hazards 3", "not JSON"}, {"[]", "not a JSON object"}};
    for (const Case& c : cases) {
        const std::string path = tree_.Path(c.text ? "bad.json" : "none.json");
        if (c.text) std::ofstream(path) << c.text;
        HazardWindow w;
        std::string error;
        EXPECT_FALSE(w.Open(path, "", error));
        EXPECT_NE(error.find(c.words), std::string::npos) << error;
        EXPECT_NE(error.find(path), std::string::npos) << error;
    }
}

TEST_F(HazardWindowTest, TheBoardsLayersAreDrawnAndCanBeHidden) {
    const std::string demo = "/usr/share/kicad/demos/pic_programmer/pic_programmer.kicad_pcb";
    if (qm::report::FindKicadCli().empty() || access(demo.c_str(), R_OK) != 0)
        GTEST_SKIP() << "KiCad or its demo boards are not installed";
    HazardWindow w;
    std::string error;
    ASSERT_TRUE(w.Open(report_, demo, error)) << error;
    ASSERT_TRUE(w.WaitForBoard());
    BoardView* board = w.Board();
    std::vector<QString> names;
    for (int i = 0; i < board->LayerCount(); ++i) names.push_back(board->LayerName(i));
    EXPECT_EQ(names, (std::vector<QString>{"B.SilkS", "B.Cu", "F.Cu", "F.SilkS", "Edge.Cuts"}));
    ASSERT_NE(w.LayerBox(1), nullptr);
    w.LayerBox(1)->setChecked(false);
    EXPECT_FALSE(board->LayerShown(1));
    EXPECT_TRUE(board->LayerShown(2));
    w.LayerBox(1)->setChecked(true);
    EXPECT_TRUE(board->LayerShown(1));
}

}  // namespace

namespace {

// A layer drawn by the view, from the whole board's image and, deeper in,
// from its outlines, covers what QtSvg draws of the same file: strokes with
// their round ends, a fill with a hole in it, a circle.
TEST_F(HazardWindowTest, TheLayersAreDrawnAsQtSvgDrawsThem) {
    const std::string svg = tree_.Path("layer.svg");
    std::ofstream(svg)
        << R"(<svg xmlns="http://www.w3.org/2000/svg" width="40mm" height="30mm" viewBox="0 0 40 30">
<path d="M 4 4 L 36 4 L 36 26 L 4 26 Z M 10 10 L 10 20 L 30 20 L 30 10 Z" fill="#c83434" fill-rule="evenodd"/>
<path d="M 2 28 L 38 2" stroke="#4d7fc4" stroke-width="1.2" stroke-linecap="round" fill="none"/>
<circle cx="20" cy="15" r="3" stroke="#c2c200" stroke-width="0.5" fill="none"/>
</svg>)";
    qm::report::HazardReport none;
    BoardView view;
    view.resize(600, 450);
    view.SetHazards(&none, qm::report::BoxMm{0, 0, 40, 30});
    ASSERT_TRUE(view.AddLayer("L", QString::fromStdString(svg)));
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QSvgRenderer reference(QString::fromStdString(svg));
    const QColor background = view.backgroundBrush().color();
    // The pixels that are not the background.
    const auto lit = [&](const QImage& image, int x, int y) {
        const QColor c = image.pixelColor(x, y);
        return std::abs(c.red() - background.red()) + std::abs(c.green() - background.green()) +
                   std::abs(c.blue() - background.blue()) >
               60;
    };
    struct Case {
        double closer;
        QPointF centre, inHole;
    };
    for (const Case& c : {Case{1.0, {20, 15}, {13, 12}}, Case{8.0, {17.5, 15}, {16, 14}}}) {
        SCOPED_TRACE(c.closer);
        view.FitAll();
        view.ZoomBy(c.closer);
        view.centerOn(c.centre);
        view.RenderLayers();
        const QImage shown = view.viewport()->grab().toImage();
        // QtSvg's drawing of the file under the view's own mapping.
        QImage drawn(shown.size(), QImage::Format_ARGB32_Premultiplied);
        drawn.fill(background);
        QPainter p(&drawn);
        p.setRenderHint(QPainter::Antialiasing);
        const QPointF origin = view.mapFromScene(QPointF(0, 0));
        const QPointF far = view.mapFromScene(QPointF(40, 30));
        reference.render(&p, QRectF(origin, far));
        p.end();
        int both = 0, either = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x) {
                const bool a = lit(shown, x, y), b = lit(drawn, x, y);
                both += a && b;
                either += a || b;
            }
        ASSERT_GT(either, 1000);
        // Edges differ by a pixel, and the view adds its dashed frame.
        EXPECT_GT(static_cast<double>(both) / either, 0.93) << both << " of " << either;
        // The hole stays a hole.
        const QPoint hole = view.mapFromScene(c.inHole);
        ASSERT_TRUE(shown.rect().contains(hole));
        EXPECT_FALSE(lit(shown, hole.x(), hole.y()));
    }
}

}  // namespace

namespace {

// A small job made from fabrication data: a 2 mm pad at (30, 20) on the top
// copper with a hole in it, a track from (5, 5) to (15, 5), and a 50 x 40 mm
// outline, all in the files' own plane (Y up). The hazard sits on the pad.
std::string WriteFabJob(const qm::test::TempTree& tree) {
    const std::string folder = tree.MakeDir("board");
    std::ofstream(folder + "/top.gbr") << "%TF.FileFunction,Copper,L1,Top*%\n%FSLAX46Y46*%\n%MOMM*%\n"
                                          "%ADD10C,2.000000*%\n%ADD11C,0.200000*%\n"
                                          "D10*\nX30000000Y20000000D03*\n"
                                          "D11*\nX5000000Y5000000D02*\nX15000000Y5000000D01*\nM02*\n";
    std::ofstream(folder + "/edge.gbr") << "%TF.FileFunction,Profile,NP*%\n%FSLAX46Y46*%\n%MOMM*%\n"
                                           "%ADD10C,0.100000*%\nD10*\nX0Y0D02*\nX50000000Y0D01*\n"
                                           "X50000000Y40000000D01*\nX0Y40000000D01*\nX0Y0D01*\nM02*\n";
    std::ofstream(folder + "/holes.drl") << "M48\nMETRIC\nT1C0.600\n%\nT1\nX30.0Y20.0\nM30\n";
    qm::fab::FabJob job;
    job.dataFolder = folder;
    job.unitsName = "MM";
    job.files = {{folder + "/top.gbr", "F.Cu", "Copper", "Top", 1, false},
                 {folder + "/edge.gbr", "Edge", "Profile", "", 0, false},
                 {folder + "/holes.drl", "PTH", "Plated", "", 0, true}};
    const std::string path = folder + "/board.fabjob";
    std::ofstream(path) << qm::fab::FabJobText(job, "test");
    return path;
}

std::string FabReport(double x, double y) {
    return nlohmann::json{{"status", "hazards"},
                          {"units", "MM"},
                          {"hazardCount", 1},
                          {"hazards",
                           {{{"analysis", 1},
                             {"analysisName", "Trace Width"},
                             {"keyword", "TW"},
                             {"severity", "severe"},
                             {"layer", 1},
                             {"layerName", "F.Cu"},
                             {"positionMm", {{"x", x}, {"y", y}}}}}}}
        .dump();
}

// Whether the colour is far from `background`.
bool Lit(const QColor& c, const QColor& background) {
    return std::abs(c.red() - background.red()) + std::abs(c.green() - background.green()) +
               std::abs(c.blue() - background.blue()) >
           60;
}

// The window draws a fab-data job's layers from its files, and the marker of
// a hazard the engine places on the pad (in the files' plane, Y up) lies on
// the pad's copper as drawn, not on its mirror image.
TEST_F(HazardWindowTest, AFabDataJobsLayersAreDrawnUnderItsMarkers) {
    const std::string job = WriteFabJob(tree_);
    const std::string report = tree_.Path("board/LogFiles/DrcDffReport.json");
    std::filesystem::create_directories(tree_.Path("board/LogFiles"));
    // Beside the pad's hole (0.6 mm across): on copper that is not drilled.
    std::ofstream(report) << FabReport(30.6, 20.0);
    HazardWindow w;
    std::string error;
    ASSERT_TRUE(w.Open(report, job, error)) << error;
    w.resize(1200, 800);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    ASSERT_TRUE(w.WaitForBoard(1000));
    BoardView* board = w.Board();
    std::vector<QString> names;
    for (int i = 0; i < board->LayerCount(); ++i) names.push_back(board->LayerName(i));
    EXPECT_EQ(names, (std::vector<QString>{"F.Cu", "Edge", "Holes"}));
    w.Select(0);
    const QPoint at = board->MarkerPoint(0);
    ASSERT_NE(at, QPoint(-1, -1));
    const QColor background = board->backgroundBrush().color();
    const auto pixel = [&](const QPoint& p) {
        board->RenderLayers();
        return board->viewport()->grab().toImage().pixelColor(p);
    };
    board->SetShown([](int) { return false; });
    EXPECT_TRUE(Lit(pixel(at), background)) << "no copper under the marker";
    // Hidden, the copper layer leaves the marker's place empty.
    w.LayerBox(0)->setChecked(false);
    EXPECT_FALSE(Lit(pixel(at), background));
}

// The HTML report's picture of the same job: its marker lies on the pad in
// the page's drawing, as an SVG renderer of its own draws it.
TEST_F(HazardWindowTest, TheReportsPictureOfAFabDataJobHasTheMarkerOnItsFault) {
    const std::string job = WriteFabJob(tree_);
    qm::report::HazardReport report;
    std::string error;
    const std::string file = tree_.Path("fab.json");
    std::ofstream(file) << FabReport(30.6, 20.0);
    ASSERT_TRUE(qm::report::ReadHazardReportFile(file, report, error)) << error;
    std::vector<std::string> notes;
    const std::vector<qm::report::ReportPicture> pictures =
        qm::report::MakeReportPictures(report, job, tree_.MakeDir("scratch"), notes);
    EXPECT_TRUE(notes.empty()) << notes.front();
    ASSERT_EQ(pictures.size(), 1u);
    const std::string page = qm::report::FormatHtmlReport(report, {}, pictures);
    // The marker's place and the picture as the page holds them.
    const auto attribute = [&](const std::string& from, const std::string& name) {
        const size_t at = page.find(name + "=\"", page.find(from));
        return page.substr(at + name.size() + 2, page.find('"', at + name.size() + 2) - at - name.size() - 2);
    };
    const double cx = std::stod(attribute("id=\"m1\"", "cx")), cy = std::stod(attribute("id=\"m1\"", "cy"));
    const size_t svgAt = page.find("<svg", page.find("<figure"));
    const std::string svg = page.substr(svgAt, page.find("<rect class=\"frame\"", svgAt) - svgAt) + "</svg>";
    QSvgRenderer renderer(QByteArray::fromStdString(svg));
    ASSERT_TRUE(renderer.isValid());
    const QRectF view = renderer.viewBoxF();
    QImage image(1000, static_cast<int>(1000 * view.height() / view.width()), QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    renderer.render(&p);
    p.end();
    const auto at = [&](double x, double y) {
        return image.pixelColor(static_cast<int>((x - view.left()) / view.width() * image.width()),
                                static_cast<int>((y - view.top()) / view.height() * image.height()));
    };
    EXPECT_TRUE(Lit(at(cx, cy), Qt::white)) << "no copper under the marker at " << cx << ", " << cy;
    // Beside the pad (3 mm off) the picture is empty: the pad is where the marker is.
    EXPECT_FALSE(Lit(at(cx + 3, cy), Qt::white));
}

}  // namespace
