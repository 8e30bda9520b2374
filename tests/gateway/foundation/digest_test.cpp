/*
 * Holds the Base64 decoder to what OpenSSL's own filter gives, then checks the encoder and the
 * digests against fixed values. A text goes through a reference decoder and through base64_decode
 * in both line modes, and the two counts and whole areas are compared. A table of odd texts and a
 * run of random ones share that comparison, so a difference on malformed input shows as well as
 * one on a good key. The later tests state sizes and bytes outright. No test leaves state for
 * another.
 */
#include "gateway/digest.h"

#include <random>

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include "platform/owners/bio.h"

namespace {

std::string hex(const std::string& bytes) {
    static const char k[] = "0123456789abcdef";
    std::string out;
    // The unsigned type matters: a byte such as 0xff held in a signed char would shift to a
    // negative index into k.
    for (unsigned char c : bytes) {
        out += k[c >> 4];
        out += k[c & 15];
    }
    return out;
}

// How base64_decode has always read a text: through OpenSSL's Base64 filter over a memory BIO.
// Keys and signatures from the server are decoded this way, odd ones included, so a faster
// decoder must give the same area and count for every text.
std::string bio_chain_decode(const std::string& text, bool line_breaks, int& decoded_length) {
    const int length = static_cast<int>(text.size());
    // Decoding never yields more bytes than the text has characters, so the text's length is room
    // enough. An empty text still gets one zero byte.
    std::string area(text.empty() ? 1 : text.size(), '\0');
    decoded_length = 0;
    if (text.empty()) {
        return area;
    }
    BioPtr chain(BIO_new(BIO_f_base64()));
    BioPtr mem(BIO_new_mem_buf(text.data(), length));
    if (!line_breaks) {
        BIO_set_flags(chain.get(), BIO_FLAGS_BASE64_NO_NL);
    }
    // After release() the chain alone refers to the memory BIO. Otherwise mem, destroyed before
    // chain, would free a BIO still linked into it.
    BIO_push(chain.get(), mem.release());
    // One read may return only part of the data, so reading goes on behind the bytes already
    // there. Zero or a negative result, at the end or on bad input, stops it and keeps the count
    // so far.
    while (decoded_length < length) {
        int n = BIO_read(chain.get(), &area[static_cast<size_t>(decoded_length)],
                         length - decoded_length);
        if (n <= 0) {
            break;
        }
        decoded_length += n;
    }
    return area;
}

void expect_decoded_as_by_the_bio_chain(const std::string& text) {
    for (bool line_breaks : {false, true}) {
        SCOPED_TRACE(line_breaks ? "with line breaks" : "one line");
        int expected_length = -1;
        const std::string expected = bio_chain_decode(text, line_breaks, expected_length);
        // A count that base64_decode never sets stays -1 and cannot match, since the reference
        // count starts at 0 and only grows.
        int length = -1;
        const std::string got =
            base64_decode(text.data(), static_cast<int>(text.size()), line_breaks, &length);
        EXPECT_EQ(length, expected_length);
        // Compares the area past the count too, so stray bytes left behind the decoded ones fail.
        // Hex keeps zero and high bytes readable in the message.
        EXPECT_EQ(hex(got), hex(expected));
    }
}

} // namespace

