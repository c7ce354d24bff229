// The window that frames the run on Windows: a dialog built from the
// template "CONVERT_DIALOG", whose initialisation runs the install steps and
// destroys the window before it is ever shown.
//
// Include before <windows.h> (see win32_fileapi.cpp); this header declares
// the procedure with plain types so that it needs no system header itself.
#pragma once

#include <cstdint>
#include <functional>

namespace win32 {

// The grey brush (0xC0C0C0) and the normal font (12-unit Arial), created at
// start-up and deleted at the end of the run.
void CreateWindowResources(void* instance);
void DeleteWindowResources();
void* GreyBrush();
void* NormalFont();

// True once the window's initialisation has run the steps; true once the
// window has posted the quit message.
bool StepsRan();
bool QuitPosted();

// The dialog procedure, with the result convention of a dialog procedure.
// The dialog's creation parameter points to the steps to run (a
// std::function<void()>), or is 0 for none.
std::intptr_t __stdcall ConvertDialogProc(void* window, unsigned message, std::uintptr_t wParam,
                                          std::intptr_t lParam);

// The frame of the run on Windows: creates the window, whose initialisation
// runs `steps` and destroys it; runs them without a window when none can be
// created; then the message loop, until the quit message.
void RunInWindow(void* instance, const std::function<void()>& steps);

}  // namespace win32
