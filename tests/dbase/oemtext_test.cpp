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

// Text CP850 cannot hold, in a field too short for all of it: the form that
// keeps more of its characters, never an empty field while something fits.
TEST(OemText, ATooShortFieldKeepsTheFormThatHoldsMore)
{
    const struct { const char* text; size_t room; const char* stored; } cases[] = {
        {"Prix 5 €", 6, "Prix 5"},                       // CP850 keeps 6, the marked form 3
        {"ab€", 4, "ab"},                                 // 2 against 1
        {"ab€", 2, "ab"},                                 // no room for the mark at all
        {"€uro", 6, "\xEF\xBB\xBF\xE2\x82\xAC"},          // the marked form keeps the euro sign
        {"a€", 7, "\xEF\xBB\xBF" "a\xE2\x82\xAC"},         // all of it fits marked
    };
    for (const auto& c : cases)
        EXPECT_EQ(oemtext::fromUtf8(c.text, c.room), c.stored) << c.text << " in " << c.room;
}

TEST(OemText, CaseOfEveryLetterCp850Holds)
{
    EXPECT_EQ(oemtext::upperUtf8("zürich éñø ÿ ß € ω"), "ZÜRICH ÉÑØ ÿ ß € ω");
    EXPECT_EQ(oemtext::lowerUtf8("ZÜRICH ÉÑØ"), "zürich éñø");
    EXPECT_EQ(oemtext::upperStored("z\x81rich \x82"), "Z\x9A" "RICH \x90"); // CP850 ü é
    EXPECT_EQ(oemtext::lowerStored("Z\x9Arich"), "z\x81rich");
    EXPECT_EQ(oemtext::upperStored("\xEF\xBB\xBFprix \xE2\x82\xAC \xC3\xBC"),
              "\xEF\xBB\xBFPRIX \xE2\x82\xAC \xC3\x9C"); // marked UTF-8 stays UTF-8
}

} // namespace
