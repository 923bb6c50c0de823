// The SVG reduction for inline pictures: a small XML tokenizer that keeps
// only drawing elements and presentation attributes and writes them anew.
#include <algorithm>
#include <string>
#include <vector>

#include "BoardPicture.h"
#include "units/TextCase.h"

namespace qm::report {

namespace {

bool IsOneOf(std::string_view name, std::initializer_list<std::string_view> names) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

bool KeptElement(std::string_view name) {
    return IsOneOf(
        name, {"g", "path", "circle", "ellipse", "rect", "line", "polyline", "polygon", "text", "tspan"});
}

// Elements whose content is text.
bool TextElement(std::string_view name) {
    return name == "text" || name == "tspan";
}

bool KeptAttribute(std::string_view name) {
    return IsOneOf(name, {"d",
                          "x",
                          "y",
                          "x1",
                          "y1",
                          "x2",
                          "y2",
                          "cx",
                          "cy",
                          "r",
                          "rx",
                          "ry",
                          "width",
                          "height",
                          "points",
                          "transform",
                          "style",
                          "fill",
                          "fill-opacity",
                          "fill-rule",
                          "stroke",
                          "stroke-width",
                          "stroke-opacity",
                          "stroke-linecap",
                          "stroke-linejoin",
                          "opacity",
                          "font-size",
                          "font-family",
                          "text-anchor",
                          "textLength",
                          "lengthAdjust"});
}

// A value that could fetch or run something: url(...), an escape that could
// spell one, or a script scheme.
bool UnsafeValue(std::string_view value) {
    const std::string folded = FoldedCase(value);
    return folded.find("url") != std::string::npos || folded.find('\\') != std::string::npos ||
           folded.find("script") != std::string::npos || folded.find("expression") != std::string::npos ||
           folded.find('@') != std::string::npos;
}

void AppendUtf8(std::string& out, unsigned long cp) {
    if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// XML text with its character references resolved; an "&" that starts none
// stays itself.
std::string Unescape(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '&') {
            out += s[i];
            continue;
        }
        const size_t semi = s.find(';', i);
        if (semi == std::string_view::npos || semi - i > 10) {
            out += '&';
            continue;
        }
        const std::string_view ref = s.substr(i + 1, semi - i - 1);
        if (ref == "lt")
            out += '<';
        else if (ref == "gt")
            out += '>';
        else if (ref == "amp")
            out += '&';
        else if (ref == "quot")
            out += '"';
        else if (ref == "apos")
            out += '\'';
        else if (ref.size() > 1 && ref[0] == '#') {
            const bool hex = ref[1] == 'x' || ref[1] == 'X';
            const std::string digits(ref.substr(hex ? 2 : 1));
            char* end = nullptr;
            const unsigned long cp = std::strtoul(digits.c_str(), &end, hex ? 16 : 10);
            if (digits.empty() || *end) {
                out += '&';
                continue;
            }
            AppendUtf8(out, cp);
        } else {
            out += '&';
            continue;
        }
        i = semi;
    }
    return out;
}

bool NameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == ':' || c == '.';
}

bool Blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

struct Tag {
    std::string name;
    std::vector<std::pair<std::string, std::string>> attributes;
    bool closing = false;
    bool empty = false;  // <name ... />
};

// Reads the tag that starts at s[i] == '<' up to its '>'. False when it is
// not a well-formed tag (the rest of the text is then dropped).
bool ReadTag(std::string_view s, size_t& i, Tag& tag) {
    size_t p = i + 1;
    if (p < s.size() && s[p] == '/') {
        tag.closing = true;
        ++p;
    }
    const size_t nameStart = p;
    while (p < s.size() && NameChar(s[p])) ++p;
    if (p == nameStart) return false;
    tag.name = std::string(s.substr(nameStart, p - nameStart));
    for (;;) {
        while (p < s.size() && Blank(s[p])) ++p;
        if (p >= s.size()) return false;
        if (s[p] == '>') break;
        if (s[p] == '/' && p + 1 < s.size() && s[p + 1] == '>') {
            tag.empty = true;
            ++p;
            break;
        }
        const size_t a = p;
        while (p < s.size() && NameChar(s[p])) ++p;
        if (p == a || tag.closing) return false;
        std::string name(s.substr(a, p - a));
        while (p < s.size() && Blank(s[p])) ++p;
        if (p >= s.size() || s[p] != '=') return false;
        ++p;
        while (p < s.size() && Blank(s[p])) ++p;
        if (p >= s.size() || (s[p] != '"' && s[p] != '\'')) return false;
        const char quote = s[p++];
        const size_t end = s.find(quote, p);
        if (end == std::string_view::npos) return false;
        const std::string_view raw = s.substr(p, end - p);
        if (raw.find('<') != std::string_view::npos) return false;
        tag.attributes.emplace_back(std::move(name), Unescape(raw));
        p = end + 1;
    }
    i = p;  // at the '>'
    return true;
}

// Skips a comment, processing instruction, declaration or CDATA section
// starting at s[i] == '<'; false when it is none of these.
bool SkipMarkup(std::string_view s, size_t& i) {
    auto skipTo = [&](std::string_view start, std::string_view end) {
        if (s.substr(i, start.size()) != start) return false;
        const size_t e = s.find(end, i + start.size());
        i = e == std::string_view::npos ? s.size() : e + end.size() - 1;
        return true;
    };
    return skipTo("<!--", "-->") || skipTo("<![CDATA[", "]]>") || skipTo("<?", "?>") || skipTo("<!", ">");
}

}  // namespace

std::string EscapeXml(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string SafeSvgContent(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    // The open elements below the root: name and whether it is written.
    std::vector<std::pair<std::string, bool>> open;
    bool inRoot = false;
    int dropped = 0;  // open elements not written, the root's siblings included
    size_t i = 0;
    while (i < s.size()) {
        if (s[i] != '<') {
            const size_t next = std::min(s.find('<', i), s.size());
            if (inRoot && dropped == 0 && !open.empty() && TextElement(open.back().first))
                out += EscapeXml(Unescape(s.substr(i, next - i)));
            i = next;
            continue;
        }
        if (SkipMarkup(s, i)) {
            ++i;
            continue;
        }
        Tag tag;
        if (!ReadTag(s, i, tag)) break;
        ++i;
        if (tag.closing) {
            if (!inRoot) continue;
            if (open.empty()) {
                if (tag.name == "svg") inRoot = false;  // the end of the drawing
                continue;
            }
            if (open.back().first != tag.name) break;  // not well-formed: stop here
            if (open.back().second)
                out += "</" + tag.name + ">";
            else
                --dropped;
            open.pop_back();
            continue;
        }
        if (!inRoot) {
            if (tag.name == "svg" && !tag.empty) inRoot = true;
            continue;
        }
        const bool keep = dropped == 0 && KeptElement(tag.name);
        if (keep) {
            out += "<" + tag.name;
            for (const auto& [name, value] : tag.attributes)
                if (KeptAttribute(name) && !UnsafeValue(value))
                    out += " " + name + "=\"" + EscapeXml(value) + "\"";
            out += tag.empty ? "/>" : ">";
        }
        if (tag.empty) continue;
        open.emplace_back(tag.name, keep);
        if (!keep) ++dropped;
    }
    while (!open.empty()) {
        if (open.back().second) out += "</" + open.back().first + ">";
        open.pop_back();
    }
    return out;
}

}  // namespace qm::report
