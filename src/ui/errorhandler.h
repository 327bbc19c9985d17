#pragma once

#include <exception>
#include <functional>
#include <type_traits>
#include <typeinfo>
#include <utility>

// The program-wide error handler. A step that fails throws; the handler boundary catches it.
// During normal work the error is dropped without a message and the failed handler simply ends;
// once the main window has agreed to close, any error ends the program at once.
namespace ErrorHandler {

// Whether the main window has agreed to close.
void setClosingProbe(std::function<bool()> probe);
// How the program ends at once (tests replace it).
void setTerminator(std::function<void()> terminate);

// `where` names the handler that failed (a type name as the compiler writes it) for the debug
// log: QT_LOGGING_RULES="vantorel.errors.debug=true" shows every error with its handler.
void handle(std::exception_ptr error, const char *where = nullptr) noexcept;

// Runs one event handler at the boundary: whatever it throws goes to handle().
template <typename F> void run(F &&handler, const char *where = typeid(F).name()) noexcept {
    try {
        std::forward<F>(handler)();
    } catch (...) {
        handle(std::current_exception(), where);
    }
}

// Wraps a handler for connect(): the slot runs inside run(). Signal arguments the handler does
// not take are dropped.
template <typename F> auto guarded(F handler) {
    return [handler = std::move(handler)](auto &&...args) {
        run(
            [&] {
                if constexpr (std::is_invocable_v<const F &, decltype(args)...>)
                    handler(std::forward<decltype(args)>(args)...);
                else
                    handler();
            },
            typeid(F).name());
    };
}

} // namespace ErrorHandler
