// The main window as another program sees it right after start-up, and the
// ways the process starts and ends.
#include <gtest/gtest.h>

#include <cstdio>
#include <cwchar>
#include <cwctype>

#include "support/app.h"

using namespace e2e;

namespace {

// Style values of the main window's controls.
constexpr DWORD kHeader = 0x50001001;  // WS_CHILD|WS_VISIBLE|SS_SUNKEN|SS_CENTER
constexpr DWORD kTag = 0x50000101;     // WS_CHILD|WS_VISIBLE|SS_NOTIFY|SS_CENTER
constexpr DWORD kCell = 0x50000001;    // WS_CHILD|WS_VISIBLE|SS_CENTER
constexpr DWORD kContents = 0x50000081;  // WS_CHILD|WS_VISIBLE|SS_NOPREFIX|SS_CENTER
constexpr DWORD kPlain = 0x50000000;   // WS_CHILD|WS_VISIBLE
constexpr DWORD kBar = 0x50800001;     // WS_CHILD|WS_VISIBLE|WS_BORDER|PBS_SMOOTH
// Extended styles as read back: the system adds WS_EX_STATICEDGE to a sunken static.
constexpr DWORD kHeaderEx = 0x00020000;
constexpr DWORD kBarEx = 0x00000020;   // WS_EX_TRANSPARENT

constexpr const wchar_t* kStatic = L"Static";
constexpr const wchar_t* kProgress = L"msctls_progress32";
constexpr const char* kBarText = "msctls_progress32_1";

struct ExpectedControl {
    int id;
    const wchar_t* cls;
    const char* text;
    int x, y, w, h;  // dialog units
    DWORD style;
    DWORD exStyle;
};

// The 46 controls in the order they are created (which is also their z-order).
const ExpectedControl kControls[46] = {
    {1001, kStatic, "Memory", 5, 7, 35, 13, kHeader, kHeaderEx},
    {1003, kStatic, "Contents", 40, 7, 265, 13, kHeader, kHeaderEx},
    {1004, kStatic, "#1#", 6, 20, 35, 10, kTag, 0},
    {1005, kStatic, "#2#", 6, 30, 35, 10, kTag, 0},
    {1006, kStatic, "#3#", 6, 40, 35, 10, kTag, 0},
    {1007, kStatic, "#4#", 6, 50, 35, 10, kTag, 0},
    {1008, kStatic, "#5#", 6, 60, 35, 10, kTag, 0},
    {1009, kStatic, "#6#", 6, 70, 35, 10, kTag, 0},
    {1010, kStatic, "#7#", 5, 80, 35, 10, kTag, 0},
    {1011, kStatic, "#8#", 6, 90, 35, 10, kTag, 0},
    {1012, kStatic, "#9#", 6, 100, 35, 10, kTag, 0},
    {1013, kStatic, "#0#", 6, 110, 35, 10, kTag, 0},
    {1015, kStatic, "", 40, 20, 265, 10, kContents, 0},
    {1016, kStatic, "", 40, 30, 265, 10, kContents, 0},
    {1017, kStatic, "", 40, 40, 265, 10, kContents, 0},
    {1018, kStatic, "", 40, 50, 265, 10, kContents, 0},
    {1019, kStatic, "", 40, 60, 265, 10, kContents, 0},
    {1020, kStatic, "", 40, 70, 265, 10, kContents, 0},
    {1021, kStatic, "", 40, 80, 265, 10, kContents, 0},
    {1022, kStatic, "", 40, 90, 265, 10, kContents, 0},
    {1023, kStatic, "", 40, 100, 265, 10, kContents, 0},
    {1024, kStatic, "", 40, 110, 265, 10, kContents, 0},
    {1026, kProgress, kBarText, 5, 125, 395, 15, kBar, kBarEx},
    {2000, kStatic, "Alt + H --> Help", 420, 130, 80, 12, kPlain, 0},
    {1027, kStatic, "", 306, 100, 94, 10, kCell, 0},
    {1137, kStatic, "Capacity", 400, 7, 90, 13, kHeader, kHeaderEx},
    {1126, kProgress, kBarText, 401, 20, 90, 10, kBar, kBarEx},
    {1127, kProgress, kBarText, 401, 30, 90, 10, kBar, kBarEx},
    {1128, kProgress, kBarText, 401, 40, 90, 10, kBar, kBarEx},
    {1129, kProgress, kBarText, 401, 50, 90, 10, kBar, kBarEx},
    {1130, kProgress, kBarText, 401, 60, 90, 10, kBar, kBarEx},
    {1131, kProgress, kBarText, 401, 70, 90, 10, kBar, kBarEx},
    {1132, kProgress, kBarText, 401, 80, 90, 10, kBar, kBarEx},
    {1133, kProgress, kBarText, 401, 90, 90, 10, kBar, kBarEx},
    {1134, kProgress, kBarText, 401, 100, 90, 10, kBar, kBarEx},
    {1135, kProgress, kBarText, 401, 110, 90, 10, kBar, kBarEx},
    {1028, kStatic, "", 306, 20, 94, 10, kCell, 0},
    {1029, kStatic, "", 306, 30, 94, 10, kCell, 0},
    {1030, kStatic, "", 306, 40, 94, 10, kCell, 0},
    {1031, kStatic, "", 306, 50, 94, 10, kCell, 0},
    {1032, kStatic, "", 306, 60, 94, 10, kCell, 0},
    {1033, kStatic, "", 306, 70, 94, 10, kCell, 0},
    {1034, kStatic, "", 306, 80, 94, 10, kCell, 0},
    {1035, kStatic, "", 306, 90, 94, 10, kCell, 0},
    {1036, kStatic, "", 306, 110, 94, 10, kCell, 0},
    {1037, kStatic, "Stored", 306, 7, 94, 13, kHeader, kHeaderEx},
};

// Dialog units to pixels with the product's dialog font, as this system
// draws it (see productDialogUnits).
int pxX(int du) { return productDialogUnits().x(du); }
int pxY(int du) { return productDialogUnits().y(du); }


std::string hex(DWORD v) {
    char s[16];
    snprintf(s, sizeof s, "0x%08lX", static_cast<unsigned long>(v));
    return s;
}

}  // namespace

