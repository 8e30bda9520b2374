// RSA and triple-DES against the openssl command line, with keys made for this run.

#include "gateway/crypto.h"

#include <gtest/gtest.h>
#include <memory>

#include "gateway/digest.h"
#include "platform/codepage.h"
#include "tests/gateway/envelope/test_support.h"

using namespace envelope_test;

namespace {

std::string b64(const std::string& bytes) {
    return base64_encode(bytes);
}

// The decoder reports the decoded length through n, and the resize makes the string exactly that
// long, so size checks on the result count decoded bytes and nothing after them.
std::string unb64(const std::string& text) {
    int n = 0;
    std::string area = base64_decode(text.data(), static_cast<int>(text.size()), false, &n);
    area.resize(static_cast<size_t>(n));
    return area;
}

// The keys are made once and shared by every test of the suite, because generating them is slow.
// The helpers reuse fixed names such as data.bin and sig.bin in the one directory, so each call
// overwrites the files of the call before it and calls must not overlap.
class RsaKeys : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        use_private_log();
        dir_ = new ScratchDir();
        const std::string d = quoted(dir_->path());
        // key.pem is the reference key. pub.pem, key_pkcs1.pem and key_enc.pem are the same key in
        // other forms, so results can be compared across them, while the EC pair gives well-formed
        // files of the wrong key type.
        const std::string script =
            "cd " + d + " && " +
            "openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out key.pem && "
            "openssl pkey -in key.pem -pubout -out pub.pem && "
            "openssl rsa -in key.pem -traditional -out key_pkcs1.pem && "
            "openssl pkey -in key.pem -aes256 -passout pass:secret -out key_enc.pem && "
            "openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out ec.pem && "
            "openssl pkey -in ec.pem -pubout -out ec_pub.pem";
        // The commands are joined with &&, so the first that fails makes the exit code non-zero.
        // The parentheses make the redirection cover the whole chain rather than its last command.
        ASSERT_EQ(run("( " + script + " ) >/dev/null 2>&1"), 0);
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }

    // Valid only between the suite's set-up and tear-down, since dir_ is null outside them.
    static std::string path(const std::string& name) { return dir_->file(name); }

    // The openssl command line's SHA1withRSA signature of text, in Base64.
    static std::string openssl_sign(const std::string& text) {
        write_bytes(path("data.bin"), text);
        const int rc = run("openssl dgst -sha1 -sign " + quoted(path("key.pem")) + " -out " +
                           quoted(path("sig.bin")) + " " + quoted(path("data.bin")));
        // EXPECT and not ASSERT: the fatal macros return without a value, so they can't be used in
        // a function that returns a string.
        EXPECT_EQ(rc, 0);
        return b64(read_bytes(path("sig.bin")));
    }

    // Whether the openssl command line accepts a Base64 signature of text.
    static bool openssl_verify(const std::string& text, const std::string& signature) {
        write_bytes(path("data.bin"), text);
        // openssl wants the raw signature bytes, so the Base64 is decoded first. Any non-zero exit
        // counts as not accepted, whatever its cause.
        write_bytes(path("sig.bin"), unb64(signature));
        return run("openssl dgst -sha1 -verify " + quoted(path("pub.pem")) + " -signature " +
                   quoted(path("sig.bin")) + " " + quoted(path("data.bin")) + " >/dev/null 2>&1") ==
               0;
    }

    // A 256-byte block encrypted raw with the public key by the openssl command line.
    static std::string openssl_raw_encrypt(const std::string& block) {
        // With padding off, the block must be exactly as long as the 2048-bit key, 256 bytes, and
        // as a number must be below the modulus.
        write_bytes(path("block.bin"), block);
        const int rc = run("openssl pkeyutl -encrypt -pubin -inkey " + quoted(path("pub.pem")) +
                           " -pkeyopt rsa_padding_mode:none -in " + quoted(path("block.bin")) +
                           " -out " + quoted(path("enc.bin")) + " 2>/dev/null");
        EXPECT_EQ(rc, 0);
        return read_bytes(path("enc.bin"));
    }

    static ScratchDir* dir_;
};

ScratchDir* RsaKeys::dir_ = nullptr;

