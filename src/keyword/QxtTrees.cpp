// Lookup trees of keyword and constant definitions, lookups and aliases.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <mutex>
#include <new>
#include <vector>

#include "keyword/QxtInternal.h"

// ---------------------------------------------------------------------------
// Allocation

static thread_local long sAllocationsLeft = -1;

namespace qm {
void QxtSetAllocationLimit(long successes) {
    sAllocationsLeft = successes;
}
}  // namespace qm

static bool AllocationAllowed() {
    if (sAllocationsLeft < 0) return true;
    if (sAllocationsLeft == 0) return false;
    --sAllocationsLeft;
    return true;
}

void* QxtMalloc(size_t size) {
    return AllocationAllowed() ? std::malloc(size ? size : 1) : nullptr;
}

void* QxtRealloc(void* block, size_t size) {
    return AllocationAllowed() ? std::realloc(block, size ? size : 1) : nullptr;
}

void QxtFree(void* block) {
    std::free(block);
}

// Below this a text is a heap block; above it a mapping whose read pages are
// given back in steps of kQxtReleaseStep, keeping kQxtReleaseMargin behind
// the reading position.
static constexpr size_t kMappedTextMin = size_t{8} << 20;

unsigned char* QxtAllocText(QxtParser* p, size_t size) {
    p->textMapped = 0;
    p->textReleased = nullptr;
    if (size < kMappedTextMin) return static_cast<unsigned char*>(QxtMalloc(size));
    if (!AllocationAllowed()) return nullptr;
    void* map = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (map == MAP_FAILED) return nullptr;
    // In large pages where the system has them: the read that fills the
    // text then takes a fault per 2 MB rather than per page.
    (void)madvise(map, size, MADV_HUGEPAGE);
    p->textMapped = size;
    p->textReleased = static_cast<unsigned char*>(map);
    return static_cast<unsigned char*>(map);
}

void QxtFreeText(QxtParser* p) {
    if (p->textMapped)
        munmap(p->text, p->textMapped);
    else
        QxtFree(p->text);
    p->text = nullptr;
    p->textMapped = 0;
    p->textReleased = nullptr;
}

void QxtReleaseReadTextNow(QxtParser* p) {
    // Whole large pages are given back: giving back part of one would split it.
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const size_t granule = page > kQxtLargePage ? page : kQxtLargePage;
    const uintptr_t keep = reinterpret_cast<uintptr_t>(p->readPos) - kQxtReleaseMargin;
    const uintptr_t start = reinterpret_cast<uintptr_t>(p->text);
    const uintptr_t boundary = keep / granule * granule;
    if (boundary <= start) return;
    const size_t upTo = static_cast<size_t>(boundary - start);
    const size_t from = static_cast<size_t>(p->textReleased - p->text);
    if (upTo <= from) return;
    // The scanner never reads behind its position; the pages read from now
    // on are those ahead of it.
    madvise(p->text + from, upTo - from, MADV_DONTNEED);
    p->textReleased = p->text + upTo;
}

// ---------------------------------------------------------------------------
// Construct blocks

#if defined(__SANITIZE_ADDRESS__)
#define QXT_KEEP_NODE_BLOCKS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QXT_KEEP_NODE_BLOCKS 0
#endif
#endif
#ifndef QXT_KEEP_NODE_BLOCKS
#define QXT_KEEP_NODE_BLOCKS 1
#endif

