#include "HazardWindowBoard.h"

#include <QGraphicsItem>
#include <QGraphicsRectItem>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPathStroker>
#include <QScrollBar>
#include <QStyleOptionGraphicsItem>
#include <QSvgRenderer>
#include <QWheelEvent>
#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <thread>

using qm::report::eSeverity;

QColor SeverityColour(eSeverity s) {
    switch (s) {
        case eSeverity::Severe:
            return QColor(0xe5, 0x39, 0x35);
        case eSeverity::Moderate:
            return QColor(0xfb, 0x8c, 0x00);
        case eSeverity::Warning:
            return QColor(0xfd, 0xd8, 0x35);
        default:
            return QColor(0x9e, 0x9e, 0x9e);
    }
}

// A hazard's marker: a disc of a fixed size on the screen whatever the zoom.
class MarkerItem : public QGraphicsItem {
public:
    MarkerItem(int hazard, QColor colour) : hazard_(hazard), colour_(colour) {
        setFlag(ItemIgnoresTransformations);
        setZValue(1000);
    }
    int Hazard() const { return hazard_; }
    void SetCurrent(bool on) {
        if (on == current_) return;
        prepareGeometryChange();
        current_ = on;
        setZValue(on ? 2000 : 1000);
    }
    QRectF boundingRect() const override {
        const double r = current_ ? 11 : 6;
        return QRectF(-r, -r, 2 * r, 2 * r);
    }
    void paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*) override {
        p->setRenderHint(QPainter::Antialiasing);
        p->setPen(QPen(Qt::black, 1));
        p->setBrush(colour_);
        p->drawEllipse(QPointF(0, 0), 5, 5);
        if (current_) {
            p->setPen(QPen(QColor(0, 0xe5, 0xff), 3));
            p->setBrush(Qt::NoBrush);
            p->drawEllipse(QPointF(0, 0), 9, 9);
        }
    }

private:
    int hazard_;
    QColor colour_;
    bool current_ = false;
};

namespace {

// A ring round one item of the current hazard.
class RingItem : public QGraphicsItem {
public:
    RingItem() {
        setFlag(ItemIgnoresTransformations);
        setZValue(1500);
    }
    QRectF boundingRect() const override { return QRectF(-8, -8, 16, 16); }
    void paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*) override {
        p->setRenderHint(QPainter::Antialiasing);
        p->setPen(QPen(QColor(0, 0xe5, 0xff), 2, Qt::DashLine));
        p->setBrush(Qt::NoBrush);
        p->drawEllipse(QPointF(0, 0), 6, 6);
    }
};

// What a drawing paints, as filled outlines in the drawing's own units, each
// with its colour: a pen's stroke becomes the outline it covers.
class OutlineEngine : public QPaintEngine {
public:
    struct Shape {
        QColor colour;
        QPainterPath outline;
    };
    OutlineEngine() : QPaintEngine(AllFeatures) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    Type type() const override { return User; }
    void updateState(const QPaintEngineState& state) override {
        const DirtyFlags dirty = state.state();
        if (dirty & DirtyPen) pen_ = state.pen();
        if (dirty & DirtyBrush) brush_ = state.brush();
        if (dirty & DirtyTransform) transform_ = state.transform();
        if (dirty & DirtyOpacity) opacity_ = state.opacity();
    }
    void drawPath(const QPainterPath& path) override {
        if (brush_.style() != Qt::NoBrush) Add(brush_.color(), path);
        if (pen_.style() != Qt::NoPen && pen_.widthF() > 0) {
            QPainterPathStroker stroker(pen_);
            QPainterPath outline = stroker.createStroke(path);
            outline.setFillRule(Qt::WindingFill);
            Add(pen_.color(), outline);
        }
    }
    void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override {
        QPainterPath path;
        if (count <= 0) return;
        path.moveTo(points[0]);
        for (int i = 1; i < count; ++i) path.lineTo(points[i]);
        if (mode == PolylineMode) {
            const QBrush brush = brush_;
            brush_ = Qt::NoBrush;
            drawPath(path);
            brush_ = brush;
            return;
        }
        path.closeSubpath();
        path.setFillRule(mode == OddEvenMode ? Qt::OddEvenFill : Qt::WindingFill);
        drawPath(path);
    }
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}  // a layer has none

    std::vector<Shape> shapes;

