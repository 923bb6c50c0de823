// Fuzzes the keyword parser through its memory-buffer entry with the scheme
// tables, the way the readers use it: every construct is taken, aliases are
// applied, dumped and freed. The sanitizers report any fault.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "FuzzFiles.h"
#include "keyword/Qxt.h"
#include "scheme/SchemeTables.h"

using qm::fuzz::NullStream;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QxtParser parser;
    if (QxtOpenMemory(&parser, "fuzz", data, size, NullStream(), kSchemeKeywordTable, kSchemeConstTable) ==
        QXT_OK) {
        while (QxtNode* node = QxtParseNext(&parser, nullptr)) {
            if (node->id == qm::kKw_ALIAS) QxtApplyAlias(&parser, node);
            QxtDumpNode(&parser, node, NullStream());
            QxtFreeNode(&parser, node);
        }
    }
    QxtClose(&parser);
    return 0;
}
