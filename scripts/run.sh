#!/usr/bin/env bash
# Kavenor's whole job at once, on the sample that ships with it: the Czech subtitles of a short
# scene (sample/ukazka.txt) and a film made from them at the first run, whose picture shows each
# line while it is due, so what is seen and what is heard can be compared.
#
# On a desktop (a display, not root): Kavenor starts in a folder that holds the manual and the
# sample subtitles; when no media player runs, VLC (or mpv) is started first, paused on the
# sample film. Select a voice, open ukazka.txt, press Start.
#
# Anywhere else (no display, or root, where VLC will not run): the same session runs by itself
# on private services (Xvfb, D-Bus, PulseAudio with a null sink, mpv), driven by the keyboard,
# prints when each line was heard and keeps the recording as a WAV file. `scripts/run.sh festival`
# has the lines read there by a Festival Czech voice through a private Speech Dispatcher instead
# of espeak-ng's Czech voice.
set -euo pipefail
voice=${1:-}
cd "$(dirname "$0")/.."
repo=$PWD

desktop=
if { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; } && [ "$(id -u)" -ne 0 ]; then
  desktop=yes
fi

if [ -n "$desktop" ]; then
  bash scripts/install-deps.sh vlc vlc-l10n
else
  bash scripts/install-deps.sh
fi
targets=(kavenor)
[ -n "$desktop" ] || targets+=(kavenor_scenario)
bash scripts/build.sh "${targets[@]}"

# The film: a dark picture with the film's clock in a corner and each line's text from its due
# time to the next line's (the last one for four seconds). No sound track: an encoder's priming
# delay would shift every timestamp.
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
    filters+=("drawtext=fontfile=$font:textfile=$texts/$((i + 1)).txt:fontcolor=white:fontsize=26:x=(w-text_w)/2:y=h-90:enable='gte(t,$from)*lt(t,$to)'")
  done
  filters+=("drawtext=fontfile=$font:text='%{pts\\:hms}':fontcolor=gray:fontsize=18:x=12:y=12")
  local IFS=,
  ffmpeg -v error -y -f lavfi -i "color=c=0x1d2630:s=640x360:r=25:d=$((due[n - 1] + 5))" \
    -vf "${filters[*]}" -c:v mpeg4 -q:v 4 -g 25 "$film"
}

folder=${XDG_CACHE_HOME:-$HOME/.cache}/kavenor/ukazka
mkdir -p "$folder"
subtitles=$repo/sample/ukazka.txt
film=$folder/ukazka.mkv
if [ ! -s "$film" ] || [ "$subtitles" -nt "$film" ]; then
  echo "Making the sample film $film from $subtitles..."
  make_film "$subtitles" "$film" "$folder/texts"
fi
ln -sf "$subtitles" "$folder/ukazka.txt"
[ -f "$repo/kavenor.txt" ] && ln -sf "$repo/kavenor.txt" "$folder/kavenor.txt"

if [ -z "$desktop" ]; then
  echo "No desktop here (no display, or running as root): the session runs by itself on private services."
  exec build/kavenor_scenario "$film" "$folder/ukazka.txt" "$folder" "$folder/nahravka.wav" ${voice:+"$voice"}
fi

# A film player on the session bus; browsers publish MPRIS too, but Kavenor prefers any film
# player to them, so one is started beside a browser as well.
film_player_running() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.ListNames 2>/dev/null | grep -o '"org\.mpris\.MediaPlayer2\.[^"]*"' |
    grep -qviE 'firefox|chromium|chrome|brave|opera|vivaldi|edge|epiphany'
}
if film_player_running; then
  echo "A media player is already running: Kavenor follows it, so open $film in it."
else
  echo "Starting a media player, paused on $film..."
  if command -v vlc >/dev/null; then
    setsid vlc --no-qt-privacy-ask --start-paused "$film" >/dev/null 2>&1 &
  else
    setsid mpv --pause --keep-open=yes "$film" >/dev/null 2>&1 &
  fi
  for _ in $(seq 100); do
    film_player_running && break
    sleep 0.2
  done
fi
cat <<EOF
Kavenor starts in $folder,
beside the manual (kavenor.txt) and the sample subtitles (ukazka.txt):
  1. The voice list has the focus: pick a voice (type "czech" for the Czech one) and press Enter.
  2. "Otevřít titulky": open ukazka.txt.
  3. "Start": the film plays, and each line is spoken as its text shows in the picture.
     Either Ctrl key silences the voice.
EOF
cd "$folder"
exec "$repo/build/kavenor"
