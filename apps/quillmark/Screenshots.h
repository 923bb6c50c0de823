// Pictures of the DFF setup for the documentation: the main dialog and each
// page of the rules sheet, taken from the real windows (offscreen too).
#pragma once

#include <QString>

class HostWindow;

// Opens the setup through `host`, saves "main-dialog.png" and one
// "rules-<n>-<tab>.png" per rules page into `dir`, closes everything and
// quits the event loop with 0, or with 1 when a window could not be found.
void TakeScreenshots(HostWindow& host, const QString& dir);
