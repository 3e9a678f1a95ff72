#include "app/helptopics.h"

#include "app/application.h"
#include "platform/qt/desktop.h"

#include <QApplication>
#include <QKeyEvent>
#include <QList>
#include <QWidget>

const QList<HelpTopic>& HelpTopics()
{
    static const QList<HelpTopic> topics = {
        {"frmMain", "main-window.html"},
        {"frmWelcome", "welcome.html"},
        {"frmShowImage", "photo-browser.html"},
        {"TfPreviews", "effects.html"},
        {"frmTextEdit", "text-editor.html"},
        {"frmProperties", "object-inspector.html"},
        {"frmAlign", "align.html"},
        {"frmHtmlWizard", "html-export.html"},
        {"PrintDialog1", "print.html"},
        {"dm1", "data-table.html"},
        {"frmOptions", "options.html"},
        {"frmAbout", "about.html"},
    };
    return topics;
}

QString HelpPageFor(const QWidget* widget)
{
    // parentWidget() also leads from a window to the window that owns it.
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        const QString name = w->objectName();
        if (name.isEmpty())
            continue;
        for (const HelpTopic& t : HelpTopics())
            if (name == QLatin1String(t.objectName))
                return QString::fromLatin1(t.page);
    }
    return QStringLiteral("index.html");
}

namespace {

// Sees every key press of the program before the widget that has the focus:
// F1 opens the page of the window the key went to, whatever has the focus.
class THelpKey : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        // Shift+F1 stays Qt's "What's This?".
        if (key->key() != Qt::Key_F1 || key->modifiers() != Qt::NoModifier)
            return false;
        if (!key->isAutoRepeat())
            runGuarded([watched] { showHelpPage(HelpPageFor(static_cast<QWidget*>(watched))); });
        return true; // handled: it goes no further up to the parents
    }
};

} // namespace

void InstallHelpKey()
{
    static THelpKey* installed = nullptr;
    if (installed || !qApp)
        return;
    installed = new THelpKey(qApp);
    qApp->installEventFilter(installed);
}
