#pragma once

#include "app/browsers/BrowserError.h"
#include "platform/PlatformError.h"

#include <variant>

namespace corvane {

// Any failure the app shows to the user: a browser's, or the operating system's (passed on
// unchanged; automating another application fails with the system's errors too). Its
// description is the text the user sees.
class Error {
public:
    using Value = std::variant<BrowserError, PlatformError>;

    Error(BrowserError error) : value_(std::move(error)) {}
    Error(PlatformError error) : value_(std::move(error)) {}

    QString message() const {
        return std::visit([](const auto& e) { return QString(e.message()); }, value_);
    }

    const Value& value() const { return value_; }
    // The error as one of its kinds, or null when it is another kind.
    template <class T> const T* as() const { return std::get_if<T>(&value_); }

    friend bool operator==(const Error&, const Error&) = default;

private:
    Value value_;
};

} // namespace corvane
