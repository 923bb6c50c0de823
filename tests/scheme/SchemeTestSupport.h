// Shared pieces of the scheme tests: a message recorder, file helpers and a
// job with distinct values in every kind of field.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/msgbox/MessageBox.h"
#include "scheme/SchemeJob.h"

namespace qm::test {

class RecordingMessages : public IMessageService {
public:
    RecordingMessages() { previous_ = SetMessageService(this); }
    ~RecordingMessages() override { SetMessageService(previous_); }
    RecordingMessages(const RecordingMessages&) = delete;
    RecordingMessages& operator=(const RecordingMessages&) = delete;

    int Show(eMsgKind kind, const std::string& text, const std::string&) override {
        kinds.push_back(kind);
        texts.push_back(text);
        return kMsgOk;
    }
    std::vector<eMsgKind> kinds;
    std::vector<std::string> texts;

private:
    IMessageService* previous_;
};

inline std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline void Spit(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

inline std::string GoldenPath(const std::string& name) {
    return (std::filesystem::path(__FILE__).parent_path() / "golden" / name).string();
}

// Names of the entries of a directory, for checking that nothing was left.
inline std::vector<std::string> DirEntries(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A job whose fields all hold values that differ from their defaults and from
// each other, so a swapped or dropped field shows in a round trip.
inline void FillDistinct(SchemeJob& job) {
    DialogSettings& s = job.settings;
    s.proximityArea = ProximityArea::DrcWindows;
    s.includeRuleAreas = true;
    s.e2eHazardLimit = 1234;
    s.sameNetHazardLimit = 5678;
    for (int i : {1, 2, 6, 7, 11, 12, 15, 17, 21, 22, 24}) job.SetAnalysisTick(i, true);
    s.SelectLayer(1, true);
    s.SelectLayer(s.LayerCount(), true);

    RuleTableSet t = job.Tables();
    double v = 0.5;
    for (CRuleTable* table : {t.signal, t.plane, t.drill, t.soldermask, t.silkscreen, t.solderpaste}) {
        if (!table) continue;
        for (int row = 1; row <= table->Rows(); ++row)
            for (int col = 2; col <= table->Cols(); ++col) table->Set(v += 0.25, row, col, false);
    }
    // A partly filled triple and a layer left out.
    t.signal->Set(kRuleEmpty, 1, 3, false);
    t.signal->Set(kRuleEmpty, 1, 4, false);
    t.drill->Set(kRuleEmpty, 1, 2, false);
    t.drill->Set(kRuleEmpty, 1, 3, false);
    t.drill->Set(kRuleEmpty, 1, 4, false);

    job.pages.signal.strokeMin = 15;
    job.pages.signal.strokeMax = 45.5;
    job.pages.signal.ignoreTeardrops = 1;
    job.pages.plane.twoLegText = "2";
    job.pages.plane.fourLegText = "3";
    job.pages.drill.holeSevere = 8;
    job.pages.drill.holeModerate = kRuleEmpty;
    job.pages.drill.holeWarning = 12.25;
}

}  // namespace qm::test
