// The text of an activity's details and state as Discord takes it: 2 to 128
// characters. Discord's services count characters in more than one way, so
// both bounds are kept in the stricter count: at least two code points (a
// lone character beyond the Basic Multilingual Plane, two UTF-16 units, is
// still padded) and at most 128 UTF-16 units (so at most 128 code points).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

inline constexpr std::size_t kFieldMinCodePoints = 2;
inline constexpr std::size_t kFieldMaxUnitCount = 128;
// After a one-character field: a zero-width space. It shows nothing, and
// neither JSON nor a trim of white space (JavaScript's or Python's) takes it
// away, so Discord counts it.
inline constexpr char16_t kFieldPadding = u'\u200B';
// Ends a field cut short, so that it reads as cut.
inline constexpr char16_t kFieldCutMark = u'\u2026';

// The field for this text: white space and control characters trimmed from
// both ends, each lone surrogate made U+FFFD, padded to two code points, cut
// to kFieldMaxUnitCount units with the cut mark last, never between the two
// halves of a surrogate pair. Empty when nothing is left to show.
std::u16string FittedField(std::u16string_view text);

// UTF-8 of UTF-16 text; a lone surrogate becomes U+FFFD.
std::string Utf8(std::u16string_view text);