// ---- the window ----------------------------------------------------------

TEST_F(AppTest, MainWindowIsATopmostCaptionedPopupWithoutSystemMenu) {
    HWND w = app.main();
    EXPECT_TRUE(sameClass(w, L"#32770"));
    EXPECT_EQ(windowText(w), L"Quillbank ...");
    EXPECT_TRUE(IsWindowVisible(w));
    EXPECT_EQ(GetParent(w), nullptr);
    EXPECT_EQ(GetWindow(w, GW_OWNER), nullptr);

    // 0x84C000D4 as created; WS_VISIBLE once shown (WS_CLIPSIBLINGS is in it already).
    EXPECT_EQ(hex(windowStyle(w)), hex(0x84C000D4 | WS_VISIBLE | WS_CLIPSIBLINGS));
    EXPECT_EQ(windowStyle(w) & WS_SYSMENU, 0u);
    EXPECT_EQ(windowStyle(w) & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX), 0u);
    // WS_EX_TOPMOST | WS_EX_CONTROLPARENT, plus the frame bits 0x101 of a modal frame.
    EXPECT_EQ(hex(windowExStyle(w)), hex(0x00010008 | 0x101));

    // Placed at 70, 70 dialog units from the screen's corner; 497 x 145 units.
    const DialogUnits& units = productDialogUnits();
    ASSERT_GT(units.baseX, 0) << "the dialog units could not be measured";
    std::printf("[layout] %s: a dialog base unit of \"MS Sans Serif\" 8 is %d x %d px\n",
                systemName().c_str(), units.baseX, units.baseY);
    POINT origin = clientOrigin(w);
    EXPECT_NEAR(origin.x, pxX(70), 1);
    EXPECT_NEAR(origin.y, pxY(70), 1);
    SIZE size = clientSize(w);
    EXPECT_NEAR(size.cx, pxX(497), 1);
    EXPECT_NEAR(size.cy, pxY(145), 1);
}

