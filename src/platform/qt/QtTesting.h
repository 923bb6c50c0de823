// What tests, screenshots and a host that draws its own windows in Qt may
// reach of the Qt backend's widgets: the widget of a window, and where on a
// grid a user clicks. The component never includes this.
#pragma once

#include <QPoint>
#include <QUrl>
#include <QWidget>

class CWnd;
class HVXGridCtrl;

namespace qm::qt {

// What opens the user guide's URL; by default the desktop's browser
// (QDesktopServices). A test puts a stand-in for it; nullptr restores it.
using UrlOpener = bool (*)(const QUrl& url);
void SetUrlOpener(UrlOpener opener);

// The widget that shows `wnd`, or nullptr when it has none.
QWidget* WidgetOf(const CWnd& wnd);

// Where a user points at a grid cell: the widget that takes the mouse and
// the point in it. Row 0 is the heading of a column, column 0 the heading
// of a row. Null widget when the cell is not in view.
struct GridSpot {
    QWidget* widget = nullptr;
    QPoint point;
};
enum class eCellPart { Body, CheckBox, DropButton };
GridSpot GridCellSpot(HVXGridCtrl& grid, int row, int col, eCellPart part = eCellPart::Body);
// Where the right edge of column `col`'s heading is (to drag it).
GridSpot GridColumnEdge(HVXGridCtrl& grid, int col);
// The in-place editor and the open drop-down list of a grid; nullptr when none.
QWidget* GridEditor(HVXGridCtrl& grid);
QWidget* GridDropDownList(HVXGridCtrl& grid);
// The note a grid shows at a cell (GetCellTip) while it is shown; nullptr when none.
QWidget* GridCellTip(HVXGridCtrl& grid);
// The widget that takes the grid's keys.
QWidget* GridKeyTarget(HVXGridCtrl& grid);

}  // namespace qm::qt
