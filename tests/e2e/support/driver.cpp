/*
 * Drives a separate GUI program from the test process, on Windows or under Wine: it starts and
 * ends processes, finds their top-level windows and controls, reads window text through timed
 * messages, injects keys and clicks with SendInput, and reads and writes the clipboard in several
 * formats. Nearly every wait goes through waitUntil, which pumps this thread's own queue between
 * polls, so injected input is released and messages sent to the driver's window get answered. The
 * driver's hidden window, created on first use, opens the clipboard and holds the driver's own
 * hotkey probes. The test executable is also relaunched as a helper that owns the clipboard with
 * delayed rendering and can be made to hang, steered through named events.
 */
#include "driver.h"

#include <commctrl.h>
#include <psapi.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <utility>

#ifndef QB_PRODUCT_EXE
// Empty when the build gives no path, so productExe then depends on the environment alone; with
// both empty the path is empty, which AppTest asserts against.
#define QB_PRODUCT_EXE ""
#endif

namespace e2e {

// ---- waiting -------------------------------------------------------------

namespace {
// Holds the wParam (the hotkey id) of each WM_HOTKEY this thread took from its queue, until
// takeDriverHotkeys hands the list over and clears it.
std::vector<WPARAM>& driverHotkeyLog() {
    static std::vector<WPARAM> log;
    return log;
}
}  // namespace

// Drains every message queued for this thread without blocking. WM_HOTKEY is logged rather than
// dispatched; all else is translated and dispatched, so the driver's window can answer clipboard
// and other messages while a test waits.
void pumpOwnMessages() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_HOTKEY) {
            driverHotkeyLog().push_back(msg.wParam);
            continue;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// Polls the condition about every 10 ms until it holds or the deadline passes. After the deadline
// the condition is asked once more, so a state reached between the last poll and the deadline test
// still counts as met.
bool waitUntil(const std::function<bool()>& condition, DWORD timeoutMs,
               const std::source_location& where) {
    // Read once per process; tracing is on when QB_E2E_TRACE is set.
    static const bool trace = GetEnvironmentVariableA("QB_E2E_TRACE", nullptr, 0) > 0;
    const ULONGLONG started = GetTickCount64();
    const ULONGLONG deadline = started + timeoutMs;
    bool met = false;
    for (;;) {
        // Pumping first lets the condition see the effects of input and messages that were waiting
        // in this thread's queue.
        pumpOwnMessages();
        if ((met = condition())) break;
        if (GetTickCount64() >= deadline) {
            met = condition();
            break;
        }
        Sleep(10);
    }
    const ULONGLONG took = GetTickCount64() - started;
    // Only waits longer than a second are reported, naming the caller's file and line through
    // source_location.
    if (trace && took > 1000)
        fprintf(stderr, "[trace] %s:%u waited %llu ms, %s\n", where.file_name(),
                static_cast<unsigned>(where.line()), took, met ? "met" : "timed out");
    return met;
}

// ---- paths ---------------------------------------------------------------

std::wstring widen(const std::string& bytes, UINT codePage) {
    // A zero length would make MultiByteToWideChar fail, so empty input returns at once.
    if (bytes.empty()) return {};
    // The first call only measures and the second fills; lengths are explicit, so no terminator is
    // added and embedded NULs survive.
    int n = MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), out.data(), n);
    return out;
}

std::string narrow(const std::wstring& text, UINT codePage) {
    if (text.empty()) return {};
    // No default character is given, so characters the code page lacks become its own replacement
    // character; lacksSomeOf relies on this loss.
    int n = WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), out.data(), n,
                        nullptr, nullptr);
    return out;
}

std::wstring toWindowsPath(const std::string& path) {
    std::wstring out = widen(path);
    if (!out.empty() && out[0] == L'/') out = L"Z:" + out;
    for (auto& c : out)
        if (c == L'/') c = L'\\';
    return out;
}

namespace {
std::string environment(const char* name) {
    char buffer[4096];
    DWORD n = GetEnvironmentVariableA(name, buffer, sizeof buffer);
    // Empty both when the variable is unset and when its value does not fit:
    // GetEnvironmentVariableA then returns the size it needs, which is at least the buffer's size.
    if (n == 0 || n >= sizeof buffer) return {};
    return std::string(buffer, n);
}
}  // namespace

unsigned long long environmentNumber(const char* name, unsigned long long fallback) {
    std::string text = environment(name);
    // Base 0 reads "0x10" as 16 and "010" as 8; text that does not parse yields 0, not the
    // fallback.
    return text.empty() ? fallback : strtoull(text.c_str(), nullptr, 0);
}

std::wstring productExe() {
    // The environment wins over the path given at build time.
    std::string configured = environment("QB_PRODUCT_EXE");
    if (configured.empty()) configured = QB_PRODUCT_EXE;
    return toWindowsPath(configured);
}

// An empty result means no screenshots are wanted; the directory is created when missing, and a
// failure (such as it already existing) is ignored.
std::wstring screenshotDir() {
    std::string dir = environment("QB_SCREENSHOT_DIR");
    if (dir.empty()) return {};
    std::wstring out = toWindowsPath(dir);
    CreateDirectoryW(out.c_str(), nullptr);
    return out;
}

// ---- processes -----------------------------------------------------------

Process::Process(Process&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), pid_(std::exchange(other.pid_, 0)) {}

// The process this object held is ended before it takes over the other's handle; the other is left
// empty, so its destructor does nothing.
Process& Process::operator=(Process&& other) noexcept {
    if (this != &other) {
        terminate();
        handle_ = std::exchange(other.handle_, nullptr);
        pid_ = std::exchange(other.pid_, 0);
    }
    return *this;
}

// A child still running when its owner goes away is killed, so no started program outlives the
// object that started it.
Process::~Process() { terminate(); }

Process Process::start(const std::wstring& exe, const std::wstring& arguments) {
    // Quoting keeps a path with spaces as one argument 0 on the command line the child parses.
    std::wstring commandLine = L"\"" + exe + L"\"";
    if (!arguments.empty()) commandLine += L" " + arguments;
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info = {};
    Process p;
    // No handles are inherited. On failure the returned Process holds no handle and a pid of 0.
    if (!CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        nullptr, &startup, &info))
        return p;
    // Only the process handle is kept; the thread handle would otherwise leak.
    CloseHandle(info.hThread);
    p.handle_ = info.hProcess;
    p.pid_ = info.dwProcessId;
    return p;
}

// Lists the full paths of every module loaded in process pid; empty when the process cannot be
// opened for reading. EnumProcessModulesEx reports the bytes it needs, and the array grows until
// they fit: starting with 256 slots, a process with 300 modules makes one more call with 300.
std::vector<std::wstring> loadedModules(DWORD pid) {
    std::vector<std::wstring> files;
    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid);
    if (!process) return files;
    std::vector<HMODULE> modules(256);
    DWORD needed = 0;
    for (;;) {
        DWORD bytes = static_cast<DWORD>(modules.size() * sizeof(HMODULE));
        if (!EnumProcessModulesEx(process, modules.data(), bytes, &needed, LIST_MODULES_ALL)) {
            modules.clear();
            break;
        }
        // On success the array is cut to the count actually returned, which may be fewer than the
        // slots offered.
        if (needed <= bytes) {
            modules.resize(needed / sizeof(HMODULE));
            break;
        }
        modules.resize(needed / sizeof(HMODULE));
    }
    for (HMODULE m : modules) {
        wchar_t path[MAX_PATH];
        DWORD n = GetModuleFileNameExW(process, m, path, MAX_PATH);
        // The returned count builds the string; zero means the path could not be read and the
        // module is skipped.
        if (n) files.emplace_back(path, n);
    }
    CloseHandle(process);
    return files;
}

