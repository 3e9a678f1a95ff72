/*
 * Builds and drives the HTML export wizard: a modal dialog whose four tabs hold the export's
 * settings, with Back, Next and Cancel buttons under them. The constructor creates every widget
 * and wires the signals. ShowWizard resets to the first tab, and PageControl1Change keeps the Back
 * button and the Next/GO caption in step with the current tab. On the last tab Button4Click calls
 * RunExport, which turns the fields into a THtmlExportSettings through Settings, runs THtmlExport
 * and streams its log lines into the Log tab's memo. Data must be set before an export; the three
 * chooser buttons only fill in their line edits.
 */
#include "output/htmlwizard.h"

#include "platform/dialogs.h"
#include "platform/paths.h"
#include "platform/qt/modal.h"
#include "platform/qt/qtstring.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabWidget>
#include <QVBoxLayout>

// This file only defines the pointer, as null; it stays null until some code assigns a dialog to
// it.
TfrmHtmlWizard* frmHtmlWizard = nullptr;

namespace {

QLineEdit* edit(QWidget* parent, const char* name, const char* text)
{
    auto* e = new QLineEdit(text, parent);
    e->setObjectName(name);
    return e;
}

QPushButton* button(QWidget* parent, const char* name, const char* caption)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    // Without auto-default, Enter in a line edit does not press a button, so typing a value cannot
    // step the wizard or open a chooser.
    b->setAutoDefault(false);
    return b;
}

// A line edit with its "..." chooser button beside it.
QWidget* withChooser(QLineEdit* e, QPushButton* b)
{
    // The row is made without a parent; the form layout's addRow later places it in the tab, which
    // then owns it. Zero margins keep the edit lined up with the form's other fields.
    auto* row = new QWidget;
    auto* l = new QHBoxLayout(row);
    l->setContentsMargins(0, 0, 0, 0);
    e->setParent(row);
    b->setParent(row);
    b->setFixedWidth(32);
    l->addWidget(e);
    l->addWidget(b);
    return row;
}

} // namespace

