// The tray program: its hidden window and icon, the status server, the
// keeping of TrackBeacon, the bridge, the Discord presence, the menu's
// choices, and the words it shows when something fails. Everything here runs
// on the window's thread; the follower, the server, the bridge and the
// presence report from threads of their own by posting messages to the
// window.
#pragma once

#include "autostart.h"
#include "bridge.h"
#include "program_keeper.h"
#include "server_runner.h"
#include "status_follower.h"
#include "status_presence.h"
#include "tray_icon.h"
#include "tray_options.h"
#include "tray_settings.h"
#include "tracklist_keeper.h"
#include "tray_text.h"

#include <windows.h>

#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

// The tray's timers.
inline constexpr UINT_PTR kServerRetryTimer = 1;
inline constexpr UINT_PTR kProgramTimer = 2;
inline constexpr UINT_PTR kIconRetryTimer = 3;
inline constexpr UINT_PTR kFirstReportTimer = 4;
inline constexpr UINT_PTR kBridgeRetryTimer = 5;

// The server starts once the first settled report is in, so that the first
// request already gets the real status, as trackbeacon-status --serve does;
// but after this at the latest.
inline constexpr UINT kFirstReportWaitMs = 5000;

// How many balloons the state keeps for a reader, the newest last.
inline constexpr std::size_t kKeptBalloonCount = 16;

// The kinds of failure, in the order the tooltip lists them. Each kind has
// at most one problem at a time.
enum class ProblemKind { Server, Program, Media, Bridge, Tracklist, Discord };

class TrayApp {
public:
    TrayApp(HINSTANCE instance, TrayOptions options);
    TrayApp(const TrayApp&) = delete;
    TrayApp& operator=(const TrayApp&) = delete;
    ~TrayApp();

    // Makes the window and the icon and starts everything. False when the
    // window cannot be made.
    bool Start();
    // The message loop, until Quit; its exit code.
    int Run();

    // From the window procedure.
    void Attach(HWND window) { window_ = window; }
    void OnStatus();
    void OnIconEvent(WPARAM wParam, LPARAM lParam);
    void OnCommand(UINT id);
    void OnTimer(UINT_PTR timer);
    void OnTaskbarCreated();
    void OnShownAgain();
    void OnProgramEnded();
    void OnServerFailed();
    void OnTracklistNotices();
    void OnDiscordLink();
    void OnCoverProblems();
    // Ends every stream, the server, the bridge and the TrackBeacon started
    // here, removes the icon and destroys the window.
    void Quit();
    // The state as a test or a curious user reads it (WM_GETTEXT), one
    // "name: value" per line.
    std::wstring StateText() const;
    UINT taskbarCreatedMessage() const { return taskbarCreated_; }
    UINT shownAgainMessage() const { return shownAgain_; }

    // The menu's commands.
    void OpenOverlay();
    void CopyOverlayAddress();
    void CopyChatBotAddress();
    void ToggleFollowMedia();
    void TogglePassOn();
    void ToggleReadPlayers();
    void ToggleSkipBrowsers();
    void ToggleStartWithWindows();
    void ToggleKeepTracklist();
    void OpenTracklist();
    void ToggleShowInDiscord();
    void ShowAbout();

    // What the menu shows.
    bool serving() const { return !overlayUrl_.empty(); }
    bool serverWanted() const { return options_.server; }
    bool followsMedia() const { return options_.media && settings_.followMedia; }
    bool passesOn() const { return options_.relay && settings_.passOn; }
    bool readsPlayers() const { return options_.players && settings_.readPlayers; }
    bool mediaForcedOff() const { return !options_.media; }
    bool skipsBrowsers() const { return settings_.skipBrowsers; }
    bool relayForcedOff() const { return !options_.relay; }
    bool playersForcedOff() const { return !options_.players; }
    bool keepsTracklist() const { return settings_.keepTracklist && !tracklistPath_.empty(); }
    bool tracklistWhere() const { return !tracklistPath_.empty(); }
    bool tracklistThere() const;
    // An application id was given, is kept or is built in.
    bool discordAvailable() const { return !discordId_.empty(); }
    bool showsInDiscord() const { return settings_.showInDiscord && discordAvailable(); }
    Autostart autostart() const;

private:
    void StartServer();
    void StartServerOnce();
    // (Re)starts the bridge with the sources the choices name.
    void StartBridge();
    // Turns one of the bridge's sources on or off, keeps the choice and
    // restarts the bridge with it.
    void ToggleBridgeChoice(bool allowed, bool& choice);
    // The keeper of the tracklist, made at the start; it lives until the
    // end, as the server reads it. Fed while Keep the tracklist is on.
    void MakeTracklist();
    void KeepProgram();
    // Starts the presence, which takes the newest report at once.
    void StartDiscord();
    void SetProblem(ProblemKind kind, const ProblemText& text);
    void ClearProblem(ProblemKind kind);
    void ShowBalloon(const ProblemText& text, bool warning);
    void UpdateTip();
    std::wstring ChatBotUrl() const;

    HINSTANCE instance_;
    TrayOptions options_;
    TraySettings settings_;
    std::wstring exePath_;
    HWND window_ = nullptr;
    HWND about_ = nullptr;
    HICON image_ = nullptr;
    HMENU menu_ = nullptr;
    UINT taskbarCreated_ = 0;
    UINT shownAgain_ = 0;
    int iconRetriesLeft_ = 0;
    std::unique_ptr<TrayIcon> icon_;
    ProgramKeeper keeper_;
    Bridge bridge_;
    ServerRunner runner_;
    // Fed by the follower: it goes after the follower has ended.
    StatusPresence discord_;
    std::wstring discordId_;  // the one used: given, kept or built in; empty: none
    StatusFollower follower_;

    std::wstring tracklistPath_;
    std::unique_ptr<TracklistKeeper> tracklist_;  // made before the follower starts
    std::atomic<bool> keeping_ = false;
    std::mutex noticeMutex_;
    std::deque<TracklistNotice> notices_;  // from the keeper's threads

    std::mutex coverProblemMutex_;
    std::vector<std::wstring> pendingCoverProblems_;  // from the bridge's thread, in their order
    std::mutex reportMutex_;
    std::optional<StatusReport> pendingReport_;  // from the follower's thread
    std::optional<StatusReport> report_;         // the last one taken in
    std::wstring overlayUrl_;                    // empty while nothing is served
    std::map<ProblemKind, ProblemText> problems_;
    std::deque<std::pair<std::wstring, std::wstring>> balloons_;  // title and text, as shown
    std::wstring tip_;
    bool serverStarted_ = false;
    bool quitting_ = false;
};
