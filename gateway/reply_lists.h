#pragma once
// The lists that arrive inside a reply as a text that itself holds a JSON array: the order
// query's "chnlInfoList" and the terminal list's "termList" (the sign-in's "gateTypeMap" is
// read by gate_list.h). Both read UTF-8 texts as received, store every text in the local
// code page, and never throw.

#include <string>
#include <vector>

#include "gateway/records/bankcard.h"
#include "gateway/records/query.h"

// The channel records of a "chnlInfoList" text in array order. A text that is no JSON array
// gives none; an element that is no object gives a record of empty texts.
std::vector<ChnlInfo> parse_channel_list(const std::string& chnl_info_list);

// Appends the terminals of a "termList" text in array order: each element with string
// "pushUserId" and "mobile". True when the text held an array or null (the reply check then
// takes the text as it is), false for anything else, which adds nothing.
bool parse_term_list(const std::string& term_list, std::vector<TermInfo>& entries);
