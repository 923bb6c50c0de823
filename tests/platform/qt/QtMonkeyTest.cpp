// The monkey: the main dialog on a job and the rules sheet in real widgets,
// fed thousands of random but reproducible key presses, clicks, double
// clicks and tab switches. After each batch the windows must still be there
// and answer, and a sheet that takes OK must have stored what its grids
// showed.
//
//   QM_MONKEY_SEED    the seed (default 1)
//   QM_MONKEY_EVENTS  how many inputs (default 1500)
#include <QApplication>
#include <QPushButton>
#include <QTabBar>
#include <QTimer>
#include <cstdlib>
#include <random>

#include "dialog/RunScenario.h"
#include "model/Catalogue.h"
#include "platform/qt/QtPeers.h"
#include "platform/qt/QtTestSupport.h"
#include "platform/toolkit/HVXFileDialog.h"
#include "platform/toolkit/ToolkitBackend.h"
#include "rules/CRulesSheetDlg.h"

namespace qm::test {
namespace {

int EnvNumber(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::atoi(v) : fallback;
}

// The Qt backend, except that file dialogs are cancelled and help is only
// counted: a monkey must neither browse the disk nor start a browser.
class MonkeyBackend : public IToolkitBackend {
public:
    explicit MonkeyBackend(IToolkitBackend& real) : real_(real) {}
    void RunModalLoop(HVXDialog& dialog) override { real_.RunModalLoop(dialog); }
    int RunFileDialog(HVXFileDialog&) override {
        ++fileDialogs;
        return IDCANCEL;
    }
    void ShowHelp(int, unsigned) override { ++helps; }
    std::unique_ptr<IWindowPeer> CreatePeer(CWnd& wnd) override { return real_.CreatePeer(wnd); }
    int fileDialogs = 0;
    int helps = 0;

private:
    IToolkitBackend& real_;
};

// Message boxes are counted and answered at random, without a window.
class MonkeyMessages : public IMessageService {
public:
    explicit MonkeyMessages(std::mt19937& rng) : rng_(rng) {}
    int Show(eMsgKind kind, const std::string& text, const std::string&) override {
        ++shown;
        last = text;
        if (kind != eMsgKind::Question) return kMsgOk;
        return rng_() % 2 ? kMsgYes : kMsgNo;
    }
    int shown = 0;
    std::string last;

private:
    std::mt19937& rng_;
};

class QtMonkeyTest : public DialogScenario {
protected:
    void TearDown() override {
        DialogScenario::TearDown();
        SetExecRunner(oldRunner_);
        qt_.reset();
    }

    // One run: `events` inputs from `seed`.
    void Run(unsigned seed, int events) {
        rng_.seed(seed);
        remaining_ = events;
        batch_ = 100;
        qt_ = std::make_unique<QtTestSession>();
        MonkeyBackend backend(*GetToolkitBackend());
        IToolkitBackend* oldBackend = SetToolkitBackend(&backend);
        MonkeyMessages messages(rng_);
        messages_ = &messages;
        IMessageService* oldService = SetMessageService(&messages);
        oldRunner_ = SetExecRunner(&runner_);
        install->InstallEngine(0);
        // What the monkey types as a user directory may be a relative path:
        // it lands in the test's own tree.
        const std::filesystem::path oldCwd = std::filesystem::current_path();
        std::filesystem::current_path(tree.Root());

        OpenAsTheHostDoes();
        QEventLoop loop;
        loop_ = &loop;
        Schedule();
        loop.exec();
        loop_ = nullptr;

        std::filesystem::current_path(oldCwd);
        SetMessageService(oldService);
        SetToolkitBackend(oldBackend);
        RecordProperty("events", events - remaining_);
        std::printf(
            "monkey seed %u: %d events, %d checks (%d sheet commits compared), %d sheets opened, "
            "%d message boxes, %d reopenings\n",
            seed, events - remaining_, checks_, compared_, sheetsOpened_, messages.shown, reopened_);
    }

private:
    CRulesSheetDlg* Sheet() const {
        CRulesSheetDlg* s = CRulesSheetDlg::Current();
        return s && s->IsWindowCreated() && !s->HasEnded() ? s : nullptr;
    }
    // The window a user works in now: the open modal dialog, else the main one.
    QWidget* TopWindow() const {
        if (QWidget* modal = QApplication::activeModalWidget()) return modal;
        return dlg && CQuillmarkDlg::IsLive(dlg) && dlg->IsWindowCreated() ? qt::WidgetOf(*dlg) : nullptr;
    }

