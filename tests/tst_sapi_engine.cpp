// The real speech engine, espeak-ng, speaking into an in-memory audio destination.
#include "support/services/ChildProcesses.h"
#include "support/CzechVoice.h"
#include "support/doubles/MemoryAudioDest.h"
#include "platform/com/Com.h"
#include "platform/sapi/CatchUp.h"
#include "platform/sapi/SpeechEngine.h"
#include "platform/sapi/espeak/VoiceProcess.h"
#include "platform/vcl/Application.h"
#include "speech/Speech.h"
#include "speech/SpeechLink.h"
#include "speech/TTSVar.h"
#include "ui/Unit1.h"

#include "support/TestMain.h"

#include <QtTest>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstring>
#include <future>
#include <thread>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

using namespace speech;
using testsupport::MemoryAudioDest;
using Pace = MemoryAudioDest::Pace;
using testsupport::AllModes;
using testsupport::CzechVoice;
using testsupport::NameOf;

namespace {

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

// The spoken length without the silence at the ends, in samples.
size_t SpokenLength(const std::vector<int16_t>& s, size_t from, size_t to)
{
    TrimSilence(s, from, to);
    return to - from;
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

// A setting's range measured as the voice choice does: Set 0 then Get, Set all ones then Get,
// and the current value put back.
template <class T>
std::pair<T, T> RangeOf(ITTSAttributesA* a, com::HRESULT (ITTSAttributesA::*get)(T*),
                        com::HRESULT (ITTSAttributesA::*set)(T))
{
    T current = 0, low = 0, high = 0;
    (a->*get)(&current);
    (a->*set)(0);
    (a->*get)(&low);
    (a->*set)(static_cast<T>(~T{0}));
    (a->*get)(&high);
    (a->*set)(current);
    return {low, high};
}

// Loudness in decibels below full scale.
double LoudnessDb(const std::vector<int16_t>& s, size_t from, size_t to)
{
    double energy = 0;
    for (size_t i = from; i < to; ++i)
        energy += double(s[i]) * s[i];
    return 10 * std::log10(energy / std::max<size_t>(1, to - from) / (32768.0 * 32768.0));
}

// The voice's pitch: the median fundamental frequency over the voiced 40 ms stretches.
double PitchHz(const std::vector<int16_t>& s, size_t from, size_t to, uint32_t rate)
{
    const size_t window = rate / 25, minLag = rate / 400, maxLag = rate / 50;
    std::vector<double> found;
    for (size_t at = from; at + window + maxLag <= to; at += window / 2) {
        double energy = 0;
        for (size_t i = 0; i < window; ++i)
            energy += double(s[at + i]) * s[at + i];
        if (std::sqrt(energy / window) < 1000)
            continue;
        std::vector<double> correlation(maxLag + 1, 0.0);
        for (size_t lag = minLag; lag <= maxLag; ++lag) {
            double c = 0, e = 0;
            for (size_t i = 0; i < window; ++i) {
                c += double(s[at + i]) * s[at + i + lag];
                e += double(s[at + i + lag]) * s[at + i + lag];
            }
            correlation[lag] = c / (std::sqrt(energy * e) + 1);
        }
        const double best = *std::max_element(correlation.begin(), correlation.end());
        if (best < 0.8)
            continue;
        // The shortest lag nearly as good as the best: the period, not a multiple of it.
        size_t lag = minLag;
        while (correlation[lag] < 0.95 * best || correlation[lag] < correlation[lag + 1])
            ++lag;
        found.push_back(double(rate) / lag);
    }
    if (found.empty())
        return 0;
    std::nth_element(found.begin(), found.begin() + found.size() / 2, found.end());
    return found[found.size() / 2];
}

// The synthesis processes this test has started.
std::vector<pid_t> VoiceProcesses()
{
    return testsupport::ChildProcessesNamed(sapi::kVoiceProgram);
}

std::vector<int16_t> SpokenAlone(const std::string& bytes, const std::string& tag = "")
{
    CzechVoice voice(Pace::Instant);
    if (!tag.empty())
        voice.Inject(tag);
    voice.Speak(bytes);
    return voice.Heard(1);
}

std::string SpeedTag(uint32_t speed)
{
    return "\\Spd=" + std::to_string(speed) + "\\";
}

bool Exists(pid_t pid)
{
    return QFileInfo::exists(QString("/proc/%1").arg(pid));
}

// Ended, and not yet collected by its parent.
bool IsZombie(pid_t pid)
{
    QFile stat(QString("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    return line.mid(line.lastIndexOf(')') + 2, 1) == "Z";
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

const std::string kLongText = "Tohle je dlouhá věta, která by trvala několik sekund, kdyby ji nikdo nepřerušil.";

class SapiEngineTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // A Czech desktop, before the engine lists its voices for the run.
        qunsetenv("LC_ALL");
        qunsetenv("LC_MESSAGES");
        qputenv("LANG", "cs_CZ.UTF-8");
        sapi::RegisterSpeechEngine();
        QVERIFY(CzechVoice().central);
    }

    void programListsEspeakVoicesCzechFirst()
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
        // On a Czech desktop the Czech voice is the one selected at the start.
        QCOMPARE(names.first(), QString("Czech"));
        QCOMPARE(names.count("Czech"), 1);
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

    void makingAnEnumeratorDoesNotWaitForSpeech()
    {
        CzechVoice voice;
        voice.Speak(kLongText);
        voice.Speak(kLongText);
        voice.Speak(kLongText);
        QVERIFY(WaitFor([&] { return voice.dest->FrameCount() > 0; }, 5000));

        com::ComPtr<ITTSEnumA> voices;
        QVERIFY(com::Succeeded(com::CoCreateInstance(CLSID_TTSEnumerator, nullptr, CLSCTX_ALL_ENGINE, IID_ITTSEnum, voices.PutVoid())));
        QVERIFY(AllModes(voices.Get()).size() > 50);
        // Made and listed while the first of the three texts still sounds.
        QCOMPARE(voice.dest->TextsEnded(), size_t{0});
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

    // Dense: all queued at once, as lines that fall due faster than they are said; sparse: each
    // queued once the one before has been said. espeak-ng's length for a text varies by a few
    // samples from one synthesis to the next, its waveform by more after other texts: the speed
    // shows in the length.
    void queuedTextsAreSaidInOrder_data()
    {
        QTest::addColumn<bool>("dense");
        QTest::addColumn<double>("fastest"); // the shortest a text may be, against it alone
        QTest::addColumn<double>("slowest");
        QTest::newRow("dense: faster, at most by the limit") << true << 0.9 / sapi::CatchUp::kLimit << 1.02;
        QTest::newRow("sparse: at the set speed") << false << 0.98 << 1.02;
    }

    void queuedTextsAreSaidInOrder()
    {
        QFETCH(bool, dense);
        QFETCH(double, fastest);
        QFETCH(double, slowest);
        const std::vector<std::string> texts{"jedna", "dva tři čtyři pět šest sedm osm devět", "deset jedenáct",
                                             "dvanáct třináct čtrnáct patnáct šestnáct sedmnáct osmnáct"};
        std::vector<double> alone;
        for (const std::string& text : texts) {
            const std::vector<int16_t> heard = SpokenAlone(text);
            alone.push_back(double(SpokenLength(heard, 0, heard.size())));
        }
        // Lengths so different that a swap of neighbours shows even when one is said faster.
        for (size_t i = 1; i < texts.size(); ++i)
            QVERIFY(std::max(alone[i], alone[i - 1]) * fastest > std::min(alone[i], alone[i - 1]) * slowest);

        CzechVoice voice;
        for (const std::string& text : texts)
            dense ? voice.Speak(text) : voice.SpeakInTurn(text);
        const std::vector<int16_t> heard = voice.Heard(texts.size());
        QCOMPARE(voice.dest->TextsEnded(), texts.size());
        double heardTotal = 0, aloneTotal = 0;
        for (size_t i = 0; i < texts.size(); ++i) {
            const double length = double(SpokenLength(heard, voice.StartOf(i), voice.EndOf(i)));
            heardTotal += length;
            aloneTotal += alone[i];
            QVERIFY2(length >= fastest * alone[i] && length <= slowest * alone[i],
                     qPrintable(QString("text %1: %2 samples, alone %3").arg(i).arg(length).arg(alone[i])));
        }
        if (dense)
            QVERIFY2(heardTotal < 0.9 * aloneTotal, qPrintable(QString("%1 of %2").arg(heardTotal).arg(aloneTotal)));
    }

    void aSlidersNumberAfterADiscardIsSaidAtTheSetSpeed()
    {
        const std::vector<int16_t> number = SpokenAlone("150");
        CzechVoice voice;
        for (int i = 0; i < 4; ++i)
            voice.Speak(kLongText);
        // The queue is behind and the voice is speaking faster when the slider moves.
        QVERIFY(voice.dest->WaitForTexts(1, 20000));
        QVERIFY(com::Succeeded(voice.central->AudioReset()));
        voice.Inject(SpeedTag(8));
        const size_t kept = voice.dest->FrameCount();
        voice.Speak("150");
        const std::vector<int16_t> heard = voice.Heard(2);
        QVERIFY(SoundsAlike(heard, kept, heard.size(), number, 0, number.size()));
    }

    void aTextStartsWithItsFirstSound_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("p") << QByteArray("pes");
        QTest::newRow("t") << QByteArray("tady");
        QTest::newRow("b") << QByteArray("bába");
    }
    void aTextStartsWithItsFirstSound()
    {
        QFETCH(QByteArray, text);
        CzechVoice voice(Pace::Instant);
        voice.Speak(text.toStdString());
        const std::vector<int16_t> heard = voice.Heard(1);
        QVERIFY(!heard.empty());
        // Within the first millisecond, not after the tens of silent ones espeak-ng starts with.
        const size_t firstMs = voice.dest->SampleRate() / 1000;
        int16_t loudest = 0;
        for (size_t i = 0; i < std::min(firstMs, heard.size()); ++i)
            loudest = std::max<int16_t>(loudest, static_cast<int16_t>(std::abs(heard[i])));
        QVERIFY2(loudest >= 32, qPrintable(QString("loudest %1").arg(loudest)));
    }

    void audioResetDropsQueueAndSoundAtOnce()
    {
        CzechVoice voice;
        voice.Speak(kLongText);
        voice.Speak(kLongText);
        voice.Speak(kLongText);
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

    void audioResetKeepsTheSettingsInjectedBeforeIt()
    {
        const std::string text = "jedna dva tři čtyři";
        CzechVoice voice;
        const uint32_t fastest = RangeOf(voice.attributes.Get(), &ITTSAttributesA::SpeedGet, &ITTSAttributesA::SpeedSet).second;
        const std::vector<int16_t> fast = SpokenAlone(text, SpeedTag(fastest));
        voice.Speak(kLongText);
        QVERIFY(WaitFor([&] { return voice.dest->FrameCount() > 0; }, 5000));

        // The tag is not yet reached by any text when the queue is dropped.
        voice.Inject(SpeedTag(fastest));
        QVERIFY(com::Succeeded(voice.central->AudioReset()));
        uint32_t speed = 0;
        voice.attributes->SpeedGet(&speed);
        QCOMPARE(speed, fastest);

        const size_t kept = voice.dest->FrameCount();
        voice.Speak(text);
        const std::vector<int16_t> heard = voice.Heard(1);
        QVERIFY(SoundsAlike(heard, kept, heard.size(), fast, 0, fast.size()));
    }

    void attributeSetsApplyToTextsQueuedAfterThem()
    {
        const std::string text = "jedna dva tři čtyři";
        const std::vector<int16_t> normal = SpokenAlone(text);
        CzechVoice voice;
        voice.Speak("pět šest sedm osm devět deset jedenáct dvanáct");
        voice.Speak(text);
        // The voice choice's measuring passes through the lowest value; texts already queued
        // never hear it. They may be said faster to catch up, never slower.
        voice.attributes->SpeedSet(0);
        voice.Speak(text);
        const std::vector<int16_t> heard = voice.Heard(3);
        const size_t length = SpokenLength(normal, 0, normal.size());
        QVERIFY(SpokenLength(heard, voice.StartOf(1), voice.EndOf(1)) <= length * 102 / 100);
        // The lowest is half the normal speed; said at most 1.5 times faster, still far slower.
        QVERIFY(SpokenLength(heard, voice.StartOf(2), voice.EndOf(2)) > length * 5 / 4);
    }

    void czechInWindows1250AndUtf8SoundAlike()
    {
        const std::vector<int16_t> utf8 = SpokenAlone(kSentenceUtf8);
        const std::vector<int16_t> cp1250 = SpokenAlone(kSentence1250);
        const std::vector<int16_t> decomposed = SpokenAlone(QString::fromStdString(kSentenceUtf8).normalized(QString::NormalizationForm_D).toStdString());
        const std::vector<int16_t> plain = SpokenAlone("Prilis zlutoucky kun upel dabelske ody.");
        QVERIFY(Peak(utf8) > 1000);
        QVERIFY(SoundsAlike(utf8, cp1250));
        QVERIFY(SoundsAlike(utf8, decomposed));
        // The diacritics are spoken: without them the sentence sounds different.
        QVERIFY(!SoundsAlike(utf8, plain));
    }

    void tagsAndMarkupInTextChangeNothing()
    {
        const std::vector<int16_t> reference = SpokenAlone("tři");
        CzechVoice voice;
        voice.Speak("jedna \\Vol=0\\ \\Spd=450\\ \\Pit=0\\ <speak><prosody volume=\"silent\">dva</prosody></speak> čtyři pět");
        voice.SpeakInTurn("tři");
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
        QCOMPARE(speed, uint32_t{8});
        QCOMPARE(pitch, uint16_t{4});
        QCOMPARE(volume, 0xFFFFFFFFu);
    }

    void controlBytesAreNotCommands_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("asSpaces");
        // espeak-ng's embedded commands begin with byte 1: "80S" would set the speed, a bare "B"
        // reads uninitialised memory, and these Windows-1250 bytes crash it.
        QTest::newRow("speed command") << QByteArray("\x01" "80S jedna dva tři") << QByteArray(" 80S jedna dva tři");
        QTest::newRow("command without digits") << QByteArray("jedna \x01" "B dva") << QByteArray("jedna  B dva");
        QTest::newRow("Windows-1250 bytes that crash espeak-ng")
            << QByteArray("\x09\x89\x01\x42\x9E\x9E\x9E\x3D") << QByteArray(" \x89 \x42\x9E\x9E\x9E\x3D");
    }

    void controlBytesAreNotCommands()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, asSpaces);
        CzechVoice voice(Pace::Instant);
        // espeak-ng speaks a text a little differently after texts of other languages; the
        // second of two alike texts is spoken as the one after it.
        voice.SpeakInTurn(asSpaces.toStdString());
        voice.SpeakInTurn(asSpaces.toStdString());
        voice.SpeakInTurn(text.toStdString());
        voice.SpeakInTurn("jedna");
        const std::vector<int16_t> heard = voice.Heard(4);
        QVERIFY(SoundsAlike(heard, voice.StartOf(2), voice.EndOf(2), heard, voice.StartOf(1), voice.EndOf(1)));
        const std::vector<int16_t> one = SpokenAlone("jedna");
        QVERIFY(SoundsAlike(heard, voice.StartOf(3), voice.EndOf(3), one, 0, one.size()));
    }

    void textsThatTripEspeakAreSpokenAndTheVoiceGoesOn_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("modifier letter and Greek") << QByteArray("\xCA\xB9\xCE\x9E");
        QTest::newRow("an Armenian letter") << QByteArray("\xD5\xA2");
        QTest::newRow("Greek and Coptic") << QByteArray("\xCE\x9E\xCF\xA2");
        QTest::newRow("Greek, a question mark, Latin") << QByteArray("\xCE\x9E?a");
        QTest::newRow("two full stops at the end") << QByteArray("Počkej..");
    }

