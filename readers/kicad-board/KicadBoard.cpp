#include "kicad-board/KicadBoard.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>

#include "env/RegularFile.h"
#include "kicad-board/SExpr.h"
#include "res/Strings.h"
#include "units/NumberText.h"

namespace qm::kicad {

namespace {

// KiCad's technical and user layers in the order KiCad 9 lists them, with
// their numbers before and since KiCad 9 (0: none) and the name KiCad shows
// for a layer without a user name.
struct LayerName {
    const char* canonical;
    const char* shown;
    int oldId;
    int newId;
};

constexpr LayerName kNonCopper[] = {
    {"F.Mask", "F.Mask", 39, 1},
    {"B.Mask", "B.Mask", 38, 3},
    {"F.SilkS", "F.Silkscreen", 37, 5},
    {"B.SilkS", "B.Silkscreen", 36, 7},
    {"F.Adhes", "F.Adhesive", 33, 9},
    {"B.Adhes", "B.Adhesive", 32, 11},
    {"F.Paste", "F.Paste", 35, 13},
    {"B.Paste", "B.Paste", 34, 15},
    {"Dwgs.User", "User.Drawings", 40, 17},
    {"Cmts.User", "User.Comments", 41, 19},
    {"Eco1.User", "User.Eco1", 42, 21},
    {"Eco2.User", "User.Eco2", 43, 23},
    {"Edge.Cuts", "Edge.Cuts", 44, 25},
    {"Margin", "Margin", 45, 27},
    {"B.CrtYd", "B.Courtyard", 46, 29},
    {"F.CrtYd", "F.Courtyard", 47, 31},
    {"B.Fab", "B.Fab", 48, 33},
    {"F.Fab", "F.Fab", 49, 35},
};
// User.1 to User.9 before KiCad 9 (50 to 58), User.1 to User.45 since (39 to 127, odd).
constexpr int kOldUserLayers = 9;
constexpr int kNewUserLayers = 45;
constexpr int kMaxLayerNumber = 127;

// KiCad 5's version: its boards name every layer as KiCad shows it.
constexpr long long kLastShortNamesVersion = 20171130;

constexpr int kFrontPosition = 0;
constexpr int kBackPosition = 31;

const LayerName* FindNonCopper(std::string_view canonical) {
    for (const LayerName& l : kNonCopper)
        if (canonical == l.canonical) return &l;
    return nullptr;
}

// "User.N": N, else 0.
int UserLayerIndex(std::string_view canonical) {
    constexpr std::string_view kUser = "User.";
    if (canonical.substr(0, kUser.size()) != kUser) return 0;
    long long n = 0;
    const std::string digits(canonical.substr(kUser.size()));
    if (digits.empty() || digits[0] == '0' || !ParseDecimalInt(digits, n) || n < 1 || n > kNewUserLayers)
        return 0;
    return static_cast<int>(n);
}

// A layer that is not copper: where KiCad 9 lists it, and its number in the
// numbering the board uses; false for a name that is no layer of KiCad's.
bool NonCopperLayer(std::string_view canonical, bool oldNumbering, int& order, int& id, std::string& shown) {
    if (const LayerName* l = FindNonCopper(canonical)) {
        order = static_cast<int>(l - kNonCopper);
        id = oldNumbering ? l->oldId : l->newId;
        shown = l->shown;
        return true;
    }
    const int user = UserLayerIndex(canonical);
    if (user == 0 || (oldNumbering && user > kOldUserLayers)) return false;
    order = static_cast<int>(std::size(kNonCopper)) + user;
    id = oldNumbering ? 49 + user : 37 + 2 * user;
    shown = std::string(canonical);
    return true;
}

std::string CanonicalCopperName(int position) {
    if (position == kFrontPosition) return "F.Cu";
    if (position == kBackPosition) return "B.Cu";
    return "In" + std::to_string(position) + ".Cu";
}

int CopperNumber(int position, bool oldNumbering) {
    if (oldNumbering) return position;
    if (position == kFrontPosition) return 0;
    if (position == kBackPosition) return 2;
    return 2 + 2 * position;
}

// The copper position of a number in the old numbering, or -1.
int OldCopperPosition(long long id) {
    return id >= 0 && id <= kBackPosition ? static_cast<int>(id) : -1;
}

bool IsCopperType(std::string_view type) {
    return type == "signal" || type == "power" || type == "mixed" || type == "jumper";
}

// KiCad 9 marks user layers as front or back ones, and reads any type of
// its own on a layer that is not copper (a pre-release of KiCad 9 wrote
// "signal" on User.1 to User.9).
bool IsOtherType(std::string_view type) {
    return type == "user" || type == "front" || type == "back" || IsCopperType(type);
}

// "9.0" -> 9, counting a development version ("9.99") as the release it
// leads to; 0 for a text that names no release.
long long ReleaseOfGenerator(std::string_view generator) {
    const size_t dot = generator.find('.');
    long long major = 0, minor = 0;
    if (dot == std::string_view::npos || !ParseDecimalInt(std::string(generator.substr(0, dot)), major) ||
        !ParseDecimalInt(std::string(generator.substr(dot + 1)), minor) || major < 1 || major > 1000 ||
        minor < 0)
        return 0;
    return minor >= 99 ? major + 1 : major;
}

struct Positioned {
    int position;  // copper: CopperPosition; others: KiCad 9's order
    BoardLayer layer;
};

class BoardReader {
public:
    BoardReader(const std::string& file, KicadBoard& board, BoardError& error)
        : file_(file), board_(board), error_(error) {}

