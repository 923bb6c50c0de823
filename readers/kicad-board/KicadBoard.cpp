#include "kicad-board/KicadBoard.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "kicad-board/SExpr.h"
#include "res/Strings.h"
#include "units/NumberText.h"

namespace qm::kicad {

namespace {

// KiCad 6's layer numbers and names; KiCad 5 uses the same for 0 to 49.
struct LayerName {
    int id;
    const char* canonical;
    const char* shown;  // what KiCad shows for a layer without a user name
};

constexpr LayerName kNonCopper[] = {
    {32, "B.Adhes", "B.Adhesive"},      {33, "F.Adhes", "F.Adhesive"},   {34, "B.Paste", "B.Paste"},
    {35, "F.Paste", "F.Paste"},         {36, "B.SilkS", "B.Silkscreen"}, {37, "F.SilkS", "F.Silkscreen"},
    {38, "B.Mask", "B.Mask"},           {39, "F.Mask", "F.Mask"},        {40, "Dwgs.User", "User.Drawings"},
    {41, "Cmts.User", "User.Comments"}, {42, "Eco1.User", "User.Eco1"},  {43, "Eco2.User", "User.Eco2"},
    {44, "Edge.Cuts", "Edge.Cuts"},     {45, "Margin", "Margin"},        {46, "B.CrtYd", "B.Courtyard"},
    {47, "F.CrtYd", "F.Courtyard"},     {48, "B.Fab", "B.Fab"},          {49, "F.Fab", "F.Fab"},
    {50, "User.1", "User.1"},           {51, "User.2", "User.2"},        {52, "User.3", "User.3"},
    {53, "User.4", "User.4"},           {54, "User.5", "User.5"},        {55, "User.6", "User.6"},
    {56, "User.7", "User.7"},           {57, "User.8", "User.8"},        {58, "User.9", "User.9"},
};

constexpr int kFrontCopper = 0;
constexpr int kBackCopper = 31;

const LayerName* FindNonCopper(int id) {
    for (const LayerName& l : kNonCopper)
        if (l.id == id) return &l;
    return nullptr;
}

bool IsCopperType(std::string_view type) {
    return type == "signal" || type == "power" || type == "mixed" || type == "jumper";
}

class BoardReader {
public:
    BoardReader(const std::string& file, KicadBoard& board, BoardError& error)
        : file_(file), board_(board), error_(error) {}

    bool Read(std::string_view text) {
        // A file that does not begin like a board is not read any further.
        int firstLine = 1;
        if (!LooksLikeBoard(text, firstLine)) return Fail(firstLine, LoadString(kStrKicadNotBoard));
        SNode root;
        SExprError sx;
        auto keep = [](std::string_view head) {
            return head == "version" || head == "layers" || head == "setup";
        };
        if (!ReadSExpr(text, root, sx, keep)) return Fail(sx.line, sx.message);
        return Version(root) && Layers(root) && Stackup(root);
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
        if (!v) return Fail(root.line, LoadString(kStrKicadNoVersion));
        long long n = 0;
        if (v->items.size() != 2 || v->items[1].isList || !ParseDecimalInt(v->items[1].text, n))
            return Fail(v->line, LoadString(kStrKicadBadVersion));
        if (n < kFirstBoardVersion || n > kLastBoardVersion)
            return Fail(v->line,
                        FormatString(kStrKicadVersionUnknown, {n, kFirstBoardVersion, kLastBoardVersion}));
        board_.version = n;
        return true;
    }

