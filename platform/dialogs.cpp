/*
 * Routes dialog requests through one Dialogs object. instance returns the object installed with
 * install, or a static ScriptedDialogs when none is installed. ScriptedDialogs shows nothing: it
 * records each request in m_asked and answers from queues filled beforehand. File, folder, colour
 * and font requests answer empty or nullopt once their queue runs out, and messages fall back to a
 * default button. clear empties every queue, the record and the responder.
 */
#include "platform/dialogs.h"

namespace {

Dialogs* g_installed = nullptr;

ScriptedDialogs& standIn()
{
    static ScriptedDialogs dialogs;
    return dialogs;
}

DialogButton firstButton(DialogButtons buttons)
{
    // Returns the lowest bit set in the mask, scanning bits up to ButtonAll. A mask with none of
    // those bits gives ButtonOk.
    for (unsigned bit = 1; bit <= ButtonAll; bit <<= 1)
        if (buttons & bit)
            return static_cast<DialogButton>(bit);
    return ButtonOk;
}

} // namespace

DialogResult resultOfButton(DialogButton button)
{
    switch (button) {
    case ButtonYes: return DialogResult::Yes;
    case ButtonNo: return DialogResult::No;
    case ButtonOk: return DialogResult::Ok;
    case ButtonCancel: return DialogResult::Cancel;
    case ButtonAbort: return DialogResult::Abort;
    case ButtonRetry: return DialogResult::Retry;
    case ButtonIgnore: return DialogResult::Ignore;
    case ButtonAll: return DialogResult::All;
    }
    // Any value outside the eight buttons maps to None.
    return DialogResult::None;
}

Dialogs& Dialogs::instance()
{
    return g_installed ? *g_installed : standIn();
}

Dialogs* Dialogs::install(Dialogs* dialogs)
{
    Dialogs* previous = g_installed;
    g_installed = dialogs;
    return previous;
}

std::string Dialogs::titleOf(MessageType type)
{
    switch (type) {
    case MessageType::Plain: return "Folivo";
    case MessageType::Error: return "Error";
    case MessageType::Warning: return "Warning";
    case MessageType::Information: return "Information";
    case MessageType::Confirmation: return "Confirm";
    }
    return "Folivo";
}

// Splits "description|patterns|description|patterns" on bars, then each pattern field on
// semicolons, with spaces removed. "Images|*.jpg; *.png|All|*.*" gives Images with *.jpg and
// *.png, and All with *.*. A trailing description without patterns is dropped, and empty patterns
// are skipped.
std::vector<std::pair<std::string, std::vector<std::string>>> fileFilterPatterns(const std::string& filter)
{
    std::vector<std::string> parts;
    std::string cur;
    for (char c : filter) {
        if (c == '|') {
            parts.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    parts.push_back(cur);
    std::vector<std::pair<std::string, std::vector<std::string>>> out;
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
        std::vector<std::string> patterns;
        std::string p;
        // The appended semicolon flushes the last pattern.
        for (char c : parts[i + 1] + ";") {
            if (c == ';') {
                if (!p.empty())
                    patterns.push_back(p);
                p.clear();
            } else if (c != ' ') {
                p += c;
            }
        }
        out.emplace_back(parts[i], patterns);
    }
    return out;
}

std::vector<std::string> ScriptedDialogs::messages() const
{
    std::vector<std::string> out;
    for (const Asked& a : m_asked)
        if (a.kind == Asked::Message)
            out.push_back(a.text);
    return out;
}

void ScriptedDialogs::clear()
{
    m_results.clear();
    m_files.clear();
    m_colors.clear();
    m_fonts.clear();
    m_asked.clear();
    m_responder = nullptr;
}

DialogResult ScriptedDialogs::message(MessageType type, const std::string& text, DialogButtons buttons)
{
    Asked a{Asked::Message, type, text, buttons, {}, {}};
    m_asked.push_back(a);
    // A responder's answer wins unless it is None. Then the next queued result is used, and only
    // then the first button of the set.
    if (m_responder) {
        const DialogResult r = m_responder(a);
        if (r != DialogResult::None)
            return r;
    }
    if (!m_results.empty()) {
        const DialogResult r = m_results.front();
        m_results.pop_front();
        return r;
    }
    return resultOfButton(firstButton(buttons));
}

std::string ScriptedDialogs::nextFile()
{
    // An empty queue answers with an empty name.
    if (m_files.empty())
        return {};
    std::string f = m_files.front();
    m_files.pop_front();
    return f;
}

std::string ScriptedDialogs::openFileName(const std::string& title, const std::string& directory,
                                          const std::string& filter)
{
    m_asked.push_back({Asked::OpenFile, MessageType::Plain, title, 0, directory, filter});
    return nextFile();
}

std::string ScriptedDialogs::saveFileName(const std::string& title, const std::string& directory,
                                          const std::string&, const std::string& filter)
{
    m_asked.push_back({Asked::SaveFile, MessageType::Plain, title, 0, directory, filter});
    return nextFile();
}

std::string ScriptedDialogs::folderName(const std::string& title, const std::string& directory)
{
    m_asked.push_back({Asked::Folder, MessageType::Plain, title, 0, directory, {}});
    return nextFile();
}

std::optional<uint32_t> ScriptedDialogs::color(uint32_t)
{
    // The starting colour is ignored, and an empty queue answers nullopt.
    m_asked.push_back({Asked::Color, MessageType::Plain, {}, 0, {}, {}});
    if (m_colors.empty())
        return std::nullopt;
    auto c = m_colors.front();
    m_colors.pop_front();
    return c;
}

std::optional<FontChoice> ScriptedDialogs::font(const FontChoice&)
{
    m_asked.push_back({Asked::Font, MessageType::Plain, {}, 0, {}, {}});
    if (m_fonts.empty())
        return std::nullopt;
    auto f = m_fonts.front();
    m_fonts.pop_front();
    return f;
}