    bool Read(std::string_view text, eBoardRead scope) {
        // A file that does not begin like a board is not read any further.
        int firstLine = 1;
        if (!LooksLikeBoard(text, firstLine)) return Fail(firstLine, LoadString(kStrKicadNotBoard));
        firstListLine_ = firstLine;
        SNode root;
        SExprError sx;
        SExprEnd end;
        const bool whole = scope == eBoardRead::Whole;
        auto keep = [whole](std::string_view head) {
            return head == "version" || head == "generator_version" || head == "layers" ||
                   (whole && head == "setup");
        };
        // KiCad writes the header, (layers ...) and (setup ...) first; they
        // are read strictly and the reading ends after them.
        bool layers = false, setup = false;
        auto stop = [&](std::string_view head) {
            layers = layers || head == "layers";
            setup = setup || head == "setup";
            return layers && (setup || !whole);
        };
        if (!ReadSExpr(text, root, sx, keep, stop, &end)) return Fail(sx.line, sx.message);
        if (!Version(root) || !Layers(root) || (whole && !Stackup(root))) return false;
        return !whole || !end.stopped || Rest(text, end);
    }

private:
    // "(kicad_pcb" and a blank, "(" or ")" after it; `line` is where the
    // first thing in the file stands.
    static bool LooksLikeBoard(std::string_view text, int& line) {
        size_t p = text.find_first_not_of(" \t\r\n");
        if (p == std::string_view::npos) p = text.size();
        line = 1 + static_cast<int>(
                       std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(p), '\n'));
        if (p >= text.size() || text[p] != '(') return false;
        p = text.find_first_not_of(" \t\r\n", p + 1);
        constexpr std::string_view kHead = "kicad_pcb";
        if (p == std::string_view::npos || text.substr(p, kHead.size()) != kHead) return false;
        p += kHead.size();
        return p < text.size() && (text[p] == ' ' || text[p] == '\t' || text[p] == '\r' || text[p] == '\n' ||
                                   text[p] == '(' || text[p] == ')');
    }

    // What follows the sections read is KiCad's to judge: KiCad reads lists
    // whose "(" is missing before a word (KiCad 9's own demo board writes
    // "(curved_edges no)filter_ratio 0.9)") and ignores text after the
    // board's list. Only a cut file, an unclosed quoted text or a NUL byte
    // is refused here, as KiCad refuses them.
    bool Rest(std::string_view text, const SExprEnd& end) {
        int depth = 1, line = end.line;
        for (size_t p = end.offset; p < text.size() && depth > 0; ++p) {
            const char c = text[p];
            if (c == '\0') return Fail(line, LoadString(kStrSExprNul));
            if (c == '\n') ++line;
            if (c == '(') ++depth;
            if (c == ')') --depth;
            // A quote begins a quoted text only where a word could begin.
            if (c != '"' || (p > 0 && !std::strchr(" \t\r\n\f\v()", text[p - 1]))) continue;
            const int opened = line;
            for (++p;; ++p) {
                if (p >= text.size()) return Fail(opened, LoadString(kStrSExprUnclosedString));
                if (text[p] == '\0') return Fail(line, LoadString(kStrSExprNul));
                if (text[p] == '\n') ++line;
                if (text[p] == '\\' && p + 1 < text.size()) {
                    if (text[++p] == '\n') ++line;
                } else if (text[p] == '"') {
                    break;
                }
            }
        }
        if (depth > 0) return Fail(firstListLine_, LoadString(kStrSExprUnclosedList));
        return true;
    }

