// Releasing parse trees and writing them back in keyword-file form.
#include <string>

#include "keyword/QxtInternal.h"
#include "units/NumberText.h"

void QxtFreeNodeValues(QxtNode* n) {
    if (n->valueType == QXT_TYPE_STRING && n->values) {
        char** texts = static_cast<char**>(n->values);
        for (int32_t i = 0; i < n->count; ++i) QxtFree(texts[i]);
    }
    if (n->values != QxtInlineValues(n)) QxtFree(n->values);
}

// The values of a chain and of everything nested in it.
static void FreeChainValues(QxtNode* node) {
    for (; node; node = node->next) {
        QxtFreeNodeValues(node);
        FreeChainValues(node->child);
    }
}

void QxtFreeNode(QxtParser* parser, QxtNode* node) {
    if (!node) return;
    // A whole construct gives back its blocks at once; its nodes are only
    // visited when some of their values are on the heap.
    if (const int construct = QxtConstructOf(node)) {
        if (construct == 2) FreeChainValues(node);
        QxtReleaseConstruct(parser, node);
        return;
    }
    // A part of a construct: its blocks stay with the construct. Chains are
    // walked in a loop; only nesting recurses, and nesting is bounded by the
    // dots a token holds.
    while (node) {
        QxtNode* next = node->next;
        QxtNode* child = node->child;
        QxtFreeNodeValues(node);
        QxtFreeNodeBlock(parser, node);
        QxtFreeNode(parser, child);
        node = next;
    }
}

// The text of constant `value` among the definition's allowed names.
static const char* ConstName(QxtParser* p, const QxtDefNode* def, int32_t value) {
    if (!def) return nullptr;
    for (const char* const* c = def->constNames; c && *c; ++c) {
        int32_t v = 0;
        if (QxtFindConst(p, *c, &v) && v == value) return *c;
    }
    return nullptr;
}

static void WriteValue(QxtParser* p, const QxtNode* n, const QxtDefNode* def, int32_t i, FILE* out) {
    switch (n->valueType) {
        case QXT_TYPE_INT:
            std::fprintf(out, "%d ", static_cast<const int32_t*>(n->values)[i]);
            break;
        case QXT_TYPE_DOUBLE: {
            std::string text = qm::FormatG(static_cast<const double*>(n->values)[i]);
            std::fputs(text.c_str(), out);
            std::fputc(' ', out);
            break;
        }
        case QXT_TYPE_STRING:
            std::fprintf(out, "\"%s\" ", static_cast<char* const*>(n->values)[i]);
            break;
        default: {
            const int32_t value = static_cast<const int32_t*>(n->values)[i];
            if (const char* name = ConstName(p, def, value))
                std::fprintf(out, "%s ", name);
            else
                std::fprintf(out, "{UNKNOWN}(%d) ", value);
            break;
        }
    }
}

static void WriteValues(QxtParser* p, const QxtNode* n, const QxtDefNode* def, FILE* out) {
    const int32_t count = n->count;
    if (count <= 0 || !n->values) return;  // nothing follows the name, not even a line end
    const int32_t argCount = def ? def->argCount : 0;
    int32_t group = 1;
    int32_t groupsPerLine = 1;
    switch (n->valueType) {
        case QXT_TYPE_INT:
        case QXT_TYPE_DOUBLE:
            if (argCount <= 1) {
                group = count < 8 ? count : 8;
            } else {
                group = argCount;
                groupsPerLine = argCount <= 4 ? 4 : 2;
            }
            break;
        case QXT_TYPE_STRING:
            group = argCount > 1 ? argCount : (count < 2 ? count : 2);
            break;
        default:
            group = argCount > 1 ? argCount : (count < 4 ? count : 4);
            break;
    }
    int32_t i = 0;
    for (bool firstLine = true; i < count; firstLine = false) {
        std::fputs(firstLine ? " " : "\t", out);
        for (int32_t g = 0; g < groupsPerLine && i < count; ++g) {
            if (group > 1)
                std::fputs(" ( ", out);
            else if (g > 0)
                std::fputs(", ", out);
            for (int32_t v = 0; v < group && i < count; ++v, ++i) {
                if (v > 0) std::fputs(", ", out);
                WriteValue(p, n, def, i, out);
            }
            if (group > 1) std::fputs(")", out);
        }
        std::fputs("\n", out);
    }
}

void QxtDumpNode(QxtParser* parser, const QxtNode* node, FILE* stream) {
    for (; node; node = node->next) {
        const QxtDefNode* def = QxtNodeDefinition(parser, node);
        for (int32_t i = 2 * node->level - 2; i > 0; --i) std::fputc(' ', stream);
        std::fputs(node->name, stream);
        switch (node->valueType) {
            case QXT_TYPE_INT:
            case QXT_TYPE_DOUBLE:
            case QXT_TYPE_STRING:
            case QXT_TYPE_CONST:
                WriteValues(parser, node, def, stream);
                break;
            case QXT_TYPE_NONE:
            case QXT_TYPE_IGNORE:
                std::fputs("\n", stream);
                break;
            default:
                std::fputs(" {UNKNOWN}\n", stream);
                break;
        }
        if (node->child) QxtDumpNode(parser, node->child, stream);
    }
}

void QxtDumpAlone(QxtParser* parser, QxtNode* node) {
    QxtNode* next = node->next;
    node->next = nullptr;
    QxtDumpNode(parser, node, parser->diag);
    node->next = next;
}
