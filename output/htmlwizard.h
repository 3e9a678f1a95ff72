#pragma once
// The HTML export wizard "HTML Export": four tabs of settings (Album, Images,
// HTML, Log), "<- Back" and "Next ->" to walk them, "GO !" on the last tab to
// export. The export itself is THtmlExport (output/render/htmlexport.h); the
// wizard reads its fields into the export's settings, runs it and lists the
// files written on the Log tab.
//
// The fields keep their contents between uses within a run; nothing is
// stored on disk. An empty destination means the folder shown in the
// field's placeholder, the user's Pictures folder.

#include "output/render/htmlexport.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QWidget;

class TfrmHtmlWizard : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmHtmlWizard(QWidget* parent = nullptr);

    // The album exported; set by the main window before ShowWizard.
    TAlbumData* Data = nullptr;

    // Selects the first tab, updates the buttons and shows the wizard modally.
    void ShowWizard();

    // The settings the fields hold; raises "'x' is not a valid integer
    // value" for a number field that holds no integer.
    THtmlExportSettings Settings() const;
    // The folder an empty destination stands for.
    static QString DefaultDestination();

    // Runs the export with the fields' settings; errors are shown through
    // Dialogs, "Done!" after success. True when the export ran to its end.
    bool RunExport();

    QTabWidget* PageControl1;
    QWidget* TabSheet1; // "Album"
    QWidget* TabSheet2; // "Images"
    QWidget* TabSheet3; // "HTML"
    QWidget* TabSheet4; // "Log"
    QLineEdit* Edit12;  // Title
    QLineEdit* Edit5;   // First page
    QLineEdit* Edit6;   // Last page
    QLineEdit* Edit2;   // Page width
    QLineEdit* Edit11;  // JPEG Quality
    QComboBox* ComboBox1; // Border
    QCheckBox* CheckBox1; // separate pages for each photo
    QWidget* Panel1;
    QLineEdit* Edit7;   // Resample photos at
    QLineEdit* zoomedPageName;
    QLineEdit* Edit1;   // Destination
    QPushButton* Button1;
    QLineEdit* Edit8;   // Page Files Root
    QLineEdit* Edit9;   // Main Images Root
    QLineEdit* Edit10;  // Copyright
    QLineEdit* Edit3;   // Page before page 1
    QPushButton* Button2;
    QLineEdit* Edit4;   // Page after last page
    QPushButton* Button3;
    QCheckBox* CheckBox2; // responsive pages
    QPlainTextEdit* Memo1;
    QPushButton* Button5; // "<- Back"
    QPushButton* Button4; // "Next ->" / "GO !"
    QPushButton* Button7; // "Cancel"

    void PageControl1Change();
    void Button5Click();
    void Button4Click();
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void CheckBox1Click();
};

extern TfrmHtmlWizard* frmHtmlWizard;
