/*
 * Holds the picture registry against the SVG files on disk and against two tables: the pictures of
 * the rule pages and the icons of the buttons. A small XML parser turns a file into a flat list of
 * elements with their depth, and the file checks read size, ground colour and element names from
 * that list. Because those checks rest on the parser, it has a test of its own with broken
 * documents. The tests share no changing state and can run in any order, but they need the source
 * folder, named by QM_SOURCE_DIR or else the working directory.
 */
#include "res/Pictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using qm::eImageKind;

// The example pictures of the rule pages: runs of table columns and the
// bitmap each run shows.
struct PictureRun {
    // Page and columns serve to name the run in a failure message; the comparisons use the id
    // alone.
    const char* page;
    int firstColumn;
    int lastColumn;
    // Ids may repeat: Silkscreen columns 5-7 and 14-16 both show 181, so the ids go into a set
    // before they are compared with the registry.
    int id;
};

// clang-format off
const PictureRun kPictureRuns[] = {
    {"Signal", 2, 4, 166}, {"Signal", 5, 7, 168}, {"Signal", 8, 10, 167}, {"Signal", 11, 12, 170},
    {"Signal", 13, 15, 171}, {"Signal", 16, 18, 172}, {"Signal", 19, 22, 174}, {"Signal", 23, 26, 175},
    {"Signal", 27, 30, 176}, {"Signal", 31, 33, 177}, {"Signal", 34, 36, 178}, {"Signal", 37, 39, 179},
    {"Plane", 2, 4, 191},
    {"Drill", 2, 4, 201}, {"Drill", 5, 7, 202}, {"Drill", 8, 10, 207}, {"Drill", 11, 13, 208},
    {"Drill", 14, 16, 209}, {"Drill", 17, 19, 210}, {"Drill", 20, 22, 211}, {"Drill", 23, 25, 212},
    {"Drill", 26, 28, 216}, {"Drill", 29, 31, 218},
    {"Soldermask", 2, 4, 193}, {"Soldermask", 5, 7, 583}, {"Soldermask", 8, 10, 586},
    {"Soldermask", 11, 13, 587}, {"Soldermask", 14, 16, 588}, {"Soldermask", 17, 19, 590},
    {"Soldermask", 20, 22, 591}, {"Soldermask", 23, 25, 593}, {"Soldermask", 26, 28, 594},
    {"Soldermask", 29, 31, 595}, {"Soldermask", 32, 34, 596}, {"Soldermask", 35, 37, 597},
    {"Soldermask", 38, 40, 598}, {"Soldermask", 41, 43, 599}, {"Soldermask", 44, 47, 600},
    {"Silkscreen", 2, 4, 180}, {"Silkscreen", 5, 7, 181}, {"Silkscreen", 8, 10, 182},
    {"Silkscreen", 11, 13, 183}, {"Silkscreen", 14, 16, 181}, {"Silkscreen", 17, 19, 185},
    {"Silkscreen", 20, 22, 186}, {"Silkscreen", 23, 25, 187}, {"Silkscreen", 26, 28, 189},
    {"Silkscreen", 29, 31, 188}, {"Silkscreen", 32, 33, 190},
    {"Solderpaste", 2, 4, 260}, {"Solderpaste", 5, 7, 259},
};
// clang-format on

// Help, Save Scheme, browse, Delete Scheme.
const int kButtonIcons[] = {190, 133, 198, 136};

// Without QM_SOURCE_DIR the path is relative, so the tests must then be started in the source
// root.
std::filesystem::path PictureDir() {
    const char* root = std::getenv("QM_SOURCE_DIR");
    return std::filesystem::path(root ? root : ".") / "src" / "res" / "pictures";
}

// A file that cannot be opened gives an empty string, which ParseXml then reports as "no root
// element at offset 0".
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Just enough XML to tell a well-formed picture from a broken one: elements,
// quoted attributes, comments, processing instructions, the five named
// entities and character references. No DTDs, no CDATA.
struct XmlElement {
    std::string name;
    // Values are kept as written: references are checked but not decoded, and the quotes are left
    // out.
    std::map<std::string, std::string> attributes;
    // Number of elements open around this one: 0 for the root, 1 for its direct children.
    int depth = 0;
};

// After a failure the elements read so far stay in the list, so look at error before using them.
struct XmlDocument {
    std::vector<XmlElement> elements;  // in document order
    std::string error;                 // empty when well-formed
};

// The cast matters: isalnum is undefined for a negative char, which a UTF-8 byte can be.
bool IsNameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.' || c == ':';
}

