// Dialogs built from templates: a modeless child window over its parent's render area, or a
// modal top-level window run in a nested loop, driven by a dialog procedure.
//
// Contract:
//  - Positions and sizes in a template are dialog units, converted with the base units of the
//    8-point sans-serif dialog font (1.5 pixels across, 1.625 down per unit), each value on
//    its own and rounded to the nearest pixel (PlMapDialogRect): 69 x 64 units are 104 x 104
//    pixels. The template's size is the inside of the dialog; a bordered child adds a
//    one-pixel frame around it.
//  - A dialog is a platform window (PlShowWindow, PlDestroyWindow, PlSetFocus, user data).
//    Its procedure gets WM_INITDIALOG (lParam = the creation parameter) first, then
//    WM_CTLCOLORDLG once: a result made by PlDialogBrush gives the dialog's background
//    (anything else keeps the toolkit's). Buttons post WM_COMMAND to the dialog with their id
//    in the low word (high word 0, lParam 0); Enter typed anywhere in the dialog posts the
//    default button's id, Escape and the close box PL_IDCANCEL. WM_DESTROY comes last, when
//    the dialog is destroyed (with its parent, for a child). A procedure returns non-zero for
//    what it handled.
//  - A key that a digits-only edit refuses posts WM_COMMAND to the dialog with the edit's id
//    in the low word and PL_EN_REFUSED in the high word, so the dialog can say why nothing
//    was typed.
//  - Keys typed into a dialog's fields are the toolkit's: they never become key messages, so
//    they are never taken as accelerators and never reach the render window.
//  - PlIsDialogMessage is the main loop's dialog step: a message for the dialog is dispatched
//    to it and true is returned; anything else returns false.
//  - PlDialogBox runs a modal dialog centred over its owner: it owns the thread until
//    PlEndDialog, dispatching every queued message (a WM_APP_QUIT taken meanwhile is queued
//    again afterwards), then destroys the dialog, gives the keyboard focus back to where it
//    was and returns the value given to PlEndDialog; -1 when the dialog cannot be made.
//    A responder (PlSetDialogResponder) is called once the dialog is shown and initialised;
//    it may set texts and click buttons in place of a user (tests).
//  - Failures return null / -1 / 1 with the reason in PlDialogGetError (256 bytes).
//  - Creating a dialog allocates its widgets; setting an image allocates the image.
#pragma once

#include "platform/dialogs.h"
#include "platform/window.h"

#include <cstdint>

using PlDialogProc = LResult (*)(PlWindow dialog, uint32_t message, WParam wParam, LParam lParam);

enum PlControlKind : uint8_t {
    PL_CONTROL_LABEL,   // static text (UTF-8), black on the dialog's background
    PL_CONTROL_RECT,    // a filled black rectangle (rules, fraction bars)
    PL_CONTROL_IMAGE,   // shows an image 1:1 at its top-left corner (PlSetDlgItemImage)
    PL_CONTROL_EDIT,    // one line of text; scrolls horizontally
    PL_CONTROL_BUTTON,  // push button; posts WM_COMMAND with its id
};

enum : uint32_t {
    PL_CONTROL_CENTER = 0x1,   // label: text centred in the control (default: left, top)
    PL_CONTROL_NUMBER = 0x2,   // edit: only the digits 0-9 can be typed
    PL_CONTROL_DEFAULT = 0x4,  // button: the default button (Enter)
    PL_CONTROL_FLAT = 0x8,     // button: flat, one-pixel frame
};

// The notification of an edit that refused a key (the high word of WM_COMMAND's wParam).
enum : unsigned { PL_EN_REFUSED = 0x0501 };

struct PlDialogControl {
    PlControlKind kind;
    int id;          // -1 for a control nobody addresses
    int x, y, w, h;  // dialog units, in the dialog's inside
    const char* text;
    uint32_t style;
    int fontSize;  // label text size in pixels; 0: the dialog font
};

enum : uint32_t {
    PL_DIALOG_CHILD = 0x1,    // a child window at (x, y) of its parent's client area
    PL_DIALOG_BORDER = 0x2,   // a one-pixel black frame
    PL_DIALOG_VISIBLE = 0x4,  // shown (and focused) when created
};

struct PlDialogTemplate {
    const char* caption;
    int x, y, w, h;  // dialog units
    uint32_t style;
    const PlDialogControl* controls;
    int controlCount;
};

struct PlRect {
    int x, y, w, h;
};
// Dialog units to pixels: x and w times 6/4, y and h times 13/8, rounded half away from zero.
PlRect PlMapDialogRect(PlRect units);

// The result of WM_CTLCOLORDLG that asks for a background colour.
LResult PlDialogBrush(uint8_t red, uint8_t green, uint8_t blue);

// A modeless dialog. With PL_DIALOG_CHILD the parent must be a toolkit window; otherwise the
// dialog is a top-level window owned by `parent` (which may be null).
PlWindow PlCreateDialog(PlWindow parent, const PlDialogTemplate& dialogTemplate, PlDialogProc proc, LParam param);
intptr_t PlDialogBox(PlWindow owner, const PlDialogTemplate& dialogTemplate, PlDialogProc proc, LParam param);
// Ends a modal dialog with the result; hides a modeless one. False for a window that is no dialog.
bool PlEndDialog(PlWindow dialog, intptr_t result);
bool PlIsDialog(PlWindow window);
bool PlIsDialogMessage(PlWindow dialog, const PlMessage& message);

// Copies the text of an edit, label or button (at most size - 1 bytes and a zero) and
// returns its length; 0 with an empty buffer when there is no such control.
int PlGetDlgItemText(PlWindow dialog, int id, char* buffer, int size);
int PlSetDlgItemText(PlWindow dialog, int id, const char* text);  // 0, or 1: no such control
// Shows a 24-bit image of w x h pixels, bytes blue-green-red, rows bottom-up without padding,
// in an image control, replacing (and freeing) what it showed. 0, or 1: no such image control.
int PlSetDlgItemImage(PlWindow dialog, int id, const uint8_t* bgrBottomUp, int w, int h);
// Clicks a button as the user would (its WM_COMMAND is posted). False: no such button.
bool PlClickDlgButton(PlWindow dialog, int id);

using PlDialogResponder = void (*)(PlWindow dialog, void* context);
void PlSetDialogResponder(PlDialogResponder responder, void* context);

const char* PlDialogGetError();
