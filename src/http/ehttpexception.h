#pragma once

#include <QByteArray>

#include <stdexcept>

// The failure of a GET whose status code is 400 or more (failed lookups, connections and aborts
// included): its message is the reason phrase, its code the status code.
class EHttpException final : public std::runtime_error {
public:
    EHttpException(const QByteArray &message, int code)
        : std::runtime_error(message.toStdString()), m_code(code) {}
    int code() const { return m_code; }

private:
    int m_code;
};
