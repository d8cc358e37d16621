#pragma once
// The text of batch's progress line, fitted to the terminal's width.

#include <cstddef>
#include <string>

// Sets done of total, the rate and the time left (once a set is done), and a
// bar of # and - in the columns that are left; at most columns - 1
// characters, so that the terminal never wraps the line. No bar when fewer
// than kLeastBarWidth columns are left for it.
inline constexpr size_t kLeastBarWidth = 10;
inline constexpr size_t kMostBarWidth = 40;
std::string batchProgressLine(size_t done, size_t total, double seconds, size_t columns);
