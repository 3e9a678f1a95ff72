/*
 * Implements the Dialogs service with Qt widgets: message boxes built from button flags, the file,
 * folder and colour choosers, and a font dialog that adds a text-colour list. Free helpers convert
 * between the program's forms and Qt's: filter strings to Qt name filters, 32-bit colour values
 * with red in the low byte to QColor, and FontChoice to QFont. Each box is parented to the given
 * widget or the active window. The font dialog runs through showModal, so a test handler can stand
 * in for it.
 */
#include "platform/qt/qtdialogs.h"

#include "platform/qt/modal.h"
#include "platform/qt/qtstring.h"

#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

// Each description gets its pattern list in parentheses, and any list already in the description
// is replaced: "Text (*.txt)" with patterns *.txt and *.text becomes "Text (*.txt *.text)".
QString qtNameFilter(const std::string& filter)
{
    QStringList parts;
    for (const auto& [description, patterns] : fileFilterPatterns(filter)) {
        QStringList ps;
        for (const std::string& p : patterns)
            ps << qs(p);
        QString d = qs(description);
        // A description that already lists its patterns is shown as written.
        if (!d.contains('('))
            d += " (" + ps.join(' ') + ")";
        else
            d = d.left(d.indexOf('(')).trimmed() + " (" + ps.join(' ') + ")";
        parts << d;
    }
    return parts.join(";;");
}

