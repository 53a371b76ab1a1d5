#include "cues/PendingCue.h"

#include "platform/rtl/SysUtils.h"

namespace cues {

namespace {

// Converts the next field and cuts it and its separator off the text.
int32_t TakeField(std::string& text)
{
    int32_t value = rtl::StrToInt(text.substr(0, 2));
    text.erase(0, 3);
    return value;
}

} // namespace

void ParseCueLine(TPendingCue& cue)
{
    // Each field lands in the cue as soon as it converts, so a failing field keeps the ones
    // before it.
    cue.DueTime = TakeField(cue.Text) * 3600000;
    cue.DueTime += TakeField(cue.Text) * 60000;
    cue.DueTime += TakeField(cue.Text) * 1000;
}

} // namespace cues
