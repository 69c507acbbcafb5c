/*
 * Turns a snapshot of what plays into the activity to show, and tells whether two activities look
 * alike. ActivityFor builds the value and ShowsSame compares two of them, which is how
 * ActivitySync learns whether a send is needed. No state is kept here; the time comes in as an
 * argument.
 */
#include "activity.h"

#include "field_text.h"

#include <cstdlib>

namespace {

bool Near(std::int64_t first, std::int64_t second)
{
    return std::llabs(first - second) <= kStampToleranceMs;
}

bool SameBar(const std::optional<ActivityStamps>& first, const std::optional<ActivityStamps>& second)
{
    if (!first.has_value() || !second.has_value()) {
        return first.has_value() == second.has_value();
    }
    // An end on one side only is another bar. Past this check both have an end or neither has, so
    // testing the first alone covers both dereferences below.
    if (first->endUnixMs.has_value() != second->endUnixMs.has_value()) {
        return false;
    }
    return Near(first->startUnixMs, second->startUnixMs) &&
           (!first->endUnixMs.has_value() || Near(*first->endUnixMs, *second->endUnixMs));
}

}  // namespace

std::optional<Activity> ActivityFor(const NowPlaying& now, StatusDisplay display, std::int64_t nowUnixMs)
{
    if (!now.playing) {
        return std::nullopt;
    }
    Activity activity;
    activity.details = Utf8(FittedField(now.title));
    activity.state = Utf8(FittedField(now.artist));
    // Tested after fitting, so a text that fitting leaves empty counts as missing.
    if (activity.details.empty() && activity.state.empty()) {
        return std::nullopt;
    }
    if (activity.state.empty()) {
        activity.state = Utf8(FittedField(now.app));
    }
    activity.display = display;
    // At least one text is filled by now, so the switch lands on a field with words in it.
    if (display == StatusDisplay::Artist && activity.state.empty()) {
        activity.display = StatusDisplay::Title;
    } else if (display == StatusDisplay::Title && activity.details.empty()) {
        activity.display = StatusDisplay::Artist;
    }
    if (now.timeline.has_value()) {
        activity.stamps = StampsFor(*now.timeline, nowUnixMs);
    }
    return activity;
}

bool ShowsSame(const std::optional<Activity>& shown, const std::optional<Activity>& wanted)
{
    if (!shown.has_value() || !wanted.has_value()) {
        return shown.has_value() == wanted.has_value();
    }
    return shown->details == wanted->details && shown->state == wanted->state && shown->display == wanted->display &&
           SameBar(shown->stamps, wanted->stamps);
}
