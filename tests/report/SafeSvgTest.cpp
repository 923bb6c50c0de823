// The SVG content put inline in the HTML report: drawing kept, anything that
// could run or fetch dropped, and well-formed whatever the input.
#include <gtest/gtest.h>

#include <string>

#include "report/BoardPicture.h"

namespace {

using qm::report::SafeSvgContent;

std::string Wrap(const std::string& inner) {
    return "<?xml version=\"1.0\"?>\n<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" \"x.dtd\">\n"
           "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10mm\" viewBox=\"0 0 10 10\">" +
           inner + "</svg>";
}

TEST(SafeSvg, KeepsTheDrawingAndDropsWhatCouldRunOrFetch) {
    struct Case {
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        // KiCad's own forms.
        {"<g style=\"fill:none; stroke:#C83434;\">\n<path d=\"M1 2\nL3 4\" />\n</g>",
         "<g style=\"fill:none; stroke:#C83434;\"><path d=\"M1 2\nL3 4\"/></g>"},
        {"<circle cx=\"1.5\" cy=\"2\" r=\"0.3\"/><polygon points=\"0,0 1,1\"/>",
         "<circle cx=\"1.5\" cy=\"2\" r=\"0.3\"/><polygon points=\"0,0 1,1\"/>"},
        {"<title>SVG Image created as a.svg</title><desc>PCBNEW</desc><rect x='1' y='2'/>",
         "<rect x=\"1\" y=\"2\"/>"},
        {"<text x=\"1\" opacity=\"0\">+8/12V &amp; GND</text>",
         "<text x=\"1\" opacity=\"0\">+8/12V &amp; GND</text>"},
        // What a board's texts or a doctored file could carry.
        {"<text>&lt;/svg&gt;&lt;script&gt;alert(1)&lt;/script&gt;</text>",
         "<text>&lt;/svg&gt;&lt;script&gt;alert(1)&lt;/script&gt;</text>"},
        {"<script>alert(1)</script><path d=\"M0 0\"/>", "<path d=\"M0 0\"/>"},
        {"<g onload=\"alert(1)\" onclick='x()'><path d=\"M0 0\" onmouseover=\"y()\"/></g>",
         "<g><path d=\"M0 0\"/></g>"},
        {"<a href=\"javascript:alert(1)\"><path d=\"M0 0\"/></a><path d=\"M1 1\"/>", "<path d=\"M1 1\"/>"},
        {"<image href=\"http://example.invalid/x.png\"/><use href=\"#a\"/>", ""},
        {"<foreignObject><div onclick=\"x()\">hi</div></foreignObject>", ""},
        {"<style>@import url(http://x)</style><rect style=\"fill:url(http://x/y)\" x=\"1\"/>",
         "<rect x=\"1\"/>"},
        {"<rect style=\"fill:u\\72l(x)\" fill=\"#123\"/>", "<rect fill=\"#123\"/>"},
        {"<path d=\"M0 0\" fill=\"&quot; onload=&quot;alert(1)\"/>",
         "<path d=\"M0 0\" fill=\"&quot; onload=&quot;alert(1)\"/>"},
        {"<svg><path d=\"M0 0\"/></svg><path d=\"M1 1\"/>", "<path d=\"M1 1\"/>"},
        {"<![CDATA[<script>x</script>]]><!-- <script> --><path d=\"M0 0\"/>", "<path d=\"M0 0\"/>"},
        {"<text>&#60;b&#x3e; &#0; &bogus; &</text>", "<text>&lt;b&gt; \xEF\xBF\xBD &amp;bogus; &amp;</text>"},
        // Not well-formed: what comes before the fault, closed.
        {"<g><path d=\"M0 0\"/><path d=\"unclosed", "<g><path d=\"M0 0\"/></g>"},
        {"<g><text>a</g>b</text>", "<g><text>a</text></g>"},
        {"<g><path d=\"M0 0\"/></text></g>", "<g><path d=\"M0 0\"/></g>"},
        {"<g x=1><path/></g>", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(SafeSvgContent(Wrap(c.in)), c.out) << c.in;
}

TEST(SafeSvg, TextOutsideAnSvgRootGivesNothing) {
    for (const char* in : {"", "plain text", "<html><script>x</script></html>", "<svg/>", "<<<>>>", "<svg"})
        EXPECT_EQ(SafeSvgContent(in), "") << in;
}

}  // namespace
