#include "platform/win32/MprisWindow.h"

#include "platform/win32/PositionClock.h"
#include "platform/win32/Windows.h"
#include "player/bsp.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QEventLoop>
#include <QStringList>
#include <QUrl>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace win32 {

namespace {

const QString MprisPrefix = QStringLiteral("org.mpris.MediaPlayer2.");
const QString BusService = QStringLiteral("org.freedesktop.DBus");
const QString MprisPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString MprisRoot = QStringLiteral("org.mpris.MediaPlayer2");
const QString MprisPlayer = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString PropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

// Film players, the preferred first. VLC leads: it is the player the program starts.
constexpr const char* FilmPlayers[] = {
    "vlc", "mpv", "io.github.celluloid_player.Celluloid", "smplayer",
    "totem", // GNOME Videos
    "haruna", "dragonplayer", "parole", "kodi"};

// Players that are seldom the film: web browsers, open on most desktops, and players of music
// only. Their names sort before "vlc", so without a rank a browser would win.
constexpr const char* SeldomTheFilm[] = {
    "chromium", "chrome", "brave", "vivaldi", "opera", "msedge", "firefox", "librewolf",
    "waterfox", "plasma-browser-integration",
    "spotify", "rhythmbox", "clementine", "strawberry", "amarok", "elisa", "audacious",
    "lollypop", "quodlibet", "deadbeef", "cmus", "mpd", "ncspot"};

// A player's rank in the choice, lower first: each film player its own, then any player not
// listed here, then those seldom the film. `id` is the bus name after the MPRIS prefix; a
// player's second instance adds a dot and a suffix of its own ("vlc.instance4242").
int Rank(QStringView id)
{
    const auto is = [id](const char* player) {
        const QLatin1String name(player);
        return id.startsWith(name) && (id.size() == name.size() || id.at(name.size()) == u'.');
    };
    const auto film = std::find_if(std::begin(FilmPlayers), std::end(FilmPlayers), is);
    if (film != std::end(FilmPlayers))
        return static_cast<int>(film - std::begin(FilmPlayers));
    const bool seldom = std::any_of(std::begin(SeldomTheFilm), std::end(SeldomTheFilm), is);
    return static_cast<int>(std::size(FilmPlayers)) + (seldom ? 1 : 0);
}

// The bus itself answers at once; a player is given this long to take a Raise, and between two
// looks of whether a silent player answers again.
constexpr std::chrono::milliseconds ReplyBound{200};

// One call to the bus itself, answered within the bound; any other outcome is an error reply.
QDBusMessage CallBounded(const QString& service, const QString& path, const QString& interface,
                         const QString& method, const QVariantList& arguments = {})
{
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, method);
    call.setArguments(arguments);
    return QDBusConnection::sessionBus().call(call, QDBus::Block, static_cast<int>(ReplyBound.count()));
}

// The bus's own answer as a value of type T, or nothing.
template <typename T>
std::optional<T> AskBus(const QString& method, const QVariantList& arguments = {})
{
    const QDBusMessage reply = CallBounded(BusService, QStringLiteral("/org/freedesktop/DBus"),
                                           BusService, method, arguments);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    return qvariant_cast<T>(reply.arguments().first());
}

// Bus errors that mean the player's connection has left the bus. The bus never hands a
// connection's name to another, so such a player has gone for good.
bool PlayerLeft(const QString& error)
{
    return error == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
           error == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner") ||
           error == QLatin1String("org.freedesktop.DBus.Error.Disconnected");
}

// The player took longer than the bound to answer.
bool NoAnswer(const QString& error)
{
    return error == QLatin1String("org.freedesktop.DBus.Error.NoReply") ||
           error == QLatin1String("org.freedesktop.DBus.Error.Timeout");
}

PlayedFilm& LastFilm()
{
    static PlayedFilm film;
    return film;
}