// Blocks are carved from slabs of kSlabBytes, each aligned to its size so
// that a block finds its slab by its address: no heap header per block, and
// the blocks of a large tree lie side by side. A slab counts the blocks
// handed out of it; once its parser is closed it goes back to the system
// with the last of them, so constructs may outlive their parser.
//
// Released blocks are handed out again in the order they were released
// (first in, first out): a construct is released in file order, so the next
// one is built in the same memory in the same order. Every released block is
// kept: they are never more than the largest construct held at once, so
// keeping them costs no memory beyond that peak.
namespace {

struct NodeSlab {
    NodeSlab* next;
    const QxtParser* owner;  // null once the parser is closed
    size_t used;             // blocks carved so far
    size_t live;             // blocks handed out and not released
};

constexpr size_t kSlabBytes = size_t{1} << 21;
constexpr size_t kSlabHeader = 64;
constexpr size_t kBlocksPerSlab = (kSlabBytes - kSlabHeader) / kQxtNodeBlockSize;
static_assert(sizeof(NodeSlab) <= kSlabHeader && kQxtNodeBlockSize % alignof(QxtNode) == 0);

NodeSlab* SlabOf(void* block) {
    return reinterpret_cast<NodeSlab*>(reinterpret_cast<uintptr_t>(block) & ~(uintptr_t{kSlabBytes} - 1));
}

// A slab aligned to its size: twice the size is mapped and the rest given back.
NodeSlab* NewSlab(QxtParser* p) {
    if (!AllocationAllowed()) return nullptr;
    void* map = mmap(nullptr, 2 * kSlabBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (map == MAP_FAILED) return nullptr;
    const uintptr_t raw = reinterpret_cast<uintptr_t>(map);
    const uintptr_t start = (raw + kSlabBytes - 1) & ~(uintptr_t{kSlabBytes} - 1);
    if (start > raw) munmap(map, start - raw);
    if (start + kSlabBytes < raw + 2 * kSlabBytes)
        munmap(reinterpret_cast<void*>(start + kSlabBytes), raw + 2 * kSlabBytes - (start + kSlabBytes));
    // A large tree's slabs are one large page each where the system has
    // them; the first slab is not, since a small text fills little of it.
    if (p->nodeSlabs) (void)madvise(reinterpret_cast<void*>(start), kSlabBytes, MADV_HUGEPAGE);
    auto* slab = reinterpret_cast<NodeSlab*>(start);
    slab->next = static_cast<NodeSlab*>(p->nodeSlabs);
    slab->owner = p;
    slab->used = 0;
    slab->live = 0;
    p->nodeSlabs = slab;
    return slab;
}

}  // namespace

void* QxtAllocNodeBlock(QxtParser* p) {
    if (!QXT_KEEP_NODE_BLOCKS) return QxtMalloc(kQxtNodeBlockSize);
    if (void* block = p->freeNodes) {
        std::memcpy(&p->freeNodes, block, sizeof(void*));
        if (!p->freeNodes) p->freeNodesTail = nullptr;
        --p->freeNodeCount;
        ++SlabOf(block)->live;
        return block;
    }
    auto* slab = static_cast<NodeSlab*>(p->nodeSlabs);
    if (!slab || slab->used == kBlocksPerSlab) slab = NewSlab(p);
    if (!slab) return nullptr;
    void* block = reinterpret_cast<char*>(slab) + kSlabHeader + slab->used * kQxtNodeBlockSize;
    ++slab->used;
    ++slab->live;
    return block;
}

void QxtFreeNodeBlock(QxtParser* p, void* block) {
    if (!QXT_KEEP_NODE_BLOCKS) {
        QxtFree(block);
        return;
    }
    NodeSlab* slab = SlabOf(block);
    --slab->live;
    if (slab->owner && slab->owner == p) {
        void* none = nullptr;
        std::memcpy(block, &none, sizeof(void*));
        if (p->freeNodesTail)
            std::memcpy(p->freeNodesTail, &block, sizeof(void*));
        else
            p->freeNodes = block;
        p->freeNodesTail = block;
        ++p->freeNodeCount;
        return;
    }
    // Released through another parser, or none: kept by nobody.
    if (!slab->owner && slab->live == 0) munmap(slab, kSlabBytes);
}

void QxtReleaseNodeBlocks(QxtParser* p) {
    // The released blocks go with their slabs; a slab whose blocks are still
    // held by the caller stays until the last of them is released.
    p->freeNodes = p->freeNodesTail = nullptr;
    p->freeNodeCount = 0;
    auto* slab = static_cast<NodeSlab*>(p->nodeSlabs);
    while (slab) {
        NodeSlab* next = slab->next;
        slab->owner = nullptr;
        if (slab->live == 0) munmap(slab, kSlabBytes);
        slab = next;
    }
    p->nodeSlabs = nullptr;
}

// ---------------------------------------------------------------------------
// Comparison: bytes as unsigned characters. Insertion compares whole names;
// lookups compare at most QXT_LOOKUP_LENGTH characters.

static inline int CompareNames(const char* a, const char* b, size_t limit) {
    // Most comparisons are settled by the first byte. strcmp and strncmp
    // compare as unsigned char, which is the order here.
    if (a[0] != b[0]) return static_cast<unsigned char>(a[0]) < static_cast<unsigned char>(b[0]) ? -1 : 1;
    return limit == SIZE_MAX ? std::strcmp(a + 1, b + 1) : std::strncmp(a + 1, b + 1, limit - 1);
}

static const QxtDefNode* TreeFind(const QxtDefNode* node, const char* key) {
    while (node) {
        int c = CompareNames(key, node->name, QXT_LOOKUP_LENGTH);
        if (c == 0) return node;
        node = c < 0 ? node->left : node->right;
    }
    return nullptr;
}

// AVL insertion after the classic one-pass scheme: the balance factors below
// the deepest unbalanced node on the path (the critical node) are all 0, so
// only that node can go out of balance, and one single or double rotation
// there restores the tree.
int QxtTreeInsert(QxtDefNode** root, QxtDefNode* node) {
    node->balance = 0;
    node->left = node->right = nullptr;
    if (!*root) {
        *root = node;
        return 0;
    }
    // The walk remembers its turns from the critical node down, so the
    // balances below it are set without comparing the names again. An AVL
    // tree of any table that fits in memory is far less than 96 deep.
    constexpr int kMaxDepth = 96;
    signed char turns[kMaxDepth];
    int depth = 0;
    QxtDefNode* critical = *root;
    QxtDefNode* criticalParent = nullptr;
    int criticalDepth = 0;
    QxtDefNode* parent = nullptr;
    QxtDefNode* walk = *root;
    while (walk) {
        const int side = CompareNames(node->name, walk->name, SIZE_MAX);
        if (side == 0) return 1;
        if (walk->balance != 0) {
            critical = walk;
            criticalParent = parent;
            criticalDepth = depth;
        }
        if (depth < kMaxDepth) turns[depth] = side < 0 ? +1 : -1;
        ++depth;
        parent = walk;
        walk = side < 0 ? walk->left : walk->right;
    }
    (turns[depth - 1] > 0 ? parent->left : parent->right) = node;

    const int d = turns[criticalDepth];
    QxtDefNode* child = d > 0 ? critical->left : critical->right;
    int at = criticalDepth + 1;
    for (QxtDefNode* q = child; q != node; ++at) {
        q->balance = turns[at];
        q = turns[at] > 0 ? q->left : q->right;
    }

    if (critical->balance == 0) {
        critical->balance = d;
        return 0;
    }
    if (critical->balance == -d) {
        critical->balance = 0;
        return 0;
    }

    QxtDefNode* top;
    if (child->balance == d) {
        // Single rotation: right when the left side grew, left otherwise.
        if (d > 0) {
            critical->left = child->right;
            child->right = critical;
        } else {
            critical->right = child->left;
            child->left = critical;
        }
        critical->balance = child->balance = 0;
        top = child;
    } else {
        // Double rotation: the child the other way first, then the critical node.
        QxtDefNode* grand = d > 0 ? child->right : child->left;
        if (d > 0) {
            child->right = grand->left;
            grand->left = child;
            critical->left = grand->right;
            grand->right = critical;
        } else {
            child->left = grand->right;
            grand->right = child;
            critical->right = grand->left;
            grand->left = critical;
        }
        if (grand->balance == d) {
            critical->balance = -d;
            child->balance = 0;
        } else if (grand->balance == -d) {
            critical->balance = 0;
            child->balance = d;
        } else {
            critical->balance = child->balance = 0;
        }
        grand->balance = 0;
        top = grand;
    }
    if (!criticalParent)
        *root = top;
    else if (criticalParent->left == critical)
        criticalParent->left = top;
    else
        criticalParent->right = top;
    return 0;
}

void QxtFreeTree(QxtDefNode* root) {
    // Depth is logarithmic in the table size, so recursion is safe here.
    if (!root) return;
    QxtFreeTree(root->left);
    QxtFreeTree(root->right);
    if (root->ownsName) QxtFree(const_cast<char*>(root->name));
    QxtFree(root);
}

// ---------------------------------------------------------------------------
// Building at open

static void WriteTableError(FILE* diag, const char* first, const char* second) {
    std::fputs(first, diag);
    std::fputs(second, diag);
}

// Builds both trees into `*keywordTree` and `*constTree`; on a failure the
// status, the message written, and what was built left for the caller to free.
static int BuildTreesInto(FILE* diag, const QXT_KEYWORD_DEF* keywords, const QXT_CONST_DEF* constants,
                          QxtDefNode** keywordTree, QxtDefNode** constTree) {
    for (const QXT_KEYWORD_DEF* k = keywords; k && k->id != 0; ++k) {
        auto* n = static_cast<QxtDefNode*>(QxtMalloc(sizeof(QxtDefNode)));
        if (!n) {
            WriteTableError(diag,
                            "\nError: while initializing the keyword lookup tree for the QXT_KEYWORD_DEF "
                            "table.\n",
                            "(check for sufficient memory on system)\n\n");
            return QXT_ERR_MEMORY;
        }
        *n = QxtDefNode{};
        n->name = k->name ? k->name : "";
        n->id = k->id;
        n->valueType = k->valueType;
        n->flags = k->flags;
        n->argCount = k->argCount;
        n->constNames = k->constNames;
        n->requiredIds = k->requiredIds;
        n->optionalIds = k->optionalIds;
        if (QxtTreeInsert(keywordTree, n) != 0) {
            QxtFree(n);
            WriteTableError(diag, "\nError: on inserting keyword into the QXT_KEYWORD_DEF table.\n",
                            "(check for problem with the include file created by QXTcc)\n\n");
            return QXT_ERR_DUPLICATE;
        }
    }
    for (const QXT_CONST_DEF* c = constants; c && c->name; ++c) {
        auto* n = static_cast<QxtDefNode*>(QxtMalloc(sizeof(QxtDefNode)));
        if (!n) {
            WriteTableError(
                diag, "\nError: while initializing the keyword lookup tree for the QXT_CONST_DEF table.\n",
                "(check for sufficient memory on system)\n\n");
            return QXT_ERR_MEMORY;
        }
        *n = QxtDefNode{};
        n->name = c->name;
        n->id = c->value;
        if (QxtTreeInsert(constTree, n) != 0) {
            QxtFree(n);
            WriteTableError(diag, "\nError: on inserting keyword into the QXT_CONST_DEF table.\n",
                            "(check for problem with the include file created by QXTcc)\n\n");
            return QXT_ERR_DUPLICATE;
        }
    }
    return QXT_OK;
}

// ---------------------------------------------------------------------------
// Trees shared by the parsers of a thread
//
// A program opens many files with the same tables; building their trees at
// every open would cost more than parsing a small file. The tables a program
// declares with QxtShareTables get their trees built once per thread, shared
// read-only by every parser of that thread opened on them: an alias goes
// into a copy of the parser's own (CopyOnAlias). Any other tables, which may
// change or go away between two opens, get trees of the parser's own, as
// do all opens while a test limits the allocations, so that each allocation
// of a build can still fail.

struct QxtSharedTrees {
    const QXT_KEYWORD_DEF* keywords = nullptr;
    const QXT_CONST_DEF* constants = nullptr;
    QxtDefNode* keywordTree = nullptr;
    QxtDefNode* constTree = nullptr;
    // The index of QxtIndexDefinitions, made by the first parser that asks.
    bool indexed = false;
    void* index = nullptr;
    int32_t defByIdCount = 0;
    const uint64_t* allowedById = nullptr;
    int32_t allowedWords = 0;
    QxtSharedTrees* next = nullptr;
};

namespace {

struct TablePair {
    const QXT_KEYWORD_DEF* keywords;
    const QXT_CONST_DEF* constants;
};

// The declared tables, for every thread. A program declares a few pairs
// at most, before or while its threads open parsers.
std::mutex& DeclaredMutex() {
    static std::mutex m;
    return m;
}
std::vector<TablePair>& Declared() {
    static std::vector<TablePair> pairs;
    return pairs;
}

bool IsDeclared(const QXT_KEYWORD_DEF* keywords, const QXT_CONST_DEF* constants) {
    std::lock_guard<std::mutex> lock(DeclaredMutex());
    for (const TablePair& t : Declared())
        if (t.keywords == keywords && t.constants == constants) return true;
    return false;
}

// The trees this thread has built; freed when it ends. No parser is open
// then, as a parser belongs to one thread and is closed before it ends.
class SharedTreeList {
public:
    ~SharedTreeList() {
        while (QxtSharedTrees* t = first_) {
            first_ = t->next;
            QxtFreeTree(t->keywordTree);
            QxtFreeTree(t->constTree);
            QxtFree(t->index);
            delete t;
        }
    }
    QxtSharedTrees* Find(const QXT_KEYWORD_DEF* keywords, const QXT_CONST_DEF* constants) const {
        for (QxtSharedTrees* t = first_; t; t = t->next)
            if (t->keywords == keywords && t->constants == constants) return t;
        return nullptr;
    }
    void Add(QxtSharedTrees* t) {
        t->next = first_;
        first_ = t;
    }

private:
    QxtSharedTrees* first_ = nullptr;
};

thread_local SharedTreeList sSharedTrees;

// The shared trees of declared tables, built at the first open; null with
// QXT_OK in `status` for tables that are not declared.
QxtSharedTrees* SharedTreesFor(FILE* diag, const QXT_KEYWORD_DEF* keywords, const QXT_CONST_DEF* constants,
                               int* status) {
    *status = QXT_OK;
    if (QxtSharedTrees* t = sSharedTrees.Find(keywords, constants)) return t;
    if (!IsDeclared(keywords, constants)) return nullptr;
    auto* t = new (std::nothrow) QxtSharedTrees;
    if (!t) return nullptr;  // the parser builds trees of its own
    t->keywords = keywords;
    t->constants = constants;
    *status = BuildTreesInto(diag, keywords, constants, &t->keywordTree, &t->constTree);
    if (*status != QXT_OK) {
        QxtFreeTree(t->keywordTree);
        QxtFreeTree(t->constTree);
        delete t;
        return nullptr;
    }
    sSharedTrees.Add(t);
    return t;
}

// A copy of a tree, node for node in the same shape.
QxtDefNode* CopyTree(const QxtDefNode* node, bool* failed) {
    if (!node || *failed) return nullptr;
    auto* copy = static_cast<QxtDefNode*>(QxtMalloc(sizeof(QxtDefNode)));
    if (!copy) {
        *failed = true;
        return nullptr;
    }
    *copy = *node;
    copy->left = copy->right = nullptr;
    copy->left = CopyTree(node->left, failed);
    copy->right = CopyTree(node->right, failed);
    return copy;
}

}  // namespace

void QxtShareTables(const QXT_KEYWORD_DEF* keywords, const QXT_CONST_DEF* constants) {
    if (IsDeclared(keywords, constants)) return;
    std::lock_guard<std::mutex> lock(DeclaredMutex());
    Declared().push_back({keywords, constants});
}

int QxtBuildTrees(QxtParser* p, const QXT_KEYWORD_DEF* keywords, const QXT_CONST_DEF* constants) {
    if (sAllocationsLeft >= 0)
        return BuildTreesInto(p->diag, keywords, constants, &p->keywordTree, &p->constTree);
    int status = QXT_OK;
    QxtSharedTrees* shared = SharedTreesFor(p->diag, keywords, constants, &status);
    if (!shared && status == QXT_OK)
        return BuildTreesInto(p->diag, keywords, constants, &p->keywordTree, &p->constTree);
    if (!shared) return status;
    p->sharedTrees = shared;
    p->keywordTree = shared->keywordTree;
    p->constTree = shared->constTree;
    return QXT_OK;
}

// The keyword tree of the parser's own, made from the shared one before an
// alias goes in; false when there is no memory for it.
static bool CopyOnAlias(QxtParser* p) {
    const QxtSharedTrees* shared = p->sharedTrees;
    if (!shared || p->keywordTree != shared->keywordTree) return true;
    bool failed = false;
    QxtDefNode* copy = CopyTree(shared->keywordTree, &failed);
    if (failed) {
        QxtFreeTree(copy);
        return false;
    }
    p->keywordTree = copy;
    return true;
}

void QxtReleaseTrees(QxtParser* p) {
    QxtSharedTrees* shared = p->sharedTrees;
    if (!shared || p->defById != static_cast<const void*>(shared->index)) QxtFree(p->defById);
    p->defById = nullptr;
    p->defByIdCount = 0;
    p->allowedById = nullptr;
    p->allowedWords = 0;
    if (!shared || p->keywordTree != shared->keywordTree) QxtFreeTree(p->keywordTree);
    if (!shared) QxtFreeTree(p->constTree);
    p->keywordTree = p->constTree = nullptr;
    p->sharedTrees = nullptr;
}

// ---------------------------------------------------------------------------
// Lookups

QxtDefNode* QxtFindKeyword(QxtParser* p, const char* text, int32_t* level) {
    if (!text || text[0] != '.') return nullptr;
    int32_t dots = 0;
    while (text[dots] == '.') ++dots;
    if (text[dots] == 0) return nullptr;
    auto* def = const_cast<QxtDefNode*>(TreeFind(p->keywordTree, text + dots));
    if (!def) return nullptr;
    def->level = dots;
    if (level) *level = dots;
    return def;
}

int QxtFindConst(QxtParser* p, const char* name, int32_t* value) {
    const QxtDefNode* def = name ? TreeFind(p->constTree, name) : nullptr;
    if (value) *value = def ? def->id : 0;
    return def ? 1 : 0;
}

bool QxtConstAllowed(const QxtDefNode* def, const char* name) {
    for (const char* const* c = def->constNames; c && *c; ++c)
        if (CompareNames(name, *c, QXT_LOOKUP_LENGTH) == 0) return true;
    return false;
}

static void IndexTree(const QxtDefNode* node, const QxtDefNode** index, int32_t maxId) {
    for (; node; node = node->right) {
        IndexTree(node->left, index, maxId);
        if (!node->ownsName && node->id > 0 && node->id <= maxId) index[node->id] = node;
    }
}

// False when there was no memory for the index.
static bool BuildIndex(QxtParser* p) {
    int32_t maxId = 0;
    for (const QXT_KEYWORD_DEF* k = p->keywordTable; k && k->id != 0; ++k)
        if (k->id > maxId) maxId = k->id;
    // Generated tables number their keywords 1 to n; other ids use the trees.
    if (maxId <= 0 || maxId > 65535) return true;
    // One block: the index, then for up to 1024 ids a bit per (id, child id)
    // telling whether the id's definition allows the child.
    const size_t ids = static_cast<size_t>(maxId) + 1;
    const size_t words = maxId <= 1024 ? (ids + 63) / 64 : 0;
    const size_t indexBytes = (ids * sizeof(QxtDefNode*) + 7) / 8 * 8;
    void* block = QxtMalloc(indexBytes + ids * words * sizeof(uint64_t));
    if (!block) return false;  // lookups by name serve as well, only slower
    std::memset(block, 0, indexBytes + ids * words * sizeof(uint64_t));
    auto* index = static_cast<const QxtDefNode**>(block);
    IndexTree(p->keywordTree, index, maxId);
    p->defById = index;
    p->defByIdCount = maxId + 1;
    if (words == 0) return true;
    auto* allowed = reinterpret_cast<uint64_t*>(static_cast<char*>(block) + indexBytes);
    for (size_t id = 1; id < ids; ++id) {
        const QxtDefNode* def = index[id];
        if (!def) continue;
        for (const int32_t* list : {def->requiredIds, def->optionalIds}) {
            for (const int32_t* c = list; c && *c; ++c)
                if (*c > 0 && *c <= maxId)
                    allowed[id * words + static_cast<size_t>(*c) / 64] |= uint64_t{1} << (*c % 64);
        }
    }
    p->allowedById = allowed;
    p->allowedWords = static_cast<int32_t>(words);
    return true;
}

void QxtIndexDefinitions(QxtParser* p) {
    QxtSharedTrees* shared = p->sharedTrees;
    if (shared && shared->indexed) {
        p->defById = static_cast<const QxtDefNode**>(shared->index);
        p->defByIdCount = shared->defByIdCount;
        p->allowedById = shared->allowedById;
        p->allowedWords = shared->allowedWords;
        return;
    }
    if (!BuildIndex(p) || !shared) return;
    // Made from the shared tree before any alias: the index serves every
    // parser of these tables.
    shared->indexed = true;
    shared->index = const_cast<QxtDefNode**>(p->defById);
    shared->defByIdCount = p->defByIdCount;
    shared->allowedById = p->allowedById;
    shared->allowedWords = p->allowedWords;
}

const QxtDefNode* QxtNodeDefinitionSlow(QxtParser* p, const QxtNode* node) {
    const QxtDefNode* def = QxtFindKeyword(p, node->name, nullptr);
    if (def && def->id == node->id) return def;
    // An alias shares its target's definition, so the table record of the id
    // describes the node as well; find its tree node by the record's name.
    for (const QXT_KEYWORD_DEF* k = p->keywordTable; k && k->id != 0; ++k) {
        if (k->id == node->id && k->name) {
            const QxtDefNode* byId = TreeFind(p->keywordTree, k->name);
            if (byId) return byId;
        }
    }
    return def;
}

// ---------------------------------------------------------------------------
// Aliases

static void UpperCase(char* s) {
    for (; *s; ++s)
        if (*s >= 'a' && *s <= 'z') *s = static_cast<char>(*s - 'a' + 'A');
}

static void ReportAliasError(QxtParser* p, QxtNode* node, const char* first, const char* text) {
    ++p->errorCount;
    std::fprintf(p->diag, first, text);
    std::fprintf(p->diag, "   in keyword <%s> above line # %d\n", node->name, p->line);
    std::fputs("   The following keyword construct skipped due to errors\n", p->diag);
    QxtDumpAlone(p, node);
    std::fputs("\n", p->diag);
}

int QxtApplyAlias(QxtParser* p, QxtNode* node) {
    // Only a construct of two strings can name an alias; any other shape
    // would have values that are not texts.
    if (!node || node->count != 2 || node->valueType != QXT_TYPE_STRING || !node->values) return 1;
    char** texts = static_cast<char**>(node->values);
    if (!texts[0] || !texts[1]) return 1;
    UpperCase(texts[0]);
    UpperCase(texts[1]);

    const QxtDefNode* target = QxtFindKeyword(p, texts[1], nullptr);
    if (!target) {
        ReportAliasError(p, node, "Error: Attempted alias to non-existent keyword <%s>\n", texts[1]);
        return 1;
    }
    if (QxtFindKeyword(p, texts[0], nullptr)) {
        ReportAliasError(p, node, "Error: Attempted to alias an existing keyword <%s>\n", texts[0]);
        return 1;
    }

    const char* bare = texts[0];
    while (*bare == '.') ++bare;
    // An empty name could never be looked up (dots alone find nothing).
    if (*bare == 0) return 1;
    // Lookups compare at most 32 characters, so cutting a longer name to 63
    // never changes what the alias matches.
    size_t length = std::strlen(bare);
    if (length > QXT_ALIAS_NAME_LENGTH) length = QXT_ALIAS_NAME_LENGTH;

    auto* alias = static_cast<QxtDefNode*>(QxtMalloc(sizeof(QxtDefNode)));
    char* name = static_cast<char*>(QxtMalloc(length + 1));
    if (!alias || !name || !CopyOnAlias(p)) {
        QxtFree(alias);
        QxtFree(name);
        return 1;
    }
    std::memcpy(name, bare, length);
    name[length] = 0;
    *alias = *target;
    alias->name = name;
    alias->ownsName = true;
    alias->level = 0;
    int result = QxtTreeInsert(&p->keywordTree, alias);
    // A word that found nothing may name the alias now.
    p->tokenLooked = false;
    if (p->lookupMemo) std::memset(p->lookupMemo, 0, sizeof(QxtLookupMemo));
    if (result != 0) {
        QxtFree(name);
        QxtFree(alias);
    }
    return result;
}
