// Runtime basics the rest of the program builds on: the exception hierarchy,
// the Number type and the millisecond tick counter.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <limits>
#include <string>

namespace kelvoro {

// Number: the x87 80-bit extended format. Every result in the program depends
// on this being exactly the 64-bit-significand type, never a double in disguise.
using Number = long double;
static_assert(std::numeric_limits<Number>::digits == 64,
              "long double must be the 80-bit extended format (64-bit significand)");
static_assert(std::numeric_limits<Number>::max_exponent == 16384,
              "long double must have the 15-bit exponent of the extended format");

class Exception : public std::exception {
public:
    explicit Exception(std::string message) : FMessage(std::move(message)) {}
    const std::string& Message() const noexcept { return FMessage; }
    const char* what() const noexcept override { return FMessage.c_str(); }

private:
    std::string FMessage;
};

class EExternal : public Exception {
public:
    using Exception::Exception;
};

class EMathError : public EExternal {
public:
    using EExternal::EExternal;
};

class EZeroDivide : public EMathError {
public:
    EZeroDivide() : EMathError("Floating point division by zero") {}
};

class EInvalidOp : public EMathError {
public:
    EInvalidOp() : EMathError("Invalid floating point operation") {}
};

class EOverflow : public EMathError {
public:
    EOverflow() : EMathError("Floating point overflow") {}
};

// Asks the kernel to back a large buffer with huge pages, so filling it takes
// a few page faults instead of one per 4 KiB. Only a hint; ignored when unsupported.
void AdviseHugePages(void* buffer, std::size_t bytes);

// Milliseconds from an arbitrary start, wrapping at 2^32; only differences mean anything.
std::uint32_t GetTickCount();

}  // namespace kelvoro
