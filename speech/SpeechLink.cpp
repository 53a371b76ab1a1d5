#include "speech/SpeechLink.h"

#include "speech/TTSVar.h"

namespace speech {

void SpeakText(const std::string& text)
{
    // The terminating zero byte goes with the text.
    SDATA data{text.c_str(), static_cast<DWORD>(text.size() + 1)};
    com::OleCheck(TTSCentral->TextData(CHARSET_TEXT, 0, data, nullptr, IID_ITTSBufNotifySink));
}

} // namespace speech