TEST(Base64, DecodesEveryKeyFormAsTheBioChainDid) {
    const std::string key = "MDEyMzQ1Njc4OWFiY2RlZkZFRENCQTk4"; // 24 bytes, no padding
    struct Row {
        const char* name;
        // A std::string, because one row carries a zero byte that a C string would end at.
        std::string text;
    } rows[] = {
        {"a 24-byte key", key},
        {"one pad", "MDEyMzQ1Njc4OWFiY2RlZkZFRENCQTk="},
        {"two pads", "MDEyMzQ1Njc4OWFiY2RlZkZFRENCQQ=="},
        {"pad bits not zero", "MDEyMzQ1Njc4OWFiY2RlZkZFRENCQR=="},
        {"one pad, bits not zero", "MDEyMzQ1Njc4OWFiY2RlZkZFRENCQTl="},
        {"short: 16 bytes", "MDEyMzQ1Njc4OWFiY2RlZg=="},
        {"short: one quad", "QUJD"},
        {"a lone pad quad", "===="},
        {"pads only", "=="},
        {"three pads", "QQ==="},
        {"unpadded tail of two", key + "QQ"},
        {"unpadded tail of three", key + "QUI"},
        {"a tail of one", key + "Q"},
        {"pad in the middle", "QQ==" + key},
        {"data after the pads", "MDEyMzQ1Njc4OWFiY2RlZkZFRENCQQ==QUJD"},
        {"invalid character inside", "MDEyMzQ1Njc4!WFiY2RlZkZFRENCQTk4"},
        {"invalid character at the end", key + "!"},
        {"invalid character first", "!" + key},
        {"URL-safe alphabet", "MDEyMzQ1Njc4-WFiY2RlZk_FRENCQTk4"},
        {"zero byte inside", std::string("MDEy\0zQ1", 8)},
        {"high bytes", "MDEy\xc3\xa9zQ1"},
        {"blank inside", "MDEyMzQ1 Njc4OWFiY2RlZkZFRENCQTk4"},
        {"leading blank", " " + key},
        {"trailing blank", key + " "},
        {"leading tab", "\t" + key},
        {"line feed at the end", key + "\n"},
        {"CR LF at the end", key + "\r\n"},
        {"line feed inside", "MDEyMzQ1Njc4OWFi\nY2RlZkZFRENCQTk4"},
        {"leading line feed", "\n" + key},
        {"a dash line", "-----\n" + key},
        {"over-long: 48 bytes", key + key},
        {"over-long: 1500 characters", [&] {
             // The key has 32 characters, so the loop stops after 47 copies, at 1504.
             std::string t;
             while (t.size() < 1500) {
                 t += key;
             }
             return t;
         }()},
        {"64-character lines", [&] {
             std::string t = key + key;
             return t + "\n" + t + "\n";
         }()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        expect_decoded_as_by_the_bio_chain(row.text);
    }
}

// Texts drawn from the alphabet and the characters around it, mostly near key length.
TEST(Base64, DecodesRandomTextsAsTheBioChainDid) {
    // The 64 alphabet characters must stay first, as the draw below takes an index modulo 64 to
    // stay among them. The repeated '=' makes a pad likelier than any other odd character.
    static const char kChars[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"
        "====\n\r \t-_!\x80\xff";
    // The fixed seed repeats the same texts on each run, so a failure can be reproduced.
    std::mt19937 random(19);
    std::uniform_int_distribution<size_t> length(0, 40);
    // The last index is sizeof less 2, which leaves out the terminating zero.
    std::uniform_int_distribution<size_t> pick(0, sizeof kChars - 2);
    std::uniform_int_distribution<int> odd(0, 9);
    for (int i = 0; i < 4000; ++i) {
        std::string text;
        const size_t n = length(random);
        for (size_t j = 0; j < n; ++j) {
            // Mostly alphabet, so that many texts are valid and their endings matter.
            text += odd(random) == 0 ? kChars[pick(random)] : kChars[pick(random) % 64];
        }
        // About three texts in ten get a pad as their last character, replacing one so that the
        // length stays as drawn.
        if (odd(random) < 3 && !text.empty()) {
            text.back() = '=';
        }
        SCOPED_TRACE(text);
        expect_decoded_as_by_the_bio_chain(text);
        // Stops at the first differing text, whose trace is enough, instead of reporting
        // thousands.
        if (HasFailure()) {
            return;
        }
    }
}

TEST(Base64, LengthsAndLineBreaks) {
    EXPECT_EQ(base64_encode(nullptr, 0, false), "");
    const std::string b48(48, 'x'), b49(49, 'x');
    EXPECT_EQ(base64_encode(b48).size(), 64u);
    // 48 bytes are 16 full groups of three, giving 64 characters; the 49th byte opens a padded
    // group of four more.
    EXPECT_EQ(base64_encode(b49).size(), 68u);
    EXPECT_EQ(base64_encode(b48).find('\n'), std::string::npos);
    const std::string lines = base64_encode(b49, true);
    // The 68 characters split into lines of 64 and 4, and each line ends in a line feed, the last
    // one included.
    EXPECT_EQ(lines.size(), 68u + 2);
    EXPECT_EQ(lines[64], '\n');
    EXPECT_EQ(lines.back(), '\n');
}

TEST(Base64, ZeroBytesInsideSurviveBothWays) {
    const std::string data("\0a\0\0b\0", 6);
    const std::string text = base64_encode(data);
    EXPECT_EQ(text, "AGEAAGIA");
    int n = -1;
    const std::string area = base64_decode(text.data(), static_cast<int>(text.size()), false, &n);
    EXPECT_EQ(n, 6);
    // The area keeps the text's 8 characters of room, so callers must take the length from n, here
    // 6, and not from size().
    EXPECT_EQ(area.size(), text.size());
    EXPECT_EQ(area.substr(0, 6), data);
    EXPECT_EQ(area.substr(6), std::string(2, '\0'));
}

TEST(Base64, DecodeAreaIsTheTextsLengthZeroFilled) {
    int n = -1;
    EXPECT_EQ(base64_decode("", 0, false, &n), std::string(1, '\0'));
    EXPECT_EQ(n, 0);
    EXPECT_EQ(base64_decode("QQ==", 4, false, &n), std::string("A\0\0\0", 4));
    EXPECT_EQ(n, 1);
    // Not Base64: fewer bytes (none), the area still zero-filled.
    const std::string bad = base64_decode("!!!!", 4, false, &n);
    EXPECT_EQ(bad, std::string(4, '\0'));
    EXPECT_EQ(n, 0);
}

TEST(Digest, Md5AgainstPublishedValues) {
    // RFC 1321 test suite.
    struct Row {
        const char* input;
        const char* md5;
    } rows[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.input);
        EXPECT_EQ(hex(md5_digest(row.input)), row.md5);
    }
    // The 16 raw bytes become 24 characters with two pads, and no line feed follows.
    EXPECT_EQ(md5_base64(""), "1B2M2Y8AsgTpgAmY7PhCfg==");
}

TEST(Digest, Md5TakesZeroBytesSha1StopsAtThem) {
    const std::string with_zero("ab\0cd", 5);
    EXPECT_NE(md5_digest(with_zero), md5_digest("ab"));
    const std::string sha = sha1_digest(with_zero.c_str());
    // SHA-1 gives 20 bytes and a closing zero, hence the cuts to 20 before comparing. A wrong size
    // must end the test here, since back() on an empty string is undefined.
    ASSERT_EQ(sha.size(), 21u);
    EXPECT_EQ(sha.back(), '\0');
    EXPECT_EQ(hex(sha.substr(0, 20)), hex(sha1_digest("ab").substr(0, 20)));
    EXPECT_EQ(hex(sha1_digest("abc").substr(0, 20)), "a9993e364706816aba3e25717850c26c9cd0d89d");
}
