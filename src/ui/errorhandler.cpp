#include "ui/errorhandler.h"

#include <QLoggingCategory>

#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <stdexcept>

// Off unless asked for: the errors are dropped on purpose, and a user never sees this log.
Q_LOGGING_CATEGORY(lcErrors, "vantorel.errors", QtInfoMsg)

namespace ErrorHandler {

namespace {

std::function<bool()> g_closing;
std::function<void()> g_terminate;

QByteArray readable(const char *mangled) {
    if (!mangled)
        return QByteArrayLiteral("(unnamed handler)");
    int status = -1;
    const std::unique_ptr<char, void (*)(void *)> name(
        abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    return status == 0 && name ? QByteArray(name.get()) : QByteArray(mangled);
}

QByteArray reason(const std::exception_ptr &error) {
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return e.what();
    } catch (...) {
    }
    return QByteArrayLiteral("(not a std::exception)");
}

} // namespace

void setClosingProbe(std::function<bool()> probe) {
    g_closing = std::move(probe);
}
void setTerminator(std::function<void()> terminate) {
    g_terminate = std::move(terminate);
}

void handle(std::exception_ptr error, const char *where) noexcept {
    const bool closing = g_closing && g_closing();
    try {
        if (lcErrors().isDebugEnabled())
            qCDebug(lcErrors).noquote()
                << (closing ? "failed while closing, ending:" : "failed, dropped:")
                << readable(where) << "-" << reason(error);
    } catch (...) {
        // Logging is a developer's aid; it never changes what the handler does.
    }
    // The message is dropped: no box, no log.
    if (closing) {
        if (g_terminate) {
            g_terminate();
            return;
        }
        std::_Exit(EXIT_FAILURE);
    }
}

} // namespace ErrorHandler