private:
    void Add(QColor colour, const QPainterPath& path) {
        colour.setAlphaF(colour.alphaF() * opacity_);
        shapes.push_back({colour, transform_.map(path)});
    }
    QPen pen_;
    QBrush brush_;
    QTransform transform_;
    double opacity_ = 1.0;
};

class OutlineDevice : public QPaintDevice {
public:
    explicit OutlineDevice(OutlineEngine& engine) : engine_(engine) {}
    QPaintEngine* paintEngine() const override { return &engine_; }

protected:
    int metric(PaintDeviceMetric metric) const override {
        switch (metric) {
            case PdmWidth:
            case PdmHeight:
                return 100000;
            case PdmWidthMM:
            case PdmHeightMM:
                return 100000 * 254 / 960;
            case PdmDpiX:
            case PdmDpiY:
            case PdmPhysicalDpiX:
            case PdmPhysicalDpiY:
                return 96;
            case PdmDepth:
                return 32;
            case PdmNumColors:
                return INT_MAX;
            case PdmDevicePixelRatio:
                return 1;
            case PdmDevicePixelRatioScaled:
                return static_cast<int>(devicePixelRatioFScale());
            default:
                return 0;
        }
    }

private:
    OutlineEngine& engine_;
};

// How far beyond the view, in parts of its size, a drawing of the layers
// reaches, so that a pan shows what is already drawn.
constexpr double kDrawnMargin = 0.25;
constexpr double kDrawnMarginDeep = 0.1;
// Each layer lies over the ones before it at this opacity.
constexpr double kLayerOpacity = 0.8;

// The pixels per millimetre at which a layer's curves are made straight.
constexpr double kFlattenScale = 40.0;

// Cells per side of a layer's grid.
constexpr int kGrid = 32;

// The cell, 0 to kGrid - 1, of place `at` on a side of the grid that starts
// at `from` and is `size` long.
int GridCell(double at, double from, double size) {
    const double cell = (at - from) / size * kGrid;
    if (!(size > 0) || !std::isfinite(cell)) return 0;
    return static_cast<int>(std::clamp(cell, 0.0, kGrid - 1.0));
}
// The scale of the whole board's image: this many times the scale that
// fits the board in the view, and no more pixels a side than kMostBasePixels.
constexpr double kBaseZoom = 3.0;
constexpr double kMostBasePixels = 4096.0;

}  // namespace

BoardView::BoardView(QWidget* parent) : QGraphicsView(parent) {
    setScene(&scene_);
    setDragMode(ScrollHandDrag);
    setTransformationAnchor(AnchorUnderMouse);
    setRenderHint(QPainter::Antialiasing);
    setViewportUpdateMode(SmartViewportUpdate);
    setBackgroundBrush(QColor(0x20, 0x20, 0x24));
    setFocusPolicy(Qt::StrongFocus);
    setCacheMode(CacheNone);
    redraw_.setSingleShot(true);
    redraw_.setInterval(150);
    connect(&redraw_, &QTimer::timeout, this, [this] {
        stale_ = true;
        viewport()->update();
    });
}

BoardView::~BoardView() {
    scene_.clear();
}

void BoardView::SetHazards(const qm::report::HazardReport* report,
                           const std::optional<qm::report::BoxMm>& outline, bool yUp) {
    report_ = report;
    // Places in the Gerber frame are turned over to the drawing's: those of a
    // job made from fabrication data, and a native report's that does not
    // say it is in the board's frame (an older one had even a KiCad board's
    // places in the Gerber frame).
    yUp_ = yUp || (report && report->native && report->native->frame != "board");
    for (MarkerItem* m : markers_) delete m;
    markers_.assign(report ? report->hazards.size() : 0, nullptr);
    current_ = -1;
    std::optional<qm::report::BoxMm> box = report ? qm::report::HazardExtent(report->hazards) : std::nullopt;
    if (box && yUp_) box = qm::report::BoxMm{box->minX, -box->maxY, box->maxX, -box->minY};
    if (outline) {
        if (!box)
            box = outline;
        else
            box->Add(*outline);
    }
    for (size_t i = 0; report && i < report->hazards.size(); ++i) {
        const auto at = report->hazards[i].Place();
        if (!at) continue;
        auto* m = new MarkerItem(static_cast<int>(i), SeverityColour(report->hazards[i].severity));
        m->setPos(ScenePoint(*at));
        scene_.addItem(m);
        markers_[i] = m;
    }
    if (box) {
        const double pad = std::max(1.0, 0.04 * std::max(box->Width(), box->Height()));
        extent_ = QRectF(box->minX - pad, box->minY - pad, box->Width() + 2 * pad, box->Height() + 2 * pad);
        auto* frame = scene_.addRect(extent_, QPen(QColor(0x90, 0x90, 0x90), 0, Qt::DashLine));
        frame->setZValue(-1);
    } else {
        extent_ = QRectF(0, 0, 100, 100);
    }
    scene_.setSceneRect(
        extent_.adjusted(-extent_.width(), -extent_.height(), extent_.width(), extent_.height()));
    FitAll();
}