bool runsAs32Bit(HANDLE process) {
    BOOL wow64 = FALSE;
    // True only when the call succeeds and the process runs under WOW64, that is a 32-bit process
    // on 64-bit Windows.
    return IsWow64Process(process, &wow64) && wow64;
}

bool Process::running() const {
    // A zero-timeout wait returns WAIT_TIMEOUT only while the process object is not yet signalled,
    // i.e. still running.
    return handle_ && WaitForSingleObject(handle_, 0) == WAIT_TIMEOUT;
}

std::optional<DWORD> Process::waitExit(DWORD timeoutMs) {
    if (!handle_) return std::nullopt;
    // Polled through waitUntil rather than blocked on, so this thread keeps answering its own
    // messages meanwhile. Returns nullopt on timeout, without a handle, or when the exit code
    // cannot be read.
    bool ended = waitUntil([&] { return WaitForSingleObject(handle_, 0) == WAIT_OBJECT_0; }, timeoutMs);
    if (!ended) return std::nullopt;
    DWORD code = 0;
    if (!GetExitCodeProcess(handle_, &code)) return std::nullopt;
    return code;
}

void Process::terminate() {
    if (!handle_) return;
    // Only a running process is killed, with exit code 1, and then given up to 10 s to be gone
    // before the handle closes; afterwards handle and pid are cleared, so a second call does
    // nothing.
    if (WaitForSingleObject(handle_, 0) == WAIT_TIMEOUT) {
        TerminateProcess(handle_, 1);
        WaitForSingleObject(handle_, 10000);
    }
    CloseHandle(handle_);
    handle_ = nullptr;
    pid_ = 0;
}

// ---- windows -------------------------------------------------------------

std::wstring className(HWND window) {
    // Zeroed so a failed call yields an empty name; longer names are cut at 255 characters.
    wchar_t name[256] = {};
    GetClassNameW(window, name, 256);
    return name;
}

bool sameClass(HWND window, const wchar_t* name) {
    // Class names compare without regard to case.
    return _wcsicmp(className(window).c_str(), name) == 0;
}

std::wstring windowText(HWND window) {
    DWORD_PTR length = 0;
    // SMTO_ABORTIFHUNG with 3 s keeps a hung or suspended window from stalling the test; such a
    // window reads as "<no answer>".
    if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 3000, &length))
        return L"<no answer>";
    // Room for the terminator plus one unit; the result is then cut at the first NUL, keeping only
    // what WM_GETTEXT wrote.
    std::wstring text(length + 2, L'\0');
    DWORD_PTR copied = 0;
    if (!SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                             SMTO_ABORTIFHUNG, 3000, &copied))
        return L"<no answer>";
    text.resize(wcsnlen(text.c_str(), text.size()));
    return text;
}

std::string windowTextAnsi(HWND window) { return narrow(windowText(window)); }

// For a child window the GWLP_ID slot holds its control id.
int controlId(HWND window) { return static_cast<int>(GetWindowLongPtrW(window, GWLP_ID)); }
DWORD windowStyle(HWND window) { return static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE)); }
DWORD windowExStyle(HWND window) { return static_cast<DWORD>(GetWindowLongW(window, GWL_EXSTYLE)); }

RECT windowRect(HWND window) {
    RECT r = {};
    GetWindowRect(window, &r);
    return r;
}

POINT clientOrigin(HWND window) {
    // The client area's top-left corner in screen coordinates.
    POINT p = {0, 0};
    ClientToScreen(window, &p);
    return p;
}

SIZE clientSize(HWND window) {
    RECT r = {};
    GetClientRect(window, &r);
    return {r.right - r.left, r.bottom - r.top};
}

namespace {
// Carried through EnumWindows' LPARAM to the callback.
struct WindowSearch {
    DWORD pid;
    std::vector<HWND> found;
};

// A named CALLBACK: in 32 bits EnumWindows calls with stdcall, which a
// lambda does not convert to.
BOOL CALLBACK collectWindowOf(HWND window, LPARAM param) {
    auto* s = reinterpret_cast<WindowSearch*>(param);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == s->pid) s->found.push_back(window);
    // TRUE keeps the enumeration going over every top-level window.
    return TRUE;
}
}  // namespace

// EnumWindows visits top-level windows of all processes, hidden ones included; only those owned by
// pid are kept.
std::vector<HWND> topLevelWindows(DWORD pid) {
    WindowSearch search{pid, {}};
    EnumWindows(collectWindowOf, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// A null class or caption matches anything. Captions compare exactly and case-sensitively through
// windowText, so a hung window with "<no answer>" never matches a real caption.
std::vector<HWND> findTopLevel(DWORD pid, const wchar_t* cls, const wchar_t* caption) {
    std::vector<HWND> out;
    for (HWND w : topLevelWindows(pid)) {
        if (cls && !sameClass(w, cls)) continue;
        if (caption && windowText(w) != caption) continue;
        out.push_back(w);
    }
    return out;
}

HWND findOneTopLevel(DWORD pid, const wchar_t* cls, const wchar_t* caption) {
    auto all = findTopLevel(pid, cls, caption);
    // None and several both give nullptr, so two matching windows count as not found; App::start
    // keeps waiting in that case.
    return all.size() == 1 ? all.front() : nullptr;
}

// One line per window, for failure messages; " (no windows)" when the process has none.
std::string describeWindows(DWORD pid) {
    std::string out;
    for (HWND w : topLevelWindows(pid)) {
        char line[96];
        snprintf(line, sizeof line, "\n  %p ", static_cast<void*>(w));
        out += line;
        out += narrow(className(w)) + " \"" + windowTextAnsi(w) + "\"";
        out += IsWindowVisible(w) ? " visible" : " hidden";
        out += IsWindowEnabled(w) ? " enabled" : " disabled";
    }
    return out.empty() ? " (no windows)" : out;
}

std::vector<HWND> childWindows(HWND parent) {
    std::vector<HWND> out;
    // Direct children only, in Z order; grandchildren are not visited.
    for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) out.push_back(c);
    return out;
}

namespace {
// Returns -1 when the window hangs or does not answer in 3 s, so the progress readers below then
// report -1.
LRESULT sendTimeout(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutW(window, message, wParam, lParam, SMTO_ABORTIFHUNG, 3000, &result))
        return -1;
    return static_cast<LRESULT>(result);
}
}  // namespace

int progressPos(HWND bar) { return static_cast<int>(sendTimeout(bar, PBM_GETPOS, 0, 0)); }
// PBM_GETRANGE returns the low limit for wParam TRUE and the high one for FALSE.
int progressLow(HWND bar) { return static_cast<int>(sendTimeout(bar, PBM_GETRANGE, TRUE, 0)); }
int progressHigh(HWND bar) { return static_cast<int>(sendTimeout(bar, PBM_GETRANGE, FALSE, 0)); }

