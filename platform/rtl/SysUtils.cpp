/*
 * Turns I/O codes, errno values and integer text into what callers and error messages need, and
 * finds the program's folder. An errno value goes through IoErrorCodeFromErrno before EInOutError
 * words it. StrToInt leaves the parsing to helpers that return nothing on bad input, and raises
 * the error itself.
 */
#include "platform/rtl/SysUtils.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <optional>
#include <unistd.h>

namespace rtl {

EInOutError::EInOutError(int code) : Exception(IoErrorMessage(code)), code_(code) {}

std::string IoErrorMessage(int code)
{
    switch (code) {
    case IoFileNotFound: return "File not found";
    case IoInvalidFilename: return "Invalid filename";
    case IoTooManyOpenFiles: return "Too many open files";
    case IoAccessDenied: return "File access denied";
    default: return "I/O error " + std::to_string(code);
    }
}

// EIO is 5 on Linux, the number of IoAccessDenied, so it comes back as 1005, while ENOSPC stays
// 28.
int IoErrorCodeFromErrno(int err)
{
    switch (err) {
    case ENOENT: return IoFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case EINVAL:
    case EILSEQ: return IoInvalidFilename;
    case EMFILE:
    case ENFILE: return IoTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS: return IoAccessDenied;
    default:
        // Keep a Linux code from being read as one of the codes above.
        return err <= IoAccessDenied ? 1000 + err : err;
    }
}

namespace {

std::optional<int> DigitValue(char c, int base)
{
    int v;
    if (c >= '0' && c <= '9')
        v = c - '0';
    else if (c >= 'a' && c <= 'f')
        v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
        v = c - 'A' + 10;
    else
        return std::nullopt;
    // Letters up to f get a value first, so this is what refuses "a" in a decimal number.
    if (v >= base)
        return std::nullopt;
    return v;
}

std::optional<int32_t> ParseInt(const std::string& s)
{
    size_t i = 0;
    while (i < s.size() && s[i] == ' ')
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        negative = s[i++] == '-';
    int base = 10;
    // The sign is already consumed, so it stands before the prefix: "-$10" is -16.
    if (i < s.size() && (s[i] == '$' || s[i] == 'x' || s[i] == 'X')) {
        base = 16;
        ++i;
    } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    // Refuses empty text, a lone sign and a bare prefix such as "0x".
    if (i == s.size())
        return std::nullopt;
    int64_t value = 0;
    for (; i < s.size(); ++i) {
        auto d = DigitValue(s[i], base);
        if (!d)
            return std::nullopt;
        value = value * base + *d;
        // Checked after each digit, so the 64-bit value cannot overflow however long the text is.
        if (value > (int64_t{1} << 32))
            return std::nullopt;
    }
    // Negated before the range test, so that -2147483648 is accepted.
    if (negative)
        value = -value;
    // "$FFFFFFFF" gives -1, while 4294967295 in decimal is refused below.
    if (base == 16 && value > INT32_MAX && value <= UINT32_MAX)
        return static_cast<int32_t>(static_cast<uint32_t>(value)); // hex spells the bit pattern
    if (value < INT32_MIN || value > INT32_MAX)
        return std::nullopt;
    return static_cast<int32_t>(value);
}

} // namespace

std::string VisibleText(const std::string& text)
{
    std::string visible;
    for (const char c : text) {
        // Where char is signed, bytes from 128 up would be negative and be escaped as control
        // characters.
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 32 && byte != 127) {
            visible += c;
            continue;
        }
        // Room for the backslash, x, two digits and the terminator; a tab becomes \x09.
        char escape[5];
        std::snprintf(escape, sizeof escape, "\\x%02x", byte);
        visible += escape;
    }
    return visible;
}

int32_t StrToInt(const std::string& text)
{
    if (auto v = ParseInt(text))
        return *v;
    throw EConvertError("'" + VisibleText(text) + "' is not a valid integer value");
}

std::string ProgramFolder()
{
    char self[PATH_MAX];
    // readlink adds no terminator, so the string is built from the returned length.
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return {};
    const std::string path(self, static_cast<size_t>(n));
    // Keeps the last slash: "/opt/app/run" gives "/opt/app/".
    return path.substr(0, path.rfind('/') + 1);
}

} // namespace rtl
