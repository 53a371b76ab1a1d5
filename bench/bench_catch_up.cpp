// Prints how far behind the film the voice falls in dense dialogue, with and without catching
// up: two scenes of Czech lines without gaps between them, one written for reading at 17
// characters a second (the usual limit for subtitles) and one at 22. Each line is handed to the
// real engine (espeak-ng in its process) when it falls due, as the program does, and is played
// by the in-memory destination in real time. Per line: the lag of its first sound behind its
// due time, without and with catching up, and how much shorter it was with catching up than
// alone at the set speed. That is a little more than the factor on the rate, which never
// exceeds the limit: espeak-ng shortens pauses more than sounds.
//
// Without catching up is the engine speaking the lines one after another at the set speed, as
// it did before it caught up: each line is handed over at its due time or, when the one before
// is still sounding, 0.3 s before that ends, so that nothing waits and the engine keeps the set
// speed. The engine's first sound comes well within 0.3 s, so the lines follow one another
// without a gap, as they did from the queue.
#include "Figures.h"
#include "platform/com/Com.h"
#include "platform/sapi/CatchUp.h"
#include "platform/sapi/SpeechEngine.h"
#include "support/CzechVoice.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

using bench::Clock;
using testsupport::CzechVoice;
using testsupport::MemoryAudioDest;

namespace {

struct Scene {
    const char* name;
    double charactersPerSecond;
    std::vector<std::string> lines;
};

const Scene kQuarrel{"a quarrel in the kitchen, 17 characters a second", 17.0, {
    "Kde jsi byl celou noc?",
    "U Pavla, říkal jsem ti to už ráno.",
    "U Pavla? Pavel mi volal v deset a ptal se, kde jsi.",
    "Tak to jsem byl ještě v hospodě s klukama z práce.",
    "A proč jsi nebral telefon? Volala jsem ti snad dvacetkrát.",
    "Vybila se mi baterka, co jsem s tím měl dělat?",
    "Mohl sis půjčit telefon od kohokoli z nich.",
    "Nechtěl jsem tě budit, myslel jsem, že už spíš.",
    "Jak bych mohla spát, když nevím, jestli žiješ?",
    "Dobře, promiň. Příště ti dám vědět, slibuju.",
    "Tohle jsi mi slíbil už minulý měsíc a předtím taky.",
    "To není pravda, minulý měsíc jsem byl na služební cestě.",
    "Na služební cestě v sobotu večer v Brně na koncertě?",
    "Kdo ti tohle řekl? Zase Jana, viď?",
    "Na tom nezáleží. Záleží na tom, že mi lžeš.",
    "Nelžu ti. Jen ti neříkám všechno, to je rozdíl.",
    "Pro mě žádný rozdíl není, Tomáši, vůbec žádný.",
    "Tak co chceš, abych udělal? Mám se omluvit na kolenou?",
    "Chci, abys mi jednou řekl pravdu, celou a hned.",
    "Dobře. Sedni si, bude to trvat dlouho.",
    "Já si nesednu. Řekni to tady a teď.",
    "Přišel jsem o práci. Už před třemi týdny.",
    "A to mi řekneš až teď? Proč jsi mlčel?",
    "Protože jsem se styděl. Nevěděl jsem, jak ti to říct.",
}};

const Scene kChase{"a chase over the radio, 22 characters a second", 22.0, {
    "Jednotko dvě, slyšíte mě? Podezřelý míří k nádraží.",
    "Slyším, jsme dvě minuty za ním, jede na červenou.",
    "Nepouštějte se do toho sami, posily jsou na cestě.",
    "Nemůžeme čekat, za chvíli nám zmizí v davu u pokladen.",
    "Dobře, ale držte se v bezpečné vzdálenosti, rozumíte?",
    "Rozumím. Zastavil u vchodu, vystupuje a bere si tašku.",
    "Jakou má na sobě bundu? Potřebujeme přesný popis.",
    "Tmavě modrou, kapuci, džíny a bílé boty, je vysoký.",
    "Vidím ho na kameře, jde k nástupišti číslo čtyři.",
    "Odtamtud za tři minuty odjíždí rychlík do Ostravy.",
    "Zavolejte na nádraží, ať ten vlak nikam nepouštějí.",
    "Volám, ale výpravčí to nebere, zkouším to znovu.",
    "Jednotko tři, kde jste? Potřebujeme vás u východu.",
    "Jsme na kruhovém objezdu, zácpa, budeme tam za pět minut.",
    "To je moc pozdě, vezměte to přes parkoviště u pošty.",
    "Podezřelý nastoupil do vlaku, druhý vagon od konce.",
    "Jdu za ním. Kolega hlídá nástupiště, kdyby vyskočil.",
    "Pozor, může být ozbrojený, ať nikoho neohrozíte.",
    "Výpravčí to vzal, vlak stojí a dveře zůstanou zavřené.",
    "Výborně. Procházím vagon, lidé jsou neklidní.",
    "Vidím ho, sedí u okna a tašku drží na klíně.",
    "Nechte ho sedět, posily jsou u vlaku za minutu.",
    "Otočil se, asi mě poznal. Vstává a jde ke dveřím.",
    "Zůstaňte, kde jste. Kolegové už stojí u obou dveří.",
}};

double Seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// The length of what was heard of text `index`, without the silence at its ends.
size_t SpokenLength(const CzechVoice& voice, const std::vector<int16_t>& heard, size_t index)
{
    size_t from = voice.StartOf(index), to = voice.EndOf(index);
    while (from < to && std::abs(int{heard[from]}) < 100)
        ++from;
    while (to > from && std::abs(int{heard[to - 1]}) < 100)
        --to;
    return to - from;
}

// One run of a scene: its lines handed to a new voice when each falls due; in turn: each no
// earlier than just before the one before has been heard.
struct Run {
    CzechVoice voice;
    std::vector<Clock::time_point> due;
    std::vector<double> lag; // seconds from each line's due time to its first sound
    Clock::time_point sceneEnd;
    Clock::time_point speechEnd;

