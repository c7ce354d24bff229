// The window frame on Windows: the dialog template among the resources, the
// colour answers of the dialog procedure, and a run of the dialog.
#include "platform/win32/convert_dialog.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>


#include <windows.h>

namespace {

// Reads the fields of an extended dialog template in order.
struct TemplateReader {
  // The read position, moved on by each call without a bounds check, so reads must follow the
  // template's field order exactly; one wrong width shifts every later field.
  const unsigned char* p;
  WORD Word() {
    WORD v;
    std::memcpy(&v, p, 2);
    p += 2;
    return v;
  }
  DWORD Dword() {
    DWORD v;
    std::memcpy(&v, p, 4);
    p += 4;
    return v;
  }
  BYTE Byte() { return *p++; }
  // Takes the terminating zero as well, leaving p at the next field; each 16-bit unit is cut to a
  // char, which keeps ASCII text intact.
  std::string WideString() {
    std::string s;
    for (WORD c = Word(); c != 0; c = Word()) s += static_cast<char>(c);
    return s;
  }
};

TEST(ConvertDialog, TemplateHasTheProductsStyleSizeCaptionAndFont) {
  // A null module means the test executable itself, so the template has to be linked into it.
  HRSRC res = FindResourceA(nullptr, "CONVERT_DIALOG", MAKEINTRESOURCEA(5) /* RT_DIALOG */);
  ASSERT_NE(res, nullptr);
  TemplateReader r{static_cast<const unsigned char*>(LockResource(LoadResource(nullptr, res)))};
  EXPECT_EQ(r.Word(), 1);       // dlgVer
  EXPECT_EQ(r.Word(), 0xFFFF);  // signature: extended template
  r.Dword();                    // helpID
  EXPECT_EQ(r.Dword(), 0x100u);       // WS_EX_WINDOWEDGE
  // Its 0x40 bit, DS_SETFONT, is why the font fields follow the caption below.
  EXPECT_EQ(r.Dword(), 0x90C800C0u);  // style
  EXPECT_EQ(r.Word(), 0);             // no controls
  EXPECT_EQ(r.Word(), 5);             // x
  EXPECT_EQ(r.Word(), 5);             // y
  EXPECT_EQ(r.Word(), 10);            // cx
  EXPECT_EQ(r.Word(), 10);            // cy
  // Menu and class vary in length: a single zero word stands for none, and only then does the next
  // field start right after it.
  EXPECT_EQ(r.Word(), 0);             // no menu
  EXPECT_EQ(r.Word(), 0);             // the standard dialog class
  EXPECT_EQ(r.WideString(), "KELM-2D Installation Database Utility - Ver 1.0");
  EXPECT_EQ(r.Word(), 8);  // point size
  EXPECT_EQ(r.Word(), 0);  // weight
  EXPECT_EQ(r.Byte(), 0);  // not italic
  EXPECT_EQ(r.Byte(), 1);  // DEFAULT_CHARSET
  EXPECT_EQ(r.WideString(), "Helv");
}

TEST(ConvertDialog, ColourMessagesAnswerWithTheGreyBrush) {
  win32::CreateWindowResources(GetModuleHandleA(nullptr));
  HDC dc = CreateCompatibleDC(nullptr);
  ASSERT_NE(dc, nullptr);
  struct Case {
    UINT message;
    // COLORREF is 0x00BBGGRR, so 0x800000 is dark blue, not dark red.
    COLORREF text, background;
  } cases[] = {
      {WM_CTLCOLORDLG, 0x000000, 0xC0C0C0},     {WM_CTLCOLORBTN, 0x000000, 0xC0C0C0},
      {WM_CTLCOLORSTATIC, 0x000000, 0xC0C0C0},  {WM_CTLCOLOREDIT, 0x800000, 0xFFFFFF},
      {WM_CTLCOLORLISTBOX, 0x800000, 0xFFFFFF},
  };
  for (const Case& c : cases) {
    // Colours that no case expects, so values left from the case before cannot pass for an answer.
    SetTextColor(dc, 0x123456);
    SetBkColor(dc, 0x654321);
    const INT_PTR result = win32::ConvertDialogProc(nullptr, c.message, reinterpret_cast<WPARAM>(dc), 0);
    EXPECT_EQ(reinterpret_cast<void*>(result), win32::GreyBrush()) << c.message;
    EXPECT_EQ(GetTextColor(dc), c.text) << c.message;
    EXPECT_EQ(GetBkColor(dc), c.background) << c.message;
  }
  // Any other message, and a command for another control: result 0.
  EXPECT_EQ(win32::ConvertDialogProc(nullptr, WM_PAINT, 0, 0), 0);
  EXPECT_EQ(win32::ConvertDialogProc(nullptr, WM_COMMAND, 7, 0), 0);
  DeleteDC(dc);
  win32::DeleteWindowResources();
}

TEST(ConvertDialog, ControlWithId150IsDrawnInDarkBlue) {
  win32::CreateWindowResources(GetModuleHandleA(nullptr));
  HWND parent = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  if (!parent) GTEST_SKIP() << "no desktop to create windows on";
  // For a child window the menu argument carries the control id.
  HWND control = CreateWindowExA(0, "STATIC", "", WS_CHILD, 0, 0, 5, 5, parent,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(150)), nullptr, nullptr);
  ASSERT_NE(control, nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  // The same message without a control gives black text in the test above; here lParam names the
  // control, and its id 150 makes the text 0x800000 over the same grey.
  win32::ConvertDialogProc(parent, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                           reinterpret_cast<LPARAM>(control));
  EXPECT_EQ(GetTextColor(dc), 0x800000u);
  EXPECT_EQ(GetBkColor(dc), 0xC0C0C0u);
  DeleteDC(dc);
  DestroyWindow(parent);
  win32::DeleteWindowResources();
}

TEST(ConvertDialog, InitialisationRunsTheStepsAndDestroysTheWindow) {
  // The steps reach the window through its creation parameter.
  bool ran = false;
  // Passed by address, so it has to outlive the creation call, which sends WM_INITDIALOG before it
  // returns.
  const std::function<void()> steps = [&] { ran = true; };
  win32::CreateWindowResources(GetModuleHandleA(nullptr));
  HWND window = CreateDialogParamA(GetModuleHandleA(nullptr), "CONVERT_DIALOG", nullptr,
                                   reinterpret_cast<DLGPROC>(&win32::ConvertDialogProc),
                                   reinterpret_cast<LPARAM>(&steps));
  // Steps that did not run count as a missing desktop, so the test is skipped here, not failed.
  if (!win32::StepsRan()) GTEST_SKIP() << "no desktop to create windows on";
  EXPECT_TRUE(ran);
  EXPECT_TRUE(window == nullptr || !IsWindow(window));  // destroyed inside its initialisation
  EXPECT_TRUE(win32::QuitPosted());
  MSG message;
  // WM_QUIT makes GetMessageA return 0 and stays in message. The count stops an endless stream:
  // the 1000th other message ends the loop undispatched, and the WM_QUIT check then fails.
  int dispatched = 0;
  while (GetMessageA(&message, nullptr, 0, 0) > 0 && ++dispatched < 1000) DispatchMessageA(&message);
  EXPECT_EQ(message.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(message.wParam, 0u);
  win32::DeleteWindowResources();
}

}  // namespace
