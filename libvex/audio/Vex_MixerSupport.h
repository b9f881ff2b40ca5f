// Small utilities of the mixer and the sound decoder: a fixed-capacity ring
// queue (unsigned and pointer variants), a doubly linked list, a per-thread
// error pool, and thin wrappers over POSIX mutexes and threads. The queue and
// the list have no locks; their users hold the mixer's mutex or stay on one
// thread. The error pool is safe from any thread.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <pthread.h>

// ---------------------------------------------------------------------------
// Ring queues

struct CircularQueueUnsignedInt {
    uint32_t maxSize;
    uint32_t currentSize;
    uint32_t headIndex;  // the front element
    uint32_t tailIndex;  // the next free place at the back
    uint32_t* internalQueue;
};

CircularQueueUnsignedInt* CircularQueueUnsignedInt_CreateQueue(uint32_t maxSize);
void CircularQueueUnsignedInt_FreeQueue(CircularQueueUnsignedInt* queue);
bool CircularQueueUnsignedInt_PushBack(CircularQueueUnsignedInt* queue, uint32_t value);
bool CircularQueueUnsignedInt_PushFront(CircularQueueUnsignedInt* queue, uint32_t value);
bool CircularQueueUnsignedInt_PopFront(CircularQueueUnsignedInt* queue);
bool CircularQueueUnsignedInt_PopBack(CircularQueueUnsignedInt* queue);
uint32_t CircularQueueUnsignedInt_Front(const CircularQueueUnsignedInt* queue);
uint32_t CircularQueueUnsignedInt_Back(const CircularQueueUnsignedInt* queue);
uint32_t CircularQueueUnsignedInt_ValueAtIndex(const CircularQueueUnsignedInt* queue, uint32_t index);
uint32_t CircularQueueUnsignedInt_Size(const CircularQueueUnsignedInt* queue);
uint32_t CircularQueueUnsignedInt_MaxSize(const CircularQueueUnsignedInt* queue);
void CircularQueueUnsignedInt_Clear(CircularQueueUnsignedInt* queue);
void CircularQueueUnsignedInt_Print(const CircularQueueUnsignedInt* queue);

struct CircularQueueVoid {
    uint32_t maxSize;
    uint32_t currentSize;
    uint32_t headIndex;
    uint32_t tailIndex;
    void** internalQueue;
};

CircularQueueVoid* CircularQueueVoid_CreateQueue(uint32_t maxSize);
void CircularQueueVoid_FreeQueue(CircularQueueVoid* queue);
bool CircularQueueVoid_PushBack(CircularQueueVoid* queue, void* value);
bool CircularQueueVoid_PushFront(CircularQueueVoid* queue, void* value);
bool CircularQueueVoid_PopFront(CircularQueueVoid* queue);
bool CircularQueueVoid_PopBack(CircularQueueVoid* queue);
void* CircularQueueVoid_Front(const CircularQueueVoid* queue);
void* CircularQueueVoid_Back(const CircularQueueVoid* queue);
void* CircularQueueVoid_ValueAtIndex(const CircularQueueVoid* queue, uint32_t index);
uint32_t CircularQueueVoid_Size(const CircularQueueVoid* queue);
uint32_t CircularQueueVoid_MaxSize(const CircularQueueVoid* queue);
void CircularQueueVoid_Clear(CircularQueueVoid* queue);
void CircularQueueVoid_Print(const CircularQueueVoid* queue);

// ---------------------------------------------------------------------------
// Doubly linked list (holds pointers it does not own)

struct LinkedListNode {
    LinkedListNode* nextNode;
    LinkedListNode* previousNode;
    void* dataPtr;
};

struct LinkedList {
    size_t currentSize;
    LinkedListNode* headPtr;
    LinkedListNode* tailPtr;
};

LinkedList* LinkedList_Create();
void LinkedList_Free(LinkedList* list);
void LinkedList_Clear(LinkedList* list);
bool LinkedList_PushFront(LinkedList* list, void* data);
bool LinkedList_PushBack(LinkedList* list, void* data);
void* LinkedList_PopFront(LinkedList* list);
void* LinkedList_PopBack(LinkedList* list);
void* LinkedList_Front(const LinkedList* list);
void* LinkedList_Back(const LinkedList* list);
size_t LinkedList_Size(const LinkedList* list);
void* LinkedListNode_GetData(const LinkedListNode* node);
// The first node from start (the first node when null) holding data; null when none.
LinkedListNode* LinkedList_Find(const LinkedList* list, const void* data, LinkedListNode* start);
bool LinkedList_Remove(LinkedList* list, LinkedListNode* node);

// ---------------------------------------------------------------------------
// Per-thread error pool

struct TErrorStatus {
    int errorNumber;
    const char* errorString;  // null when no message
};

struct TErrorPool;

struct TErrorVersion {
    uint8_t major, minor, patch;
};

void TError_GetLinkedVersion(TErrorVersion* version);
TErrorPool* TError_CreateErrorPool();
void TError_FreeErrorPool(TErrorPool* pool);
void TError_DeleteEntryOnCurrentThread(TErrorPool* pool);
void TError_SetError(TErrorPool* pool, int number, const char* format, ...) __attribute__((format(printf, 3, 4)));
void TError_SetErrorv(TErrorPool* pool, int number, const char* format, va_list args);
void TError_SetErrorNoFormat(TErrorPool* pool, int number, const char* text);
void TError_SetErrorNum(TErrorPool* pool, int number);
void TError_SetErrorStr(TErrorPool* pool, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Plain getters answer from the calling thread's own entry.
int TError_GetErrorNumOnCurrentThread(TErrorPool* pool);
const char* TError_GetErrorStrOnCurrentThread(TErrorPool* pool);
TErrorStatus TError_GetErrorOnCurrentThread(TErrorPool* pool);
// Synchronised getters: the most recent error of any thread, once the calling
// thread has an entry of its own (the message is copied into that entry).
int TError_GetLastErrorNum(TErrorPool* pool);
const char* TError_GetLastErrorStr(TErrorPool* pool);
TErrorStatus TError_GetLastError(TErrorPool* pool);

// ---------------------------------------------------------------------------
// Mutex and thread wrappers

struct SimpleMutex {
    pthread_mutex_t nativeMutex;
};

SimpleMutex* SimpleMutex_CreateMutex();
void SimpleMutex_DestroyMutex(SimpleMutex* mutex);
bool SimpleMutex_LockMutex(SimpleMutex* mutex);
void SimpleMutex_UnlockMutex(SimpleMutex* mutex);

struct SimpleThread;

SimpleThread* SimpleThread_CreateThread(int (*function)(void*), void* userData);
// Joins, stores the function's result when asked and frees the record.
void SimpleThread_WaitThread(SimpleThread* thread, int* result);
size_t SimpleThread_GetThreadID(const SimpleThread* thread);
size_t SimpleThread_GetCurrentThreadID();
int SimpleThread_GetThreadPriority(const SimpleThread* thread);
void SimpleThread_SetThreadPriority(SimpleThread* thread, int priority);
