// Help topics: which section of the user guide each dialog and rule page
// opens, that the guide has those sections, and that the guide's own links
// and pictures lead somewhere.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "res/HelpTopics.h"

namespace fs = std::filesystem;

namespace {

fs::path SourceDir() {
    const char* dir = std::getenv("QM_SOURCE_DIR");
    return dir ? fs::path(dir) : fs::path(".");
}

// The guide's chapters by file name.
std::map<std::string, std::string> GuideChapters() {
    std::map<std::string, std::string> chapters;
    for (const auto& entry : fs::directory_iterator(SourceDir() / "docs" / "guide")) {
        if (entry.path().extension() != ".md") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        chapters[entry.path().filename().string()] = text.str();
    }
    return chapters;
}

// Every explicit section id ({#id}) of the guide, with the chapter it is in.
std::multimap<std::string, std::string> SectionIds() {
    std::multimap<std::string, std::string> ids;
    const std::regex id(R"(\{#([A-Za-z0-9_-]+)\})");
    for (const auto& [file, text] : GuideChapters())
        for (std::sregex_iterator m(text.begin(), text.end(), id), end; m != end; ++m)
            ids.emplace((*m)[1], file);
    return ids;
}

// Restores an environment variable when the test ends.
class EnvVar {
public:
    explicit EnvVar(const char* name) : name_(name) {
        if (const char* v = std::getenv(name)) saved_ = v;
    }
    ~EnvVar() {
        if (saved_.empty())
            ::unsetenv(name_);
        else
            ::setenv(name_, saved_.c_str(), 1);
    }
    void Set(const std::string& value) { ::setenv(name_, value.c_str(), 1); }
    void Unset() { ::unsetenv(name_); }

private:
    const char* name_;
    std::string saved_;
};

}  // namespace

TEST(HelpTopics, EachDialogAndRulePageHasItsSection) {
    const struct {
        int context;
        const char* anchor;
    } cases[] = {
        {103, "main-dialog"},       // the setup dialog
        {136, "save-scheme"},       // Save Scheme
        {143, "rules-sheet"},       // the sheet itself, when no page is active
        {144, "rules-signal"},      // the page templates are numbered 144 Signal,
        {145, "rules-drill"},       // 145 Drill, 146 Plane, 147 Silkscreen,
        {146, "rules-plane"},       // 148 Soldermask, 149 Solderpaste: not in
        {147, "rules-silkscreen"},  // the order of the tabs
        {148, "rules-soldermask"}, {149, "rules-solderpaste"},
        {0, "introduction"},    // a dialog without a context of its own
        {142, "introduction"},  // neighbours of the known ids
        {150, "introduction"},     {-1, "introduction"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(qm::HelpTopicFor(c.context), c.anchor) << "context " << c.context;
}

TEST(HelpTopics, EveryTopicIsASectionOfTheGuide) {
    const auto ids = SectionIds();
    ASSERT_FALSE(ids.empty()) << "no guide chapters under " << (SourceDir() / "docs" / "guide");
    std::set<std::string> topics = {qm::HelpBatchTopic(), qm::HelpTopicFor(0)};
    for (int context = 100; context < 200; ++context) topics.insert(qm::HelpTopicFor(context));
    for (const std::string& topic : topics) EXPECT_EQ(ids.count(topic), 1u) << "section {#" << topic << "}";
}

TEST(HelpTopics, GuideLinksAndIdsAreSound) {
    const auto ids = SectionIds();
    std::set<std::string> seen;
    for (const auto& [id, file] : ids) EXPECT_TRUE(seen.insert(id).second) << "id {#" << id << "} twice";

    const std::regex link(R"(\]\(#([A-Za-z0-9_-]+)\))");
    for (const auto& [file, text] : GuideChapters())
        for (std::sregex_iterator m(text.begin(), text.end(), link), end; m != end; ++m)
            EXPECT_EQ(ids.count((*m)[1]), 1u) << file << " links to #" << (*m)[1] << ", which no section has";
}

TEST(HelpTopics, GuideShowsEveryExamplePicture) {
    const fs::path pictures = SourceDir() / "src" / "res" / "pictures";
    std::string guide;
    for (const auto& [file, text] : GuideChapters()) guide += text;

    // Every picture the guide names exists.
    const std::regex ref(R"(src/res/pictures/([A-Za-z0-9_.-]+\.svg))");
    for (std::sregex_iterator m(guide.begin(), guide.end(), ref), end; m != end; ++m)
        EXPECT_TRUE(fs::exists(pictures / (*m)[1].str()))
            << "the guide shows " << (*m)[1] << ", which is missing";

    // Every example picture of a rule is shown (the icons are not rules).
    for (const auto& entry : fs::directory_iterator(pictures)) {
        const std::string name = entry.path().filename().string();
        if (entry.path().extension() != ".svg" || name.find("-icon-") != std::string::npos) continue;
        EXPECT_NE(guide.find("src/res/pictures/" + name), std::string::npos)
            << name << " is in no rule of the guide";
    }
}

TEST(HelpTopics, GuideFileAndUrl) {
    EnvVar guideDir("QM_GUIDE_DIR");

    // A directory with characters that mean something in a URL.
    guideDir.Set("/opt/qm docs/#1 100%/guide/");
    EXPECT_EQ(qm::HelpGuideFile(), "/opt/qm docs/#1 100%/guide/index.html");
    EXPECT_EQ(qm::HelpUrlFor(148), "file:///opt/qm%20docs/%231%20100%25/guide/index.html#rules-soldermask");
    EXPECT_EQ(qm::HelpUrlForTopic(qm::HelpBatchTopic()),
              "file:///opt/qm%20docs/%231%20100%25/guide/index.html#batch");

    // Without the variable the guide is the installed or the built one.
    guideDir.Unset();
    const std::string file = qm::HelpGuideFile();
    EXPECT_TRUE(file.size() > 11 && file.compare(file.size() - 11, 11, "/index.html") == 0) << file;
    EXPECT_EQ(qm::HelpUrlFor(103).rfind("file:///", 0), 0u);
    EXPECT_NE(qm::HelpUrlFor(103).find("#main-dialog"), std::string::npos);
}
