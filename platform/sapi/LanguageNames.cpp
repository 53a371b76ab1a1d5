#include "platform/sapi/LanguageNames.h"

#include <QString>

#include <libintl.h>

namespace sapi {

std::string LanguageName(const std::string& english)
{
    if (english.empty())
        return english;
    // The translations give a name as it reads within a sentence ("čeština"); an entry of the
    // voice list begins with a capital.
    QString name = QString::fromUtf8(dgettext("iso_639-3", english.c_str()));
    name[0] = name[0].toUpper();
    return name.toStdString();
}

std::string TerritoryName(const std::string& english)
{
    return english.empty() ? english : dgettext("iso_3166-1", english.c_str());
}

std::string EspeakVoiceName(const std::string& name)
{
    const size_t variant = name.find(" (");
    return LanguageName(name.substr(0, variant)) + (variant == std::string::npos ? "" : name.substr(variant));
}

} // namespace sapi
