#pragma once

#include <QThreadPool>

#include <type_traits>
#include <utility>

// Lets a large container go on a worker thread. Freeing the element records or the list lines of
// a page of a million elements (millions of small blocks) held the window's thread for a quarter
// of a second. An implicitly shared value is freed by whoever lets go last; when every holder
// lets go here, that is a worker. Small values go at once.
template <typename Container> void releaseAside(Container &&value) {
    static_assert(std::is_rvalue_reference_v<Container &&>, "hand the value over with std::move");
    constexpr qsizetype asideFrom = 10000;
    if (value.size() < asideFrom) {
        Container().swap(value);
        return;
    }
    QThreadPool::globalInstance()->start(
        [held = std::move(value)]() mutable { Container().swap(held); });
}
