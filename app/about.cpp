/*
 * Builds the modal About dialog: the program icon beside a column of labels, with a centred OK
 * button below. The layout fixes the dialog at the size of its contents. The home page label does
 * not open its link itself. A click emits homePageClicked, and the owner decides what to do with
 * it.
 */
#include "app/about.h"

#include "app/actiontable.h"
#include "app/glyphs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TfrmAbout* frmAbout = nullptr;

TfrmAbout::TfrmAbout(QWidget* parent)
    : QDialog(parent)
{
    setObjectName("frmAbout");
    setWindowTitle("About Folivo");
    setModal(true);
    // CustomizeWindowHint with only the title, system menu and close hints gives a frame without
    // minimise or maximise buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

    auto* picture = new QLabel(this);
    picture->setObjectName("ProgramIcon");
    picture->setPixmap(folivoGlyph("folivo").pixmap(48, 48));
    picture->setAlignment(Qt::AlignTop);

    ProductName = new QLabel("Folivo", this);
    ProductName->setObjectName("ProductName");
    QFont bold = ProductName->font();
    bold.setBold(true);
    // For example, a default of 9 points becomes 14.4 points.
    bold.setPointSizeF(bold.pointSizeF() * 1.6);
    ProductName->setFont(bold);

    Comments = new QLabel("Photo Album Software", this);
    Comments->setObjectName("Comments");
    Version = new QLabel("v1.4", this);
    Version->setObjectName("Version");

    Copyright = new QLabel(
        "Copyright \u00A9 the Folivo developers.\n"
        "Folivo lays out photo albums: pick photos, place them on pages,\n"
        "add captions, then print the pages or export them as web pages.",
        this);
    Copyright->setObjectName("Copyright");

    HomePage = new QLabel(QString("<a href=\"%1\">%1</a>").arg(HomePageAddress), this);
    HomePage->setObjectName("HomePage");
    HomePage->setTextFormat(Qt::RichText);
    HomePage->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // With Qt's own opening turned off, linkActivated reaches the lambda below and nothing else
    // follows the link.
    HomePage->setOpenExternalLinks(false);
    connect(HomePage, &QLabel::linkActivated, this, [this] {
        // The click put the focus on the link; Return goes to OK again.
        OKButton->setFocus();
        emit homePageClicked();
    });

    SupportMail = new QLabel(QString("Support: %1").arg(SupportMailAddress), this);
    SupportMail->setObjectName("SupportMail");
    // The support address is selectable so it can be copied, but it is not a link.
    SupportMail->setTextInteractionFlags(Qt::TextSelectableByMouse);

    OKButton = new QPushButton("OK", this);
    OKButton->setObjectName("OKButton");
    // As the default button, OK is pressed by Return.
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);

    auto* text = new QVBoxLayout;
    text->addWidget(ProductName);
    text->addWidget(Comments);
    text->addWidget(Version);
    text->addSpacing(8);
    text->addWidget(Copyright);
    text->addSpacing(8);
    text->addWidget(HomePage);
    text->addWidget(SupportMail);

    auto* top = new QHBoxLayout;
    top->addWidget(picture);
    top->addSpacing(12);
    top->addLayout(text);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKButton);
    // Stretches on both sides keep OK centred.
    buttons->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    // The dialog takes its layout's size hint and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}
