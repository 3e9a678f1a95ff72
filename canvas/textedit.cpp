/*
 * Builds and runs the caption editor dialog: a text box with no wrapping beside a column of four
 * buttons, wired to slots that run each button's work through guarded, so a thrown error becomes
 * an error dialog. The caption's font and background are kept in m_font and m_color, outside the
 * text box. showLook repaints the box from them after the constructor, ShowCaption and either
 * chooser change them. LoadCaption reads a stored caption and ShowCaption puts it in the box;
 * Caption reads it back block by block, and AddToCurrentPage writes that result to the store
 * before placing it through AddToPage.
 */
#include "canvas/textedit.h"

#include "album/archiver.h"
#include "caption/captionfont.h"
#include "platform/dialogs.h"
#include "platform/qt/modal.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTextBlock>
#include <QTextDocument>
#include <QVBoxLayout>

#include <stdexcept>

TfrmTextEdit* frmTextEdit = nullptr;

namespace {

// Runs a button's work; a failure is shown as the program shows errors.
template <class F>
void guarded(F&& f)
{
    // Only std::exception and its subclasses are caught, and their message is shown as is;
    // anything else thrown leaves the slot.
    try {
        f();
    } catch (const std::exception& e) {
        Dialogs::instance().error(e.what());
    }
}

} // namespace

TfrmTextEdit::TfrmTextEdit(QWidget* parent)
    : QDialog(parent)
{
    setObjectName("frmTextEdit");
    setWindowTitle("Text Editor");
    setModal(true);
    resize(427, 435);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName("Memo1");
    // With no wrapping and both scroll bars always on, each line of the box is one caption line,
    // and a long line scrolls sideways instead of folding into what looks like two lines.
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    Panel1 = new QWidget(this);
    Panel1->setObjectName("Panel1");
    Panel1->setFixedWidth(101);
    const auto button = [this](const char* name, const QString& text) {
        auto* b = new QPushButton(text, Panel1);
        b->setObjectName(name);
        // With autoDefault off, no button becomes the dialog's default button when it has focus,
        // so Return does not press one.
        b->setAutoDefault(false);
        b->setFixedSize(75, 25);
        return b;
    };
    BitBtn1 = button("BitBtn1", "Add");
    BitBtn1->setToolTip("Add to current page");
    BitBtn1->setIcon(style()->standardIcon(QStyle::SP_DialogApplyButton));
    BitBtn2 = button("BitBtn2", "&Close");
    BitBtn2->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    BitBtn3 = button("BitBtn3", "Font...");
    BitBtn4 = button("BitBtn4", "Background");

    // The panel's fixed width of 101 is the 13-pixel margin on each side plus the 75-wide buttons;
    // the stretch keeps the buttons at the top.
    auto* buttons = new QVBoxLayout(Panel1);
    buttons->setContentsMargins(13, 8, 13, 8);
    buttons->setSpacing(8);
    for (QPushButton* b : {BitBtn1, BitBtn2, BitBtn3, BitBtn4})
        buttons->addWidget(b);
    buttons->addStretch(1);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The text box takes all spare width (stretch 1), while the panel keeps its fixed width.
    layout->addWidget(Memo1, 1);
    layout->addWidget(Panel1);

    connect(BitBtn1, &QPushButton::clicked, this, &TfrmTextEdit::BitBtn1Click);
    // Close only rejects the dialog; nothing is written.
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(BitBtn3, &QPushButton::clicked, this, &TfrmTextEdit::BitBtn3Click);
    connect(BitBtn4, &QPushButton::clicked, this, &TfrmTextEdit::BitBtn4Click);
    // Shows the default font and colours in the box before any caption is loaded.
    showLook();
}

bool TfrmTextEdit::EditCaption(const std::string& Name)
{
    LoadCaption(Name);
    // Blocks until the dialog closes. Any Add made meanwhile has already reached the album, so
    // there is nothing to hand back.
    showModal(this);
    return false;
}

void TfrmTextEdit::LoadCaption(const std::string& Name)
{
    // A new caption has no file: it starts as the default caption.
    TCaption c;
    // With no name or no store, the default-constructed caption is shown; an empty path from
    // FullPath also leaves the defaults.
    if (!Name.empty() && Archiver) {
        const std::string path = Archiver->FullPath(1, Name);
        if (!path.empty())
            c = ReadCaptionFile(path);
    }
    // The name is kept even when nothing could be read, so a later Add writes to that store name.
    CaptionName = Name;
    ShowCaption(c);
}

TCaption TfrmTextEdit::Caption() const
{
    TCaption c;
    c.Font = m_font;
    c.BackColor = m_color;
    // Block by block: the plain text of the box would turn no-break spaces
    // into spaces. A line break typed inside a block (Shift+Return) starts a
    // line of its own, as the box shows it.
    const QTextDocument* document = Memo1->document();
    // A document always has at least one block. Returning early keeps an empty box at zero lines
    // instead of one empty line.
    if (document->isEmpty())
        return c;
    // Example: a block holding "a", a line separator and "b", followed by a block "c", gives the
    // three lines a, b and c.
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        for (const QString& line : block.text().split(QChar::LineSeparator))
            c.Lines.push_back(line.toStdString());
    return c;
}

