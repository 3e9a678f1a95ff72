#pragma once
// The About box: product name, version, maker and the addresses.

#include <QDialog>

class QLabel;
class QPushButton;

class TfrmAbout : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmAbout(QWidget* parent = nullptr);

    QLabel* ProductName;
    QLabel* Comments;     // "Photo Album Software"
    QLabel* Version;      // "v1.4"
    QLabel* Copyright;    // maker's notice and address
    QLabel* HomePage;     // the home page address; a click opens it
    QLabel* SupportMail;  // the support mail address
    QPushButton* OKButton;

signals:
    // The home page label was clicked (the main window runs its BrowseURL1).
    void homePageClicked();
};

extern TfrmAbout* frmAbout;
