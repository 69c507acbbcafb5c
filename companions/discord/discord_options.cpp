/*
 * Reads the two Discord options from a host's arguments, translates display words both ways, picks
 * the id to use and words the help. TakeDiscordOption looks at one argument and either leaves it
 * to the host, takes it with its value, or fills in the problem. One table serves both
 * DisplayNamed and DisplayWord, so what is parsed and what is printed agree. Results go into the
 * caller's options and index; nothing is remembered here.
 */
#include "discord_options.h"

#include "application_id.h"

#include <array>

namespace {

struct DisplayName {
    StatusDisplay display;
    std::wstring_view word;
};

// In the order a usage lists them, the default first.
constexpr std::array kDisplayNames{
    DisplayName{StatusDisplay::Artist, L"artist"},
    DisplayName{StatusDisplay::Title, L"title"},
    DisplayName{StatusDisplay::ApplicationName, L"app"},
};

std::wstring Widened(std::string_view digits)
{
    // Each char becomes one wide character, which suits ASCII digits but would garble multibyte
    // text.
    return std::wstring(digits.begin(), digits.end());
}

}  // namespace

std::wstring DiscordAppOptionHelp()
{
    return std::wstring(L"the Discord application whose name follows \"Listening to\": its Application ID, digits "
                        L"only, from ") +
           kDeveloperPortalUrl + (DefaultApplicationId().empty()
                                      ? std::wstring(L" (this build has none of its own)")
                                      : L" (default: this build's, " + Widened(DefaultApplicationId()) + L")");
}

std::wstring DiscordShowsOptionHelp()
{
    return L"what Discord's member list reads after \"Listening to\": artist (the default), title, or app (the "
           L"application's name); the profile shows all three";
}

DiscordOptionTaken TakeDiscordOption(const std::vector<std::wstring>& arguments, std::size_t& index,
                                     DiscordOptions& options, std::wstring& problem)
{
    const std::wstring& argument = arguments[index];
    // Must be tested before index + 1 is read: with the option as the last of three arguments,
    // index is 2 and 3 < 3 is false.
    const bool hasValue = index + 1 < arguments.size();
    if (argument == kDiscordAppOption) {
        if (!hasValue || !ApplicationIdOf(arguments[index + 1]).has_value()) {
            problem = std::wstring(kDiscordAppOption) + L" needs an " + kDiscordAppValue +
                      L": an application's id, 1 to 20 digits, as " + kDeveloperPortalUrl + L" shows it";
            return DiscordOptionTaken::Problem;
        }
        // Empty can stand for "not given" because an accepted id has at least one digit.
        if (!options.applicationId.empty()) {
            problem = std::wstring(kDiscordAppOption) + L" given twice";
            return DiscordOptionTaken::Problem;
        }
        // The index moves only on success, from the option to its value, so the host's own step
        // then reaches the next argument. On a problem it stays on the option.
        options.applicationId = arguments[++index];
        return DiscordOptionTaken::Taken;
    }
    if (argument == kDiscordShowsOption) {
        // A missing value and an unknown word both become none and share one message.
        const std::optional<StatusDisplay> display = hasValue ? DisplayNamed(arguments[index + 1]) : std::nullopt;
        if (!display.has_value()) {
            problem = std::wstring(kDiscordShowsOption) + L" needs " + kDiscordShowsValue;
            return DiscordOptionTaken::Problem;
        }
        if (options.display.has_value()) {
            problem = std::wstring(kDiscordShowsOption) + L" given twice";
            return DiscordOptionTaken::Problem;
        }
        options.display = display;
        ++index;
        return DiscordOptionTaken::Taken;
    }
    return DiscordOptionTaken::Other;
}

std::wstring_view DisplayWord(StatusDisplay display)
{
    for (const DisplayName& name : kDisplayNames) {
        if (name.display == display) {
            return name.word;
        }
    }
    return {};
}

std::optional<StatusDisplay> DisplayNamed(std::wstring_view word)
{
    for (const DisplayName& name : kDisplayNames) {
        // The match is exact: "Artist" names no display.
        if (name.word == word) {
            return name.display;
        }
    }
    return std::nullopt;
}

std::wstring ChosenApplicationId(std::wstring_view given, std::wstring_view kept)
{
    // The order is the precedence. A malformed given id is passed over without a message: given
    // "12a" and kept "345", the result is "345".
    for (const std::wstring_view id : {given, kept}) {
        if (ApplicationIdOf(id).has_value()) {
            return std::wstring(id);
        }
    }
    return Widened(DefaultApplicationId());
}

std::wstring HowToGetAnApplicationId(std::wstring_view howToGive)
{
    return std::wstring(L"Register an application at ") + kDeveloperPortalUrl +
           L" (New Application; its name, for example \"Music\", heads the activity: \"Listening to Music\"), "
           L"copy its Application ID from its General Information page, and " +
           std::wstring(howToGive) + L".";
}
