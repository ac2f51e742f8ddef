/*
 * Buffers standard-output text in a 16 KiB area and writes it with write(2), retrying on EINTR and
 * keeping the first errno, or EIO when a write takes no bytes. After a failure, each drain drops
 * the buffered bytes without writing them. TextOutput's stream and FinishTextOutput share one
 * function-local static buffer, so FinishTextOutput reports any failure from all earlier text.
 */
#include "TextOutput.h"

#include "OutputFile.h"

#include <array>
#include <cerrno>
#include <streambuf>
#include <unistd.h>

namespace orvane {

namespace {

class DescriptorBuffer final : public std::streambuf {
  public:
    explicit DescriptorBuffer(int fd) : fd_(fd) {
        setp(buffer_.data(), buffer_.data() + buffer_.size());
    }

    int Failure() const { return failure_; }

  protected:
    // Drains first, then stores c in the emptied buffer; returning eof on a failed drain makes the
    // stream set badbit.
    int_type overflow(int_type c) override {
        if (Drain() != 0)
            return traits_type::eof();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }
    int sync() override { return Drain(); }

  private:
    int Drain() {
        const char* at = pbase();
        while (at < pptr() && failure_ == 0) {
            const ssize_t n = ::write(fd_, at, static_cast<std::size_t>(pptr() - at));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                failure_ = n < 0 ? errno : EIO;
            else
                at += n;
        }
        setp(buffer_.data(), buffer_.data() + buffer_.size());
        return failure_ == 0 ? 0 : -1;
    }

    int fd_;
    int failure_ = 0;
    std::array<char, 1 << 14> buffer_{};
};

DescriptorBuffer& Buffer() {
    static DescriptorBuffer buffer(STDOUT_FILENO);
    return buffer;
}

} // namespace

std::ostream& TextOutput() {
    static std::ostream stream(&Buffer());
    return stream;
}

Result<> FinishTextOutput() {
    TextOutput().flush();
    if (Buffer().Failure() != 0)
        return SystemFailure(kStandardOutputName, "cannot be written", Buffer().Failure());
    return {};
}

} // namespace orvane
