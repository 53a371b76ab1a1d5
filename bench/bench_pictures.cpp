// What recognising picture subtitles costs and how well it reads: films made here with DVD and
// DVB subtitle tracks of a longer Czech and English text, each line recognised on one core; the
// character error rate against the text drawn; how long after opening, and after a restart in
// the middle, the first line is ready.
#include "Figures.h"
#include "media/films/CueText.h"
#include "media/films/FilmReader.h"
#include "media/films/pictures/SubtitlePicture.h"
#include "media/films/pictures/TextRecogniser.h"
#include "support/films/PictureSubtitleFilm.h"
#include "support/TempFiles.h"

#include <QGuiApplication>
#include <QString>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

using bench::Clock;
using bench::Ms;
using films::pictures::GreyPicture;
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

// The film's pictures, decoded and made ready for recognition, with how long each making took.
std::vector<GreyPicture> Pictures(const std::string& film, std::vector<double>& preparing)
{
    std::vector<GreyPicture> pictures;
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, film.c_str(), nullptr, nullptr) < 0)
        return pictures;
    avformat_find_stream_info(format, nullptr);
    const AVCodec* codec = avcodec_find_decoder(format->streams[0]->codecpar->codec_id);
    AVCodecContext* decoder = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(decoder, format->streams[0]->codecpar);
    avcodec_open2(decoder, codec, nullptr);
    AVPacket* packet = av_packet_alloc();
    while (av_read_frame(format, packet) >= 0) {
        AVSubtitle subtitle{};
        int got = 0;
        if (avcodec_decode_subtitle2(decoder, &subtitle, &got, packet) >= 0 && got) {
            const auto start = Clock::now();
            std::vector<GreyPicture> made =
                films::pictures::PicturesForRecognition(subtitle, {decoder->width, decoder->height});
            preparing.push_back(Ms(Clock::now() - start));
            for (GreyPicture& picture : made)
                pictures.push_back(std::move(picture));
            avsubtitle_free(&subtitle);
        }
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    avcodec_free_context(&decoder);
    avformat_close_input(&format);
    return pictures;
}

// Every line of the track recognised in turn on this thread: the time of making each picture
// ready, of each recognition, and the error rate over the whole text.
void Recognition(const char* what, const std::string& film, const std::vector<testsupport::PictureLine>& lines,
                 const std::string& language)
{
    std::vector<double> preparing, recognising;
    const auto pictures = Pictures(film, preparing);
    const auto recogniser = RecogniserForTrack(language);
    std::string original, recognised;
    for (const auto& line : lines)
        films::AppendWords(original, Spoken(line.Text));
    const std::atomic<bool> stop{false};
    for (const GreyPicture& picture : pictures) {
        const auto start = Clock::now();
        const std::string text = recogniser->Recognise(picture, stop);
        recognising.push_back(Ms(Clock::now() - start));
        films::AppendWords(recognised, text);
    }
    bench::Print((std::string(what) + ": picture made ready").c_str(), preparing);
    bench::Print((std::string(what) + ": recognition a line").c_str(), recognising);
    std::printf("%-58s %.2f %% of %zu characters\n", (std::string(what) + ": character error rate").c_str(),
                100 * testsupport::CharacterErrorRate(original, recognised),
                size_t(QString::fromStdString(original).size()));
}

// From opening the film as the program does (the track, the trained data, the reading thread)
// to its first line in hand, and from a skip to 0:25, as Start makes one, to the line then due.
void FirstLine(const std::string& film, int rounds)
{
    std::vector<double> open, skip;
    for (int i = 0; i < rounds; ++i) {
        const int fd = ::open(film.c_str(), O_RDONLY | O_CLOEXEC);
        const auto start = Clock::now();
        films::FilmReader reader;
        reader.Open(films::FilmInFile(fd), "cs");
        ::close(fd);
        cues::TPendingCue cue;
        reader.ReadCue(cue);
        open.push_back(Ms(Clock::now() - start));
        const auto again = Clock::now();
        reader.SkipTo(25'000);
        reader.ReadCue(cue);
        skip.push_back(Ms(Clock::now() - again));
    }
    bench::Print("open to the first line in hand", open);
    bench::Print("skip to 0:25 to the line then due in hand", skip);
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
        testsupport::PictureTrackFormat format;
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
        if (!testsupport::WritePictureSubtitleFilm(path, film.lines, film.format)) {
            std::printf("%s: the film could not be made\n", film.what);
            return 1;
        }
        Recognition(film.what, path, film.lines, film.format.Language);
    }
    const std::string path = files.Path("first.mkv");
    testsupport::WritePictureSubtitleFilm(path, czech, {"dvdsub", "cze", 26});
    FirstLine(path, 10);
    if (oneCore)
        return 0;
    std::fflush(stdout);
    setenv("OMP_THREAD_LIMIT", "1", 1);
    execv("/proc/self/exe", argv);
    std::perror("the one-core run could not start");
    return 1;
}
