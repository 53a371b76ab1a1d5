// A rendering's own synthesis process: espeak-ng's lines made one after another, never heard.
#include "platform/rtl/CodePage.h"
#include "platform/sapi/SpeakableText.h"
#include "platform/sapi/VoiceEngine.h"
#include "platform/sapi/espeak/TtsEngine.h"
#include "platform/sapi/espeak/VoiceProcess.h"

#include <exception>
#include <utility>

namespace sapi {

namespace {

class EspeakLineSynthesis final : public LineSynthesis {
public:
    EspeakLineSynthesis(std::string voiceIdentifier, std::string language)
        : voice_(std::move(voiceIdentifier)), language_(std::move(language))
    {
    }

    com::HRESULT Start() { return process_.Start(); }

    uint32_t SampleRate() const override { return process_.SampleRate(); }

    void Make(const std::string& text, const Settings& settings, int wordsPerMinute, SampleHandler onSamples,
              std::function<bool()> wanted, std::function<void(bool whole)> ended) override
    {
        const EspeakSettings espeak{wordsPerMinute, ForEspeak(settings).pitch};
        process_.Post([this, text, espeak, onSamples = std::move(onSamples), wanted = std::move(wanted),
                       ended = std::move(ended)] {
            bool begun = false;
            const VoiceProcess::SampleHandler handler = [&](const int16_t* mono, int count) {
                count = SkipLeadingSilence(mono, count, begun);
                return onSamples(mono, count) && wanted();
            };
            bool whole = true;
            try {
                // A long text goes a piece at a time, as the live voice says it.
                const std::string utf8 = rtl::AnsiToUtf8(text);
                for (size_t at = 0; at < utf8.size() && wanted();) {
                    const size_t end = PieceEnd(utf8, at);
                    const std::string speakable = SpeakableText(utf8.substr(at, end - at), language_);
                    whole = process_.Synthesize(voice_, espeak, speakable, handler, wanted) && whole;
                    at = end;
                }
            } catch (const std::exception&) {
                // Costs this text, as a synthesis that fails does; the rendering goes on.
                whole = false;
            }
            ended(whole);
        });
    }

    void Interrupt() override { process_.Interrupt(); }

private:
    const std::string voice_;
    const std::string language_;
    // Last, so that it ends the jobs still queued while the voice they name is there.
    VoiceProcess process_;
};

} // namespace

std::unique_ptr<LineSynthesis> StartLineSynthesis(const std::string& voiceIdentifier, const std::string& language)
{
    auto synthesis = std::make_unique<EspeakLineSynthesis>(voiceIdentifier, language);
    if (com::Failed(synthesis->Start()))
        return nullptr;
    return synthesis;
}

} // namespace sapi