bool BoardView::AddLayer(const QString& name, const QString& svgFile) {
    QSvgRenderer renderer(svgFile);
    return AddRendered(name, renderer);
}

bool BoardView::AddLayerData(const QString& name, const QByteArray& svg) {
    QSvgRenderer renderer(svg);
    return AddRendered(name, renderer);
}

bool BoardView::AddRendered(const QString& name, QSvgRenderer& renderer) {
    if (!renderer.isValid()) return false;
    OutlineEngine engine;
    OutlineDevice device(engine);
    {
        QPainter recorder(&device);
        renderer.render(&recorder, renderer.viewBoxF());
    }
    Layer layer;
    layer.name = name;
    for (OutlineEngine::Shape& shape : engine.shapes) {
        // Curves made straight once, finely enough for the deepest zoom,
        // rather than at every drawing.
        QPainterPath flat;
        flat.setFillRule(shape.outline.fillRule());
        const QTransform down = QTransform::fromScale(1.0 / kFlattenScale, 1.0 / kFlattenScale);
        for (const QPolygonF& poly :
             shape.outline.toSubpathPolygons(QTransform::fromScale(kFlattenScale, kFlattenScale)))
            flat.addPolygon(down.map(poly));
        const QRectF box = flat.boundingRect();
        if (!std::isfinite(box.left()) || !std::isfinite(box.top()) || !std::isfinite(box.width()) ||
            !std::isfinite(box.height()))
            continue;  // nothing a board holds
        layer.bounds |= box;
        layer.shapes.push_back({shape.colour, std::move(flat), box});
    }
    // Each shape in every cell its box meets.
    layer.cells.resize(kGrid * kGrid);
    const QRectF& all = layer.bounds;
    for (size_t i = 0; i < layer.shapes.size(); ++i) {
        const QRectF& box = layer.shapes[i].bounds;
        for (int row = GridCell(box.top(), all.top(), all.height());
             row <= GridCell(box.bottom(), all.top(), all.height()); ++row)
            for (int col = GridCell(box.left(), all.left(), all.width());
                 col <= GridCell(box.right(), all.left(), all.width()); ++col)
                layer.cells[static_cast<size_t>(row * kGrid + col)].push_back(static_cast<int>(i));
    }
    layers_.push_back(std::move(layer));
    baseStale_ = true;
    stale_ = true;
    viewport()->update();
    return true;
}

QString BoardView::LayerName(int i) const {
    return i >= 0 && i < LayerCount() ? layers_[i].name : QString();
}

void BoardView::ShowLayer(int i, bool on) {
    if (i < 0 || i >= LayerCount() || layers_[i].shown == on) return;
    layers_[i].shown = on;
    baseStale_ = true;
    stale_ = true;
    viewport()->update();
}

bool BoardView::LayerShown(int i) const {
    return i >= 0 && i < LayerCount() && layers_[i].shown;
}

void BoardView::SetShown(const std::function<bool(int)>& shown) {
    for (MarkerItem* m : markers_)
        if (m) m->setVisible(shown(m->Hazard()));
}

bool BoardView::MarkerShown(int h) const {
    return h >= 0 && h < static_cast<int>(markers_.size()) && markers_[h] && markers_[h]->isVisible();
}

QPoint BoardView::MarkerPoint(int h) const {
    if (!MarkerShown(h)) return QPoint(-1, -1);
    return mapFromScene(markers_[h]->pos());
}