// Looks at each ampersand in turn and demands a known reference up to the next semicolon. "R&D"
// fails because no semicolon follows; "&amp;" passes by name.
bool ValidReferences(const std::string& text) {
    for (size_t at = text.find('&'); at != std::string::npos; at = text.find('&', at + 1)) {
        size_t end = text.find(';', at);
        if (end == std::string::npos) return false;
        std::string ref = text.substr(at + 1, end - at - 1);
        static const std::set<std::string> kNamed = {"amp", "lt", "gt", "quot", "apos"};
        // For "&#x394;" ref is "#x394" and the hex digits are checked from index 2; for "&#916;"
        // decimal digits are checked from index 1. A bare "#x" has no wrong digit to find, so the
        // last size test is what rejects it. The first size test has to come before ref[1] is
        // read.
        bool numeric = ref.size() > 1 && ref[0] == '#' &&
                       ref.find_first_not_of(ref[1] == 'x' ? "0123456789abcdefABCDEF" : "0123456789",
                                             ref[1] == 'x' ? 2 : 1) == std::string::npos &&
                       ref.size() > (ref[1] == 'x' ? 2u : 1u);
        if (!numeric && !kNamed.count(ref)) return false;
    }
    return true;
}

// Reads the text in one pass. The cursor i moves over one text run, comment, processing
// instruction or tag per turn of the main loop, while open is the stack of element names still
// waiting for their end tag. The first error ends the parse.
XmlDocument ParseXml(const std::string& s) {
    XmlDocument doc;
    std::vector<std::string> open;
    int roots = 0;
    size_t i = 0;
    // The offset is where the cursor stands at the failure: for an unclosed comment that is the
    // start of the comment, not the end of the text.
    auto fail = [&](const std::string& what) {
        doc.error = what + " at offset " + std::to_string(i);
        return doc;
    };
    auto skipSpace = [&] {
        while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    };
    auto readName = [&] {
        size_t start = i;
        while (i < s.size() && IsNameChar(s[i])) ++i;
        return s.substr(start, i - start);
    };
    while (i < s.size()) {
        if (s[i] != '<') {
            size_t end = s.find('<', i);
            std::string text = s.substr(i, end == std::string::npos ? std::string::npos : end - i);
            // White space is allowed around the root, such as the line break after the XML
            // declaration.
            if (open.empty() && text.find_first_not_of(" \t\r\n") != std::string::npos)
                return fail("text outside the root element");
            if (!ValidReferences(text)) return fail("bad entity reference");
            // With no further tag the text runs to the end, and the loop stops there.
            i = end == std::string::npos ? s.size() : end;
            continue;
        }
        // Comments, instructions and end tags must be told apart before the last branch, which
        // takes whatever is left for a start tag. The search begins behind the opening mark, so
        // that "<!-->" does not count as closed by its own dashes.
        if (s.compare(i, 4, "<!--") == 0) {
            size_t end = s.find("-->", i + 4);
            if (end == std::string::npos) return fail("unclosed comment");
            i = end + 3;
        } else if (s.compare(i, 2, "<?") == 0) {
            size_t end = s.find("?>", i + 2);
            if (end == std::string::npos) return fail("unclosed processing instruction");
            i = end + 2;
        } else if (s.compare(i, 2, "</") == 0) {
            i += 2;
            std::string name = readName();
            skipSpace();
            if (i >= s.size() || s[i] != '>') return fail("bad end tag");
            // The empty test comes first because back() on an empty vector is undefined.
            if (open.empty() || open.back() != name) return fail("end tag </" + name + "> does not match");
            open.pop_back();
            ++i;
        } else {
            ++i;
            XmlElement element;
            element.name = readName();
            // Taken before the element itself goes on the stack, which is what makes the root 0.
            element.depth = static_cast<int>(open.size());
            // A DOCTYPE or CDATA section also ends here, since "!" is no name character.
            if (element.name.empty()) return fail("element without a name");
            // The counter moves only when nothing is open, so children are not counted; in
            // "<svg/><svg/>" the second tag raises it to 2.
            if (open.empty() && ++roots > 1) return fail("second root element");
            for (;;) {
                // Remembers the cursor to see whether any space was skipped. In a="1"b="2" the
                // cursor stands on b and does not move, so the tag is rejected; a closing ">"
                // needs no space and is tested before that.
                size_t before = i;
                skipSpace();
                if (i >= s.size()) return fail("unclosed start tag");
                if (s[i] == '>' || s.compare(i, 2, "/>") == 0) break;
                if (i == before) return fail("attributes must be separated by space");
                std::string attr = readName();
                if (attr.empty()) return fail("bad attribute name");
                skipSpace();
                if (i >= s.size() || s[i] != '=') return fail("attribute without a value");
                ++i;
                skipSpace();
                if (i >= s.size() || (s[i] != '"' && s[i] != '\'')) return fail("unquoted attribute value");
                char quote = s[i++];
                // Looks for the same quote that opened the value, so the other kind may stand
                // inside it.
                size_t end = s.find(quote, i);
                if (end == std::string::npos) return fail("unclosed attribute value");
                std::string value = s.substr(i, end - i);
                if (value.find('<') != std::string::npos || !ValidReferences(value))
                    return fail("bad attribute value");
                // emplace leaves an existing key alone and returns false, which reveals the
                // duplicate.
                if (!element.attributes.emplace(attr, value).second)
                    return fail("duplicate attribute " + attr);
                i = end + 1;
            }
            // The loop above is left only at ">" or "/>", so this one character decides. An
            // element closed by "/>" never goes on the stack and expects no end tag.
            bool empty = s[i] == '/';
            i += empty ? 2 : 1;
            // The name is copied here before the next line moves the element away.
            if (!empty) open.push_back(element.name);
            doc.elements.push_back(std::move(element));
        }
    }
    if (!open.empty()) return fail("element <" + open.back() + "> not closed");
    if (roots == 0) return fail("no root element");
    return doc;
}

