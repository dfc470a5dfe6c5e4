// Runs the Windows launcher on the default record, or on "WIDTH HEIGHT
// WINDOWED [foreign]" ("foreign": the template is looked for in a module
// that has none), and prints what the open dialog holds and what it gave:
//   listed 320 * 200|...          the sizes the launcher's rules list
//   items 320 * 200|...           the items in the drop-down list
//   selected N box N              the list's selection, the full-screen box
//   result R W H windowed F options A B C
// Exits with the launcher's result (255 for -1).

#include "dialog.h"
#include "launcher.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

DWORD WINAPI describeDialog(void*) {
    HWND dialog = nullptr;
    for (int i = 0; i < 600 && !(dialog && IsWindowVisible(dialog)); ++i, Sleep(50))
        dialog = FindWindowW(nullptr, L"Velk demo launcher");
    if (!dialog) return 0;
    const int count = int(SendDlgItemMessageW(dialog, 1001, CB_GETCOUNT, 0, 0));
    std::printf("items ");
    for (int i = 0; i < count; ++i) {
        wchar_t text[64] = {};
        SendDlgItemMessageW(dialog, 1001, CB_GETLBTEXT, i, LPARAM(text));
        std::printf("%s%ls", i ? "|" : "", text);
    }
    std::printf("\nselected %d box %d\n", int(SendDlgItemMessageW(dialog, 1001, CB_GETCURSEL, 0, 0)),
                int(SendDlgItemMessageW(dialog, 1003, BM_GETCHECK, 0, 0)));
    std::fflush(stdout);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    LaunchSettings s = defaultLaunchSettings();
    if (argc >= 4) {
        s.width = std::atoi(argv[1]);
        s.height = std::atoi(argv[2]);
        s.windowed = std::atoi(argv[3]);
    }
    if (argc >= 5 && std::strcmp(argv[4], "foreign") == 0) s.instance = GetModuleHandleW(L"kernel32.dll");
    const LauncherState listed(s, primaryDisplayModes());
    std::printf("listed ");
    for (size_t i = 0; i < listed.sizes().size(); ++i)
        std::printf("%s%s", i ? "|" : "", listed.itemText(i).c_str());
    std::printf("\n");
    std::fflush(stdout);
    // Reads the dialog from another thread while this one runs it; the
    // watcher is done long before the keys arrive.
    CloseHandle(CreateThread(nullptr, 0, describeDialog, nullptr, 0, nullptr));
    const int result = runLauncher(&s);
    std::printf("result %d %d %d windowed %d options %d %d %d\n", result, s.width, s.height,
                s.windowed, s.optionA, s.optionB, s.windowedOption);
    return result < 0 ? 255 : result;
}
