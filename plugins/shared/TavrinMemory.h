/* Byte blocks shared between plug-ins through Lua values. A provider wraps
 * its kind of object in a memory proxy (a userdata carrying the callbacks),
 * puts the proxy in the "__memory" field of its objects' metatable or binds
 * it to a lookup slot, and a consumer handed such a value (or any Lua string)
 * acquires a TavrinMemoryData through which it reads or writes the bytes. */
#ifndef TavrinMemory_H
#define TavrinMemory_H

#include "TavrinMacros.h"

#include "lua.h"

#include <stddef.h>
#include <stdint.h>

TAVRIN_EXTERN_C_BEGIN

/* One 8-byte word of the object area. */
typedef union TavrinMemoryWord {
    void* pointer;
    const void* constPointer;
    size_t size;
    int32_t integer;
    uint64_t bits;
} TavrinMemoryWord;

/* Words of the object area the engine fills before getObject is called; the
 * others belong to the provider. */
enum {
    kTavrinMemoryWord_FromLookup = 0, /* int: 1 through a lookup encoding, 0 through "__memory" */
    kTavrinMemoryWord_SlotId = 1,     /* int, lookup encodings */
    kTavrinMemoryWord_Context = 2,    /* int, lookup encodings: the encoding's 16-bit context */
    kTavrinMemoryWord_Flag = 8,       /* one byte, cleared */
    kTavrinMemoryWord_Data = 16,      /* pointer: the proxy's own data, or the block of the userdata it refers to */
    kTavrinMemoryWord_DataSize = 17,  /* size of that data in bytes */
    kTavrinMemoryWord_Extra = 18,     /* int kept by the proxy (0) */
    kTavrinMemoryWordCount = 24
};

/* Filled by the provider and copied by the engine. object is the object area
 * of the TavrinMemoryData being served. */
typedef struct TavrinMemoryCallbacks {
    const void* (*getReadableBytes)(TavrinMemoryWord* object);     /* this or getWriteableBytes */
    void* (*getWriteableBytes)(TavrinMemoryWord* object);          /* optional */
    size_t (*getByteCount)(TavrinMemoryWord* object);              /* required */
    int (*resize)(TavrinMemoryWord* object, size_t size, int writeable); /* optional; non-zero on success */
    int (*auxiliary0)(TavrinMemoryWord* object);                   /* optional, forwarded unchanged */
    int (*auxiliary1)(TavrinMemoryWord* object, int a, int b);     /* optional, forwarded unchanged */
    int (*auxiliary2)(TavrinMemoryWord* object, int a, int b);     /* optional, forwarded unchanged */
    /* Required: fills the object area for the Lua value at index; non-zero
     * when it did. */
    int (*getObject)(lua_State* L, int index, TavrinMemoryWord* object);
    /* Bytes of private data the proxy carries; negative: the proxy refers to
     * the full userdata on the top of the stack at creation instead. */
    int32_t dataSize;
} TavrinMemoryCallbacks;

/* What a consumer acquires. Every operation takes the structure itself first;
 * after a failed acquisition they answer 0 or null and copy nothing. Valid
 * while the Lua value it was acquired from lives. */
typedef struct TavrinMemoryData {
    const void* (*getReadableBytes)(struct TavrinMemoryData* data);
    /* The bytes after growing the object to size when it is smaller (null
     * when it cannot grow). */
    const void* (*getReadableBytesOfSize)(struct TavrinMemoryData* data, size_t size);
    /* Copies min(byte count, size) bytes to destination; the rest of size is
     * zeroed unless doNotZero. */
    void (*copyBytesTo)(struct TavrinMemoryData* data, void* destination, size_t size, int doNotZero);
    void* (*getWriteableBytes)(struct TavrinMemoryData* data);
    void* (*getWriteableBytesOfSize)(struct TavrinMemoryData* data, size_t size);
    int (*resize)(struct TavrinMemoryData* data, size_t size, int writeable);
    size_t (*getByteCount)(struct TavrinMemoryData* data);
    int (*auxiliary0)(struct TavrinMemoryData* data);
    int (*auxiliary1)(struct TavrinMemoryData* data, int a, int b);
    int (*auxiliary2)(struct TavrinMemoryData* data, int a, int b);
    const TavrinMemoryCallbacks* callbacks;
    TavrinMemoryWord object[kTavrinMemoryWordCount];
} TavrinMemoryData;

/* Pushes a new memory proxy (1), or warns and pushes nothing (0). With a
 * negative dataSize the userdata on the top is taken into the proxy. */
TAVRIN_API int TavrinMemoryCreateInterface(lua_State* L, const TavrinMemoryCallbacks* callbacks);
/* Binds the proxy on the top (popped) to a free slot, whose id (0..4094) is
 * written to id. 0 when the top is no proxy or every slot is bound. */
TAVRIN_API int TavrinMemoryBindLookupSlot(lua_State* L, unsigned short* id);
TAVRIN_API int TavrinMemoryReleaseLookupSlot(lua_State* L, unsigned short id);
/* Pushes a light userdata standing for the slot's proxy and the low 16 bits
 * of context; 0 (nothing pushed) when the slot is not bound. */
TAVRIN_API int TavrinMemoryPushLookupEncoding(lua_State* L, unsigned short id, unsigned int context);
/* Finds the memory interface of the value at index (a lookup encoding, a Lua
 * string, or a value whose metatable has a "__memory" proxy) and fills data.
 * Returns getObject's result, 0 on failure. The stack is unchanged. */
TAVRIN_API int TavrinMemoryAcquireInterface(lua_State* L, int index, TavrinMemoryData* data);

TAVRIN_EXTERN_C_END

#endif /* TavrinMemory_H */
