// A scheme file of hundreds of megabytes in a job folder, made at test time:
// quillmark-cli run opens the dialog on it, which reads it through the
// scheme reader. It must not crash, must hold the file's text once at most
// (the parser reads a file whole), and must end with the usual result or the
// usual message. Labelled `long`:
//   ctest --test-dir <build> -L long -R HugeScheme
// The size can be set with QM_HUGE_SCHEME_MB (default 300).
#include <sys/resource.h>

#include <chrono>
#include <cstdio>

#include "CliSupport.h"

namespace qm::test {
namespace {

size_t HugeBytes() {
    const char* mb = getenv("QM_HUGE_SCHEME_MB");
    return static_cast<size_t>(mb ? std::atol(mb) : 300) * 1024 * 1024;
}

long PeakChildRssKb() {
    struct rusage usage {};
    getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_maxrss;
}

class HugeSchemeTest : public CliSandbox {
protected:
    // A valid scheme of the job, then `tail` repeated up to the size.
    void WriteHugeScheme(const std::string& tail, bool oneLine) {
        const std::string file = (Config() / "(Final DFF).dfm").string();
        const CliResult made = Cli(
            {"new", "--layers", "4", "--units", "mm", "--analyses", "all", "--select", "all", "-o", file});
        ASSERT_EQ(made.status, 0) << made.err;
        std::FILE* f = std::fopen(file.c_str(), "ab");
        ASSERT_NE(f, nullptr);
        if (oneLine) std::fputs(".SCHEME_NAME \"", f);
        for (size_t written = 0; written < HugeBytes(); written += tail.size())
            ASSERT_EQ(std::fwrite(tail.data(), 1, tail.size(), f), tail.size());
        if (oneLine) std::fputs("\"\r\n", f);
        ASSERT_EQ(std::fclose(f), 0);
    }
    CliResult TimedRun() {
        const auto start = std::chrono::steady_clock::now();
        CliResult r = Cli({"run", Job(), "--analyses", "1", "--select", "1", "--no"});
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("%zu MB scheme: %.1f s, peak RSS of quillmark-cli %ld MB\n", HugeBytes() >> 20, seconds,
                    PeakChildRssKb() / 1024);
        return r;
    }
};

TEST_F(HugeSchemeTest, MillionsOfRuleBlocksReadToTheEnd) {
    // Each block is read over the one before, so the file reads without error.
    WriteHugeScheme(
        ".TRACE_TO_TRACE YES\r\n..LAYER 1\r\n...SEVERE 0.1\r\n...MODERATE 0.2\r\n...WARNING 0.3\r\n", false);
    const CliResult r = TimedRun();
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("No hazards found!"), std::string::npos) << r.out;
#if !defined(__SANITIZE_ADDRESS__)  // the sanitizer's quarantine and shadow memory add their own
    EXPECT_LT(static_cast<size_t>(PeakChildRssKb()) * 1024, HugeBytes() + (96u << 20))
        << "the file's text is held more than once";
#endif
}

TEST_F(HugeSchemeTest, OneLineOfHundredsOfMegabytesIsReported) {
    WriteHugeScheme(std::string(1 << 20, 'x'), true);
    const CliResult r = TimedRun();
    EXPECT_EQ(r.status, 3) << r.out << r.err;
    EXPECT_NE(r.err.find("Could not read all dialog settings from the previous run of Quillmark."),
              std::string::npos)
        << r.err;
    EXPECT_TRUE(std::filesystem::exists(JobDir() / "LogFiles/Quillmark.txt"));
}

}  // namespace
}  // namespace qm::test
