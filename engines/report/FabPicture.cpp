#include "FabPicture.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "fabdata/Draw.h"
#include "fabdata/FabJob.h"
#include "fabdata/GerberImage.h"

namespace qm::report {

namespace {

// Where a layer goes in the stack, bottom first.
int StackOrder(const qm::fab::FabLayerFile& f, int copperCount) {
    const bool bottom = f.side == "Bot";
    if (f.drill) return 5000;
    if (f.function == "Profile") return 4000;
    if (f.function == "Copper") return 1000 + (copperCount - f.copperIndex);
    const int side = bottom ? 0 : 3000;
    if (f.function == "Paste") return side + (bottom ? 3 : 1);
    if (f.function == "Soldermask") return side + 2;
    if (f.function == "Legend") return side + (bottom ? 1 : 3);
    return side + 4;
}

const char* LayerColour(const qm::fab::FabLayerFile& f, int copperCount) {
    if (f.drill) return "#e8e8e8";
    if (f.function == "Profile") return "#e0e040";
    const bool bottom = f.side == "Bot";
    if (f.function == "Copper") {
        if (f.copperIndex == 1) return "#c83434";
        if (f.copperIndex == copperCount || bottom) return "#4d7fc4";
        static const char* const kInner[] = {"#c2c200", "#c200c2", "#00c2c2", "#c27a00"};
        return kInner[(f.copperIndex - 2) % 4];
    }
    if (f.function == "Soldermask") return bottom ? "#02ffee" : "#d864ff";
    if (f.function == "Paste") return bottom ? "#00c2c2" : "#b4a0a0";
    if (f.function == "Legend") return bottom ? "#e8b2a7" : "#f2eda1";
    return "#a0a0a0";
}

std::string Num(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.4f", v);
    return buf;
}

}  // namespace

bool IsFabJobPath(const std::string& jobPath) {
    const std::string ext = qm::fab::kFabJobExtension;
    if (jobPath.size() < ext.size()) return false;
    return std::equal(ext.begin(), ext.end(), jobPath.end() - static_cast<long>(ext.size()),
                      [](char a, char b) { return a == (b >= 'A' && b <= 'Z' ? b - 'A' + 'a' : b); });
}

bool DrawFabJob(const std::string& jobPath, const std::string& clearFill, FabPicture& picture,
                std::string& error, std::vector<std::string>& notes) {
    picture = FabPicture();
    qm::fab::FabJob job;
    const qm::Status st = qm::fab::LoadFabJob(jobPath, job);
    if (!st.Ok()) {
        error = st.Located();
        return false;
    }
    int copperCount = 0;
    for (const qm::fab::FabLayerFile& f : job.files) copperCount = std::max(copperCount, f.copperIndex);
    std::vector<const qm::fab::FabLayerFile*> order;
    // The layers a designer reads hazards on; drawings, courtyards and
    // glue are left out.
    static const char* const kDrawn[] = {"Copper", "Soldermask", "Legend", "Paste", "Profile"};
    for (const qm::fab::FabLayerFile& f : job.files)
        if (f.drill || std::find(std::begin(kDrawn), std::end(kDrawn), f.function) != std::end(kDrawn))
            order.push_back(&f);
    std::stable_sort(order.begin(), order.end(), [copperCount](const auto* a, const auto* b) {
        return StackOrder(*a, copperCount) < StackOrder(*b, copperCount);
    });
    // The drill files make one layer of holes together.
    FabPictureLayer holes;
    holes.name = "Holes";
    holes.function = "Holes";
    std::optional<BoxMm> extent;
    for (const qm::fab::FabLayerFile* f : order) {
        qm::fab::GerberImage image;
        std::string why;
        if (!qm::fab::ReadFabLayerImage(*f, image, why)) {
            notes.push_back("The layer " + f->name + " is not drawn: " + why);
            continue;
        }
        qm::fab::DrawWindow w;
        if (qm::fab::DrawImageWindow(image, w)) {
            const BoxMm box = PictureFrame(BoxMm{w.low.x, w.low.y, w.high.x, w.high.y});
            if (!extent)
                extent = box;
            else
                extent->Add(box);
            if (f->function == "Profile") {
                if (!picture.outline)
                    picture.outline = box;
                else
                    picture.outline->Add(box);
            }
        }
        const std::string paths = qm::fab::GerberSvgPaths(image, LayerColour(*f, copperCount), clearFill);
        if (f->drill) {
            holes.content += paths;
            continue;
        }
        FabPictureLayer layer;
        layer.name = f->name;
        layer.function = f->function;
        layer.side = f->side;
        layer.copperIndex = f->copperIndex;
        layer.shownFirst = f->function != "Soldermask" && f->function != "Paste";
        layer.content = "<g transform=\"scale(1,-1)\">\n" + paths + "</g>\n";
        picture.layers.push_back(std::move(layer));
    }
    if (!holes.content.empty()) {
        holes.content = "<g transform=\"scale(1,-1)\">\n" + holes.content + "</g>\n";
        picture.layers.push_back(std::move(holes));
    }
    picture.extent = extent;
    return true;
}

std::string FabSvgDocument(const std::string& content, const BoxMm& view) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
           Num(view.Width()) + "mm\" height=\"" + Num(view.Height()) + "mm\" viewBox=\"" + Num(view.minX) +
           " " + Num(view.minY) + " " + Num(view.Width()) + " " + Num(view.Height()) + "\">\n" + content +
           "</svg>\n";
}

}  // namespace qm::report
