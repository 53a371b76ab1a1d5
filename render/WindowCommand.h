// The window's "Uložit předčítání…": where to save (and, for a film copy, which film), then the
// rendering with a progress dialog that tells the time left and can cancel it, off the window's
// thread so the window keeps answering.
#pragma once

#include "platform/com/Com.h"
#include "platform/sapi/VoiceSettings.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"

#include <string>

namespace render {

// Renders the subtitle file's cues with the espeak-ng voice of this mode and these settings;
// subtitlesInFilm when they are a film's own track, which makes that film the one offered for a
// copy. Raises rtl::Exception for the error box when it fails, rtl::EAbort when the user cancels.
void SaveVoiceOver(vcl::TForm* owner, vcl::TSaveDialog& saveDialog, vcl::TOpenDialog& filmDialog,
                   const std::string& subtitleFileName, bool subtitlesInFilm, const com::GUID& modeId,
                   const sapi::Settings& settings);

} // namespace render
