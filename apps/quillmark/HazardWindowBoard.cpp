#include "HazardWindowBoard.h"

#include <QGraphicsItem>
#include <QGraphicsRectItem>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionGraphicsItem>
#include <QSvgRenderer>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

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
    scene_.clear();  // the layer items before their renderers
}

void BoardView::SetHazards(const qm::report::HazardReport* report,
                           const std::optional<qm::report::BoxMm>& outline) {
    report_ = report;
    // A native report says its frame; one that does not (an older one) had
    // its places in the Gerber frame, a KiCad board's export included.
    yUp_ = report && report->native && report->native->frame != "board";
    for (MarkerItem* m : markers_) delete m;
    markers_.assign(report ? report->hazards.size() : 0, nullptr);
    current_ = -1;
    std::optional<qm::report::BoxMm> box = report ? qm::report::HazardExtent(report->hazards) : std::nullopt;
    if (box && yUp_) *box = qm::report::BoxMm{box->minX, -box->maxY, box->maxX, -box->minY};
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
        m->setPos(at->x, Y(at->y));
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
    auto renderer = std::make_unique<QSvgRenderer>(svgFile);
    if (!renderer->isValid()) return false;
    layers_.push_back({name, std::move(renderer), true});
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
        ring->setPos(i.position->x, Y(i.position->y));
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
    centerOn(at->x, Y(at->y));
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
    // The view and as much again on every side, within the board's extent.
    QRectF want = seen.adjusted(-seen.width(), -seen.height(), seen.width(), seen.height())
                      .intersected(extent_.adjusted(-extent_.width() * 0.05, -extent_.height() * 0.05,
                                                    extent_.width() * 0.05, extent_.height() * 0.05));
    if (want.isEmpty()) want = seen;
    const QSize size(std::max(1, static_cast<int>(std::ceil(want.width() * scale))),
                     std::max(1, static_cast<int>(std::ceil(want.height() * scale))));
    drawn_ = QImage(size, QImage::Format_ARGB32_Premultiplied);
    drawn_.fill(Qt::transparent);
    QPainter p(&drawn_);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(scale, scale);
    p.translate(-want.topLeft());
    p.setOpacity(0.8);
    for (const Layer& l : layers_)
        if (l.shown) l.renderer->render(&p, l.renderer->viewBoxF());
    p.end();
    drawnRect_ = want;
    drawnScale_ = scale;
    stale_ = false;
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
