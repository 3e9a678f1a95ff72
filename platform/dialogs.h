#pragma once
// The one way the program asks the user something or tells them something:
// message boxes of a type with fixed buttons, and the file, folder, colour and
// font choosers. Code at every level (the table engine included, which has no
// window of its own) calls Dialogs::instance(); the windowed program installs
// the Qt implementation at start, tests install a ScriptedDialogs that answers
// from a script and records what was asked, so no test ever waits on a modal
// loop.

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

enum class MessageType {
    Plain,        // a message without an icon, titled with the program's name
    Error,
    Warning,
    Information,
    Confirmation
};

// Modal results, numbered as the program's callers compare them (Cancel 2,
// Retry 4, Yes 6, ...).
enum class DialogResult {
    None = 0,
    Ok = 1,
    Cancel = 2,
    Abort = 3,
    Retry = 4,
    Ignore = 5,
    Yes = 6,
    No = 7,
    All = 8,
};

// Buttons of a message box, shown in this order.
enum DialogButton : unsigned {
    ButtonYes = 1u << 0,
    ButtonNo = 1u << 1,
    ButtonOk = 1u << 2,
    ButtonCancel = 1u << 3,
    ButtonAbort = 1u << 4,
    ButtonRetry = 1u << 5,
    ButtonIgnore = 1u << 6,
    ButtonAll = 1u << 7,
};
using DialogButtons = unsigned;

// The result a button gives.
DialogResult resultOfButton(DialogButton button);

// A font as the program stores it (caption files): face, size in points,
// style and colour (red in the low byte).
struct FontChoice
{
    std::string name = "Arial";
    int size = 10;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    uint32_t color = 0;
    bool operator==(const FontChoice&) const = default;
};

class Dialogs
{
public:
    virtual ~Dialogs() = default;

    // Shows text and returns the button chosen (Cancel or the last button when
    // the box is closed otherwise).
    virtual DialogResult message(MessageType type, const std::string& text, DialogButtons buttons) = 0;

    // File choosers. filter is "Description|*.a;*.b|Other|*.c" as the program
    // writes them. Empty result: cancelled.
    virtual std::string openFileName(const std::string& title, const std::string& directory,
                                     const std::string& filter) = 0;
    virtual std::string saveFileName(const std::string& title, const std::string& directory,
                                     const std::string& fileName, const std::string& filter) = 0;
    virtual std::string folderName(const std::string& title, const std::string& directory) = 0;
    virtual std::optional<uint32_t> color(uint32_t initial) = 0;
    virtual std::optional<FontChoice> font(const FontChoice& initial) = 0;

    // Shorthands.
    void error(const std::string& text) { message(MessageType::Error, text, ButtonOk); }
    void information(const std::string& text) { message(MessageType::Information, text, ButtonOk); }
    void plain(const std::string& text) { message(MessageType::Plain, text, ButtonOk); }

    // The service in use. Until one is installed, a ScriptedDialogs that
    // answers every question with its default (the first button, cancelled
    // choosers) stands in, so code without a window never blocks.
    static Dialogs& instance();
    // Installs a service; the caller keeps ownership. nullptr restores the
    // stand-in. Returns the one installed before.
    static Dialogs* install(Dialogs* dialogs);

    // The title of a message box of a type: "Error", "Warning", "Information",
    // "Confirm", and the program's name for a plain box.
    static std::string titleOf(MessageType type);
};

// Splits "Description|*.a;*.b|..." into (description, patterns) pairs.
std::vector<std::pair<std::string, std::vector<std::string>>> fileFilterPatterns(const std::string& filter);

// Answers questions from a script, in order, and records everything asked.
// A question the script does not cover gets the default answer: the first of
// its buttons for a message, a cancelled chooser. Tests may also give a
// responder that answers from the question itself.
class ScriptedDialogs : public Dialogs
{
public:
    struct Asked
    {
        enum Kind { Message, OpenFile, SaveFile, Folder, Color, Font } kind;
        MessageType type = MessageType::Plain;
        std::string text;       // message text, or chooser title
        DialogButtons buttons = 0;
        std::string directory;  // chooser start folder
        std::string filter;
    };

    // Queues answers; each answer is used once.
    void answer(DialogResult result) { m_results.push_back(result); }
    void answerFile(const std::string& path) { m_files.push_back(path); }
    void answerColor(std::optional<uint32_t> color) { m_colors.push_back(color); }
    void answerFont(std::optional<FontChoice> font) { m_fonts.push_back(font); }
    // Called for every message before the queue is looked at; returning None
    // falls through to the queue.
    void setResponder(std::function<DialogResult(const Asked&)> responder) { m_responder = std::move(responder); }

    const std::vector<Asked>& asked() const { return m_asked; }
    // Texts of the messages shown, in order.
    std::vector<std::string> messages() const;
    void clear();

    DialogResult message(MessageType type, const std::string& text, DialogButtons buttons) override;
    std::string openFileName(const std::string& title, const std::string& directory, const std::string& filter) override;
    std::string saveFileName(const std::string& title, const std::string& directory,
                             const std::string& fileName, const std::string& filter) override;
    std::string folderName(const std::string& title, const std::string& directory) override;
    std::optional<uint32_t> color(uint32_t initial) override;
    std::optional<FontChoice> font(const FontChoice& initial) override;

private:
    std::string nextFile();

    std::deque<DialogResult> m_results;
    std::deque<std::string> m_files;
    std::deque<std::optional<uint32_t>> m_colors;
    std::deque<std::optional<FontChoice>> m_fonts;
    std::function<DialogResult(const Asked&)> m_responder;
    std::vector<Asked> m_asked;
};

// Installs a ScriptedDialogs for the lifetime of the object (tests).
class ScopedScriptedDialogs : public ScriptedDialogs
{
public:
    ScopedScriptedDialogs() { m_previous = Dialogs::install(this); }
    ~ScopedScriptedDialogs() override { Dialogs::install(m_previous); }

private:
    Dialogs* m_previous = nullptr;
};
