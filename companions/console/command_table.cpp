#include "command_table.h"

#include <algorithm>
#include <cwctype>

namespace {

// What a console shows without wrapping, one column to spare.
constexpr std::size_t kLineUnits = 79;
constexpr std::size_t kEntryIndent = 2;
// Labels longer than this have their help on the next line, so that one
// long label does not push every help text to the right.
constexpr std::size_t kMaxLabelUnits = 18;
constexpr std::size_t kLabelGap = 2;
// Units that follow a number in a usage text.
constexpr std::wstring_view kUnits[] = {L"s", L"ms", L"KiB", L"MiB"};

// Appends the paragraph as lines of at most kLineUnits, each indented by
// `indent` spaces but the first, which starts where the text already is
// (`column`). A word longer than a line stands on a line of its own.
void AppendWrapped(std::wstring& text, std::wstring_view paragraph, std::size_t column, std::size_t indent)
{
    std::size_t at = column;
    bool lineEmpty = true;
    while (!paragraph.empty()) {
        const std::size_t wordStart = paragraph.find_first_not_of(L' ');
        if (wordStart == std::wstring_view::npos) {
            break;
        }
        paragraph.remove_prefix(wordStart);
        std::size_t wordEnd = std::min(paragraph.find(L' '), paragraph.size());
        // A number keeps its unit on its line: "10 s", never "10" and "s".
        if (wordEnd + 1 < paragraph.size() && std::iswdigit(paragraph[wordEnd - 1]) != 0) {
            const std::size_t nextEnd = std::min(paragraph.find(L' ', wordEnd + 1), paragraph.size());
            const std::wstring_view next = paragraph.substr(wordEnd + 1, nextEnd - wordEnd - 1);
            for (const std::wstring_view unit : kUnits) {
                if (next.starts_with(unit) && (next.size() == unit.size() || std::iswalpha(next[unit.size()]) == 0)) {
                    wordEnd += 1 + next.size();
                    break;
                }
            }
        }
        const std::wstring_view word = paragraph.substr(0, wordEnd);
        paragraph.remove_prefix(wordEnd);
        if (!lineEmpty && at + 1 + word.size() > kLineUnits) {
            text += L'\n';
            text.append(indent, L' ');
            at = indent;
            lineEmpty = true;
        }
        if (!lineEmpty) {
            text += L' ';
            ++at;
        }
        text += word;
        at += word.size();
        lineEmpty = false;
    }
    text += L'\n';
}

}  // namespace

bool AsksForHelp(std::wstring_view argument)
{
    return argument == L"--help" || argument == L"-h" || argument == L"/?";
}

std::wstring NameList(std::span<const std::wstring> names, std::wstring_view conjunction)
{
    std::wstring list;
    for (std::size_t index = 0; index < names.size(); ++index) {
        if (index != 0) {
            list += index + 1 < names.size() ? std::wstring(L", ") : L" " + std::wstring(conjunction) + L" ";
        }
        list += names[index];
    }
    return list;
}

std::wstring UsageText(std::wstring_view synopsis, std::wstring_view purpose, std::span<const UsageEntry> entries,
                       std::span<const ExitCode> exitCodes)
{
    std::wstring text(synopsis);
    text += L'\n';
    AppendWrapped(text, purpose, 0, 0);

    std::size_t labelUnits = 0;
    for (const UsageEntry& entry : entries) {
        if (entry.label.size() <= kMaxLabelUnits) {
            labelUnits = std::max(labelUnits, entry.label.size());
        }
    }
    const std::size_t helpColumn = kEntryIndent + labelUnits + kLabelGap;
    for (const UsageEntry& entry : entries) {
        text.append(kEntryIndent, L' ');
        text += entry.label;
        if (entry.label.size() > kMaxLabelUnits) {
            text += L'\n';
            text.append(helpColumn, L' ');
        } else {
            text.append(helpColumn - kEntryIndent - entry.label.size(), L' ');
        }
        AppendWrapped(text, entry.help, helpColumn, helpColumn);
    }

    text += L"Exit codes:\n";
    std::size_t codeUnits = 0;
    for (const ExitCode& exit : exitCodes) {
        codeUnits = std::max(codeUnits, std::to_wstring(exit.code).size());
    }
    const std::size_t meaningColumn = kEntryIndent + codeUnits + kLabelGap;
    for (const ExitCode& exit : exitCodes) {
        const std::wstring code = std::to_wstring(exit.code);
        text.append(kEntryIndent, L' ');
        text += code;
        text.append(meaningColumn - kEntryIndent - code.size(), L' ');
        AppendWrapped(text, exit.meaning, meaningColumn, meaningColumn);
    }
    return text;
}