TEST(PictureXmlCheck, RejectsBrokenDocuments) {
    // The checker itself must catch what a hand edit of an SVG can break.
    struct Case {
        const char* xml;
        const char* why;
    };
    const Case broken[] = {
        {"<svg><g></svg>", "unclosed child"},
        {"<svg><g></rect></svg>", "mismatched end tag"},
        {"<svg width=290></svg>", "unquoted attribute"},
        {"<svg a=\"1\" a=\"2\"/>", "duplicate attribute"},
        {"<svg a=\"1\"b=\"2\"/>", "attributes run together"},
        {"<svg><text>R&D</text></svg>", "bare ampersand"},
        {"<svg/><svg/>", "two roots"},
        {"<svg><rect x=\"1\"", "cut inside a tag"},
        {"<?xml version=\"1.0\"?>", "no root"},
    };
    for (const Case& c : broken) EXPECT_NE(ParseXml(c.xml).error, "") << c.why << ": " << c.xml;

    // Covers what must be accepted: a declaration, a comment, single quotes, named, decimal and
    // hex references. The elements are svg, text and g; g has depth 1 because text is closed
    // before it starts.
    XmlDocument good = ParseXml(
        "<?xml version=\"1.0\"?>\n<!-- c -->\n<svg w='1'><text>a &amp; b &#916; &#x394;</text><g/></svg>\n");
    EXPECT_EQ(good.error, "");
    // An assertion that stops the test, because the last check indexes the third element.
    ASSERT_EQ(good.elements.size(), 3u);
    EXPECT_EQ(good.elements[2].depth, 1);
}

TEST(PictureRegistry, EveryPictureTableEntryAndButtonIconHasAFile) {
    for (const PictureRun& run : kPictureRuns) {
        const char* name = qm::PictureFileName(run.id, eImageKind::Bitmap);
        // Stops on null, since the name is made into a path next.
        ASSERT_NE(name, nullptr) << run.page << " " << run.firstColumn << "-" << run.lastColumn << " → "
                                 << run.id;
        EXPECT_TRUE(std::filesystem::is_regular_file(PictureDir() / name)) << name;
        // Comparing three characters is enough while all ids in the table have three digits.
        EXPECT_EQ(std::strncmp(name, std::to_string(run.id).c_str(), 3), 0) << name << " is named by its id";
    }
    for (int id : kButtonIcons) {
        const char* name = qm::PictureFileName(id, eImageKind::Icon);
        ASSERT_NE(name, nullptr) << "icon " << id;
        EXPECT_TRUE(std::filesystem::is_regular_file(PictureDir() / name)) << name;
    }
}

TEST(PictureRegistry, HoldsExactlyThePicturesThatArePaintedAndShown) {
    std::set<int> shown;
    for (const PictureRun& run : kPictureRuns) shown.insert(run.id);
    std::vector<int> bitmaps = qm::AllPictureIds(eImageKind::Bitmap);
    // Sets are equal even if the registry lists an id twice, and is_sorted accepts equal
    // neighbours too; the size comparison below is what finds a duplicate.
    EXPECT_EQ(std::set<int>(bitmaps.begin(), bitmaps.end()), shown)
        << "a picture no page shows, or one missing";
    EXPECT_TRUE(std::is_sorted(bitmaps.begin(), bitmaps.end()));
    EXPECT_EQ(bitmaps.size(), shown.size()) << "an id registered twice";
    std::vector<int> icons = qm::AllPictureIds(eImageKind::Icon);
    EXPECT_EQ(std::set<int>(icons.begin(), icons.end()),
              std::set<int>(std::begin(kButtonIcons), std::end(kButtonIcons)));

    // 190 is a bitmap and an icon; each kind has its own drawing.
    ASSERT_NE(qm::PictureFileName(190, eImageKind::Icon), nullptr);
    EXPECT_STRNE(qm::PictureFileName(190, eImageKind::Icon), qm::PictureFileName(190, eImageKind::Bitmap));
    EXPECT_EQ(qm::PictureFileName(184), nullptr) << "no page shows 184";
    EXPECT_EQ(qm::PictureFileName(166, eImageKind::Icon), nullptr);
    EXPECT_EQ(qm::FindPicture(0), nullptr);

    // Every SVG of the folder is registered: none is left behind by a rename.
    std::set<std::string> registered;
    for (eImageKind kind : {eImageKind::Bitmap, eImageKind::Icon})
        for (int id : qm::AllPictureIds(kind)) registered.insert(qm::PictureFileName(id, kind));
    // The opposite direction to the test above: from the files in the folder back to the registry.
    // Files with another extension are passed over.
    for (const auto& entry : std::filesystem::directory_iterator(PictureDir()))
        if (entry.path().extension() == ".svg") {
            EXPECT_TRUE(registered.count(entry.path().filename().string())) << entry.path();
        }
}

