// The Qt 6 Widgets backend of the toolkit layer: the component's dialogs in
// real windows. For the lifetime of a CQtSession the backend is the toolkit
// backend and the message-box service: every window of the layer gets a
// widget that mirrors it, modal dialogs run a modal loop, message boxes and
// file dialogs are Qt's, and an engine run keeps the windows painted (with a
// busy cursor, taking no input) until the engine ends.
//
// Nothing of Qt shows here; a host includes this header to install the
// backend and to run its event loop.
#pragma once

#include <memory>
#include <string>

namespace qm {

class CQtSession {
public:
    // Makes the application object when the process has none yet (with
    // `argc`/`argv`, which must outlive the session), then installs the
    // backend. Check DisplayProblem() first: without a display Qt ends the
    // process.
    CQtSession(int& argc, char** argv);
    ~CQtSession();
    CQtSession(const CQtSession&) = delete;
    CQtSession& operator=(const CQtSession&) = delete;

    // Runs the event loop until Quit or, unless the host keeps it running,
    // the last window closes; returns the loop's exit code.
    int Exec();
    static void Quit(int code = 0);
    // Handles what is waiting (events, posted messages), then returns.
    static void ProcessEvents();

    // Why no window can be shown, or empty: with neither DISPLAY,
    // WAYLAND_DISPLAY nor QT_QPA_PLATFORM set there is no display.
    static std::string DisplayProblem();

    // Whether an engine run is in progress (input is refused meanwhile).
    static bool Busy();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace qm
