#include "BoardPicture.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "env/RegularFile.h"
#include "kicad-board/KicadBoard.h"
#include "kicad-board/SExpr.h"
#include "units/NumberText.h"

extern char** environ;

namespace qm::report {

namespace {

using kicad::SNode;

// "In12.Cu" -> 12; F.Cu first, B.Cu last.
int CopperOrder(const std::string& name) {
    if (name == "F.Cu") return 0;
    if (name == "B.Cu") return 1000;
    if (name.size() > 5 && name.compare(0, 2, "In") == 0) return std::atoi(name.c_str() + 2);
    return 999;
}

bool Number(const SNode& n, double& v) {
    return !n.isList && ParseDecimalReal(n.text, v);
}

// The points of a drawing item's (start x y), (end x y), (mid x y),
// (center x y) and (pts (xy x y) ...).
void AddPoints(const SNode& item, std::optional<BoxMm>& box) {
    auto add = [&box](double x, double y) {
        if (!box) box = BoxMm{x, y, x, y};
        box->Add(PointMm{x, y});
    };
    auto point = [&](const SNode& p, double& x, double& y) {
        return p.items.size() >= 3 && Number(p.items[1], x) && Number(p.items[2], y);
    };
    double cx = 0, cy = 0, ex = 0, ey = 0;
    const bool circle = item.Head() == "gr_circle";
    for (const SNode& p : item.items) {
        if (!p.isList) continue;
        const std::string_view head = p.Head();
        double x = 0, y = 0;
        if (head == "start" || head == "end" || head == "mid" || head == "center") {
            if (!point(p, x, y)) continue;
            if (circle && head == "center") {
                cx = x;
                cy = y;
            } else if (circle && head == "end") {
                ex = x;
                ey = y;
            } else {
                add(x, y);
            }
        } else if (head == "pts") {
            for (const SNode& xy : p.items)
                if (xy.isList && xy.Head() == "xy" && point(xy, x, y)) add(x, y);
        }
    }
    if (circle) {
        const double r = std::hypot(ex - cx, ey - cy);
        add(cx - r, cy - r);
        add(cx + r, cy + r);
    }
}

bool OnEdgeCuts(const SNode& item) {
    const SNode* layer = item.Find("layer");
    return layer && layer->items.size() >= 2 && layer->items[1].text == "Edge.Cuts";
}

}  // namespace

bool ReadBoardLayout(const std::string& path, BoardLayout& layout, std::string& error) {
    layout = BoardLayout();
    std::string text;
    if (!ReadRegularFile(path, kicad::kMaxBoardFileBytes, text).Ok()) {
        error = path + ": cannot be read";
        return false;
    }
    SNode root;
    kicad::SExprError e;
    auto keep = [](std::string_view head) { return head == "layers" || head.substr(0, 3) == "gr_"; };
    if (!kicad::ReadSExpr(text, root, e, keep) || root.Head() != "kicad_pcb") {
        error = path + ":" + std::to_string(e.line) + ": " +
                (e.message.empty() ? "not a KiCad board" : e.message);
        return false;
    }
    for (const SNode& item : root.items) {
        if (!item.isList) continue;
        if (item.Head() == "layers") {
            for (const SNode& l : item.items)
                if (l.isList && l.items.size() >= 2 && l.items[1].text.size() > 3 &&
                    l.items[1].text.compare(l.items[1].text.size() - 3, 3, ".Cu") == 0)
                    layout.copper.push_back(l.items[1].text);
        } else if (item.Head().substr(0, 3) == "gr_" && OnEdgeCuts(item)) {
            AddPoints(item, layout.outline);
        }
    }
    std::stable_sort(
        layout.copper.begin(), layout.copper.end(),
        [](const std::string& a, const std::string& b) { return CopperOrder(a) < CopperOrder(b); });
    return true;
}

std::string FindKicadCli() {
    if (const char* set = std::getenv("QM_KICAD_CLI"); set && *set) return set;
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        // An empty entry is the working folder.
        const std::string candidate =
            (end > start ? dirs.substr(start, end - start) : std::string(1, '.')) + "/kicad-cli";
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return std::string();
}

bool ExportBoardSvgs(const std::string& cli, const std::string& board, std::vector<SvgExport>& exports,
                     double timeoutSeconds) {
    struct Running {
        pid_t pid = -1;
        std::string log;
    };
    std::vector<Running> runs(exports.size());
    for (size_t i = 0; i < exports.size(); ++i) {
        SvgExport& x = exports[i];
        x.ok = false;
        std::string layers;
        for (const std::string& l : x.layers) layers += (layers.empty() ? "" : ",") + l;
        std::vector<std::string> argv = {cli,
                                         "pcb",
                                         "export",
                                         "svg",
                                         "--mode-single",
                                         "--exclude-drawing-sheet",
                                         "--page-size-mode",
                                         "1",
                                         "--layers",
                                         layers,
                                         "--output",
                                         x.output,
                                         board};
        std::vector<char*> args;
        for (std::string& a : argv) args.push_back(a.data());
        args.push_back(nullptr);
        runs[i].log = x.output + ".log";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, runs[i].log.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        const int rc = posix_spawn(&runs[i].pid, cli.c_str(), &actions, nullptr, args.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) {
            runs[i].pid = -1;
            x.error = cli + " could not be started: " + std::strerror(rc);
        }
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    bool all = true;
    for (size_t i = 0; i < exports.size(); ++i) {
        SvgExport& x = exports[i];
        if (runs[i].pid < 0) {
            all = false;
            continue;
        }
        int status = 0;
        bool stopped = false;
        for (;;) {
            const pid_t r = waitpid(runs[i].pid, &status, WNOHANG);
            if (r == runs[i].pid || (r < 0 && errno != EINTR)) break;
            if (!stopped && std::chrono::steady_clock::now() > deadline) {
                kill(runs[i].pid, SIGKILL);
                stopped = true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (stopped)
            x.error = "kicad-cli did not finish drawing " + board + " in " + FormatG(timeoutSeconds) + " s";
        else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || access(x.output.c_str(), R_OK) != 0)
            x.error = "kicad-cli could not draw " + board + " (its output is in " + runs[i].log + ")";
        else
            x.ok = true;
        if (x.ok) unlink(runs[i].log.c_str());
        all = all && x.ok;
    }
    return all;
}

}  // namespace qm::report
