// The board view of the hazard window: the board's layers as KiCad draws
// them (SVG in board millimetres), the outline's frame, and a marker per
// hazard coloured by severity. Wheel and + - zoom, a drag or the arrows pan,
// 0 or Home shows the whole board; a click on a marker reports its hazard.
#pragma once

#include <QColor>
#include <QGraphicsView>
#include <QImage>
#include <QPainterPath>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

#include "kit/HazardReport.h"

class QGraphicsItem;
class MarkerItem;
class QSvgRenderer;

QColor SeverityColour(qm::report::eSeverity s);

class BoardView : public QGraphicsView {
public:
    explicit BoardView(QWidget* parent = nullptr);
    ~BoardView() override;

    // The markers of `report`'s hazards (which must outlive the view), on a
    // frame round them and `outline`. With `yUp` the hazards' places are in
    // a fabrication-data plane (Y up) and are marked turned over, in the
    // layers' frame (Y down); `outline` is in the layers' frame.
    void SetHazards(const qm::report::HazardReport* report, const std::optional<qm::report::BoxMm>& outline,
                    bool yUp = false);
    // Adds a drawn layer from an SVG file whose units are board millimetres;
    // false when it cannot be read.
    bool AddLayer(const QString& name, const QString& svgFile);
    // The same from the SVG text itself.
    bool AddLayerData(const QString& name, const QByteArray& svg);
    int LayerCount() const { return static_cast<int>(layers_.size()); }
    QString LayerName(int i) const;
    void ShowLayer(int i, bool on);
    bool LayerShown(int i) const;

    // Hides the markers of the hazards `shown` leaves out.
    void SetShown(const std::function<bool(int)>& shown);
    // Marks hazard `h` as the current one (-1 for none), its items too; with
    // `centre`, centres and zooms the view on it.
    void SetCurrent(int h, bool centre);
    int Current() const { return current_; }
    // Whether hazard `h` has a marker and it is shown.
    bool MarkerShown(int h) const;
    // The marker's place in the view's coordinates (for tests), or (-1, -1).
    QPoint MarkerPoint(int h) const;

    void FitAll();
    void ZoomBy(double factor);
    // Draws the layers anew for the current scale and place now, rather
    // than once the zooming has paused.
    void RenderLayers();

    std::function<void(int)> onMarkerClicked;

protected:
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void drawBackground(QPainter* painter, const QRectF& rect) override;

private:
    // A layer's drawing as filled outlines in board millimetres, made once
    // from its SVG (each stroke already turned into the outline it covers),
    // with a grid of the board saying which shapes lie in each cell, so that
    // a drawing of part of the board fills only the shapes it sees.
    struct Shape {
        QColor colour;
        QPainterPath outline;
        QRectF bounds;
    };
    struct Layer {
        QString name;
        std::vector<Shape> shapes;
        QRectF bounds;
        std::vector<std::vector<int>> cells;  // kGrid x kGrid, row by row
        bool shown = true;
    };
    // Draws the shapes of layer `l` that meet `area` (board millimetres)
    // into `p`, which maps millimetres to its pixels. Only reads the layer:
    // layers are drawn side by side on several threads.
    static void DrawShapes(QPainter& p, const QRectF& area, const Layer& l);
    bool AddRendered(const QString& name, QSvgRenderer& renderer);
    // A place of the report in the scene.
    QPointF ScenePoint(const qm::report::PointMm& p) const { return QPointF(p.x, yUp_ ? -p.y : p.y); }
    // The report's places are in the Gerber frame (Y up): they are drawn
    // with Y negated, in the frame of the view (and of KiCad's drawing of a
    // board, Y down), so that the board is seen as the files and gerbv show it.
    bool yUp_ = false;
    // The shown layers, drawn once over the whole board at `baseScale_`:
    // a drawing at that scale or below is this image scaled down, not the
    // layers drawn again; deeper in, only the shapes in view are drawn.
    QImage base_;
    double baseScale_ = 0.0;
    bool baseStale_ = true;
    void RenderBase();
    // The part of the board the layers are drawn for: the extent and a
    // twentieth of it again on every side.
    QRectF BaseRect() const {
        return extent_.adjusted(-extent_.width() * 0.05, -extent_.height() * 0.05, extent_.width() * 0.05,
                                extent_.height() * 0.05);
    }
    // The layers are drawn into one image of the part of the board round
    // the view, at the view's scale: a pan or a marker's change only puts
    // the image on the screen again. After a zoom the image is shown scaled
    // until the zooming pauses, then drawn anew.
    QImage drawn_;
    QRectF drawnRect_;  // the board millimetres the image covers
    double drawnScale_ = 0.0;
    QTimer redraw_;
    bool stale_ = true;
    QGraphicsScene scene_;
    const qm::report::HazardReport* report_ = nullptr;
    std::vector<Layer> layers_;
    std::vector<MarkerItem*> markers_;  // per hazard; nullptr without a place
    std::vector<QGraphicsItem*> itemRings_;
    QRectF extent_;
    int current_ = -1;
    double layerZ_ = 0.0;
    bool whole_ = true;  // the whole board is shown, and stays so when the view is resized
};
