// Aperture macros (AM): the body kept as parsed statements, and the shape of
// an aperture made from a macro with its parameters (AD).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "fabdata/GerberImage.h"

namespace qm::fab {

// Bounds that keep a hostile macro from taking unbounded work or memory.
inline constexpr size_t kMaxMacroStatements = 10000;
inline constexpr size_t kMaxOutlineVertices = 100000;
inline constexpr size_t kMaxMacroVariable = 10000;

// An arithmetic expression of a macro, in postfix order.
struct MacroExpr {
    enum class eOp : unsigned char { kNumber, kVariable, kAdd, kSub, kMul, kDiv, kNeg };
    struct Item {
        eOp op;
        double value;  // kNumber: the number; kVariable: the variable's number
    };
    std::vector<Item> items;
};

struct MacroStatement {
    int primitive = 0;  // 1, 2, 4, 5, 7, 20, 21, 22; 0 for an assignment
    int variable = 0;   // an assignment: $variable = args[0]
    std::vector<MacroExpr> args;
};

struct ApertureMacro {
    std::string name;
    std::vector<MacroStatement> statements;
    int line = 0;
};

// Parses the body of an AM command (the text after the name's "*", its
// statements separated by "*", without the closing "%"). Returns an empty
// string, or what is wrong; `lineOffset` is set to the statement's line offset
// from the command's first line.
std::string ParseApertureMacro(std::string_view body, ApertureMacro& out, int& lineOffset);

// The shape of an aperture made from `macro` with `params` ($1, $2, ...),
// lengths multiplied by `toMm`. Returns an empty string, or what is wrong.
std::string EvaluateApertureMacro(const ApertureMacro& macro, const std::vector<double>& params, double toMm,
                                  std::vector<GerberContour>& shape);

}  // namespace qm::fab
