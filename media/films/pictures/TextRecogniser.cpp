#include "media/films/pictures/TextRecogniser.h"

#include "common/Languages.h"
#include "media/films/pictures/OcrCleanup.h"
#include "media/films/pictures/TrainedData.h"
#include "platform/rtl/SysUtils.h"

#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>

namespace films::pictures {

namespace {

const char kNoTrainedData[] =
    "Titulky ve filmu jsou obrázky a k jejich přečtení chybí data pro rozpoznávání textu "
    "(nainstalujte balíček tesseract-ocr-ces)";

// Below this mean confidence (0-100) the picture held no text: marks and shadows read as words
// come out under 60, subtitle lines over 85.
constexpr int kLeastConfidence = 60;

} // namespace

TextRecogniser::TextRecogniser(const std::string& folder, const std::string& trainedData)
    : api_(std::make_unique<tesseract::TessBaseAPI>()), language_(trainedData)
{
    // Tesseract writes its warnings to the terminal unless told where else.
    api_->SetVariable("debug_file", "/dev/null");
    if (trainedData.empty() || api_->Init(folder.c_str(), trainedData.c_str(), tesseract::OEM_LSTM_ONLY) != 0)
        throw rtl::Exception(kNoTrainedData);
    // A subtitle is one block of one or two lines; finding columns and pictures in it only costs.
    api_->SetPageSegMode(tesseract::PSM_SINGLE_BLOCK);
}

TextRecogniser::~TextRecogniser()
{
    api_->End();
}

std::string TextRecogniser::Recognise(const GreyPicture& picture, const std::atomic<bool>& stop)
{
    if (picture.Empty() || stop)
        return {};
    api_->SetImage(picture.Pixels.data(), picture.Width, picture.Height, 1, picture.Width);
    // The picture carries no resolution; without one Tesseract guesses and says so.
    api_->SetSourceResolution(300);
    // Tesseract asks before each word it reads whether to go on; a noisy picture has thousands.
    tesseract::ETEXT_DESC monitor;
    monitor.cancel = [](void* stop, int) { return static_cast<const std::atomic<bool>*>(stop)->load(); };
    monitor.cancel_this = const_cast<std::atomic<bool>*>(&stop);
    // After a recognition given up, the text would still give the words left unread, each with a
    // high confidence: none of it is taken.
    const bool read = api_->Recognize(&monitor) == 0;
    const std::unique_ptr<char[]> text(read ? api_->GetUTF8Text() : nullptr);
    const bool readable = text && api_->MeanTextConf() >= kLeastConfidence;
    api_->Clear();
    return readable ? CleanedOcrText(text.get()) : std::string();
}

std::unique_ptr<TextRecogniser> RecogniserForTrack(const std::string& trackTag)
{
    const std::string folder = TrainedDataFolder();
    const std::string name =
        ClosestTrainedData(trackTag, InstalledTrainedData(folder), languages::DesktopPrimaryLanguage());
    if (name.empty())
        throw rtl::Exception(kNoTrainedData);
    return std::make_unique<TextRecogniser>(folder, name);
}

} // namespace films::pictures
