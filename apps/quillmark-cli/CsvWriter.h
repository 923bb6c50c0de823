// CSV records as RFC 4180 has them: fields separated by commas, records
// ended by CR LF, a field quoted (its quotes doubled) when it holds a comma,
// a quote or a line break.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace qmcli {

inline void AppendCsvField(std::string& out, std::string_view field) {
    if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
        out += field;
        return;
    }
    out += '"';
    for (char c : field) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

inline void AppendCsvRecord(std::string& out, std::initializer_list<std::string_view> fields) {
    bool first = true;
    for (std::string_view f : fields) {
        if (!first) out += ',';
        first = false;
        AppendCsvField(out, f);
    }
    out += "\r\n";
}

}  // namespace qmcli
