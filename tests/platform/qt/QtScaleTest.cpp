// The windows at the scale factor the test runs with (CTest runs it at 1,
// 1.5 and 2 on a 1600 x 1000 screen): each fits the screen's available area,
// its buttons inside it and visible; grids and lists give up the room.
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>

#include "dialog/RunScenario.h"
#include "platform/qt/QtPeers.h"
#include "platform/qt/QtTestSupport.h"
#include "rules/RulesSheetFixture.h"

namespace qm::test {
namespace {

// The window within the screen's area (its title bar counted), and each of
// `ids` shown whole inside the window.
void ExpectFits(CWnd& dialog, std::initializer_list<int> ids) {
    QWidget* window = qt::WidgetOf(dialog);
    ASSERT_NE(window, nullptr);
    const QRect avail = window->screen()->availableGeometry();
    const int frame = window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window);
    const QString scale = qEnvironmentVariable("QT_SCALE_FACTOR", "1");
    EXPECT_LE(window->width(), avail.width()) << scale.toStdString();
    EXPECT_LE(window->height() + frame, avail.height()) << scale.toStdString();
    EXPECT_TRUE(avail.contains(window->geometry()))
        << scale.toStdString() << " " << window->geometry().x() << "," << window->geometry().y() << " "
        << window->width() << "x" << window->height() << " in " << avail.width() << "x" << avail.height();
    for (int id : ids) {
        QWidget* w = qt::WidgetOf(*dialog.GetDlgItem(id));
        ASSERT_NE(w, nullptr) << id;
        EXPECT_TRUE(w->isVisible()) << id;
        const QRect r(w->mapTo(window, QPoint(0, 0)), w->size());
        EXPECT_TRUE(window->rect().contains(r)) << id << " at scale " << scale.toStdString();
    }
}

class QtScaledMainDialog : public DialogScenario {
protected:
    void TearDown() override {
        DialogScenario::TearDown();
        qt_.reset();
    }
    std::unique_ptr<QtTestSession> qt_;
};

TEST_F(QtScaledMainDialog, FitsTheScreenWithItsButtonRowInReach) {
    qt_ = std::make_unique<QtTestSession>();
    SetMessageService(&Backend());
    Open();
    QtTestSession::Settle();
    ExpectFits(*dlg, {IDOK, IDCANCEL, 57670, 1011, 147, 149, 1023, 1022});
}

class QtScaledRulesSheet : public RulesSheetTest {
protected:
    QtScaledRulesSheet() { SetMessageService(&session.Backend()); }
    QtTestSession qt;
};

TEST_F(QtScaledRulesSheet, FitsTheScreenWithOkCancelAndApplyInReach) {
    LoadDefaultRules();
    InModalLoop([&] {
        ExpectFits(sheet, {IDOK, IDCANCEL, CRulesSheetDlg::kApplyId, ID_HELP, CRulesSheetDlg::kTabControlId});
        // The row names, laid over the grid's left edge, end where its rows
        // end: above the horizontal scroll bar a smaller grid shows.
        QtTestSession::Settle();
        auto* view = qobject_cast<QTableView*>(qt::WidgetOf(sheet.Page(kPageSignal).grid));
        ASSERT_NE(view, nullptr);
        auto* names = view->findChild<QTableView*>();
        ASSERT_NE(names, nullptr);
        ASSERT_TRUE(names->isVisible());
        const int rowsEnd = view->viewport()->geometry().bottom();
        EXPECT_LE(names->geometry().bottom(), rowsEnd)
            << "scroll bar " << view->horizontalScrollBar()->isVisible();
        sheet.EndDialog(IDCANCEL);
    });
    sheet.DoModal();
}

}  // namespace
}  // namespace qm::test
