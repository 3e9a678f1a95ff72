/*
 * Builds the welcome chooser, with one row of a glyph-only button and a label for each action
 * handed in, up to the five entries of Choices. A click triggers that row's action. Rows marked
 * closes then accept the dialog, while the help row leaves it open. The second row, "Open the last
 * Album", is disabled when no last album is known.
 */
#include "app/welcome.h"

#include <QAction>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// One row of the chooser: its label text, and whether a click ends the dialog after triggering the
// action.
struct Choice
{
    const char* label;
    bool closes;
};
// In the order of the actions handed in.
const Choice Choices[] = {
    {"Quickstart for first time users", true},
    {"Open the last Album", true},
    {"Open an other album...", true},
    {"Create a new Album", true},
    {"Don't know, show me the help file", false},
};
} // namespace

TfrmWelcome::TfrmWelcome(const QList<QAction*>& actions, bool lastOpenKnown, QWidget* parent)
    : QDialog(parent)
{
    setObjectName("frmWelcome");
    setWindowTitle("Welcome to Folivo");
    setModal(true);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

    GroupBox1 = new QGroupBox("What do you want to do ?", this);
    GroupBox1->setObjectName("GroupBox1");
    auto* grid = new QGridLayout(GroupBox1);
    grid->setHorizontalSpacing(12);

    // Both lists bound the loop: three actions give three rows, and any action past the fifth gets
    // no row.
    for (int i = 0; i < actions.size() && i < int(std::size(Choices)); ++i) {
        QAction* action = actions[i];
        auto* button = new QToolButton(GroupBox1);
        // The numbered names run from 1, so row 1 is SpeedButton2 and Label2, which the findChild
        // below looks up.
        button->setObjectName(QString("SpeedButton%1").arg(i + 1));
        button->setIcon(action->icon());
        button->setIconSize(QSize(32, 32));
        button->setFixedSize(44, 44);
        button->setToolTip(action->toolTip());
        button->setAutoRaise(false);
        // The buttons show their glyph only; the label beside says what they do.
        button->setText(QString());
        auto* label = new QLabel(Choices[i].label, GroupBox1);
        label->setObjectName(QString("Label%1").arg(i + 1));
        grid->addWidget(button, i, 0);
        grid->addWidget(label, i, 1);
        const bool closes = Choices[i].closes;
        // The action is triggered before accept, so its handler runs while the chooser is still
        // open.
        connect(button, &QToolButton::clicked, this, [this, action, closes] {
            action->trigger();
            if (closes)
                accept();
        });
        Buttons.append(button);
    }
    // Without a last album its button and label both look disabled.
    if (Buttons.size() > 1) {
        Buttons[1]->setEnabled(lastOpenKnown);
        GroupBox1->findChild<QLabel*>("Label2")->setEnabled(lastOpenKnown);
    }

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(GroupBox1);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}