    bool Layers(const SNode& root) {
        const SNode* layers = nullptr;
        if (!Unique(root, "layers", layers)) return false;
        if (!layers) return Fail(root.line, LoadString(kStrKicadNoLayers));
        std::vector<BoardLayer> all;
        for (size_t i = 1; i < layers->items.size(); ++i) {
            const SNode& e = layers->items[i];
            // (NUMBER NAME TYPE [USER-NAME])
            if (!e.isList || e.items.size() < 3 || e.items.size() > 4)
                return Fail(e.line, LoadString(kStrKicadBadLayerEntry));
            for (const SNode& f : e.items)
                if (f.isList) return Fail(e.line, LoadString(kStrKicadBadLayerEntry));
            long long id = 0;
            if (e.items[0].quoted || !ParseDecimalInt(e.items[0].text, id) || id < 0 || id > 63)
                return Fail(e.line, FormatString(kStrKicadBadLayerNumber, {e.items[0].text}));
            BoardLayer l;
            l.id = static_cast<int>(id);
            const std::string& fileName = e.items[1].text;
            l.type = e.items[2].text;
            if (e.items.size() == 4) l.userName = e.items[3].text;
            const std::string_view expected = CanonicalLayerName(l.id);
            const bool copper = l.id <= kBackCopper;
            // A copper layer may carry the name its user gave it in place of
            // KiCad's (as KiCad 5 wrote renamed layers); the others may not.
            if (expected.empty() || (!copper && expected != fileName))
                return Fail(e.line, FormatString(kStrKicadLayerMismatch, {l.id, fileName}));
            l.canonical = std::string(expected);
            if (copper ? !IsCopperType(l.type) : l.type != "user")
                return Fail(e.line, FormatString(kStrKicadBadLayerType, {l.canonical, l.type}));
            for (const BoardLayer& seen : all)
                if (seen.id == l.id) return Fail(e.line, FormatString(kStrKicadLayerTwice, {l.canonical}));
            if (!l.userName.empty())
                l.name = l.userName;
            else if (copper)
                l.name = fileName;
            else
                l.name = FindNonCopper(l.id)->shown;
            all.push_back(std::move(l));
        }
        std::sort(all.begin(), all.end(),
                  [](const BoardLayer& a, const BoardLayer& b) { return a.id < b.id; });
        for (BoardLayer& l : all)
            (l.id <= kBackCopper ? board_.copper : board_.other).push_back(std::move(l));
        const bool front = !board_.copper.empty() && board_.copper.front().id == kFrontCopper;
        const bool back = !board_.copper.empty() && board_.copper.back().id == kBackCopper;
        if (!front || !back) return Fail(layers->line, LoadString(kStrKicadNoOuterCopper));
        // KiCad's boards have an even number of copper layers, the inner ones
        // In1.Cu down without a gap.
        const int count = static_cast<int>(board_.copper.size());
        if (count % 2 != 0) return Fail(layers->line, FormatString(kStrKicadOddCopper, {count}));
        for (int i = 1; i + 1 < count; ++i)
            if (board_.copper[static_cast<size_t>(i)].id != i)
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
                if (!l || l->id > kBackCopper)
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
    KicadBoard& board_;
    BoardError& error_;
};

}  // namespace

std::string BoardError::Text() const {
    if (line > 0) return file + ":" + std::to_string(line) + ": " + message;
    return file + ": " + message;
}

std::string_view CanonicalLayerName(int id) {
    static const std::vector<std::string> kCopper = [] {
        std::vector<std::string> names(32);
        names[0] = "F.Cu";
        for (int i = 1; i <= 30; ++i) names[static_cast<size_t>(i)] = "In" + std::to_string(i) + ".Cu";
        names[31] = "B.Cu";
        return names;
    }();
    if (id >= 0 && id <= kBackCopper) return kCopper[static_cast<size_t>(id)];
    if (const LayerName* l = FindNonCopper(id)) return l->canonical;
    return {};
}

bool ReadKicadBoardText(std::string_view text, const std::string& file, KicadBoard& board,
                        BoardError& error) {
    board = KicadBoard();
    return BoardReader(file, board, error).Read(text);
}

bool ReadKicadBoardFile(const std::string& path, KicadBoard& board, BoardError& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        const int err = errno;
        error = {path, 0, FormatString(kStrKicadCannotOpen, {std::string(std::strerror(err))})};
        return false;
    }
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        error = {path, 0, FormatString(kStrKicadCannotOpen, {std::string(std::strerror(EIO))})};
        return false;
    }
    return ReadKicadBoardText(text, path, board, error);
}

}  // namespace qm::kicad
