#include "tray_app.h"

#include "ascii_text.h"
#include "clipboard.h"
#include "cover_problem_text.h"
#include "default_tracklist.h"
#include "discord_options.h"
#include "error_words.h"
#include "media_session_source.h"
#include "own_path.h"
#include "path_parts.h"
#include "program_contract.h"
#include "resource.h"
#include "tray_about.h"
#include "tray_instance.h"
#include "tray_menu.h"
#include "tray_window.h"
#include "version_number.h"

#include <shellapi.h>

namespace {

constexpr wchar_t kTaskbarCreatedName[] = L"TaskbarCreated";
constexpr wchar_t kChatBotPath[] = L"status.txt";
constexpr wchar_t kVersionLine[] = L"TrackBeacon Tray, version " TB_VERSION_TEXT;
// Explorer may not be ready when Windows starts the tray at log-on; its
// TaskbarCreated then adds the icon, and so do these tries meanwhile.
constexpr int kIconRetryCount = 30;
constexpr UINT kIconRetryMs = 2000;
constexpr wchar_t kStateLineBreak = L'\n';

std::wstring ProgramPathBeside(const std::wstring& exePath) { return FolderOf(exePath) + L"\\" + kImageName; }

// One "name: value" line per line of the value.
void AddStateLines(std::wstring& state, const wchar_t* name, const std::wstring& value)
{
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = value.find(kStateLineBreak, start);
        state += name;
        state += L": ";
        state += value.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
        state += kStateLineBreak;
        if (end == std::wstring::npos) {
            return;
        }
        start = end + 1;
    }
}

std::wstring LinkWord(DiscordLinkState state)
{
    switch (state) {
    case DiscordLinkState::Off:
        return L"off";
    case DiscordLinkState::Connecting:
        return L"connecting";
    case DiscordLinkState::Absent:
        return L"absent";
    case DiscordLinkState::Connected:
        return L"connected";
    case DiscordLinkState::Refused:
        return L"refused";
    }
    return {};
}

// One TrayApp per process: the menu belongs to it.
TrayMenu g_menu;

}  // namespace

TrayApp::TrayApp(HINSTANCE instance, TrayOptions options)
    : instance_(instance),
      options_(std::move(options)),
      settings_(LoadTraySettings()),
      exePath_(OwnExePath()),
      keeper_(ProgramPathBeside(exePath_), [this] { PostMessageW(window_, kProgramEndedMessage, 0, 0); })
{
    tracklistPath_ = DefaultTracklistPath();
    // What the command line gives is kept for the next starts, which then
    // need no option to show in Discord.
    const DiscordOptions& discord = options_.discord;
    if (!discord.applicationId.empty() || discord.display.has_value()) {
        if (!discord.applicationId.empty()) {
            settings_.discordApplicationId = discord.applicationId;
        }
        settings_.discordDisplay = discord.display.value_or(settings_.discordDisplay);
        SaveTraySettings(settings_);
    }
    discordId_ = ChosenApplicationId(L"", settings_.discordApplicationId);
}

TrayApp::~TrayApp()
{
    bridge_.Stop();
    follower_.Stop();
    discord_.Stop();
    runner_.Stop();
    // The last: the server and the follower used it.
    tracklist_.reset();
}

