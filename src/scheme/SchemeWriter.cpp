#include "scheme/SchemeWriter.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "env/PathUtil.h"
#include "model/Catalogue.h"
#include "res/Status.h"
#include "res/Strings.h"
#include "scheme/SchemeRules.h"
#include "scheme/SchemeTables.h"
#include "units/NumberText.h"

namespace qm {
namespace {

constexpr const char* kLineEnd = "\r\n";

// Collects the lines of the file in one string. The level is the number of dots before the
// keyword, so Int(2, "LAYER", 3) appends "..LAYER 3" and a CR LF.
class SchemeText {
public:
    void Line(std::string_view text) {
        out_ += text;
        out_ += kLineEnd;
    }
    void Empty() { out_ += kLineEnd; }
    // "<dots><keyword> <value>"
    void Value(int level, std::string_view keyword, std::string_view value) {
        Start(level, keyword);
        out_ += value;
        out_ += kLineEnd;
    }
    void Real(int level, std::string_view keyword, double value) {
        Start(level, keyword);
        AppendG(out_, value);
        out_ += kLineEnd;
    }
    void Int(int level, std::string_view keyword, int value) {
        Start(level, keyword);
        AppendInt(out_, value);
        out_ += kLineEnd;
    }
    void YesNo(int level, std::string_view keyword, bool yes) { Value(level, keyword, yes ? "YES" : "NO"); }

    // Moves the buffer out instead of copying it, so this has to be the last call on the object.
    std::string Take() { return std::move(out_); }

private:
    // "<dots><keyword> "
    void Start(int level, std::string_view keyword) {
        // The level must not be negative: the cast would turn it into a huge count of dots.
        out_.append(static_cast<size_t>(level), '.');
        out_ += keyword;
        out_ += ' ';
    }

    std::string out_;
};

// Keeps references to the source and its settings, so both must outlive it. Run empties the text
// buffer at its end, which makes a Writer good for one run.
class Writer {
public:
    Writer(const SchemeSource& source) : s_(source), settings_(source.settings) {}

    std::string Run(const std::string& schemeName, SchemeLocation location) {
        Header();
        Settings(schemeName, location);
        Analyses();
        Layers();
        Rules();
        text_.Empty();
        text_.Line("! End Quillmark Dialog");
        return text_.Take();
    }

private:
    bool Ticked(int analysis) const { return settings_.IsAnalysisTicked(analysis); }

    void Header() {
        text_.Value(1, "FILETYPE", "DRC_DFF_FILE");
        text_.Value(1, "VERSION", "\"01.00\"");
        text_.Value(1, "CREATOR", "HALVEX");
        text_.Empty();
        text_.Value(1, "UNITS", SchemeUnitsWord(settings_.designUnits));
        text_.Empty();
    }

    void Settings(const std::string& schemeName, SchemeLocation location) {
        text_.Line(std::string(29, '!'));
        text_.Line("! Quillmark dialog settings !");
        text_.Line(std::string(29, '!'));
        text_.Value(1, "SCHEME_NAME", "\"" + schemeName + "\"");
        // A location without a word drops both the line and the empty line after it.
        if (const char* word = SchemeLocationWord(location)) {
            text_.Value(1, "SCHEME_LOCATION", word);
            text_.Empty();
        }
        // Written as YES whatever the settings hold; the single checks are switched by their own
        // lines further down.
        text_.YesNo(1, "CHECK_DRC_DFF", true);
        text_.YesNo(1, "USE_DRC_WINDOWS", settings_.proximityArea == ProximityArea::DrcWindows);
        text_.YesNo(1, "INCLUDE_RULE_AREAS", settings_.includeRuleAreas);
        // A limit of zero or less is expressed by leaving its line out, here and for the next one.
        if (settings_.e2eHazardLimit > 0)
            text_.Value(1, "E2E_HZD_LIMIT", FormatC("%d", settings_.e2eHazardLimit));
        if (settings_.sameNetHazardLimit > 0)
            text_.Value(1, "SAMENET_HZD_LIMIT", FormatC("%d", settings_.sameNetHazardLimit));
        text_.Empty();
    }

    void Analyses() {
        for (const AnalysisDef& analysis : kAnalyses) {
            // Under telmo a hidden analysis gets no line at all, which differs from an unticked
            // one, written as NO.
            if (s_.telmo && analysis.hiddenUnderTelmo) continue;
            text_.YesNo(1, analysis.keyword, Ticked(analysis.row));
        }
    }

    void Layers() {
        text_.Empty();
        // The heading is written even when no layer is selected. Layer numbers start at 1 and
        // include LayerCount() itself.
        text_.Line(".LAYERS_TO_CHECK ");
        for (int n = 1; n <= settings_.LayerCount(); ++n)
            if (settings_.IsLayerSelected(n)) text_.Int(2, "LAYER", n);
        text_.Empty();
    }

