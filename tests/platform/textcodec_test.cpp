/*
 * Tests the text codec for legacy strings. Decoding keeps valid UTF-8 as it is and reads every
 * other byte as Windows-1252. Encoding gives bytes only when they decode back to the same text.
 * The code point conversion keeps invalid bytes as surrogates so that they round trip, and the
 * length helpers count characters rather than bytes.
 */
#include "platform/textcodec.h"

#include <gtest/gtest.h>

namespace {

TEST(TextCodecTest, LegacyTextKeepsUtf8AndReadsOtherBytesAsWindows1252)
{
    EXPECT_EQ(decodeLegacyText("plain"), "plain");
    EXPECT_EQ(decodeLegacyText("caf\xc3\xa9"), "caf\xc3\xa9");
    EXPECT_EQ(decodeLegacyText("caf\xe9"), "caf\xc3\xa9");
    // The bytes 0x80 and 0x9F lie in Windows-1252's extra range, giving the multi-byte characters
    // E2 82 AC and C5 B8, while 0xA0 becomes C2 A0.
    EXPECT_EQ(decodeLegacyText("\x80 \x9f \xa0"), "\xe2\x82\xac \xc5\xb8 \xc2\xa0");
    // C3 would start a two-byte UTF-8 sequence, but nothing follows it, so it becomes the
    // character U+00C3.
    EXPECT_EQ(decodeLegacyText("\xc3"), "\xc3\x83") << "a cut sequence is a 1252 letter";
    // ED A0 80 would encode the surrogate U+D800, which UTF-8 forbids, so each of the three bytes
    // is read as Windows-1252.
    EXPECT_EQ(decodeLegacyText("\xed\xa0\x80"), "\xc3\xad\xc2\xa0\xe2\x82\xac") << "no surrogates";
    EXPECT_EQ(decodeLegacyText("\x81"), "\xc2\x81");
}

TEST(TextCodecTest, LegacyTextOnlyWhereItReadsBackTheSame)
{
    EXPECT_EQ(encodeLegacyText("plain"), "plain");
    EXPECT_EQ(encodeLegacyText("caf\xc3\xa9 \xe2\x82\xac \xc5\xb8"), "caf\xe9 \x80 \x9f");
    EXPECT_EQ(encodeLegacyText("\xc2\x81"), "\x81") << "undefined bytes come back as their C1 control";
    EXPECT_EQ(encodeLegacyText("\xce\xa9"), std::nullopt) << "Greek has no Windows-1252 byte";
    EXPECT_EQ(encodeLegacyText("\xf0\x9f\x93\xb7"), std::nullopt);
    // "Ã©" in Windows-1252 is C3 A9, which would read back as UTF-8 "é".
    EXPECT_EQ(encodeLegacyText("\xc3\x83\xc2\xa9"), std::nullopt);
    // A lone E9 is not valid UTF-8, so the input counts as no text at all and nothing is encoded.
    EXPECT_EQ(encodeLegacyText("caf\xe9"), std::nullopt) << "bytes that are not UTF-8 are not text";
}

TEST(TextCodecTest, CodePointsRoundTripEvenForBrokenBytes)
{
    const std::string mixed = "a\xc3\xa9\xff\xf0\x9f\x93\xb7z";
    const std::u32string cps = utf8ToCodePoints(mixed);
    // 'a', the two-byte character, the stray FF, the four-byte character and 'z' give 5 code
    // points.
    EXPECT_EQ(cps.size(), 5u);
    // An invalid byte becomes 0xDC00 plus its value: FF gives 0xDCFF, and codePointsToUtf8 writes
    // the byte back.
    EXPECT_EQ(cps[2], char32_t(0xDCFF));
    EXPECT_EQ(cps[3], char32_t(0x1F4F7));
    EXPECT_EQ(codePointsToUtf8(cps), mixed);
    EXPECT_FALSE(isValidUtf8(mixed));
    EXPECT_TRUE(isValidUtf8("\xf0\x9f\x93\xb7"));
    // C0 80 is an overlong two-byte form of U+0000.
    EXPECT_FALSE(isValidUtf8("\xc0\x80")) << "overlong";
}

TEST(TextCodecTest, LengthsCountCharacters)
{
    EXPECT_EQ(utf8Length("\xc3\xa9t\xc3\xa9"), 3u);
    // Two characters take the two-byte é and the 't', which is three bytes.
    EXPECT_EQ(utf8Left("\xc3\xa9t\xc3\xa9", 2), "\xc3\xa9t");
    EXPECT_EQ(utf8Left("ab", 5), "ab");
}

} // namespace
