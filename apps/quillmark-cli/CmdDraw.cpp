// quillmark-cli draw: draws the image of one Gerber file alone, as the file
// defines it (dark and clear polarity applied, nothing added), as PNG or SVG,
// so that it can be held against any other viewer's drawing of the same file.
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
#include "fabdata/GerberReader.h"

namespace qmcli {
namespace {

struct DrawOptions {
    std::string file;
    std::string output;
    double dpi = 1000;
    std::string window;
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

int RunDraw(const DrawOptions& o) {
    const bool svg = EndsWithNoCase(o.output, ".svg");
    if (!svg && !EndsWithNoCase(o.output, ".png")) {
        std::fprintf(stderr, "Error: the output %s must end in .png or .svg, which says what to write.\n",
                     o.output.c_str());
        return kExitUsage;
    }
    qm::fab::GerberImage image;
    std::vector<qm::fab::FabError> errors;
    if (!qm::fab::ReadGerberFile(o.file, image, errors)) {
        for (const qm::fab::FabError& e : errors)
            std::fprintf(stderr, "%s\n", qm::fab::FormatFabError(e).c_str());
        std::fprintf(stderr, "Error: %s was not drawn: it could not be read as a Gerber file.\n",
                     o.file.c_str());
        return errors.size() == 1 && errors[0].where.line == 0 ? kExitUsage : kExitProblems;
    }
    qm::fab::DrawWindow window;
    if (!o.window.empty()) {
        if (!ParseWindow(o.window, window)) {
            std::fprintf(stderr,
                         "Error: --window %s: four numbers X0,Y0,X1,Y1 in millimetres, the lower left corner "
                         "below and left of the upper right one, were expected.\n",
                         o.window.c_str());
            return kExitUsage;
        }
    } else if (!qm::fab::DrawImageWindow(image, window)) {
        std::fprintf(stderr,
                     "Error: %s has no graphical object to draw; give --window to draw an empty picture.\n",
                     o.file.c_str());
        return kExitProblems;
    }
    std::string bytes;
    if (svg) {
        bytes = qm::fab::DrawGerberSvg(image, window);
    } else {
        qm::fab::DrawRaster raster;
        const std::string why = qm::fab::DrawGerberRaster(image, window, o.dpi, raster);
        if (!why.empty()) {
            std::fprintf(stderr, "Error: %s was not drawn: %s.\n", o.file.c_str(), why.c_str());
            return kExitUsage;
        }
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
    CLI::App* cmd = app.add_subcommand("draw", "Draw the image of a Gerber file as PNG or SVG");
    cmd->add_option("FILE", options->file, "Gerber file (RS-274X, X2)")->required();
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