// ---- message boxes -------------------------------------------------------

std::vector<HWND> messageBoxes(DWORD pid) {
    std::vector<HWND> out;
    // A message box is taken as a #32770 dialog that has a control with id 0xFFFF, the static
    // holding its text; dialogs without one are left out.
    for (HWND w : findTopLevel(pid, L"#32770", nullptr))
        if (GetDlgItem(w, 0xFFFF)) out.push_back(w);
    return out;
}

std::string messageBoxText(HWND box) { return windowTextAnsi(GetDlgItem(box, 0xFFFF)); }
std::string messageBoxCaption(HWND box) { return windowTextAnsi(box); }

// Posted, not sent, so a box whose thread is busy cannot block the test.
void dismissMessageBox(HWND box) { PostMessageW(box, WM_COMMAND, IDOK, 0); }

// The last visible box in enumeration order wins; nullptr when none appeared within the time.
HWND waitForMessageBox(DWORD pid, DWORD timeoutMs) {
    HWND found = nullptr;
    waitUntil(
        [&] {
            for (HWND b : messageBoxes(pid))
                if (IsWindowVisible(b)) found = b;
            return found != nullptr;
        },
        timeoutMs);
    return found;
}

// ---- keyboard and mouse --------------------------------------------------

std::string pattern(size_t n, char first) {
    std::string s(n, ' ');
    // Each letter is first + (7i + i/61) mod 26. With 'a': i=0 gives 'a', i=1 'h', i=60 'e', i=61
    // 'm'; the i/61 term shifts the cycle of 26 every 61 bytes, so short repeats do not line up.
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(first + (i * 7 + i / 61) % 26);
    return s;
}

INPUT keyInput(WORD vk, bool up) {
    INPUT in = {};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = vk;
    // The scan code is mapped from the virtual key, so the event carries both.
    in.ki.wScan = static_cast<WORD>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC));
    in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    return in;
}

namespace {
void send(std::vector<INPUT>& inputs) {
    // The whole sequence goes in one SendInput call, so no other input lands between its events.
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
    // Injected input is held back until the sending thread has looked at its
    // own queue once.
    pumpOwnMessages();
}
}  // namespace

// Presses the modifiers in order, then the key down and up, then releases the modifiers in
// reverse: {VK_CONTROL, VK_SHIFT} with 'A' sends Ctrl down, Shift down, A down, A up, Shift up,
// Ctrl up.
void pressChord(std::initializer_list<WORD> modifiers, WORD key) {
    std::vector<INPUT> inputs;
    for (WORD m : modifiers) inputs.push_back(keyInput(m, false));
    inputs.push_back(keyInput(key, false));
    inputs.push_back(keyInput(key, true));
    for (auto it = std::rbegin(modifiers); it != std::rend(modifiers); ++it)
        inputs.push_back(keyInput(*it, true));
    send(inputs);
}

void pressAlt(WORD key) { pressChord({VK_MENU}, key); }
void pressCtrl(WORD key) { pressChord({VK_CONTROL}, key); }
void pressKey(WORD key) { pressChord({}, key); }

// Each UTF-16 unit goes as a KEYEVENTF_UNICODE down and up, so characters the keyboard layout
// lacks still arrive, and a surrogate pair as two units. '\n' becomes the Enter key, matching
// typedForm. Every character is sent and pumped on its own.
void typeText(const std::wstring& text) {
    for (wchar_t c : text) {
        std::vector<INPUT> inputs;
        if (c == L'\n') {
            inputs.push_back(keyInput(VK_RETURN, false));
            inputs.push_back(keyInput(VK_RETURN, true));
        } else {
            INPUT in = {};
            in.type = INPUT_KEYBOARD;
            in.ki.wScan = c;
            in.ki.dwFlags = KEYEVENTF_UNICODE;
            inputs.push_back(in);
            in.ki.dwFlags = KEYEVENTF_UNICODE | KEYEVENTF_KEYUP;
            inputs.push_back(in);
        }
        send(inputs);
    }
}

void clickAt(POINT screen) {
    const int width = GetSystemMetrics(SM_CXSCREEN);
    const int height = GetSystemMetrics(SM_CYSCREEN);
    INPUT in = {};
    in.type = INPUT_MOUSE;
    // Absolute mouse coordinates run 0..65535 over the screen; adding half the width rounds to
    // nearest: x=960 on a 1920-pixel screen gives (960*65536 + 960)/1920 = 32768.
    in.mi.dx = static_cast<LONG>((static_cast<LONGLONG>(screen.x) * 65536 + width / 2) / width);
    in.mi.dy = static_cast<LONG>((static_cast<LONGLONG>(screen.y) * 65536 + height / 2) / height);
    // The move, press and release all carry the same point, so the click lands there wherever the
    // cursor was.
    in.mi.dwFlags = MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_MOVE;
    std::vector<INPUT> inputs{in};
    in.mi.dwFlags = MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_MOVE | MOUSEEVENTF_LEFTDOWN;
    inputs.push_back(in);
    in.mi.dwFlags = MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_MOVE | MOUSEEVENTF_LEFTUP;
    inputs.push_back(in);
    send(inputs);
}

