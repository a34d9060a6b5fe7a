#include "hotkeys/repeat_guard.h"

namespace {

// Reads the key's state, never its events: no other program's keystroke
// passes through here, so none can be lost or held up, even when a release
// is missed (it went to an elevated window, or this thread was busy). A
// release read late can at worst let one repeat act.
constexpr UINT READ_EVERY_MS = USER_TIMER_MINIMUM;

UINT_PTR timer;
bool held[256];  // toggle keys down since the press that acted
int heldCount;

bool isDown(UINT vk) { return GetAsyncKeyState(static_cast<int>(vk)) < 0; }

void release(UINT vk) {
    held[vk] = false;
    if (--heldCount == 0 && timer) {
        KillTimer(nullptr, timer);
        timer = 0;
    }
}

// A thread timer: every modal loop of the thread, a box's or the pad's,
// dispatches it. It exists only while a toggle key is held, so at rest the
// guard costs nothing.
void CALLBACK readHeldKeys(HWND, UINT, UINT_PTR, DWORD) {
    for (UINT vk = 0; vk < 256 && heldCount; ++vk)
        if (held[vk] && !isDown(vk)) release(vk);
}

}  // namespace

bool isRepeatOfHeldKey(UINT virtualKey) {
    const UINT vk = virtualKey & 0xFF;
    if (held[vk]) {
        if (isDown(vk)) return true;
        release(vk);  // up since: this is a new press, or a repeat read late
    }
    // A press that is over already has no repeats to come.
    if (!isDown(vk)) return false;
    if (!timer) timer = SetTimer(nullptr, 0, READ_EVERY_MS, readHeldKeys);
    if (timer) {
        held[vk] = true;
        ++heldCount;
    }
    return false;
}
