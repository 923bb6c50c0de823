// The toolkit's run-and-wait component: starts a program, blocks the calling
// (user-interface) thread until it ends, and keeps its exit status.
#pragma once

#include <functional>
#include <string>
#include <vector>

class CWnd;

class HVXRunExecAndWait {
public:
    // The four options of RunExec, by name.
    enum eWindow : int { kShowWindow = 0, kMinimized = 1 };
    enum eWait : int { kNoWait = 0, kWait = 1 };
    enum eParent : int { kParentEnabled = 0, kDisableParent = 1 };
    enum eBusy : int { kNoBusyCursor = 0, kShowBusy = 1 };

    // `parent` is the window that owns the wait; it may be null.
    explicit HVXRunExecAndWait(CWnd* parent = nullptr) : parent_(parent) {}

    // Runs `argv` (argv[0] the program's full path, then its arguments, each
    // passed as one argument without any shell) and waits for it to end.
    // `title` and `message` (null for none) are for a front end to show while
    // waiting; the four options are handed on to it as well. Returns non-zero
    // when the program ran to its end, zero when it could not be run.
    int RunExec(const std::vector<std::string>& argv, const std::string& title, const char* message,
                int minimized, int wait, int disableParent, int showBusy);

    // The exit status of the last run as the program gave it to exit(): a
    // POSIX process hands on only the low byte, so 128..255 read as the
    // signed byte -128..-1 (exit(-5) gives -5). A program ended by a signal
    // gives 128 plus the signal number, which no exit can give, and
    // GetExecSignal() names the signal. 0 before any run or after a failed one.
    int GetExecStatus() const { return status_; }

    // The signal that ended the last run; 0 when the program exited.
    int GetExecSignal() const { return signal_; }

    // Why the last run could not be started; empty after a successful run.
    const std::string& GetExecError() const { return error_; }

    CWnd* GetParent() const { return parent_; }

    // Gives the next runs a progress channel named in environment variable
    // `variable` (qm::ExecRequest::progress); `handler` is called while the
    // program runs. An empty handler takes the channel away.
    using ProgressHandler = std::function<void(long long elapsedMs, const std::vector<std::string>& lines)>;
    void SetProgressHandler(std::string variable, ProgressHandler handler) {
        progressVariable_ = std::move(variable);
        progress_ = std::move(handler);
    }

private:
    CWnd* parent_;
    std::string progressVariable_;
    ProgressHandler progress_;
    int status_ = 0;
    int signal_ = 0;
    std::string error_;
};
