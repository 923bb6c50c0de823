// The KiCad engine's system schemes of two fabrication capability classes:
// the class's minimum track as the trace width minimum (and no maximum), its
// minimum space as the Severe limit of the signal proximity rules with
// Moderate and Warning 0.025 and 0.05 mm above; every other value the
// default of a new scheme.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>

#include "SchemeCliRunner.h"

namespace {

using qm::test::CliDir;
using qm::test::CliRun;

// keyword,role -> value of layer `layer` in the export of `scheme`.
std::map<std::string, std::string> Values(CliDir& dir, const std::string& scheme, int layer) {
    const CliRun r = dir.Run({"export", scheme, "--format", "csv"});
    EXPECT_EQ(r.status, 0) << r.err;
    std::map<std::string, std::string> out;
    std::istringstream in(r.out);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::vector<std::string> f;
        std::stringstream fields(line);
        for (std::string x; std::getline(fields, x, ',');) f.push_back(x);
        if (f.size() >= 7 && f[3] == std::to_string(layer)) out[f[5] + "," + f[2]] = f[6];
    }
    return out;
}

TEST(FabClassSchemes, TrackAndSpaceAreTheClasssTheRestTheDefaults) {
    struct Case {
        const char* scheme;
        const char* track;
        const char* severe;
        const char* moderate;
        const char* warning;
    };
    const Case cases[] = {
        {"Standard Class", "0.15", "0.1", "0.125", "0.15"},
        {"Advanced Class", "0.1", "0.075", "0.1", "0.125"},
    };
    CliDir dir;
    ASSERT_EQ(dir.Run({"new", "--layers", "32", "--units", "mm", "-o", dir.Path("new.dfm")}).status, 0);
    const std::map<std::string, std::string> defaults = Values(dir, dir.Path("new.dfm"), 7);
    ASSERT_FALSE(defaults.empty());
    for (const Case& c : cases) {
        const std::string file = std::string(QM_KICAD_SCHEMES) + "/" + c.scheme + ".dfm";
        ASSERT_EQ(dir.Run({"check", file}).status, 0) << file;
        for (int layer : {1, 7, 32}) {
            std::map<std::string, std::string> v = Values(dir, file, layer);
            EXPECT_EQ(v["TRACE_WIDTHS,Minimum"], c.track) << c.scheme;
            EXPECT_EQ(v["TRACE_WIDTHS,Maximum"], "") << c.scheme;
            for (const char* rule : {"TRACE_TO_TRACE", "TRACE_TO_PAD", "PAD_TO_PAD"}) {
                EXPECT_EQ(v[std::string(rule) + ",Severe"], c.severe) << c.scheme << " " << rule;
                EXPECT_EQ(v[std::string(rule) + ",Moderate"], c.moderate) << c.scheme << " " << rule;
                EXPECT_EQ(v[std::string(rule) + ",Warning"], c.warning) << c.scheme << " " << rule;
            }
            if (layer != 7) continue;
            // Nothing else moved.
            int same = 0;
            for (const auto& [key, value] : defaults) {
                if (key.rfind("TRACE_WIDTHS,", 0) == 0 || key.rfind("TRACE_TO_TRACE,", 0) == 0 ||
                    key.rfind("TRACE_TO_PAD,", 0) == 0 || key.rfind("PAD_TO_PAD,", 0) == 0)
                    continue;
                EXPECT_EQ(v[key], value) << c.scheme << " " << key;
                ++same;
            }
            EXPECT_GT(same, 50);
        }
    }
}

// "KiCad Checks" grades no board made to the usual 0.2 mm rules for its
// track widths: 6 th (0.15 mm) at least, no maximum; every other threshold
// stays the default of a new scheme in thousandths.
TEST(FabClassSchemes, KicadChecksTakesOnlyTheTraceWidthFromTheClasses) {
    CliDir dir;
    ASSERT_EQ(dir.Run({"new", "--layers", "32", "--units", "th", "-o", dir.Path("new.dfm")}).status, 0);
    const std::map<std::string, std::string> defaults = Values(dir, dir.Path("new.dfm"), 7);
    const std::string file = std::string(QM_KICAD_SCHEMES) + "/KiCad Checks.dfm";
    ASSERT_EQ(dir.Run({"check", file}).status, 0) << file;
    for (int layer : {1, 7, 32}) {
        std::map<std::string, std::string> v = Values(dir, file, layer);
        EXPECT_EQ(v["TRACE_WIDTHS,Minimum"], "6") << layer;
        EXPECT_EQ(v["TRACE_WIDTHS,Maximum"], "") << layer;
        if (layer != 7) continue;
        for (const auto& [key, value] : defaults) {
            if (key.rfind("TRACE_WIDTHS,", 0) != 0) {
                EXPECT_EQ(v[key], value) << key;
            }
        }
    }
}

}  // namespace
