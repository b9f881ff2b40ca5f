/*
 * Provides the ring queues, linked list, per-thread error pool and pthread wrappers that the audio
 * code builds on. Both ring types forward to one set of templates, where a stored count tells a
 * full ring from an empty one. The error pool keeps one entry per thread under a single mutex:
 * setters write the caller's entry and mark it pending, getters hand the error out once and clear
 * the mark. A thread record gets its ID and result from the new thread and is freed by the join.
 */
#include "Vex_MixerSupport.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <sched.h>

// ---------------------------------------------------------------------------
// Ring queues: one template body, two C-style interfaces.

namespace {

// Builds an empty ring: calloc zeroes the count and both indexes. A capacity of 0 is refused
// because the wrap-around steps and the modulo in QueueAt need at least one slot.
template <typename Q, typename T>
Q* QueueCreate(uint32_t maxSize)
{
    if (maxSize == 0) {
        return nullptr;
    }
    Q* q = (Q*)calloc(1, sizeof(Q));
    if (!q) {
        return nullptr;
    }
    q->internalQueue = (T*)calloc(maxSize, sizeof(T));
    if (!q->internalQueue) {
        free(q);
        return nullptr;
    }
    q->maxSize = maxSize;
    return q;
}

template <typename Q>
void QueueFree(Q* q)
{
    if (q) {
        free(q->internalQueue);
        free(q);
    }
}

// Refuses a full queue instead of overwriting its oldest element. The value goes into the free
// slot at tailIndex, then the index moves on and wraps: with maxSize 4, a push at tailIndex 3
// leaves tailIndex 0.
template <typename Q, typename T>
bool QueuePushBack(Q* q, T value)
{
    if (!q || q->currentSize >= q->maxSize) {
        return false;
    }
    q->internalQueue[q->tailIndex] = value;
    q->tailIndex = (q->tailIndex + 1 == q->maxSize) ? 0 : q->tailIndex + 1;
    ++q->currentSize;
    return true;
}

// headIndex names the occupied front slot, so it must step back before the write; writing first
// would overwrite the current front. With maxSize 4 and headIndex 0, the value lands in slot 3.
template <typename Q, typename T>
bool QueuePushFront(Q* q, T value)
{
    if (!q || q->currentSize >= q->maxSize) {
        return false;
    }
    q->headIndex = (q->headIndex == 0) ? q->maxSize - 1 : q->headIndex - 1;
    q->internalQueue[q->headIndex] = value;
    ++q->currentSize;
    return true;
}

// Drops the front element without returning it, so a caller that needs the value reads it first.
template <typename Q>
bool QueuePopFront(Q* q)
{
    if (!q || q->currentSize == 0) {
        return false;
    }
    q->headIndex = (q->headIndex + 1 == q->maxSize) ? 0 : q->headIndex + 1;
    --q->currentSize;
    return true;
}

template <typename Q>
bool QueuePopBack(Q* q)
{
    if (!q || q->currentSize == 0) {
        return false;
    }
    q->tailIndex = (q->tailIndex == 0) ? q->maxSize - 1 : q->tailIndex - 1;
    --q->currentSize;
    return true;
}

// Counts i from the front, not from slot 0: with maxSize 4 and headIndex 3, i = 2 reads slot (3 +
// 2) % 4 = 1. Out of range gives 0 or null, which looks like a stored 0 or null, so check the size
// where the difference matters.
template <typename Q, typename T>
T QueueAt(const Q* q, uint32_t i)
{
    if (!q || i >= q->currentSize) {
        return T();
    }
    return q->internalQueue[(q->headIndex + i) % q->maxSize];
}

// The last element sits just before tailIndex; when tailIndex has wrapped to 0, that is slot
// maxSize - 1.
template <typename Q, typename T>
T QueueBack(const Q* q)
{
    if (!q || q->currentSize == 0) {
        return T();
    }
    return q->internalQueue[(q->tailIndex == 0) ? q->maxSize - 1 : q->tailIndex - 1];
}

// Keeps the storage and capacity for reuse. Stored pointers are forgotten, not freed.
template <typename Q>
void QueueClear(Q* q)
{
    if (q) {
        q->currentSize = q->headIndex = q->tailIndex = 0;
    }
}

} // namespace

