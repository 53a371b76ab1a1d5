// The voice choice and the three sliders of the main window. Selecting the voice measures the
// range of each of its settings and puts range and value on the matching slider; each slider's
// change goes to the voice as a control tag and is spoken in the new setting.
#include "platform/vcl/Application.h"
#include "speech/SpeechLink.h"
#include "speech/TTSVar.h"
#include "ui/Unit1.h"

#include <string>

namespace ui {

uint32_t CurrentSpeed = 0, LowestSpeed = 0, HighestSpeed = 0;
uint16_t CurrentPitch = 0, LowestPitch = 0, HighestPitch = 0;
uint32_t CurrentVolume = 0, LowestVolume = 0, HighestVolume = 0;

namespace {

using speech::ITTSAttributesA;

// Reads one setting and its range: a Set beyond the range lands on its nearest end, so Set 0
// then Get gives the lowest value and Set of the marker (all ones) the highest; the voice is put
// back where it was. False when the voice does not offer the setting: the first Get, or setting
// the value just read, answers "not implemented". No other result is looked at.
template <class T>
bool MeasureSetting(com::HRESULT (ITTSAttributesA::*get)(T*),
                    com::HRESULT (ITTSAttributesA::*set)(T), T marker, T& current, T& lowest,
                    T& highest)
{
    ITTSAttributesA& attributes = *speech::TTSAttributes.Get();
    if ((attributes.*get)(&current) == speech::E_NOTIMPL)
        return false;
    if ((attributes.*set)(current) == speech::E_NOTIMPL)
        return false;
    (attributes.*set)(0);
    (attributes.*get)(&lowest);
    (attributes.*set)(marker);
    (attributes.*get)(&highest);
    (attributes.*set)(current);
    return true;
}

// Each setting of the bounds or position that moves the slider runs its change handler.
void PutOnSlider(vcl::TTrackBar& slider, int32_t highest, int32_t lowest, int32_t current)
{
    slider.SetMax(highest);
    slider.SetMin(lowest);
    slider.SetPosition(current);
}

// The slider's 0 to 255: bits 8 to 15 of the engine's volume.
int32_t VolumeOnSlider(uint32_t volume)
{
    return static_cast<int32_t>((volume >> 8) & 255);
}

// Whatever the voice still has to say goes; the new setting comes in and is heard at once.
void SendSliderValue(const vcl::TTrackBar& slider, const char* tagPrefix, int32_t tagScale)
{
    speech::StopSpeech();
    const int32_t position = slider.Position();
    speech::InjectTag(tagPrefix + std::to_string(position * tagScale) + "\\");
    speech::SpeakText(std::to_string(position));
}

} // namespace

void TForm1::hlaslistClick()
{
    speech::FetchModeInfo(hlaslist->ItemIndex());
}

void TForm1::vyberhlasbtnClick()
{
    if (hlaslist->Count() == 0) {
        // Nothing to select: the engine lists no voice.
        vcl::Application->MessageBox("Není nainstalován žádný hlas.");
        return;
    }
    speech::SelectVoice();

    if (MeasureSetting(&ITTSAttributesA::SpeedGet, &ITTSAttributesA::SpeedSet,
                       uint32_t{0xFFFFFFFF}, CurrentSpeed, LowestSpeed, HighestSpeed)) {
        PutOnSlider(*speedtb, static_cast<int32_t>(HighestSpeed), static_cast<int32_t>(LowestSpeed),
                    static_cast<int32_t>(CurrentSpeed));
        speedtb->SetFrequency(static_cast<int32_t>((HighestSpeed - LowestSpeed) / 10));
    }
    if (MeasureSetting(&ITTSAttributesA::PitchGet, &ITTSAttributesA::PitchSet, uint16_t{0xFFFF},
                       CurrentPitch, LowestPitch, HighestPitch)) {
        PutOnSlider(*pitchtb, HighestPitch, LowestPitch, CurrentPitch);
        pitchtb->SetFrequency((int32_t{HighestPitch} - int32_t{LowestPitch}) / 10);
    }
    if (MeasureSetting(&ITTSAttributesA::VolumeGet, &ITTSAttributesA::VolumeSet,
                       uint32_t{0xFFFFFFFF}, CurrentVolume, LowestVolume, HighestVolume))
        PutOnSlider(*volumetb, VolumeOnSlider(HighestVolume), VolumeOnSlider(LowestVolume),
                    VolumeOnSlider(CurrentVolume));

    Button2->SetEnabled(true);
    speedtb->SetEnabled(true);
    speedstatic->SetEnabled(true);
    pitchtb->SetEnabled(true);
    pitchstatic->SetEnabled(true);
    volumetb->SetEnabled(true);
    volumestatic->SetEnabled(true);
    hlaslist->SetEnabled(false);
    hlasstatic->SetEnabled(false);
    vyberhlasbtn->SetEnabled(false);
    speedtb->SetFocus();
}

void TForm1::hlaslistDblClick()
{
    vyberhlasbtnClick();
}

void TForm1::hlaslistKeyPress(char& Key)
{
    if (Key == '\r')
        vyberhlasbtnClick();
}

void TForm1::speedtbChange()
{
    SendSliderValue(*speedtb, "\\Spd=", 1);
}

void TForm1::pitchtbChange()
{
    SendSliderValue(*pitchtb, "\\Pit=", 1);
}

void TForm1::volumetbChange()
{
    SendSliderValue(*volumetb, "\\Vol=", 256);
}

void TForm1::FormKeyDown(uint16_t& Key, vcl::TShiftState)
{
    if (Key == vcl::VK_CONTROL && speech::TTSCentral)
        speech::StopSpeech();
}

} // namespace ui
