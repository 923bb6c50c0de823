// The product switch: the short text by which the host names its product.
// It selects every product-specific behaviour of the component; apart from the
// install-tree product code, every difference depends on IsTelmo() alone.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The recognised switch values. Any other text, the empty one included, is an
// unrecognised switch and behaves as the full product without a product code.
inline constexpr std::string_view kSwitchKorlan = "-KORLAN";
inline constexpr std::string_view kSwitchTelmo = "-TELMO";
inline constexpr std::string_view kSwitchGristovan = "-GRISTOVAN";

// Case-insensitive (ASCII) equality of the whole text: "-telmo" equals
// "-TELMO"; "TELMO" and "-TELMO " do not.
bool SwitchEquals(std::string_view productSwitch, std::string_view value);

// True exactly when the switch equals "-TELMO" in the sense above.
bool IsTelmo(std::string_view productSwitch);

// The install-tree product code of a switch: "-KORLAN" 3, "-TELMO" 0,
// "-GRISTOVAN" 4; none for an unrecognised switch (no install lookup is made).
std::optional<std::int32_t> productCode(std::string_view productSwitch);

// The switch as the main dialog keeps it for its whole life.
class ProductSwitch {
public:
    ProductSwitch() = default;
    explicit ProductSwitch(std::string_view text) : text_(text) {}

    const std::string& text() const { return text_; }
    bool Equals(std::string_view value) const { return SwitchEquals(text_, value); }
    bool IsTelmo() const { return ::IsTelmo(text_); }
    std::optional<std::int32_t> productCode() const { return ::productCode(text_); }

private:
    std::string text_;
};
