// The MapService request record, byte for byte: each params member at its own offset,
// cut to its width, and not one byte written outside the fields given.

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gateway/map_service.h"

namespace {

// The outside library's layout, written out from its field widths alone: the offsets
// follow by summing, independent of the record type under test.
struct Field {
    const char* member;
    std::size_t width;
    std::size_t offset;
};

std::vector<Field> layout() {
    const std::vector<std::pair<const char*, std::size_t>> widths = {
        {"CashRegNo", 6},     {"CasherNo", 6},      {"StoreNo", 20},
        {"CashTraceNo", 8},   {"TransType", 2},     {"TransAmount", 24},
        {"BusinessDay", 322}, {"Account_sum", 999}, {"Account_list", 4000},
    };
    std::vector<Field> fields;
    std::size_t offset = 2; // two leading bytes belong to no member
    for (const auto& [member, width] : widths) {
        fields.push_back({member, width, offset});
        offset += width;
    }
    return fields;
}

const Field& field_of(const std::string& member) {
    static const std::vector<Field> fields = layout();
    for (const Field& f : fields) {
        if (member == f.member) {
            return f;
        }
    }
    throw std::logic_error("no such field: " + member);
}

// A JSON string literal of text (ASCII test values need no escaping).
std::string quoted(const std::string& text) {
    return "\"" + text + "\"";
}

std::string digits(std::size_t count) {
    std::string s;
    for (std::size_t i = 0; i < count; ++i) {
        s += static_cast<char>('0' + i % 10);
    }
    return s;
}

// The record inside guard bytes, so a write past its end shows.
struct Guarded {
    MapServiceRequest record;
    unsigned char guard[64];
};

struct Row {
    const char* name;
    std::string params;
    unsigned char fill; // what the caller put in the record before the call
    int result;
    // member -> the bytes that must stand at its offset; every other byte keeps the fill.
    std::vector<std::pair<std::string, std::string>> stored;
};

std::ostream& operator<<(std::ostream& os, const Row& row) {
    return os << row.name;
}

std::vector<Row> rows() {
    const std::string all =
        R"({"CashRegNo":"R01","CasherNo":"C7","StoreNo":"S-0042","CashTraceNo":"000123",)"
        R"("TransType":"01","TransAmount":"12.50","BusinessDay":"20240105",)"
        R"("Account_sum":"3","Account_list":"a|b|c"})";
    std::string too_long = "{";
    std::vector<std::pair<std::string, std::string>> cut;
    for (const Field& f : layout()) {
        const std::string value = digits(f.width + 5);
        too_long +=
            std::string(too_long.size() > 1 ? "," : "") + quoted(f.member) + ":" + quoted(value);
        cut.emplace_back(f.member, value.substr(0, f.width));
    }
    too_long += "}";
    std::string exact = "{";
    std::vector<std::pair<std::string, std::string>> exact_stored;
    for (const Field& f : layout()) {
        const std::string value = digits(f.width);
        exact += std::string(exact.size() > 1 ? "," : "") + quoted(f.member) + ":" + quoted(value);
        exact_stored.emplace_back(f.member, value);
    }
    exact += "}";

    return {
        // Every member at its offset, the rest of each field still zero.
        {"AllMembers",
         all,
         0,
         1,
         {{"CashRegNo", "R01"},
          {"CasherNo", "C7"},
          {"StoreNo", "S-0042"},
          {"CashTraceNo", "000123"},
          {"TransType", "01"},
          {"TransAmount", "12.50"},
          {"BusinessDay", "20240105"},
          {"Account_sum", "3"},
          {"Account_list", "a|b|c"}}},
        // Values of exactly their width run up to the next field with no zero between.
        {"ExactWidths", exact, 0, 1, exact_stored},
        // Longer values are cut to their field; the fill around them stays, the guard
        // after the record too.
        {"OverLongCut", too_long, 0xA5, 1, cut},
        {"SevenCharCashRegNo",
         R"({"CashRegNo":"ABCDEFG","CasherNo":"xy"})",
         0,
         1,
         {{"CashRegNo", "ABCDEF"}, {"CasherNo", "xy"}}},
        {"AccountListToTheEnd",
         "{\"Account_list\":" + quoted(digits(4000)) + "}",
         0x5A,
         1,
         {{"Account_list", digits(4000)}}},
        {"AccountListCut",
         "{\"Account_list\":" + quoted(digits(9000)) + "}",
         0x5A,
         1,
         {{"Account_list", digits(4000)}}},
        // Only strings count; the caller's bytes stay under every other kind.
        {"NonStringMembers",
         R"({"TransAmount":1250,"StoreNo":true,"CashRegNo":null,"CasherNo":["1"],)"
         R"("BusinessDay":{"d":"1"},"TransType":"02"})",
         0x11,
         1,
         {{"TransType", "02"}}},
        // Names match exactly, capitals included.
        {"NamesAreCaseSensitive", R"({"storeNo":"S1","STORENO":"S2","transtype":"01"})", 0, 1, {}},
        {"NoKnownMember", R"({"other":"x"})", 0, 1, {}},
        {"EmptyObject", "{}", 0x33, 1, {}},
        {"JsonNull", "null", 0x33, 1, {}},
        // Bytes go in as the reader yields them, a multi-byte character cut where the width
        // ends.
        {"BytesAsParsed",
         "{\"TransType\":\"\\u4e2d\",\"CasherNo\":\"\xD6\xD0\xCE\xC4\"}",
         0,
         1,
         {{"TransType", "\xE4\xB8"}, {"CasherNo", "\xD6\xD0\xCE\xC4"}}},
        // Not a JSON object: 0, and the record exactly as it was.
        {"EmptyText", "", 0x77, 0, {}},
        {"NotJson", "StoreNo=S1", 0x77, 0, {}},
        {"TruncatedJson", R"({"StoreNo":"S1")", 0x77, 0, {}},
        {"ArrayRoot", R"([{"StoreNo":"S1"}])", 0x77, 0, {}},
        {"StringRoot", R"("StoreNo")", 0x77, 0, {}},
        {"NumberRoot", "42", 0x77, 0, {}},
    };
}

class MapServiceConversion : public ::testing::TestWithParam<Row> {};

TEST_P(MapServiceConversion, WritesEachFieldWithinItsBounds) {
    const Row& row = GetParam();
    Guarded area;
    std::memset(&area, row.fill, sizeof area);
    std::memset(area.guard, 0xEE, sizeof area.guard);

    std::vector<unsigned char> expected(kMapServiceRequestSize, row.fill);
    for (const auto& [member, bytes] : row.stored) {
        const Field& f = field_of(member);
        ASSERT_LE(bytes.size(), f.width) << "row expects more than the field holds";
        std::memcpy(expected.data() + f.offset, bytes.data(), bytes.size());
    }

    EXPECT_EQ(row.result, convert_map_service_request(row.params, &area.record));

    const auto* got = reinterpret_cast<const unsigned char*>(&area.record);
    for (std::size_t i = 0; i < kMapServiceRequestSize; ++i) {
        ASSERT_EQ(expected[i], got[i]) << "byte " << i << " differs";
    }
    for (unsigned char b : area.guard) {
        ASSERT_EQ(0xEE, b) << "written past the end of the record";
    }
}

INSTANTIATE_TEST_SUITE_P(Params, MapServiceConversion, ::testing::ValuesIn(rows()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MapServiceRecord, LayoutIsTheLibrarys) {
    // The last field ends exactly at the record's end.
    const Field& last = field_of("Account_list");
    EXPECT_EQ(kMapServiceRequestSize, last.offset + last.width);
    EXPECT_EQ(5389u, sizeof(MapServiceRequest));
}

TEST(MapServiceRecord, NoRecordGivesZero) {
    EXPECT_EQ(0, convert_map_service_request(R"({"StoreNo":"S1"})", nullptr));
}

} // namespace
