#!/usr/bin/env bash
# Kavenor's whole job at once, on the sample that ships with it: the Czech subtitles of a short
# scene (sample/ukazka.txt) and a film made from them at the first run, whose picture shows each
# line while it is due, so what is seen and what is heard can be compared.
#
# On a desktop (a display, not root): Kavenor starts in a folder that holds the manual and the
# sample subtitles; a running VLC or mpv, or else one started for it, waits paused at the start
# of the sample film, loaded anew on each run. Select a voice, open ukazka.txt, press Start.
#
# Anywhere else (no display, or root, where VLC will not run): the same session runs by itself
# on private services (Xvfb, D-Bus, PulseAudio with a null sink, mpv), driven by the keyboard,
# prints when each line was heard and keeps the recording, from the film's 00:00 on, as a WAV
# file named after the voice; the services' own messages go to a log. `scripts/run.sh festival`
# has the lines read there by a Festival Czech voice through a private Speech Dispatcher instead
# of espeak-ng's Czech voice.
set -euo pipefail
voice=${1:-}
case $voice in
  "" | festival) ;;
  *) echo "usage: scripts/run.sh [festival]" >&2; exit 2 ;;
esac
cd "$(dirname "$0")/.."
repo=$PWD
folder=${XDG_CACHE_HOME:-$HOME/.cache}/kavenor/ukazka
mkdir -p "$folder"

desktop=
if { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; } && [ "$(id -u)" -ne 0 ]; then
  desktop=yes
fi

# Another run may be installing, building or making the film at the same time: one at a time
# relinks the program and writes the film, and the other finds them made. The sessions
# themselves run side by side.
mkdir -p build
exec 9>build/.run.lock
flock 9
if [ -n "$desktop" ]; then
  bash scripts/install-deps.sh vlc vlc-l10n
else
  bash scripts/install-deps.sh
fi
targets=(kavenor)
[ -n "$desktop" ] || targets+=(kavenor_scenario)
missing_target=
for target in "${targets[@]}"; do
  [ -x "build/$target" ] || missing_target=yes
done
# The build's progress is worth watching only the first time; later it only brings in changes.
if [ -n "$missing_target" ]; then
  echo "The first start configures and builds Kavenor: a few minutes."
  bash scripts/build.sh "${targets[@]}"
elif ! bash scripts/build.sh "${targets[@]}" >"$folder/build.log" 2>&1; then
  tail -n 20 "$folder/build.log" >&2
  echo "The build failed; all it said is in $folder/build.log" >&2
  exit 1
fi