// The news a player sends of itself on the bus: its properties as they change, and its seeks.
class PlayerNews : public QObject {
    Q_OBJECT

public:
    PlayerNews(const QString& connection, WindowNews news) : news_(std::move(news))
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        bus.connect(connection, MprisPath, PropertiesInterface, QStringLiteral("PropertiesChanged"), this,
                    SLOT(PropertiesChanged(QString, QVariantMap, QStringList)));
        bus.connect(connection, MprisPath, MprisPlayer, QStringLiteral("Seeked"), this, SLOT(Seeked(qlonglong)));
        // The state it is in now, without holding the caller: it comes as news too.
        QDBusMessage call = QDBusMessage::createMethodCall(connection, MprisPath, PropertiesInterface,
                                                           QStringLiteral("GetAll"));
        call.setArguments({MprisPlayer});
        auto* watcher = new QDBusPendingCallWatcher(
            bus.asyncCall(call, static_cast<int>(ReplyBound.count())), this);
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* done) {
            done->deleteLater();
            const QDBusMessage reply = done->reply();
            if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
                Tell(qdbus_cast<QVariantMap>(reply.arguments().first()));
        });
    }

private slots:
    void PropertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList&)
    {
        if (interface == MprisPlayer)
            Tell(changed);
    }

    void Seeked(qlonglong microseconds)
    {
        if (news_.moved)
            news_.moved(static_cast<int32_t>(std::llround(static_cast<double>(microseconds) / 1000.0)));
    }

private:
    void Tell(const QVariantMap& properties)
    {
        const auto status = properties.find(QStringLiteral("PlaybackStatus"));
        if (status != properties.end() && news_.playing)
            news_.playing(status->toString() == QLatin1String("Playing"));
        const auto rate = properties.find(QStringLiteral("Rate"));
        if (rate != properties.end() && news_.rate)
            news_.rate(rate->toDouble());
    }

    WindowNews news_;
};

class MprisWindow : public Window, public std::enable_shared_from_this<MprisWindow> {
public:
    explicit MprisWindow(QString connection) : connection_(std::move(connection)) {}

    void MarkGone() { gone_ = true; }

    // The local path the player's "xesam:url" names; empty for a stream or no answer.
    std::string FilmPath()
    {
        const auto metadata = Property(QStringLiteral("Metadata"), ReplyBound);
        if (!metadata || !metadata->isValid())
            return {};
        const QVariantMap fields = qdbus_cast<QVariantMap>(*metadata);
        return LocalPathOf(fields.value(QStringLiteral("xesam:url")).toString().toStdString());
    }

    std::optional<double> Volume()
    {
        const auto volume = Property(QStringLiteral("Volume"), ReplyBound);
        bool ok = false;
        const double value = volume ? volume->toDouble(&ok) : 0.0;
        return ok ? std::optional<double>(value) : std::nullopt;
    }

    bool Exists() const override { return !gone_; }

    std::optional<LRESULT> HandleMessage(UINT message, WPARAM command, LPARAM,
                                         std::chrono::milliseconds bound) override
    {
        if (message != bsp::WM_BSP_CMD)
            return 0;
        switch (command) {
        case bsp::BSP_GetMovPos:
            return Position(bound);
        case bsp::BSP_GetStatus:
            return Status(bound);
        case bsp::BSP_Play:
            if (!Call(MprisPlayer, QStringLiteral("Play"), {}, bound))
                return std::nullopt;
            return 0;
        default:
            return 0;
        }
    }

    bool BringToFront() override
    {
        const auto reply = Call(MprisRoot, QStringLiteral("Raise"), {}, ReplyBound);
        return reply && reply->type() == QDBusMessage::ReplyMessage;
    }

    bool Follow(WindowNews news) override
    {
        news_.reset();
        news_ = std::make_unique<PlayerNews>(connection_, std::move(news));
        return true;
    }

