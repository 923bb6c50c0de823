#include "model/ProductSwitch.h"

namespace {

// ASCII only: the switch values are ASCII, and a locale-dependent fold (the
// Turkish dotless i) must never make "-telmo" unrecognised.
char FoldAscii(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace

bool SwitchEquals(std::string_view productSwitch, std::string_view value) {
    if (productSwitch.size() != value.size()) return false;
    for (std::size_t i = 0; i < value.size(); ++i)
        if (FoldAscii(productSwitch[i]) != FoldAscii(value[i])) return false;
    return true;
}

bool IsTelmo(std::string_view productSwitch) {
    return SwitchEquals(productSwitch, kSwitchTelmo);
}

std::optional<std::int32_t> productCode(std::string_view productSwitch) {
    if (SwitchEquals(productSwitch, kSwitchKorlan)) return 3;
    if (SwitchEquals(productSwitch, kSwitchTelmo)) return 0;
    if (SwitchEquals(productSwitch, kSwitchGristovan)) return 4;
    return std::nullopt;
}
