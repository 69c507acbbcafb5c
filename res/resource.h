// Resource identifiers, shared by the code and the resource scripts:
// TrackBeacon.exe's (trackbeacon.rc) and the tray program's (tray.rc).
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

// The tray program (tray.rc), numbered apart from TrackBeacon's own.
// Its icon, the popup menu of that icon, and its About box.
#define ID_TRAY_ICON 201
#define ID_TRAY_MENU 202
#define ID_TRAY_ABOUT_DIALOG 203

// The menu's commands, as WM_COMMAND brings them.
#define ID_TRAY_OPEN_OVERLAY 211
#define ID_TRAY_COPY_OVERLAY 212
#define ID_TRAY_COPY_CHAT_BOT 213
#define ID_TRAY_FOLLOW_MEDIA 214
#define ID_TRAY_PASS_ON 215
#define ID_TRAY_START_WITH_WINDOWS 216
#define ID_TRAY_ABOUT 217
#define ID_TRAY_QUIT 218
#define ID_TRAY_KEEP_TRACKLIST 219
#define ID_TRAY_OPEN_TRACKLIST 220
#define ID_TRAY_SHOW_IN_DISCORD 221
#define ID_TRAY_READ_PLAYERS 222
#define ID_TRAY_SKIP_BROWSERS 223

// The About box's texts.
#define ID_TRAY_ABOUT_VERSION 231
#define ID_TRAY_ABOUT_OVERLAY 232
#define ID_TRAY_ABOUT_CHAT_BOT 233
#define ID_TRAY_ABOUT_STATE 234