    void Rules() {
        text_.Line(std::string(28, '!'));
        text_.Line("! DFF Rules and Clearances !");
        text_.Line(std::string(28, '!'));
        // Blocks appear in the file in the order of the SchemeRules() entries.
        for (const SchemeRuleDef& rule : SchemeRules()) {
            if (s_.telmo && rule.absentUnderTelmo) continue;
            switch (rule.kind) {
                case eRuleBlockKind::PerLayer:
                    PerLayer(rule);
                    break;
                case eRuleBlockKind::PerSide:
                    PerSide(rule);
                    break;
                case eRuleBlockKind::TextStrokeWidths:
                    TextStrokeWidths(rule);
                    break;
                case eRuleBlockKind::PadThermalSpokes:
                    PadThermalSpokes(rule);
                    break;
                case eRuleBlockKind::AllThermalSpokes:
                    AllThermalSpokes(rule);
                    break;
                case eRuleBlockKind::MinimumHoleSize:
                    MinimumHoleSize(rule);
                    break;
            }
        }
    }

    // Every block but TRACE_TO_TRACE starts with an empty line.
    void BlockStart(const SchemeRuleDef& rule) {
        if (rule.id != kKw_TRACE_TO_TRACE) text_.Empty();
    }

    // With hasParameter set, value 0 is the parameter the other values depend on, so it doesn't
    // count as use: of four values, only 1 to 3 are looked at.
    static bool AnyUsed(const CRuleTable& table, const SchemeRuleDef& rule) {
        for (int i = rule.hasParameter ? 1 : 0; i < rule.valueCount; ++i)
            if (table.ColumnUsed(rule.values[i].column)) return true;
        return false;
    }

    // Writes one heading for the rule and below it a group of values for each layer that has any.
    // The table columns decide whether the block exists, the single rows which layers it lists.
    void PerLayer(const SchemeRuleDef& rule) {
        const CRuleTable* table = TableOf(s_.tables, rule.page);
        if (!table || !AnyUsed(*table, rule)) return;
        if (rule.parameterMustBeUsed && !table->ColumnUsed(rule.values[0].column)) return;

        BlockStart(rule);
        // The heading depends on the columns alone, so it can stand without a LAYER line when no
        // row below qualifies.
        text_.YesNo(1, rule.keyword, Ticked(rule.analysis));
        // The option reads YES only if the analysis is ticked as well; an unticked analysis writes
        // NO even with ignoreTeardrops set.
        if (rule.optionLine)
            text_.YesNo(2, rule.optionLine, Ticked(rule.analysis) && s_.pages.signal.ignoreTeardrops != 0);

        // The settings may count more layers than the table has rows; the smaller number keeps the
        // loop inside the table. With 8 layers and 6 rows, layers 1 to 6 are visited.
        const int layers = std::min(settings_.LayerCount(), table->Rows());
        for (int n = 1; n <= layers; ++n) {
            bool anyValue = false;
            for (int i = rule.hasParameter ? 1 : 0; i < rule.valueCount; ++i)
                anyValue = anyValue || table->Current(n, rule.values[i].column) != kRuleEmpty;
            if (!anyValue) continue;
            // Values without their parameter are dropped too, so a listed layer has both.
            if (rule.hasParameter && table->Current(n, rule.values[0].column) == kRuleEmpty) continue;
            text_.Int(2, "LAYER", n);
            // Once a layer is listed, its whole set is written: an empty cell goes out as the
            // number kRuleEmpty, not as a missing line.
            for (int i = 0; i < rule.valueCount; ++i)
                text_.Real(3, rule.values[i].keyword, table->Current(n, rule.values[i].column));
        }
    }

    // Here each side is a block of its own with its own keyword, and the table row is the side: 1
    // for top, 2 for bottom. A missing table or, where the rule asks for it, unused columns drop
    // both sides.
    void PerSide(const SchemeRuleDef& rule) {
        const CRuleTable* table = TableOf(s_.tables, rule.page);
        if (!table) return;
        if (rule.sidesNeedUsedColumn && !AnyUsed(*table, rule)) return;

        const int layers = settings_.LayerCount();
        for (int side = 1; side <= kSideRows; ++side) {
            bool anyValue = false;
            // Unlike in PerLayer, the count starts at 0, so a side holding only its parameter is
            // still written.
            for (int i = 0; i < rule.valueCount; ++i)
                anyValue = anyValue || table->Current(side, rule.values[i].column) != kRuleEmpty;
            if (!anyValue) continue;
            if (rule.hasParameter && table->Current(side, rule.values[0].column) == kRuleEmpty) continue;

            // The top side is layer position 1, the bottom side position N.
            const bool sideSelected = settings_.IsLayerSelected(side == 1 ? 1 : layers);
            // A side whose layer is not selected keeps its block and values; only its YES turns
            // into NO.
            text_.Empty();
            text_.YesNo(1, side == 1 ? rule.keyword : rule.bottomKeyword,
                        Ticked(rule.analysis) && sideSelected);
            for (int i = 0; i < rule.valueCount; ++i)
                text_.Real(2, rule.values[i].keyword, table->Current(side, rule.values[i].column));
        }
    }

