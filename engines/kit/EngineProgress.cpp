#include "kit/EngineProgress.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <ctime>

#include "model/Catalogue.h"
#include "res/Strings.h"
#include "units/NumberText.h"

namespace qm {

namespace {

constexpr std::string_view kWord = "progress ";
static_assert(kMostProgressLine <= PIPE_BUF, "a progress line is written in one piece");

// Blanks for control characters, and no more than `most` bytes, cut before
// a UTF-8 character that would not fit whole.
std::string CleanText(std::string_view text, size_t most) {
    if (text.size() > most) {
        size_t cut = most;
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
        text = text.substr(0, cut);
    }
    std::string out(text);
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    return out;
}

// The room TEXT has in a line: the word, the fraction, the analysis, three
// blanks and the line feed take at most 40 bytes.
constexpr size_t kTextRoom = kMostProgressLine - 40;

}  // namespace

std::string FormatEngineProgressLine(const EngineProgress& progress) {
    std::string line(kWord);
    if (progress.fraction >= 0.0 && std::isfinite(progress.fraction))
        line += FormatC("%.4g", std::min(progress.fraction, 1.0));
    else
        line += "-";
    line += ' ';
    AppendInt(line, progress.analysis >= 1 && progress.analysis <= kAnalysisNum ? progress.analysis : 0);
    line += ' ';
    line += CleanText(progress.text, kTextRoom);
    line += '\n';
    return line;
}

std::optional<EngineProgress> ParseEngineProgressLine(std::string_view line) {
    if (line.size() > kMostProgressLine || line.substr(0, kWord.size()) != kWord) return std::nullopt;
    line.remove_prefix(kWord.size());
    const size_t blank1 = line.find(' ');
    if (blank1 == std::string_view::npos) return std::nullopt;
    const std::string_view fraction = line.substr(0, blank1);
    line.remove_prefix(blank1 + 1);
    const size_t blank2 = line.find(' ');
    const std::string_view analysis = line.substr(0, blank2);
    line.remove_prefix(blank2 == std::string_view::npos ? line.size() : blank2 + 1);

    EngineProgress p;
    if (fraction != "-") {
        if (!ParseDecimalReal(fraction, p.fraction) || p.fraction < 0.0 || p.fraction > 1.0)
            return std::nullopt;
    }
    long long number = 0;
    if (!ParseDecimalInt(analysis, number) || number < 0 || number > kAnalysisNum) return std::nullopt;
    p.analysis = static_cast<int>(number);
    p.text = CleanText(line, kTextRoom);
    return p;
}

std::string EngineProgressText(const EngineProgress& progress) {
    const AnalysisDef* def = progress.analysis ? FindAnalysis(progress.analysis) : nullptr;
    if (def) {
        const std::string name = LoadString(def->stringId);
        return progress.text.empty() ? FormatString(kStrRunProgressAnalysis, {name})
                                     : FormatString(kStrRunProgressAnalysisText, {name, progress.text});
    }
    return progress.text.empty() ? LoadString(kStrDlgRunInProcess) : progress.text;
}

ProgressChannel::ProgressChannel() {
    const char* value = std::getenv(kProgressFdVariable);
    long long fd = -1;
    if (value && ParseDecimalInt(value, fd) && fd > 2 && fd < 1 << 20) Open(static_cast<int>(fd));
}

ProgressChannel::ProgressChannel(int fd) {
    Open(fd);
}

ProgressChannel::~ProgressChannel() {
    if (fd_ >= 0) close(fd_);
}

void ProgressChannel::Open(int fd) {
    struct stat st;
    // Only a pipe: a number that names a file or socket of the engine's own
    // is not written into.
    if (fd < 0 || fstat(fd, &st) != 0 || !S_ISFIFO(st.st_mode)) return;
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY) return;
    fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    fcntl(fd, F_SETFD, FD_CLOEXEC);
    fd_ = fd;
}

void ProgressChannel::Report(const EngineProgress& progress) {
    const std::string line = FormatEngineProgressLine(progress);
    std::lock_guard<std::mutex> lock(mutex_);
    if (fd_ < 0) return;
    // A front end that went away must not end the engine by SIGPIPE: the
    // signal is held for this thread during the write and taken back after.
    sigset_t pipeSignal, before;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &before);
    ssize_t written;
    do {
        written = write(fd_, line.data(), line.size());  // at most PIPE_BUF: whole or not at all
    } while (written < 0 && errno == EINTR);
    if (written < 0 && errno == EPIPE) {
        const struct timespec none = {0, 0};
        sigtimedwait(&pipeSignal, nullptr, &none);
        close(fd_);
        fd_ = -1;
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

}  // namespace qm