TEST_F(AppTest, MainWindowHasItsFortySixControlsInCreationOrder) {
    std::vector<HWND> children = childWindows(app.main());
    ASSERT_EQ(children.size(), 46u);
    ASSERT_GT(productDialogUnits().baseX, 0) << "the dialog units could not be measured";
    const POINT origin = clientOrigin(app.main());
    for (size_t i = 0; i < children.size(); ++i) {
        const ExpectedControl& e = kControls[i];
        HWND c = children[i];
        SCOPED_TRACE("control #" + std::to_string(i + 1) + " (id " + std::to_string(e.id) + ")");
        EXPECT_EQ(controlId(c), e.id);
        EXPECT_TRUE(sameClass(c, e.cls)) << narrow(className(c));
        EXPECT_EQ(windowTextAnsi(c), e.text);
        EXPECT_EQ(hex(windowStyle(c)), hex(e.style));
        EXPECT_EQ(hex(windowExStyle(c)), hex(e.exStyle));
        EXPECT_TRUE(IsWindowVisible(c));

        RECT r = windowRect(c);
        EXPECT_NEAR(r.left - origin.x, pxX(e.x), 1);
        EXPECT_NEAR(r.top - origin.y, pxY(e.y), 1);
        EXPECT_NEAR(r.right - origin.x, pxX(e.x + e.w), 1);
        EXPECT_NEAR(r.bottom - origin.y, pxY(e.y + e.h), 1);
    }
}

TEST_F(AppTest, RowsStartEmptyAndBarsAtZeroOfHundred) {
    for (const RowIds& row : kRows) {
        SCOPED_TRACE("memory " + std::to_string(row.digit));
        EXPECT_EQ(app.text(row.contents), "");
        EXPECT_EQ(app.text(row.size), "");
        EXPECT_EQ(app.pos(row.fill), 0);
        EXPECT_EQ(progressLow(app.control(row.fill)), 0);
        EXPECT_EQ(progressHigh(app.control(row.fill)), 100);
    }
    EXPECT_EQ(app.pos(kFillTotal), 0);
    EXPECT_EQ(progressLow(app.control(kFillTotal)), 0);
    EXPECT_EQ(progressHigh(app.control(kFillTotal)), 100);
    EXPECT_TRUE(app.boxes().empty());
    EXPECT_TRUE(app.pads().empty());
}

TEST_F(AppTest, CellsFormAChequerboard) {
    struct Sample {
        std::string what;
        int id;
        int inset;  // pixels in from the left edge, away from the centred text
        COLORREF want;
    };
    std::vector<Sample> samples;
    for (int id : {1001, 1003, 1037, 1137})
        samples.push_back({"header " + std::to_string(id), id, 5, kWhite});
    for (const RowIds& row : kRows) {
        const int r = row.digit == 0 ? 10 : row.digit;
        const bool odd = r % 2 == 1;
        const std::string name = "row " + std::to_string(r);
        samples.push_back({name + " tag", row.tag, 4, odd ? kPaleYellow : kBlack});
        samples.push_back({name + " contents", row.contents, 4, odd ? kBlack : kPaleYellow});
        samples.push_back({name + " size", row.size, 4, odd ? kBlack : kPaleYellow});
    }

    // The window paints a little after it shows: wait until every cell has
    // its colour, then report each one from the last screenshot.
    const RECT area = windowRect(app.main());
    Image shot;
    auto colourOf = [&](const Sample& s) {
        POINT p = leftSpot(app.control(s.id), s.inset);
        return shot.at(p.x - area.left, p.y - area.top);
    };
    waitUntil([&] {
        shot = captureScreen(area);
        for (const Sample& s : samples)
            if (colourOf(s) != s.want) return false;
        return true;
    });
    ASSERT_GT(shot.width, 0);
    for (const Sample& s : samples)
        EXPECT_EQ(colourName(colourOf(s)), colourName(s.want)) << s.what;
}

