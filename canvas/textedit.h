#pragma once
// The caption editor "Text Editor": the user writes a caption's lines in a
// text box shown in the caption's font and colours, styles it, and adds it to
// the page shown. "Add" writes the caption file into the album's Images store
// (a new store name for a new caption, the caption's own name otherwise) and
// places the caption on the page as one more object; the editor stays open,
// so a new caption added twice makes two files and two objects. Closing the
// editor writes nothing.
//
// The window is created once at start and shown modally on demand; it keeps
// the caption's store name and the colour chooser's last colour between uses.
// The main window binds Archiver (the album's image store) and AddToPage (the
// album session's placing of a stored image at a cascade slot).

#include "caption/captionfile.h"

#include <QDialog>

#include <cstdint>
#include <functional>
#include <string>

class QPlainTextEdit;
class QPushButton;
class QWidget;
class TArchiver;

class TfrmTextEdit : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmTextEdit(QWidget* parent = nullptr);

    // Opens the editor modally on a caption of the image store (an empty
    // name: a new caption) until the user closes it. Text reaches the album
    // only through "Add": the result is always false.
    bool EditCaption(const std::string& Name);

    // Shows a stored caption (defaults for an empty name) and makes it the
    // caption being edited.
    void LoadCaption(const std::string& Name);

    // The caption as the editor shows it: Memo1's font, lines and colour.
    // Every line of the text box is a line of the caption; an empty box has
    // no lines.
    TCaption Caption() const;
    void ShowCaption(const TCaption& Caption);

    // What the buttons do; these raise on failure (the buttons show the
    // message). AddToCurrentPage returns the store name written.
    std::string AddToCurrentPage();
    void ChooseFont();
    void ChooseBackground();

    // Store name of the caption being edited; empty for a new caption.
    std::string CaptionName;
    TArchiver* Archiver = nullptr;
    std::function<void(const std::string& Image, int CascadeIndex)> AddToPage;

    // The colour chooser's state: it opens with the colour it last had.
    struct
    {
        uint32_t Color = 0;
    } ColorDialog1;

    QPlainTextEdit* Memo1;
    QWidget* Panel1;
    QPushButton* BitBtn1; // "Add"
    QPushButton* BitBtn2; // Close
    QPushButton* BitBtn3; // "Font..."
    QPushButton* BitBtn4; // "Background"

public slots:
    void BitBtn1Click();
    void BitBtn3Click();
    void BitBtn4Click();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showLook();

    TCaptionFont m_font;        // Memo1's font, its face named as the file names it
    uint32_t m_color = 0xFFFFFF; // Memo1's colour: the caption's background
};

extern TfrmTextEdit* frmTextEdit;
