// Records of comma-separated values as RFC 4180 has them, in bytes: fields
// with commas, quotes or line breaks are quoted, a quote inside doubled,
// records end with CRLF. Reading is strict about quotes but takes a bare LF
// as a line end too, so that a file saved by an editor still reads.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The first field as it is (the writer's own text, never in need of quotes),
// every other one in quotes, so that no text can be taken for a line end;
// then CRLF.
std::string CsvRecord(std::string_view first, std::initializer_list<std::string_view> quoted);

// One record read: its place in the bytes scanned and its fields.
struct CsvRecordRead {
    std::size_t byteOffset = 0;
    std::size_t byteCount = 0;                       // with its line end
    std::optional<std::vector<std::string>> fields;  // none: not readable as CSV
};

struct CsvScan {
    std::vector<CsvRecordRead> records;  // every record that has its line end, in order
    // What follows the last line end: a record cut short (power lost in a
    // write) or one that lacks only its line end.
    std::size_t restOffset = 0;
    // The rest's fields when it ends outside quotes, as a record that lacks
    // only its line end would.
    std::optional<std::vector<std::string>> restFields;
    bool restEndsInCr = false;    // ... and it ends in the CR of a CRLF
    bool restEndsQuoted = false;  // ... and its last field is quoted
};

// Reads records from bytes that begin at a record's start. A record that
// breaks the quoting rules is unreadable up to its first line break, and
// reading goes on after it, so that a line edited by hand costs that line
// alone. A record that reaches the end inside quotes is the rest.
CsvScan ScanCsv(std::string_view bytes);

// In bytes that end at a record's end, the first place just after a line
// break that starts a record: where the number of quotes up to the end is
// even, so that the break lies outside every quoted field. Counting from
// the end lets a reader find records without reading from the file's start.
// None when the bytes hold no such place.
std::optional<std::size_t> FirstRecordStart(std::string_view bytes);