void TfrmTextEdit::ShowCaption(const TCaption& Caption)
{
    m_font = Caption.Font;
    m_color = Caption.BackColor;
    QStringList lines;
    for (const std::string& line : Caption.Lines)
        lines << QString::fromStdString(line);
    // Each line becomes one block; empty Lines gives an empty document, which Caption reads back
    // as no lines.
    Memo1->setPlainText(lines.join(QLatin1Char('\n')));
    showLook();
}

void TfrmTextEdit::showLook()
{
    QFont font = CaptionQFont(m_font);
    // The stored size is used as a point size here; a size below 1 shows as 10 points without
    // changing m_font.
    font.setPointSize(m_font.Size >= 1 ? m_font.Size : 10);
    Memo1->setFont(font);
    QPalette p = Memo1->palette();
    // Base is the box's background and Text is the typed text. Both go through CaptionQColor, so
    // system colour values resolve to RGB.
    p.setColor(QPalette::Base, CaptionQColor(m_color));
    p.setColor(QPalette::Text, CaptionQColor(m_font.Color));
    Memo1->setPalette(p);
}

std::string TfrmTextEdit::AddToCurrentPage()
{
    // Without either binding, the work stops before anything is written.
    if (!Archiver || !AddToPage)
        throw std::runtime_error("Open an album to add a caption to its page.");
    const TCaption caption = Caption();
    // Checked before a store name is taken, so an empty caption creates no file.
    if (caption.Lines.empty())
        throw std::runtime_error("The caption has no text to add.");
    std::string name = CaptionName;
    // The fresh name stays local and CaptionName is not set, so each Add on a new caption takes
    // another store name.
    if (name.empty()) {
        name = Archiver->StoreFile(1, "");
        // An empty name from StoreFile stays empty, so the path check below reports the store as
        // unavailable.
        if (!name.empty())
            name += ".txt";
    }
    const std::string path = name.empty() ? std::string() : Archiver->FullPath(1, name);
    if (path.empty())
        throw std::runtime_error("The album's image store is not available.");
    // The file is written first; if writing throws, AddToPage is never called and the page is
    // unchanged.
    WriteCaptionFile(caption, path);
    AddToPage(name, 0);
    return name;
}

void TfrmTextEdit::ChooseFont()
{
    // The chooser knows the installed faces only: it starts on the face the
    // caption is drawn with, and a face left as it was keeps the name the
    // file gave it ("Arial" stays "Arial").
    const std::string drawnWith = CaptionFontFamily(m_font.Name).toStdString();
    FontChoice initial;
    initial.name = drawnWith;
    initial.size = m_font.Size;
    initial.bold = m_font.Bold;
    initial.italic = m_font.Italic;
    initial.underline = m_font.Underline;
    initial.strikeOut = m_font.StrikeOut;
    initial.color = m_font.Color;
    const std::optional<FontChoice> chosen = Dialogs::instance().font(initial);
    // Cancelling leaves the font as it was.
    if (!chosen)
        return;
    // The comparison is with the face the chooser opened on, not with m_font.Name. Keeping that
    // face preserves the stored name, which may be an alias drawn with another family; only
    // picking a different face replaces it.
    if (chosen->name != drawnWith)
        m_font.Name = chosen->name;
    m_font.Size = chosen->size;
    m_font.Bold = chosen->bold;
    m_font.Italic = chosen->italic;
    m_font.Underline = chosen->underline;
    m_font.StrikeOut = chosen->strikeOut;
    m_font.Color = chosen->color;
    showLook();
}

void TfrmTextEdit::ChooseBackground()
{
    // The chooser opens on ColorDialog1.Color, the last colour chosen here, which is kept apart
    // from m_color.
    const std::optional<uint32_t> chosen = Dialogs::instance().color(ColorDialog1.Color);
    if (!chosen)
        return;
    ColorDialog1.Color = *chosen;
    m_color = *chosen;
    showLook();
}

void TfrmTextEdit::BitBtn1Click()
{
    guarded([this] { AddToCurrentPage(); });
}

void TfrmTextEdit::BitBtn3Click()
{
    guarded([this] { ChooseFont(); });
}

void TfrmTextEdit::BitBtn4Click()
{
    guarded([this] { ChooseBackground(); });
}

void TfrmTextEdit::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // After the base class handles the show, the dialog's centre is put on the centre of its
    // screen's available area each time it opens; with no screen, it stays where it was.
    if (const QScreen* s = screen())
        move(s->availableGeometry().center() - rect().center());
}
