#pragma once
// The dialog service with Qt's message boxes and choosers.

#include "platform/dialogs.h"

#include <QColor>
#include <QFont>
#include <QString>

class QWidget;

class QtDialogs : public Dialogs
{
public:
    // Parent of the boxes: the active window when none is given.
    explicit QtDialogs(QWidget* parent = nullptr) : m_parent(parent) {}

    DialogResult message(MessageType type, const std::string& text, DialogButtons buttons) override;
    std::string openFileName(const std::string& title, const std::string& directory,
                             const std::string& filter) override;
    std::string saveFileName(const std::string& title, const std::string& directory,
                             const std::string& fileName, const std::string& filter) override;
    std::string folderName(const std::string& title, const std::string& directory) override;
    std::optional<uint32_t> color(uint32_t initial) override;
    std::optional<FontChoice> font(const FontChoice& initial) override;

private:
    QWidget* parent() const;
    QWidget* m_parent;
};

// "Description|*.a;*.b|..." as a Qt name filter list ("Description (*.a *.b);;...").
QString qtNameFilter(const std::string& filter);

// Colours are stored with red in the low byte.
QColor colorFromRef(uint32_t color);
uint32_t colorToRef(const QColor& color);

// Point size, face and style; the colour is not part of a QFont.
QFont fontFromChoice(const FontChoice& choice);
FontChoice choiceFromFont(const QFont& font, uint32_t color);
