/*
 * Runs the install steps from inside the creation of a dialog. RunInWindow makes the brush and
 * font, then creates the dialog with the address of the steps as its parameter; WM_INITDIALOG
 * hands that to Initialise, which runs them and has the window destroyed, which posts the quit
 * message. So the work is done before the creation call returns, and the message loop only drains
 * what is queued. Two flags in the file's globals tell RunInWindow what is left for it to do;
 * neither is ever reset, so they describe one run per process.
 */
#include "platform/win32/convert_dialog.h"

#include <functional>

#include <windows.h>

namespace win32 {
namespace {

HINSTANCE g_instance = nullptr;
HBRUSH g_greyBrush = nullptr;
HFONT g_normalFont = nullptr;
bool g_stepsRan = false;
bool g_quitPosted = false;

constexpr COLORREF kBlack = 0x000000;
constexpr COLORREF kGrey = 0xC0C0C0;
// A COLORREF is laid out as 0x00BBGGRR, so this is blue 128 with no green or red.
constexpr COLORREF kDarkBlue = 0x800000;
constexpr COLORREF kWhite = 0xFFFFFF;
constexpr int kHighlightedControl = 150;

INT_PTR Colours(HDC dc, COLORREF text, COLORREF background) {
  SetTextColor(dc, text);
  SetBkColor(dc, background);
  // The system paints the control's background with this brush, while SetBkColor covers only the
  // gaps behind the text. The brush stays owned here and must outlive the window.
  return reinterpret_cast<INT_PTR>(g_greyBrush);
}

void Initialise(HWND window, const std::function<void()>* steps) {
  MoveWindow(window, 5, 5, 1, 1, TRUE);
  HWND button = CreateWindowExA(0, "Button", "Cancel", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 10,
                                20, 60, 20, window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDCANCEL)),
                                g_instance, nullptr);
  if (button) SendMessageA(button, WM_SETFONT, reinterpret_cast<WPARAM>(g_normalFont), FALSE);
  SetFocus(GetDlgItem(window, IDCANCEL));
  if (steps) (*steps)();
  // Set even when there are no steps, and before the window goes, so that RunInWindow does not run
  // them again.
  g_stepsRan = true;
  // Sent, not posted: the window is destroyed before this call returns.
  SendMessageA(window, WM_COMMAND, IDCANCEL, 0);
}

}  // namespace

void CreateWindowResources(void* instance) {
  g_instance = static_cast<HINSTANCE>(instance);
  g_greyBrush = CreateSolidBrush(kGrey);
  LOGFONTA font = {};
  // A negative height asks for the height of the characters, a positive one for that of the whole
  // cell.
  font.lfHeight = -12;
  font.lfWeight = FW_NORMAL;
  font.lfCharSet = ANSI_CHARSET;
  font.lfOutPrecision = OUT_TT_ONLY_PRECIS;
  font.lfClipPrecision = CLIP_DEFAULT_PRECIS;
  font.lfQuality = PROOF_QUALITY;
  font.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
  lstrcpynA(font.lfFaceName, "Arial", LF_FACESIZE);
  g_normalFont = CreateFontIndirectA(&font);
}

void DeleteWindowResources() {
  if (g_greyBrush) DeleteObject(g_greyBrush);
  if (g_normalFont) DeleteObject(g_normalFont);
  g_greyBrush = nullptr;
  g_normalFont = nullptr;
}

void* GreyBrush() { return g_greyBrush; }
void* NormalFont() { return g_normalFont; }
bool StepsRan() { return g_stepsRan; }
bool QuitPosted() { return g_quitPosted; }

std::intptr_t __stdcall ConvertDialogProc(void* windowHandle, unsigned message, std::uintptr_t wParam,
                                          std::intptr_t lParam) {
  HWND window = static_cast<HWND>(windowHandle);
  switch (message) {
    case WM_INITDIALOG:
      Initialise(window, reinterpret_cast<const std::function<void()>*>(lParam));
      return 0;  // the focus is set
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK:
          DestroyWindow(window);
          return 1;
        case IDCANCEL:
          DestroyWindow(window);
          return 0;
        default:
          return 0;
      }
    case WM_DESTROY:
      PostQuitMessage(0);
      g_quitPosted = true;
      return 0;
    case WM_CTLCOLORDLG:
      return Colours(reinterpret_cast<HDC>(wParam), kBlack, kGrey);
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORSTATIC: {
      const bool highlighted = GetDlgCtrlID(reinterpret_cast<HWND>(lParam)) == kHighlightedControl;
      return Colours(reinterpret_cast<HDC>(wParam), highlighted ? kDarkBlue : kBlack, kGrey);
    }
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
      return Colours(reinterpret_cast<HDC>(wParam), kDarkBlue, kWhite);
    default:
      return 0;
  }
}

void RunInWindow(void* instance, const std::function<void()>& steps) {
  CreateWindowResources(instance);
  CreateDialogParamA(static_cast<HINSTANCE>(instance), "CONVERT_DIALOG", nullptr,
                     reinterpret_cast<DLGPROC>(&ConvertDialogProc), reinterpret_cast<LPARAM>(&steps));
  // The flag decides, not the handle from the creation call, whose window is already destroyed by
  // now.
  if (!g_stepsRan) {
    // No window (no desktop, say): the steps run all the same.
    steps();
  }
  // Never wait for a quit message that cannot come.
  if (!g_quitPosted) PostQuitMessage(0);
  MSG message;
  // Zero means the quit message and -1 an error; either ends the loop.
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  DeleteWindowResources();
}

}  // namespace win32