void BoardView::SetCurrent(int h, bool centre) {
    if (current_ >= 0 && current_ < static_cast<int>(markers_.size()) && markers_[current_])
        markers_[current_]->SetCurrent(false);
    for (QGraphicsItem* r : itemRings_) delete r;
    itemRings_.clear();
    current_ = h >= 0 && h < static_cast<int>(markers_.size()) ? h : -1;
    if (current_ < 0) return;
    if (markers_[current_]) markers_[current_]->SetCurrent(true);
    const qm::report::Hazard& z = report_->hazards[current_];
    for (const qm::report::HazardItem& i : z.items) {
        if (!i.position) continue;
        auto* ring = new RingItem;
        ring->setPos(ScenePoint(*i.position));
        scene_.addItem(ring);
        itemRings_.push_back(ring);
    }
    const auto at = z.Place();
    if (!centre || !at) return;
    // Close enough to see the hazard's neighbourhood: 20 mm across, or its
    // box; never farther out than it is.
    const double span = z.box ? std::max({z.box->Width(), z.box->Height(), 2.0}) * 3 : 20.0;
    const double want = std::min(viewport()->width(), viewport()->height()) / span;
    if (transform().m11() < want) {
        const double f = want / transform().m11();
        setTransformationAnchor(NoAnchor);
        scale(f, f);
        setTransformationAnchor(AnchorUnderMouse);
    }
    centerOn(ScenePoint(*at));
    whole_ = false;
}

void BoardView::FitAll() {
    fitInView(extent_, Qt::KeepAspectRatio);
    whole_ = true;
}

void BoardView::ZoomBy(double factor) {
    const double s = transform().m11() * factor;
    if (s < 0.05 || s > 5000) return;  // pixels per millimetre
    scale(factor, factor);
    whole_ = false;
}

void BoardView::RenderLayers() {
    const double scale = transform().m11();
    const QRectF seen = mapToScene(viewport()->rect()).boundingRect();
    // The view and a part of it again on every side, within the board: a
    // quarter from the whole board's image, a tenth when the layers are
    // drawn anew, which costs by the pixel.
    if (baseStale_) RenderBase();
    const bool fromBase = !base_.isNull() && scale <= baseScale_ * (1 + 1e-9);
    const double margin = fromBase ? kDrawnMargin : kDrawnMarginDeep;
    const double mx = seen.width() * margin, my = seen.height() * margin;
    QRectF want = seen.adjusted(-mx, -my, mx, my).intersected(BaseRect());
    if (want.isEmpty()) want = seen;
    const QSize size(std::max(1, static_cast<int>(std::ceil(want.width() * scale))),
                     std::max(1, static_cast<int>(std::ceil(want.height() * scale))));
    drawn_ = QImage(size, QImage::Format_ARGB32_Premultiplied);
    drawn_.fill(Qt::transparent);
    QPainter p(&drawn_);
    if (fromBase) {
        // At the whole board's scale or below: its image, scaled.
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        const QRectF from((want.left() - BaseRect().left()) * baseScale_,
                          (want.top() - BaseRect().top()) * baseScale_, want.width() * baseScale_,
                          want.height() * baseScale_);
        p.drawImage(QRectF(0, 0, want.width() * scale, want.height() * scale), base_, from);
    } else {
        // Deeper in: each shown layer drawn anew into an image of its own,
        // the layers side by side on the cores, then laid over each other
        // in their order.
        std::vector<const Layer*> shown;
        for (const Layer& l : layers_)
            if (l.shown && l.bounds.intersects(want)) shown.push_back(&l);
        std::vector<QImage> images(shown.size());
        const auto draw = [&](size_t i) {
            images[i] = QImage(size, QImage::Format_ARGB32_Premultiplied);
            images[i].fill(Qt::transparent);
            QPainter lp(&images[i]);
            lp.setRenderHint(QPainter::Antialiasing);
            lp.scale(scale, scale);
            lp.translate(-want.topLeft());
            DrawShapes(lp, want, *shown[i]);
        };
        const size_t threads =
            std::min<size_t>(shown.size(), std::max(1u, std::thread::hardware_concurrency()));
        std::vector<std::thread> workers;
        std::atomic<size_t> next{0};
        for (size_t t = 1; t < threads; ++t)
            workers.emplace_back([&] {
                for (size_t i; (i = next++) < shown.size();) draw(i);
            });
        for (size_t i; (i = next++) < shown.size();) draw(i);
        for (std::thread& w : workers) w.join();
        p.setOpacity(kLayerOpacity);
        for (const QImage& image : images) p.drawImage(0, 0, image);
    }
    p.end();
    drawnRect_ = want;
    drawnScale_ = scale;
    stale_ = false;
}

