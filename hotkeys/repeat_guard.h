#pragma once
#include <windows.h>

// A held key repeats, and each repeat of a hotkey's combination posts it
// again. Windows 7 and later drop the repeats of a hotkey registered with
// MOD_NOREPEAT; other systems (and Wine, which accepts the flag and ignores
// it) do not. Called for each hotkey of a toggle before it acts: true when
// it is a repeat of a press whose key has not been seen released since, and
// is to be dropped. Otherwise the press acts, and while its key stays down
// a timer on this thread reads that key alone, until it is up.
bool isRepeatOfHeldKey(UINT virtualKey);
