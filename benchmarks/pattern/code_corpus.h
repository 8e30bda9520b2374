#pragma once
// Code rules and codes as a cash desk sees them: the rules in the order of a sign-in reply's
// gateway list, and scanned or typed codes, each with the rule that the cashier dialog's walk
// (first match wins) chooses for it.

namespace corpus {

// Fixed prefixes with digit runs, alternations of prefixes, letter prefixes, hex tails,
// grouped digits with optional separators, length ranges.
inline const char* const kRules[] = {
    "^1[0-5]\\d{16}$",                 //  0 wallet A: 18 digits, 10 to 15
    "^(2[5-9]|30)\\d{14,22}$",         //  1 wallet B: 16 to 24 digits, 25 to 30
    "^62\\d{17}$",                     //  2 bank QR code
    "^(10|11|12|13|14|15)\\d{17}$",    //  3 wallet A, 19-digit codes
    "^18\\d{16}$",                     //  4 wallet C
    "^91\\d{16}$",                     //  5 wallet D
    "^0[1-3]\\d{17}$",                 //  6 digital currency wallet
    "^78\\d{14}$",                     //  7 prepaid card, paid with a password
    "^79\\d{16}$",                     //  8 membership card
    "^M\\d{10}$",                      //  9 store membership
    "^[A-Z]{3}\\d{9}$",                // 10 insurance card
    "^(GC|GIFT)[0-9A-F]{12}$",         // 11 gift card
    "^(\\d{4}[ -]?){3}\\d{4}$",        // 12 card number typed with separators
    "^(4|5[1-5]|62)\\d{14,17}$",       // 13 bank card
    "^[0-9a-f]{32}$",                  // 14 voucher token
    "^(JD|TB|PDD)\\d{12,16}$",         // 15 marketplace order
    "^1[3-9]\\d{9}$",                  // 16 member by mobile number
    "^\\d{16,19}$",                    // 17 any bank card
};
constexpr int kRuleCount = sizeof kRules / sizeof kRules[0];

enum Kind { kFirstMatch, kNoMatch, kNearMiss };

struct Code {
    const char* text;
    Kind kind;
    int chosen;  // the rule the walk chooses, -1 for none
};

inline const Code kCodes[] = {
    // Two codes per rule for which that rule is the first match.
    {"134567890123456789", kFirstMatch, 0},
    {"100000000000000000", kFirstMatch, 0},
    {"2812345678901234", kFirstMatch, 1},
    {"301234567890123456789012", kFirstMatch, 1},
    {"6212345678901234567", kFirstMatch, 2},
    {"6299999999999999999", kFirstMatch, 2},
    {"1012345678901234567", kFirstMatch, 3},
    {"1598765432109876543", kFirstMatch, 3},
    {"181234567890123456", kFirstMatch, 4},
    {"189999999999999999", kFirstMatch, 4},
    {"911234567890123456", kFirstMatch, 5},
    {"910000000000000001", kFirstMatch, 5},
    {"0212345678901234567", kFirstMatch, 6},
    {"0399999999999999999", kFirstMatch, 6},
    {"7812345678901234", kFirstMatch, 7},
    {"7800000000000000", kFirstMatch, 7},
    {"791234567890123456", kFirstMatch, 8},
    {"799876543210987654", kFirstMatch, 8},
    {"M0012345678", kFirstMatch, 9},
    {"M9999999999", kFirstMatch, 9},
    {"ABC123456789", kFirstMatch, 10},
    {"XYZ000000001", kFirstMatch, 10},
    {"GIFT0123456789AB", kFirstMatch, 11},
    {"GC00FF00FF00FF", kFirstMatch, 11},
    {"1234 5678 9012 3456", kFirstMatch, 12},
    {"1234-5678-9012-3456", kFirstMatch, 12},
    {"4123456789012345", kFirstMatch, 12},  // any 16 digits
    {"41234567890123456", kFirstMatch, 13},
    {"5512345678901234567", kFirstMatch, 13},
    {"0123456789abcdef0123456789abcdef", kFirstMatch, 14},
    {"deadbeefdeadbeefdeadbeefdeadbeef", kFirstMatch, 14},
    {"JD123456789012", kFirstMatch, 15},
    {"PDD1234567890123456", kFirstMatch, 15},
    {"13812345678", kFirstMatch, 16},
    {"19900001111", kFirstMatch, 16},
    {"98765432109876543", kFirstMatch, 17},
    {"0000000000000000000", kFirstMatch, 17},
    // Codes of no gateway.
    {"12345", kNoMatch, -1},
    {"ABCDEFGHIJKLMNOPQR", kNoMatch, -1},
    {"999", kNoMatch, -1},
    {"HELLO WORLD", kNoMatch, -1},
    {"1234567890123456789012345", kNoMatch, -1},
    // One digit short or long, a wrong prefix; some land on a later, wider rule.
    {"13456789012345678", kNearMiss, 17},    // wallet A one short: any bank card
    {"1345678901234567890", kNearMiss, 3},   // wallet A one long: the 19-digit rule
    {"62123456789012345678", kNearMiss, -1}, // bank QR one long
    {"781234567890123", kNearMiss, -1},      // prepaid one short
    {"A81234567890123456", kNearMiss, -1},   // wallet C, letter prefix
    {"M001234567", kNearMiss, -1},
    {"M00123456789", kNearMiss, -1},
    {"ABC12345678", kNearMiss, -1},
    {"GIFT0123456789A", kNearMiss, -1},
    {"GX0123456789AB", kNearMiss, -1},
    {"1234 5678 9012 345", kNearMiss, -1},
    {"1234_5678_9012_3456", kNearMiss, -1},
    {"0123456789abcdef0123456789abcde", kNearMiss, -1},
    {"0123456789abcdef0123456789abcdeg", kNearMiss, -1},
    {"JD12345678901", kNearMiss, -1},
    {"1381234567", kNearMiss, -1},
    {"12812345678", kNearMiss, -1},
    {"134567890123456789012345", kNearMiss, -1},
};
constexpr int kCodeCount = sizeof kCodes / sizeof kCodes[0];

} // namespace corpus