POINT centreOf(HWND window) {
    // The window rectangle includes any frame, so this is the centre of the whole window, in
    // screen coordinates.
    RECT r = windowRect(window);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

POINT leftSpot(HWND window, int inset) {
    RECT r = {};
    GetClientRect(window, &r);
    // inset pixels right of the client area's left edge, at half its height, then taken to screen
    // coordinates.
    POINT p = {r.left + inset, (r.top + r.bottom) / 2};
    ClientToScreen(window, &p);
    return p;
}

// ---- the driver's own window and hotkeys ---------------------------------

HWND driverWindow() {
    // Created once per process on first use and owned by the thread that made it; its messages
    // only arrive through that thread's pump. It is a 1x1 popup that is never shown.
    static HWND window = [] {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"QuillbankE2EDriver";
        RegisterClassW(&wc);
        return CreateWindowExW(0, wc.lpszClassName, L"e2e driver", WS_POPUP, 0, 0, 1, 1, nullptr,
                               nullptr, wc.hInstance, nullptr);
    }();
    return window;
}

std::vector<WPARAM> takeDriverHotkeys() {
    // Pumping first logs any hotkey already queued before the log is handed over and cleared.
    pumpOwnMessages();
    return std::exchange(driverHotkeyLog(), {});
}

// The combinations combinationsHeldElsewhere probes, each with the name it reports.
const std::vector<HotkeyCombo>& programHotkeys() {
    static const std::vector<HotkeyCombo> combos = {
        {MOD_CONTROL, 'C', "Ctrl+C"}, {MOD_ALT, VK_ESCAPE, "Alt+Esc"},
        {MOD_ALT, 'V', "Alt+V"},      {MOD_ALT, 'H', "Alt+H"},
        {MOD_ALT, '1', "Alt+1"},      {MOD_ALT, '2', "Alt+2"},
        {MOD_ALT, '3', "Alt+3"},      {MOD_ALT, '4', "Alt+4"},
        {MOD_ALT, '5', "Alt+5"},      {MOD_ALT, '6', "Alt+6"},
        {MOD_ALT, '7', "Alt+7"},      {MOD_ALT, '8', "Alt+8"},
        {MOD_ALT, '9', "Alt+9"},      {MOD_ALT, '0', "Alt+0"},
        {MOD_CONTROL, '1', "Ctrl+1"}, {MOD_CONTROL, '2', "Ctrl+2"},
        {MOD_CONTROL, '3', "Ctrl+3"}, {MOD_CONTROL, '4', "Ctrl+4"},
        {MOD_CONTROL, '5', "Ctrl+5"}, {MOD_CONTROL, '6', "Ctrl+6"},
        {MOD_CONTROL, '7', "Ctrl+7"}, {MOD_CONTROL, '8', "Ctrl+8"},
        {MOD_CONTROL, '9', "Ctrl+9"}, {MOD_CONTROL, '0', "Ctrl+0"},
    };
    return combos;
}

// Tries to register each combination for the driver's window, with ids counting up from 0x3000; a
// refused one is reported by name. Every successful registration is released again, so the probe
// leaves no combination held.
std::vector<std::string> combinationsHeldElsewhere() {
    std::vector<std::string> refused;
    const int firstId = 0x3000;
    int id = firstId;
    std::vector<int> got;
    for (const auto& c : programHotkeys()) {
        if (RegisterHotKey(driverWindow(), id, c.modifiers, c.vk))
            got.push_back(id);
        else
            refused.push_back(c.name);
        ++id;
    }
    for (int g : got) UnregisterHotKey(driverWindow(), g);
    return refused;
}

// ---- clipboard -----------------------------------------------------------

namespace {
// The program opens the clipboard for a moment when it reads or writes, so
// our own opening may fail once in a while: try again for a bounded time.
bool openClipboardPatiently() {
    return waitUntil([] { return OpenClipboard(driverWindow()) != FALSE; }, 3000);
}
}  // namespace

// The system changes this number on every change to the clipboard; waitClipboardChange compares
// against it.
DWORD clipboardSequence() { return GetClipboardSequenceNumber(); }

bool setClipboardText(const std::string& bytes) {
    // One byte more than the text, and GMEM_ZEROINIT makes it the terminator.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes.size() + 1);
    if (!block) return false;
    char* p = static_cast<char*>(GlobalLock(block));
    memcpy(p, bytes.data(), bytes.size());
    GlobalUnlock(block);
    if (!openClipboardPatiently()) {
        GlobalFree(block);
        return false;
    }
    EmptyClipboard();
    // Once SetClipboardData succeeds the system owns the block, so it is freed here only on
    // failure.
    bool ok = SetClipboardData(CF_TEXT, block) != nullptr;
    if (!ok) GlobalFree(block);
    CloseClipboard();
    return ok;
}

// Leaves the clipboard empty, with the driver's window as its owner.
bool emptyClipboard() {
    if (!openClipboardPatiently()) return false;
    bool ok = EmptyClipboard() != FALSE;
    CloseClipboard();
    return ok;
}

// Puts a 4x4 bitmap on the clipboard as CF_BITMAP alone, with no text format placed.
bool setClipboardBitmapOnly() {
    HDC screen = GetDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 4, 4);
    ReleaseDC(nullptr, screen);
    if (!bitmap) return false;
    if (!openClipboardPatiently()) {
        DeleteObject(bitmap);
        return false;
    }
    EmptyClipboard();
    bool ok = SetClipboardData(CF_BITMAP, bitmap) != nullptr;
    CloseClipboard();
    // On success the bitmap belongs to the clipboard and must not be deleted here.
    if (!ok) DeleteObject(bitmap);
    return ok;
}

// nullopt when the clipboard cannot be opened or holds no CF_TEXT. The length stops at the first
// NUL but never past GlobalSize, so an unterminated block cannot be overrun.
std::optional<std::string> clipboardText() {
    if (!openClipboardPatiently()) return std::nullopt;
    std::optional<std::string> out;
    if (HANDLE h = GetClipboardData(CF_TEXT)) {
        const char* p = static_cast<const char*>(GlobalLock(h));
        if (p) {
            size_t size = GlobalSize(h);
            out = std::string(p, strnlen(p, size));
            GlobalUnlock(h);
        }
    }
    CloseClipboard();
    return out;
}

bool waitClipboardChange(DWORD before, DWORD timeoutMs) {
    return waitUntil([&] { return GetClipboardSequenceNumber() != before; }, timeoutMs);
}

// Replaces the clipboard with the given blocks, each copied byte for byte with no terminator
// added. A block that fails to allocate or set makes the result false, but the rest are still
// placed.
bool setClipboardBlocks(const std::vector<ClipboardBlock>& blocks) {
    if (!openClipboardPatiently()) return false;
    EmptyClipboard();
    bool ok = true;
    for (const ClipboardBlock& b : blocks) {
        HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, b.bytes.size());
        if (!h) {
            ok = false;
            continue;
        }
        if (!b.bytes.empty()) {
            char* p = static_cast<char*>(GlobalLock(h));
            memcpy(p, b.bytes.data(), b.bytes.size());
            GlobalUnlock(h);
        }
        if (!SetClipboardData(b.format, h)) {
            GlobalFree(h);
            ok = false;
        }
    }
    CloseClipboard();
    return ok;
}

std::string unicodeBlock(const std::wstring& text) {
    // The UTF-16 units with their terminating NUL: "ab" becomes 6 bytes.
    return std::string(reinterpret_cast<const char*>(text.c_str()), (text.size() + 1) * sizeof(wchar_t));
}

namespace {
template <typename Char>
std::optional<std::basic_string<Char>> readFormat(UINT format) {
    HANDLE h = GetClipboardData(format);
    if (!h) return std::nullopt;
    const auto* p = static_cast<const Char*>(GlobalLock(h));
    if (!p) return std::nullopt;
    const size_t units = GlobalSize(h) / sizeof(Char);
    std::basic_string<Char> out(p, units);
    GlobalUnlock(h);
    out.resize(std::min(out.size(), out.find(Char(0))));
    return out;
}
}  // namespace

std::string localeBlock(LCID locale) {
    // The four bytes of the LCID in memory order, the layout CF_LOCALE holds.
    return std::string(reinterpret_cast<const char*>(&locale), sizeof locale);
}

const char* markName(int mark) {
    static const char* const names[kMarkCount] = {
        "ExcludeClipboardContentFromMonitorProcessing", "CanIncludeInClipboardHistory",
        "CanUploadToCloudClipboard", "Clipboard Viewer Ignore"};
    // An index outside 0..kMarkCount-1 gives an empty name.
    return mark >= 0 && mark < kMarkCount ? names[mark] : "";
}

// RegisterClipboardFormatA returns the same id for the same name in every process, so writer and
// reader agree on the format.
UINT markFormat(int mark) { return RegisterClipboardFormatA(markName(mark)); }

std::string dwordBlock(DWORD value) { return std::string(reinterpret_cast<const char*>(&value), sizeof value); }

namespace {
// Only these two marks carry a DWORD; the other marks are compared by presence alone.
bool holdsDword(int mark) { return mark == kCanIncludeInHistory || mark == kCanUploadToCloud; }
}  // namespace

