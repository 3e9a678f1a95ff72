#pragma once
// The photo browser, through which photos enter an album: a folder tree, the
// thumbnail grid of the folder's photos, a large preview where the photo can
// be turned, greyed, given effects and cropped to a fixed aspect ratio, and
// "Add", which stores the photo as prepared in the album's image store and
// hands it to the page shown (AddToPage). It also prints one photo centred
// on a sheet, and in edit mode shows one stored photo without the folder
// panel.
//
// Photos whose EXIF orientation says they are stored turned are shown
// upright; "Add" then stores them upright (a JPEG at quality 100 whose
// orientation reads 1), as it stores any other prepared picture.
//
// The window is thin: the listing, grid rules, thumbnail store and print
// rectangle are in browser/model, the grid in TRasterMView, the preview in
// TfvRSView. Its components carry their names as object names.

#include "imaging/rasterio.h"
#include "imaging/rasterproc.h"

#include <QDialog>
#include <QPrinter>
#include <QString>

#include <functional>
#include <memory>
#include <string>

class QCheckBox;
class QComboBox;
class QFileSystemModel;
class QGroupBox;
class QLabel;
class QLineEdit;
class QModelIndex;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSplitter;
class QStatusBar;
class QToolButton;
class QTreeView;
class TArchiver;
class TfvRSView;
class TRasterMView;

class TfrmShowImage : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmShowImage(QWidget* parent = nullptr);
    ~TfrmShowImage() override;

    // What the window keeps besides its components.
    std::string CurrentFolder;
    std::string CurrentFile;
    int Rotation = 0;        // quarter turns since CurrentFile was loaded, -270..270 degrees
    bool Changed = false;    // grey or effects applied since then
    int AddedCount = 0;      // photos added in this showing
    bool ShowQuickStart = false;

    // The store "Add" writes into (place 1, the album's Images); by default
    // the data module's, when there is one.
    void SetArchiver(TArchiver* archiver) { m_archiver = archiver; }
    TArchiver* Archiver() const;
    // Places a stored photo on the page shown at the cascade position of
    // the index-th photo added in this showing; bound by the main window.
    std::function<void(const std::string& image, int cascade)> AddToPage;
    // Runs the print dialog on the printer; false when cancelled. By default
    // Qt's print dialog (through showModal).
    std::function<bool(QPrinter& printer)> PrintDialog;

    // Shows the folder panel and opens the window modally.
    void BrowsePhotos();
    // Hides the folder panel, shows one stored photo and opens the window modally.
    void EditPhoto(const std::string& fileName);

    // Lists a folder's photos in the grid.
    void LoadFolder();
    // Shows a file in the preview (unchanged state).
    void LoadPhoto(const std::string& fileName);
    // Centres the grid's single column in the folder panel.
    void CenterThumbnails();
    // Selects a folder in the tree as the user would (which lists it).
    void SelectFolder(const std::string& folder);

    // The EXIF orientation of the photo in the preview (1 when upright as stored).
    int CurrentOrientation() const { return m_orientation; }
    QPrinter& Printer() { return m_printer; }

    // Handlers, named after their component and event.
    void Button2Click(QObject* sender);
    void BitBtn6Click();
    void BitBtn4Click();
    void SpeedButton1Click();
    void SpeedButton3Click();
    void SpeedButton6Click();
    void ComboBox1Click();
    void SpeedButton4Click();
    void SpeedButton5Click();
    void Button5Click();
    void BitBtn2Click();
    void Edit1Exit();
    void Edit2Exit();
    void RasterMView1ImageSelect(int index);
    void FilesDropped(const std::vector<std::string>& files);

    TRasterIO RasterIO1;
    TRasterProc RasterProc1;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildLayout();
    QWidget* buildFolderPanel();
    QWidget* buildButtonPanel();
    QGroupBox* buildPrintGroup();
    QGroupBox* buildImageGroup();
    void ShellTreeView1Change();
    void RasterView1SelectionChange();
    void status(const QString& text);
    void revealFolder(const QString& folder);
    void keepFolderNameInSight(const QModelIndex& index);
    // On leaving "W" or "H": the other box follows the picture's proportions.
    void keepInProportion(QLineEdit* left, QLineEdit* other, bool widthLeft);
    void printPhoto(QPrinter& printer, double widthMM, double heightMM);

    TArchiver* m_archiver = nullptr;
    QPrinter m_printer{QPrinter::HighResolution};
    int m_orientation = 1;
    QString m_revealFolder; // opened in the tree as the model reads its way down

public:
    // Components (owned by the window).
    QWidget* Panel2 = nullptr;
    QWidget* Panel3 = nullptr;
    QLabel* Label4 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QTreeView* ShellTreeView1 = nullptr;
    QFileSystemModel* FolderModel = nullptr;
    QSplitter* Splitter2 = nullptr;
    TRasterMView* RasterMView1 = nullptr;
    QSplitter* Splitter1 = nullptr;
    TfvRSView* RasterView1 = nullptr;
    QWidget* Panel1 = nullptr;
    QPushButton* BitBtn2 = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* Edit2 = nullptr;
    QCheckBox* CheckBox2 = nullptr;
    QPushButton* BitBtn3 = nullptr;
    QGroupBox* GroupBox2 = nullptr;
    QToolButton* RotRight = nullptr;
    QToolButton* RotLeft = nullptr;
    QToolButton* BitBtn4 = nullptr;
    QToolButton* BitBtn6 = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    QToolButton* SpeedButton2 = nullptr;
    QToolButton* SpeedButton3 = nullptr;
    QToolButton* SpeedButton6 = nullptr;
    QToolButton* SpeedButton4 = nullptr;
    QToolButton* SpeedButton5 = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QLabel* Label3 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QStatusBar* StatusBar1 = nullptr;
};

extern TfrmShowImage* frmShowImage;
