/*
 * Asks the sound server about its playback streams by running pactl and reading its JSON, and sets
 * a stream's level the same way. Each query is a fresh snapshot, so an index or level can be out
 * of date once it is returned. A failed query and a server with no streams both give an empty
 * list.
 */
#include "support/services/SinkInputs.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <algorithm>
#include <cmath>

namespace testsupport {

double SinkInput::Db() const
{
    const uint32_t loudest = volume.empty() ? 0 : *std::max_element(volume.begin(), volume.end());
    // The server's volume scale is cubic in amplitude.
    const double linear = std::pow(double(loudest) / 65536.0, 3.0);
    // Half of full scale, 32768, is 0.125 in amplitude and about -18.1 dB. Zero has no logarithm,
    // so -200 stands for silence and for a stream without channels.
    return linear > 0 ? 20.0 * std::log10(linear) : -200.0;
}

std::vector<SinkInput> SinkInputs()
{
    QProcess pactl;
    pactl.start(QStringLiteral("pactl"), {QStringLiteral("-f"), QStringLiteral("json"), QStringLiteral("list"),
                                          QStringLiteral("sink-inputs")});
    if (!pactl.waitForFinished(5000) || pactl.exitCode() != 0)
        return {};
    std::vector<SinkInput> inputs;
    for (const QJsonValue& entry : QJsonDocument::fromJson(pactl.readAllStandardOutput()).array()) {
        const QJsonObject object = entry.toObject();
        SinkInput input;
        input.index = uint32_t(object.value(QStringLiteral("index")).toInteger());
        // The process id comes as text among the properties; a stream without one gets 0.
        input.process = object.value(QStringLiteral("properties")).toObject()
                            .value(QStringLiteral("application.process.id")).toString().toLongLong();
        const QJsonObject volume = object.value(QStringLiteral("volume")).toObject();
        // The keys come sorted by name, so the levels do not keep the server's channel order.
        for (const QString& channel : volume.keys())
            input.volume.push_back(uint32_t(volume.value(channel).toObject().value(QStringLiteral("value")).toInteger()));
        inputs.push_back(input);
    }
    return inputs;
}

std::optional<SinkInput> SinkInputOf(qint64 process)
{
    for (const SinkInput& input : SinkInputs())
        if (input.process == process)
            return input;
    return std::nullopt;
}

bool SetSinkInputVolume(uint32_t index, int percent)
{
    QProcess pactl;
    pactl.start(QStringLiteral("pactl"), {QStringLiteral("set-sink-input-volume"), QString::number(index),
                                          QString::number(percent) + QLatin1Char('%')});
    // Bounded, as every wait of the tests: a server that does not answer fails the step.
    return pactl.waitForFinished(20000) && pactl.exitStatus() == QProcess::NormalExit && pactl.exitCode() == 0;
}

} // namespace testsupport