// Marks must be present or absent alike; for the two DWORD marks the values (including the
// short-block value) must also match.
bool sameMarks(const ClipboardMarks& want, const ClipboardMarks& got) {
    for (int mark = 0; mark < kMarkCount; ++mark) {
        if (want[mark].has_value() != got[mark].has_value()) return false;
        if (holdsDword(mark) && want[mark] != got[mark]) return false;
    }
    return true;
}

// Lists present marks, for example "CanIncludeInClipboardHistory = 0, Clipboard Viewer Ignore"; a
// DWORD mark with a block too short reads " (short block)".
std::string describeMarks(const ClipboardMarks& marks) {
    std::string out;
    for (int mark = 0; mark < kMarkCount; ++mark) {
        if (!marks[mark]) continue;
        out += out.empty() ? "" : ", ";
        out += markName(mark);
        if (holdsDword(mark))
            out += *marks[mark] == kShortMarkBlock ? " (short block)" : " = " + std::to_string(*marks[mark]);
    }
    return out.empty() ? "no marks" : out;
}

namespace {
// A mark of the open clipboard as a reader finds it.
std::optional<DWORD> markRead(UINT format) {
    HANDLE h = GetClipboardData(format);
    if (!h) return std::nullopt;
    // A present mark whose block is shorter than a DWORD, or cannot be locked, reads as
    // kShortMarkBlock.
    DWORD value = kShortMarkBlock;
    if (const auto* p = static_cast<const char*>(GlobalLock(h))) {
        if (GlobalSize(h) >= sizeof value) memcpy(&value, p, sizeof value);
        GlobalUnlock(h);
    }
    return value;
}
}  // namespace

// Reads both texts, the locale and all marks during one opening, so they all come from the same
// clipboard contents. Each field stays empty when its format is absent, and every one does when
// the clipboard cannot be opened.
ClipboardTexts clipboardTexts() {
    ClipboardTexts out;
    if (!openClipboardPatiently()) return out;
    out.text = readFormat<char>(CF_TEXT);
    out.unicode = readFormat<wchar_t>(CF_UNICODETEXT);
    if (HANDLE h = GetClipboardData(CF_LOCALE)) {
        if (const auto* p = static_cast<const char*>(GlobalLock(h))) {
            // A locale block shorter than a DWORD is reported as kShortLocaleBlock.
            DWORD lcid = kShortLocaleBlock;
            if (GlobalSize(h) >= sizeof lcid) memcpy(&lcid, p, sizeof lcid);
            out.locale = lcid;
            GlobalUnlock(h);
        }
    }
    for (int mark = 0; mark < kMarkCount; ++mark) out.marks[mark] = markRead(markFormat(mark));
    CloseClipboard();
    return out;
}

std::optional<std::wstring> clipboardUnicode() { return clipboardTexts().unicode; }

// ---- code pages ------------------------------------------------------------

UINT ansiCodePageOf(DWORD locale) {
    if (locale == kShortLocaleBlock) return 0;
    DWORD codePage = 0;
    // With LOCALE_RETURN_NUMBER the answer is a DWORD written into the buffer, whose size is given
    // in wchar_t units (two). Returns 0 for the short-block value or a locale the system does not
    // know.
    if (!GetLocaleInfoW(locale, LOCALE_IDEFAULTANSICODEPAGE | LOCALE_RETURN_NUMBER,
                        reinterpret_cast<wchar_t*>(&codePage), sizeof codePage / sizeof(wchar_t)))
        return 0;
    return codePage;
}

LCID inputLanguage() {
    // The low word of the keyboard layout handle is the input language identifier.
    return LOWORD(reinterpret_cast<UINT_PTR>(GetKeyboardLayout(0)));
}

std::string codePageReport() {
    char line[200];
    snprintf(line, sizeof line,
             "code pages: ACP %u, OEM %u, input language 0x%04lX (ANSI %u), system locale 0x%04lX, user locale 0x%04lX",
             GetACP(), GetOEMCP(), static_cast<unsigned long>(inputLanguage()), ansiCodePageOf(inputLanguage()),
             static_cast<unsigned long>(GetSystemDefaultLCID()), static_cast<unsigned long>(GetUserDefaultLCID()));
    return line;
}

bool lacksSomeOf(const std::wstring& text, UINT codePage) {
    // True when narrowing to the code page and widening back does not give the same text: in code
    // page 1252, U+6771 turns into a replacement character, so the round trip differs.
    return widen(narrow(text, codePage), codePage) != text;
}

// Manual-reset events: ready_ is set once the thread has tried to open the clipboard, release_
// when the holder should let go. The constructor waits up to 5 s for ready_, so on return the
// clipboard is normally held, with opened_ telling whether the opening worked.
ClipboardHolder::ClipboardHolder(DWORD holdMs) : holdMs_(holdMs) {
    ready_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    release_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    thread_ = CreateThread(nullptr, 0, &ClipboardHolder::run, this, 0, nullptr);
    if (thread_) WaitForSingleObject(ready_, 5000);
}

ClipboardHolder::~ClipboardHolder() {
    // Tells the thread to let go and gives it up to 5 s to close the clipboard and end before the
    // handles are closed.
    SetEvent(release_);
    if (thread_) {
        WaitForSingleObject(thread_, 5000);
        CloseHandle(thread_);
    }
    CloseHandle(ready_);
    CloseHandle(release_);
}

DWORD WINAPI ClipboardHolder::run(void* self) {
    auto* holder = static_cast<ClipboardHolder*>(self);
    // Opened for a window of this thread: Wine lets a second OpenClipboard(NULL)
    // through while the clipboard is open for no window, but not while it is
    // open for a window.
    HWND window = CreateWindowExW(0, L"STATIC", L"e2e clipboard holder", 0, 0, 0, 1, 1,
                                  HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr), nullptr);
    // Others may hold the clipboard for a moment, so opening is retried for up to 3 s.
    const ULONGLONG deadline = GetTickCount64() + 3000;
    while (!(holder->opened_ = window && OpenClipboard(window) != FALSE) &&
           GetTickCount64() < deadline)
        Sleep(10);
    // An INFINITE hold lasts until release; any other is counted from the moment the clipboard was
    // opened, not from construction.
    const ULONGLONG heldUntil =
        holder->holdMs_ == INFINITE ? ~0ull : GetTickCount64() + holder->holdMs_;
    SetEvent(holder->ready_);
    // Serve this thread's messages while holding, so nothing that talks to
    // the window waits on it.
    auto left = [&]() -> DWORD {
        if (holder->holdMs_ == INFINITE) return INFINITE;
        const ULONGLONG now = GetTickCount64();
        return now >= heldUntil ? 0 : static_cast<DWORD>(heldUntil - now);
    };
    // WAIT_OBJECT_0 (release) or a timeout at the end of the hold ends the loop; only
    // WAIT_OBJECT_0 + 1, a message arriving, keeps it going.
    while (MsgWaitForMultipleObjects(1, &holder->release_, FALSE, left(), QS_ALLINPUT) ==
           WAIT_OBJECT_0 + 1) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    }
    // The clipboard is closed before the window it was opened for is destroyed.
    if (holder->opened_) CloseClipboard();
    if (window) DestroyWindow(window);
    return 0;
}