// The manifest must bring version 6 of the common controls, as on Windows:
// the Common-Controls 6.0 assembly of the process's own architecture from the
// side-by-side store, not the system folder's version 5. (Wine's copy in the
// store carries a 5.80 version resource, so the file says nothing here.)
TEST_F(AppTest, LoadsCommonControlsVersionSixThroughItsManifest) {
    std::vector<std::wstring> comctl;
    for (std::wstring m : loadedModules(app.pid())) {
        for (wchar_t& c : m) c = static_cast<wchar_t>(std::towlower(c));
        if (m.size() >= 13 && m.compare(m.size() - 13, 13, L"\\comctl32.dll") == 0)
            comctl.push_back(m);
    }
    ASSERT_EQ(comctl.size(), 1u) << "comctl32 modules: " << comctl.size();
    const bool bits32 = runsAs32Bit(app.process().handle());
    const std::wstring assembly = std::wstring(bits32 ? L"\\winsxs\\x86_" : L"\\winsxs\\amd64_") +
                                  L"microsoft.windows.common-controls_6595b64144ccf1df_6.";
    EXPECT_NE(comctl[0].find(assembly), std::wstring::npos) << narrow(comctl[0]);
    std::printf("%s runs in %s bits with %s\n", narrow(productExe()).c_str(), bits32 ? "32" : "64",
                narrow(comctl[0]).c_str());
}

namespace {
// The columns of a label that its text has drawn on: those with a pixel
// other than the label's background.
int inkWidth(HWND label, COLORREF background) {
    const Image shot = captureScreen(windowRect(label));
    int first = -1, last = -1;
    for (int x = 0; x < shot.width; ++x)
        for (int y = 0; y < shot.height; ++y)
            if (shot.at(x, y) != background) {
                if (first < 0) first = x;
                last = x;
                break;
            }
    return first < 0 ? 0 : last - first + 1;
}
}  // namespace

TEST_F(AppTest, AmpersandsInAMemoryAreShownAsStored) {
    // Rows 1, 3, 5 and 7 share their colours. Read as mnemonics, "a&b" would
    // draw as "ab" and "&&" as "&".
    ASSERT_TRUE(app.store(1, "ab"));
    ASSERT_TRUE(app.store(3, "a&b"));
    ASSERT_TRUE(app.store(5, "&"));
    ASSERT_TRUE(app.store(7, "&&"));
    EXPECT_EQ(app.text(1017), "a&b");
    EXPECT_EQ(app.text(1021), "&&");
    int ab = 0, aAndB = 0, one = 0, two = 0;
    EXPECT_TRUE(waitUntil([&] {
        ab = inkWidth(app.control(1015), kBlack);
        aAndB = inkWidth(app.control(1017), kBlack);
        one = inkWidth(app.control(1019), kBlack);
        two = inkWidth(app.control(1021), kBlack);
        return ab > 0 && one > 0 && aAndB > ab + 2 && two > one * 3 / 2;
    })) << "drawn widths: ab " << ab << ", a&b " << aAndB << ", & " << one << ", && " << two;
}

