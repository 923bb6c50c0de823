#include "env/ErrorLog.h"

#include "res/Strings.h"
#include "units/NumberText.h"

namespace {

// The blanks that centre a text of `length` characters on `width` columns.
std::string CentringBlanks(int width, size_t length) {
    long long pad = (static_cast<long long>(width) - static_cast<long long>(length) + 1) / 2;
    return pad > 0 ? std::string(static_cast<size_t>(pad), ' ') : std::string();
}

void WriteFlushed(std::FILE* stream, const std::string& text) {
    std::fputs(text.c_str(), stream);
    std::fflush(stream);
}

}  // namespace

namespace qm {

std::string FormatLogTime(std::time_t when) {
    std::tm local{};
    if (!localtime_r(&when, &local)) return std::string();
    // Day and month names in English whatever locale the host runs in.
    CLocaleGuard guard;
    char text[128];
    size_t n = std::strftime(text, sizeof text, "%I:%M %p %A, %B %d, %Y", &local);
    return std::string(text, n);
}

std::string FormatLogHeaderWithTime(const std::string& title, const char* jobName, int width,
                                    const std::string& timeText) {
    const std::string titleBlanks = CentringBlanks(width, title.size());
    std::string out = "\n";
    out += titleBlanks + title + "\n";
    out += titleBlanks + std::string(title.size(), '-') + "\n\n";
    out += CentringBlanks(width, timeText.size()) + timeText + "\n";
    const std::string label = LoadString(kStrEnvLogJobName);
    const std::string name = jobName ? jobName : "";
    out += CentringBlanks(width, label.size() + name.size()) + label + name + "\n\n";
    return out;
}

}  // namespace qm

std::string FormatLogHeader(const std::string& title, const char* jobName, int width) {
    return qm::FormatLogHeaderWithTime(title, jobName, width, qm::FormatLogTime(std::time(nullptr)));
}

std::string FormatLogEntry(int blankLines, const std::string& text, int lineNumber, int indentLevel) {
    std::string out(blankLines > 0 ? static_cast<size_t>(blankLines) : 0, '\n');

    // Line feeds at either end stay outside the indentation.
    size_t end = text.size();
    while (end > 0 && text[end - 1] == '\n') --end;
    const size_t trailing = text.size() - end;
    size_t begin = 0;
    while (begin < end && text[begin] == '\n') ++begin;
    out.append(begin, '\n');

    const std::string indent(indentLevel > 0 ? static_cast<size_t>(indentLevel) * 4 : 0, ' ');
    out += indent;
    std::string continuation;
    if (lineNumber > 0) {
        const std::string prefix = qm::FormatString(kStrEnvLogLinePrefix, {lineNumber});
        out += prefix;
        continuation.assign(prefix.size(), ' ');
    }
    for (size_t i = begin; i < end; ++i) {
        out += text[i];
        if (text[i] == '\n') out += indent + continuation;
    }
    out.append(trailing, '\n');
    return out;
}

void WriteLogHeader(std::FILE* stream, unsigned titleId, const char* jobName, int width) {
    if (!stream) return;
    WriteFlushed(stream, FormatLogHeader(qm::LoadString(titleId), jobName, width));
}

void WriteLogEntry(std::FILE* stream, const std::string& text, int blankLines, int lineNumber,
                   int indentLevel) {
    if (!stream) return;
    WriteFlushed(stream, FormatLogEntry(blankLines, text, lineNumber, indentLevel));
}