// ---- a clipboard owner that hangs -----------------------------------------

namespace {

// Indices into the five named events shared by the test process and the helper.
constexpr int kReady = 0, kRelease = 1, kAsked = 2, kRendered = 3, kQuit = 4;
const wchar_t* const kEventSuffix[5] = {L"ready", L"release", L"asked", L"rendered", L"quit"};
// However it is left, the helper ends by itself after this.
constexpr DWORD kHelperLifeMs = 120000;

std::wstring eventName(const std::wstring& tag, int which) {
    // Tag "1234-1" with kAsked gives "QuillbankE2EHungOwner-1234-1-asked".
    return L"QuillbankE2EHungOwner-" + tag + L"-" + kEventSuffix[which];
}

std::wstring hexOf(const std::wstring& text) {
    std::wstring out;
    wchar_t unit[8];
    for (wchar_t c : text) {
        swprintf(unit, 8, L"%04X", static_cast<unsigned>(c));
        out += unit;
    }
    return out.empty() ? L"-" : out;
}

std::wstring unhex(const char* hex) {
    std::wstring out;
    // Reads complete groups of four digits only; a shorter group at the end is ignored.
    for (size_t i = 0; hex[i] && hex[i + 1] && hex[i + 2] && hex[i + 3]; i += 4) {
        char unit[5] = {hex[i], hex[i + 1], hex[i + 2], hex[i + 3], 0};
        out += static_cast<wchar_t>(strtoul(unit, nullptr, 16));
    }
    return out;
}

// The helper's state: one process, one thread.
struct Owner {
    HungOwner::Mode mode;
    std::wstring text;
    HANDLE events[5] = {};
    HWND window = nullptr;
};
// Set before the window exists, so the window procedure finds the helper's state through it.
Owner* theOwner = nullptr;

HGLOBAL blockOf(UINT format, const std::wstring& text) {
    // Wide text as UTF-16 with its terminator, any other format narrowed with a NUL appended.
    std::string bytes = format == CF_UNICODETEXT ? unicodeBlock(text) : narrow(text) + '\0';
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    if (!h) return nullptr;
    memcpy(GlobalLock(h), bytes.data(), bytes.size());
    GlobalUnlock(h);
    return h;
}

void render(UINT format) {
    // Only the two text formats are rendered; a request for any other is left unanswered.
    if (format != CF_TEXT && format != CF_UNICODETEXT) return;
    if (HGLOBAL h = blockOf(format, theOwner->text))
        if (!SetClipboardData(format, h)) GlobalFree(h);
}

void pumpAll() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
}

// What it still owes, while it still owns the clipboard, so that its text
// outlives it.
void renderAll() {
    // Wait up to 3 s for the clipboard, pumping meanwhile so WM_RENDERFORMAT requests from whoever
    // holds it open are answered rather than both sides waiting.
    const ULONGLONG deadline = GetTickCount64() + 3000;
    bool opened = false;
    // Someone may hold the clipboard open while asking us to render: answer.
    while (!(opened = OpenClipboard(theOwner->window) != FALSE) && GetTickCount64() < deadline) {
        pumpAll();
        Sleep(10);
    }
    if (!opened) return;
    // Renders only while this window still owns the clipboard; once another program has taken it
    // over, the formats are no longer this helper's to set.
    if (GetClipboardOwner() == theOwner->window) {
        render(CF_UNICODETEXT);
        render(CF_TEXT);
    }
    CloseClipboard();
}

LRESULT CALLBACK ownerProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_RENDERFORMAT) {
        // Signalled before any waiting, so the test learns a reader asked even while the helper
        // then hangs.
        SetEvent(theOwner->events[kAsked]);
        // In InRender mode the helper blocks here until released, so the reader's request for the
        // data waits on a hung owner.
        if (theOwner->mode == HungOwner::Mode::InRender)
            WaitForSingleObject(theOwner->events[kRelease], kHelperLifeMs);
        render(static_cast<UINT>(wp));
        SetEvent(theOwner->events[kRendered]);
        return 0;
    }
    if (msg == WM_RENDERALLFORMATS) {
        // The owner is asked to render everything it still owes: its text then outlives it.
        renderAll();
        return 0;
    }
    return DefWindowProcW(w, msg, wp, lp);
}

}  // namespace

// Entry point of the helper process. argv[2] picks the mode (anything but "before" means
// InRender), argv[3] is the tag and argv[4] the text in hex. Exit codes: 2 bad arguments, 3 an
// event missing, 4 no window, 5 clipboard never opened, 0 after a normal run.
int runHungOwner(int argc, char** argv) {
    if (argc != 5) return 2;
    Owner owner;
    owner.mode = strcmp(argv[2], "before") == 0 ? HungOwner::Mode::Before : HungOwner::Mode::InRender;
    const std::wstring tag = widen(argv[3]);
    owner.text = strcmp(argv[4], "-") == 0 ? std::wstring() : unhex(argv[4]);
    for (int i = 0; i < 5; ++i) {
        // The events are created by the HungOwner constructor in the test process; the helper only
        // opens them by name.
        owner.events[i] = OpenEventW(EVENT_MODIFY_STATE | SYNCHRONIZE, FALSE, eventName(tag, i).c_str());
        if (!owner.events[i]) return 3;
    }
    theOwner = &owner;
    WNDCLASSW wc = {};
    wc.lpfnWndProc = ownerProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"QuillbankE2EHungOwner";
    RegisterClassW(&wc);
    owner.window = CreateWindowExW(0, wc.lpszClassName, L"hung owner", WS_POPUP, 0, 0, 1, 1, nullptr,
                                   nullptr, wc.hInstance, nullptr);
    if (!owner.window) return 4;
    const ULONGLONG deadline = GetTickCount64() + 5000;
    bool opened = false;
    while (!(opened = OpenClipboard(owner.window) != FALSE) && GetTickCount64() < deadline) Sleep(10);
    if (!opened) return 5;
    EmptyClipboard();
    // Null handles announce delayed rendering: both formats are listed but their data is only made
    // on WM_RENDERFORMAT.
    SetClipboardData(CF_UNICODETEXT, nullptr);
    SetClipboardData(CF_TEXT, nullptr);
    CloseClipboard();
    // Signalled after CloseClipboard, so once the test sees ready the helper owns a closed
    // clipboard.
    SetEvent(owner.events[kReady]);

    // Before: not a message is looked at until the release.
    if (owner.mode == HungOwner::Mode::Before) WaitForSingleObject(owner.events[kRelease], kHelperLifeMs);
    // Messages are pumped until the quit event, or the helper's lifetime runs out; any other wake
    // result also ends the loop.
    const ULONGLONG end = GetTickCount64() + kHelperLifeMs;
    for (;;) {
        const ULONGLONG now = GetTickCount64();
        if (now >= end) break;
        DWORD woke = MsgWaitForMultipleObjects(1, &owner.events[kQuit], FALSE,
                                               static_cast<DWORD>(end - now), QS_ALLINPUT);
        if (woke != WAIT_OBJECT_0 + 1) break;
        pumpAll();
    }
    // Renders what is still owed before the window goes, so the text stays on the clipboard after
    // the helper ends.
    renderAll();
    DestroyWindow(owner.window);
    for (HANDLE e : owner.events) CloseHandle(e);
    return 0;
}

