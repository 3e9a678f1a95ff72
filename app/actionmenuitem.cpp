/*
 * Mirrors one action as a menu item. The constructor copies the action's look once, copies it
 * again on each changed signal, and runs the action when the item is chosen and the action is
 * enabled.
 */
#include "app/actionmenuitem.h"

ActionMenuItem::ActionMenuItem(QAction* action, const QString& ownCaption, QObject* parent, bool showShortcut)
    : QAction(parent), m_action(action), m_ownCaption(ownCaption), m_showShortcut(showShortcut)
{
    setShortcutContext(Qt::WidgetShortcut); // shown only; the action answers the key
    follow(true);
    connect(action, &QAction::changed, this, [this] { follow(false); });
    connect(this, &QAction::triggered, this, [this] {
        if (m_action && m_action->isEnabled())
            m_action->trigger();
    });
}

void ActionMenuItem::follow(bool initial)
{
    if (!m_action)
        return;
    setText(m_ownCaption.isEmpty() ? m_action->text() : m_ownCaption);
    setIcon(m_action->icon());
    setToolTip(m_action->toolTip());
    setStatusTip(m_action->statusTip());
    setShortcut(m_showShortcut ? m_action->shortcut() : QKeySequence());
    setCheckable(m_action->isCheckable());
    setChecked(m_action->isChecked());
    // Example: the window disables this item while the action stays enabled. A later caption
    // change leaves m_lastEnabled equal, so the item stays disabled.
    if (initial || m_action->isEnabled() != m_lastEnabled)
        setEnabled(m_action->isEnabled());
    if (initial || m_action->isVisible() != m_lastVisible)
        setVisible(m_action->isVisible());
    m_lastEnabled = m_action->isEnabled();
    m_lastVisible = m_action->isVisible();
}
