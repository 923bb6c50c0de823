// Fuzzes the scheme reader as the dialog calls it: a ".dfm" file of the job's
// Local directory, read into a job with its error log. The first byte of an
// input picks the job (layer count, design units, "-TELMO"), the rest is the
// file, so one corpus covers conversions, layer ranges and the product
// differences.
//
// Beyond the sanitizers, a file that reads without error must survive a
// round trip: what the writer makes of it reads back without error and
// writes again to the same text, so no value the reader accepts is lost or
// changed by the next save.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "model/RuleTable.h"
#include "platform/msgbox/MessageBox.h"
#include "scheme/SchemeJob.h"

namespace {

class QuietMessages : public qm::IMessageService {
public:
    int Show(qm::eMsgKind, const std::string&, const std::string&) override { return qm::kMsgNo; }
};

// One scratch folder per fuzzing process, on a memory file system when there is one.
const std::string& ScratchDir() {
    static const std::string dir = [] {
        std::string base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        std::string tmpl = base + "/qm-fuzz-reader-XXXXXX";
        if (!mkdtemp(tmpl.data())) std::abort();
        return tmpl;
    }();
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

bool WriteFile(const std::string& path, const uint8_t* data, size_t size) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QuietMessages quiet;
    qm::SetMessageService(&quiet);
    if (size == 0) return 0;

    const JobShape shape = ShapeOf(data[0]);
    const std::string dir = ScratchDir();
    const std::string log = dir + "/Quillmark.txt";
    if (!WriteFile(dir + "/Fuzz.dfm", data + 1, size - 1)) std::abort();

    qm::SchemeJob first = MakeJob(shape);
    if (qm::ReadSchemeFile("Fuzz.dfm", SchemeLocation::Local, first.directories, log, first) != 1) return 0;

    // The writer leaves out a hazard limit of 0 or below (a run refuses it
    // anyway), so the next read keeps what the job had: the same as reading
    // a file without the line.
    const DialogSettings fresh;
    if (first.settings.e2eHazardLimit <= 0) first.settings.e2eHazardLimit = fresh.e2eHazardLimit;
    if (first.settings.sameNetHazardLimit <= 0) first.settings.sameNetHazardLimit = fresh.sameNetHazardLimit;

    // Under "-TELMO" the writer leaves out the five analyses held behind
    // hidden rows, so the next read keeps their held ticks whatever this
    // file said of them (ALL_THERMAL_SPOKES follows analysis 11).
    if (first.IsTelmo()) {
        const qm::SchemeJob held = MakeJob(shape);
        for (int analysis : {5, 10, 11, 12, 16})
            first.SetAnalysisTick(analysis, held.settings.IsAnalysisTicked(analysis));
    }

    const std::string text = first.Text("Fuzz", SchemeLocation::Local);
    if (!WriteFile(dir + "/Again.dfm", reinterpret_cast<const uint8_t*>(text.data()), text.size()))
        std::abort();
    qm::SchemeJob second = MakeJob(shape);
    if (qm::ReadSchemeFile("Again.dfm", SchemeLocation::Local, second.directories, log, second) != 1) {
        std::fprintf(stderr, "written scheme does not read back:\n%s\n", text.c_str());
        std::abort();
    }
    if (second.Text("Fuzz", SchemeLocation::Local) != text) {
        std::fprintf(stderr, "scheme changes on a second round trip:\n%s\n---\n%s\n", text.c_str(),
                     second.Text("Fuzz", SchemeLocation::Local).c_str());
        std::abort();
    }
    return 0;
}
