/*
 * Picks a voice by name through the main window's own list and button handler.
 */
#include "support/WindowVoice.h"

#include "platform/vcl/Application.h"
#include "speech/SpeechLink.h"
#include "speech/TTSVar.h"
#include "ui/Unit1.h"

namespace testsupport {

bool SelectVoiceInWindow(const std::string& name)
{
    vcl::TListBox& list = *ui::Form1->hlaslist;
    for (int i = 0; i < list.Count(); ++i) {
        if (list.Item(i) != name)
            continue;
        list.SetItemIndex(i);
        // The list position doubles as the mode index, so both must keep the same order.
        speech::FetchModeInfo(i);
        vcl::Application->Guard([] { ui::Form1->vyberhlasbtnClick(); });
        return bool(speech::TTSCentral);
    }
    return false;
}

} // namespace testsupport
