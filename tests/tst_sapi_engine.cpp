// The real speech engine, espeak-ng, speaking into an in-memory audio destination.
#include "support/MemoryAudioDest.h"
#include "platform/com/Com.h"
#include "platform/sapi/SpeechEngine.h"
#include "platform/vcl/Application.h"
#include "speech/Speech.h"
#include "speech/SpeechLink.h"
#include "speech/TTSVar.h"
#include "ui/Unit1.h"

#include "support/TestMain.h"

#include <QtTest>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>

using namespace speech;
using testsupport::MemoryAudioDest;

namespace {

std::vector<TTSMODEINFOA> AllModes(ITTSEnumA* voices)
{
    std::vector<TTSMODEINFOA> modes;
    com::OleCheck(voices->Reset());
    TTSMODEINFOA mode;
    ULONG fetched = 0;
    while (com::OleCheck(voices->Next(1, &mode, &fetched)) == com::S_OK && fetched == 1)
        modes.push_back(mode);
    return modes;
}

std::string NameOf(const TTSMODEINFOA& mode)
{
    return std::string(mode.szModeName, strnlen(mode.szModeName, TTSI_NAMELEN));
}

int Peak(const std::vector<int16_t>& samples, size_t from = 0, size_t to = SIZE_MAX)
{
    int peak = 0;
    for (size_t i = from; i < std::min(to, samples.size()); ++i)
        peak = std::max(peak, std::abs(int{samples[i]}));
    return peak;
}

// Loudness every 10 ms.
std::vector<double> Envelope(const std::vector<int16_t>& s, size_t from, size_t to)
{
    std::vector<double> envelope;
    for (size_t i = from; i + 220 <= to; i += 220) {
        double energy = 0;
        for (size_t j = i; j < i + 220; ++j)
            energy += double(s[j]) * s[j];
        envelope.push_back(std::sqrt(energy / 220));
    }
    return envelope;
}

// espeak-ng varies its waveform slightly from one synthesis to the next, so the same text never
// gives the same samples twice: it gives the same length and nearly the same loudness contour,
// while a different text of the same length scores far lower (0.7 and less).
// The range without the silence at its ends; espeak-ng puts the pause that ends one text at the
// start of the next.
void TrimSilence(const std::vector<int16_t>& s, size_t& from, size_t& to)
{
    while (from < to && std::abs(int{s[from]}) < 100)
        ++from;
    while (to > from && std::abs(int{s[to - 1]}) < 100)
        --to;
}

bool SoundsAlike(const std::vector<int16_t>& a, size_t aFrom, size_t aTo,
                 const std::vector<int16_t>& b, size_t bFrom, size_t bTo)
{
    TrimSilence(a, aFrom, aTo);
    TrimSilence(b, bFrom, bTo);
    const double la = double(aTo - aFrom), lb = double(bTo - bFrom);
    if (la == 0 || std::abs(la - lb) > 0.02 * std::max(la, lb))
        return false;
    const std::vector<double> x = Envelope(a, aFrom, aTo), y = Envelope(b, bFrom, bTo);
    double xy = 0, xx = 0, yy = 0;
    for (size_t i = 0; i < std::min(x.size(), y.size()); ++i) {
        xy += x[i] * y[i];
        xx += x[i] * x[i];
        yy += y[i] * y[i];
    }
    return xy / std::sqrt(xx * yy) >= 0.95;
}

bool SoundsAlike(const std::vector<int16_t>& a, const std::vector<int16_t>& b)
{
    return SoundsAlike(a, 0, a.size(), b, 0, b.size());
}

// A Czech speaking object writing into its own in-memory destination.
struct CzechVoice {
    com::ComPtr<MemoryAudioDest> dest;
    com::ComPtr<ITTSCentralA> central;
    com::ComPtr<ITTSAttributesA> attributes;

    CzechVoice()
    {
        *dest.Put() = MemoryAudioDest::Create();
        com::ComPtr<ITTSEnumA> voices;
        com::OleCheck(com::CoCreateInstance(CLSID_TTSEnumerator, nullptr, CLSCTX_ALL_ENGINE,
                                            IID_ITTSEnum, voices.PutVoid()));
        for (const TTSMODEINFOA& mode : AllModes(voices.Get()))
            if (NameOf(mode) == "Czech")
                com::OleCheck(voices->Select(mode.gModeID, central.Put(),
                                             static_cast<IAudioMultiMediaDevice*>(dest.Get())));
        if (central)
            com::OleCheck(central->QueryInterface(IID_ITTSAttributes, attributes.PutVoid()));
    }

