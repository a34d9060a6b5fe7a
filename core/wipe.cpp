#include "core/wipe.h"

#include <cstring>

namespace {

// Called through a volatile pointer: the compiler cannot know which function
// it reaches, so it cannot prove the stores dead and drop them. The clearing
// itself stays the library's memset, as fast as any copy.
void* (*volatile const clearBytes)(void*, int, size_t) = std::memset;

}  // namespace

void wipeMemory(void* p, size_t size) {
    if (p && size) clearBytes(p, 0, size);
}