TEST_F(RsaKeys, OurSignatureIsTheOpensslOneAndVerifiesBothWays) {
    const std::string text = "deviceId=D1&deviceType=01&merDepId=S1&merId=M01&" +
                             gbk_text("signType=YES&versionId=中文");
    std::string ours;
    ASSERT_TRUE(rsa_sign_file(text, path("key.pem"), ours));
    // 256 bytes make 86 groups of three, the last one padded, and 86 * 4 = 344 characters.
    EXPECT_EQ(ours.size(), 344u); // 256 bytes, one line
    EXPECT_EQ(ours.find('\n'), std::string::npos);
    EXPECT_EQ(ours, openssl_sign(text)); // PKCS#1 v1.5 is deterministic
    EXPECT_TRUE(openssl_verify(text, ours));

    const std::string theirs = openssl_sign(text);
    EXPECT_EQ(rsa_verify_file(text, theirs, path("pub.pem")), 1);
    std::string changed = text;
    // "deviceId" becomes "devXceId": the length stays the same, so only the content can make the
    // check fail.
    changed[3] = 'X';
    EXPECT_EQ(rsa_verify_file(changed, theirs, path("pub.pem")), 0);
    EXPECT_FALSE(openssl_verify(changed, ours));
}

TEST_F(RsaKeys, SigningAndCheckingStopAtTheFirstZeroByte) {
    std::string ours;
    // The explicit length 7 keeps the zero byte and the tail in the string; built from the bare
    // literal it would already end at "abc" and prove nothing. The check below has a different
    // tail, "xyz", and still accepts the signature.
    ASSERT_TRUE(rsa_sign_file(std::string("abc\0def", 7), path("key.pem"), ours));
    EXPECT_EQ(ours, openssl_sign("abc"));
    EXPECT_EQ(rsa_verify_file(std::string("abc\0xyz", 7), ours, path("pub.pem")), 1);
}

TEST_F(RsaKeys, PkcsOneKeyFileSignsAlike) {
    std::string a, b;
    ASSERT_TRUE(rsa_sign_file("text", path("key.pem"), a));
    ASSERT_TRUE(rsa_sign_file("text", path("key_pkcs1.pem"), b));
    EXPECT_EQ(a, b);
}