    void Speak(const std::string& bytes)
    {
        com::OleCheck(central->TextData(CHARSET_TEXT, 0, {bytes.c_str(), static_cast<com::DWORD>(bytes.size() + 1)},
                                        nullptr, IID_ITTSBufNotifySink));
    }
    void Inject(const std::string& tag) { com::OleCheck(central->Inject(tag.c_str())); }

    // Waits until this many texts have been spoken through; the left channel.
    std::vector<int16_t> Heard(size_t texts)
    {
        if (!dest->WaitForTexts(texts, 20000))
            return {};
        return dest->LeftSamples();
    }
};

std::vector<int16_t> SpokenAlone(const std::string& bytes)
{
    CzechVoice voice;
    voice.Speak(bytes);
    return voice.Heard(1);
}

bool WaitFor(const std::function<bool()>& condition, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

const std::string kSentenceUtf8 = "Příliš žluťoučký kůň úpěl ďábelské ódy.";
const std::string kSentence1250 = "P\xF8\xEDli\x9A \x9Elu\x9Dou\xE8k\xFD k\xF9\xF2 \xFAp\xECl \xEF\xE1\x62\x65lsk\xE9 \xF3\x64y.";

} // namespace

class TestSapiEngine : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        sapi::RegisterSpeechEngine();
        QVERIFY(CzechVoice().central);
    }

    void programListsEspeakVoicesCzechAmongThem()
    {
        com::ComPtr<MemoryAudioDest> dest;
        *dest.Put() = MemoryAudioDest::Create();
        dest->RegisterAsAudioDest();
        ui::TForm1 form;
        vcl::Application->Guard([] { LoadVoices(); });
        const QStringList names = [&] {
            QStringList n;
            for (int i = 0; i < form.hlaslist->Count(); ++i)
                n << form.hlaslist->item(i)->text();
            return n;
        }();
        ReleaseSpeechEngine();
        delete SelectedModeInfo;
        SelectedModeInfo = nullptr;
        sapi::RegisterSpeechEngine();

        QVERIFY2(names.size() > 50, qPrintable(QString::number(names.size())));
        QVERIFY(names.contains("Czech"));
        QVERIFY(names.contains("English (Great Britain)"));
        QCOMPARE(form.hlaslist->ItemIndex(), 0);
        QVERIFY(std::none_of(names.begin(), names.end(), [](const QString& n) { return n.isEmpty(); }));
    }

    void modesAreStableAndDistinct()
    {
        com::ComPtr<ITTSEnumA> first, second;
        QVERIFY(com::Succeeded(com::CoCreateInstance(CLSID_TTSEnumerator, nullptr, CLSCTX_ALL_ENGINE, IID_ITTSEnum, first.PutVoid())));
        QVERIFY(com::Succeeded(com::CoCreateInstance(CLSID_TTSEnumerator, nullptr, CLSCTX_ALL_ENGINE, IID_ITTSEnum, second.PutVoid())));
        const std::vector<TTSMODEINFOA> a = AllModes(first.Get());
        const std::vector<TTSMODEINFOA> again = AllModes(first.Get());
        const std::vector<TTSMODEINFOA> b = AllModes(second.Get());
        QCOMPARE(a.size(), b.size());
        QCOMPARE(a.size(), again.size());
        std::vector<std::string> ids;
        for (size_t i = 0; i < a.size(); ++i) {
            QVERIFY(std::memcmp(&a[i], &b[i], sizeof a[i]) == 0);
            QVERIFY(std::memcmp(&a[i], &again[i], sizeof a[i]) == 0);
            ids.push_back(com::GuidToString(a[i].gModeID));
        }
        std::sort(ids.begin(), ids.end());
        QVERIFY(std::adjacent_find(ids.begin(), ids.end()) == ids.end());

        // At the end, Next reports no record and S_FALSE.
        TTSMODEINFOA mode;
        ULONG fetched = 7;
        QCOMPARE(first->Next(1, &mode, &fetched), com::S_FALSE);
        QCOMPARE(fetched, ULONG{0});
    }

    void selectRefusesUnknownModeAndForeignAudio()
    {
        com::ComPtr<ITTSEnumA> voices;
        com::OleCheck(com::CoCreateInstance(CLSID_TTSEnumerator, nullptr, CLSCTX_ALL_ENGINE, IID_ITTSEnum, voices.PutVoid()));
        com::ComPtr<MemoryAudioDest> dest;
        *dest.Put() = MemoryAudioDest::Create();
        com::ComPtr<ITTSCentralA> central;
        QVERIFY(com::Failed(voices->Select(com::GUID{}, central.Put(), static_cast<IAudioMultiMediaDevice*>(dest.Get()))));
        QVERIFY(!central);
        // An object that is no audio destination of this engine.
        const TTSMODEINFOA first = AllModes(voices.Get()).at(0);
        QCOMPARE(voices->Select(first.gModeID, central.Put(), voices.Get()), com::E_NOINTERFACE);
        QVERIFY(!central);
    }

    void textsComeOutInOrder()
    {
        // Texts of clearly different lengths, so that a swap shows.
        const std::vector<int16_t> one = SpokenAlone("jedna");
        const std::vector<int16_t> more = SpokenAlone("dva tři čtyři pět šest sedm");
        QVERIFY(Peak(one) > 1000 && Peak(more) > 1000);
        QVERIFY(more.size() > 2 * one.size());

        CzechVoice voice;
        voice.Speak("jedna");
        voice.Speak("dva tři čtyři pět šest sedm");
        voice.Speak("jedna");
        const std::vector<int16_t> heard = voice.Heard(3);
        const std::vector<size_t> ends = voice.dest->TextEnds();
        QCOMPARE(ends.size(), size_t{3});
        QVERIFY(SoundsAlike(heard, 0, ends[0], one, 0, one.size()));
        QVERIFY(SoundsAlike(heard, ends[0], ends[1], more, 0, more.size()));
        QVERIFY(SoundsAlike(heard, ends[1], ends[2], one, 0, one.size()));
    }

    void speedTagChangesDuration()
    {
        CzechVoice voice;
        voice.Inject("\\Spd=80\\");
        voice.Speak("jedna dva tři čtyři");
        const size_t slow = voice.Heard(1).size();
        voice.Inject("\\Spd=450\\");
        voice.Speak("jedna dva tři čtyři");
        const size_t fast = voice.Heard(2).size() - slow;
        QVERIFY2(slow > 2 * fast, qPrintable(QString("%1 %2").arg(slow).arg(fast)));
        uint32_t speed = 0;
        voice.attributes->SpeedGet(&speed);
        QCOMPARE(speed, uint32_t{450});
    }

    void audioResetDropsQueueAndSoundAtOnce()
    {
        CzechVoice voice;
        const std::string longText = "Tohle je dlouhá věta, která by trvala několik sekund, kdyby ji nikdo nepřerušil.";
        voice.Speak(longText);
        voice.Speak(longText);
        voice.Speak(longText);
        // The calls queue and return: nothing has been spoken through yet.
        QCOMPARE(voice.dest->TextsEnded(), size_t{0});
        QVERIFY(WaitFor([&] { return voice.dest->FrameCount() > 0; }, 5000));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));

        QVERIFY(com::Succeeded(voice.central->AudioReset()));
        const size_t kept = voice.dest->FrameCount();
        std::this_thread::sleep_for(std::chrono::milliseconds(400));

        const uint32_t rate = voice.dest->SampleRate();
        QCOMPARE(voice.dest->FrameCount(), kept);
        QCOMPARE(voice.dest->TextsEnded(), size_t{0});
        // Only what had played by the reset is kept: about 100 ms, far from the three sentences.
        QVERIFY2(kept < rate / 2, qPrintable(QString::number(kept)));

        voice.Speak("jedna");
        QVERIFY(!voice.Heard(1).empty());
        QVERIFY(voice.dest->FrameCount() > kept);
    }

    void czechInWindows1250AndUtf8SoundAlike()
    {
        const std::vector<int16_t> utf8 = SpokenAlone(kSentenceUtf8);
        const std::vector<int16_t> cp1250 = SpokenAlone(kSentence1250);
        const std::vector<int16_t> plain = SpokenAlone("Prilis zlutoucky kun upel dabelske ody.");
        QVERIFY(Peak(utf8) > 1000);
        QVERIFY(SoundsAlike(utf8, cp1250));
        // The diacritics are spoken: without them the sentence sounds different.
        QVERIFY(!SoundsAlike(utf8, plain));
    }

    void tagsAndMarkupInTextChangeNothing()
    {
        const std::vector<int16_t> reference = SpokenAlone("tři");
        CzechVoice voice;
        voice.Speak("jedna \\Vol=0\\ \\Spd=450\\ \\Pit=0\\ <speak><prosody volume=\"silent\">dva</prosody></speak> čtyři pět");
        voice.Speak("tři");
        const std::vector<int16_t> heard = voice.Heard(2);
        const size_t tagged = voice.dest->TextEnds().at(0);
        QVERIFY(SoundsAlike(heard, tagged, heard.size(), reference, 0, reference.size()));
        // The text after the tags is still heard.
        QVERIFY(Peak(heard, tagged * 3 / 4, tagged) > 1000);
        uint32_t speed = 0, volume = 0;
        uint16_t pitch = 0;
        voice.attributes->SpeedGet(&speed);
        voice.attributes->PitchGet(&pitch);
        voice.attributes->VolumeGet(&volume);
        QCOMPARE(speed, uint32_t{175});
        QCOMPARE(pitch, uint16_t{50});
        QCOMPARE(volume, 0xFFFFFFFFu);
    }

    void attributeRangesMeasuredAsTheVoiceChoiceDoes()
    {
        CzechVoice voice;
        ITTSAttributesA* a = voice.attributes.Get();
        // Current value, probe, lowest, highest, back to current.
        uint32_t speed = 0, low = 0, high = 0;
        QCOMPARE(a->SpeedGet(&speed), com::S_OK);
        QCOMPARE(a->SpeedSet(speed), com::S_OK);
        a->SpeedSet(0);
        a->SpeedGet(&low);
        a->SpeedSet(0xFFFFFFFF);
        a->SpeedGet(&high);
        a->SpeedSet(speed);
        QCOMPARE(low, uint32_t{80});
        QCOMPARE(high, uint32_t{450});
        a->SpeedGet(&low);
        QCOMPARE(low, speed);

        uint16_t pitch = 0, plow = 0, phigh = 0;
        QCOMPARE(a->PitchGet(&pitch), com::S_OK);
        QCOMPARE(a->PitchSet(pitch), com::S_OK);
        a->PitchSet(0);
        a->PitchGet(&plow);
        a->PitchSet(0xFFFF);
        a->PitchGet(&phigh);
        a->PitchSet(pitch);
        QCOMPARE(plow, uint16_t{0});
        QCOMPARE(phigh, uint16_t{100});
        QCOMPARE(pitch, uint16_t{50});

        uint32_t volume = 0, vlow = 1, vhigh = 0;
        QCOMPARE(a->VolumeGet(&volume), com::S_OK);
        QCOMPARE(a->VolumeSet(volume), com::S_OK);
        a->VolumeSet(0);
        a->VolumeGet(&vlow);
        a->VolumeSet(0xFFFFFFFF);
        a->VolumeGet(&vhigh);
        QCOMPARE(vlow, uint32_t{0});
        QCOMPARE(vhigh, 0xFFFFFFFFu);
    }

    void volumeIsLeftAndRightWords()
    {
        CzechVoice voice;
        voice.attributes->VolumeSet(0x0000FFFF);
        voice.Speak("jedna");
        QVERIFY(voice.dest->WaitForTexts(1, 20000));
        QVERIFY(Peak(voice.dest->LeftSamples()) > 1000);
        QCOMPARE(Peak(voice.dest->RightSamples()), 0);
        const int full = Peak(voice.dest->LeftSamples());

        // A 16-bit level in a tag sets both channels.
        voice.dest->Clear();
        voice.Inject("\\Vol=32768\\");
        voice.Speak("jedna");
        QVERIFY(voice.dest->WaitForTexts(1, 20000));
        const int half = Peak(voice.dest->LeftSamples());
        QCOMPARE(Peak(voice.dest->RightSamples()), half);
        QVERIFY2(std::abs(2 * half - full) < full / 20, qPrintable(QString("%1 %2").arg(half).arg(full)));
    }
};

KAVENOR_TEST_MAIN(TestSapiEngine)

#include "tst_sapi_engine.moc"