void BoardView::DrawShapes(QPainter& p, const QRectF& area, const Layer& l) {
    if (!l.bounds.intersects(area)) return;
    // The shapes of the cells the area meets, each once, in the order the
    // layer drew them.
    std::vector<char> seen(l.shapes.size(), 0);
    const QRectF& all = l.bounds;
    const QRectF part = area.intersected(all);
    for (int row = GridCell(part.top(), all.top(), all.height());
         row <= GridCell(part.bottom(), all.top(), all.height()); ++row)
        for (int col = GridCell(part.left(), all.left(), all.width());
             col <= GridCell(part.right(), all.left(), all.width()); ++col)
            for (int i : l.cells[static_cast<size_t>(row * kGrid + col)]) seen[static_cast<size_t>(i)] = 1;
    for (size_t i = 0; i < l.shapes.size(); ++i)
        if (seen[i] && l.shapes[i].bounds.intersects(area))
            p.fillPath(l.shapes[i].outline, l.shapes[i].colour);
}

void BoardView::RenderBase() {
    baseStale_ = false;
    base_ = QImage();
    const QRectF fit = viewport()->rect();
    const QRectF board = BaseRect();
    if (board.isEmpty() || fit.isEmpty()) return;
    const double fitScale = std::min(fit.width() / board.width(), fit.height() / board.height());
    baseScale_ = std::min(kBaseZoom * fitScale, kMostBasePixels / std::max(board.width(), board.height()));
    base_ = QImage(std::max(1, static_cast<int>(std::ceil(board.width() * baseScale_))),
                   std::max(1, static_cast<int>(std::ceil(board.height() * baseScale_))),
                   QImage::Format_ARGB32_Premultiplied);
    base_.fill(Qt::transparent);
    QPainter p(&base_);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(baseScale_, baseScale_);
    p.translate(-board.topLeft());
    // Each layer over the ones before it, as the view shows them.
    for (const Layer& l : layers_) {
        if (!l.shown) continue;
        QImage layer(base_.size(), QImage::Format_ARGB32_Premultiplied);
        layer.fill(Qt::transparent);
        QPainter lp(&layer);
        lp.setRenderHint(QPainter::Antialiasing);
        lp.setTransform(p.transform());
        DrawShapes(lp, board, l);
        lp.end();
        p.save();
        p.resetTransform();
        p.setOpacity(kLayerOpacity);
        p.drawImage(0, 0, layer);
        p.restore();
    }
}

void BoardView::drawBackground(QPainter* painter, const QRectF& rect) {
    painter->fillRect(rect, backgroundBrush());
    if (layers_.empty()) return;
    const QRectF seen = mapToScene(viewport()->rect()).boundingRect();
    const bool sameScale = std::abs(transform().m11() - drawnScale_) <= 1e-9 * drawnScale_;
    if (drawn_.isNull() || stale_ || (sameScale && !drawnRect_.contains(seen.intersected(extent_))))
        RenderLayers();
    else if (!sameScale)
        redraw_.start();  // once the zooming pauses
    painter->drawImage(drawnRect_, drawn_);
}

void BoardView::resizeEvent(QResizeEvent* event) {
    QGraphicsView::resizeEvent(event);
    if (whole_) FitAll();
}

void BoardView::wheelEvent(QWheelEvent* event) {
    const int steps = event->angleDelta().y() / 120;
    if (steps == 0) return;
    ZoomBy(std::pow(1.25, steps));
    event->accept();
}

void BoardView::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Plus:
        case Qt::Key_Equal:
            setTransformationAnchor(AnchorViewCenter);
            ZoomBy(1.25);
            setTransformationAnchor(AnchorUnderMouse);
            return;
        case Qt::Key_Minus:
            setTransformationAnchor(AnchorViewCenter);
            ZoomBy(0.8);
            setTransformationAnchor(AnchorUnderMouse);
            return;
        case Qt::Key_0:
        case Qt::Key_Home:
            FitAll();
            return;
        default:
            QGraphicsView::keyPressEvent(event);
    }
}

void BoardView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        for (QGraphicsItem* item : items(event->position().toPoint())) {
            if (auto* m = dynamic_cast<MarkerItem*>(item); m && m->isVisible()) {
                if (onMarkerClicked) onMarkerClicked(m->Hazard());
                event->accept();
                return;
            }
        }
    }
    QGraphicsView::mousePressEvent(event);
}