    uint32_t ProcessId() override
    {
        // A connection belongs to one process for its whole life.
        if (!processId_)
            processId_ = AskBus<uint32_t>(QStringLiteral("GetConnectionUnixProcessID"), {connection_}).value_or(0);
        return processId_;
    }

private:
    // The player's reply, an error reply included, or nothing when none came within the bound.
    // The wait runs the program's event loop, so the window stays responsive and whatever runs
    // meanwhile may call again: each call waits for its own reply.
    std::optional<QDBusMessage> Call(const QString& interface, const QString& method,
                                     const QVariantList& arguments, std::chrono::milliseconds bound)
    {
        // A player that let one call wait out its bound would make every later call wait as
        // long: until it answers again, it is asked nothing and answers nothing at once.
        if (silent_)
            return std::nullopt;
        QDBusMessage call = QDBusMessage::createMethodCall(connection_, MprisPath, interface, method);
        call.setArguments(arguments);
        QDBusPendingCallWatcher pending(
            QDBusConnection::sessionBus().asyncCall(call, static_cast<int>(bound.count())));
        if (!pending.isFinished()) {
            QEventLoop loop;
            QObject::connect(&pending, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);
            loop.exec();
        }
        if (!pending.isFinished())
            return std::nullopt; // the program is ending and its event loops with it
        const QDBusMessage reply = pending.reply();
        const QString error = reply.errorName();
        if (PlayerLeft(error)) {
            gone_ = true;
        } else if (NoAnswer(error)) {
            if (!silent_) {
                silent_ = true;
                AskWhetherAnswering();
            }
            return std::nullopt;
        }
        return reply;
    }

    // One harmless call in the background at a time, again each time it goes unanswered, until
    // the player answers or leaves the bus.
    void AskWhetherAnswering()
    {
        QDBusMessage call = QDBusMessage::createMethodCall(connection_, MprisPath, PropertiesInterface,
                                                           QStringLiteral("Get"));
        call.setArguments({MprisPlayer, QStringLiteral("PlaybackStatus")});
        // Owned by the application too, so one still waiting when the program ends goes with it.
        auto* watcher = new QDBusPendingCallWatcher(
            QDBusConnection::sessionBus().asyncCall(call, static_cast<int>(ReplyBound.count())),
            QCoreApplication::instance());
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished,
                         [window = weak_from_this()](QDBusPendingCallWatcher* finished) {
                             finished->deleteLater();
                             const auto self = window.lock();
                             if (!self || self->gone_)
                                 return;
                             const QString error = finished->error().name();
                             if (PlayerLeft(error))
                                 self->gone_ = true;
                             else if (finished->isError() && NoAnswer(error))
                                 self->AskWhetherAnswering();
                             else
                                 self->silent_ = false; // any answer, even an error, is an answer
                         });
    }

    // The property's value; an empty value when the player answered with an error or has gone,
    // and nothing when it did not answer.
    std::optional<QVariant> Property(const QString& name, std::chrono::milliseconds bound)
    {
        const auto reply =
            Call(PropertiesInterface, QStringLiteral("Get"), {MprisPlayer, name}, bound);
        if (!reply)
            return std::nullopt;
        if (reply->type() != QDBusMessage::ReplyMessage || reply->arguments().isEmpty())
            return QVariant();
        return qvariant_cast<QDBusVariant>(reply->arguments().first()).variant();
    }

    std::optional<LRESULT> Position(std::chrono::milliseconds bound)
    {
        // The position with the state and rate that following it needs, in one round trip: a
        // tick costs one question, and the moment the reply comes is the moment all three are for.
        const auto reply = Call(PropertiesInterface, QStringLiteral("GetAll"), {MprisPlayer}, bound);
        if (!reply)
            return std::nullopt;
        if (reply->type() != QDBusMessage::ReplyMessage || reply->arguments().isEmpty())
            return 0;
        const QVariantMap properties = qdbus_cast<QVariantMap>(reply->arguments().first());
        bool ok = false;
        const qlonglong microseconds = properties.value(QStringLiteral("Position")).toLongLong(&ok);
        if (!ok)
            return 0;
        const bool playing =
            properties.value(QStringLiteral("PlaybackStatus")).toString() == QLatin1String("Playing");
        const double rate = properties.value(QStringLiteral("Rate")).toDouble();
        // Players report frame times a microsecond short now and then: round, never truncate,
        // or a line due at exactly that frame waits a tick longer.
        const long long reported = std::llround(static_cast<double>(microseconds) / 1000.0);
        const long long milliseconds = clock_.Read(PositionClock::Clock::now(), reported, playing, rate);
        NoteFilm(qdbus_cast<QVariantMap>(properties.value(QStringLiteral("Metadata"))));
        return static_cast<int32_t>(static_cast<uint32_t>(milliseconds));
    }

    void NoteFilm(const QVariantMap& metadata)
    {
        const QVariant trackId = metadata.value(QStringLiteral("mpris:trackid"));
        // The id is an object path by the interface's word; some players send a plain string.
        const QString id = trackId.userType() == qMetaTypeId<QDBusObjectPath>()
                               ? qvariant_cast<QDBusObjectPath>(trackId).path()
                               : trackId.toString();
        LastFilm() = {connection_.toStdString(), id.toStdString(),
                      metadata.value(QStringLiteral("xesam:url")).toString().toStdString()};
    }

    std::optional<LRESULT> Status(std::chrono::milliseconds bound)
    {
        const auto value = Property(QStringLiteral("PlaybackStatus"), bound);
        if (!value)
            return std::nullopt;
        return value->toString() == QLatin1String("Playing") ? bsp::BSP_StatusPlaying : 0;
    }

    QString connection_;
    // Players that move their position only now and then are followed between its changes.
    PositionClock clock_;
    bool gone_ = false;
    uint32_t processId_ = 0;
    // A call waited out its bound and no answer has come since.
    bool silent_ = false;
    std::unique_ptr<PlayerNews> news_;
};

