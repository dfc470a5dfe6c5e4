#pragma once
// Identifiers of the launcher's dialog template (dialog.rc) and of the
// controls the dialog code talks to (dialog.cpp). Plain numbers, so that
// both the resource compiler and C++ read them.

// The dialog template.
#define IDD_LAUNCHER 101

// The drop-down list of screen sizes.
#define IDC_RESOLUTION 1001
// The full-screen check box.
#define IDC_FULLSCREEN 1003
// Option boxes that the template does not hold: operations on them find no
// control and do nothing, and their state reads as clear.
#define IDC_WINDOWEDOPTION 1004
#define IDC_OPTIONA 1005
#define IDC_OPTIONB 1006

// Texts without an id.
#define IDC_TEXT (-1)