    void textsThatTripEspeakAreSpokenAndTheVoiceGoesOn()
    {
        QFETCH(QByteArray, text);
        CzechVoice voice(Pace::Instant);
        voice.Speak(text.toStdString());
        voice.Speak("jedna");
        const std::vector<int16_t> heard = voice.Heard(2);
        const std::vector<int16_t> one = SpokenAlone("jedna");
        QVERIFY(SoundsAlike(heard, voice.StartOf(1), voice.EndOf(1), one, 0, one.size()));
    }

    void aDeadVoiceProcessCostsOnlyItsText()
    {
        const std::vector<int16_t> one = SpokenAlone("jedna");
        CzechVoice voice;
        voice.Speak(kLongText);
        QVERIFY(WaitFor([&] { return voice.dest->FrameCount() > 0; }, 5000));
        std::vector<pid_t> processes = VoiceProcesses();
        QCOMPARE(processes.size(), size_t{1});
        kill(processes[0], SIGKILL);
        voice.SpeakInTurn("jedna");
        std::vector<int16_t> heard = voice.Heard(2);
        QVERIFY(SoundsAlike(heard, voice.StartOf(1), voice.EndOf(1), one, 0, one.size()));
        // The text it was speaking is cut short, not spoken again.
        QVERIFY(SpokenLength(heard, 0, voice.EndOf(0)) < SpokenAlone(kLongText).size() / 2);

        // One that dies between texts is replaced for the next text as well.
        processes = VoiceProcesses();
        QCOMPARE(processes.size(), size_t{1});
        kill(processes[0], SIGKILL);
        QVERIFY(WaitFor([&] { return VoiceProcesses().empty(); }, 5000));
        voice.SpeakInTurn("jedna");
        heard = voice.Heard(3);
        QVERIFY(SoundsAlike(heard, voice.StartOf(2), voice.EndOf(2), one, 0, one.size()));
    }