// A face that links to no other font draws every character it lacks as the
// same missing glyph, so a label holding such characters looks exactly like
// one holding an unassigned code point. Wine 8 draws every face with
// fallback, so there this passes either way and only guards the labels; the
// bitmap face of Windows shows under Wine 10.
TEST_F(AppTest, ContentsLabelsDrawOtherScriptsRatherThanMissingGlyphs) {
    std::printf("[glyphs] %s: %s\n", systemName().c_str(),
                drawsBitmapFaces() ? "draws \"MS Sans Serif\" as the bitmap face: this checks the labels' face"
                                   : "falls back for every face: this only guards that the labels are drawn");
    struct Row {
        int digit;
        std::wstring text;
    };
    // Rows 1, 3, 5 and 7 share their colours; 2 and 9 are there for the
    // screenshot (Cyrillic is linked even to the bitmap face; CJK needs a
    // CJK font that a plain Wine prefix lacks).
    const std::wstring unassigned(6, L'\u0378');
    const Row rows[] = {
        {1, L"\u0391\u03B2\u03B3\u0394\u03B5\u03A9"},  // Greek
        {3, L"\u2713\u2192\u2713\u2192\u2713\u2192"},  // check marks and arrows
        {5, unassigned},
        {7, L"\u2713\u2713\u2713\u2713\u2713\u2713"},
        {2, L"\u041F\u0440\u0438\u0432\u0435\u0442, \u043C\u0438\u0440"},
        {9, L"\u6771\u4EAC \u2190 \u03A9\u03BC\u03AD\u03B3\u03B1"},
    };
    for (const Row& r : rows) {
        ASSERT_TRUE(setClipboardBlocks({{CF_UNICODETEXT, unicodeBlock(r.text)}}));
        pressAlt(digitKey(r.digit));
        ASSERT_TRUE(waitUntil([&] { return windowText(app.control(rowOf(r.digit).contents)) == r.text; }))
            << r.digit;
    }
    Image drawn[10];
    for (int digit : {1, 3, 5, 7}) {
        drawn[digit] = settledCapture(app.control(rowOf(digit).contents), kBlack);
        ASSERT_GT(drawn[digit].width, 0) << "row " << digit << " was not drawn";
    }
    EXPECT_NE(drawn[1].pixels, drawn[5].pixels) << "Greek drawn as missing glyphs";
    EXPECT_NE(drawn[3].pixels, drawn[5].pixels) << "check marks and arrows drawn as missing glyphs";
    EXPECT_NE(drawn[7].pixels, drawn[5].pixels) << "check marks drawn as missing glyphs";
    const std::wstring dir = screenshotDir();
    if (!dir.empty()) {
        ASSERT_TRUE(app.waitPainted());
        EXPECT_TRUE(saveBmp(captureScreen(windowRect(app.main())), dir + L"\\quillbank-scripts.bmp"));
    }
}

TEST_F(AppTest, AllTwentyFourCombinationsAreTakenWhileRunning) {
    std::vector<std::string> held = combinationsHeldElsewhere();
    EXPECT_EQ(held.size(), 24u) << ::testing::PrintToString(held);
}

TEST_F(AppTest, ScreenshotOfTheFreshWindow) {
    ASSERT_TRUE(app.waitPainted());
    Image shot = captureScreen(windowRect(app.main()));
    ASSERT_GT(shot.width, 0);
    const std::wstring dir = screenshotDir();
    if (!dir.empty()) {
        EXPECT_TRUE(saveBmp(shot, dir + L"\\quillbank-start.bmp"));
    }
}

// ---- ending --------------------------------------------------------------

TEST_F(AppTest, SystemCloseEndsWithCodeZeroWithoutABox) {
    bool sawBox = false;
    ASSERT_TRUE(PostMessageW(app.main(), WM_SYSCOMMAND, SC_CLOSE, 0));
    bool ended = waitUntil([&] {
        if (!app.boxes().empty()) sawBox = true;
        return !app.process().running();
    });
    ASSERT_TRUE(ended);
    EXPECT_FALSE(sawBox);
    std::optional<DWORD> code = app.process().waitExit(0);
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 0u);
    // Its hotkeys went with it.
    EXPECT_TRUE(combinationsHeldElsewhere().empty());
}

