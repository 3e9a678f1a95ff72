#pragma once
// The application object and its default error handler: a failure that a
// command does not catch is shown in an error box and the program goes on.
// No exception ever leaves an event handler or the event loop.

#include <QApplication>
#include <exception>
#include <stdexcept>
#include <utility>

class FolivoApplication : public QApplication
{
    Q_OBJECT
public:
    FolivoApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// Shows the message of a failure in an error box.
void ShowException(const std::exception& error);

// Runs f; a failure it raises goes to ShowException.
template <class F>
void runGuarded(F&& f)
{
    try {
        std::forward<F>(f)();
    } catch (const std::exception& e) {
        ShowException(e);
    } catch (...) {
        ShowException(std::runtime_error("An unknown error occurred."));
    }
}
