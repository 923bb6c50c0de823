// The board view of the hazard window: the board's layers as KiCad draws
// them (SVG in board millimetres), the outline's frame, and a marker per
// hazard coloured by severity. Wheel and + - zoom, a drag or the arrows pan,
// 0 or Home shows the whole board; a click on a marker reports its hazard.
#pragma once

#include <QColor>
#include <QGraphicsView>
#include <QImage>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

#include "kit/HazardReport.h"

class QGraphicsItem;
class QSvgRenderer;
class MarkerItem;

QColor SeverityColour(qm::report::eSeverity s);

class BoardView : public QGraphicsView {
public:
    explicit BoardView(QWidget* parent = nullptr);
    ~BoardView() override;

    // The markers of `report`'s hazards (which must outlive the view), on a
    // frame round them and `outline`.
    void SetHazards(const qm::report::HazardReport* report, const std::optional<qm::report::BoxMm>& outline);
    // Adds a drawn layer from an SVG file whose units are board millimetres;
    // false when it cannot be read.
    bool AddLayer(const QString& name, const QString& svgFile);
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
    struct Layer {
        QString name;
        std::unique_ptr<QSvgRenderer> renderer;
        bool shown = true;
    };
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
    // The report's places are in the Gerber frame (Y up): they are drawn
    // with Y negated, in the frame of the view (and of KiCad's drawing of a
    // board, Y down), so that the board is seen as the files and gerbv show it.
    bool yUp_ = false;
    double Y(double y) const { return yUp_ ? -y : y; }
    bool whole_ = true;  // the whole board is shown, and stays so when the view is resized
};
