// What recognising picture subtitles costs and how well it reads: films made here with DVD and
// DVB subtitle tracks of a longer Czech and English text, each line recognised on one core; the
// character error rate against the text drawn; how long after opening, and after a restart in
// the middle, the first line is ready.
#include "Figures.h"
#include "films/pictures/AheadRecogniser.h"
#include "films/pictures/PictureTrack.h"
#include "films/pictures/TextRecogniser.h"
#include "support/PictureSubtitleFilm.h"
#include "support/TempFiles.h"

#include <QGuiApplication>
#include <QString>

#include <sched.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

using bench::Clock;
using bench::Ms;
using films::pictures::AheadRecogniser;
using films::pictures::PictureTrack;
using films::pictures::PictureTracks;
using films::pictures::RecognisedCue;
using films::pictures::RecogniserForTrack;

const char* const kCzech[] = {
    "Příliš žluťoučký kůň úpěl ďábelské ódy.", "Kde jsi byl včera večer?\nČekali jsme na tebe.",
    "Řekni mi pravdu, Šimone.", "NIKDY SE NEVRÁTÍM!", "Ještě dnes večer odjíždíme do Brna.",
    "Ďáblova úžina je nebezpečná.", "- Kolik je hodin?\n- Skoro půlnoc.",
    "Nemůžeš tu zůstat, je to příliš riskantní.", "Vlak odjíždí v šest čtyřicet pět.",
    "Zavolej mi, až budeš doma.", "To je ta nejhorší zpráva, jakou jsem kdy slyšel.",
    "Počkej! Zapomněl sis klíče.", "Můj dědeček tady žil čtyřicet let.",
    "Kdybych to věděla dřív, řekla bych ti to.", "Už je pozdě, musíme jít spát.",
    "Slibuji, že se vrátím před Vánocemi.", "Ten pes štěká celou noc.",
    "Potřebujeme víc času a víc peněz.", "Tohle není žádná hra, Kateřino.",
    "Čtyři sta dvacet korun, prosím.", "Ráno půjdeme k řece rybařit.",
    "Ukaž mi, co máš v té tašce.", "Jsi si jistý, že nás nikdo nesleduje?",
    "Ať se stane cokoli, drž se plánu.",
};
const char* const kEnglish[] = {
    "Where were you last night?", "We waited for you\nuntil midnight.", "Tell me the truth, Simon.",
    "I WILL NEVER COME BACK!", "The train leaves at a quarter to seven.",
    "- What time is it?\n- Almost midnight.", "You can't stay here, it's far too risky.",
    "Call me when you get home.", "That's the worst news I've ever heard.",
    "Wait! You forgot your keys.", "My grandfather lived here for forty years.",
    "If I had known, I would have told you.", "It's late, we should go to bed.",
    "I promise I'll be back before Christmas.", "That dog barks all night long.",
    "We need more time and more money.", "This is not a game, Katherine.",
    "Four hundred and twenty, please.", "Show me what's in that bag.",
    "Are you sure nobody is following us?", "Whatever happens, stick to the plan.",
    "The office is on the fifth floor.", "She finally found the file.",
    "Nobody knows where he went.",
};

template <size_t N>
std::vector<testsupport::PictureLine> Lines(const char* const (&texts)[N])
{
    std::vector<testsupport::PictureLine> lines;
    for (size_t i = 0; i < N; ++i)
        lines.push_back({int32_t(2'000 * i + 1'000), int32_t(2'000 * i + 2'500), texts[i]});
    return lines;
}

std::string Spoken(const std::string& text)
{
    return QString::fromStdString(text).replace('\n', ' ').toStdString();
}

