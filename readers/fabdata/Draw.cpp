#include "fabdata/Draw.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "fabdata/FabTypes.h"

namespace qm::fab {

namespace {

// Fills the inside (non-zero winding) of each ring of `rings` into a buffer of
// `width` x `height` bytes whose pixel (0, 0) has its center at (cx0, cy0) in
// millimetres, rows going down; `value` is written where a center is inside.
class ScanFill {
public:
    ScanFill(uint8_t* buffer, int width, int height, double cx0, double cy0, double pixelMm)
        : buf_(buffer), w_(width), h_(height), cx0_(cx0), cy0_(cy0), p_(pixelMm) {}

    void Fill(const FabRing& ring, uint8_t value) {
        edges_.clear();
        const size_t n = ring.size();
        for (size_t i = 0; i < n; ++i) {
            const FabPoint& a = ring[i];
            const FabPoint& b = ring[(i + 1) % n];
            if (a.y == b.y) continue;
            // Rows whose center line y lies in [ylow, yhigh).
            const double ylow = std::min(a.y, b.y), yhigh = std::max(a.y, b.y);
            // Row r has its center at cy0 - r p; it is crossed when ylow <= y < yhigh.
            const double first = std::floor((cy0_ - yhigh) / p_) + 1, last = std::floor((cy0_ - ylow) / p_);
            if (!(last >= 0) || !(first < h_) || !(first <= last)) continue;
            int rFirst = static_cast<int>(std::max(first, 0.0));
            int rLast = static_cast<int>(std::min(last, h_ - 1.0));
            if (rFirst > rLast) continue;
            edges_.push_back({a, b, rFirst, rLast, a.y < b.y ? 1 : -1});
        }
        if (edges_.empty()) return;
        std::sort(edges_.begin(), edges_.end(),
                  [](const Edge& x, const Edge& y) { return x.rFirst < y.rFirst; });
        active_.clear();
        size_t next = 0;
        int row = edges_.front().rFirst;
        while (row < h_ && (next < edges_.size() || !active_.empty())) {
            if (active_.empty() && next < edges_.size()) row = std::max(row, edges_[next].rFirst);
            while (next < edges_.size() && edges_[next].rFirst <= row) active_.push_back(&edges_[next++]);
            const double y = cy0_ - row * p_;
            cross_.clear();
            size_t keep = 0;
            for (Edge* e : active_) {
                if (e->rLast < row) continue;
                active_[keep++] = e;
                const double t = (y - e->a.y) / (e->b.y - e->a.y);
                cross_.push_back({e->a.x + t * (e->b.x - e->a.x), e->dir});
            }
            active_.resize(keep);
            std::sort(cross_.begin(), cross_.end(), [](const Cross& x, const Cross& y) { return x.x < y.x; });
            int winding = 0;
            for (size_t i = 0; i + 1 < cross_.size(); ++i) {
                winding += cross_[i].dir;
                if (winding == 0) continue;
                // Pixels whose centers lie in [x_i, x_i+1).
                const int c0 = Column(std::ceil((cross_[i].x - cx0_) / p_));
                const int c1 = Column(std::ceil((cross_[i + 1].x - cx0_) / p_) - 1);
                const int from = std::max(c0, 0), to = std::min(c1, w_ - 1);
                if (from <= to)
                    std::memset(buf_ + static_cast<size_t>(row) * w_ + from, value, to - from + 1);
            }
            ++row;
        }
    }

private:
    // A column number kept within the buffer (and far from overflow).
    int Column(double c) const {
        return c == c ? static_cast<int>(std::clamp(c, -1.0, static_cast<double>(w_))) : -1;
    }
    struct Edge {
        FabPoint a, b;
        int rFirst, rLast;
        int dir;
    };
    struct Cross {
        double x;
        int dir;
    };
    uint8_t* buf_;
    int w_, h_;
    double cx0_, cy0_, p_;
    std::vector<Edge> edges_;
    std::vector<Edge*> active_;
    std::vector<Cross> cross_;
};

void Box(const std::vector<GerberContour>& contours, FabPoint& low, FabPoint& high) {
    low = {INFINITY, INFINITY};
    high = {-INFINITY, -INFINITY};
    for (const GerberContour& c : contours)
        for (const FabPoint& p : c.ring) {
            low = {std::min(low.x, p.x), std::min(low.y, p.y)};
            high = {std::max(high.x, p.x), std::max(high.y, p.y)};
        }
}

}  // namespace

bool DrawImageWindow(const GerberImage& image, DrawWindow& window) {
    return GerberImageBounds(image, window.low, window.high);
}

std::string DrawGerberRaster(const GerberImage& image, const DrawWindow& window, double dpi,
                             DrawRaster& out) {
    if (!(dpi > 0) || !std::isfinite(dpi)) return "a resolution greater than 0 dots per inch was expected";
    const double p = kMmPerInch / dpi;
    const double w = std::ceil((window.high.x - window.low.x) / p - 1e-9);
    const double h = std::ceil((window.high.y - window.low.y) / p - 1e-9);
    if (!(w >= 1 && h >= 1))
        return "an empty window: its upper corner must lie above and right of its lower one";
    if (w > kMaxDrawPixels || h > kMaxDrawPixels || w * h > kMaxDrawArea)
        return "a drawing of " + std::to_string(static_cast<long long>(w)) + " x " +
               std::to_string(static_cast<long long>(h)) + " pixels, more than the bound of " +
               std::to_string(kMaxDrawPixels) + " pixels a side and " + std::to_string(kMaxDrawArea / 1e6) +
               " million pixels; lower the resolution or draw a smaller window";
    out.width = static_cast<int>(w);
    out.height = static_cast<int>(h);
    out.window = window;
    out.pixelMm = p;
    out.pixels.assign(static_cast<size_t>(out.width) * out.height, 0);
    DrawGerberOnto(image, out);
    return {};
}

void DrawGerberOnto(const GerberImage& image, DrawRaster& out) {
    const double p = out.pixelMm;
    const double cx0 = out.window.low.x + p / 2, cy0 = out.window.high.y - p / 2;
    ScanFill image8(out.pixels.data(), out.width, out.height, cx0, cy0, p);
    std::vector<GerberContour> contours;
    std::vector<uint8_t> scratch;
    for (const GerberObject& o : image.objects) {
        GerberObjectContours(image, o, contours);
        const uint8_t value = o.dark ? 1 : 0;
        const bool plain =
            std::all_of(contours.begin(), contours.end(), [](const GerberContour& c) { return c.dark; });
        if (plain) {
            for (const GerberContour& c : contours) image8.Fill(c.ring, value);
            continue;
        }
        // A shape with holes is built apart, then laid on the image.
        FabPoint low, high;
        Box(contours, low, high);
        const auto within = [](double v, int size) {
            return v == v ? static_cast<int>(std::clamp(v, -1.0, static_cast<double>(size))) : -1;
        };
        const int col0 = std::max(0, within(std::floor((low.x - cx0) / p), out.width));
        const int col1 = std::min(out.width - 1, within(std::ceil((high.x - cx0) / p), out.width));
        const int row0 = std::max(0, within(std::floor((cy0 - high.y) / p), out.height));
        const int row1 = std::min(out.height - 1, within(std::ceil((cy0 - low.y) / p), out.height));
        if (col0 > col1 || row0 > row1) continue;
        const int sw = col1 - col0 + 1, sh = row1 - row0 + 1;
        scratch.assign(static_cast<size_t>(sw) * sh, 0);
        ScanFill part(scratch.data(), sw, sh, cx0 + col0 * p, cy0 - row0 * p, p);
        for (const GerberContour& c : contours) part.Fill(c.ring, c.dark ? 1 : 0);
        for (int r = 0; r < sh; ++r)
            for (int c = 0; c < sw; ++c)
                if (scratch[static_cast<size_t>(r) * sw + c])
                    out.pixels[static_cast<size_t>(row0 + r) * out.width + col0 + c] = value;
    }
}

namespace {
void PutU32(std::string& s, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) s += static_cast<char>((v >> shift) & 0xff);
}
void Chunk(std::string& png, const char* type, const std::string& data) {
    PutU32(png, static_cast<uint32_t>(data.size()));
    const size_t from = png.size();
    png.append(type, 4);
    png += data;
    const uLong crc =
        crc32(0L, reinterpret_cast<const Bytef*>(png.data() + from), static_cast<uInt>(png.size() - from));
    PutU32(png, static_cast<uint32_t>(crc));
}
}  // namespace

