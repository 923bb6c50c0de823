/*
 * Runs message boxes, file dialogs and modal dialogs against a scripted backend and checks what it
 * answers, records and reports as failures. The fixture holds one session per test and routes each
 * failure text into a vector, so a test can assert on failures instead of dying from them. Tests
 * queue answers, call the ordinary dialog functions, then read the transcript and the collected
 * failures. Answers are taken in the order they were queued, so the script has to follow the order
 * of the calls.
 */
#include <gtest/gtest.h>

#include "platform/headless/HeadlessSession.h"
#include "platform/msgbox/MessageBox.h"
#include "platform/toolkit/HVXFileDialog.h"

namespace {

// A session whose failures are collected rather than failing the test, so
// the failures themselves can be checked.
class HeadlessBackendTest : public ::testing::Test {
protected:
    // The default initializer of session_ has already run when this body starts, so Backend() is
    // usable here.
    HeadlessBackendTest() {
        session_->Backend().SetFailureHandler([this](const std::string& f) { failures.push_back(f); });
    }
    qm::CHeadlessBackend& Backend() { return session_->Backend(); }
    // Destroys the session while the test is still running, so failures raised at its end can be
    // asserted. Backend() dereferences session_ and must not be called afterwards.
    void EndSession() { session_.reset(); }
    // Declared before session_ and therefore destroyed after it: the handler can still push into
    // this vector while the session is being torn down.
    std::vector<std::string> failures;

private:
    std::unique_ptr<qm::CHeadlessSession> session_ = std::make_unique<qm::CHeadlessSession>();
};

TEST_F(HeadlessBackendTest, TranscriptRecordsEveryBoxAndQuestionsTakeScriptedAnswers) {
    Backend().AnswerQuestion(true, "Overwrite?");
    // An answer queued without a text fits whatever question comes next, here "Save changes?".
    Backend().AnswerQuestion(false);
    qm::ShowError("Cannot find it.");
    EXPECT_TRUE(qm::AskYesNo("Overwrite?"));
    qm::ShowWarning("Careful.");
    EXPECT_FALSE(qm::AskYesNo("Save changes?"));
    EXPECT_EQ(qm::ShowMessage(qm::eMsgKind::Plain, "Done.", ""), qm::kMsgOk);

    const auto& t = Backend().Transcript();
    ASSERT_EQ(t.size(), 5u);
    // One row per box in call order. Boxes that ask nothing are recorded with kMsgOk although no
    // answer was scripted for them.
    const std::pair<qm::eMsgKind, int> expected[] = {{qm::eMsgKind::Error, qm::kMsgOk},
                                                     {qm::eMsgKind::Question, qm::kMsgYes},
                                                     {qm::eMsgKind::Warning, qm::kMsgOk},
                                                     {qm::eMsgKind::Question, qm::kMsgNo},
                                                     {qm::eMsgKind::Plain, qm::kMsgOk}};
    for (size_t i = 0; i < t.size(); ++i) {
        EXPECT_EQ(t[i].kind, expected[i].first) << i;
        EXPECT_EQ(t[i].answer, expected[i].second) << i;
    }
    EXPECT_EQ(Backend().Texts(qm::eMsgKind::Question),
              (std::vector<std::string>{"Overwrite?", "Save changes?"}));
    EXPECT_TRUE(failures.empty());
}

TEST_F(HeadlessBackendTest, UnexpectedOrMismatchedQuestionFails) {
    EXPECT_FALSE(qm::AskYesNo("Delete everything?"));  // answered No, and a failure
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(failures[0].find("Delete everything?"), std::string::npos);

    // A text mismatch does not withhold the answer: the question still gets the scripted Yes, and
    // the failure quotes the text that was expected.
    Backend().AnswerQuestion(true, "Save the scheme?");
    EXPECT_TRUE(qm::AskYesNo("Overwrite the scheme?"));
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_NE(failures[1].find("Save the scheme?"), std::string::npos);
}

TEST_F(HeadlessBackendTest, AnswersNeverAskedForFailAtTheEndOfTheSession) {
    // One unused answer of each kind, each reported separately, which gives the two failures
    // below.
    Backend().AnswerQuestion(true);
    Backend().AnswerFileDialog("/tmp/x.dfm");
    EndSession();
    EXPECT_EQ(failures.size(), 2u);
    EXPECT_EQ(qm::GetMessageService(), nullptr);  // the session put back what it replaced
}

TEST_F(HeadlessBackendTest, FileDialogsAreAnsweredFromScriptAndRecorded) {
    Backend().AnswerFileDialog("/jobs/a b/My Scheme");
    Backend().CancelFileDialog();
    HVXFileDialog save(false, "dfm", "(Final DFF)", OFN_HIDEREADONLY | OFN_NOCHANGEDIR,
                       "DFF Scheme Files (*.dfm)|*.dfm|All Files (*.*)|*.*||");
    save.SetTitle("Save DFF Scheme File...");
    save.SetInitialDir("/jobs/a b");
    ASSERT_EQ(save.DoModal(), IDOK);
    EXPECT_EQ(save.GetPathName(), "/jobs/a b/My Scheme.dfm");  // the default extension added
    EXPECT_EQ(save.GetFileTitle(), "My Scheme");
    EXPECT_EQ(save.GetFolderPath(), "/jobs/a b");
    EXPECT_EQ(save.GetFilters(), (std::vector<std::pair<std::string, std::string>>{
                                     {"DFF Scheme Files (*.dfm)", "*.dfm"}, {"All Files (*.*)", "*.*"}}));

    HVXFileDialog open(true);
    EXPECT_EQ(open.DoModal(), IDCANCEL);
    EXPECT_EQ(open.GetFileTitle(), "");
    EXPECT_EQ(open.DoModal(), IDCANCEL);  // nothing scripted: cancelled, and a failure
    // Only the third DoModal counts; the scripted cancel of the first open dialog is an ordinary
    // answer.
    EXPECT_EQ(failures.size(), 1u);

    const auto& seen = Backend().FileDialogs();
    // Every DoModal leaves a record, cancelled or not: one save and two runs of the same open
    // dialog.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_FALSE(seen[0].open);
    EXPECT_EQ(seen[0].title, "Save DFF Scheme File...");
    EXPECT_EQ(seen[0].initialDir, "/jobs/a b");
    EXPECT_EQ(seen[0].proposedName, "(Final DFF)");
    EXPECT_TRUE(seen[1].open);
    EXPECT_FALSE(seen[1].chosen);
}

TEST_F(HeadlessBackendTest, ModalDialogWithoutHandlerFailsAndIsCancelled) {
    qm::RegisterDialogTemplate({43199, "Nobody drives me", 50, 50, {}});
    HVXDialog dlg(43199);
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(failures[0].find("43199"), std::string::npos);

    // A handler that returns without ending the dialog gets the same outcome as no handler:
    // IDCANCEL and one more failure, taking the count from 1 to 2.
    Backend().OnModal(43199, [](HVXDialog&) {});  // leaves it open
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(failures.size(), 2u);
    qm::UnregisterDialogTemplate(43199);
}

}  // namespace
