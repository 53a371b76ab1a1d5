/*
 * Scans text from backslash to backslash and keeps the last well-formed number for each known
 * setting; a malformed tag is skipped without ending the scan.
 */
#include "platform/sapi/ControlTags.h"

#include <algorithm>
#include <cctype>

namespace sapi {

TagChange ParseTags(const std::string& text)
{
    TagChange change;
    size_t pos = 0;
    while ((pos = text.find('\\', pos)) != std::string::npos) {
        const size_t close = text.find('\\', pos + 1);
        if (close == std::string::npos)
            break;
        const std::string tag = text.substr(pos + 1, close - pos - 1);
        // The closing backslash is looked at again as a possible opening one, so both
        // "\Spd=150\\Pit=50\" and "\Spd=150\Pit=50\" give two settings.
        pos = close;
        const size_t eq = tag.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string name = tag.substr(0, eq);
        const std::string digits = tag.substr(eq + 1);
        size_t i = 0;
        const bool negative = !digits.empty() && digits[0] == '-';
        if (negative || (!digits.empty() && digits[0] == '+'))
            i = 1;
        if (i == digits.size())
            continue;
        int64_t value = 0;
        // Capping at 2^40 keeps the next multiplication within 64 bits, while the remaining digits
        // are still read and checked.
        for (; i < digits.size() && std::isdigit(static_cast<unsigned char>(digits[i])); ++i)
            value = std::min<int64_t>(value * 10 + (digits[i] - '0'), int64_t{1} << 40);
        if (i != digits.size())
            continue;
        if (negative)
            value = -value;
        if (name == "Spd")
            change.speed = value;
        else if (name == "Pit")
            change.pitch = value;
        else if (name == "Vol")
            change.volume = value;
    }
    return change;
}

} // namespace sapi