    // Runs one input on the window on top. A click that opens a modal dialog
    // runs its loop inside the step; the timer goes on there and drives the
    // new window (one level per window), and the level below waits.
    // A timer never fires inside its own handler, so each step schedules
    // the next on a timer of its own: that one fires in a modal loop too.
    void Schedule() {
        if (loop_)
            QTimer::singleShot(0, &context_, [this] {
                if (loop_) OnTimer(*loop_);
            });
    }
    void OnTimer(QEventLoop& loop) {
        Schedule();
        if (HasFatalFailure()) return Quit(loop);
        if (!dlg || !CQuillmarkDlg::IsLive(dlg) || !dlg->IsWindowCreated() || dlg->HasEnded()) {
            if (!levels_.empty()) return;  // the main dialog closes under a step; wait for it
            // The user closed the dialog (or it ended itself, hidden): the
            // host opens it again.
            if (CQuillmarkDlg::IsLive(dlg) && dlg->IsWindowCreated()) dlg->DestroyWindow();
            if (CQuillmarkDlg::IsLive(dlg)) delete dlg;
            dlg = nullptr;
            ++reopened_;
            OpenAsTheHostDoes();
            return;
        }
        QWidget* top = TopWindow();
        if (!top) return;
        for (QWidget* level : levels_)
            if (level == top) return;  // a step on this window is under way
        if (remaining_ <= 0) {
            // Done: the levels close from the innermost, then the loop ends.
            if (CRulesSheetDlg* sheet = Sheet()) {
                ClickButton(*sheet, IDCANCEL);
            } else if (top != qt::WidgetOf(*dlg)) {
                // Another modal dialog (Save Scheme): cancelled; one that has
                // ended already closes once its loop sees it.
                auto* other = dynamic_cast<HVXDialog*>(qt::WndOfWidget(top));
                if (other && !other->HasEnded()) {
                    QTest::keyClick(top, Qt::Key_Escape);
                    QtTestSession::Settle();
                }
            } else if (levels_.empty()) {
                Quit(loop);
            }
            return;
        }
        levels_.push_back(top);
        if (sinceCheck_ >= batch_) {
            sinceCheck_ = 0;
            Check();
        } else {
            ++sinceCheck_;
            --remaining_;
            Step(top);
        }
        levels_.pop_back();
    }

    // As CQuillmarkApp::Create: made, then shown.
    void OpenAsTheHostDoes() {
        Open();
        if (dlg && !dlg->HasEnded()) dlg->ShowWindow(SW_SHOW);
        QtTestSession::Settle();
    }

    void Quit(QEventLoop& loop) {
        loop_ = nullptr;
        loop.quit();
    }

    void ClickButton(CWnd& dialog, int id) {
        auto* button = WidgetOf<QPushButton>(dialog.GetDlgItem(id));
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        QtTestSession::Settle();
    }

    QWidget* KeyTarget(QWidget* top) const {
        if (QWidget* popup = QApplication::activePopupWidget()) return popup;
        QWidget* focus = QApplication::focusWidget();
        if (focus && focus->window() == top && focus->isVisible()) return focus;
        if (QWidget* f = top->focusWidget(); f && f->isVisible()) return f;
        return top;
    }

