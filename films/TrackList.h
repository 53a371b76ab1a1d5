// The window's list of a film's subtitle tracks, shown when a film opened as subtitles has more
// than one: the track the rule picks stands first and is selected, so Enter (or Esc) reads it.
#pragma once

#include "films/FilmCues.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StaticControls.h"
#include "platform/vcl/StdCtrls.h"

#include <cstddef>
#include <vector>

namespace films {

class TTrackList : public vcl::TForm {
public:
    explicit TTrackList(QWidget* owner);

    vcl::TStaticText* Stopystatic;
    vcl::TListBox* Stopylist;
    vcl::TButton* OKButton;

    // Lists the tracks and waits for the user: the index of the track chosen with Enter, OK or a
    // double click; the rule's pick when the list is closed otherwise (Esc, the close button).
    size_t Choose(const std::vector<SubtitleTrack>& tracks, size_t ruled);

private:
    // The track each entry of the list stands for.
    std::vector<size_t> entries_;
};

// From now on a film of more than one track opened as subtitles asks in the list over the
// window; the window's timer waits meanwhile, since the reading it would go on with is the one
// being opened.
void OfferTracksInWindow(vcl::TForm& window, vcl::TTimer& timer);

} // namespace films
