/*
 * Locates the shipped help folder and opens its pages and other addresses through an external
 * opener program or QDesktopServices. The help-folder override and the opener program live in
 * function-local statics that the setters replace. helpDirectory consults the override first, then
 * looks for index.html in two folders relative to the executable. Help pages become file URLs
 * whose '#' part is carried as the URL fragment.
 */
#include "platform/qt/desktop.h"

#include "platform/dialogs.h"
#include "platform/paths.h"
#include "platform/qt/qtstring.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

#ifndef FOLIVO_HELP_FROM_BIN
#define FOLIVO_HELP_FROM_BIN "../share/folivo/help"
#endif

namespace {
QString& helpOverride()
{
    static QString dir;
    return dir;
}

QString pageFile(HelpCommand command)
{
    return command == HelpCommand::Contents ? "index.html" : "search.html";
}
} // namespace

void setHelpDirectory(const QString& directory)
{
    helpOverride() = directory;
}

QString helpDirectory()
{
    if (!helpOverride().isEmpty())
        return qs(withTrailingSlash(ss(helpOverride())));
    const QString exeDir = qs(executableDirectory());
    // Beside the program in a build folder; in the data folder once installed.
    const QString candidates[] = {exeDir + "/help/", exeDir + "/" FOLIVO_HELP_FROM_BIN "/"};
    for (const QString& c : candidates)
        if (QFileInfo::exists(c + "index.html"))
            return QFileInfo(c).absoluteFilePath() + (c.endsWith('/') ? "" : "/");
    return {};
}

bool showHelp(HelpCommand command)
{
    return showHelpPage(pageFile(command));
}

bool showHelpPage(const QString& page)
{
    // Only the part before '#' must exist as a file: "pages.html#bookmarks" checks pages.html and
    // opens it at fragment bookmarks.
    const qsizetype hash = page.indexOf('#');
    const QString name = hash < 0 ? page : page.left(hash);
    const QString dir = helpDirectory();
    // With no help folder found, the path under the executable is still used, so the error names a
    // concrete file.
    const QString file = (dir.isEmpty() ? qs(executableDirectory()) + "/help/" : dir) + name;
    if (!QFileInfo::exists(file)) {
        Dialogs::instance().error("Cannot find the help file " + ss(file) + ".");
        return false;
    }
    QUrl address = QUrl::fromLocalFile(file);
    if (hash >= 0)
        address.setFragment(page.mid(hash + 1));
    return openAddress(address.toString());
}

namespace {

QString& openerProgram()
{
    static QString program = DefaultAddressOpener;
    return program;
}

void reportUnopened(const QUrl& address, const QString& url)
{
    // Local files are named by their path, and mailto addresses name a mail program in the
    // message.
    const QString shown = address.isLocalFile() ? address.toLocalFile() : url;
    const char* what = address.scheme() == "mailto" ? "mail program" : "web browser";
    Dialogs::instance().error("Cannot open " + ss(shown) + ": no " + what + " is set up on this computer.");
}

} // namespace

void setAddressOpener(const QString& program)
{
    openerProgram() = program;
}

QString addressOpener()
{
    return openerProgram();
}

bool openAddress(const QString& url)
{
    const QUrl address(url);
    if (openerProgram().isEmpty()) {
        if (QDesktopServices::openUrl(address))
            return true;
        reportUnopened(address, url);
        return false;
    }
    // The opener may run until the browser it starts is closed; it is left
    // running (and not waited for) when the program ends first.
    auto* opener = new QProcess;
    opener->setProgram(openerProgram());
    opener->setArguments({address.toString(QUrl::FullyEncoded)});
    opener->setStandardOutputFile(QProcess::nullDevice());
    opener->setStandardErrorFile(QProcess::nullDevice());
    opener->start();
    // The process has no parent, so it outlives this call; it is deleted here when it fails to
    // start, otherwise by the finished handler.
    if (!opener->waitForStarted()) {
        delete opener;
        reportUnopened(address, url);
        return false;
    }
    // A crash or a non-zero exit from the opener is reported after the fact with the same message
    // as a failed start.
    QObject::connect(opener, &QProcess::finished, [opener, address, url](int code, QProcess::ExitStatus status) {
        if (status != QProcess::NormalExit || code != 0)
            reportUnopened(address, url);
        opener->deleteLater();
    });
    return true;
}