    bool Fail(int line, std::string message) {
        error_.file = file_;
        error_.line = line;
        error_.message = std::move(message);
        return false;
    }

    // The one list of `parent` with head `name`; a second one is a fault.
    bool Unique(const SNode& parent, std::string_view name, const SNode*& found) {
        found = nullptr;
        for (const SNode& item : parent.items) {
            if (item.Head() != name) continue;
            if (found) return Fail(item.line, FormatString(kStrKicadDuplicate, {std::string(name)}));
            found = &item;
        }
        return true;
    }

    bool Version(const SNode& root) {
        const SNode* v = nullptr;
        if (!Unique(root, "version", v)) return false;
        // KiCad writes the header first; a version after the layers would be
        // missed by the read of the stack alone.
        const SNode* layers = root.Find("layers");
        if (!v || (layers && v > layers)) return Fail(root.line, LoadString(kStrKicadNoVersion));
        long long n = 0;
        if (v->items.size() != 2 || v->items[1].isList || !ParseDecimalInt(v->items[1].text, n))
            return Fail(v->line, LoadString(kStrKicadBadVersion));
        const SNode* g = nullptr;
        if (!Unique(root, "generator_version", g)) return false;
        if (g && (!layers || g < layers) && g->items.size() == 2 && !g->items[1].isList)
            board_.generatorVersion = g->items[1].text;
        const long long byGenerator = ReleaseOfGenerator(board_.generatorVersion);
        if (n < kFirstBoardVersion) return Fail(v->line, FormatString(kStrKicadVersionOlder, {n}));
        // Between KiCad 4's 4 and the dates of KiCad 5 on, KiCad wrote no version.
        if (n > kFirstBoardVersion && n < 20100101)
            return Fail(v->line, FormatString(kStrKicadVersionNotKicads, {n}));
        // A minor release of KiCad 9 may write a later date; a development
        // version of KiCad 10 calls itself 9.99.
        if (n > kLastBoardVersion && byGenerator != 9) {
            // A generator older than the date says is not believed.
            const std::string release =
                byGenerator < 10 ? KicadReleaseOfVersion(n) : std::to_string(byGenerator);
            return Fail(v->line, FormatString(kStrKicadVersionNewer, {release, n, release}));
        }
        board_.version = n;
        return true;
    }