HungOwner::HungOwner(Mode mode, const std::wstring& text) {
    static LONG count = 0;
    // The tag joins this process's id with a counter, so event names differ across concurrent test
    // processes and across helpers started by one process.
    const std::wstring tag =
        std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(InterlockedIncrement(&count));
    for (int i = 0; i < 5; ++i) {
        events_[i] = CreateEventW(nullptr, TRUE, FALSE, eventName(tag, i).c_str());
        // Manual-reset and unsignalled; if one cannot be created the constructor stops with no
        // helper started.
        if (!events_[i]) return;
    }
    wchar_t self[MAX_PATH] = {};
    if (!GetModuleFileNameW(nullptr, self, MAX_PATH)) return;
    // Relaunches this same executable with kHungOwnerArgument; the arguments follow the order
    // runHungOwner reads from argv.
    process_ = Process::start(self, widen(kHungOwnerArgument) + (mode == Mode::Before ? L" before " : L" render ") +
                                        tag + L" " + hexOf(text));
    if (!process_.valid()) return;
    // Pumping: its taking the clipboard over tells the last owner, which may
    // be the driver's own window.
    ready_ = waitUntil(
        [&] {
            return WaitForSingleObject(events_[kReady], 0) == WAIT_OBJECT_0 || !process_.running();
        },
        kStartWait) &&
             WaitForSingleObject(events_[kReady], 0) == WAIT_OBJECT_0;
}

bool HungOwner::asked(DWORD timeoutMs) {
    // Polled through waitUntil, so this thread keeps pumping while it waits for the helper to be
    // asked for data.
    return waitUntil([&] { return WaitForSingleObject(events_[kAsked], 0) == WAIT_OBJECT_0; }, timeoutMs);
}

bool HungOwner::rendered(DWORD timeoutMs) {
    return waitUntil([&] { return WaitForSingleObject(events_[kRendered], 0) == WAIT_OBJECT_0; }, timeoutMs);
}

void HungOwner::release() {
    if (events_[kRelease]) SetEvent(events_[kRelease]);
}

// Releases the helper and tells it to quit, waits briefly for its exit code, kills it if still
// running, then closes every event handle.
std::optional<DWORD> HungOwner::end() {
    if (process_.valid()) {
        release();
        if (events_[kQuit]) SetEvent(events_[kQuit]);
        exitCode_ = process_.waitExit(kShortWait);
        process_.terminate();
    }
    for (HANDLE& e : events_) {
        if (e) CloseHandle(e);
        e = nullptr;
    }
    return exitCode_;
}

// ---- another program: Wine's notepad ---------------------------------------

Notepad::Notepad() {
    wchar_t system[MAX_PATH] = {};
    if (!GetSystemDirectoryW(system, MAX_PATH)) return;
    process_ = Process::start(std::wstring(system) + L"\\notepad.exe");
    if (!process_.valid()) return;
    waitUntil(
        [&] {
            window_ = findOneTopLevel(process_.pid(), L"Notepad", nullptr);
            return window_ && IsWindowVisible(window_);
        },
        kStartWait);
    if (window_) edit_ = FindWindowExW(window_, nullptr, L"Edit", nullptr);
}

bool Notepad::bringToFront() {
    SetForegroundWindow(window_);
    // Waits until the system reports the window as foreground; SetForegroundWindow alone may not
    // make it so.
    return waitUntil([&] { return GetForegroundWindow() == window_; });
}

void Notepad::selectAllAndCopy() {
    // Ctrl+A selects all and Ctrl+Insert copies, through injected keys into the foreground window.
    pressCtrl('A');
    pressCtrl(VK_INSERT);
}

void Notepad::clear() {
    pressCtrl('A');
    pressKey(VK_DELETE);
}

// ---- screen --------------------------------------------------------------

Image captureScreen(const RECT& area) {
    Image image;
    image.width = area.right - area.left;
    image.height = area.bottom - area.top;
    if (image.width <= 0 || image.height <= 0) return image;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = image.width;
    info.bmiHeader.biHeight = -image.height;  // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    void* bits = nullptr;
    // A 32-bit top-down DIB, so pixel i lies at x = i mod width, y = i / width.
    HBITMAP dib = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, dib);
    BitBlt(memory, 0, 0, image.width, image.height, screen, area.left, area.top, SRCCOPY);
    // GDI may batch the blit; flushing makes sure the bits are written before they are read.
    GdiFlush();
    image.pixels.resize(static_cast<size_t>(image.width) * image.height);
    const auto* bgra = static_cast<const unsigned char*>(bits);
    // The DIB stores each pixel as blue, green, red and an unused byte; RGB() puts them back in
    // COLORREF order.
    for (size_t i = 0; i < image.pixels.size(); ++i)
        image.pixels[i] = RGB(bgra[i * 4 + 2], bgra[i * 4 + 1], bgra[i * 4 + 0]);
    SelectObject(memory, old);
    DeleteObject(dib);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return image;
}

COLORREF screenPixel(POINT p) {
    HDC screen = GetDC(nullptr);
    COLORREF c = GetPixel(screen, p.x, p.y);
    ReleaseDC(nullptr, screen);
    return c;
}

Image settledCapture(HWND window, COLORREF background, DWORD timeoutMs) {
    return settledCapture(windowRect(window), background, timeoutMs);
}

// Settled means two captures in a row are equal and show something other than the background. The
// first capture is compared with an empty image and so never counts. On timeout an empty Image is
// returned.
Image settledCapture(const RECT& area, COLORREF background, DWORD timeoutMs) {
    Image last, now;
    const bool settled = waitUntil(
        [&] {
            now = captureScreen(area);
            const bool inked = std::any_of(now.pixels.begin(), now.pixels.end(),
                                           [&](COLORREF c) { return c != background; });
            const bool same = inked && now.pixels == last.pixels;
            last = now;
            return same;
        },
        timeoutMs);
    return settled ? now : Image();
}

