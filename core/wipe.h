#pragma once
// Clears memory that held a user's text once the text is done with. No
// platform calls here.
#include <cstddef>

// Sets `size` bytes at `p` to zero, even where nothing reads them afterwards
// (an ordinary memset there may be left out by the compiler). Nothing for a
// size of 0: a page never written stays untouched.
void wipeMemory(void* p, size_t size);
