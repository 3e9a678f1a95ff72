/*
 * Keeps one replaceable handler in a function-local static; showModal calls it when set and falls
 * back to QDialog::exec.
 */
#include "platform/qt/modal.h"

namespace {
ModalHandler& handlerSlot()
{
    static ModalHandler handler;
    return handler;
}
} // namespace

int showModal(QDialog* dialog)
{
    if (ModalHandler& h = handlerSlot())
        return h(dialog);
    return dialog->exec();
}

ModalHandler setModalHandler(ModalHandler handler)
{
    ModalHandler previous = std::move(handlerSlot());
    handlerSlot() = std::move(handler);
    return previous;
}
