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
        munmap(p->ownText, p->textMapped);
    else
        QxtFree(p->ownText);
    p->ownText = nullptr;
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
    madvise(p->ownText + from, upTo - from, MADV_DONTNEED);
    p->textReleased = p->text + upTo;
}

// ---------------------------------------------------------------------------
// Construct blocks

#if defined(__SANITIZE_ADDRESS__)
#define QXT_POISON_BLOCKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QXT_POISON_BLOCKS 1
#endif
#endif
#ifndef QXT_POISON_BLOCKS
#define QXT_POISON_BLOCKS 0
#endif

// A sanitizer build marks every block it has released as poisoned, and
// carves no slab twice, so that it sees every use after release.
#if QXT_POISON_BLOCKS
#include <sanitizer/asan_interface.h>
static void Poison(const void* at, size_t bytes) {
    ASAN_POISON_MEMORY_REGION(at, bytes);
}
static void Unpoison(const void* at, size_t bytes) {
    ASAN_UNPOISON_MEMORY_REGION(at, bytes);
}
static bool IsPoisoned(const void* at) {
    return __asan_address_is_poisoned(at) != 0;
}
static constexpr bool kReuseSlabs = false;
#else
static void Poison(const void*, size_t) {}
static void Unpoison(const void*, size_t) {}
static bool IsPoisoned(const void*) {
    return false;
}
static constexpr bool kReuseSlabs = true;
#endif

