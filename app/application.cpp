/*
 * Names the application and sends every event dispatch through runGuarded. A failure thrown while
 * an event is handled shows an error box, and the event is reported as unhandled.
 */
#include "app/application.h"

#include "platform/dialogs.h"

#include <stdexcept>

FolivoApplication::FolivoApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{
    setApplicationName("Folivo");
    setOrganizationName("Folivo");
}

bool FolivoApplication::notify(QObject* receiver, QEvent* event)
{
    bool handled = false;
    runGuarded([&] { handled = QApplication::notify(receiver, event); });
    return handled;
}

void ShowException(const std::exception& error)
{
    Dialogs::instance().message(MessageType::Error, error.what(), ButtonOk);
}
