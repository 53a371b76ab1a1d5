#!/usr/bin/env bash
# The plain way a Linux user would script what Kavenor does, to compare with it: ask the player
# for its position every 100 ms and run espeak-ng for each line that has fallen due.
#   scripted_reader.sh MPRIS_BUS_NAME SUBTITLES
set -u
player=$1
subtitles=$2
position_ms() {
  dbus-send --session --print-reply=literal --dest="$player" /org/mpris/MediaPlayer2 \
    org.freedesktop.DBus.Properties.Get string:org.mpris.MediaPlayer2.Player string:Position |
    awk '{ print int($NF / 1000) }'
}
while IFS= read -r line || [ -n "$line" ]; do
  line=${line%$'\r'}
  due=$(((10#${line:0:2} * 3600 + 10#${line:3:2} * 60 + 10#${line:6:2}) * 1000))
  until [ "$(position_ms)" -ge "$due" ] 2>/dev/null; do
    sleep 0.1
  done
  espeak-ng -v cs "${line:9}" &
done <"$subtitles"
wait
