#include "KicadCli.h"

#include <cctype>
#include <cstdlib>
#include <sstream>

namespace qm::engine {

bool ReadKicadVersion(const std::string& text, std::string& version, int& major) {
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string word;
        if (!(words >> word)) continue;
        size_t digits = 0;
        while (digits < word.size() && std::isdigit(static_cast<unsigned char>(word[digits]))) ++digits;
        if (digits == 0 || digits + 1 >= word.size() || word[digits] != '.' ||
            !std::isdigit(static_cast<unsigned char>(word[digits + 1])) ||
            word.find(':') != std::string::npos)
            continue;
        version = word;
        major = std::atoi(version.c_str());
        return true;
    }
    return false;
}

std::string LastLogLine(const std::string& text) {
    std::string last;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        if (!line.empty() && line.find("Font '") == std::string::npos) last = line;
    }
    return last;
}

}  // namespace qm::engine