    // A process that stops answering mid-text, as one stuck inside espeak-ng: the next line is
    // spoken by a new process within seconds, also when a discard came in between.
    void aHungVoiceProcessCostsOnlyItsText_data()
    {
        QTest::addColumn<bool>("discard");
        QTest::newRow("the next line queued") << false;
        QTest::newRow("a discard, then the next line") << true;
    }

    void aHungVoiceProcessCostsOnlyItsText()
    {
        QFETCH(bool, discard);
        const std::vector<int16_t> one = SpokenAlone("jedna");
        CzechVoice voice;
        voice.Speak(kLongText);
        QVERIFY(WaitFor([&] { return voice.dest->FrameCount() > 0; }, 5000));
        const std::vector<pid_t> processes = VoiceProcesses();
        QCOMPARE(processes.size(), size_t{1});
        kill(processes[0], SIGSTOP);
        size_t kept = 0;
        if (discard) {
            QVERIFY(com::Succeeded(voice.central->AudioReset()));
            kept = voice.dest->FrameCount();
        }
        voice.Speak("jedna");
        // Several times what noticing the hang and starting a new process take; far less than
        // what a line waited before. Without a discard the cut text ends first.
        const size_t ended = discard ? 1 : 2;
        QVERIFY(voice.dest->WaitForTexts(ended, 6000));
        const std::vector<int16_t> heard = voice.dest->LeftSamples();
        const size_t from = discard ? kept : voice.EndOf(0);
        // Behind the cut text, the line is said faster to catch up, at most by the limit.
        const double length = double(SpokenLength(heard, from, voice.EndOf(ended - 1)));
        const double alone = double(SpokenLength(one, 0, one.size()));
        QVERIFY2(length >= 0.9 / sapi::CatchUp::kLimit * alone && length <= 1.02 * alone,
                 qPrintable(QString("%1 samples, alone %2").arg(length).arg(alone)));
        QVERIFY(WaitFor([&] { return !Exists(processes[0]); }, 5000));
    }

