// Native exceptions that cross Lua calls. On this platform an ordinary C++
// exception is the "platform exception"; PlatformException adds a name and the
// call stack captured where it was thrown.
#pragma once

#include <exception>
#include <string>

namespace Vex {

class PlatformException : public std::exception {
public:
    PlatformException(std::string name, std::string reason);

    const char* what() const noexcept override { return fReason.c_str(); }
    const std::string& Name() const { return fName; }
    const std::string& Reason() const { return fReason; }
    // One line per frame of the call stack at construction.
    const std::string& CallStackDescription() const { return fCallStack; }

private:
    std::string fName;
    std::string fReason;
    std::string fCallStack;
};

// A thrown object that is neither a string nor an exception, but can describe itself.
class PlatformObject {
public:
    virtual ~PlatformObject() = default;
    virtual std::string Description() const = 0;
};

} // namespace Vex
