// quillmark-cli draw: draws the image of one Gerber file alone, as the file
// defines it (dark and clear polarity applied, nothing added), as PNG or SVG,
// so that it can be held against any other viewer's drawing of the same file;
// or one layer of a job made from fabrication data, with the board's outline
// and its drilled holes when asked.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "CliText.h"
#include "Commands.h"
#include "env/FileReplace.h"
#include "fabdata/Draw.h"
#include "fabdata/Excellon.h"
#include "fabdata/FabJob.h"
#include "fabdata/GerberReader.h"

namespace qmcli {
namespace {

struct DrawOptions {
    std::string file;
    std::string output;
    double dpi = 1000;
    std::string window;
    std::string layer;
    bool withOutline = false;
    bool withHoles = false;
};

bool EndsWithNoCase(const std::string& s, std::string_view tail) {
    return s.size() >= tail.size() && EqualsNoCase(std::string_view(s).substr(s.size() - tail.size()), tail);
}

// "X0,Y0,X1,Y1" in millimetres.
bool ParseWindow(const std::string& text, qm::fab::DrawWindow& window) {
    double v[4];
    const std::vector<std::string> items = SplitList(text);
    if (items.size() != 4) return false;
    for (int i = 0; i < 4; ++i) {
        char* end = nullptr;
        v[i] = std::strtod(items[i].c_str(), &end);
        if (items[i].empty() || *end != '\0' || !std::isfinite(v[i])) return false;
    }
    window = {{v[0], v[1]}, {v[2], v[3]}};
    return window.low.x < window.high.x && window.low.y < window.high.y;
}

void PrintErrors(const std::vector<qm::fab::FabError>& errors, const std::string& file) {
    for (const qm::fab::FabError& e : errors)
        std::fprintf(stderr, "%s\n", qm::fab::FormatFabError(e).c_str());
    std::fprintf(stderr, "Error: nothing was drawn: %s could not be read as a Gerber file.\n", file.c_str());
}

int ReadFileImage(const DrawOptions& o, std::vector<qm::fab::GerberImage>& images) {
    if (EndsWithNoCase(o.file, qm::fab::kFabJobExtension)) {
        std::fprintf(stderr,
                     "Error: %s is a job: name the layer to draw with --layer N or --layer NAME "
                     "('quillmark-cli job show %s' lists them).\n",
                     o.file.c_str(), o.file.c_str());
        return kExitUsage;
    }
    if (o.withOutline || o.withHoles) {
        std::fprintf(
            stderr,
            "Error: --with-outline and --with-holes take a job and its --layer: a single Gerber file "
            "has no outline or holes of its own.\n");
        return kExitUsage;
    }
    std::vector<qm::fab::FabError> errors;
    if (!qm::fab::ReadGerberFile(o.file, images.emplace_back(), errors)) {
        PrintErrors(errors, o.file);
        return errors.size() == 1 && errors[0].where.line == 0 ? kExitUsage : kExitProblems;
    }
    return kExitOk;
}

// Reads one file of the job as an image: a drill file as its holes (dark, or
// clear to punch them), any other as a Gerber file.
int ReadLayerFile(const qm::fab::FabLayerFile& f, bool holesClear, qm::fab::GerberImage& image) {
    if (f.drill) {
        qm::fab::ExcellonFile drill;
        const qm::Status st = qm::fab::ReadExcellonFile(f.path, drill);
        if (st.Ok()) {
            image = qm::fab::DrillImage(drill, !holesClear);
            return kExitOk;
        }
        // A Gerber drill file (X2 Plated/NonPlated) is read as Gerber.
        std::vector<qm::fab::FabError> errors;
        if (qm::fab::ReadGerberFile(f.path, image, errors)) {
            if (holesClear)
                for (qm::fab::GerberObject& obj : image.objects) obj.dark = !obj.dark;
            return kExitOk;
        }
        std::fprintf(stderr, "%s\n", st.Located().c_str());
        std::fprintf(stderr, "Error: nothing was drawn: %s could not be read as a drill file.\n",
                     f.path.c_str());
        return kExitProblems;
    }
    std::vector<qm::fab::FabError> errors;
    if (!qm::fab::ReadGerberFile(f.path, image, errors)) {
        PrintErrors(errors, f.path);
        return kExitProblems;
    }
    return kExitOk;
}

int ReadJobImages(const DrawOptions& o, std::vector<qm::fab::GerberImage>& images) {
    qm::fab::FabJob job;
    const qm::Status st = qm::fab::LoadFabJob(o.file, job);
    if (!st.Ok()) {
        std::fprintf(stderr, "%s\n", st.Located().c_str());
        std::fprintf(stderr,
                     "Error: %s is not a job made from fabrication data; make one with "
                     "'quillmark-cli job import FOLDER'.\n",
                     o.file.c_str());
        return kExitUsage;
    }
    const qm::fab::FabLayerFile* layer = qm::fab::FindFabLayer(job, o.layer);
    if (!layer) {
        std::string names;
        for (size_t i = 0; i < job.files.size(); ++i)
            names += (i ? ", " : "") + std::to_string(i + 1) + " " + job.files[i].name;
        std::fprintf(stderr, "Error: --layer %s: the job has no such layer; its layers are %s.\n",
                     o.layer.c_str(), names.c_str());
        return kExitUsage;
    }
    if (int rc = ReadLayerFile(*layer, false, images.emplace_back()); rc != kExitOk) return rc;
    if (o.withOutline) {
        const qm::fab::FabLayerFile* outline = nullptr;
        for (const qm::fab::FabLayerFile& f : job.files)
            if (f.function == "Profile") outline = &f;
        if (!outline) {
            std::fprintf(stderr, "Error: --with-outline: the job has no outline (Profile) layer.\n");
            return kExitProblems;
        }
        if (outline != layer)
            if (int rc = ReadLayerFile(*outline, false, images.emplace_back()); rc != kExitOk) return rc;
    }
    if (o.withHoles) {
        size_t drills = 0;
        for (const qm::fab::FabLayerFile& f : job.files)
            if (f.drill && &f != layer) {
                ++drills;
                if (int rc = ReadLayerFile(f, true, images.emplace_back()); rc != kExitOk) return rc;
            }
        if (drills == 0) {
            std::fprintf(stderr, "Error: --with-holes: the job has no drill file.\n");
            return kExitProblems;
        }
    }
    return kExitOk;
}

// The images punching holes: those after the layer and its outline.
size_t HoleImages(const std::vector<qm::fab::GerberImage>& images) {
    size_t n = 0;
    for (const qm::fab::GerberImage& i : images)
        if (!i.objects.empty() && !i.objects.front().dark) ++n;
    return n;
}

// The bounds of the first `count` images together.
bool BoundsOf(const std::vector<qm::fab::GerberImage>& images, size_t count, qm::fab::DrawWindow& window) {
    bool any = false;
    for (size_t i = 0; i < count && i < images.size(); ++i) {
        qm::fab::DrawWindow w;
        if (!qm::fab::DrawImageWindow(images[i], w)) continue;
        window =
            any ? qm::fab::DrawWindow{{std::min(window.low.x, w.low.x), std::min(window.low.y, w.low.y)},
                                      {std::max(window.high.x, w.high.x), std::max(window.high.y, w.high.y)}}
                : w;
        any = true;
    }
    return any;
}

int RunDraw(const DrawOptions& o) {
    const bool svg = EndsWithNoCase(o.output, ".svg");
    if (!svg && !EndsWithNoCase(o.output, ".png")) {
        std::fprintf(stderr, "Error: the output %s must end in .png or .svg, which says what to write.\n",
                     o.output.c_str());
        return kExitUsage;
    }
    // The images drawn, one over the other: the file or the layer, then the
    // outline, then the holes punched through both.
    std::vector<qm::fab::GerberImage> images;
    const int read = o.layer.empty() ? ReadFileImage(o, images) : ReadJobImages(o, images);
    if (read != kExitOk) return read;
    std::vector<const qm::fab::GerberImage*> drawn;
    for (const qm::fab::GerberImage& i : images) drawn.push_back(&i);
    qm::fab::DrawWindow window;
    if (!o.window.empty()) {
        if (!ParseWindow(o.window, window)) {
            std::fprintf(stderr,
                         "Error: --window %s: four numbers X0,Y0,X1,Y1 in millimetres, the lower left corner "
                         "below and left of the upper right one, were expected.\n",
                         o.window.c_str());
            return kExitUsage;
        }
    } else if (!BoundsOf(images, images.size() - HoleImages(images), window)) {
        std::fprintf(stderr,
                     "Error: %s has no graphical object to draw; give --window to draw an empty picture.\n",
                     o.file.c_str());
        return kExitProblems;
    }
    std::string bytes;
    if (svg) {
        bytes = qm::fab::DrawGerberSvg(drawn, window);
    } else {
        qm::fab::DrawRaster raster;
        const std::string why = qm::fab::DrawGerberRaster(images.front(), window, o.dpi, raster);
        if (!why.empty()) {
            std::fprintf(stderr, "Error: %s was not drawn: %s.\n", o.file.c_str(), why.c_str());
            return kExitUsage;
        }
        for (size_t i = 1; i < images.size(); ++i) qm::fab::DrawGerberOnto(images[i], raster);
        bytes = qm::fab::DrawPngBytes(raster);
        if (bytes.empty()) {
            std::fprintf(stderr, "Error: %s was not drawn: the PNG compression failed.\n", o.file.c_str());
            return kExitUsage;
        }
    }
    int error = 0;
    if (!qm::ReplaceFileContent(o.output, bytes, nullptr, &error)) {
        std::fprintf(stderr, "Error: cannot write %s: %s.\n", o.output.c_str(), std::strerror(error));
        return kExitUsage;
    }
    std::printf("Drawn: %s\n", o.output.c_str());
    return kExitOk;
}

void AddDrawCommand(CLI::App& app, int& status) {
    auto options = std::make_shared<DrawOptions>();
    CLI::App* cmd =
        app.add_subcommand("draw", "Draw the image of a Gerber file, or a layer of a job, as PNG or SVG");
    cmd->add_option("FILE", options->file,
                    "Gerber file (RS-274X, X2), or with --layer a job of fabrication data")
        ->required();
    cmd->add_option("--layer", options->layer,
                    "The job's layer to draw: its number or its name (job show lists them)");
    cmd->add_flag("--with-outline", options->withOutline,
                  "With --layer: draw the board's outline over the layer");
    cmd->add_flag("--with-holes", options->withHoles,
                  "With --layer: punch the drilled holes through the picture");
    cmd->add_option("-o,--output", options->output, "Picture to write: FILE.png or FILE.svg")->required();
    cmd->add_option("--dpi", options->dpi, "Resolution of a PNG in dots per inch (default 1000)")
        ->check(CLI::Range(1.0, 100000.0));
    cmd->add_option(
        "--window", options->window,
        "Part drawn: X0,Y0,X1,Y1 in millimetres in the file's coordinates (default: the whole image)");
    cmd->callback([options, &status] { status = RunDraw(*options); });
}

}  // namespace

QMCLI_COMMAND(AddDrawCommand);

}  // namespace qmcli
