// The texts the status server sends for a status report, in UTF-8.
#pragma once

#include "status_format.h"

#include <string>
#include <string_view>

// The template a request asks for with ?template=, or the default one
// ("{artist} - {title}", as for --output). problem: why the request's
// template cannot be used (a client error); empty when it can.
struct RequestedTemplate {
    LineTemplate lineTemplate;
    std::string problem;
};
RequestedTemplate TemplateOfQuery(std::string_view query);

// /status.json: the object of --json.
std::string StatusJson(const StatusReport& report);
// /status.txt: the template line.
std::string StatusLine(const StatusReport& report, const LineTemplate& lineTemplate);
// The data of a status event: the object of --json with "line" appended.
std::string StatusEventData(const StatusReport& report, const LineTemplate& lineTemplate);