TEST_F(RsaKeys, BadSignaturesAreRefused) {
    std::string good;
    ASSERT_TRUE(rsa_sign_file("text", path("key.pem"), good));
    // The rows fail at different points. 300 characters decode to only 225 bytes, the '!' row has
    // the right text length but no Base64 in it, and the last is a genuine signature by the same
    // key over another text.
    struct Row {
        const char* name;
        std::string signature;
    } rows[] = {
        {"empty", ""},
        {"short of the key size", good.substr(0, 300)},
        {"not base64", std::string(344, '!')},
        {"other text's signature", openssl_sign("other")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(rsa_verify_file("text", row.signature, path("pub.pem")), 0);
    }
    // From here the signature is the good one, so the key file alone decides the result.
    EXPECT_EQ(rsa_verify_file("text", good, path("missing.pem")), 0);
    EXPECT_EQ(rsa_verify_file("text", good, path("ec_pub.pem")), 0);
    EXPECT_EQ(rsa_verify_file("text", good, path("key.pem")), 0); // no public key form
}

TEST_F(RsaKeys, RawDecryptionGivesTheWholeBlock) {
    // The first byte, 'S' (0x53), keeps the block below the modulus, whose top byte is at least
    // 0x80 for a 2048-bit key.
    std::string block = "SecretKeyTextB64==";
    block.resize(256, '\0');
    const std::string sent = b64(openssl_raw_encrypt(block));
    ASSERT_EQ(sent.size(), 344u);

    // Starts non-empty so that leftover content would show up in the size check.
    std::string out = "stale";
    ASSERT_TRUE(rsa_decrypt_file(sent, path("key.pem"), out));
    // The 256 block bytes plus one closing zero. Nothing strips the block's own zero fill, so a
    // caller finds the 18-character text by reading up to the first zero, as the c_str() check
    // does.
    ASSERT_EQ(out.size(), 257u);
    EXPECT_EQ(out.substr(0, 256), block);
    EXPECT_EQ(out[256], '\0');
    EXPECT_STREQ(out.c_str(), "SecretKeyTextB64==");
    EXPECT_TRUE(rsa_decrypt_file(sent, path("key_pkcs1.pem"), out));
}

TEST_F(RsaKeys, RawDecryptionRefusesShortBlocksAndValuesAboveTheModulus) {
    MerchantKey key = load_merchant_key(path("key.pem"));
    ASSERT_TRUE(key);
    std::string out;
    // One byte short of the key size. The next block has the right size, but 256 bytes of 0xff are
    // 2^2048 - 1, above any 2048-bit modulus. The 0x01 block after it is acceptable in itself, so
    // only the null key can refuse it.
    EXPECT_FALSE(rsa_decrypt_raw(std::string(255, '\x01'), key.get(), true, out));
    EXPECT_FALSE(rsa_decrypt_raw(std::string(256, '\xff'), key.get(), true, out));
    EXPECT_FALSE(rsa_decrypt_raw(std::string(256, '\x01'), nullptr, true, out));
    // A Base64 text shorter than the key size is never tried.
    EXPECT_FALSE(rsa_decrypt_file(b64(std::string(100, 'a')), path("key.pem"), out));
    EXPECT_TRUE(out.empty());
}

TEST_F(RsaKeys, PublicKeyOperationUndoesThePrivateOne) {
    std::string block = "plain";
    block.resize(256, '\0');
    MerchantKey key = load_merchant_key(path("key.pem"));
    ASSERT_TRUE(key);
    write_bytes(path("block.bin"), block);
    // pkeyutl refuses a raw private-key operation; the older rsautl still does it.
    ASSERT_EQ(run("openssl rsautl -sign -raw -inkey " + quoted(path("key.pem")) + " -in " +
                  quoted(path("block.bin")) + " -out " + quoted(path("signed.bin")) +
                  " 2>/dev/null"),
              0);
    std::string out;
    // Passing false selects the public-key operation, where the decryption tests pass true. The
    // private key file serves for both, as it also holds the public exponent.
    ASSERT_TRUE(rsa_decrypt_raw(read_bytes(path("signed.bin")), key.get(), false, out));
    EXPECT_EQ(out.substr(0, 256), block);
}

TEST_F(RsaKeys, UnusableKeyFilesFailWithTheLogLineAndNoPrompt) {
    struct Row {
        const char* name;
        std::string file;
    } rows[] = {
        {"missing", path("missing_pri.pem")},
        {"pass phrase", path("key_enc.pem")},
        {"not RSA", path("ec.pem")},
        {"public key only", path("pub.pem")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Cleared before each step, so a line found afterwards was written by that step and not by
        // an earlier row.
        clear_log();
        // stdin at EOF too: a prompt would fail rather than hang, but none may be tried.
        EXPECT_FALSE(load_merchant_key(row.file));
        const std::string line = "VEMTORA_LOG_ERROR " +
                                 gbk_text("商户私钥文件加载错误，请检查当前目录中的") + row.file +
                                 "\r\n";
        // A search and not a comparison, so other text may stand around the line. The file name
        // must appear just as it was passed in.
        EXPECT_NE(log_text().find(line), std::string::npos) << log_text();

        std::string out;
        clear_log();
        // 256 bytes encode to the full 344 characters, so the call isn't turned away for its
        // length and gets as far as loading the key.
        EXPECT_FALSE(rsa_decrypt_file(b64(std::string(256, 'a')), row.file, out));
        EXPECT_NE(log_text().find(line), std::string::npos);
        // The signature load writes no line of its own.
        clear_log();
        EXPECT_FALSE(rsa_sign_file("text", row.file, out));
        EXPECT_EQ(log_text(), "");
    }
}

// Triple-DES: ours against `openssl enc -des-ede3` (ECB, PKCS#7 padding: the same padding)
// with the key bytes the Part's derivation gives.
class TripleDes : public ::testing::Test {
protected:
    // The key goes in as hex and must be the full 24 bytes, so the caller spells out any zero
    // fill. Without -out the cipher text arrives on standard output, which run() collects in out.
    std::string openssl_des3(const std::string& plain, const std::string& key24) {
        write_bytes(dir_.file("plain.bin"), plain);
        std::string out;
        const int rc = run("openssl enc -des-ede3 -nosalt -K " + hex(key24) + " -in " +
                               quoted(dir_.file("plain.bin")) + " 2>/dev/null",
                           &out);
        EXPECT_EQ(rc, 0);
        return b64(out);
    }
    // Not static, unlike the RSA fixture's: each test gets its own directory, as there are no
    // costly keys to share.
    ScratchDir dir_;
};

TEST_F(TripleDes, MatchesOpensslForLengthsAndKeyForms) {
    const std::string key24 = "0123456789abcdefFEDCBA98";
    const std::string key16 = "0123456789abcdef";
    // 31 bytes, of which the last seven must make no difference.
    const std::string key30 = key24 + "ignored";
    struct Row {
        const char* name;
        std::string plain;
        std::string key_text;  // what the sign-in handed out
        std::string key_bytes; // the 24 bytes the cipher must use
        // Base64 length of the cipher text; 0 skips the check. Padding adds 1 to 8 bytes, so 7
        // bytes fill one block (8 bytes, 12 characters) and 8 bytes need two (16 bytes, 24
        // characters).
        size_t cipher_chars;
    } rows[] = {
        {"empty text: one block of padding", "", b64(key24), key24, 12},
        {"7 bytes: one block", "1234567", b64(key24), key24, 12},
        {"8 bytes: two blocks", "12345678", b64(key24), key24, 24},
        {"9 bytes", "123456789", b64(key24), key24, 24},
        {"GBK bytes", gbk_text("[{\"name\":\"阿莫西林胶囊\"}]"), b64(key24), key24, 0},
        {"16-byte key: K3 zero, not two-key EDE", "payload", b64(key16),
         key16 + std::string(8, '\0'), 12},
        {"longer key: first 24 bytes", "payload", b64(key30), key24, 12},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::string ours;
        ASSERT_TRUE(des3_encrypt_base64(row.plain, row.key_text, ours));
        EXPECT_EQ(ours, openssl_des3(row.plain, row.key_bytes));
        if (row.cipher_chars) {
            EXPECT_EQ(ours.size(), row.cipher_chars);
        }
    }
}

// A key that leaves all 24 key bytes zero encrypts nothing: no cipher text under a key
// anybody knows.
TEST_F(TripleDes, RefusesAnAllZeroKey) {
    struct Row {
        const char* name;
        std::string key_text;
    } rows[] = {
        {"empty key text", ""},
        {"key text not base64", "!!!!"},
        {"zero bytes", b64(std::string(24, '\0'))},
        {"one zero byte", b64(std::string(1, '\0'))},
        {"zeros in the first 24 bytes only", b64(std::string(24, '\0') + "ignored")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Filled beforehand so that the check below proves a refusal empties the output rather
        // than leaving it alone.
        std::string ours = "left from before";
        EXPECT_FALSE(des3_encrypt_base64("123456", row.key_text, ours));
        EXPECT_EQ(ours, "");
    }
    std::string ours;
    // A single non-zero byte in the last of the 24 places is enough for the key to be accepted.
    EXPECT_TRUE(des3_encrypt_base64("123456", b64(std::string(23, '\0') + "k"), ours));
}

TEST_F(TripleDes, EcbGivesEqualCipherBlocksAndStopsAtZero) {
    const std::string key = b64("0123456789abcdefFEDCBA98");
    std::string ours;
    ASSERT_TRUE(des3_encrypt_base64("ABCDEFGHABCDEFGH", key, ours));
    const std::string bytes = unb64(ours);
    // Two blocks of text plus a whole block of padding, as 16 is already a multiple of 8.
    ASSERT_EQ(bytes.size(), 24u);
    // Equal blocks in, equal blocks out: no chaining or initial vector is mixed in.
    EXPECT_EQ(bytes.substr(0, 8), bytes.substr(8, 8));
    std::string cut;
    // Seven bytes go in, but the result must equal that of "ABC" alone, so the text ends at its
    // first zero byte.
    ASSERT_TRUE(des3_encrypt_base64(std::string("ABC\0DEF", 7), key, cut));
    std::string abc;
    ASSERT_TRUE(des3_encrypt_base64("ABC", key, abc));
    EXPECT_EQ(cut, abc);
}

} // namespace
