// The engine's command line: as the dialog builds and shows it, and as the engines read it back.
#include "kit/EngineCommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qm {
namespace {

bool Parse(std::vector<std::string> args, EngineCommandLine& line) {
    args.insert(args.begin(), "DrcDff.exe");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    return ParseEngineCommandLine(static_cast<int>(argv.size()), argv.data(), line);
}

TEST(EngineCommandLine, TheDialogsFormsAndNothingElse) {
    EngineCommandLine line;
    ASSERT_TRUE(Parse({"-rcl", "-q", "-p", "/jobs/a b/board.kicad_pcb", "-scheme", "/s/\"x\".dfm"}, line));
    EXPECT_TRUE(line.fromLayout);
    EXPECT_EQ(line.jobPath, "/jobs/a b/board.kicad_pcb");
    EXPECT_EQ(line.schemePath, "/s/\"x\".dfm");
    EngineCommandLine work;
    ASSERT_TRUE(Parse({"-rcl", "-p", "j", "-scheme", "s"}, work));
    EXPECT_FALSE(work.fromLayout);

    const std::vector<std::vector<std::string>> refused = {
        {},
        {"-p", "j", "-scheme", "s"},
        {"-rcl", "-p", "j"},
        {"-rcl", "-p", "j", "-scheme"},
        {"-rcl", "-p", "", "-scheme", "s"},
        {"-rcl", "-p", "j", "-scheme", ""},
        {"-rcl", "-p", "j", "-scheme", "s", "extra"},
        {"-rcl", "-scheme", "s", "-p", "j"},
        {"-q", "-rcl", "-p", "j", "-scheme", "s"},
    };
    for (const auto& args : refused) {
        EngineCommandLine l;
        EXPECT_FALSE(Parse(args, l)) << testing::PrintToString(args);
    }
}

TEST(EngineCommandLine, WhatTheRunHandsOverIsWhatTheEngineReads) {
    for (const EngineCommandLine& line :
         {EngineCommandLine{true, "/jobs/a b/board.kicad_pcb", "/s/\"x\" 'y'.dfm"},
          EngineCommandLine{false, "board.pcb", "C:\\s\\(Final DFF).dfm"}}) {
        std::vector<std::string> argv = EngineArgv("/opt/kvr/DrcDff.exe", line);
        EXPECT_EQ(argv.front(), "/opt/kvr/DrcDff.exe");
        EngineCommandLine back;
        ASSERT_TRUE(Parse({argv.begin() + 1, argv.end()}, back)) << testing::PrintToString(argv);
        EXPECT_EQ(back.fromLayout, line.fromLayout);
        EXPECT_EQ(back.jobPath, line.jobPath);
        EXPECT_EQ(back.schemePath, line.schemePath);
    }
    EXPECT_EQ(EngineArgv("e", {false, "j", "s"}),
              (std::vector<std::string>{"e", "-rcl", "-p", "j", "-scheme", "s"}));
    EXPECT_EQ(EngineCommandLineText("/opt/DrcDff.exe",
                                    {true, "/jobs/a b/b.pcb", "/jobs/a b/Config/(Final DFF).dfm"}),
              "/opt/DrcDff.exe -rcl -q -p \"/jobs/a b/b.pcb\" -scheme \"/jobs/a b/Config/(Final DFF).dfm\"");
    EXPECT_EQ(EngineCommandLineText("e", {false, "j", "s"}), "e -rcl -p \"j\" -scheme \"s\"");
}

}  // namespace
}  // namespace qm