// Windows handed out stay alive here while their player is on the bus: the window registry
// only holds them weakly.
std::map<QString, std::shared_ptr<MprisWindow>>& Windows()
{
    static std::map<QString, std::shared_ptr<MprisWindow>> windows;
    return windows;
}

std::shared_ptr<MprisWindow> FindMprisPlayerWindow()
{
    const auto names = AskBus<QStringList>(QStringLiteral("ListNames"));
    if (!names)
        return nullptr;

    for (auto it = Windows().begin(); it != Windows().end();) {
        if (names->contains(it->first)) {
            ++it;
        } else {
            it->second->MarkGone();
            it = Windows().erase(it);
        }
    }

    std::vector<std::pair<int, QString>> players;
    for (const QString& name : *names)
        if (name.startsWith(MprisPrefix))
            players.emplace_back(Rank(QStringView(name).mid(MprisPrefix.size())), name);
    std::sort(players.begin(), players.end());
    for (const auto& [rank, name] : players) {
        const auto owner = AskBus<QString>(QStringLiteral("GetNameOwner"), {name});
        if (!owner)
            continue; // left the bus since the list was made
        auto& window = Windows()[*owner];
        if (!window)
            window = std::make_shared<MprisWindow>(*owner);
        return window;
    }
    return nullptr;
}

std::shared_ptr<Window> FindMprisPlayer()
{
    return FindMprisPlayerWindow();
}

} // namespace

void RegisterMprisPlayerWindows()
{
    RegisterWindowClass("BSPlayer", FindMprisPlayer);
}

PlayedFilm LastPlayedFilm()
{
    return LastFilm();
}

std::string LocalPathOf(const std::string& url)
{
    const QUrl address(QString::fromStdString(url));
    return address.isLocalFile() ? address.toLocalFile().toStdString() : std::string();
}

std::string PlayingFilmPath()
{
    const std::shared_ptr<MprisWindow> player = FindMprisPlayerWindow();
    return player ? player->FilmPath() : std::string();
}

std::optional<double> PlayerVolume()
{
    const std::shared_ptr<MprisWindow> player = FindMprisPlayerWindow();
    return player ? player->Volume() : std::nullopt;
}

} // namespace win32

#include "MprisWindow.moc"
