// The one way the programs report a failure that is not a movie error: a
// Result is either a value (nothing, for Result<>) or a Failure, one line that
// says what went wrong without the program's name ("out.gif: cannot be
// written: No space left on device"). The movie's own I/O errors keep their
// exception with its code and "where"; everything else returns a Result.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace orvane {

class Failure {
  public:
    explicit Failure(std::string message) : message_(std::move(message)) {}
    const std::string& Message() const { return message_; }

  private:
    std::string message_;
};

// "NAME: WHAT: the operating system's reason for `code`" (an errno value; 0
// counts as an I/O error, for calls that failed without saying why).
Failure SystemFailure(const std::string& name, const std::string& what, int code);

template <class T = void> class [[nodiscard]] Result {
  public:
    Result(T value) : value_(std::move(value)) {}
    Result(Failure failure) : value_(std::move(failure)) {}

    explicit operator bool() const { return value_.index() == 0; }
    T& operator*() { return std::get<0>(value_); }
    const T& operator*() const { return std::get<0>(value_); }
    T* operator->() { return &std::get<0>(value_); }
    const T* operator->() const { return &std::get<0>(value_); }
    const Failure& Error() const { return std::get<1>(value_); }

  private:
    std::variant<T, Failure> value_;
};

template <> class [[nodiscard]] Result<void> {
  public:
    Result() = default;
    Result(Failure failure) : failure_(std::move(failure)) {}

    explicit operator bool() const { return !failure_; }
    const Failure& Error() const { return *failure_; }

  private:
    std::optional<Failure> failure_;
};

} // namespace orvane