bool TrayApp::Start()
{
    taskbarCreated_ = RegisterWindowMessageW(kTaskbarCreatedName);
    shownAgain_ = RegisterWindowMessageW(kShownAgainMessageName);
    if (!RegisterTrayClass(instance_) || CreateTrayWindow(instance_, *this) == nullptr) {
        return false;
    }
    g_menu.Load(instance_);
    image_ = static_cast<HICON>(LoadImageW(instance_, MAKEINTRESOURCEW(ID_TRAY_ICON), IMAGE_ICON,
                                           GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
    icon_ = std::make_unique<TrayIcon>(window_, kTrayIconId, kIconMessage, image_);
    UpdateTip();
    if (!icon_->Add(tip_)) {
        iconRetriesLeft_ = kIconRetryCount;
        SetTimer(window_, kIconRetryTimer, kIconRetryMs, nullptr);
    }

    // Every report goes to the server from the follower's thread at once,
    // whatever the window's thread is doing (a menu open, say).
    MakeTracklist();
    follower_.Start([this](const StatusReport& report) {
        runner_.Publish(report);
        // Given also while Show in Discord is off: the newest is kept for
        // the moment it is turned on.
        discord_.Show(report);
        // Written and flushed before the next report is taken, and before
        // the window hears of this one.
        if (keeping_ && tracklist_ != nullptr) {
            tracklist_->Take(report);
        }
        {
            const std::lock_guard lock(reportMutex_);
            pendingReport_ = report;
        }
        PostMessageW(window_, kStatusMessage, 0, 0);
    });
    KeepProgram();
    StartBridge();
    if (showsInDiscord()) {
        StartDiscord();
    }
    if (options_.server) {
        if (IsVisibleToNetwork(options_.serve)) {
            ShowBalloon(VisibleToNetworkText(options_.serve.listenAddress), false);
        }
        SetTimer(window_, kFirstReportTimer, kFirstReportWaitMs, nullptr);
    }
    return true;
}

int TrayApp::Run()
{
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (about_ != nullptr && IsDialogMessageW(about_, &message)) {
            continue;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return static_cast<int>(message.wParam);
}

void TrayApp::StartServerOnce()
{
    KillTimer(window_, kFirstReportTimer);
    if (options_.server && !serverStarted_ && !quitting_) {
        serverStarted_ = true;
        StartServer();
    }
}

void TrayApp::StartServer()
{
    KillTimer(window_, kServerRetryTimer);
    std::wstring problem;
    const ListenOutcome outcome = runner_.Start(options_.serve, problem, [this](const std::wstring& /*failure*/) {
        PostMessageW(window_, kServerFailedMessage, 0, 0);
    });
    switch (outcome) {
    case ListenOutcome::Listening:
        overlayUrl_ = AsciiWidened(runner_.Url());
        ClearProblem(ProblemKind::Server);
        return;
    case ListenOutcome::AddressInUse:
        SetProblem(ProblemKind::Server, PortInUseText(options_.serve.port));
        break;
    case ListenOutcome::AddressUnusable:
        SetProblem(ProblemKind::Server, AddressUnusableText(options_.serve.listenAddress, problem));
        break;
    }
    overlayUrl_.clear();
    SetTimer(window_, kServerRetryTimer, kRetrySeconds * 1000, nullptr);
}

void TrayApp::OnServerFailed()
{
    const std::wstring failure = runner_.Wait();
    overlayUrl_.clear();
    if (quitting_) {
        return;
    }
    SetProblem(ProblemKind::Server, ServerFailedText(failure));
    SetTimer(window_, kServerRetryTimer, kRetrySeconds * 1000, nullptr);
}

void TrayApp::MakeTracklist()
{
    // Made whatever the choice, so that the server goes on serving the lines
    // kept so far while no new ones are kept.
    if (tracklistPath_.empty()) {
        return;
    }
    TracklistKeeperOptions keeping;
    keeping.path = tracklistPath_;
    keeping.makeFolder = true;
    keeping.notify = [this](const TracklistNotice& notice) {
        {
            const std::lock_guard lock(noticeMutex_);
            notices_.push_back(notice);
        }
        PostMessageW(window_, kTracklistMessage, 0, 0);
    };
    keeping.added = [this](const TrackLine& line) { runner_.PublishTrack(line); };
    tracklist_ = std::make_unique<TracklistKeeper>(std::move(keeping));
    // Before the server listens: the runner hands it to each server.
    runner_.UseTracklist(tracklist_.get());
    keeping_ = keepsTracklist();
}

void TrayApp::OnTracklistNotices()
{
    std::deque<TracklistNotice> notices;
    {
        const std::lock_guard lock(noticeMutex_);
        notices.swap(notices_);
    }
    for (const TracklistNotice& notice : notices) {
        switch (notice.kind) {
        case TracklistNoticeKind::CannotWrite:
        case TracklistNoticeKind::NotATracklist:
        case TracklistNoticeKind::WaitFull:
            SetProblem(ProblemKind::Tracklist, TracklistProblemText(notice.text));
            break;
        case TracklistNoticeKind::WrittenAgain:
            ClearProblem(ProblemKind::Tracklist);
            break;
        case TracklistNoticeKind::HalfLineCut:
            ShowBalloon(TracklistMendedText(notice.text), false);
            break;
        }
    }
}

bool TrayApp::tracklistThere() const
{
    return !tracklistPath_.empty() && GetFileAttributesW(tracklistPath_.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void TrayApp::ToggleKeepTracklist()
{
    if (tracklistPath_.empty()) {
        return;
    }
    settings_.keepTracklist = !settings_.keepTracklist;
    SaveTraySettings(settings_);
    keeping_ = keepsTracklist();
}

void TrayApp::OpenTracklist()
{
    if (tracklistThere()) {
        // In the program the user opens CSV files with (Excel, LibreOffice).
        ShellExecuteW(window_, L"open", tracklistPath_.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    }
}

void TrayApp::ToggleShowInDiscord()
{
    if (!discordAvailable()) {
        return;
    }
    settings_.showInDiscord = !settings_.showInDiscord;
    SaveTraySettings(settings_);
    if (showsInDiscord()) {
        StartDiscord();
    } else {
        // Cleared and closed on the presence's thread: the window never
        // waits on Discord.
        discord_.BeginStop();
    }
    OnDiscordLink();
}

void TrayApp::StartDiscord()
{
    PresenceHost host;
    // The window reads the state itself when the message comes: a message
    // may come after the state has moved on.
    host.linkChanged = [this](DiscordLinkState /*state*/) { PostMessageW(window_, kDiscordMessage, 0, 0); };
    discord_.Start(discordId_, PresenceOptions{settings_.discordDisplay}, std::move(host));
}

void TrayApp::OnCoverProblems()
{
    std::vector<std::wstring> words;
    {
        const std::lock_guard lock(coverProblemMutex_);
        words.swap(pendingCoverProblems_);
    }
    for (const std::wstring& line : words) {
        ShowBalloon(CoverProblemBalloonText(line), false);
    }
}

void TrayApp::OnDiscordLink()
{
    if (quitting_ || !showsInDiscord()) {
        ClearProblem(ProblemKind::Discord);
        return;
    }
    switch (discord_.link()) {
    case DiscordLinkState::Absent:
        SetProblem(ProblemKind::Discord, DiscordAbsentText());
        return;
    case DiscordLinkState::Refused:
        SetProblem(ProblemKind::Discord, DiscordRefusedText(discordId_));
        return;
    case DiscordLinkState::Off:
    case DiscordLinkState::Connecting:
    case DiscordLinkState::Connected:
        ClearProblem(ProblemKind::Discord);
        return;
    }
}

void TrayApp::StartBridge()
{
    KillTimer(window_, kBridgeRetryTimer);
    bridge_.Stop();
    BridgeOptions sources;
    sources.media = followsMedia();
    sources.messenger = passesOn();
    sources.players = readsPlayers();
    sources.skippedApps = options_.skippedApps;
    if (skipsBrowsers()) {
        sources.skippedApps.insert(sources.skippedApps.end(), kBrowserAppIds.begin(), kBrowserAppIds.end());
    }
    if (quitting_ || (!sources.media && !sources.messenger && !sources.players)) {
        ClearProblem(ProblemKind::Media);
        ClearProblem(ProblemKind::Bridge);
        return;
    }
    // Told before Start returns, on this thread.
    bool mediaUnavailable = false;
    bool alreadyRunning = false;
    const auto coverProblem = [this](const BridgeTrack& track, CoverProblem problem) {
        // On a thread of the bridge's, once a track: told on the window's.
        {
            const std::lock_guard lock(coverProblemMutex_);
            pendingCoverProblems_.push_back(CoverProblemText(track, problem));
        }
        PostMessageW(window_, kCoverProblemMessage, 0, 0);
    };
    const bool started = bridge_.Start(
        sources, [](const BridgeTrack& /*announced*/) {},
        [&](Bridge::Problem problem) {
            switch (problem) {
            case Bridge::Problem::MediaSessionUnavailable:
                mediaUnavailable = true;
                return;
            case Bridge::Problem::AlreadyRunning:
                alreadyRunning = true;
                return;
            }
        },
        coverProblem);
    // A problem that stays (the media session still missing after another
    // choice) is not told again in a balloon.
    if (mediaUnavailable) {
        SetProblem(ProblemKind::Media, MediaSessionUnavailableText(kMediaSessionNeeds));
    } else {
        ClearProblem(ProblemKind::Media);
    }
    if (started) {
        ClearProblem(ProblemKind::Bridge);
        return;
    }
    // Another bridge (trackbeacon-send --follow) runs in this session: the
    // tray's takes over once that one has ended.
    SetProblem(ProblemKind::Bridge, alreadyRunning ? BridgeAlreadyRunningText() : BridgeNotStartedText());
    SetTimer(window_, kBridgeRetryTimer, kRetrySeconds * 1000, nullptr);
}

void TrayApp::KeepProgram()
{
    if (quitting_) {
        return;
    }
    KillTimer(window_, kProgramTimer);
    const KeepOutcome outcome = keeper_.Keep();
    switch (outcome.state) {
    case KeepState::Running:
    case KeepState::Started:
        ClearProblem(ProblemKind::Program);
        return;
    case KeepState::Waiting:
        break;
    case KeepState::Missing:
        SetProblem(ProblemKind::Program, ProgramMissingText(FolderOf(keeper_.programPath())));
        break;
    case KeepState::StartFailed:
        SetProblem(ProblemKind::Program, ProgramNotStartedText(ErrorWords(outcome.error)));
        break;
    }
    SetTimer(window_, kProgramTimer, outcome.lookAgainMs, nullptr);
}

void TrayApp::OnProgramEnded() { KeepProgram(); }

void TrayApp::OnStatus()
{
    {
        const std::lock_guard lock(reportMutex_);
        if (!pendingReport_.has_value()) {
            return;
        }
        report_ = std::move(pendingReport_);
        pendingReport_.reset();
    }
    UpdateTip();
    StartServerOnce();
    if (!report_->running) {
        KeepProgram();
    }
}

void TrayApp::OnIconEvent(WPARAM wParam, LPARAM lParam)
{
    // NOTIFYICON_VERSION_4: the event in the low word of lParam, the point
    // (in screen coordinates) in wParam.
    switch (LOWORD(lParam)) {
    case WM_CONTEXTMENU:
    case NIN_SELECT:
    case NIN_KEYSELECT: {
        const POINT at{static_cast<short>(LOWORD(wParam)), static_cast<short>(HIWORD(wParam))};
        g_menu.Apply(*this);
        g_menu.Show(window_, at);
        return;
    }
    default:
        return;
    }
}

void TrayApp::OnCommand(UINT id)
{
    if (const MenuCommand* command = FindMenuCommand(id)) {
        command->run(*this);
    }
}

void TrayApp::OnTimer(UINT_PTR timer)
{
    switch (timer) {
    case kServerRetryTimer:
        StartServer();
        return;
    case kProgramTimer:
        KeepProgram();
        return;
    case kFirstReportTimer:
        StartServerOnce();
        return;
    case kBridgeRetryTimer:
        StartBridge();
        return;
    case kIconRetryTimer:
        if (icon_->Add(tip_) || --iconRetriesLeft_ <= 0) {
            KillTimer(window_, kIconRetryTimer);
        }
        return;
    default:
        return;
    }
}

void TrayApp::OnTaskbarCreated()
{
    if (icon_->Add(tip_)) {
        KillTimer(window_, kIconRetryTimer);
    }
}

void TrayApp::OnShownAgain() { ShowBalloon(AlreadyRunningText(overlayUrl_), false); }

void TrayApp::Quit()
{
    if (quitting_) {
        return;
    }
    quitting_ = true;
    KillTimer(window_, kServerRetryTimer);
    KillTimer(window_, kProgramTimer);
    KillTimer(window_, kIconRetryTimer);
    KillTimer(window_, kFirstReportTimer);
    KillTimer(window_, kBridgeRetryTimer);
    bridge_.Stop();
    runner_.Stop();
    overlayUrl_.clear();
    follower_.Stop();
    // Clears the activity and closes the pipe, within a few seconds at most.
    discord_.Stop();
    keeper_.EndStarted();
    icon_->Remove();
    if (about_ != nullptr && IsWindow(about_)) {
        DestroyWindow(about_);
    }
    about_ = nullptr;
    DestroyWindow(window_);
}

void TrayApp::SetProblem(ProblemKind kind, const ProblemText& text)
{
    const auto known = problems_.find(kind);
    if (known != problems_.end() && known->second.tipLine == text.tipLine) {
        return;  // said once already: no balloon at every try
    }
    problems_[kind] = text;
    if (!text.title.empty()) {
        ShowBalloon(text, true);
    }
    UpdateTip();
}

void TrayApp::ClearProblem(ProblemKind kind)
{
    if (problems_.erase(kind) != 0) {
        UpdateTip();
    }
}

void TrayApp::ShowBalloon(const ProblemText& text, bool warning)
{
    // Kept as the balloon carries it, cut to its room, before the shell is
    // asked: a reader of the state may come in while the shell answers.
    const std::wstring title = text.title.substr(0, kBalloonTitleUnitCount - 1);
    const std::wstring body = text.text.substr(0, kBalloonTextUnitCount - 1);
    balloons_.emplace_back(title, body);
    if (balloons_.size() > kKeptBalloonCount) {
        balloons_.pop_front();
    }
    icon_->ShowBalloon(title, body, warning);
}

void TrayApp::UpdateTip()
{
    std::vector<std::wstring> lines;
    // Whole, with the problems: the track's line gives way first.
    if (std::wstring app = FollowedAppLine(report_); !app.empty()) {
        lines.push_back(std::move(app));
    }
    for (const auto& [kind, text] : problems_) {
        lines.push_back(text.tipLine);
    }
    const std::wstring tip = TipText(NowPlayingLine(report_), lines, kTipUnitCount - 1);
    if (tip != tip_) {
        tip_ = tip;
        if (icon_ != nullptr) {
            icon_->SetTip(tip_);
        }
    }
}

std::wstring TrayApp::ChatBotUrl() const { return overlayUrl_.empty() ? std::wstring() : overlayUrl_ + kChatBotPath; }

Autostart TrayApp::autostart() const { return ReadAutostart(exePath_); }

void TrayApp::OpenOverlay()
{
    if (!overlayUrl_.empty()) {
        // The default browser, as a click on a link elsewhere would open it.
        ShellExecuteW(window_, L"open", overlayUrl_.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    }
}

void TrayApp::CopyOverlayAddress()
{
    if (!overlayUrl_.empty()) {
        CopyToClipboard(window_, overlayUrl_);
    }
}

void TrayApp::CopyChatBotAddress()
{
    if (!overlayUrl_.empty()) {
        CopyToClipboard(window_, ChatBotUrl());
    }
}

void TrayApp::ToggleBridgeChoice(bool allowed, bool& choice)
{
    if (!allowed) {
        return;  // set aside by its option for this run
    }
    choice = !choice;
    SaveTraySettings(settings_);
    StartBridge();
}

void TrayApp::ToggleFollowMedia() { ToggleBridgeChoice(options_.media, settings_.followMedia); }

void TrayApp::TogglePassOn() { ToggleBridgeChoice(options_.relay, settings_.passOn); }

void TrayApp::ToggleReadPlayers() { ToggleBridgeChoice(options_.players, settings_.readPlayers); }

void TrayApp::ToggleSkipBrowsers() { ToggleBridgeChoice(options_.media, settings_.skipBrowsers); }

void TrayApp::ToggleStartWithWindows()
{
    // A value that names a moved copy is renewed, not removed: the user
    // asked for the tray to start with Windows, and it would not.
    if (autostart() == Autostart::On) {
        RemoveAutostart();
    } else {
        WriteAutostart(AutostartCommand(exePath_, options_.arguments));
    }
}

void TrayApp::ShowAbout()
{
    AboutFacts facts;
    facts.version = kVersionLine;
    const auto serverProblem = problems_.find(ProblemKind::Server);
    facts.overlayUrl = !options_.server                ? std::wstring(L"not served (--no-server)")
                       : serving()                     ? overlayUrl_
                       : serverProblem != problems_.end() ? L"not served now: " + serverProblem->second.tipLine
                                                       : std::wstring(L"not served yet");
    facts.chatBotUrl = serving() ? ChatBotUrl() : facts.overlayUrl;
    facts.programLine = L"Keeps " + keeper_.programPath() + L" running";
    about_ = ShowTrayAbout(instance_, window_, about_, facts);
}

std::wstring TrayApp::StateText() const
{
    std::wstring state;
    AddStateLines(state, L"tip", tip_);
    AddStateLines(state, L"icon", icon_ != nullptr && icon_->added() ? L"added" : L"not added");
    AddStateLines(state, L"overlay", overlayUrl_.empty() ? L"none" : overlayUrl_);
    AddStateLines(state, L"chat-bot", overlayUrl_.empty() ? L"none" : ChatBotUrl());
    AddStateLines(state, L"started", std::to_wstring(keeper_.StartedId()));
    AddStateLines(state, L"tracklist", tracklistPath_.empty() ? L"none" : tracklistPath_);
    AddStateLines(state, L"discord", LinkWord(discord_.link()));
    for (const auto& [title, text] : balloons_) {
        AddStateLines(state, L"balloon", title + L" | " + text);
    }
    g_menu.Apply(*this);
    for (const std::wstring& line : g_menu.Lines()) {
        AddStateLines(state, L"menu", line);
    }
    return state;
}