// Blocks are carved one after another from slabs of kSlabBytes, each aligned
// to its size so that a block finds its slab by its address: no heap header
// per block, and the blocks of a construct lie side by side in the order
// they were made. A slab counts the blocks handed out of it that are not
// released yet; once its parser is closed it goes with the last of them,
// back to the system or to the few the thread keeps for its next parser, so
// constructs may outlive their parser.
//
// A top-level construct is one run of blocks: a header block, then its node,
// then every block made until the construct is complete, which may run on
// into further slabs. The header records where the run ends, so releasing
// the construct gives the run back slab by slab without visiting its nodes.
// A part of a construct released on its own (a duplicate, a construct that
// is not allowed) keeps its blocks until the whole construct goes. A slab
// whose blocks are all released is used again: the one being carved from
// starts over at its beginning, the others wait for the next construct.
namespace {

struct NodeSlab {
    NodeSlab* next;          // every slab of the parser, newest first
    const QxtParser* owner;  // null once the parser is closed
    size_t used;             // blocks carved so far
    size_t live;             // blocks handed out and not released
    NodeSlab* following;     // the slab carving went on into when this one was full
    NodeSlab* nextFree;      // among the owner's empty slabs
};

constexpr size_t kSlabBytes = size_t{1} << 21;
constexpr size_t kSlabHeader = 64;
constexpr size_t kBlocksPerSlab = (kSlabBytes - kSlabHeader) / kQxtNodeBlockSize;
static_assert(sizeof(NodeSlab) <= kSlabHeader && kQxtNodeBlockSize % alignof(QxtNode) == 0);

// The block in front of a construct's node. A node's name always starts
// with a dot, so a tag whose first byte is 0 is never a node.
struct ConstructHeader {
    uint64_t tag;
    QxtNode* node;      // the construct's node: the block right after this one
    NodeSlab* endSlab;  // where the construct's run of blocks ends
    size_t endUsed;     // that slab's carved count at the end; null slab: still open
    bool outOfLine;     // some value array or text of the construct is on the heap
};
static_assert(sizeof(ConstructHeader) <= kQxtNodeBlockSize);
constexpr uint64_t kConstructTag = 0x54534E4F43545100ull;  // "\0QTCONST", little-endian

NodeSlab* SlabOf(const void* block) {
    return reinterpret_cast<NodeSlab*>(reinterpret_cast<uintptr_t>(block) & ~(uintptr_t{kSlabBytes} - 1));
}

size_t IndexOf(const NodeSlab* slab, const void* block) {
    return static_cast<size_t>(reinterpret_cast<const char*>(block) - reinterpret_cast<const char*>(slab) -
                               kSlabHeader) /
           kQxtNodeBlockSize;
}

char* BlockAt(NodeSlab* slab, size_t index) {
    return reinterpret_cast<char*>(slab) + kSlabHeader + index * kQxtNodeBlockSize;
}

void Unmap(NodeSlab* slab) {
    // Only carved blocks were ever marked (a marking slab is carved once).
    Unpoison(BlockAt(slab, 0), slab->used * kQxtNodeBlockSize);
    munmap(slab, kSlabBytes);
}

// A few emptied slabs are kept per thread for the next parser, so that
// parsing many small texts one after another maps no memory and takes no
// page faults. The bound keeps what a thread holds after its parsers are
// closed to a few slabs, whatever the size of the texts it parsed.
constexpr int kCachedSlabsMax = 4;

struct SlabCache {
    NodeSlab* first = nullptr;
    int count = 0;
    ~SlabCache();
};

thread_local SlabCache tSlabCache;

SlabCache::~SlabCache() {
    while (first) {
        NodeSlab* slab = first;
        first = slab->nextFree;
        Unmap(slab);
    }
    count = 0;
}

// A slab whose blocks are all released and whose parser has let it go: kept
// for the thread's next parser while there is room, else given back.
void Retire(NodeSlab* slab) {
    SlabCache& cache = tSlabCache;
    if (!kReuseSlabs || cache.count >= kCachedSlabsMax) {
        Unmap(slab);
        return;
    }
    slab->nextFree = cache.first;
    cache.first = slab;
    ++cache.count;
}

// A slab taken into the parser's list, empty.
NodeSlab* StartSlab(QxtParser* p, NodeSlab* slab) {
    slab->next = static_cast<NodeSlab*>(p->nodeSlabs);
    slab->owner = p;
    slab->used = 0;
    slab->live = 0;
    slab->following = nullptr;
    slab->nextFree = nullptr;
    p->nodeSlabs = slab;
    return slab;
}

// A slab aligned to its size: one the thread kept, or a new mapping of twice
// the size with the rest given back.
NodeSlab* NewSlab(QxtParser* p) {
    if (!AllocationAllowed()) return nullptr;
    SlabCache& cache = tSlabCache;
    if (NodeSlab* kept = cache.first) {
        cache.first = kept->nextFree;
        --cache.count;
        return StartSlab(p, kept);
    }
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
    return StartSlab(p, reinterpret_cast<NodeSlab*>(start));
}

// Room for `blocks` more blocks side by side: the slab being carved from, or
// the next one (an empty one of the parser's first).
NodeSlab* SlabWithRoom(QxtParser* p, size_t blocks) {
    auto* slab = static_cast<NodeSlab*>(p->currentSlab);
    if (slab && slab->used + blocks <= kBlocksPerSlab) return slab;
    NodeSlab* next = static_cast<NodeSlab*>(p->freeSlabs);
    if (next) {
        p->freeSlabs = next->nextFree;
        next->nextFree = nullptr;
        next->used = 0;
        next->following = nullptr;
    } else {
        next = NewSlab(p);
        if (!next) return nullptr;
    }
    if (slab) slab->following = next;
    p->currentSlab = next;
    return next;
}

// The `count` blocks of the slab from `from` on are released.
void ReleaseBlocks(const QxtParser* p, NodeSlab* slab, size_t from, size_t count) {
    Poison(BlockAt(slab, from), count * kQxtNodeBlockSize);
    slab->live -= count;
    if (slab->live != 0) return;
    if (!slab->owner) {
        Retire(slab);
        return;
    }
    // Released through another parser, or none: its owner keeps it until
    // it is closed.
    if (slab->owner != p || !kReuseSlabs) return;
    auto* owner = const_cast<QxtParser*>(p);
    if (slab == owner->currentSlab) {
        slab->used = 0;
        slab->following = nullptr;
        return;
    }
    slab->nextFree = static_cast<NodeSlab*>(owner->freeSlabs);
    owner->freeSlabs = slab;
}

ConstructHeader* HeaderOf(const QxtNode* node) {
    const NodeSlab* slab = SlabOf(node);
    if (IndexOf(slab, node) == 0) return nullptr;  // a construct's header shares its node's slab
    auto* header = reinterpret_cast<ConstructHeader*>(const_cast<char*>(reinterpret_cast<const char*>(node)) -
                                                      kQxtNodeBlockSize);
    // A released block before the node is no header of a construct.
    if (IsPoisoned(header)) return nullptr;
    return header->tag == kConstructTag && header->node == node ? header : nullptr;
}

}  // namespace