TEST(StartUp, CommandLineArgumentsChangeNothing) {
    for (const wchar_t* arguments : {L"\"a quoted argument\" plain -x /y", L"unquoted", L"\"\""}) {
        SCOPED_TRACE(narrow(arguments));
        App app;
        ASSERT_TRUE(app.start(arguments));
        EXPECT_EQ(windowText(app.main()), L"Quillbank ...");
        EXPECT_EQ(hex(windowStyle(app.main())), hex(0x94C000D4));
        EXPECT_EQ(childWindows(app.main()).size(), 46u);
        EXPECT_EQ(app.text(1004), "#1#");
        EXPECT_EQ(app.text(1017), "");
        EXPECT_TRUE(app.boxes().empty());
        std::optional<DWORD> code = app.shutdown();
        ASSERT_TRUE(code.has_value());
        EXPECT_EQ(*code, 0u);
    }
}

TEST(StartUp, RefusesAWin98PlatformWithABoxAndCode255) {
    TempDir dir;
    const std::wstring copy = dir.path() + L"\\quillbank98.exe";
    ASSERT_TRUE(CopyFileW(productExe().c_str(), copy.c_str(), FALSE));
    WineVersionOverride win98(L"quillbank98.exe", L"win98");
    ASSERT_TRUE(win98.ok());

    Process p = Process::start(copy);
    ASSERT_TRUE(p.valid());
    HWND box = waitForMessageBox(p.pid(), kStartWait);
    ASSERT_NE(box, nullptr) << "no message box";
    EXPECT_EQ(messageBoxText(box), "Win98 No Support");
    EXPECT_EQ(messageBoxCaption(box), "Error");  // no caption given: the system's default
    EXPECT_TRUE(findTopLevel(p.pid(), nullptr, kMainCaption).empty());
    EXPECT_EQ(messageBoxes(p.pid()).size(), 1u);
    // Nothing else has been done: no hotkey is taken.
    EXPECT_TRUE(combinationsHeldElsewhere().empty());

    dismissMessageBox(box);
    std::optional<DWORD> code = p.waitExit(kShortWait);
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 255u);
}

// ---- the tools themselves ------------------------------------------------

TEST(DriverTools, ScreenSamplingSeesAWindowOfTheDriver) {
    const COLORREF colour = RGB(12, 200, 99);
    HBRUSH brush = CreateSolidBrush(colour);
    WNDCLASSW wc = {};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hbrBackground = brush;
    wc.lpszClassName = L"QuillbankE2ESwatch";
    RegisterClassW(&wc);
    HWND swatch = CreateWindowExW(WS_EX_TOPMOST, wc.lpszClassName, L"", WS_POPUP, 1100, 850, 80, 60,
                                  nullptr, nullptr, wc.hInstance, nullptr);
    ASSERT_NE(swatch, nullptr);
    ShowWindow(swatch, SW_SHOWNOACTIVATE);
    UpdateWindow(swatch);

    const POINT centre = {1140, 880};
    EXPECT_TRUE(waitUntil([&] { return screenPixel(centre) == colour; }))
        << colourName(screenPixel(centre));
    Image shot = captureScreen({1100, 850, 1180, 910});
    ASSERT_EQ(shot.width, 80);
    EXPECT_EQ(colourName(shot.at(40, 30)), colourName(colour));
    EXPECT_EQ(colourName(shot.at(1, 1)), colourName(colour));

    DestroyWindow(swatch);
    UnregisterClassW(wc.lpszClassName, wc.hInstance);
    DeleteObject(brush);
}

TEST(DriverTools, ClipboardRoundTripAndSequenceNumber) {
    DWORD before = clipboardSequence();
    ASSERT_TRUE(setClipboardText("driver text"));
    EXPECT_NE(clipboardSequence(), before);
    EXPECT_EQ(clipboardText().value_or("<none>"), "driver text");
    ASSERT_TRUE(emptyClipboard());
    EXPECT_FALSE(clipboardText().has_value());
    ASSERT_TRUE(setClipboardBitmapOnly());
    EXPECT_FALSE(clipboardText().has_value());
    {
        ClipboardHolder holder;
        ASSERT_TRUE(holder.holding());
        EXPECT_FALSE(OpenClipboard(driverWindow()));
    }
    EXPECT_TRUE(setClipboardText("again"));
}
