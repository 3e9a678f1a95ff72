#pragma once
// A menu item linked to an action of the action list. Menu items are objects
// of their own (with their own names, and their own enabled state where the
// window sets it directly), but take caption, glyph, hints, shortcut text and
// state from their action and run it when chosen.
//
// Like a linked item in any action-based toolkit, the item follows a property
// of the action only when that property of the action changes: an item that
// the window disabled stays disabled while its action's enabled state stays
// the same.
//
// The shortcut is shown in the menu but answered by the action alone (the
// action lives in the window), so a key never reaches two objects.

#include <QAction>
#include <QPointer>

class ActionMenuItem : public QAction
{
    Q_OBJECT
public:
    // ownCaption, when not empty, replaces the action's caption; showShortcut
    // false leaves the action's shortcut off this item's text.
    ActionMenuItem(QAction* action, const QString& ownCaption, QObject* parent, bool showShortcut = true);

    QAction* action() const { return m_action; }

private:
    void follow(bool initial);

    QPointer<QAction> m_action;
    QString m_ownCaption;
    bool m_showShortcut = true;
    bool m_lastEnabled = true;
    bool m_lastVisible = true;
};