# The film: a dark picture with the film's clock in a corner and each line's text from its due
# time to the next line's (the last one for four seconds). No sound track: an encoder's priming
# delay would shift every timestamp. The texts' files are named relative to their folder, so
# that no path needs escaping in the filter graph (a `,` or `:` in it would end an option).
make_film() {
  local subtitles=$1 film=$2 texts=$3
  local font=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
  local -a due=() filters=()
  local line n=0
  rm -rf "$texts" && mkdir -p "$texts"
  while IFS= read -r line || [ -n "$line" ]; do
    line=${line%$'\r'}
    [[ $line =~ ^([0-9][0-9]).([0-9][0-9]).([0-9][0-9]).(.*)$ ]] || continue
    due+=($((10#${BASH_REMATCH[1]} * 3600 + 10#${BASH_REMATCH[2]} * 60 + 10#${BASH_REMATCH[3]})))
    n=$((n + 1))
    printf '%s' "${BASH_REMATCH[4]}" >"$texts/$n.txt"
  done <"$subtitles"
  local i from to
  for ((i = 0; i < n; i++)); do
    from=${due[i]}
    to=$((i + 1 < n ? due[i + 1] : from + 4))
    filters+=("drawtext=fontfile=$font:textfile=$((i + 1)).txt:fontcolor=white:fontsize=26:x=(w-text_w)/2:y=h-90:enable='gte(t,$from)*lt(t,$to)'")
  done
  filters+=("drawtext=fontfile=$font:text='%{pts\\:hms}':fontcolor=gray:fontsize=18:x=12:y=12")
  local IFS=,
  (cd "$texts" && ffmpeg -v error -y -f lavfi -i "color=c=0x1d2630:s=640x360:r=25:d=$((due[n - 1] + 5))" \
    -vf "${filters[*]}" -c:v mpeg4 -q:v 4 -g 25 "$film")
}

subtitles=$repo/sample/ukazka.txt
film=$folder/ukazka.mkv
if [ ! -s "$film" ] || [ "$subtitles" -nt "$film" ]; then
  echo "Making the sample film $film from $subtitles..."
  make_film "$subtitles" "$film" "$folder/texts"
fi
ln -sf "$subtitles" "$folder/ukazka.txt"
[ -f "$repo/kavenor.txt" ] && ln -sf "$repo/kavenor.txt" "$folder/kavenor.txt"
exec 9>&-

if [ -z "$desktop" ]; then
  echo "No desktop here (no display, or running as root): the session runs by itself on private services."
  # Named after the voice, so that each voice's recording is kept.
  recording=$folder/nahravka-${voice:-espeak-ng}.wav
  services_log=$folder/services.log
  # The private services' own messages go to the log: they are worth reading only when the
  # session fails.
  status=0
  build/kavenor_scenario "$film" "$folder/ukazka.txt" "$folder" "$recording" ${voice:+"$voice"} \
    2>"$services_log" || status=$?
  if [ "$status" -ne 0 ]; then
    echo "What the private services and the player said is in $services_log" >&2
  fi
  exit "$status"
fi

# The media players on the session bus, by their MPRIS names; browsers publish MPRIS too, but
# Kavenor prefers any film player to them, so one is started beside a browser as well.
film_players() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.ListNames 2>/dev/null | grep -o 'org\.mpris\.MediaPlayer2\.[^"]*' |
    grep -viE 'firefox|chromium|chrome|brave|opera|vivaldi|edge|epiphany' || true
}
# VLC first, as Kavenor follows VLC first.
vlc_or_mpv() {
  film_players | grep -m1 -E '\.vlc(\.|$)' || film_players | grep -m1 -E '\.mpv(\.|$)' || true
}
mpris() {
  local player=$1 method=$2
  shift 2
  dbus-send --session --print-reply --reply-timeout=2000 --dest="$player" /org/mpris/MediaPlayer2 \
    "$method" "$@" 2>/dev/null
}
player_call() {
  local player=$1 method=$2
  shift 2
  mpris "$player" "org.mpris.MediaPlayer2.Player.$method" "$@" >/dev/null
}
player_property() {
  mpris "$1" org.freedesktop.DBus.Properties.Get string:org.mpris.MediaPlayer2.Player string:"$2"
}
# Leaves the player paused at the sample film's start, loading the film first unless it is
# there, so that Start plays it from its first line each time. (VLC's --start-paused would
# pause it again whenever VLC starts it, after its end too, and Start would leave it paused.)
pause_on_sample() {
  local player=$1 uri=file://${film// /%20} metadata= trackid
  if ! player_property "$player" Metadata | grep -qF "\"$uri\"" ||
    player_property "$player" PlaybackStatus | grep -q '"Stopped"'; then
    player_call "$player" OpenUri string:"$uri" || return 1
  fi
  for _ in $(seq 100); do
    metadata=$(player_property "$player" Metadata || true)
    if grep -qF "\"$uri\"" <<<"$metadata" && grep -q '"mpris:length"' <<<"$metadata" &&
      player_property "$player" PlaybackStatus | grep -qE '"(Playing|Paused)"'; then
      break
    fi
    sleep 0.1
  done
  trackid=$(grep -A1 '"mpris:trackid"' <<<"$metadata" | grep -o 'object path "[^"]*"' | cut -d'"' -f2)
  [ -n "$trackid" ] || return 1
  # VLC passes over a pause that comes while it is still opening the film: ask until it holds.
  for _ in $(seq 20); do
    player_call "$player" Pause && player_call "$player" SetPosition objpath:"$trackid" int64:0 || return 1
    sleep 0.5
    player_property "$player" PlaybackStatus | grep -q '"Paused"' && return 0
  done
  return 1
}

player=$(vlc_or_mpv)
if [ -z "$player" ] && [ -n "$(film_players)" ]; then
  echo "A media player is already running: Kavenor follows it, so open $film in it."
else
  if [ -z "$player" ]; then
    echo "Starting a media player on $film..."
    if command -v vlc >/dev/null; then
      setsid vlc --no-qt-privacy-ask "$film" >/dev/null 2>&1 &
    else
      setsid mpv --pause --keep-open=yes "$film" >/dev/null 2>&1 &
    fi
    for _ in $(seq 100); do
      player=$(vlc_or_mpv)
      [ -n "$player" ] && break
      sleep 0.2
    done
  fi
  if [ -n "$player" ] && pause_on_sample "$player"; then
    echo "The media player waits at the start of $film."
  else
    echo "The media player did not take $film: open it there and pause it at its start."
  fi
fi
cat <<EOF
Kavenor starts in $folder,
beside the manual (kavenor.txt) and the sample subtitles (ukazka.txt):
  1. The voice list has the focus: pick a voice (type "č" for the Czech one on a Czech desktop) and press Enter.
  2. "Otevřít titulky": open ukazka.txt.
  3. "Start": the film plays, and each line is spoken as its text shows in the picture.
     Either Ctrl key silences the voice.
  4. Once the film has ended: open ukazka.txt again and press "Start" to watch it again.
EOF
cd "$folder"
exec "$repo/build/kavenor"
