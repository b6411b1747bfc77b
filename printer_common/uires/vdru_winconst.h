/* The window, control and language constants that the resource scripts use.
   The libraries are built without a platform SDK, so the values are written
   out here; they are the fixed values of the Windows dialog manager. */
#ifndef VDRU_WINCONST_H
#define VDRU_WINCONST_H
/* clang-format off */

/* Languages: primary language | sublanguage << 10. */
#define LANG_NEUTRAL        0x00
#define LANG_ENGLISH        0x09
#define LANG_ITALIAN        0x10
#define LANG_JAPANESE       0x11
#define SUBLANG_DEFAULT     0x01
#define SUBLANG_ENGLISH_US  0x01
#define SUBLANG_ITALIAN     0x01

/* Window styles */
#define WS_POPUP            0x80000000
#define WS_CHILD            0x40000000
#define WS_VISIBLE          0x10000000
#define WS_BORDER           0x00800000
#define WS_CAPTION          0x00C00000
#define WS_VSCROLL          0x00200000
#define WS_SYSMENU          0x00080000
#define WS_GROUP            0x00020000
#define WS_TABSTOP          0x00010000

/* Dialog styles */
#define DS_SETFONT          0x0040
#define DS_MODALFRAME       0x0080
#define DS_CONTEXTHELP      0x2000

/* Buttons */
#define BS_AUTOCHECKBOX     0x0003
#define BS_AUTORADIOBUTTON  0x0009
#define BS_BITMAP           0x0080
#define BS_MULTILINE        0x2000

/* Statics */
#define SS_CENTER           0x0001
#define SS_ICON             0x0003
#define SS_BITMAP           0x000E
#define SS_CENTERIMAGE      0x0200
#define SS_SUNKEN           0x1000

/* Edit fields */
#define ES_MULTILINE        0x0004
#define ES_PASSWORD         0x0020
#define ES_AUTOVSCROLL      0x0040
#define ES_AUTOHSCROLL      0x0080
#define ES_READONLY         0x0800
#define ES_NUMBER           0x2000

/* Combo and list boxes */
#define CBS_DROPDOWNLIST    0x0003
#define LBS_NOTIFY          0x0001
#define LBS_NOINTEGRALHEIGHT 0x0100

/* Scroll bars used as spin buttons beside an edit field */
#define SBS_VERT            0x0001

/* Trackbars and up-down controls */
#define TBS_AUTOTICKS       0x0001
#define UDS_SETBUDDYINT     0x0002
#define UDS_ARROWKEYS       0x0020

/* clang-format on */
#endif
