#pragma once

#include <exception>
#include <functional>
#include <type_traits>
#include <utility>

// The program-wide error handler. A step that fails throws; the handler boundary catches it.
// During normal work the error is dropped without a message and the failed handler simply ends;
// once the main window has agreed to close, any error ends the program at once.
namespace ErrorHandler {

// Whether the main window has agreed to close.
void setClosingProbe(std::function<bool()> probe);
// How the program ends at once (tests replace it).
void setTerminator(std::function<void()> terminate);

void handle(std::exception_ptr error) noexcept;

// Runs one event handler at the boundary: whatever it throws goes to handle().
template <typename F> void run(F &&handler) noexcept {
    try {
        std::forward<F>(handler)();
    } catch (...) {
        handle(std::current_exception());
    }
}

// Wraps a handler for connect(): the slot runs inside run(). Signal arguments the handler does
// not take are dropped.
template <typename F> auto guarded(F handler) {
    return [handler = std::move(handler)](auto &&...args) {
        run([&] {
            if constexpr (std::is_invocable_v<const F &, decltype(args)...>)
                handler(std::forward<decltype(args)>(args)...);
            else
                handler();
        });
    };
}

} // namespace ErrorHandler
