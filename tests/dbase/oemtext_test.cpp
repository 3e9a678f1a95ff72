// Text in table files: CP850 where it fits, marked UTF-8 where it does not,
// and nothing lost either way.
#include "dbase/oemtext.h"

#include <gtest/gtest.h>

namespace {

TEST(OemText, EveryScriptSurvivesAStoreAndRead)
{
    const char* texts[] = {
        "Holiday",  "Ferien in Zürich, Ärger über Öl", "Café crème, naïve", "Ελληνικά νησιά",
        "北京の夏休み", "Trip 🏖️🌊", "Price 5 €", "Ñandú ß",  "´╗┐ looks like a mark", "",
    };
    for (const char* t : texts) {
        const std::string stored = oemtext::fromUtf8(t, 64);
        EXPECT_LE(stored.size(), 64u);
        EXPECT_EQ(oemtext::toUtf8(stored), t) << t;
        // Blank padding in the field does not change the text.
        EXPECT_EQ(oemtext::toUtf8(stored + std::string(64 - stored.size(), ' ')),
                  std::string(t) + std::string(64 - stored.size(), ' '));
    }
}

TEST(OemText, Cp850WhereItFits)
{
    EXPECT_EQ(oemtext::fromUtf8("Zürich", 64), "Z\x81rich");
    EXPECT_EQ(oemtext::fromUtf8("Ärger", 64), "\x8Erger");
    EXPECT_EQ(oemtext::toUtf8("\x82t\x82"), "été");
    EXPECT_TRUE(oemtext::fitsCp850("Ñandú ß"));
    EXPECT_FALSE(oemtext::fitsCp850("5 €"));
    EXPECT_EQ(oemtext::fromUtf8("5 €", 64), "\xEF\xBB\xBF" "5 \xE2\x82\xAC");
}

TEST(OemText, CutsAtAWholeCharacter)
{
    EXPECT_EQ(oemtext::fromUtf8("abcdef", 4), "abcd");
    // 3 bytes of mark, then 3-byte characters: 10 bytes hold two of them.
    EXPECT_EQ(oemtext::toUtf8(oemtext::fromUtf8("北京の夏", 10)), "北京");
    EXPECT_EQ(oemtext::fromUtf8("€", 2), "");
}

} // namespace