TfrmHtmlWizard::TfrmHtmlWizard(QWidget* parent)
    : QDialog(parent)
{
    setObjectName("frmHtmlWizard");
    setWindowTitle("HTML Export");
    setModal(true);
    resize(457, 345);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName("PageControl1");

    TabSheet1 = new QWidget;
    TabSheet1->setObjectName("TabSheet1");
    auto* album = new QFormLayout(TabSheet1);
    Edit12 = edit(TabSheet1, "Edit12", "");
    Edit5 = edit(TabSheet1, "Edit5", "1");
    Edit6 = edit(TabSheet1, "Edit6", "3");
    album->addRow("Title", Edit12);
    album->addRow("First page", Edit5);
    album->addRow("Last page", Edit6);
    PageControl1->addTab(TabSheet1, "Album");

    TabSheet2 = new QWidget;
    TabSheet2->setObjectName("TabSheet2");
    auto* images = new QFormLayout(TabSheet2);
    Edit2 = edit(TabSheet2, "Edit2", "800");
    Edit11 = edit(TabSheet2, "Edit11", "50");
    ComboBox1 = new QComboBox(TabSheet2);
    ComboBox1->setObjectName("ComboBox1");
    // Settings reads index 1 as a one-pixel border and any other index as none.
    ComboBox1->addItems({"(None)", "Black 1 Pixel"});
    ComboBox1->setCurrentIndex(0);
    CheckBox1 = new QCheckBox("Include separate pages for each photo", TabSheet2);
    CheckBox1->setObjectName("CheckBox1");
    Panel1 = new QWidget(TabSheet2);
    Panel1->setObjectName("Panel1");
    auto* panel = new QFormLayout(Panel1);
    panel->setContentsMargins(16, 0, 0, 0);
    auto* percentRow = new QWidget(Panel1);
    auto* percentLayout = new QHBoxLayout(percentRow);
    percentLayout->setContentsMargins(0, 0, 0, 0);
    Edit7 = edit(percentRow, "Edit7", "50");
    Edit7->setMaximumWidth(60);
    percentLayout->addWidget(Edit7);
    percentLayout->addWidget(new QLabel("%", percentRow));
    percentLayout->addStretch();
    zoomedPageName = edit(Panel1, "zoomedPageName", "zoom");
    panel->addRow("Resample photos at", percentRow);
    panel->addRow("Separate page root", zoomedPageName);
    // Starts disabled to match CheckBox1, which starts unchecked; CheckBox1Click keeps the two in
    // step from then on.
    Panel1->setEnabled(false);
    images->addRow("Page width", Edit2);
    images->addRow("JPEG Quality", Edit11);
    images->addRow("Border", ComboBox1);
    images->addRow(CheckBox1);
    images->addRow(Panel1);
    PageControl1->addTab(TabSheet2, "Images");

    TabSheet3 = new QWidget;
    TabSheet3->setObjectName("TabSheet3");
    auto* html = new QFormLayout(TabSheet3);
    Edit1 = edit(TabSheet3, "Edit1", "");
    // The placeholder shows the folder an empty field stands for; Settings and Button1Click fall
    // back to the same DefaultDestination.
    Edit1->setPlaceholderText(DefaultDestination());
    Button1 = button(TabSheet3, "Button1", "...");
    Edit8 = edit(TabSheet3, "Edit8", "page");
    Edit9 = edit(TabSheet3, "Edit9", "pageimage");
    Edit10 = edit(TabSheet3, "Edit10", "");
    html->addRow("Destination", withChooser(Edit1, Button1));
    html->addRow("Page Files Root", Edit8);
    html->addRow("Main Images Root", Edit9);
    html->addRow("Copyright", Edit10);
    auto* urls = new QGroupBox("Additional URL's", TabSheet3);
    urls->setObjectName("GroupBox1");
    auto* urlLayout = new QFormLayout(urls);
    Edit3 = edit(urls, "Edit3", "");
    Button2 = button(urls, "Button2", "...");
    Edit4 = edit(urls, "Edit4", "");
    Button3 = button(urls, "Button3", "...");
    urlLayout->addRow("Page before page 1", withChooser(Edit3, Button2));
    urlLayout->addRow("Page after last page", withChooser(Edit4, Button3));
    html->addRow(urls);
    CheckBox2 = new QCheckBox("Responsive pages (phones and tablets)", TabSheet3);
    CheckBox2->setObjectName("CheckBox2");
    html->addRow(CheckBox2);
    PageControl1->addTab(TabSheet3, "HTML");

    TabSheet4 = new QWidget;
    TabSheet4->setObjectName("TabSheet4");
    auto* logLayout = new QVBoxLayout(TabSheet4);
    Memo1 = new QPlainTextEdit(TabSheet4);
    Memo1->setObjectName("Memo1");
    Memo1->setReadOnly(true);
    logLayout->addWidget(Memo1);
    PageControl1->addTab(TabSheet4, "Log");

    Button5 = button(this, "Button5", "<- Back");
    Button4 = button(this, "Button4", "Next ->");
    Button7 = button(this, "Button7", "Cancel");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button5);
    buttons->addWidget(Button4);
    buttons->addWidget(Button7);
    auto* main = new QVBoxLayout(this);
    main->addWidget(PageControl1);
    main->addLayout(buttons);

    // Every tab change, whether by Back/Next or by clicking a tab, updates the buttons.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this] { PageControl1Change(); });
    connect(Button5, &QPushButton::clicked, this, [this] { Button5Click(); });
    connect(Button4, &QPushButton::clicked, this, [this] { Button4Click(); });
    // Cancel only rejects the dialog; the fields keep their contents for the next ShowWizard.
    connect(Button7, &QPushButton::clicked, this, &QDialog::reject);
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
    connect(CheckBox1, &QCheckBox::toggled, this, [this] { CheckBox1Click(); });
    // The tabs were added before this signal was connected, so this call gives the buttons their
    // first state.
    PageControl1Change();
}

QString TfrmHtmlWizard::DefaultDestination()
{
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    // When the platform reports no Pictures location, the home folder is used.
    return pictures.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::HomeLocation) : pictures;
}

void TfrmHtmlWizard::ShowWizard()
{
    // Moving to tab 0 from another tab already emits currentChanged; the explicit call covers a
    // wizard that is already on tab 0, where no signal fires.
    PageControl1->setCurrentIndex(0);
    PageControl1Change();
    showModal(this);
}

void TfrmHtmlWizard::PageControl1Change()
{
    const int tab = PageControl1->currentIndex();
    Button5->setEnabled(tab > 0);
    // With four tabs the Log tab, index 3, is the last one, so its button reads GO ! and a click
    // there exports instead of moving on.
    Button4->setText(tab == PageControl1->count() - 1 ? "GO !" : "Next ->");
}

