// How the native engine's fuzzer reads one input: up to five files separated
// by a line "%%%" (top copper, bottom copper, top soldermask, top legend,
// then a drill file, Excellon or Gerber). The fuzzer and the test that
// replays what it found read an input the same way.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "LoadBoard.h"

namespace qm::native {

inline std::vector<FabText> SplitFuzzInput(std::string_view input) {
    static const FabText kLayers[] = {
        {"F.Cu", "Copper", "Top", 1, false, {}, {}},
        {"B.Cu", "Copper", "Bot", 2, false, {}, {}},
        {"F.Mask", "Soldermask", "Top", 0, false, {}, {}},
        {"F.SilkS", "Legend", "Top", 0, false, {}, {}},
        {"PTH", "Plated", "", 0, true, {}, {}},
    };
    std::vector<FabText> texts;
    size_t at = 0;
    for (const FabText& layer : kLayers) {
        if (at > input.size()) break;
        const size_t end = input.find("\n%%%\n", at);
        FabText t = layer;
        t.text =
            std::string(input.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
        texts.push_back(std::move(t));
        at = end == std::string_view::npos ? input.size() + 1 : end + 5;
    }
    return texts;
}

}  // namespace qm::native
