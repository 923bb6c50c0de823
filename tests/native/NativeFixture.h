// Small hand-written fabrication data for the native engine's tests: Gerber
// X2 and Excellon texts built from a few calls, and the board they make.
//
//     GerberWriter cu("Copper,L1,Top");
//     cu.Aperture(10, "C,0.2", "Conductor");
//     cu.Net("GND").Line(10, {0, 0}, {5, 0});
//     Board board = BoardOf({CopperText(1, "Top", cu), DrillText(true, drill)});
//
// Coordinates are millimetres, written in the 4.6 format (1 nm steps), so a
// value placed in a fixture is read back exactly.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "Board.h"
#include "LoadBoard.h"

namespace qm::native::test {

inline std::string Coord(double mm) {
    return std::to_string(std::llround(mm * 1e6));
}
inline std::string XY(fab::FabPoint p) {
    return "X" + Coord(p.x) + "Y" + Coord(p.y);
}

// A name and a number ("N3"), built by appending: GCC 12 at -O3 warns
// falsely (-Wrestrict) on a literal added to a temporary string.
inline std::string Numbered(const char* prefix, long n) {
    std::string s(prefix);
    s += std::to_string(n);
    return s;
}

class GerberWriter {
public:
    // `fileFunction` as X2 gives it ("Copper,L1,Top", "Soldermask,Top"); empty
    // for a plain RS-274X file without attributes.
    explicit GerberWriter(const std::string& fileFunction = "", const std::string& polarity = "") {
        text_ = "G04 test fixture*\n%FSLAX46Y46*%\n%MOMM*%\n";
        if (!fileFunction.empty()) text_ += "%TF.FileFunction," + fileFunction + "*%\n";
        if (!polarity.empty()) text_ += "%TF.FilePolarity," + polarity + "*%\n";
        text_ += "G01*\n";
    }
    // An aperture: `shape` as %AD gives it after the D code ("C,0.2",
    // "R,1.0X0.5"); `function` its .AperFunction, empty for none.
    GerberWriter& Aperture(int dcode, const std::string& shape, const std::string& function = "") {
        if (!function.empty()) text_ += "%TA.AperFunction," + function + "*%\n";
        text_ += "%ADD" + std::to_string(dcode) + shape + "*%\n";
        if (!function.empty()) text_ += "%TD.AperFunction*%\n";
        return *this;
    }
    // Object attributes for what follows (empty: none); .P as "REF,PIN".
    GerberWriter& Net(const std::string& net) { return Object("N", net); }
    GerberWriter& Component(const std::string& ref) { return Object("C", ref); }
    GerberWriter& Pin(const std::string& refPin) { return Object("P", refPin); }
    GerberWriter& NoAttributes() {
        text_ += "%TD*%\n";
        return *this;
    }
    GerberWriter& Clear(bool clear = true) {
        text_ += clear ? "%LPC*%\n" : "%LPD*%\n";
        return *this;
    }
    GerberWriter& Flash(int dcode, fab::FabPoint at) {
        text_.append("D").append(std::to_string(dcode)).append("*\n").append(XY(at)).append("D03*\n");
        return *this;
    }
    GerberWriter& Line(int dcode, fab::FabPoint from, fab::FabPoint to) {
        text_ += "D" + std::to_string(dcode) + "*\nG01*\n" + XY(from) + "D02*\n" + XY(to) + "D01*\n";
        return *this;
    }
    // An arc from `from` to `to` about `center` (counterclockwise unless told).
    GerberWriter& Arc(int dcode, fab::FabPoint from, fab::FabPoint to, fab::FabPoint center,
                      bool ccw = true) {
        text_ += "D" + std::to_string(dcode) + "*\nG75*\n" + std::string(ccw ? "G03" : "G02") + "*\n" +
                 XY(from) + "D02*\n" + XY(to) + "I" + Coord(center.x - from.x) + "J" +
                 Coord(center.y - from.y) + "D01*\nG01*\n";
        return *this;
    }
    // A region with `function` (empty: none) through the points, closed.
    GerberWriter& Region(const std::vector<fab::FabPoint>& points, const std::string& function = "") {
        if (!function.empty()) text_ += "%TA.AperFunction," + function + "*%\n";
        text_ += "G36*\n" + XY(points.front()) + "D02*\n";
        for (size_t i = 1; i < points.size(); ++i) text_ += XY(points[i]) + "D01*\n";
        text_ += XY(points.front()) + "D01*\nG37*\n";
        if (!function.empty()) text_ += "%TD.AperFunction*%\n";
        return *this;
    }
    // A rectangle region from `low` to `high`.
    GerberWriter& Box(fab::FabPoint low, fab::FabPoint high, const std::string& function = "") {
        return Region({low, {high.x, low.y}, high, {low.x, high.y}}, function);
    }
    GerberWriter& Raw(const std::string& text) {
        text_ += text;
        return *this;
    }
    // The line the next object will be written on (1-based).
    int NextLine() const {
        int n = 1;
        for (char c : text_) n += c == '\n';
        return n;
    }
    std::string Text() const { return text_ + "M02*\n"; }

private:
    GerberWriter& Object(const std::string& name, const std::string& value) {
        text_ += "%TO." + name + "," + value + "*%\n";
        return *this;
    }
    std::string text_;
};

struct DrillTool {
    int number;
    double diameter;
    std::string function;  // e.g. "Plated,PTH,ViaDrill"; empty for none
};
struct DrillHit {
    int tool;
    fab::FabPoint at;
};

// An Excellon file in mm with decimal coordinates; `fileFunction` the
// attribute comment ("Plated,1,2,PTH"), empty for none.
inline std::string ExcellonText(
    const std::vector<DrillTool>& tools, const std::vector<DrillHit>& hits,
    const std::string& fileFunction = "",
    const std::vector<std::pair<int, std::pair<fab::FabPoint, fab::FabPoint>>>& slots = {}) {
    std::string t = "M48\n";
    if (!fileFunction.empty()) t += "; #@! TF.FileFunction," + fileFunction + "\n";
    t += "FMAT,2\nMETRIC\n";
    char buf[96];
    for (const DrillTool& tool : tools) {
        if (!tool.function.empty()) t += "; #@! TA.AperFunction," + tool.function + "\n";
        std::snprintf(buf, sizeof buf, "T%dC%.4f\n", tool.number, tool.diameter);
        t += buf;
    }
    t += "%\nG90\nG05\n";
    int current = -1;
    for (const DrillHit& h : hits) {
        if (h.tool != current) t.append("T").append(std::to_string(current = h.tool)).append("\n");
        std::snprintf(buf, sizeof buf, "X%.6fY%.6f\n", h.at.x, h.at.y);
        t += buf;
    }
    for (const auto& [tool, ends] : slots) {
        if (tool != current) t.append("T").append(std::to_string(current = tool)).append("\n");
        std::snprintf(buf, sizeof buf, "X%.6fY%.6fG85X%.6fY%.6f\n", ends.first.x, ends.first.y, ends.second.x,
                      ends.second.y);
        t += buf;
    }
    return t + "M30\n";
}

// The FabText of a copper layer at 1-based `index` on `side` ("Top", "Inr", "Bot").
inline FabText CopperText(int index, const std::string& side, const GerberWriter& g,
                          const std::string& name = "") {
    return {name.empty() ? "L" + std::to_string(index) : name, "Copper", side, index, false, g.Text(), {}};
}
// A layer of another function ("Soldermask", "Legend", "Paste", "Profile") on `side`.
inline FabText LayerText(const std::string& function, const std::string& side, const GerberWriter& g,
                         const std::string& name = "") {
    return {name.empty() ? function + " " + side : name, function, side, 0, false, g.Text(), {}};
}
// A drill layer: `function` "Plated", "NonPlated" or "" (the file's own say).
inline FabText DrillText(const std::string& function, const std::string& text, const std::string& name = "") {
    return {name.empty() ? (function.empty() ? std::string("Drill") : function) : name,
            function,
            "",
            0,
            true,
            text,
            {}};
}

// The board of `texts`; the test fails when they cannot be read.
inline Board BoardOf(const std::vector<FabText>& texts) {
    Board board;
    const qm::Status st = LoadBoardFromTexts(texts, board);
    EXPECT_TRUE(st.Ok()) << st.Located();
    return board;
}

// The features of `board` of `kind`, in board order.
inline std::vector<const Feature*> FeaturesOf(const Board& board, eFeatureKind kind) {
    std::vector<const Feature*> out;
    for (const Feature& f : board.features)
        if (f.kind == kind) out.push_back(&f);
    return out;
}

}  // namespace qm::native::test
