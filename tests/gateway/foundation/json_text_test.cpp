/*
 * Checks that JSON text is written in jsoncpp's styled layout with non-ASCII bytes left raw, and
 * that reading reports bad input by its result. Writer tests compare whole texts, so spacing,
 * member order and escapes all count. Reader tests cover broken documents and members of the wrong
 * type.
 */
#include "gateway/json_text.h"

#include <gtest/gtest.h>
#include <json/reader.h>
#include <json/writer.h>

namespace {

Json::Value parse(const std::string& text) {
    Json::Value v;
    // EXPECT rather than ASSERT, which cannot be used in a function that returns a value; after a
    // failure the test goes on with v.
    EXPECT_TRUE(json_parse(text, v)) << text;
    return v;
}

} // namespace

TEST(JsonWriter, LaysOutLikeStyledWriter) {
    // For ASCII documents our writer and jsoncpp's StyledWriter must agree byte for byte.
    const char* docs[] = {
        R"({"merId":"M01","accId":"","ordAmt":"100","merDepId":"D1","merOrdDate":"20261221"})",
        R"({})",
        R"([])",
        R"({"a":[1,2,3],"b":{"c":"d","e":[]},"f":null,"g":true,"h":-5,"i":1.5})",
        R"([{"itemId":"1","qty":"2"},{"itemId":"2","qty":"1"}])",
        R"({"list":["aaaaaaaaaaaaaaaaaaaa","bbbbbbbbbbbbbbbbbbbb","cccccccccccccccccccc","dddd"]})",
        R"({"nested":{"deeper":{"x":[{"y":"z"}]}},"n":2.0})",
        R"("just a string")",
    };
    // The documents include a short array that fits on one line and a list of long strings that
    // must be broken over several.
    for (const char* doc : docs) {
        SCOPED_TRACE(doc);
        const Json::Value v = parse(doc);
        Json::StyledWriter reference;
        EXPECT_EQ(json_styled_write(v), reference.write(v));
    }
}

TEST(JsonWriter, KeepsGbkBytesRawInNamesAndValues) {
    Json::Value v(Json::objectValue);
    const std::string name = "\xC3\xFB\xB3\xC6";   // 名称
    const std::string value = "\xD6\xD0\x95\x5C";  // 中 and a character whose trail byte is '\'
    v[name] = value;
    v["merId"] = "M01";
    const std::string text = json_styled_write(v);
    // Members come out sorted by name bytes, so merId precedes the name that was added first. The
    // trail byte 5C is escaped like any backslash: 95 5C is written as 95 5C 5C, and reading turns
    // it back.
    EXPECT_EQ(text, "{\n   \"merId\" : \"M01\",\n   \"" + name + "\" : \"\xD6\xD0\x95\\\\\"\n}\n");
    // and it reads back to the same bytes
    EXPECT_EQ(parse(text)[name].asString(), value);
}

TEST(JsonWriter, EscapesQuotesBackslashesAndControlCharacters) {
    Json::Value v(Json::objectValue);
    v["k"] = std::string("a\"b\\c\n\r\t\b\f\x01\x1f/\x7f", 14);
    EXPECT_EQ(json_styled_write(v),
              "{\n   \"k\" : \"a\\\"b\\\\c\\n\\r\\t\\b\\f\\u0001\\u001f/\x7f\"\n}\n");
}

TEST(JsonReader, NeverThrows) {
    Json::Value v;
    std::string error;
    EXPECT_FALSE(json_parse("", v, &error));
    EXPECT_FALSE(json_parse("{\"a\":", v, &error));
    EXPECT_FALSE(json_parse(std::string(100000, '['), v, &error)); // past jsoncpp's depth limit
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(json_parse("// comment\n{\"a\":\"b\"}", v));
    EXPECT_EQ(v["a"].asString(), "b");
}

TEST(JsonReader, StringMembersAreTypeChecked) {
    const Json::Value v = parse(R"({"s":"x","n":5,"o":{},"e":""})");
    std::string out = "junk";
    EXPECT_TRUE(json_string_member(v, "s", out));
    EXPECT_EQ(out, "x");
    EXPECT_FALSE(json_string_member(v, "n", out));
    // A failed lookup also empties out, so the "x" from the earlier call cannot be taken for this
    // member's value.
    EXPECT_EQ(out, "");
    EXPECT_FALSE(json_string_member(v, "o", out));
    EXPECT_FALSE(json_string_member(v, "missing", out));
    // An empty string is still a string member: only the result tells it from a missing one.
    EXPECT_TRUE(json_string_member(v, "e", out));
    EXPECT_FALSE(json_string_member(parse("[1]"), "s", out));
    EXPECT_FALSE(json_string_member(parse("\"s\""), "s", out));
    EXPECT_EQ(json_string_or_empty(v, "n"), "");
}
