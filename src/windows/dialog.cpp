// The launcher's dialog on Windows: template IDD_LAUNCHER of dialog.rc, run
// modally by the system's dialog manager. The dialog manager itself gives
// the keys their meaning: Enter presses the default button (Run) unless
// another push button has the focus, Escape and the close box send Cancel,
// Tab and Shift+Tab follow the template's tab stops. The code below fills
// the controls from a `LauncherState` when the dialog opens and reads them
// back into it when the user runs.

#include "dialog.h"

#include "launcher.h"
#include "resource.h"

#include <windows.h>
#include <commctrl.h>

#include <string>

const char* const kLauncherTitle = "Velk demo launcher";

namespace {

bool g_toolkitStarted = false;

// The state of the open launcher. The dialog procedure reads it from here,
// not from the dialog's creation parameter; it is set only while the dialog
// runs.
LauncherState* g_state = nullptr;
// Whether the dialog got as far as opening: the dialog manager reports an
// owner window that has gone away with 0, which is also what a cancel gives.
bool g_opened = false;

bool isChecked(HWND dialog, int id) {
    // A control the template does not hold reads as clear.
    return SendDlgItemMessageW(dialog, id, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

// The windowed-option box may only be used while the full-screen box is
// clear. The template has no such box; GetDlgItem then finds nothing and
// this does nothing.
void enableWindowedOption(HWND dialog, bool enable) {
    if (HWND box = GetDlgItem(dialog, IDC_WINDOWEDOPTION)) {
        if (!enable) SendMessageW(box, BM_SETCHECK, BST_UNCHECKED, 0);
        EnableWindow(box, enable ? TRUE : FALSE);
    }
}

// CB_ERR (-1) when no item is selected: the state then selects none, and
// confirming keeps the record's size.
int selectedItem(HWND dialog) {
    return static_cast<int>(SendDlgItemMessageW(dialog, IDC_RESOLUTION, CB_GETCURSEL, 0, 0));
}

void fillDialog(HWND dialog, const LauncherState& state) {
    // Taken first: a notification from the list while it fills would
    // already pass its (empty) selection to the state.
    const int selected = state.selected();
    const bool fullscreen = state.fullscreen();
    // Items go in at the end, in the state's order (the list is not
    // sorted), so that item i is size i.
    for (size_t i = 0; i < state.sizes().size(); ++i) {
        const std::string text = state.itemText(i);  // digits, spaces and '*'
        const std::wstring wide(text.begin(), text.end());
        SendDlgItemMessageW(dialog, IDC_RESOLUTION, CB_ADDSTRING, 0,
                            reinterpret_cast<LPARAM>(wide.c_str()));
    }
    // -1 leaves the list without a selection, showing empty.
    SendDlgItemMessageW(dialog, IDC_RESOLUTION, CB_SETCURSEL,
                        static_cast<WPARAM>(selected), 0);
    if (fullscreen) {
        SendDlgItemMessageW(dialog, IDC_FULLSCREEN, BM_SETCHECK, BST_CHECKED, 0);
        enableWindowedOption(dialog, false);
    }
}

INT_PTR CALLBACK launcherProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    LauncherState& state = *g_state;
    switch (message) {
    case WM_INITDIALOG:
        g_opened = true;
        fillDialog(dialog, state);
        return TRUE;  // the dialog manager puts the focus on Run
    case WM_COMMAND:
        // By control id alone: the box and the buttons send only clicks, and
        // whatever the list reports, reading its selection again is harmless.
        switch (LOWORD(wParam)) {
        case IDC_RESOLUTION:
            state.select(selectedItem(dialog));
            return TRUE;
        case IDC_FULLSCREEN:
            state.setFullscreen(isChecked(dialog, IDC_FULLSCREEN));
            enableWindowedOption(dialog, !state.fullscreen());
            return TRUE;
        case IDOK:
            state.select(selectedItem(dialog));
            state.setFullscreen(isChecked(dialog, IDC_FULLSCREEN));
            EndDialog(dialog, 1);
            return TRUE;
        case IDCANCEL:  // also Escape, and the close box through WM_CLOSE
            EndDialog(dialog, 0);
            return TRUE;
        default:
            return FALSE;
        }
    case WM_CLOSE:
        EndDialog(dialog, 0);
        return TRUE;
    default:
        return FALSE;
    }
}

// Runs the template from `module`, or from the program's own module when
// it is null, owned by the window in the foreground.
int showLauncher(LauncherState& state, HINSTANCE module) {
    if (!g_toolkitStarted) return -1;
    if (!module) module = GetModuleHandleW(nullptr);
    g_state = &state;
    g_opened = false;
    const INT_PTR result = DialogBoxParamW(module, MAKEINTRESOURCEW(IDD_LAUNCHER),
                                           GetForegroundWindow(), launcherProc, 0);
    g_state = nullptr;
    if (!g_opened || result == -1) return -1;
    return result == 1 ? 1 : 0;
}

} // namespace

bool startDialogToolkit() {
    static bool tried = false;
    if (!tried) {
        tried = true;
        // Registers the version 6 controls that the manifest asks for.
        INITCOMMONCONTROLSEX controls = {};
        controls.dwSize = sizeof(controls);
        controls.dwICC = ICC_STANDARD_CLASSES;
        g_toolkitStarted = InitCommonControlsEx(&controls) != FALSE;
    }
    return g_toolkitStarted;
}

int runLauncherDialog(LauncherState& state) {
    return showLauncher(state, nullptr);
}

std::vector<DisplayMode> primaryDisplayModes() {
    std::vector<DisplayMode> modes;
    for (DWORD index = 0;; ++index) {
        DEVMODEW mode = {};
        mode.dmSize = sizeof(mode);
        if (!EnumDisplaySettingsW(nullptr, index, &mode)) break;
        modes.push_back({static_cast<int32_t>(mode.dmPelsWidth),
                         static_cast<int32_t>(mode.dmPelsHeight),
                         static_cast<int32_t>(mode.dmBitsPerPel)});
    }
    return modes;
}

int runLauncher(LaunchSettings* settings) {
    if (!startDialogToolkit()) return -1;
    LauncherState state(*settings, primaryDisplayModes());
    const int result = showLauncher(state, static_cast<HINSTANCE>(settings->instance));
    if (result == 1) state.confirm(settings);
    return result;
}
