// Resource identifiers, shared by the program's code and trackbeacon.rc.
#pragma once

// Dialogs
#define ID_ABOUT_DIALOG 103

// Commands (menu items and accelerators)
#define ID_CMD_ABOUT 104
#define ID_CMD_EXIT 105

// Icon groups (both hold the same eight images)
#define ID_ICON_LARGE 107
#define ID_ICON_SMALL 108

// String, menu and accelerator table of the receiver window's class
#define ID_CLASS_STRING 109
#define ID_MAIN_MENU 109

// Icon that the About box's static control names. The program carries no
// resource by this number, so the control stays empty.
#define ID_ABOUT_ICON 128

// Manifest
#define ID_MANIFEST 1
