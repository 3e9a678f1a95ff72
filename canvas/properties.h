#pragma once
// The object inspector: a tool window that stays on top of the main window.
// Its "Photo" tab shows and edits the place and size of the first selected
// object in millimetres; its "Page" tab the page's width, height, bookmark
// and colour; its bottom bar sends the selected objects to another page.
//
// Values are committed on Enter and when an edited cell is left. A photo's
// (or caption's) new width also sets its height, and the other way round, in
// the proportions of its source picture. Page values take effect on the page
// shown at once (the page bitmap is made anew) and reach the page record with
// the next layout save.
//
// A value that is not a number raises "'<text>' is not a valid floating point
// value" (the colour: "... valid integer value"), shown as an error box, with
// nothing changed. Sizes must come to at least one pixel and at most
// MaxSizeMM millimetres and positions lie within MaxPositionMM of the page
// origin, so that a slip of the keyboard cannot make a page or page copy too
// large to hold.

#include "album/albumtable.h"
#include "album/pagegeometry.h"

#include <QWidget>

#include <string>

class QLabel;
class QSpinBox;
class QLineEdit;
class QPushButton;
class QTabBar;
class QTableWidget;
class QTableWidgetItem;
class TAlbumSession;
class TRasterVect;

class TfrmProperties : public QWidget
{
    Q_OBJECT
public:
    static constexpr double MaxSizeMM = 2000;
    static constexpr double MaxPositionMM = 10000;

    explicit TfrmProperties(QWidget* parent = nullptr);
    ~TfrmProperties() override;

    // The canvas whose first selected object is shown; none until first shown.
    TRasterVect* Target = nullptr;
    // The album session: the page shown, its page data, sending.
    TAlbumSession* Session = nullptr;
    // The inspector's own copy of the page data of the page shown.
    TPageData PageData;
    // Millimetres and pixels.
    TPageGeometry Geometry;

    QTabBar* TabControl1;
    QTableWidget* ValueListEditor1;
    QWidget* Panel2;
    QLabel* Label1;
    QLineEdit* Edit1;
    QSpinBox* UpDown1;
    QPushButton* Button1;

    // The first selected object's place and size, on the "Photo" tab; with
    // nothing selected the rows keep what they show.
    void RefreshPhoto();
    // Takes a copy of the page data and shows it on the "Page" tab.
    void ShowPageData(const TPageData& data);
    void TabControl1Change();
    // Commits the row (Enter, or leaving an edited cell). Conversion errors
    // are raised.
    void CommitRow(int row);
    // The colour row's ellipsis button: a colour dialog starting from the
    // row's value (or the text typed into its open editor), then the commit.
    void ValueListEditor1EditButtonClick(const QString& typed = QString());
    // Send: the selected objects to the page of UpDown1.
    void Button1Click();

    // The value shown in the row with the key, or an empty text.
    QString Value(const QString& key) const;
    // The row of a key on the tab shown, or -1.
    int RowOf(const QString& key) const;
    // The pick list of a row (Width and Height of the "Photo" tab).
    QStringList PickList(int row) const;
    // Whether a row has the ellipsis button ("Color" on the "Page" tab).
    bool HasEditButton(int row) const;
    bool PhotoTabShown() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setValue(int row, const QString& text);
    void setRows(const QStringList& keys);
    // Runs a handler; a failure is shown as an error box.
    template <class F>
    void guarded(F&& f);

    bool m_updating = false;
    uint32_t m_dialogColor = 0; // where the colour dialog starts when the row does not convert
};

// Number conversions of the inspector: blanks
// around the text are allowed; anything else raises the conversion error.
double InspectorFloat(const std::string& text);
// A decimal integer or "$" and hexadecimal digits; a 32-bit value.
uint32_t InspectorInteger(const std::string& text);
// Formats: "0.00"; the shortest decimal form; "$" and 8 upper-case hex digits.
QString FormatMM(double mm);
QString FormatShortest(double v);
QString FormatColor(uint32_t color);

extern TfrmProperties* frmProperties;
