/*
 * Turns texts into CSV records and bytes back into records. ScanCsv walks the bytes from the front
 * with one ParseRecord call per record, and the ending each call reports decides whether the
 * record is kept, noted as unreadable or left as the rest. FirstRecordStart works from the other
 * end by quote parity, which holds because CsvRecord doubles each inner quote, so a whole record
 * has an even number of them.
 */
#include "csv_records.h"

#include <algorithm>

namespace {

constexpr char kQuote = '"';
constexpr char kSeparator = ',';
constexpr char kCarriageReturn = '\r';
constexpr char kLineFeed = '\n';
constexpr char kLineEnd[] = "\r\n";

enum class Ending {
    LineEnd,       // the record ended with its line end
    End,           // the bytes ended outside quotes
    EndInQuotes,   // the bytes ended inside a quoted field
    Broken,        // a quote where none may be, or a bare CR
};

struct RecordParse {
    Ending ending = Ending::Broken;
    std::size_t next = 0;  // just past the line end (LineEnd)
    bool endsInCr = false;  // End: the last byte is a CR
    bool endsQuoted = false;  // End: the last field was quoted
    std::vector<std::string> fields;
};

// The ending starts out as Broken, so each plain return of parse below reports a broken record;
// only the paths that reach a proper end overwrite it.
RecordParse ParseRecord(std::string_view bytes, std::size_t at)
{
    constexpr std::string_view kUnquotedStops = "\",\r\n";
    RecordParse parse;
    std::string field;
    bool quoted = false;      // the field began with a quote
    bool afterClose = false;  // just past its closing quote
    while (at < bytes.size()) {
        if (quoted && !afterClose) {
            // Inside quotes: everything up to the next quote is text.
            const std::size_t quote = bytes.find(kQuote, at);
            if (quote == std::string_view::npos) {
                parse.ending = Ending::EndInQuotes;
                return parse;
            }
            field.append(bytes, at, quote - at);
            at = quote + 1;
            // Two quotes in a row stand for one and the field stays open: in "a""b" the first
            // search stops after a, the pair adds one quote, the next search stops after b, and
            // the field is a"b.
            if (at < bytes.size() && bytes[at] == kQuote) {
                field += kQuote;
                ++at;
            } else {
                afterClose = true;
            }
            continue;
        }
        const char byte = bytes[at];
        if (byte == kSeparator) {
            parse.fields.push_back(std::move(field));
            // A moved-from string has no promised content, and the next field must start empty.
            field.clear();
            quoted = afterClose = false;
            ++at;
            continue;
        }
        if (byte == kLineFeed || byte == kCarriageReturn) {
            std::size_t end = at + 1;
            if (byte == kCarriageReturn) {
                // The line feed may simply not be there yet, so a final CR counts as the end of
                // the bytes, not as a bare CR; it is kept out of the field.
                if (end == bytes.size()) {
                    parse.endsInCr = true;
                    break;
                }
                if (bytes[end] != kLineFeed) {
                    return parse;  // Broken: a bare CR outside quotes
                }
                ++end;
            }
            parse.fields.push_back(std::move(field));
            parse.ending = Ending::LineEnd;
            parse.next = end;
            return parse;
        }
        if (afterClose) {
            return parse;  // Broken: text after a closing quote
        }
        if (byte == kQuote) {
            if (!field.empty()) {
                return parse;  // Broken: a quote inside an unquoted field
            }
            quoted = true;
            ++at;
            continue;
        }
        // The byte at this place is none of the stops, so at least one byte is taken and the loop
        // moves on. The minimum turns npos into the end of the bytes.
        const std::size_t stop = std::min(bytes.find_first_of(kUnquotedStops, at), bytes.size());
        field.append(bytes, at, stop - at);
        at = stop;
    }
    if (quoted && !afterClose) {
        parse.ending = Ending::EndInQuotes;
        return parse;
    }
    // Also reached just after a separator, so "a," gives two fields, the second empty.
    parse.fields.push_back(std::move(field));
    parse.ending = Ending::End;
    parse.endsQuoted = afterClose;
    return parse;
}

}  // namespace

// For first 1 and the texts a"b and an empty one, the record is 1,"a""b","" and CRLF.
std::string CsvRecord(std::string_view first, std::initializer_list<std::string_view> quoted)
{
    std::string record(first);
    for (const std::string_view text : quoted) {
        record += kSeparator;
        record += kQuote;
        for (const char byte : text) {
            if (byte == kQuote) {
                record += kQuote;
            }
            record += byte;
        }
        record += kQuote;
    }
    record += kLineEnd;
    return record;
}

CsvScan ScanCsv(std::string_view bytes)
{
    CsvScan scan;
    std::size_t at = 0;
    while (at < bytes.size()) {
        RecordParse parse = ParseRecord(bytes, at);
        if (parse.ending == Ending::LineEnd) {
            scan.records.push_back({at, parse.next - at, std::move(parse.fields)});
            at = parse.next;
            continue;
        }
        if (parse.ending == Ending::Broken) {
            // The search begins at the record's start, not where parsing failed, so the first line
            // feed ends the unreadable record even if it lay inside quotes. The bytes a"b CR LF c
            // LF give a record of 5 bytes without fields, then one with the field c.
            const std::size_t lineFeed = bytes.find(kLineFeed, at);
            if (lineFeed != std::string_view::npos) {
                scan.records.push_back({at, lineFeed + 1 - at, std::nullopt});
                at = lineFeed + 1;
                continue;
            }
        }
        // Without a line feed to go on from, a broken record is the rest as well, and restFields
        // stays empty for it.
        scan.restOffset = at;
        if (parse.ending == Ending::End) {
            scan.restFields = std::move(parse.fields);
            scan.restEndsInCr = parse.endsInCr;
            scan.restEndsQuoted = parse.endsQuoted;
        }
        return scan;
    }
    scan.restOffset = bytes.size();
    return scan;
}

std::optional<std::size_t> FirstRecordStart(std::string_view bytes)
{
    std::optional<std::size_t> first;
    std::size_t quoteCount = 0;
    // The walk goes on to the front, so the last value assigned is the earliest start. In
    // b"LF"c"LF the final line feed is passed over since nothing follows it; two quotes later the
    // one at index 2 has an even count, giving 3.
    for (std::size_t index = bytes.size(); index-- > 0;) {
        const char byte = bytes[index];
        if (byte == kQuote) {
            ++quoteCount;
        } else if (byte == kLineFeed && quoteCount % 2 == 0 && index + 1 < bytes.size()) {
            first = index + 1;
        }
    }
    return first;
}