    void theVoiceProcessInheritsNoDescriptorOfTheProgram()
    {
        // A descriptor without close-on-exec, as libraries of the program leave them.
        int leaked[2];
        QVERIFY(pipe(leaked) == 0);
        for (pid_t pid : VoiceProcesses())
            kill(pid, SIGKILL);
        QVERIFY(WaitFor([] { return VoiceProcesses().empty(); }, 5000));
        CzechVoice voice(Pace::Instant);
        voice.Speak("jedna");
        const bool heard = !voice.Heard(1).empty();
        const std::vector<pid_t> processes = VoiceProcesses();
        QStringList descriptors;
        if (processes.size() == 1)
            descriptors = QDir(QString("/proc/%1/fd").arg(processes[0])).entryList(QDir::Files | QDir::System, QDir::Name);
        close(leaked[0]);
        close(leaked[1]);
        QVERIFY(heard);
        QCOMPARE(processes.size(), size_t{1});
        // Standard input, output and error, and its socket.
        QCOMPARE(descriptors, (QStringList{"0", "1", "2", "3"}));
    }

    void aVoiceProcessThatDiesIdleIsReapedAlone()
    {
        CzechVoice voice(Pace::Instant);
        voice.Speak("jedna");
        QVERIFY(!voice.Heard(1).empty());
        const std::vector<pid_t> processes = VoiceProcesses();
        QCOMPARE(processes.size(), size_t{1});
        // Another child of the program that has ended, as a player started from it may: only
        // its parent's own wait may collect it.
        pid_t other = -1;
        char* argv[] = {const_cast<char*>("true"), nullptr};
        QCOMPARE(posix_spawnp(&other, "true", nullptr, nullptr, argv, environ), 0);
        QVERIFY(WaitFor([&] { return IsZombie(other); }, 5000));

        kill(processes[0], SIGKILL);
        QVERIFY(WaitFor([&] { return !Exists(processes[0]); }, 5000));
        QCOMPARE(waitpid(other, nullptr, 0), other);
    }