int qm::QxtKeptSlabCount() {
    return tSlabCache.count;
}

QxtNode* QxtAllocNode(QxtParser* p) {
    const bool opens = !p->openConstruct;
    NodeSlab* slab = SlabWithRoom(p, opens ? 2 : 1);
    if (!slab) return nullptr;
    char* block = BlockAt(slab, slab->used);
    Unpoison(block, (opens ? 2 : 1) * kQxtNodeBlockSize);
    if (opens) {
        auto* header = reinterpret_cast<ConstructHeader*>(block);
        block += kQxtNodeBlockSize;
        header->tag = kConstructTag;
        header->node = reinterpret_cast<QxtNode*>(block);
        header->endSlab = nullptr;
        header->endUsed = 0;
        header->outOfLine = false;
        p->openConstruct = header;
        ++slab->used;
        ++slab->live;
    }
    ++slab->used;
    ++slab->live;
    return reinterpret_cast<QxtNode*>(block);
}

void QxtEndConstruct(QxtParser* p) {
    auto* header = static_cast<ConstructHeader*>(p->openConstruct);
    if (!header) return;
    auto* slab = static_cast<NodeSlab*>(p->currentSlab);
    header->endSlab = slab;
    header->endUsed = slab->used;
    p->openConstruct = nullptr;
}

void QxtNoteOutOfLine(QxtParser* p) {
    if (auto* header = static_cast<ConstructHeader*>(p->openConstruct)) header->outOfLine = true;
}

int QxtConstructOf(const QxtNode* node) {
    const ConstructHeader* header = HeaderOf(node);
    if (!header || !header->endSlab) return 0;
    return header->outOfLine ? 2 : 1;
}

void QxtReleaseConstruct(QxtParser* p, QxtNode* node) {
    ConstructHeader* header = HeaderOf(node);
    NodeSlab* const endSlab = header->endSlab;
    const size_t endUsed = header->endUsed;
    header->tag = 0;  // a second release finds no construct here
    NodeSlab* slab = SlabOf(header);
    size_t from = IndexOf(slab, header);
    for (;;) {
        const bool last = slab == endSlab;
        NodeSlab* following = slab->following;
        ReleaseBlocks(p, slab, from, (last ? endUsed : slab->used) - from);
        if (last) return;
        slab = following;
        from = 0;
    }
}

void QxtFreeNodeBlock(QxtParser*, void* block) {
    // The block goes back with its construct; until then it is only marked.
    Poison(block, kQxtNodeBlockSize);
}

void QxtReleaseNodeBlocks(QxtParser* p) {
    // The released blocks go with their slabs; a slab whose blocks are still
    // held by the caller stays until the last of them is released.
    p->openConstruct = nullptr;
    p->currentSlab = nullptr;
    p->freeSlabs = nullptr;
    auto* slab = static_cast<NodeSlab*>(p->nodeSlabs);
    while (slab) {
        NodeSlab* next = slab->next;
        slab->owner = nullptr;
        if (slab->live == 0) Retire(slab);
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
