// The parts of a request target the status server reads: the path, and one
// parameter of the query.
#pragma once

#include <optional>
#include <string>
#include <string_view>

struct RequestTarget {
    std::string_view path;
    std::string_view query;  // without the '?'; empty when there is none
};

RequestTarget SplitTarget(std::string_view target);

struct QueryValue {
    std::optional<std::string> value;  // percent-decoded, '+' as a space; none when absent
    std::string problem;               // why the query cannot be read; empty when it can
};

// The value of the parameter name in query. A parameter given twice, or a
// broken percent escape in its value, is a problem.
QueryValue FindQueryValue(std::string_view query, std::string_view name);