bool saveBmp(const Image& image, const std::wstring& path) {
    // 24-bit rows are padded to a multiple of four bytes: width 5 needs 15 bytes and takes 16.
    const int rowBytes = (image.width * 3 + 3) & ~3;
    BITMAPFILEHEADER file = {};
    BITMAPINFOHEADER header = {};
    header.biSize = sizeof header;
    header.biWidth = image.width;
    header.biHeight = image.height;  // bottom row first
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biCompression = BI_RGB;
    header.biSizeImage = static_cast<DWORD>(rowBytes) * image.height;
    // The BMP signature, the characters "BM" read as a little-endian WORD.
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof file + sizeof header;
    file.bfSize = file.bfOffBits + header.biSizeImage;
    std::vector<unsigned char> data(header.biSizeImage);
    for (int y = 0; y < image.height; ++y) {
        // Image rows run top to bottom and BMP rows bottom to top, so row y is written at height -
        // 1 - y.
        unsigned char* row = data.data() + static_cast<size_t>(image.height - 1 - y) * rowBytes;
        for (int x = 0; x < image.width; ++x) {
            COLORREF c = image.at(x, y);
            row[x * 3 + 0] = GetBValue(c);
            row[x * 3 + 1] = GetGValue(c);
            row[x * 3 + 2] = GetRValue(c);
        }
    }
    HANDLE out = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (out == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    bool ok = WriteFile(out, &file, sizeof file, &written, nullptr) &&
              WriteFile(out, &header, sizeof header, &written, nullptr) &&
              WriteFile(out, data.data(), static_cast<DWORD>(data.size()), &written, nullptr);
    CloseHandle(out);
    return ok;
}

std::string colourName(COLORREF c) {
    char text[40];
    snprintf(text, sizeof text, "RGB(%u,%u,%u)", GetRValue(c), GetGValue(c), GetBValue(c));
    return text;
}

// ---- the system the tests run on -------------------------------------------

std::string wineVersion() {
    using GetVersion = const char*(CDECL*)();
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    auto get = ntdll ? reinterpret_cast<GetVersion>(
                           reinterpret_cast<void*>(GetProcAddress(ntdll, "wine_get_version")))
                     : nullptr;
    return get ? std::string(get()) : std::string();
}

int wineMajor() {
    // atoi reads the digits before the first dot: "9.0" gives 9, Windows' empty string 0. Computed
    // once per process.
    static const int major = atoi(wineVersion().c_str());
    return major;
}

std::string systemName() {
    const std::string version = wineVersion();
    return version.empty() ? "Windows" : "Wine " + version;
}

// Wine 9 is taken for Wine 8: neither was seen to behave as Windows here.
bool drawsBitmapFaces() { return wineMajor() == 0 || wineMajor() >= 10; }
// True on Windows (major 0) and on Wine 10 or later.
bool keepsInjectedKeyState() { return wineMajor() == 0 || wineMajor() >= 10; }

namespace {
// TRUE only for WM_INITDIALOG; every other message goes to the default dialog handling.
INT_PTR CALLBACK calibrationProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }
}  // namespace

// Creates a hidden dialog in memory from a DLGTEMPLATEEX with an 8-point bold MS Sans Serif font
// and maps a 4 by 8 dialog-unit rectangle, which MapDialogRect turns into the pixel width and
// height of the dialog's base units. When creation fails, a default DialogUnits is kept. Done once
// and cached.
const DialogUnits& productDialogUnits() {
    static const DialogUnits units = [] {
        // The template as the product's dialog engine writes it, invisible
        // and without controls: only its font matters.
        std::vector<WORD> t;
        auto dword = [&](DWORD v) {
            t.push_back(LOWORD(v));
            t.push_back(HIWORD(v));
        };
        auto text = [&](const wchar_t* s) {
            for (; *s; ++s) t.push_back(*s);
            t.push_back(0);
        };
        t.push_back(1);       // dlgVer
        t.push_back(0xFFFF);  // DLGTEMPLATEEX
        dword(0);             // helpID
        dword(0);             // exStyle
        dword(WS_POPUP | WS_CAPTION | DS_SETFONT | DS_MODALFRAME);
        // Zero items, then x, y, width and height in dialog units.
        for (WORD w : {0, 0, 0, 100, 100}) t.push_back(w);  // no items; x, y, w, h
        t.push_back(0);  // no menu
        t.push_back(0);  // the dialog class
        text(L"");
        t.push_back(8);    // points
        t.push_back(700);  // weight
        // The italic flag and the charset are one byte each, sharing one WORD.
        t.push_back(0);    // italic 0, charset 0
        text(L"MS Sans Serif");
        DialogUnits u;
        HWND dialog = CreateDialogIndirectParamW(GetModuleHandleW(nullptr),
                                                 reinterpret_cast<LPCDLGTEMPLATEW>(t.data()), nullptr,
                                                 calibrationProc, 0);
        RECT r = {0, 0, 4, 8};
        if (dialog && MapDialogRect(dialog, &r)) u = {r.right, r.bottom};
        if (dialog) DestroyWindow(dialog);
        return u;
    }();
    return units;
}

// ---- registry ------------------------------------------------------------

WineVersionOverride::WineVersionOverride(const std::wstring& exeName, const std::wstring& version)
    : key_(L"Software\\Wine\\AppDefaults\\" + exeName) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, key_.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return;
    ok_ = RegSetValueExW(key, L"Version", 0, REG_SZ, reinterpret_cast<const BYTE*>(version.c_str()),
                         static_cast<DWORD>((version.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
    RegCloseKey(key);
}

// RegDeleteKeyW removes the key only when it has no subkeys.
WineVersionOverride::~WineVersionOverride() { RegDeleteKeyW(HKEY_CURRENT_USER, key_.c_str()); }

TempDir::TempDir() {
    wchar_t base[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, base);
    wchar_t name[64];
    // Process id and tick count together make the name differ between concurrent runs; a failed
    // creation is ignored.
    swprintf(name, 64, L"qb-e2e-%lu-%llu", GetCurrentProcessId(),
             static_cast<unsigned long long>(GetTickCount64()));
    path_ = std::wstring(base) + name;
    CreateDirectoryW(path_.c_str(), nullptr);
}

TempDir::~TempDir() {
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW((path_ + L"\\*").c_str(), &found);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            // Only plain files directly inside are deleted; RemoveDirectoryW then succeeds only if
            // nothing else is left.
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                DeleteFileW((path_ + L"\\" + found.cFileName).c_str());
        } while (FindNextFileW(find, &found));
        FindClose(find);
    }
    RemoveDirectoryW(path_.c_str());
}

// ---- a program that cannot answer, and the program's hotkey ids -----------

SuspendedProcess::SuspendedProcess(DWORD pid) {
    // The snapshot lists every thread on the system; only those of pid are suspended, and threads
    // that start later are not.
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return;
    THREADENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID != pid) continue;
        HANDLE thread = OpenThread(THREAD_SUSPEND_RESUME, FALSE, entry.th32ThreadID);
        if (!thread) continue;
        // SuspendThread returns (DWORD)-1 on failure; only threads actually suspended keep their
        // handle.
        if (SuspendThread(thread) == static_cast<DWORD>(-1))
            CloseHandle(thread);
        else
            threads_.push_back(thread);
    }
    CloseHandle(snapshot);
}

// Each thread is resumed once, undoing its one suspension, and its handle closed.
SuspendedProcess::~SuspendedProcess() {
    for (HANDLE thread : threads_) {
        ResumeThread(thread);
        CloseHandle(thread);
    }
}

// Scans the global atom table's string range 0xC000..0xFFFF for names that start with baseName and
// a space and have more after it: "base 3" matches, "base" alone does not. The matching atoms are
// returned as hotkey ids.
std::vector<WPARAM> hotkeyIdsNamed(const char* baseName) {
    const std::string prefix = std::string(baseName) + " ";
    std::vector<WPARAM> ids;
    char name[256];
    for (UINT atom = 0xC000; atom <= 0xFFFF; ++atom) {
        const UINT n = GlobalGetAtomNameA(static_cast<ATOM>(atom), name, sizeof name);
        if (n > prefix.size() && std::strncmp(name, prefix.c_str(), prefix.size()) == 0)
            ids.push_back(atom);
    }
    return ids;
}

}  // namespace e2e
