/* Preloaded into a benchmarked engine: counts heap allocations (malloc,
 * calloc, realloc, aligned forms; C++ new goes through malloc) in every
 * thread, and answers getenv("BENCH_HEAP_ALLOCS") with the count so far, so a
 * Lua game of either engine reads it with os.getenv. */
#define _GNU_SOURCE
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

extern void* __libc_malloc(size_t);
extern void* __libc_calloc(size_t, size_t);
extern void* __libc_realloc(void*, size_t);
extern void* __libc_memalign(size_t, size_t);
extern char** environ;

static atomic_ulong count;

void* malloc(size_t n) { atomic_fetch_add_explicit(&count, 1, memory_order_relaxed); return __libc_malloc(n); }
void* calloc(size_t a, size_t b) { atomic_fetch_add_explicit(&count, 1, memory_order_relaxed); return __libc_calloc(a, b); }
void* realloc(void* p, size_t n) { atomic_fetch_add_explicit(&count, 1, memory_order_relaxed); return __libc_realloc(p, n); }
void* memalign(size_t a, size_t n) { atomic_fetch_add_explicit(&count, 1, memory_order_relaxed); return __libc_memalign(a, n); }
void* aligned_alloc(size_t a, size_t n) { return memalign(a, n); }
int posix_memalign(void** out, size_t a, size_t n)
{
    void* p = memalign(a, n);
    if (!p) return 12; /* ENOMEM */
    *out = p;
    return 0;
}

char* getenv(const char* name)
{
    static __thread char text[32];
    size_t len = strlen(name);
    if (strcmp(name, "BENCH_HEAP_ALLOCS") == 0) {
        snprintf(text, sizeof text, "%lu", atomic_load(&count));
        return text;
    }
    for (char** e = environ; e && *e; ++e) {
        if (strncmp(*e, name, len) == 0 && (*e)[len] == '=') return *e + len + 1;
    }
    return NULL;
}