    bool Layers(const SNode& root) {
        const SNode* layers = nullptr;
        if (!Unique(root, "layers", layers)) return false;
        if (!layers) return Fail(root.line, LoadString(kStrKicadNoLayers));
        const bool oldNumbering = board_.version <= kLastOldNumberingVersion;
        std::vector<Positioned> copper, other;
        std::vector<int> numbers;
        for (size_t i = 1; i < layers->items.size(); ++i) {
            const SNode& e = layers->items[i];
            // (NUMBER NAME TYPE [USER-NAME | hide])
            if (!e.isList || e.items.size() < 3 || e.items.size() > 4)
                return Fail(e.line, LoadString(kStrKicadBadLayerEntry));
            for (const SNode& f : e.items)
                if (f.isList) return Fail(e.line, LoadString(kStrKicadBadLayerEntry));
            long long id = 0;
            if (e.items[0].quoted || !ParseDecimalInt(e.items[0].text, id) || id < 0 || id > kMaxLayerNumber)
                return Fail(e.line, FormatString(kStrKicadBadLayerNumber, {e.items[0].text}));
            const std::string& fileName = e.items[1].text;
            if (fileName.empty()) return Fail(e.line, FormatString(kStrKicadNamelessLayer, {id}));
            BoardLayer l;
            l.id = static_cast<int>(id);
            l.type = e.items[2].text;
            // KiCad 4 and 5 mark a hidden layer with a bare "hide"; KiCad 6 on
            // write the user's name there.
            if (e.items.size() == 4 && !(e.items[3].text == "hide" && !e.items[3].quoted))
                l.userName = e.items[3].text;

            int position = CopperPosition(fileName);
            int expectedId = 0;
            std::string shown = fileName;
            if (position < 0 && oldNumbering && !FindNonCopper(fileName) && !UserLayerIndex(fileName)) {
                // KiCad 4 and 5 wrote a renamed copper layer under its new
                // name: only its number says which layer it is.
                position = OldCopperPosition(id);
                if (position >= 0) l.userName = fileName;
            }
            const bool isCopper = position >= 0;
            if (isCopper) {
                l.canonical = CanonicalCopperName(position);
                expectedId = CopperNumber(position, oldNumbering);
            } else if (!NonCopperLayer(fileName, oldNumbering, position, expectedId, shown)) {
                return Fail(e.line, FormatString(kStrKicadLayerMismatch, {l.id, fileName}));
            } else {
                l.canonical = fileName;
            }
            if (expectedId != l.id)
                return Fail(e.line, FormatString(kStrKicadLayerMismatch, {l.id, fileName}));
            if (isCopper ? !IsCopperType(l.type) : !IsOtherType(l.type))
                return Fail(e.line, FormatString(kStrKicadBadLayerType, {l.canonical, l.type}));
            if (std::find(numbers.begin(), numbers.end(), l.id) != numbers.end())
                return Fail(e.line, FormatString(kStrKicadLayerTwice, {l.canonical}));
            numbers.push_back(l.id);
            // KiCad shows the layers of a KiCad 4 or 5 board under the names
            // in the file; KiCad 6 on gave the unnamed ones longer names.
            if (board_.version <= kLastShortNamesVersion) shown = fileName;
            l.name = l.userName.empty() ? shown : l.userName;
            (isCopper ? copper : other).push_back({position, std::move(l)});
        }
        for (auto* list : {&copper, &other}) {
            std::sort(list->begin(), list->end(),
                      [](const Positioned& a, const Positioned& b) { return a.position < b.position; });
            auto& out = list == &copper ? board_.copper : board_.other;
            for (Positioned& p : *list) out.push_back(std::move(p.layer));
        }
        const bool front = !copper.empty() && copper.front().position == kFrontPosition;
        const bool back = !copper.empty() && copper.back().position == kBackPosition;
        if (!front || !back) return Fail(layers->line, LoadString(kStrKicadNoOuterCopper));
        // KiCad's boards have an even number of copper layers, the inner ones
        // In1.Cu down without a gap.
        const int count = static_cast<int>(copper.size());
        if (count % 2 != 0) return Fail(layers->line, FormatString(kStrKicadOddCopper, {count}));
        for (int i = 1; i + 1 < count; ++i)
            if (copper[static_cast<size_t>(i)].position != i)
                return Fail(layers->line, FormatString(kStrKicadInnerGap,
                                                       {board_.copper[static_cast<size_t>(i)].canonical}));
        return true;
    }

    const BoardLayer* FindLayer(std::string_view canonical) const {
        for (const auto* list : {&board_.copper, &board_.other})
            for (const BoardLayer& l : *list)
                if (l.canonical == canonical) return &l;
        return nullptr;
    }

    bool Stackup(const SNode& root) {
        const SNode* setup = nullptr;
        if (!Unique(root, "setup", setup)) return false;
        if (!setup) return true;  // KiCad fills its defaults in
        const SNode* stackup = nullptr;
        if (!Unique(*setup, "stackup", stackup)) return false;
        if (!stackup) return true;
        int lastCopper = -1;
        for (size_t i = 1; i < stackup->items.size(); ++i) {
            const SNode& e = stackup->items[i];
            if (!e.isList || e.Head().empty()) return Fail(e.line, LoadString(kStrKicadBadStackup));
            if (e.Head() != "layer") continue;  // copper_finish, dielectric_constraints, ...
            if (e.items.size() < 2 || e.items[1].isList) return Fail(e.line, LoadString(kStrKicadBadStackup));
            StackupLayer s;
            s.name = e.items[1].text;
            s.line = e.line;
            if (const SNode* t = e.Find("type"); t && t->items.size() >= 2 && !t->items[1].isList)
                s.type = t->items[1].text;
            if (const SNode* t = e.Find("thickness"); t && t->items.size() >= 2 && !t->items[1].isList) {
                double mm = 0;
                if (!ParseDecimalReal(t->items[1].text, mm))
                    return Fail(t->line, LoadString(kStrKicadBadStackup));
                s.thickness = mm;
            }
            if (s.type == "copper") {
                // Every copper layer of the stackup is one of the board's, top to bottom.
                const BoardLayer* l = FindLayer(s.name);
                if (!l || CopperPosition(l->canonical) < 0)
                    return Fail(e.line, FormatString(kStrKicadStackupUnknownLayer, {s.name}));
                const int position = static_cast<int>(l - board_.copper.data());
                if (position <= lastCopper)
                    return Fail(e.line, FormatString(kStrKicadStackupOrder, {s.name}));
                lastCopper = position;
            }
            board_.stackup.push_back(std::move(s));
        }
        return true;
    }