    Run(const Scene& scene, bool inTurn)
    {
        Clock::time_point at = Clock::now() + std::chrono::milliseconds(200);
        for (const std::string& line : scene.lines) {
            due.push_back(at);
            at += std::chrono::duration_cast<Clock::duration>(
                std::chrono::duration<double>(double(sapi::CharacterCount(line)) / scene.charactersPerSecond));
        }
        // The last line is on screen for as long as its reading takes.
        sceneEnd = at;
        for (size_t i = 0; i < scene.lines.size(); ++i) {
            if (inTurn) {
                voice.dest->WaitForTexts(i, 60000);
                std::this_thread::sleep_until(std::max(due[i], voice.dest->PlayEnd() - std::chrono::milliseconds(300)));
            }
            std::this_thread::sleep_until(due[i]);
            voice.Speak(scene.lines[i]);
        }
        voice.dest->WaitForTexts(scene.lines.size(), 120000);
        speechEnd = voice.dest->PlayEnd();
        std::this_thread::sleep_until(speechEnd);
        const std::vector<Clock::time_point> starts = voice.dest->TextStarts();
        for (size_t i = 0; i < starts.size(); ++i)
            lag.push_back(Seconds(starts[i] - due[i]));
    }
};

void Report(const Scene& scene)
{
    std::printf("\n%s: %zu lines\n", scene.name, scene.lines.size());
    // Each line alone at the set speed, for how much faster it was said in the scene.
    std::vector<size_t> alone;
    {
        CzechVoice voice(MemoryAudioDest::Pace::Instant);
        for (const std::string& line : scene.lines)
            voice.SpeakInTurn(line);
        const std::vector<int16_t> heard = voice.Heard(scene.lines.size());
        for (size_t i = 0; i < scene.lines.size(); ++i)
            alone.push_back(SpokenLength(voice, heard, i));
    }
    const Run without(scene, true);
    const Run with(scene, false);
    const std::vector<int16_t> heard = with.voice.dest->LeftSamples();

    std::printf("%4s %5s %7s %14s %11s %11s\n", "line", "chars", "due s", "lag without s", "lag with s", "alone/with");
    double maxWithout = 0, maxWith = 0, fastest = 0;
    for (size_t i = 0; i < scene.lines.size(); ++i) {
        const double faster = double(alone[i]) / double(std::max<size_t>(1, SpokenLength(with.voice, heard, i)));
        std::printf("%4zu %5zu %7.2f %14.2f %11.2f %10.2fx\n", i + 1, sapi::CharacterCount(scene.lines[i]),
                    Seconds(with.due[i] - with.due[0]), without.lag[i], with.lag[i], faster);
        maxWithout = std::max(maxWithout, without.lag[i]);
        maxWith = std::max(maxWith, with.lag[i]);
        fastest = std::max(fastest, faster);
    }
    std::printf("max lag: without %.2f s, with %.2f s; most shortened line: %.2fx shorter than alone\n",
                maxWithout, maxWith, fastest);
    std::printf("speech ends after the scene: without %.2f s, with %.2f s\n", Seconds(without.speechEnd - without.sceneEnd),
                Seconds(with.speechEnd - with.sceneEnd));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    com::CoInitialize(nullptr);
    sapi::RegisterSpeechEngine();
    std::printf("espeak-ng's Czech voice at speed 8 (175 words a minute), played in real time by the in-memory "
                "destination; catching up raises the speed at most %.2fx\n",
                sapi::CatchUp::kLimit);
    if (!CzechVoice().central) {
        std::printf("no Czech voice\n");
        return 1;
    }
    Report(kQuarrel);
    Report(kChase);
    com::CoUninitialize();
    return 0;
}