CircularQueueUnsignedInt* CircularQueueUnsignedInt_CreateQueue(uint32_t maxSize)
{
    return QueueCreate<CircularQueueUnsignedInt, uint32_t>(maxSize);
}
void CircularQueueUnsignedInt_FreeQueue(CircularQueueUnsignedInt* q) { QueueFree(q); }
bool CircularQueueUnsignedInt_PushBack(CircularQueueUnsignedInt* q, uint32_t value)
{
    if (!QueuePushBack(q, value)) {
        printf("failed to pushBack: %d\n", (int)value);
        return false;
    }
    return true;
}
bool CircularQueueUnsignedInt_PushFront(CircularQueueUnsignedInt* q, uint32_t value) { return QueuePushFront(q, value); }
bool CircularQueueUnsignedInt_PopFront(CircularQueueUnsignedInt* q) { return QueuePopFront(q); }
bool CircularQueueUnsignedInt_PopBack(CircularQueueUnsignedInt* q) { return QueuePopBack(q); }
uint32_t CircularQueueUnsignedInt_Front(const CircularQueueUnsignedInt* q)
{
    return QueueAt<CircularQueueUnsignedInt, uint32_t>(q, 0);
}
uint32_t CircularQueueUnsignedInt_Back(const CircularQueueUnsignedInt* q)
{
    return QueueBack<CircularQueueUnsignedInt, uint32_t>(q);
}
uint32_t CircularQueueUnsignedInt_ValueAtIndex(const CircularQueueUnsignedInt* q, uint32_t i)
{
    return QueueAt<CircularQueueUnsignedInt, uint32_t>(q, i);
}
uint32_t CircularQueueUnsignedInt_Size(const CircularQueueUnsignedInt* q) { return q ? q->currentSize : 0; }
uint32_t CircularQueueUnsignedInt_MaxSize(const CircularQueueUnsignedInt* q) { return q ? q->maxSize : 0; }
void CircularQueueUnsignedInt_Clear(CircularQueueUnsignedInt* q) { QueueClear(q); }
void CircularQueueUnsignedInt_Print(const CircularQueueUnsignedInt* q)
{
    fprintf(stderr, "Queue: ");
    for (uint32_t i = 0; q && i < q->currentSize; ++i) {
        fprintf(stderr, "%d ", (int)CircularQueueUnsignedInt_ValueAtIndex(q, i));
    }
    fprintf(stderr, "\n");
}

CircularQueueVoid* CircularQueueVoid_CreateQueue(uint32_t maxSize)
{
    return QueueCreate<CircularQueueVoid, void*>(maxSize);
}
void CircularQueueVoid_FreeQueue(CircularQueueVoid* q) { QueueFree(q); }
bool CircularQueueVoid_PushBack(CircularQueueVoid* q, void* value) { return QueuePushBack(q, value); }
bool CircularQueueVoid_PushFront(CircularQueueVoid* q, void* value) { return QueuePushFront(q, value); }
bool CircularQueueVoid_PopFront(CircularQueueVoid* q) { return QueuePopFront(q); }
bool CircularQueueVoid_PopBack(CircularQueueVoid* q) { return QueuePopBack(q); }
void* CircularQueueVoid_Front(const CircularQueueVoid* q) { return QueueAt<CircularQueueVoid, void*>(q, 0); }
void* CircularQueueVoid_Back(const CircularQueueVoid* q) { return QueueBack<CircularQueueVoid, void*>(q); }
void* CircularQueueVoid_ValueAtIndex(const CircularQueueVoid* q, uint32_t i)
{
    return QueueAt<CircularQueueVoid, void*>(q, i);
}
uint32_t CircularQueueVoid_Size(const CircularQueueVoid* q) { return q ? q->currentSize : 0; }
uint32_t CircularQueueVoid_MaxSize(const CircularQueueVoid* q) { return q ? q->maxSize : 0; }
void CircularQueueVoid_Clear(CircularQueueVoid* q) { QueueClear(q); }
void CircularQueueVoid_Print(const CircularQueueVoid* q)
{
    fprintf(stderr, "Queue: ");
    for (uint32_t i = 0; q && i < q->currentSize; ++i) {
        fprintf(stderr, "%x ", (unsigned)(uintptr_t)CircularQueueVoid_ValueAtIndex(q, i));
    }
    fprintf(stderr, "\n");
}

// ---------------------------------------------------------------------------
// Linked list