    void Step(QWidget* top) {
        static constexpr Qt::Key kKeys[] = {Qt::Key_Return, Qt::Key_Escape, Qt::Key_Tab,   Qt::Key_Backtab,
                                            Qt::Key_Left,   Qt::Key_Right,  Qt::Key_Up,    Qt::Key_Down,
                                            Qt::Key_Delete, Qt::Key_F1,     Qt::Key_F2,    Qt::Key_Backspace,
                                            Qt::Key_Period, Qt::Key_Minus,  Qt::Key_Space, Qt::Key_F4};
        // The clipboard, the page switches and the mnemonics.
        static constexpr struct {
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
        } kChords[] = {{Qt::Key_C, Qt::ControlModifier},
                       {Qt::Key_V, Qt::ControlModifier},
                       {Qt::Key_Tab, Qt::ControlModifier},
                       {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier},
                       {Qt::Key_PageDown, Qt::ControlModifier},
                       {Qt::Key_PageUp, Qt::ControlModifier},
                       {Qt::Key_Down, Qt::AltModifier},
                       {Qt::Key_S, Qt::AltModifier},
                       {Qt::Key_P, Qt::AltModifier},
                       {Qt::Key_L, Qt::AltModifier}};
        const unsigned what = rng_() % 100;
        if (what < 30) {  // a letter or a digit
            const char* typed = "0123456789.abcmthinu";
            const char c = typed[rng_() % 20];
            QTest::keyClick(KeyTarget(top), c);
        } else if (what < 55) {
            QTest::keyClick(KeyTarget(top), kKeys[rng_() % std::size(kKeys)]);
        } else if (what < 60) {
            const auto& chord = kChords[rng_() % std::size(kChords)];
            QTest::keyClick(KeyTarget(top), chord.key, chord.modifiers);
        } else if (what < 95) {
            QWidget* in = QApplication::activePopupWidget() ? QApplication::activePopupWidget() : top;
            const QPoint at(static_cast<int>(rng_() % std::max(in->width(), 1)),
                            static_cast<int>(rng_() % std::max(in->height(), 1)));
            QWidget* child = in->childAt(at);
            QWidget* target = child ? child : in;
            const QPoint local = target->mapFrom(in, at);
            if (rng_() % 5 == 0) {
                QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, local);
                if (QPointer<QWidget> alive = target)
                    QTest::mouseDClick(alive, Qt::LeftButton, Qt::NoModifier, local);
            } else {
                QTest::mouseClick(target, Qt::LeftButton,
                                  rng_() % 8 == 0 ? Qt::ShiftModifier : Qt::NoModifier, local);
            }
        } else if (CRulesSheetDlg* sheet = Sheet()) {
            // A tab switch.
            for (QTabBar* bar : qt::WidgetOf(*sheet)->findChildren<QTabBar*>())
                if (bar->isVisible() && bar->count() > 0)
                    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier,
                                      bar->tabRect(static_cast<int>(rng_() % bar->count())).center());
        } else if (rng_() % 3 == 0) {
            // The main dialog's rules button, so the sheet gets its share.
            ++sheetsOpened_;
            ClickButton(*dlg, CQuillmarkDlg::kIdRulesSheet);
            return;
        }
        QtTestSession::Settle();
    }

