// A command's options and exit codes as one table. The command's parser
// looks every argument up in its words, its usage text is written from the
// whole table, and a test holds the pages (README.md, docs/) to what that
// usage says: their options and their exit-code table.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// One word a command takes: an option ("--port") or a command ("play").
// Id is the command's own enum, on which its parser switches.
template <typename Id>
struct CommandWord {
    Id id;
    std::wstring_view name;
    std::wstring value;  // what follows it ("PORT"); empty when nothing does
    std::wstring help;   // what the usage says of it, one paragraph
};

struct ExitCode {
    int code;
    std::wstring meaning;  // what the usage says of it, one paragraph
};

template <typename Id>
struct CommandTable {
    std::wstring_view synopsis;  // "usage: ..." lines, each ending in a newline
    std::wstring purpose;        // one paragraph
    std::vector<CommandWord<Id>> words;  // in the order the usage lists them
    std::vector<ExitCode> exitCodes;
};

// --help, -h and /? all ask for the usage.
bool AsksForHelp(std::wstring_view argument);

// The word the argument names; nullptr when it names none.
template <typename Id>
const CommandWord<Id>* FindWord(const CommandTable<Id>& table, std::wstring_view argument)
{
    for (const CommandWord<Id>& word : table.words) {
        if (word.name == argument) {
            return &word;
        }
    }
    return nullptr;
}

// The name of the word of that id, as messages name it.
template <typename Id>
std::wstring NameOf(const CommandTable<Id>& table, Id id)
{
    for (const CommandWord<Id>& word : table.words) {
        if (word.id == id) {
            return std::wstring(word.name);
        }
    }
    return {};
}

// The names as a message lists them: "--a and --b", "--a, --b or --c".
std::wstring NameList(std::span<const std::wstring> names, std::wstring_view conjunction);

template <typename Id>
std::wstring NamesOf(const CommandTable<Id>& table, std::initializer_list<Id> ids, std::wstring_view conjunction)
{
    std::vector<std::wstring> names;
    for (const Id id : ids) {
        names.push_back(NameOf(table, id));
    }
    return NameList(names, conjunction);
}

// The problems every parser words alike.
template <typename Id>
std::wstring NeedsValue(const CommandWord<Id>& word)
{
    return std::wstring(word.name) + L" needs a " + word.value;
}

template <typename Id>
std::wstring GivenTwice(const CommandWord<Id>& word)
{
    return std::wstring(word.name) + L" given twice";
}

// A parser's answer that is only its problem (Arguments has a problem).
template <typename Arguments>
Arguments Problem(std::wstring problem)
{
    Arguments result;
    result.problem = std::move(problem);
    return result;
}

// One entry of the usage's list: a word with its value, and its help.
struct UsageEntry {
    std::wstring label;
    std::wstring_view help;
};

// The usage: the synopsis, the purpose, one entry per word, and a line per
// exit code, each paragraph wrapped to the width of a console.
std::wstring UsageText(std::wstring_view synopsis, std::wstring_view purpose, std::span<const UsageEntry> entries,
                       std::span<const ExitCode> exitCodes);

template <typename Id>
std::wstring UsageText(const CommandTable<Id>& table)
{
    std::vector<UsageEntry> entries;
    for (const CommandWord<Id>& word : table.words) {
        std::wstring label(word.name);
        if (!word.value.empty()) {
            label += L' ';
            label += word.value;
        }
        entries.push_back({std::move(label), word.help});
    }
    return UsageText(table.synopsis, table.purpose, entries, table.exitCodes);
}