LinkedList* LinkedList_Create()
{
    return (LinkedList*)calloc(1, sizeof(LinkedList));
}

// Frees the nodes but not what dataPtr refers to, and leaves the list usable.
void LinkedList_Clear(LinkedList* list)
{
    if (!list) {
        return;
    }
    LinkedListNode* node = list->headPtr;
    while (node) {
        LinkedListNode* next = node->nextNode;
        free(node);
        node = next;
    }
    list->headPtr = list->tailPtr = nullptr;
    list->currentSize = 0;
}

void LinkedList_Free(LinkedList* list)
{
    LinkedList_Clear(list);
    free(list);
}

// calloc leaves previousNode null, which marks the node as the head; in an empty list the same
// node also becomes the tail.
bool LinkedList_PushFront(LinkedList* list, void* data)
{
    if (!list) {
        return false;
    }
    LinkedListNode* node = (LinkedListNode*)calloc(1, sizeof(LinkedListNode));
    if (!node) {
        return false;
    }
    node->dataPtr = data;
    node->nextNode = list->headPtr;
    if (list->headPtr) {
        list->headPtr->previousNode = node;
    } else {
        list->tailPtr = node;
    }
    list->headPtr = node;
    ++list->currentSize;
    return true;
}

bool LinkedList_PushBack(LinkedList* list, void* data)
{
    if (!list) {
        return false;
    }
    LinkedListNode* node = (LinkedListNode*)calloc(1, sizeof(LinkedListNode));
    if (!node) {
        return false;
    }
    node->dataPtr = data;
    node->previousNode = list->tailPtr;
    if (list->tailPtr) {
        list->tailPtr->nextNode = node;
    } else {
        list->headPtr = node;
    }
    list->tailPtr = node;
    ++list->currentSize;
    return true;
}

// Unlinks in constant time, without a search: node must belong to this list, which is not checked.
// A missing neighbour means that node is an end, so headPtr or tailPtr moves instead of a link.
bool LinkedList_Remove(LinkedList* list, LinkedListNode* node)
{
    if (!list || !node || list->currentSize == 0) {
        return false;
    }
    if (list->currentSize == 1) {
        LinkedList_Clear(list);
        return true;
    }
    if (node->previousNode) {
        node->previousNode->nextNode = node->nextNode;
    } else {
        list->headPtr = node->nextNode;
    }
    if (node->nextNode) {
        node->nextNode->previousNode = node->previousNode;
    } else {
        list->tailPtr = node->previousNode;
    }
    free(node);
    --list->currentSize;
    return true;
}

// Saves the pointer before Remove frees the node holding it. Null means an empty list or a stored
// null.
void* LinkedList_PopFront(LinkedList* list)
{
    if (!list || !list->headPtr) {
        return nullptr;
    }
    void* data = list->headPtr->dataPtr;
    LinkedList_Remove(list, list->headPtr);
    return data;
}

void* LinkedList_PopBack(LinkedList* list)
{
    if (!list || !list->tailPtr) {
        return nullptr;
    }
    void* data = list->tailPtr->dataPtr;
    LinkedList_Remove(list, list->tailPtr);
    return data;
}

void* LinkedList_Front(const LinkedList* list)
{
    return (list && list->headPtr) ? list->headPtr->dataPtr : nullptr;
}

void* LinkedList_Back(const LinkedList* list)
{
    return (list && list->tailPtr) ? list->tailPtr->dataPtr : nullptr;
}

size_t LinkedList_Size(const LinkedList* list)
{
    return list ? list->currentSize : 0;
}

void* LinkedListNode_GetData(const LinkedListNode* node)
{
    return node ? node->dataPtr : nullptr;
}

