#pragma once
// Runs the program's own modal windows (options, welcome chooser, About, the
// wizards). Every window the program shows modally goes through showModal(),
// so that a test can take the window's place in the modal loop: the handler
// gets the prepared window, works it (types, clicks OK) and returns its result
// without a nested event loop.

#include <QDialog>
#include <functional>

using ModalHandler = std::function<int(QDialog*)>;

// Shows the dialog modally and returns its result (QDialog::Accepted or
// Rejected, or the value given to done()).
int showModal(QDialog* dialog);

// Installs a handler in place of QDialog::exec; returns the previous one.
// An empty handler restores exec.
ModalHandler setModalHandler(ModalHandler handler);

// Installs a handler for the lifetime of the object (tests).
class ScopedModalHandler
{
public:
    explicit ScopedModalHandler(ModalHandler handler) : m_previous(setModalHandler(std::move(handler))) {}
    ~ScopedModalHandler() { setModalHandler(std::move(m_previous)); }

private:
    ModalHandler m_previous;
};
