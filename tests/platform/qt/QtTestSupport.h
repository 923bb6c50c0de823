// For the widget-level tests: one application object for the process (Qt's
// offscreen platform, set by the test's environment), the Qt backend for the
// test's lifetime, and the user's mouse and keys on the real widgets.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "platform/qt/QtBackend.h"
#include "platform/qt/QtPeers.h"
#include "platform/qt/QtTesting.h"
#include "platform/toolkit/CWnd.h"
#include "platform/toolkit/HVXDialog.h"

// The system font library keeps a few allocations for the life of the
// process; the leak checker of sanitizer builds is told so. (Each test
// executable has one source file that includes this header.)
extern "C" __attribute__((used)) inline const char* __lsan_default_suppressions() {
    return "leak:libfontconfig\n";
}

namespace qm::test {

inline int& AppArgc() {
    static int argc = 1;
    return argc;
}
inline char** AppArgv() {
    static char name[] = "quillmark-qt-test";
    static char* argv[] = {name, nullptr};
    return argv;
}

// The Qt backend; made after a headless session in a fixture, it takes over
// the windows and puts the headless backend back when it goes.
class QtTestSession {
public:
    QtTestSession() : session_(AppArgc(), AppArgv()) {}
    ~QtTestSession() { Settle(); }
    static void Settle() { CQtSession::ProcessEvents(); }

private:
    // One application object for the whole test process: made before the
    // first session and kept, so no test pays for a second one.
    static bool MakeApp() {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);  // also when run by hand
        if (!QApplication::instance()) new QApplication(AppArgc(), AppArgv());
        return true;
    }
    bool app_ = MakeApp();
    CQtSession session_;
};

// Runs `script` inside the modal loop that the caller starts next (DoModal,
// or a click that opens a modal dialog). An ASSERT that fails in the script
// returns from it with the dialog still open, and the loop would wait for
// the test runner's timeout: the dialog on top is then ended, so the test
// fails at once with its message.
inline void InModalLoop(std::function<void()> script) {
    QTimer::singleShot(0, [script = std::move(script)] {
        QtTestSession::Settle();
        script();
        if (!::testing::Test::HasFatalFailure()) return;
        QWidget* top = QApplication::activeModalWidget();
        if (auto* dialog = dynamic_cast<HVXDialog*>(top ? qt::WndOfWidget(top) : nullptr))
            dialog->EndDialog(IDCANCEL);
        else if (top)
            top->close();
    });
}

template <class W = QWidget>
W* WidgetOf(const CWnd* wnd) {
    return wnd ? qobject_cast<W*>(qt::WidgetOf(*wnd)) : nullptr;
}

inline void ClickAt(QWidget* w, QPoint at = {}, Qt::KeyboardModifiers m = Qt::NoModifier) {
    ASSERT_NE(w, nullptr);
    QTest::mouseClick(w, Qt::LeftButton, m, at.isNull() ? w->rect().center() : at);
    QtTestSession::Settle();
}

inline void ClickSpot(const qt::GridSpot& spot, Qt::KeyboardModifiers m = Qt::NoModifier) {
    ASSERT_NE(spot.widget, nullptr) << "the cell is not in view";
    ClickAt(spot.widget, spot.point, m);
}

inline void DoubleClickSpot(const qt::GridSpot& spot) {
    ASSERT_NE(spot.widget, nullptr) << "the cell is not in view";
    // A double click is a click, then a second press that comes as a double click.
    QTest::mouseClick(spot.widget, Qt::LeftButton, Qt::NoModifier, spot.point);
    QTest::mouseDClick(spot.widget, Qt::LeftButton, Qt::NoModifier, spot.point);
    QtTestSession::Settle();
}

inline void Keys(QWidget* w, const QString& text) {
    ASSERT_NE(w, nullptr);
    QTest::keyClicks(w, text);
    QtTestSession::Settle();
}

inline void Key(QWidget* w, Qt::Key key, Qt::KeyboardModifiers m = Qt::NoModifier) {
    ASSERT_NE(w, nullptr);
    QTest::keyClick(w, key, m);
    QtTestSession::Settle();
}

}  // namespace qm::test
