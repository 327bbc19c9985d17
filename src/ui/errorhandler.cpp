#include "ui/errorhandler.h"

#include <cstdlib>

namespace ErrorHandler {

namespace {
std::function<bool()> g_closing;
std::function<void()> g_terminate;
} // namespace

void setClosingProbe(std::function<bool()> probe) {
    g_closing = std::move(probe);
}
void setTerminator(std::function<void()> terminate) {
    g_terminate = std::move(terminate);
}

void handle(std::exception_ptr) noexcept {
    // The message is dropped: no box, no log.
    if (g_closing && g_closing()) {
        if (g_terminate) {
            g_terminate();
            return;
        }
        std::_Exit(EXIT_FAILURE);
    }
}

} // namespace ErrorHandler