// Every line of the track recognised in turn on this thread: the time of each recognition alone
// (the picture already decoded and prepared) and the error rate over the whole text.
void Recognition(const char* what, const std::string& film, const std::vector<testsupport::PictureLine>& lines,
                 const std::string& language)
{
    PictureTrack track(film, PictureTracks(film).at(0).StreamIndex);
    const auto recogniser = RecogniserForTrack(language);
    std::vector<double> times;
    std::string original, recognised;
    for (const auto& line : lines)
        original += (original.empty() ? "" : " ") + Spoken(line.Text);
    while (const auto cue = track.Next()) {
        if (cue->Picture.Empty())
            continue;
        const auto start = Clock::now();
        const std::string text = recogniser->Recognise(cue->Picture);
        times.push_back(Ms(Clock::now() - start));
        if (!text.empty())
            recognised += (recognised.empty() ? "" : " ") + text;
    }
    char label[128];
    std::snprintf(label, sizeof label, "%s: recognition a line", what);
    bench::Print(label, times);
    std::printf("%-58s %.2f %% of %zu characters\n", (std::string(what) + ": character error rate").c_str(),
                100 * testsupport::CharacterErrorRate(original, recognised),
                size_t(QString::fromStdString(original).size()));
}

double FirstReady(AheadRecogniser& ahead, Clock::time_point since)
{
    RecognisedCue cue;
    while (ahead.Next(cue) != AheadRecogniser::TState::Ready)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return Ms(Clock::now() - since);
}

// From opening the film (track, trained data, thread) to its first line ready, and from a
// restart in the middle to the line then due.
void FirstLine(const std::string& film, const std::string& language, int rounds)
{
    std::vector<double> open, restart;
    for (int i = 0; i < rounds; ++i) {
        const auto start = Clock::now();
        AheadRecogniser ahead(std::make_unique<PictureTrack>(film, PictureTracks(film).at(0).StreamIndex),
                              RecogniserForTrack(language));
        open.push_back(FirstReady(ahead, start));
        const auto again = Clock::now();
        ahead.Restart(25'000);
        restart.push_back(FirstReady(ahead, again));
    }
    bench::Print("open to the first line ready", open);
    bench::Print("restart at 0:25 to the line then due ready", restart);
}

} // namespace

int main(int argc, char** argv)
{
    // Tesseract runs parts of each line on OpenMP threads of its own; their number is fixed when
    // the library loads, so the one-core figures come from this program started once more.
    const bool oneCore = std::getenv("OMP_THREAD_LIMIT") != nullptr;
    if (oneCore) {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(sched_getcpu(), &one);
        sched_setaffinity(0, sizeof one, &one);
    }
    QGuiApplication app(argc, argv);

    TempFiles files;
    const auto czech = Lines(kCzech);
    const auto english = Lines(kEnglish);
    struct Film {
        const char* what;
        const std::vector<testsupport::PictureLine>& lines;
        testsupport::PictureTrackSpec spec;
    };
    const Film films[] = {
        {"Czech, DVD, 26 px", czech, {"dvdsub", "cze", 26}},
        {"Czech, DVD, 18 px", czech, {"dvdsub", "cze", 18}},
        {"Czech, DVB, 26 px", czech, {"dvbsub", "cze", 26}},
        {"English, DVD, 26 px", english, {"dvdsub", "eng", 26}},
        {"English, DVB, 18 px", english, {"dvbsub", "eng", 18}},
    };
    if (oneCore)
        std::printf("\nOn one core (CPU %d), OMP_THREAD_LIMIT=%s\n", sched_getcpu(), std::getenv("OMP_THREAD_LIMIT"));
    else
        std::printf("%zu Czech and %zu English lines\nWith Tesseract's own threads, on every core\n",
                    czech.size(), english.size());
    int n = 0;
    for (const Film& film : films) {
        const std::string path = files.Path("film" + std::to_string(n++) + ".mkv");
        if (!testsupport::WritePictureSubtitleFilm(path, film.lines, film.spec)) {
            std::printf("%s: the film could not be made\n", film.what);
            return 1;
        }
        Recognition(film.what, path, film.lines, film.spec.Language);
    }
    const std::string path = files.Path("first.mkv");
    testsupport::WritePictureSubtitleFilm(path, czech, {"dvdsub", "cze", 26});
    FirstLine(path, "cze", 10);
    if (oneCore)
        return 0;
    std::fflush(stdout);
    setenv("OMP_THREAD_LIMIT", "1", 1);
    execv("/proc/self/exe", argv);
    std::perror("the one-core run could not start");
    return 1;
}
