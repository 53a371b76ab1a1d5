#include "films/pictures/TextRecogniser.h"

#include "films/Languages.h"
#include "films/pictures/OcrCleanup.h"
#include "films/pictures/TrainedData.h"
#include "platform/rtl/SysUtils.h"

#include <tesseract/baseapi.h>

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

std::string TextRecogniser::Recognise(const GreyPicture& picture)
{
    if (picture.Empty())
        return {};
    api_->SetImage(picture.Pixels.data(), picture.Width, picture.Height, 1, picture.Width);
    // The picture carries no resolution; without one Tesseract guesses and says so.
    api_->SetSourceResolution(300);
    const std::unique_ptr<char[]> text(api_->GetUTF8Text());
    const bool readable = text && api_->MeanTextConf() >= kLeastConfidence;
    api_->Clear();
    return readable ? CleanedOcrText(text.get()) : std::string();
}

std::unique_ptr<TextRecogniser> RecogniserForTrack(const std::string& trackTag)
{
    const std::string folder = TrainedDataFolder();
    const std::string name =
        ClosestTrainedData(trackTag, InstalledTrainedData(folder), DesktopPrimaryLanguage());
    if (name.empty())
        throw rtl::Exception(kNoTrainedData);
    return std::make_unique<TextRecogniser>(folder, name);
}

} // namespace films::pictures
