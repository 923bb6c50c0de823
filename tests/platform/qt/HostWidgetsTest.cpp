// The desktop host's own widgets on Qt's offscreen platform.
#include <QFormLayout>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "ElidedLabel.h"
#include "platform/headless/HeadlessTest.h"
#include "platform/qt/QtTestSupport.h"

namespace qm::test {
namespace {

// A 235-character job path keeps its window within the screen; the middle
// of the path is elided, its start and file name stay, and the tip holds it
// whole.
TEST(HostWidgets, ALongJobPathIsElidedInTheMiddleAndTheWindowFitsTheScreen) {
    CHeadlessTestSession headless;
    QtTestSession qt;
    QString path = "/home/designer/projects";
    while (path.size() < 220) path += "/a-rather-long-folder-name";
    path += "/board.kicad_pcb";
    ASSERT_GE(path.size(), 235);
    QWidget window;
    auto* form = new QFormLayout(&window);
    auto* label = new ElidedLabel(path);
    form->addRow("Job:", label);
    window.show();
    QtTestSession::Settle();
    const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_LE(window.frameGeometry().width(), avail.width());
    EXPECT_EQ(label->toolTip(), path);
    EXPECT_NE(label->text(), path);
    EXPECT_TRUE(label->text().startsWith("/home/designer")) << label->text().toStdString();
    EXPECT_TRUE(label->text().endsWith("board.kicad_pcb")) << label->text().toStdString();
    EXPECT_TRUE(label->text().contains(QChar(0x2026))) << label->text().toStdString();
    // Wide enough, the whole path shows.
    window.resize(label->fontMetrics().horizontalAdvance(path) + 200, window.height());
    QtTestSession::Settle();
    EXPECT_EQ(label->text(), path);
}

}  // namespace
}  // namespace qm::test
