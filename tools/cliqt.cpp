/*
 * Starts a QGuiApplication on the offscreen platform for one folivo-cli command. A message handler
 * drops Qt's debug and warning messages and passes the rest to the previously installed handler,
 * or to standard error when there was none.
 */
#include "tools/cliqt.h"

#include <iostream>

namespace {

QtMessageHandler qtHandler = nullptr;

void quietQt(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    // In QtMsgType's order only QtDebugMsg and QtWarningMsg are below QtCriticalMsg, so info,
    // critical and fatal messages still pass.
    if (type < QtCriticalMsg)
        return;
    if (qtHandler)
        qtHandler(type, context, text);
    else
        std::cerr << text.toStdString() << "\n";
}

} // namespace

std::unique_ptr<QGuiApplication> startOffscreenQt()
{
    // When an application exists, the caller keeps using it and nothing is installed.
    if (QCoreApplication::instance())
        return nullptr;
    qtHandler = qInstallMessageHandler(quietQt);
    // This overrides any QT_QPA_PLATFORM set by the user.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // These are static because QGuiApplication keeps references to argc and argv for its whole
    // lifetime.
    static int argc = 1;
    static char name[] = "folivo-cli";
    static char* argv[] = {name, nullptr};
    return std::make_unique<QGuiApplication>(argc, argv);
}