std::string DrawPngBytes(const DrawRaster& raster) {
    // Each row: filter type 0, then one grey byte per pixel.
    std::string rows;
    rows.reserve(static_cast<size_t>(raster.width + 1) * raster.height);
    for (int r = 0; r < raster.height; ++r) {
        rows += '\0';
        const uint8_t* src = raster.pixels.data() + static_cast<size_t>(r) * raster.width;
        for (int c = 0; c < raster.width; ++c) rows += static_cast<char>(src[c] ? 0 : 255);
    }
    z_stream z{};
    if (deflateInit(&z, 6) != Z_OK) return {};
    std::string packed(deflateBound(&z, rows.size()), '\0');
    z.next_in = reinterpret_cast<Bytef*>(rows.data());
    z.avail_in = static_cast<uInt>(rows.size());
    z.next_out = reinterpret_cast<Bytef*>(packed.data());
    z.avail_out = static_cast<uInt>(packed.size());
    const int rc = deflate(&z, Z_FINISH);
    packed.resize(z.total_out);
    deflateEnd(&z);
    if (rc != Z_STREAM_END) return {};
    std::string png("\x89PNG\r\n\x1a\n", 8);
    std::string header;
    PutU32(header, static_cast<uint32_t>(raster.width));
    PutU32(header, static_cast<uint32_t>(raster.height));
    header += std::string("\x08\x00\x00\x00\x00", 5);  // 8 bits, grey, deflate, filter 0, no interlace
    Chunk(png, "IHDR", header);
    // The resolution, so that viewers show the drawing at its true size.
    std::string phys;
    const uint32_t perMetre = static_cast<uint32_t>(std::lround(1000.0 / raster.pixelMm));
    PutU32(phys, perMetre);
    PutU32(phys, perMetre);
    phys += '\x01';
    Chunk(png, "pHYs", phys);
    Chunk(png, "IDAT", packed);
    Chunk(png, "IEND", "");
    return png;
}

