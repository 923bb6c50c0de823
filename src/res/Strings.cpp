#include "res/Strings.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "units/NumberText.h"

namespace {

struct StringEntry {
    unsigned id;
    const char* text;
};

// The texts live in one .inc file per subsystem so that each can grow on its own.
constexpr StringEntry kStringTable[] = {
#define QM_STRING(id, text) {id, text},
#include "res/strings/apps.inc"
#include "res/strings/import-run.inc"
#include "res/strings/catalogue.inc"
#include "res/strings/dialog.inc"
#include "res/strings/engines.inc"
#include "res/strings/env.inc"
#include "res/strings/fabjob.inc"
#include "res/strings/kicad.inc"
#include "res/strings/model.inc"
#include "res/strings/native.inc"
#include "res/strings/report.inc"
#include "res/strings/platform.inc"
#include "res/strings/rules.inc"
#include "res/strings/scheme.inc"
#undef QM_STRING
    {0, nullptr},
};

const std::vector<StringEntry>& SortedTable() {
    // The static is initialised once, even when several threads make the first call. The closing
    // null entry is left out of the copy.
    static const std::vector<StringEntry> table = [] {
        std::vector<StringEntry> t;
        for (const StringEntry& e : kStringTable)
            if (e.text) t.push_back(e);
        // A stable sort keeps entries with equal ids in include order, so the first one listed is
        // the one QmFindString returns.
        std::stable_sort(t.begin(), t.end(),
                         [](const StringEntry& a, const StringEntry& b) { return a.id < b.id; });
        return t;
    }();
    return table;
}

}  // namespace

const char* QmFindString(unsigned id) {
    const auto& t = SortedTable();
    auto it =
        std::lower_bound(t.begin(), t.end(), id, [](const StringEntry& e, unsigned v) { return e.id < v; });
    // The search stops at the first id not below the wanted one, so equality must be checked: with
    // only 130 and 132 present, 131 lands on 132 and yields nullptr.
    return (it != t.end() && it->id == id) ? it->text : nullptr;
}

namespace qm {

std::string LoadString(unsigned id) {
    const char* s = QmFindString(id);
    return s ? std::string(s) : std::string();
}

std::string FormatText(std::string_view format, std::initializer_list<FmtArg> args) {
    return FormatText(format, std::span<const FmtArg>(args.begin(), args.size()));
}

std::string FormatText(std::string_view format, std::span<const FmtArg> args) {
    std::string out;
    auto next = args.begin();
    size_t i = 0;
    while (i < format.size()) {
        char c = format[i];
        if (c != '%') {
            out += c;
            ++i;
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == '%') {
            out += '%';
            i += 2;
            continue;
        }
        // Gather one conversion: flags, width, precision, length, conversion.
        size_t start = i++;
        while (i < format.size() && std::string_view("-+ #0").find(format[i]) != std::string_view::npos) ++i;
        while (i < format.size() && format[i] >= '0' && format[i] <= '9') ++i;
        if (i < format.size() && format[i] == '.') {
            ++i;
            while (i < format.size() && format[i] >= '0' && format[i] <= '9') ++i;
        }
        while (i < format.size() && std::string_view("hlLqjzt").find(format[i]) != std::string_view::npos)
            ++i;
        // The text ended inside a conversion, so the unfinished piece is copied as it stands:
        // "50%" stays "50%".
        if (i >= format.size()) {
            out.append(format.substr(start));
            break;
        }
        char conv = format[i++];
        // Rebuild the conversion without length modifiers; we supply our own.
        std::string spec;
        // The copy starts at the percent sign and stops before the conversion letter. For "%-5ld"
        // spec becomes "%-5", and the integer case below extends it to "%-5lld", matching the long
        // long that FmtArg stores.
        for (size_t k = start; k < i - 1; ++k)
            if (std::string_view("hlLqjzt").find(format[k]) == std::string_view::npos) spec += format[k];
        // The argument is consumed before its kind is checked, so a mismatch doesn't shift later
        // ones: "%d %s" with "a" and "b" gives "? b".
        const FmtArg* arg = (next != args.end()) ? &*next++ : nullptr;
        switch (conv) {
            case 'd':
            case 'i':
            case 'u':
            case 'x':
            case 'X':
            case 'c':
                if (!arg || arg->kind() != FmtArg::Kind::Int) {
                    out += '?';
                } else if (conv == 'c') {
                    out += qm::FormatC((spec + "c").c_str(), static_cast<int>(arg->asInt()));
                } else {
                    out += qm::FormatC((spec + "ll" + conv).c_str(), arg->asInt());
                }
                break;
            case 'f':
            case 'F':
            case 'g':
            case 'G':
            case 'e':
            case 'E':
                if (!arg || arg->kind() == FmtArg::Kind::Text) {
                    out += '?';
                } else {
                    // Integers are accepted here and widened, so "%.1f" with 3 gives "3.0".
                    double v =
                        arg->kind() == FmtArg::Kind::Real ? arg->asReal() : static_cast<double>(arg->asInt());
                    out += qm::FormatC((spec + conv).c_str(), v);
                }
                break;
            case 's':
                if (!arg || arg->kind() != FmtArg::Kind::Text) {
                    out += '?';
                } else {
                    // A string_view need not end in a null character, which %s relies on, so the
                    // text is copied first.
                    std::string text(arg->asText());
                    out += qm::FormatC((spec + "s").c_str(), text.c_str());
                }
                break;
            default:
                // Not a conversion we know: keep the text as it stands.
                out.append(format.substr(start, i - start));
                // The unknown conversion used no argument, so it is handed back: "%y %d" with 7
                // gives "%y 7".
                if (arg) --next;
                break;
        }
    }
    return out;
}

std::string FormatString(unsigned id, std::initializer_list<FmtArg> args) {
    return FormatText(LoadString(id), args);
}

}  // namespace qm