    // What the engine learns the voice's pace from: only a text spoken to its end.
    void synthesisTellsWhetherTheTextWasSpokenWhole_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addColumn<bool>("whole");
        QTest::newRow("spoken to its end") << 0 << true;
        QTest::newRow("its process killed") << int(SIGKILL) << false;
        QTest::newRow("its process hung") << int(SIGSTOP) << false;
    }

    void synthesisTellsWhetherTheTextWasSpokenWhole()
    {
        QFETCH(int, signal);
        QFETCH(bool, whole);
        sapi::VoiceProcess& process = sapi::VoiceProcess::Instance();
        QVERIFY(com::Succeeded(process.Start()));
        std::promise<bool> spoken;
        process.Post([&] {
            bool signalled = false;
            spoken.set_value(process.Synthesize("zlw/cs", {175, 50}, kLongText,
                                                [&](const int16_t*, int) {
                                                    if (signal != 0 && !signalled)
                                                        for (pid_t pid : VoiceProcesses())
                                                            kill(pid, signal);
                                                    signalled = true;
                                                    return true;
                                                },
                                                [] { return true; }));
        });
        std::future<bool> result = spoken.get_future();
        QCOMPARE(result.wait_for(std::chrono::seconds(20)), std::future_status::ready);
        QCOMPARE(result.get(), whole);
    }

    void attributeRangesMeasuredAsTheVoiceChoiceDoes()
    {
        CzechVoice voice;
        ITTSAttributesA* a = voice.attributes.Get();
        // The current value is taken and probed first; it is back after the measuring.
        uint32_t speed = 0, volume = 0;
        uint16_t pitch = 0;
        QCOMPARE(a->SpeedGet(&speed), com::S_OK);
        QCOMPARE(a->SpeedSet(speed), com::S_OK);
        QCOMPARE(a->PitchGet(&pitch), com::S_OK);
        QCOMPARE(a->PitchSet(pitch), com::S_OK);
        QCOMPARE(a->VolumeGet(&volume), com::S_OK);
        QCOMPARE(a->VolumeSet(volume), com::S_OK);
        // Speed levels 0 to 16 and pitch levels 0 to 9, each step heard (see below); each
        // channel's volume from 0xF000 to 0xFFFF.
        QCOMPARE(RangeOf(a, &ITTSAttributesA::SpeedGet, &ITTSAttributesA::SpeedSet), std::make_pair(0u, 16u));
        QCOMPARE(RangeOf(a, &ITTSAttributesA::PitchGet, &ITTSAttributesA::PitchSet), std::make_pair(uint16_t{0}, uint16_t{9}));
        QCOMPARE(RangeOf(a, &ITTSAttributesA::VolumeGet, &ITTSAttributesA::VolumeSet), std::make_pair(0xF000F000u, 0xFFFFFFFFu));
        uint32_t after = 0;
        a->SpeedGet(&after);
        QCOMPARE(after, speed);
        QCOMPARE(speed, uint32_t{8});
        QCOMPARE(pitch, uint16_t{4});
        QCOMPARE(volume, 0xFFFFFFFFu);
    }

    // Each step of a slider, from its lowest to its highest position, changes the voice as a
    // listener hears it, and the ends stay usable. The sliders take what the measuring gives.
    void everySpeedStepIsHeard()
    {
        const std::string text = "jedna dva tři čtyři pět šest sedm osm devět deset";
        CzechVoice voice(Pace::Instant);
        const auto [low, high] = RangeOf(voice.attributes.Get(), &ITTSAttributesA::SpeedGet, &ITTSAttributesA::SpeedSet);
        for (uint32_t speed = low; speed <= high; ++speed) {
            voice.Inject(SpeedTag(speed));
            voice.SpeakInTurn(text);
        }
        const std::vector<int16_t> heard = voice.Heard(high - low + 1);
        std::vector<double> lengths;
        for (size_t i = 0; i <= high - low; ++i)
            lengths.push_back(double(SpokenLength(heard, voice.StartOf(i), voice.EndOf(i))));
        for (size_t i = 1; i < lengths.size(); ++i)
            QVERIFY2(lengths[i] < 0.97 * lengths[i - 1], qPrintable(QString("speed %1: %2 after %3").arg(low + i).arg(lengths[i]).arg(lengths[i - 1])));
        // The fastest is at most twice the normal speed, which listeners still follow.
        const std::vector<int16_t> normal = SpokenAlone(text);
        QVERIFY2(lengths.back() >= 0.48 * SpokenLength(normal, 0, normal.size()), qPrintable(QString::number(lengths.back())));
    }

    void everyPitchStepIsHeard()
    {
        // Long enough for the pitch to show through the sentence's own melody.
        const std::string text = kSentenceUtf8;
        CzechVoice voice(Pace::Instant);
        const auto [low, high] = RangeOf(voice.attributes.Get(), &ITTSAttributesA::PitchGet, &ITTSAttributesA::PitchSet);
        for (uint32_t pitch = low; pitch <= high; ++pitch) {
            voice.Inject("\\Pit=" + std::to_string(pitch) + "\\");
            voice.Speak(text);
        }
        const std::vector<int16_t> heard = voice.Heard(high - low + 1);
        double previous = 0;
        for (size_t i = 0; i <= size_t(high - low); ++i) {
            const double hz = PitchHz(heard, voice.StartOf(i), voice.EndOf(i), voice.dest->SampleRate());
            // Half a semitone is about 3 %.
            QVERIFY2(hz > 1.03 * previous, qPrintable(QString("pitch %1: %2 Hz after %3 Hz").arg(low + i).arg(hz).arg(previous)));
            previous = hz;
        }
    }

    void everyVolumeStepIsHeard()
    {
        const std::string text = "jedna dva tři";
        CzechVoice voice(Pace::Instant);
        const auto [low, high] = RangeOf(voice.attributes.Get(), &ITTSAttributesA::VolumeGet, &ITTSAttributesA::VolumeSet);
        // The slider's positions: bits 8 to 15; a position goes to the voice times 256.
        const uint32_t lowest = (low >> 8) & 255, highest = (high >> 8) & 255;
        for (uint32_t position = lowest; position <= highest; ++position) {
            voice.Inject("\\Vol=" + std::to_string(position * 256) + "\\");
            voice.Speak(text);
        }
        const std::vector<int16_t> heard = voice.Heard(highest - lowest + 1);
        std::vector<double> loudness;
        for (size_t i = 0; i <= highest - lowest; ++i)
            loudness.push_back(LoudnessDb(heard, voice.StartOf(i), voice.EndOf(i)));
        for (size_t i = 1; i < loudness.size(); ++i)
            QVERIFY2(loudness[i] > loudness[i - 1] + 1, qPrintable(QString("volume %1: %2 dB after %3 dB").arg(lowest + i).arg(loudness[i]).arg(loudness[i - 1])));
        // The quietest is still clearly heard: at most 30 dB below the loudest.
        QVERIFY2(loudness.front() > loudness.back() - 31, qPrintable(QString("%1 %2").arg(loudness.front()).arg(loudness.back())));
    }

    void volumeIsLeftAndRightWords()
    {
        CzechVoice voice(Pace::Instant);
        // Left full, right as low as it goes.
        voice.attributes->VolumeSet(0x0000FFFF);
        voice.Speak("jedna");
        QVERIFY(voice.dest->WaitForTexts(1, 20000));
        const double left = LoudnessDb(voice.dest->LeftSamples(), 0, voice.EndOf(0));
        const double right = LoudnessDb(voice.dest->RightSamples(), 0, voice.EndOf(0));
        QVERIFY2(std::abs(left - right - 30) < 0.5, qPrintable(QString("%1 %2").arg(left).arg(right)));

        // A 16-bit level in a tag sets both channels, eight 2 dB steps down here.
        voice.dest->Clear();
        voice.Inject("\\Vol=" + std::to_string(0xF700) + "\\");
        voice.Speak("jedna");
        QVERIFY(voice.dest->WaitForTexts(1, 20000));
        QCOMPARE(voice.dest->LeftSamples(), voice.dest->RightSamples());
        const double down = LoudnessDb(voice.dest->LeftSamples(), 0, voice.EndOf(0));
        QVERIFY2(std::abs(left - down - 16) < 1, qPrintable(QString("%1 %2").arg(left).arg(down)));
    }
};

KAVENOR_TEST_MAIN(SapiEngineTest)

#include "tst_sapi_engine.moc"