    // The minimum alone decides whether the block is written; the maximum follows as it is. The
    // negated comparison also drops the block for a NaN.
    void TextStrokeWidths(const SchemeRuleDef& rule) {
        const SignalPageOptions& signal = s_.pages.signal;
        if (!(signal.strokeMin > 0)) return;
        BlockStart(rule);
        text_.YesNo(1, rule.keyword, Ticked(rule.analysis));
        text_.Real(2, rule.values[0].keyword, signal.strokeMin);
        text_.Real(2, rule.values[1].keyword, signal.strokeMax);
    }

    // No value can suppress this block. The leg counts are kept as text and copied unchanged,
    // without number formatting.
    void PadThermalSpokes(const SchemeRuleDef& rule) {
        const PlanePageOptions& plane = s_.pages.plane;
        BlockStart(rule);
        text_.YesNo(1, rule.keyword, Ticked(rule.analysis));
        // An empty count would make a file no reader takes.
        text_.Value(2, rule.values[0].keyword, plane.twoLegText.empty() ? "1" : plane.twoLegText);
        text_.Value(2, rule.values[1].keyword, plane.fourLegText.empty() ? "1" : plane.fourLegText);
    }

    void AllThermalSpokes(const SchemeRuleDef& rule) {
        BlockStart(rule);
        text_.YesNo(1, rule.keyword, Ticked(rule.analysis));
    }

    // The block is dropped only if all three sizes are empty. If just one is set, the other two
    // are written as kRuleEmpty.
    void MinimumHoleSize(const SchemeRuleDef& rule) {
        const DrillPageOptions& drill = s_.pages.drill;
        if (drill.holeSevere == kRuleEmpty && drill.holeModerate == kRuleEmpty &&
            drill.holeWarning == kRuleEmpty)
            return;
        BlockStart(rule);
        text_.YesNo(1, rule.keyword, Ticked(rule.analysis));
        text_.Real(2, rule.values[0].keyword, drill.holeSevere);
        text_.Real(2, rule.values[1].keyword, drill.holeModerate);
        text_.Real(2, rule.values[2].keyword, drill.holeWarning);
    }

    const SchemeSource& s_;
    const DialogSettings& settings_;
    SchemeText text_;
};

}  // namespace

// The bytes are read as unsigned char on purpose: where char is signed, a byte such as 0xC3 from a
// UTF-8 name would be negative and fail the test against 0x20. An empty name passes.
bool IsWritableSchemeName(std::string_view name) {
    // 0xFF is the keyword scanner's end-of-input mark: no text holds it.
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F || c == 0xFF || c == '"' || c == '\\') return false;
    return true;
}

std::string FormatScheme(const SchemeSource& source, const std::string& schemeName, SchemeLocation location) {
    // Stays in force until the text is complete, then gives the thread its earlier locale back.
    CLocaleGuard cLocale;
    return Writer(source).Run(schemeName, location);
}

std::string SchemePath(const std::string& directory, const std::string& fileName) {
    if (directory.empty()) return fileName;
    std::string path = directory;
    // back() needs a non-empty string, which the return above ensures. A directory already ending
    // in a separator gets no second one.
    if (!IsPathSeparator(path.back())) path += kPathSeparator;
    return path + fileName;
}

Status FileWriteFailure(const std::string& path, eReplaceStep step, int error) {
    // The open keeps the text the user knows; the steps after it say what
    // failed.
    unsigned message = kStrSchemeWriteFailedReason;
    switch (step) {
        case eReplaceStep::Open:
            break;
        case eReplaceStep::Write:
            message = kStrSchemeWriteDataFailed;
            break;
        case eReplaceStep::Sync:
            message = kStrSchemeSyncFailed;
            break;
        case eReplaceStep::Rename:
            message = kStrSchemeRenameFailed;
            break;
    }
    // The path and the system's reason fill the message in that order; the file and the error
    // number are also attached to the status itself.
    return Status(message, {path, SystemErrorText(error)}).InFile(path).WithSystemError(error);
}

// A scheme file may be a link (the dialog refuses one that leads out of the
// job): the file it names is replaced, and the link stays.
static std::string WriteTarget(const std::string& path) {
    if (!IsSymbolicLink(path)) return path;
    const std::string resolved = ResolvedPath(path);
    return resolved.empty() ? path : resolved;
}

int WriteSchemeFile(const std::string& directory, const std::string& fileName, const std::string& schemeName,
                    SchemeLocation location, const SchemeSource& source, IFileOps* ops, Status* status) {
    const std::string path = SchemePath(directory, fileName);
    // ".SCHEME_NAME" holds the name between double quotes, unescaped: a name
    // that cannot stand there would give a file that no longer reads back.
    if (!IsWritableSchemeName(schemeName)) {
        if (status) *status = Status(kStrDlgSchemeNameInvalid, {schemeName}).InFile(path);
        return 0;
    }
    int error = 0;
    eReplaceStep step = eReplaceStep::Open;
    if (!ReplaceFileContent(WriteTarget(path), FormatScheme(source, schemeName, location), ops, &error,
                            &step)) {
        if (status) *status = FileWriteFailure(path, step, error);
        return 0;
    }
    if (status) *status = Status();
    return 1;
}

}  // namespace qm