QColor colorFromRef(uint32_t color)
{
    // Example: 0x332211 gives red 0x11, green 0x22, blue 0x33; the top byte is ignored and alpha
    // stays opaque.
    return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

uint32_t colorToRef(const QColor& color)
{
    return uint32_t(color.red()) | (uint32_t(color.green()) << 8) | (uint32_t(color.blue()) << 16);
}

QFont fontFromChoice(const FontChoice& choice)
{
    QFont f(qs(choice.name));
    // Zero or negative sizes become 10 points.
    f.setPointSize(choice.size > 0 ? choice.size : 10);
    f.setBold(choice.bold);
    f.setItalic(choice.italic);
    f.setUnderline(choice.underline);
    f.setStrikeOut(choice.strikeOut);
    return f;
}

FontChoice choiceFromFont(const QFont& font, uint32_t color)
{
    FontChoice c;
    c.name = ss(font.family());
    // pointSize is -1 for a font sized in pixels, and that value is stored as it is.
    c.size = font.pointSize();
    c.bold = font.bold();
    c.italic = font.italic();
    c.underline = font.underline();
    c.strikeOut = font.strikeOut();
    c.color = color;
    return c;
}

QWidget* QtDialogs::parent() const
{
    return m_parent ? m_parent : QApplication::activeWindow();
}

DialogResult QtDialogs::message(MessageType type, const std::string& text, DialogButtons buttons)
{
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    switch (type) {
    case MessageType::Plain: icon = QMessageBox::NoIcon; break;
    case MessageType::Error: icon = QMessageBox::Critical; break;
    case MessageType::Warning: icon = QMessageBox::Warning; break;
    case MessageType::Information: icon = QMessageBox::Information; break;
    case MessageType::Confirmation: icon = QMessageBox::Question; break;
    }
    QMessageBox box(icon, qs(Dialogs::titleOf(type)), qs(text), QMessageBox::NoButton, parent());
    struct Entry { DialogButton button; QString text; QMessageBox::ButtonRole role; };
    const Entry entries[] = {
        {ButtonYes, QObject::tr("&Yes"), QMessageBox::YesRole},
        {ButtonNo, QObject::tr("&No"), QMessageBox::NoRole},
        {ButtonOk, QObject::tr("OK"), QMessageBox::AcceptRole},
        {ButtonCancel, QObject::tr("Cancel"), QMessageBox::RejectRole},
        {ButtonAbort, QObject::tr("&Abort"), QMessageBox::RejectRole},
        {ButtonRetry, QObject::tr("&Retry"), QMessageBox::AcceptRole},
        {ButtonIgnore, QObject::tr("&Ignore"), QMessageBox::AcceptRole},
        {ButtonAll, QObject::tr("&All"), QMessageBox::AcceptRole},
    };
    // No flags means a single OK button.
    if (buttons == 0)
        buttons = ButtonOk;
    QList<QPair<QAbstractButton*, DialogButton>> made;
    // Buttons are added in table order, not flag order, and the first added becomes the default.
    // Escape goes to the last of No, Cancel and Abort present, otherwise to the last button added.
    // Yes|No|Cancel gives default Yes and escape Cancel; Retry|Ignore gives escape Ignore.
    for (const Entry& e : entries) {
        if (!(buttons & e.button))
            continue;
        QPushButton* b = box.addButton(e.text, e.role);
        made.append({b, e.button});
        if (made.size() == 1)
            box.setDefaultButton(b);
        if (e.button == ButtonCancel || e.button == ButtonNo || e.button == ButtonAbort)
            box.setEscapeButton(b);
    }
    if (!box.escapeButton())
        box.setEscapeButton(made.last().first);
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    for (const auto& [b, which] : made)
        if (b == clicked)
            return resultOfButton(which);
    // When the clicked button is none of those created, the result of the last created button is
    // returned.
    return resultOfButton(made.last().second);
}

std::string QtDialogs::openFileName(const std::string& title, const std::string& directory,
                                    const std::string& filter)
{
    return ss(QFileDialog::getOpenFileName(parent(), qs(title), qs(directory), qtNameFilter(filter)));
}

std::string QtDialogs::saveFileName(const std::string& title, const std::string& directory,
                                    const std::string& fileName, const std::string& filter)
{
    QString start = qs(directory);
    // The file name is joined to the folder with '/', or used alone when no folder is given, so
    // the chooser opens with it filled in.
    if (!fileName.empty())
        start = start.isEmpty() ? qs(fileName) : start + "/" + qs(fileName);
    return ss(QFileDialog::getSaveFileName(parent(), qs(title), start, qtNameFilter(filter)));
}

std::string QtDialogs::folderName(const std::string& title, const std::string& directory)
{
    return ss(QFileDialog::getExistingDirectory(parent(), qs(title), qs(directory)));
}

std::optional<uint32_t> QtDialogs::color(uint32_t initial)
{
    const QColor c = QColorDialog::getColor(colorFromRef(initial), parent());
    // QColorDialog returns an invalid colour when cancelled, which becomes nullopt.
    if (!c.isValid())
        return std::nullopt;
    return colorToRef(c);
}

namespace {

// The text colours the font chooser offers, as Windows' font chooser does.
struct NamedColor
{
    const char* name;
    uint32_t color; // red in the low byte
};
const NamedColor FontColors[] = {
    {"Black", 0x000000}, {"Maroon", 0x000080}, {"Green", 0x008000}, {"Olive", 0x008080},
    {"Navy", 0x800000},  {"Purple", 0x800080}, {"Teal", 0x808000},  {"Gray", 0x808080},
    {"Silver", 0xC0C0C0}, {"Red", 0x0000FF},   {"Lime", 0x00FF00},  {"Yellow", 0x00FFFF},
    {"Blue", 0xFF0000},  {"Fuchsia", 0xFF00FF}, {"Aqua", 0xFFFF00}, {"White", 0xFFFFFF},
};

QIcon swatch(uint32_t color)
{
    QPixmap p(16, 16);
    p.fill(colorFromRef(color));
    return QIcon(p);
}

// Selects the colour in the list, adding it as "Custom" when it is none of
// the named ones.
void selectColor(QComboBox* colors, uint32_t color)
{
    // Matching compares the stored 32-bit value, so a colour equal to a named one selects that
    // entry.
    int at = colors->findData(QVariant::fromValue(color));
    // Each colour not yet listed adds its own Custom entry in front of the final "Other..." item,
    // which carries no data.
    if (at < 0) {
        at = colors->count() - 1; // before "Other..."
        colors->insertItem(at, swatch(color), QObject::tr("Custom"), QVariant::fromValue(color));
    }
    colors->setCurrentIndex(at);
}

} // namespace

std::optional<FontChoice> QtDialogs::font(const FontChoice& initial)
{
    // Qt's font chooser has no text colour: it is shown inside a dialog of
    // our own with a colour list below it.
    QDialog dialog(parent());
    dialog.setObjectName("FontDialog1");
    dialog.setWindowTitle(QObject::tr("Font"));
    // Embedded as a plain child widget without buttons and not native, so the outer dialog's OK
    // and Cancel close both and the colour row can sit below it.
    auto* fonts = new QFontDialog(fontFromChoice(initial), &dialog);
    fonts->setObjectName("FontChooser");
    fonts->setOptions(QFontDialog::NoButtons | QFontDialog::DontUseNativeDialog);
    fonts->setWindowFlags(Qt::Widget);

    auto* colors = new QComboBox(&dialog);
    colors->setObjectName("FontColor");
    for (const NamedColor& c : FontColors)
        colors->addItem(swatch(c.color), QObject::tr(c.name), QVariant::fromValue(c.color));
    colors->addItem(QObject::tr("Other..."));
    selectColor(colors, initial.color);
    // current holds the last colour actually chosen; it is the start colour for the "Other..."
    // chooser and the fallback if the list ends on an item without data.
    uint32_t current = colors->currentData().value<uint32_t>();
    // With the dialog as context, the connection ends when the dialog is destroyed, before the
    // captured locals go out of scope.
    QObject::connect(colors, &QComboBox::activated, &dialog, [&, colors](int index) {
        // Only "Other..." has no data: it opens the colour chooser at current, and after a cancel
        // the list goes back to current.
        if (!colors->itemData(index).isValid()) {
            if (const auto chosen = color(current))
                current = *chosen;
            selectColor(colors, current);
        }
        current = colors->currentData().value<uint32_t>();
    });

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* colorRow = new QHBoxLayout;
    auto* colorLabel = new QLabel(QObject::tr("&Color:"), &dialog);
    colorLabel->setBuddy(colors);
    colorRow->addWidget(colorLabel);
    colorRow->addWidget(colors);
    colorRow->addStretch(1);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(fonts);
    layout->addLayout(colorRow);
    layout->addWidget(buttons);

    // showModal lets an installed test handler work the dialog in place of exec.
    if (showModal(&dialog) != QDialog::Accepted)
        return std::nullopt;
    const QVariant chosen = colors->currentData();
    return choiceFromFont(fonts->currentFont(), chosen.isValid() ? chosen.value<uint32_t>() : current);
}