// A missing attribute reads as empty text, so the comparisons with an expected value fail for it
// as for a wrong one.
std::string Attr(const XmlElement& e, const char* key) {
    auto it = e.attributes.find(key);
    return it == e.attributes.end() ? std::string() : it->second;
}

// Returns void because the ASSERT macros need it; a failed one leaves this function only, and the
// caller goes on to the next picture.
void CheckPictureFile(const qm::PictureResource& picture) {
    // Elements a Tiny 1.2 renderer (the front end's) draws; anything else
    // would vanish from the picture without a word.
    static const std::set<std::string> kDrawable = {"svg",     "title",   "desc", "g",
                                                    "rect",    "circle",  "line", "polyline",
                                                    "polygon", "ellipse", "path", "text"};
    const bool bitmap = picture.kind == eImageKind::Bitmap;
    const int w = bitmap ? 290 : 21;
    const int h = bitmap ? 130 : 21;
    EXPECT_EQ(picture.width, w);
    EXPECT_EQ(picture.height, h);

    XmlDocument doc = ParseXml(ReadFile(PictureDir() / picture.fileName));
    ASSERT_EQ(doc.error, "");
    // front() is valid here: a document without an error has a root, and the root is stored first.
    const XmlElement& root = doc.elements.front();
    ASSERT_EQ(root.name, "svg");
    EXPECT_EQ(Attr(root, "xmlns"), "http://www.w3.org/2000/svg");
    EXPECT_EQ(Attr(root, "width"), std::to_string(w));
    EXPECT_EQ(Attr(root, "height"), std::to_string(h));
    // The viewBox repeats the size, for example "0 0 290 130", so one drawing unit is one unit of
    // width and height.
    EXPECT_EQ(Attr(root, "viewBox"), "0 0 " + std::to_string(w) + " " + std::to_string(h));

    const XmlElement* firstShape = nullptr;
    for (const XmlElement& e : doc.elements) {
        EXPECT_TRUE(kDrawable.count(e.name)) << "<" << e.name << ">";
        if (e.name == "path") {
            EXPECT_EQ(Attr(e, "d").find_first_of("Aa"), std::string::npos)
                << "arc commands are not Tiny path data";
        }
        // Finds the first direct child of the root that can paint; title and desc are skipped
        // because they draw nothing. Later shapes are painted over it.
        if (!firstShape && e.depth == 1 && e.name != "title" && e.name != "desc") firstShape = &e;
    }
    if (bitmap) {
        // The front end shows this ground as the window face: it has to be
        // the exact colour, under everything else, edge to edge.
        ASSERT_NE(firstShape, nullptr);
        EXPECT_EQ(firstShape->name, "rect");
        EXPECT_EQ(Attr(*firstShape, "fill"), "#c0c0c0");
        // The text is compared, not the meaning: leaving out x and y gives "," and fails, although
        // SVG takes them as 0.
        EXPECT_EQ(Attr(*firstShape, "x") + "," + Attr(*firstShape, "y"), "0,0");
        EXPECT_EQ(Attr(*firstShape, "width") + "x" + Attr(*firstShape, "height"), "290x130");
    }
}

TEST(PictureFiles, AreWellFormedSvgOfTheirSizeInWhatATinyRendererDraws) {
    for (eImageKind kind : {eImageKind::Bitmap, eImageKind::Icon}) {
        for (int id : qm::AllPictureIds(kind)) {
            const qm::PictureResource* picture = qm::FindPicture(id, kind);
            ASSERT_NE(picture, nullptr);
            // Adds the file name to failures reported inside CheckPictureFile.
            SCOPED_TRACE(picture->fileName);
            CheckPictureFile(*picture);
        }
    }
}

}  // namespace
