// The options by which every host of the presence (trackbeacon-status
// --discord, the tray program) takes the application id and what the member
// list reads, with the same words for a mistake; which id a host uses; and
// how a user gets an id of their own.
#pragma once

#include "activity.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The two options, as every host's table of words names them, with the
// value each takes.
inline constexpr std::wstring_view kDiscordAppOption = L"--discord-app";
inline constexpr std::wstring_view kDiscordShowsOption = L"--discord-shows";
inline constexpr wchar_t kDiscordAppValue[] = L"ID";
inline constexpr wchar_t kDiscordShowsValue[] = L"artist|title|app";
// Where applications are registered and their ids are shown.
inline constexpr wchar_t kDeveloperPortalUrl[] = L"https://discord.com/developers/applications";

// What a usage says of them.
std::wstring DiscordAppOptionHelp();
std::wstring DiscordShowsOptionHelp();

struct DiscordOptions {
    std::wstring applicationId;            // as given, of an id's shape; empty: not given
    std::optional<StatusDisplay> display;  // none: not given
};

enum class DiscordOptionTaken {
    Other,    // neither option
    Taken,    // taken into the options
    Problem,  // one of them, but wrong; the problem says why
};

// Looks at arguments[index]. When it is --discord-app or --discord-shows,
// takes it and its value into options, leaving index on the value.
DiscordOptionTaken TakeDiscordOption(const std::vector<std::wstring>& arguments, std::size_t& index,
                                     DiscordOptions& options, std::wstring& problem);

// The word --discord-shows takes for a display ("artist", "title", "app"),
// and the display a word names; none for any other word.
std::wstring_view DisplayWord(StatusDisplay display);
std::optional<StatusDisplay> DisplayNamed(std::wstring_view word);

// The id a host uses: the given one, else the kept one, else the one built
// in, each only when it has an id's shape; empty when there is none.
std::wstring ChosenApplicationId(std::wstring_view given, std::wstring_view kept);

// How a user gets an id, as one paragraph: register an application, name
// it, copy its id, and then what howToGive says ("give it with
// --discord-app ID").
std::wstring HowToGetAnApplicationId(std::wstring_view howToGive);
