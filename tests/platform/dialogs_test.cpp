/*
 * Checks the scripted Dialogs service, which answers message boxes and choosers without showing
 * them. Queued answers are used in order. An unscripted box returns the result of its first shown
 * button, and a responder can answer from the question text. Choosers return queued files, colours
 * and fonts, or count as cancelled when their queue is empty. Button-to-result numbers,
 * filter-string parsing and box titles are checked as well. Every question is recorded in asked()
 * and its text in messages().
 */
#include "platform/dialogs.h"

#include <gtest/gtest.h>

namespace {

TEST(DialogsTest, ScriptedAnswersInOrderThenTheFirstButton)
{
    ScopedScriptedDialogs dialogs;
    // Only one answer is queued, so only the first box uses it.
    dialogs.answer(DialogResult::Cancel);
    EXPECT_EQ(Dialogs::instance().message(MessageType::Confirmation, "Sure?", ButtonYes | ButtonCancel),
              DialogResult::Cancel);
    // The queue is now empty, so the answer comes from the buttons shown.
    EXPECT_EQ(Dialogs::instance().message(MessageType::Error, "Name clash", ButtonCancel | ButtonRetry),
              DialogResult::Cancel)
        << "unscripted: the first button shown";
    EXPECT_EQ(Dialogs::instance().message(MessageType::Information, "Insert", ButtonOk | ButtonCancel),
              DialogResult::Ok);
    ASSERT_EQ(dialogs.asked().size(), 3u);
    EXPECT_EQ(dialogs.asked()[1].type, MessageType::Error);
    EXPECT_EQ(dialogs.asked()[1].buttons, unsigned(ButtonCancel | ButtonRetry));
    EXPECT_EQ(dialogs.messages(), (std::vector<std::string>{"Sure?", "Name clash", "Insert"}));
}

TEST(DialogsTest, ResultsCarryTheirCustomaryNumbers)
{
    EXPECT_EQ(int(resultOfButton(ButtonOk)), 1);
    EXPECT_EQ(int(resultOfButton(ButtonCancel)), 2);
    EXPECT_EQ(int(resultOfButton(ButtonRetry)), 4);
    EXPECT_EQ(int(resultOfButton(ButtonYes)), 6);
    EXPECT_EQ(int(resultOfButton(ButtonNo)), 7);
}

TEST(DialogsTest, ResponderAnswersFromTheQuestion)
{
    ScopedScriptedDialogs dialogs;
    // The responder is asked first. When it returns None, the queued answer is used, so "Other"
    // still gets the queued No.
    dialogs.setResponder([](const ScriptedDialogs::Asked& a) {
        return a.text.find("overwrite") != std::string::npos ? DialogResult::Ok : DialogResult::None;
    });
    dialogs.answer(DialogResult::No);
    EXPECT_EQ(Dialogs::instance().message(MessageType::Warning, "Table exists.  Do you want to overwrite?",
                                          ButtonOk | ButtonCancel),
              DialogResult::Ok);
    EXPECT_EQ(Dialogs::instance().message(MessageType::Confirmation, "Other", ButtonYes | ButtonNo),
              DialogResult::No);
}

TEST(DialogsTest, ChoosersAnswerFromTheirQueuesOrCancel)
{
    ScopedScriptedDialogs dialogs;
    dialogs.answerFile("/tmp/a.fvb");
    dialogs.answerColor(0x0000FF);
    FontChoice f;
    f.name = "Liberation Serif";
    f.size = 14;
    dialogs.answerFont(f);
    Dialogs& d = Dialogs::instance();
    EXPECT_EQ(d.openFileName("Open", "/tmp", "Albums|*.fvb"), "/tmp/a.fvb");
    // The single file answer was used by openFileName, so saveFileName gets the empty cancel
    // result. The second color call likewise gets nullopt.
    EXPECT_EQ(d.saveFileName("Save", "/tmp", "x.fvb", "Albums|*.fvb"), "") << "cancelled";
    EXPECT_EQ(d.color(0), std::optional<uint32_t>(0x0000FF));
    EXPECT_EQ(d.color(0), std::nullopt);
    EXPECT_EQ(d.font(FontChoice()), std::optional<FontChoice>(f));
    EXPECT_EQ(dialogs.asked()[0].filter, "Albums|*.fvb");
}

// No scripted service is installed here, yet message still returns the first button (Yes) and
// folderName returns an empty name, without waiting.
TEST(DialogsTest, WithoutAnInstalledServiceNothingBlocks)
{
    EXPECT_EQ(Dialogs::instance().message(MessageType::Confirmation, "?", ButtonYes | ButtonNo), DialogResult::Yes);
    EXPECT_EQ(Dialogs::instance().folderName("Pick", "/"), "");
}

TEST(DialogsTest, FilterPatterns)
{
    // "|" separates descriptions from patterns, and ";" separates the patterns of one entry. The
    // commas inside the description stay as they are, so two entries come out.
    const auto f = fileFilterPatterns("HTML Pages (*.htm,*.html)|*.htm;*.html|All|*.*");
    ASSERT_EQ(f.size(), 2u);
    EXPECT_EQ(f[0].first, "HTML Pages (*.htm,*.html)");
    EXPECT_EQ(f[0].second, (std::vector<std::string>{"*.htm", "*.html"}));
    EXPECT_EQ(f[1].second, (std::vector<std::string>{"*.*"}));
    EXPECT_TRUE(fileFilterPatterns("").empty());
}

TEST(DialogsTest, BoxTitles)
{
    EXPECT_EQ(Dialogs::titleOf(MessageType::Confirmation), "Confirm");
    EXPECT_EQ(Dialogs::titleOf(MessageType::Plain), "Folivo");
}

} // namespace