void TfrmHtmlWizard::Button5Click()
{
    if (PageControl1->currentIndex() > 0)
        PageControl1->setCurrentIndex(PageControl1->currentIndex() - 1);
}

void TfrmHtmlWizard::Button4Click()
{
    if (PageControl1->currentIndex() < PageControl1->count() - 1)
        PageControl1->setCurrentIndex(PageControl1->currentIndex() + 1);
    else
        RunExport();
}

void TfrmHtmlWizard::Button1Click()
{
    // The folder chooser opens at the typed folder, or at the default one when the field is empty;
    // an empty result leaves the field as it was.
    const QString start = Edit1->text().isEmpty() ? DefaultDestination() : Edit1->text();
    const std::string folder = Dialogs::instance().folderName("Destination", ss(start));
    if (!folder.empty())
        Edit1->setText(qs(folder));
}

namespace {
const char* const HtmlFilter = "HTML Pages (*.htm,*.html)|*.htm;*.html";
}

void TfrmHtmlWizard::Button2Click()
{
    const std::string file = Dialogs::instance().openFileName("Page before page 1", "", HtmlFilter);
    if (!file.empty())
        Edit3->setText(qs(fileNameOf(file)));
}

void TfrmHtmlWizard::Button3Click()
{
    const std::string file = Dialogs::instance().openFileName("Page after last page", "", HtmlFilter);
    if (!file.empty())
        Edit4->setText(qs(fileNameOf(file)));
}

void TfrmHtmlWizard::CheckBox1Click()
{
    // Enables the resample percent and the separate page root only while separate photo pages are
    // requested.
    Panel1->setEnabled(CheckBox1->isChecked());
}

THtmlExportSettings TfrmHtmlWizard::Settings() const
{
    THtmlExportSettings s;
    // ExportInteger raises on a field that holds no integer, so Settings can throw; RunExport
    // calls it inside its try and shows the message.
    s.FirstPage = ExportInteger(ss(Edit5->text()));
    s.LastPage = ExportInteger(ss(Edit6->text()));
    s.FooterText = ss(Edit10->text());
    s.AlbumTitle = ss(Edit12->text());
    s.PageWidth = ExportInteger(ss(Edit2->text()));
    s.JPEGQuality = ExportInteger(ss(Edit11->text()));
    s.Border = ComboBox1->currentIndex() == 1 ? 1 : 0;
    s.PhotoPages = CheckBox1->isChecked();
    // Percent is read only when photo pages are on, so an unusable percent field blocks nothing
    // when no photo pages are written.
    if (s.PhotoPages)
        s.Percent = ExportInteger(ss(Edit7->text()));
    s.ZoomedPageName = ss(zoomedPageName->text());
    s.Destination = ss(Edit1->text().isEmpty() ? DefaultDestination() : Edit1->text());
    s.PageFileRoot = ss(Edit8->text());
    s.PageImageRoot = ss(Edit9->text());
    s.PageBeforeFirst = ss(Edit3->text());
    s.PageAfterLast = ss(Edit4->text());
    s.Responsive = CheckBox2->isChecked();
    return s;
}

bool TfrmHtmlWizard::RunExport()
{
    // Clearing first makes the log show only this run's files, even when the run fails early.
    Memo1->clear();
    try {
        // Raised inside the try so that it reaches the user through the same error dialog as
        // export errors.
        if (!Data)
            throw std::logic_error("No album is open");
        const THtmlExportSettings settings = Settings();
        // The Pictures folder stands in for an empty field; it is made when
        // the user has none yet. A folder typed in must exist.
        if (Edit1->text().isEmpty() && !directoryExists(settings.Destination))
            makeDirectories(settings.Destination);
        THtmlExport e(*Data, settings);
        e.OnLog = [this](const std::string& line) {
            Memo1->appendPlainText(qs(line));
            // repaint draws each line at once; the export runs on this thread, so without it the
            // memo would stay blank until the export ends.
            Memo1->repaint();
        };
        e.RunExport();
    } catch (const std::exception& x) {
        Dialogs::instance().error(x.what());
        return false;
    }
    // Reached only when no exception left the try.
    Dialogs::instance().plain("Done!");
    return true;
}