namespace {
void AppendNumber(std::string& s, double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.4f", v);
    s += buf;
}
void AppendPath(std::string& s, const FabRing& ring) {
    if (ring.empty()) return;  // a path may not start with a close
    for (size_t i = 0; i < ring.size(); ++i) {
        s += i == 0 ? 'M' : 'L';
        AppendNumber(s, ring[i].x);
        s += ' ';
        AppendNumber(s, ring[i].y);
    }
    s += 'Z';
}
void AppendFilled(std::string& s, const char* fill, const FabRing& ring) {
    s += "<path fill=\"";
    s += fill;
    s += "\" d=\"";
    AppendPath(s, ring);
    s += "\"/>\n";
}
}  // namespace

std::string DrawGerberSvg(const std::vector<const GerberImage*>& images, const DrawWindow& window) {
    const double w = window.high.x - window.low.x, h = window.high.y - window.low.y;
    std::string s =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"";
    AppendNumber(s, w);
    s += "mm\" height=\"";
    AppendNumber(s, h);
    s += "mm\" viewBox=\"";
    AppendNumber(s, window.low.x);
    s += ' ';
    AppendNumber(s, -window.high.y);
    s += ' ';
    AppendNumber(s, w);
    s += ' ';
    AppendNumber(s, h);
    s += "\">\n<rect x=\"";
    AppendNumber(s, window.low.x);
    s += "\" y=\"";
    AppendNumber(s, -window.high.y);
    s += "\" width=\"";
    AppendNumber(s, w);
    s += "\" height=\"";
    AppendNumber(s, h);
    s += "\" fill=\"#fff\"/>\n<g transform=\"scale(1,-1)\">\n";
    std::vector<GerberContour> contours;
    size_t masks = 0;
    for (const GerberImage* one : images) {
        const GerberImage& image = *one;
        for (const GerberObject& o : image.objects) {
            GerberObjectContours(image, o, contours);
            if (contours.empty()) continue;
            const char* fill = o.dark ? "#000" : "#fff";
            const bool plain =
                std::all_of(contours.begin(), contours.end(), [](const GerberContour& c) { return c.dark; });
            if (plain) {
                // Each ring is filled on its own, as one path would let rings of
                // opposite turn cancel where they overlap.
                for (const GerberContour& c : contours) AppendFilled(s, fill, c.ring);
                continue;
            }
            std::string id = "m";
            id += std::to_string(masks++);
            s += "<mask id=\"" + id +
                 "\" maskUnits=\"userSpaceOnUse\" x=\"-1e6\" y=\"-1e6\" width=\"2e6\" height=\"2e6\">";
            for (const GerberContour& c : contours) {
                s += c.dark ? "<path fill=\"#fff\" d=\"" : "<path fill=\"#000\" d=\"";
                AppendPath(s, c.ring);
                s += "\"/>";
            }
            FabPoint low, high;
            Box(contours, low, high);
            s += "</mask>\n<rect mask=\"url(#" + id + ")\" fill=\"" + fill + "\" x=\"";
            AppendNumber(s, low.x);
            s += "\" y=\"";
            AppendNumber(s, low.y);
            s += "\" width=\"";
            AppendNumber(s, high.x - low.x);
            s += "\" height=\"";
            AppendNumber(s, high.y - low.y);
            s += "\"/>\n";
        }
    }
    s += "</g>\n</svg>\n";
    return s;
}

std::string GerberSvgPaths(const GerberImage& image, const std::string& fill, const std::string& clearFill) {
    std::string s;
    std::vector<GerberContour> contours;
    for (const GerberObject& o : image.objects) {
        GerberObjectContours(image, o, contours);
        if (contours.empty()) continue;
        const char* colour = o.dark ? fill.c_str() : clearFill.c_str();
        const bool plain =
            std::all_of(contours.begin(), contours.end(), [](const GerberContour& c) { return c.dark; });
        if (plain) {
            for (const GerberContour& c : contours) AppendFilled(s, colour, c.ring);
            continue;
        }
        // The dark rings and the holes cut in them, as one even-odd path.
        s += "<path fill=\"";
        s += colour;
        s += "\" fill-rule=\"evenodd\" d=\"";
        for (const GerberContour& c : contours) AppendPath(s, c.ring);
        s += "\"/>\n";
    }
    return s;
}

}  // namespace qm::fab
