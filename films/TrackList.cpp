/*
 * Builds the modal list of subtitle tracks and installs it as the choice TrackToRead asks. Choose
 * fills the list, waits for the user and turns the selected row back into a track's index.
 */
#include "films/TrackList.h"

#include "films/TrackChoice.h"

namespace films {

TTrackList::TTrackList(QWidget* owner) : vcl::TForm(owner)
{
    setWindowTitle(QStringLiteral("Titulky ve filmu"));
    SetDialogBorder(420, 206);
    Stopystatic = new vcl::TStaticText(this, QStringLiteral("&Stopy titulků"), 8, 8, 120, 17);
    Stopylist = new vcl::TListBox(this, 8, 28, 404, 137);
    Stopystatic->SetFocusControl(Stopylist);
    Stopylist->OnDblClick = [this] { SetModalResult(vcl::mrOk); };
    OKButton = new vcl::TButton(this, QStringLiteral("OK"), 172, 173, 75, 25);
    OKButton->SetDefault();
    OKButton->SetModalResult(vcl::mrOk);
    setTabOrder(Stopylist, OKButton);
    SetKeyPreview(true);
    // With key preview the form gets Esc before the focused list does; zeroing the key keeps it
    // from being handled further.
    OnKeyDown = [this](uint16_t& key, vcl::TShiftState) {
        if (key == vcl::VK_ESCAPE) {
            key = 0;
            SetModalResult(vcl::mrCancel);
        }
    };
}

size_t TTrackList::Choose(const std::vector<SubtitleTrack>& tracks, size_t ruled)
{
    // Rows and tracks are numbered differently: with four tracks and ruled 2 the rows hold 2, 0,
    // 1, 3, so row 1 means track 0.
    entries_ = {ruled};
    for (size_t i = 0; i < tracks.size(); ++i)
        if (i != ruled)
            entries_.push_back(i);
    for (size_t track : entries_)
        Stopylist->AddItem(TrackDescription(tracks[track]));
    Stopylist->SetItemIndex(0);
    if (ShowModal() != vcl::mrOk || Stopylist->ItemIndex() < 0)
        return ruled;
    return entries_[static_cast<size_t>(Stopylist->ItemIndex())];
}

void OfferTracksInWindow(vcl::TForm& window, vcl::TTimer& timer)
{
    // The window and the timer are held by reference, so both must outlive this choice.
    SetTrackChoice([&window, &timer](const std::vector<SubtitleTrack>& tracks, size_t ruled) {
        if (tracks.size() < 2)
            return ruled;
        // A timer that was already stopped stays stopped afterwards.
        const bool ticking = timer.Enabled();
        timer.SetEnabled(false);
        TTrackList list(&window);
        const size_t chosen = list.Choose(tracks, ruled);
        timer.SetEnabled(ticking);
        return chosen;
    });
}

} // namespace films