    // The windows still answer; a sheet that takes OK stored what it showed.
    void Check() {
        ++checks_;
        lastMessage_ = messages_ ? messages_->last : "";
        ASSERT_TRUE(CQuillmarkDlg::IsLive(dlg));
        QWidget* main = qt::WidgetOf(*dlg);
        ASSERT_NE(main, nullptr);
        EXPECT_TRUE(main->isVisible() || dlg->HasEnded())
            << "the main dialog is hidden but still open (its window "
            << ((dlg->GetStyle() & WS_VISIBLE) ? "visible" : "hidden") << ", last message: " << lastMessage_
            << ")";
        CRulesSheetDlg* sheet = Sheet();
        if (!sheet) return;
        if (QWidget* popup = QApplication::activePopupWidget()) {
            popup->close();
            QtTestSession::Settle();
        }
        auto* page = dynamic_cast<CRuleGridPage*>(sheet->tabSheet.GetActivePage());
        ASSERT_NE(page, nullptr) << "the sheet shows no page";
        QWidget* gridWidget = qt::WidgetOf(page->grid);
        ASSERT_NE(gridWidget, nullptr);
        ASSERT_TRUE(gridWidget->isVisible() && gridWidget->isEnabled()) << "the active page's grid is gone";
        // A click on a rule cell makes it current: the grid answers.
        int col = 2;
        while (col <= page->grid.GetColumnCount() && page->grid.GetColumnWidth(col) <= 0) ++col;
        ClickSpot(qt::GridCellSpot(page->grid, 1, col));
        if (!Sheet()) return;
        EXPECT_EQ(page->grid.GetCurrentRow(), 1);
        EXPECT_EQ(page->grid.GetCurrentCol(), col);

        // What every grid shows, then OK.
        struct Shown {
            CRuleGridPage* page;
            std::vector<std::vector<std::string>> cells;
        };
        std::vector<Shown> shown;
        for (int i = 0; i < sheet->tabSheet.GetPageCount(); ++i) {
            auto* p = dynamic_cast<CRuleGridPage*>(sheet->tabSheet.GetPage(i));
            if (!p) continue;
            Shown s{p, {}};
            for (int r = 1; r <= p->LastRow(); ++r) {
                s.cells.emplace_back();
                for (int c = 2; c <= p->Traits().lastColumn; ++c)
                    s.cells.back().push_back(p->grid.GetItem(r, c));
            }
            shown.push_back(std::move(s));
        }
        ClickButton(*sheet, IDOK);
        if (Sheet()) return;  // refused (an order error): the sheet stays open, as it must
        ++compared_;
        for (const Shown& s : shown) {
            CRuleTable* table = s.page->Table();
            ASSERT_NE(table, nullptr);
            std::vector<std::string> texts;
            for (int r = 1; r <= static_cast<int>(s.cells.size()); ++r)
                for (int c = 2; c <= s.page->Traits().lastColumn; ++c) {
                    const int tcol = s.page->TableColumn(c);
                    if (tcol < 2 || tcol > table->Cols() || r > table->Rows()) continue;
                    texts.assign(3, std::string());
                    // Ratios, angles and counts are shown without units.
                    const int index =
                        table->Choices(r, tcol, texts, qm::IsUnitlessColumn(s.page->Traits().page, tcol));
                    EXPECT_EQ(texts[static_cast<size_t>(index)], s.cells[r - 1][c - 2])
                        << "page " << s.page->PageId() << " row " << r << " column " << c;
                }
        }
    }

    std::unique_ptr<QtTestSession> qt_;
    MonkeyMessages* messages_ = nullptr;
    std::string lastMessage_;
    QObject context_;
    QEventLoop* loop_ = nullptr;
    RecordingRunner runner_;
    IExecRunner* oldRunner_ = nullptr;
    std::mt19937 rng_;
    std::vector<QWidget*> levels_;
    int remaining_ = 0;
    int batch_ = 100;
    int sinceCheck_ = 0;
    int checks_ = 0;
    int compared_ = 0;
    int sheetsOpened_ = 0;
    int reopened_ = 0;
};

TEST_F(QtMonkeyTest, RandomInputKeepsTheWindowsAliveAndTheTablesTrue) {
    const int seed = EnvNumber("QM_MONKEY_SEED", 1);
    SCOPED_TRACE(::testing::Message() << "seed " << seed);
    Run(static_cast<unsigned>(seed), EnvNumber("QM_MONKEY_EVENTS", 1500));
}

}  // namespace
}  // namespace qm::test
