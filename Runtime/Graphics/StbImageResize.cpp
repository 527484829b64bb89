// The one translation unit that compiles stb_image_resize, with its scratch
// memory taken from the temporary allocator (16-byte aligned).
#include "Runtime/Allocator/MemoryManager.h"

#define STBIR_MALLOC(size, context) ((void)(context), AllocateMemory((size), 16, kMemTempAlloc, 0, __FILE__, __LINE__))
#define STBIR_FREE(pointer, context) ((void)(context), (pointer) ? FreeMemory((pointer), kMemTempAlloc) : (void)0)
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#include <stb/stb_image_resize.h>
