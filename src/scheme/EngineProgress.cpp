#include "scheme/EngineProgress.h"

#include <cmath>

#include "model/Catalogue.h"
#include "res/Strings.h"
#include "units/NumberText.h"

namespace qm {

namespace {

constexpr std::string_view kWord = "progress ";

// Blanks for control characters, and no more than `most` bytes, cut before
// a UTF-8 character that would not fit whole.
std::string CleanText(std::string_view text, size_t most) {
    if (text.size() > most) {
        size_t cut = most;
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
        text = text.substr(0, cut);
    }
    std::string out(text);
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    return out;
}

// The room TEXT has in a line: the word, the fraction, the analysis, three
// blanks and the line feed take at most 40 bytes.
constexpr size_t kTextRoom = kMostProgressLine - 40;

}  // namespace

std::string FormatEngineProgressLine(const EngineProgress& progress) {
    std::string line(kWord);
    if (progress.fraction >= 0.0 && std::isfinite(progress.fraction))
        line += FormatC("%.4g", std::min(progress.fraction, 1.0));
    else
        line += "-";
    line += ' ';
    AppendInt(line, progress.analysis >= 1 && progress.analysis <= kAnalysisNum ? progress.analysis : 0);
    line += ' ';
    line += CleanText(progress.text, kTextRoom);
    line += '\n';
    return line;
}

std::optional<EngineProgress> ParseEngineProgressLine(std::string_view line) {
    if (line.size() > kMostProgressLine || line.substr(0, kWord.size()) != kWord) return std::nullopt;
    line.remove_prefix(kWord.size());
    const size_t blank1 = line.find(' ');
    if (blank1 == std::string_view::npos) return std::nullopt;
    const std::string_view fraction = line.substr(0, blank1);
    line.remove_prefix(blank1 + 1);
    const size_t blank2 = line.find(' ');
    const std::string_view analysis = line.substr(0, blank2);
    line.remove_prefix(blank2 == std::string_view::npos ? line.size() : blank2 + 1);

    EngineProgress p;
    if (fraction != "-") {
        if (!ParseDecimalReal(fraction, p.fraction) || p.fraction < 0.0 || p.fraction > 1.0)
            return std::nullopt;
    }
    long long number = 0;
    if (!ParseDecimalInt(analysis, number) || number < 0 || number > kAnalysisNum) return std::nullopt;
    p.analysis = static_cast<int>(number);
    p.text = CleanText(line, kTextRoom);
    return p;
}

std::string EngineProgressText(const EngineProgress& progress) {
    const AnalysisDef* def = progress.analysis ? FindAnalysis(progress.analysis) : nullptr;
    if (def) {
        const std::string name = LoadString(def->stringId);
        return progress.text.empty() ? FormatString(kStrRunProgressAnalysis, {name})
                                     : FormatString(kStrRunProgressAnalysisText, {name, progress.text});
    }
    return progress.text.empty() ? LoadString(kStrDlgRunInProcess) : progress.text;
}

}  // namespace qm
