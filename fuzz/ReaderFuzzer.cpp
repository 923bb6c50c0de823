// Fuzzes the scheme reader as the dialog calls it: a ".dfm" file of the job's
// Local directory, read into a job with its error log. The first byte of an
// input picks the job (layer count, design units, "-TELMO"), the rest is the
// file, so one corpus covers conversions, layer ranges and the product
// differences.
//
// Beyond the sanitizers, a file that reads without error must survive being
// saved: what the writer makes of it reads back without error, and from the
// first save on the text no longer changes, so no value is lost or changed
// by saving again.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "FuzzFiles.h"
#include "model/RuleTable.h"
#include "scheme/SchemeJob.h"

namespace {

using qm::fuzz::WriteFile;

// One scratch folder per fuzzing process.
const std::string& ScratchDir() {
    static const std::string dir = qm::fuzz::MakeScratchDir("reader");
    return dir;
}

struct JobShape {
    int layers;
    eDesignUnits units;
    const char* productSwitch;
};

JobShape ShapeOf(uint8_t b) {
    return {1 + (b & 0x0F), static_cast<eDesignUnits>((b >> 4) & 0x03), (b & 0x40) ? "-TELMO" : "-KORLAN"};
}

qm::SchemeJob MakeJob(const JobShape& shape) {
    qm::SchemeJob job(shape.layers, shape.units, kBaseUnitNanometer, shape.productSwitch);
    job.directories.local = ScratchDir();
    job.settings.schemeName = "Fuzz";
    job.settings.schemeLocation = SchemeLocation::Local;
    return job;
}

// Reads `text` as a scheme file into `job` and returns what the writer makes
// of it; a text the writer made must read without error.
std::string ReadBack(const std::string& text, qm::SchemeJob& job) {
    const std::string path = ScratchDir() + "/Again.dfm";
    if (!WriteFile(path, reinterpret_cast<const uint8_t*>(text.data()), text.size())) std::abort();
    if (qm::ReadSchemeFile("Again.dfm", SchemeLocation::Local, job.directories,
                           ScratchDir() + "/Quillmark.txt", job) != 1) {
        std::fprintf(stderr, "written scheme does not read back:\n%s\n", text.c_str());
        std::abort();
    }
    return job.Text("Fuzz", SchemeLocation::Local);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;

    const JobShape shape = ShapeOf(data[0]);
    const std::string dir = ScratchDir();
    const std::string log = dir + "/Quillmark.txt";
    if (!WriteFile(dir + "/Fuzz.dfm", data + 1, size - 1)) std::abort();

    qm::SchemeJob first = MakeJob(shape);
    if (qm::ReadSchemeFile("Fuzz.dfm", SchemeLocation::Local, first.directories, log, first) != 1) return 0;

    // A first save may drop what the format cannot carry (a hazard limit of
    // 0 or below, the analyses held under "-TELMO", values of a layer whose
    // parameter is empty), so the property holds from there on: the written
    // text reads back without error and the next save writes it unchanged.
    const std::string text = first.Text("Fuzz", SchemeLocation::Local);
    qm::SchemeJob second = MakeJob(shape);
    const std::string again = ReadBack(text, second);
    qm::SchemeJob third = MakeJob(shape);
    if (ReadBack(again, third) != again) {
        std::fprintf(stderr, "scheme changes on a second round trip:\n%s\n---\n%s\n", again.c_str(),
                     third.Text("Fuzz", SchemeLocation::Local).c_str());
        std::abort();
    }
    return 0;
}
