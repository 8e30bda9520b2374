#pragma once
// Fen to yuan text with exactly two decimals, as every window shows an amount.

#include <string>

#include "platform/platform.h"

// "0.00" for 0 or less, else yuan "." two digits of fen ("12.05"); no separators.
CString format_fen(int fen);
// format_fen of the text's number read like atoi (leading blanks, an optional sign, digits
// up to the first other character; none give 0). A number beyond the int range is taken
// as the nearest int (INT_MAX or INT_MIN), never wrapped.
CString format_fen_text(const CString& fen);
// The number of a fen text as format_fen_text reads it (atoi's reading, saturated).
int fen_value(const std::string& fen);
// A fen text as yuan with its characters taken as they are, digits or not: "" gives "0.00",
// one character c "0.0c", two "0." and them, a longer text a point before its last two.
std::string fen_text_as_yuan(const std::string& fen);