    const std::string& file_;
    int firstListLine_ = 1;
    KicadBoard& board_;
    BoardError& error_;
};

}  // namespace

std::string BoardError::Text() const {
    if (line > 0) return file + ":" + std::to_string(line) + ": " + message;
    return file + ": " + message;
}

int CopperPosition(std::string_view canonical) {
    if (canonical == "F.Cu") return kFrontPosition;
    if (canonical == "B.Cu") return kBackPosition;
    constexpr std::string_view kIn = "In", kCu = ".Cu";
    if (canonical.size() <= kIn.size() + kCu.size() || canonical.substr(0, kIn.size()) != kIn ||
        canonical.substr(canonical.size() - kCu.size()) != kCu)
        return -1;
    const std::string digits(canonical.substr(kIn.size(), canonical.size() - kIn.size() - kCu.size()));
    long long n = 0;
    if (digits[0] == '0' || !ParseDecimalInt(digits, n) || n < 1 || n >= kBackPosition) return -1;
    return static_cast<int>(n);
}

std::string KicadReleaseOfVersion(long long version) {
    struct Release {
        long long lastVersion;
        const char* release;
    };
    constexpr Release kReleases[] = {{4, "4"},        {20171130, "5"}, {20211014, "6"},
                                     {20221018, "7"}, {20240108, "8"}, {kLastBoardVersion, "9"}};
    for (const Release& r : kReleases)
        if (version <= r.lastVersion) return r.release;
    return "10";
}

namespace {

// Up to `prefixBytes` of the regular file `path` (all of it when 0); `size`
// gets its whole size.
bool ReadRegularFilePrefix(const std::string& path, long long maxBytes, long long prefixBytes,
                           std::string& text, long long& size, std::string& error) {
    const RegularFileStatus s = qm::ReadRegularFile(path, maxBytes, text, prefixBytes);
    size = s.size;
    switch (s.fault) {
        case eRegularFileFault::None:
            return true;
        case eRegularFileFault::NotRegular:
            error = LoadString(kStrKicadNotRegular);
            break;
        case eRegularFileFault::TooLarge:
            error = FormatString(kStrKicadTooLarge, {s.size, maxBytes});
            break;
        case eRegularFileFault::CannotOpen:
        case eRegularFileFault::CannotRead:
            error = std::strerror(s.error);
            break;
    }
    return false;
}

// KiCad writes the header and (layers ...) in the first few kilobytes.
constexpr long long kStackPrefixBytes = 256 * 1024;

}  // namespace

bool ReadKicadBoardText(std::string_view text, const std::string& file, KicadBoard& board, BoardError& error,
                        eBoardRead scope) {
    board = KicadBoard();
    return BoardReader(file, board, error).Read(text, scope);
}

bool ReadKicadBoardFile(const std::string& path, KicadBoard& board, BoardError& error, eBoardRead scope) {
    board = KicadBoard();
    std::string text, problem;
    long long size = 0;
    // The stack alone is read from the file's beginning; only when that is
    // not enough (or shows a fault) is the whole file read, so that a fault
    // is reported as the whole read reports it.
    const long long prefix = scope == eBoardRead::Stack ? kStackPrefixBytes : 0;
    if (!ReadRegularFilePrefix(path, kMaxBoardFileBytes, prefix, text, size, problem)) {
        error = {path, 0, FormatString(kStrKicadCannotOpen, {problem})};
        return false;
    }
    if (static_cast<long long>(text.size()) < size && ReadKicadBoardText(text, path, board, error, scope))
        return true;
    if (static_cast<long long>(text.size()) < size &&
        !ReadRegularFilePrefix(path, kMaxBoardFileBytes, 0, text, size, problem)) {
        error = {path, 0, FormatString(kStrKicadCannotOpen, {problem})};
        return false;
    }
    return ReadKicadBoardText(text, path, board, error, scope);
}

}  // namespace qm::kicad