// The search includes start itself, so to find a further match pass the nextNode of the last hit.
// Stop when that is null, because a null start begins again at the head.
LinkedListNode* LinkedList_Find(const LinkedList* list, const void* data, LinkedListNode* start)
{
    if (!list) {
        return nullptr;
    }
    for (LinkedListNode* node = start ? start : list->headPtr; node; node = node->nextNode) {
        if (node->dataPtr == data) {
            return node;
        }
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// Error pool. Every entry field is read and written under the pool's mutex;
// a message handed out points into the calling thread's own entry, which only
// that thread changes.

namespace {

// One thread's error. Entries belong to the pool's list and live until their thread deletes them
// or the pool is freed, even after the thread has ended.
struct TErrorEntry {
    pthread_t owner;
    bool pending;
    int errorNumber;
    char* message;
    // Allocated bytes of message, terminator included; 0 while message is null.
    size_t capacity;
    TErrorEntry* next;
};

} // namespace

struct TErrorPool {
    pthread_mutex_t mutex;
    TErrorEntry* entries;  // newest first
    // Borrowed pointer into entries, from which the synchronised getters answer; null until
    // something is recorded and after its entry is deleted.
    TErrorEntry* lastWritten;
};

void TError_GetLinkedVersion(TErrorVersion* version)
{
    if (version) {
        version->major = 0;
        version->minor = 1;
        version->patch = 0;
    }
}

TErrorPool* TError_CreateErrorPool()
{
    TErrorPool* pool = (TErrorPool*)calloc(1, sizeof(TErrorPool));
    if (!pool) {
        return nullptr;
    }
    if (pthread_mutex_init(&pool->mutex, nullptr) != 0) {
        free(pool);
        return nullptr;
    }
    return pool;
}

// Takes no lock, so no other thread may still be using the pool. Messages handed out by the
// getters die with it.
void TError_FreeErrorPool(TErrorPool* pool)
{
    if (!pool) {
        return;
    }
    TErrorEntry* e = pool->entries;
    while (e) {
        TErrorEntry* next = e->next;
        free(e->message);
        free(e);
        e = next;
    }
    pthread_mutex_destroy(&pool->mutex);
    free(pool);
}

namespace {

// Under the pool's mutex.
TErrorEntry* FindEntry(TErrorPool* pool)
{
    const pthread_t self = pthread_self();
    for (TErrorEntry* e = pool->entries; e; e = e->next) {
        if (pthread_equal(e->owner, self)) {
            return e;
        }
    }
    return nullptr;
}

// Under the pool's mutex: the calling thread's entry, made when missing.
TErrorEntry* FindOrCreateEntry(TErrorPool* pool)
{
    TErrorEntry* e = FindEntry(pool);
    if (!e) {
        e = (TErrorEntry*)calloc(1, sizeof(TErrorEntry));
        if (!e) {
            return nullptr;
        }
        e->owner = pthread_self();
        e->next = pool->entries;
        pool->entries = e;
    }
    return e;
}

// Under the pool's mutex: copies text into the entry's buffer (null clears it).
void StoreMessage(TErrorEntry* e, const char* text)
{
    if (!text) {
        free(e->message);
        e->message = nullptr;
        e->capacity = 0;
        return;
    }
    const size_t n = strlen(text) + 1;
    // Reallocates just when the text does not fit: with capacity 10, a text of 3 characters needs
    // 4 bytes and reuses the buffer, while one of 12 needs 13. A pointer handed out earlier may
    // then be invalid.
    if (n > e->capacity) {
        // Kept in a local first: when realloc fails, the old buffer is still allocated and must
        // stay reachable through message.
        char* grown = (char*)realloc(e->message, n);
        if (!grown) {
            return;
        }
        e->message = grown;
        e->capacity = n;
    }
    memcpy(e->message, text, n);
}

// Shared by the setters: updates the calling thread's entry under the mutex and makes it the most
// recent one. When no entry can be allocated, the error is dropped and lastWritten stays as it
// was.
void SetEntry(TErrorPool* pool, int number, const char* text, bool keepText, bool pending)
{
    if (!pool) {
        return;
    }
    pthread_mutex_lock(&pool->mutex);
    TErrorEntry* e = FindOrCreateEntry(pool);
    if (e) {
        e->errorNumber = number;
        if (!keepText) {
            StoreMessage(e, text);
        }
        e->pending = pending;
        pool->lastWritten = e;
    }
    pthread_mutex_unlock(&pool->mutex);
}

} // namespace

// Removes the calling thread's own entry, best done before the thread ends: the system may reuse a
// pthread_t, and a later thread with the same ID would find the old entry as its own.
void TError_DeleteEntryOnCurrentThread(TErrorPool* pool)
{
    if (!pool) {
        return;
    }
    pthread_mutex_lock(&pool->mutex);
    const pthread_t self = pthread_self();
    // Holds the address of the link that leads to the entry, so the first entry and a later one
    // are removed by the same assignment.
    TErrorEntry** link = &pool->entries;
    while (*link) {
        TErrorEntry* e = *link;
        if (pthread_equal(e->owner, self)) {
            *link = e->next;
            // Otherwise lastWritten would point at freed memory, which the synchronised getters
            // would read.
            if (pool->lastWritten == e) {
                pool->lastWritten = nullptr;
            }
            free(e->message);
            free(e);
            break;
        }
        link = &e->next;
    }
    pthread_mutex_unlock(&pool->mutex);
}

// Formats before the mutex is taken, so the lock covers just the copy. The entry is marked pending
// even when number is 0.
void TError_SetErrorv(TErrorPool* pool, int number, const char* format, va_list args)
{
    char* text = nullptr;
    if (format && vasprintf(&text, format, args) < 0) {
        // After a failed vasprintf the pointer's content is undefined, so it is reset before being
        // stored and freed.
        text = nullptr;
    }
    SetEntry(pool, number, text, false, true);
    free(text);
}

void TError_SetError(TErrorPool* pool, int number, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    TError_SetErrorv(pool, number, format, args);
    va_end(args);
}

// Number 0 with null text clears the thread's error: the entry is written as not pending, and the
// plain getters then answer 0 and null.
void TError_SetErrorNoFormat(TErrorPool* pool, int number, const char* text)
{
    SetEntry(pool, number, text, false, number != 0 || text != nullptr);
}

void TError_SetErrorNum(TErrorPool* pool, int number)
{
    SetEntry(pool, number, nullptr, false, number != 0);
}

void TError_SetErrorStr(TErrorPool* pool, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    TError_SetErrorv(pool, format ? 1 : 0, format, args);
    va_end(args);
}

namespace {

// Under the pool's mutex: answers from e and clears its pending mark.
TErrorStatus Answer(TErrorEntry* e)
{
    // An error can be read once: a second call answers 0 and null. The returned string still
    // belongs to the entry, so it may change with the thread's next error or synchronised read.
    TErrorStatus status = {0, nullptr};
    if (e && e->pending) {
        status.errorNumber = e->errorNumber;
        status.errorString = e->message;
        e->pending = false;
    }
    return status;
}

TErrorStatus PlainGet(TErrorPool* pool)
{
    if (!pool) {
        return TErrorStatus{0, nullptr};
    }
    pthread_mutex_lock(&pool->mutex);
    const TErrorStatus status = Answer(FindEntry(pool));
    pthread_mutex_unlock(&pool->mutex);
    return status;
}

// Answers from the most recently written entry. Say thread A records 5, then thread B, which has
// an entry, calls this: B's entry takes over the number, the pending mark and a copy of the text,
// becomes lastWritten and gives the answer. A's entry stays pending, so its plain getters still
// report 5. A caller without an entry gets 0 and null.
TErrorStatus SynchronizedGet(TErrorPool* pool)
{
    TErrorStatus status = {0, nullptr};
    if (!pool) {
        return status;
    }
    pthread_mutex_lock(&pool->mutex);
    TErrorEntry* last = pool->lastWritten;
    if (last) {
        if (pthread_equal(last->owner, pthread_self())) {
            status = Answer(last);
        } else if (TErrorEntry* mine = FindEntry(pool)) {
            // Replaces whatever the caller's own entry held, read or unread. The text is copied so
            // that the returned string does not depend on a buffer the other thread may free.
            mine->pending = last->pending;
            mine->errorNumber = last->errorNumber;
            StoreMessage(mine, last->message);
            pool->lastWritten = mine;
            status = Answer(mine);
        }
    }
    pthread_mutex_unlock(&pool->mutex);
    return status;
}

} // namespace

// Each getter clears the pending mark, so asking for the number and then for the string loses the
// string. Use the TErrorStatus variants when both are needed.
int TError_GetErrorNumOnCurrentThread(TErrorPool* pool) { return PlainGet(pool).errorNumber; }
const char* TError_GetErrorStrOnCurrentThread(TErrorPool* pool) { return PlainGet(pool).errorString; }
TErrorStatus TError_GetErrorOnCurrentThread(TErrorPool* pool) { return PlainGet(pool); }
int TError_GetLastErrorNum(TErrorPool* pool) { return SynchronizedGet(pool).errorNumber; }
const char* TError_GetLastErrorStr(TErrorPool* pool) { return SynchronizedGet(pool).errorString; }
TErrorStatus TError_GetLastError(TErrorPool* pool) { return SynchronizedGet(pool); }

// ---------------------------------------------------------------------------
// Mutex and thread wrappers

SimpleMutex* SimpleMutex_CreateMutex()
{
    SimpleMutex* m = (SimpleMutex*)malloc(sizeof(SimpleMutex));
    if (!m) {
        return nullptr;
    }
    // Default attributes: a thread that already holds the mutex must not lock it again.
    if (pthread_mutex_init(&m->nativeMutex, nullptr) != 0) {
        free(m);
        return nullptr;
    }
    return m;
}

void SimpleMutex_DestroyMutex(SimpleMutex* m)
{
    if (m) {
        pthread_mutex_destroy(&m->nativeMutex);
        free(m);
    }
}

bool SimpleMutex_LockMutex(SimpleMutex* m)
{
    return m && pthread_mutex_lock(&m->nativeMutex) == 0;
}

void SimpleMutex_UnlockMutex(SimpleMutex* m)
{
    if (m) {
        pthread_mutex_unlock(&m->nativeMutex);
    }
}

struct SimpleThread {
    // Atomic because the new thread stores it while the creator may already be reading; 0 until
    // then.
    std::atomic<size_t> threadID;
    pthread_t nativeThread;
    // Written by the thread without a lock, so read it only after the join, which orders the two
    // accesses.
    int result;
};

namespace {

// Start arguments on the heap. They belong to the new thread once pthread_create succeeds, and to
// the creator when it fails.
struct ThreadStart {
    int (*function)(void*);
    void* userData;
    SimpleThread* thread;
};

void* RunThread(void* arg)
{
    ThreadStart* start = (ThreadStart*)arg;
    SimpleThread* thread = start->thread;
    int (*function)(void*) = start->function;
    void* userData = start->userData;
    // Asks the running thread itself, because pthread_create may not have stored nativeThread yet.
    // The ID is set before the user's function starts.
    thread->threadID.store(SimpleThread_GetCurrentThreadID());
    free(start);
    thread->result = function(userData);
    return nullptr;
}

} // namespace

SimpleThread* SimpleThread_CreateThread(int (*function)(void*), void* userData)
{
    SimpleThread* thread = (SimpleThread*)calloc(1, sizeof(SimpleThread));
    ThreadStart* start = (ThreadStart*)malloc(sizeof(ThreadStart));
    if (!thread || !start) {
        free(thread);
        free(start);
        return nullptr;
    }
    // calloc gives raw zeroed memory; placement new starts the lifetime of the atomic before the
    // thread can touch it.
    new (&thread->threadID) std::atomic<size_t>(0);
    start->function = function;
    start->userData = userData;
    start->thread = thread;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_JOINABLE);
    const int status = pthread_create(&thread->nativeThread, &attr, RunThread, start);
    pthread_attr_destroy(&attr);
    if (status != 0) {
        free(start);
        free(thread);
        return nullptr;
    }
    return thread;
}

// Must be called once for each created thread: without it the record and the thread's resources
// stay allocated, and after it the pointer is no longer valid for any call.
void SimpleThread_WaitThread(SimpleThread* thread, int* result)
{
    if (!thread) {
        return;
    }
    pthread_join(thread->nativeThread, nullptr);
    if (result) {
        *result = thread->result;
    }
    free(thread);
}

size_t SimpleThread_GetThreadID(const SimpleThread* thread)
{
    return thread ? thread->threadID.load() : 0;
}

size_t SimpleThread_GetCurrentThreadID()
{
    // The cast needs a pthread_t that is an integer or a pointer, as on Linux.
    return (size_t)pthread_self();
}

int SimpleThread_GetThreadPriority(const SimpleThread* thread)
{
    if (!thread) {
        return -1;
    }
    int policy = 0;
    struct sched_param param;
    if (pthread_getschedparam(thread->nativeThread, &policy, &param) != 0) {
        return -1;
    }
    return param.sched_priority;
}

void SimpleThread_SetThreadPriority(SimpleThread* thread, int priority)
{
    if (!thread) {
        return;
    }
    struct sched_param param;
    param.sched_priority = priority;
    pthread_setschedparam(thread->nativeThread, SCHED_OTHER, &param);
}
