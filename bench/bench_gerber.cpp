// Speed of the Gerber reader: parsing alone and parsing with every object
// turned into polygons, on synthetic files of 1, 10 and 100 MB written like
// KiCad's copper layers (tracks, pads, vias, a zone), so that the growth with
// the size shows; and on real files named by QM_GERBER_DIR.
//
//   bench_gerber [benchmark options]      the benchmarks
//   bench_gerber --read FILE...           reads and turns into polygons each
//                                         file once (for peak memory with
//                                         /usr/bin/time, and side by side with gerbv)
//   bench_gerber --write MB FILE          writes a synthetic file of MB megabytes
#include <benchmark/benchmark.h>

#include <dirent.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fabdata/GerberReader.h"

namespace {

// A copper layer as KiCad writes it, repeated until the text has `bytes`.
std::string Synthetic(size_t bytes) {
    std::string text =
        "%TF.FileFunction,Copper,L1,Top*%\n%FSLAX46Y46*%\n%MOMM*%\n%LPD*%\nG01*\n"
        "%AMRoundRect*\n0 Rectangle with rounded corners*\n4,1,4,$2,$3,$4,$5,$6,$7,$8,$9,$2,$3,0*\n"
        "1,1,$1+$1,$2,$3*\n1,1,$1+$1,$4,$5*\n1,1,$1+$1,$6,$7*\n1,1,$1+$1,$8,$9*\n"
        "20,1,$1+$1,$2,$3,$4,$5,0*\n20,1,$1+$1,$4,$5,$6,$7,0*\n20,1,$1+$1,$6,$7,$8,$9,0*\n"
        "20,1,$1+$1,$8,$9,$2,$3,0*%\n"
        "%TA.AperFunction,SMDPad,CuDef*%\n%ADD10RoundRect,0.25X-0.45X-0.35X0.45X-0.35X0.45X0.35X-0.45X0.35*%"
        "\n"
        "%TA.AperFunction,ViaPad*%\n%ADD11C,0.6*%\n%TA.AperFunction,Conductor*%\n%ADD12C,0.25*%\n%TD*%\n";
    char line[128];
    long i = 0;
    while (text.size() < bytes) {
        const long x = (i * 7919) % 200000000, y = (i * 104729) % 100000000;
        text += "%TO.N,Net-(U1-Pad" + std::to_string(i % 97) + ")*%\n";
        text += "D12*\n";
        std::snprintf(line, sizeof line, "X%ldY%ldD02*\nX%ldY%ldD01*\nX%ldY%ldD01*\n", x, y, x + 1500000, y,
                      x + 2500000, y + 1000000);
        text += line;
        text += "D11*\n";
        std::snprintf(line, sizeof line, "X%ldY%ldD03*\n", x + 2500000, y + 1000000);
        text += line;
        text += "D10*\n";
        std::snprintf(line, sizeof line, "X%ldY%ldD03*\n%%TD*%%\n", x - 800000, y);
        text += line;
        if (i % 50 == 0) {
            std::snprintf(line, sizeof line, "G36*\nX%ldY%ldD02*\nX%ldY%ldD01*\nX%ldY%ldD01*\nX%ldY%ldD01*\n",
                          x, y, x + 5000000, y, x + 5000000, y + 5000000, x, y);
            text += line;
            text += "G37*\n";
        }
        ++i;
    }
    return text + "M02*\n";
}

void Parse(benchmark::State& state, bool polygons) {
    const std::string text = Synthetic(static_cast<size_t>(state.range(0)) << 20);
    std::vector<qm::fab::GerberContour> contours;
    size_t objects = 0;
    for (auto _ : state) {
        qm::fab::GerberImage image;
        std::vector<qm::fab::FabError> errors;
        if (!qm::fab::ReadGerberText(text, "synthetic.gbr", image, errors)) {
            state.SkipWithError(qm::fab::FormatFabError(errors[0]).c_str());
            return;
        }
        if (polygons)
            for (const qm::fab::GerberObject& o : image.objects)
                qm::fab::GerberObjectContours(image, o, contours);
        objects = image.objects.size();
        benchmark::DoNotOptimize(contours.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.counters["objects"] = static_cast<double>(objects);
}

void BM_Parse(benchmark::State& state) {
    Parse(state, false);
}
void BM_ParseAndPolygons(benchmark::State& state) {
    Parse(state, true);
}
BENCHMARK(BM_Parse)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ParseAndPolygons)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();

// Every file of QM_GERBER_DIR read and turned into polygons.
void BM_FolderReadAndPolygons(benchmark::State& state) {
    const char* dir = std::getenv("QM_GERBER_DIR");
    std::vector<std::string> files;
    if (DIR* d = dir ? opendir(dir) : nullptr) {
        while (dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            if (name[0] != '.' && name.find(".gbrjob") == std::string::npos)
                files.push_back(std::string(dir) + "/" + name);
        }
        closedir(d);
    }
    if (files.empty()) {
        state.SkipWithError("QM_GERBER_DIR names no folder of Gerber files");
        return;
    }
    std::vector<qm::fab::GerberContour> contours;
    for (auto _ : state) {
        for (const std::string& f : files) {
            qm::fab::GerberImage image;
            std::vector<qm::fab::FabError> errors;
            if (!qm::fab::ReadGerberFile(f, image, errors)) {
                state.SkipWithError(qm::fab::FormatFabError(errors[0]).c_str());
                return;
            }
            for (const qm::fab::GerberObject& o : image.objects)
                qm::fab::GerberObjectContours(image, o, contours);
        }
    }
    state.counters["files"] = static_cast<double>(files.size());
}
BENCHMARK(BM_FolderReadAndPolygons)->Unit(benchmark::kMillisecond)->UseRealTime();

int ReadOnce(int argc, char** argv) {
    const auto t0 = std::chrono::steady_clock::now();
    size_t objects = 0, vertices = 0;
    std::vector<qm::fab::GerberContour> contours;
    for (int i = 2; i < argc; ++i) {
        qm::fab::GerberImage image;
        std::vector<qm::fab::FabError> errors;
        if (!qm::fab::ReadGerberFile(argv[i], image, errors)) {
            std::fprintf(stderr, "%s\n", qm::fab::FormatFabError(errors[0]).c_str());
            return 1;
        }
        objects += image.objects.size();
        for (const qm::fab::GerberObject& o : image.objects) {
            qm::fab::GerberObjectContours(image, o, contours);
            for (const qm::fab::GerberContour& c : contours) vertices += c.ring.size();
        }
    }
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf("%d files, %zu objects, %zu vertices, %.3f s\n", argc - 2, objects, vertices, s);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::string(argv[1]) == "--read") return ReadOnce(argc, argv);
    if (argc == 4 && std::string(argv[1]) == "--write") {
        const std::string text = Synthetic(static_cast<size_t>(std::atol(argv[2])) << 20);
        std::FILE* f = std::fopen(argv[3], "wb");
        if (!f || std::fwrite(text.data(), 1, text.size(), f) != text.size() || std::fclose(f) != 0) return 1;
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
