// Runtime errors and conversions the program relies on: the exception classes with their
// English messages, the integer conversion, and I/O errors by code.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace rtl {

// Base of every error the program raises; the message is what the error box shows.
class Exception : public std::exception {
public:
    explicit Exception(std::string message) : message_(std::move(message)) {}
    const std::string& Message() const { return message_; }
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

// A silent error: it ends the handler like any other but no box shows it.
class EAbort : public Exception {
public:
    EAbort() : Exception("Operation aborted") {}
};

class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// An I/O error carries the code its message was made from.
class EInOutError : public Exception {
public:
    explicit EInOutError(int code);
    int ErrorCode() const { return code_; }

private:
    int code_;
};

// I/O error codes the program's messages are told by.
enum IoErrorCode : int {
    IoFileNotFound = 2,
    IoInvalidFilename = 3,
    IoTooManyOpenFiles = 4,
    IoAccessDenied = 5,
    IoFileNotOpenForInput = 104,
};

// "File not found" and the like for the known codes, "I/O error %d" for any other.
std::string IoErrorMessage(int code);

// The I/O error code for a Linux errno value: the codes above where one fits, else the errno.
int IoErrorCodeFromErrno(int err);

// The text with each control character (bytes 0 to 31 and 127) written as \xNN, for a field
// quoted into a message: such a byte shows as nothing or as a box, and a zero byte ends the text
// a screen reader is given. Only ASCII goes in, so the message stays in whichever code page the
// field's other bytes are.
std::string VisibleText(const std::string& text);

// Leading spaces, an optional sign, then decimal digits or "$", "x", "X", "0x", "0X" and hex
// digits; nothing may follow. Anything else raises "'%s' is not a valid integer value", the text
// made visible.
int32_t StrToInt(const std::string& text);

// The folder of the running program's own file, ending in '/' (ExtractFilePath(ParamStr(0))); empty
// when it cannot be told.
std::string ProgramFolder();

} // namespace rtl
