#!/usr/bin/env bash
# Installs the Debian package on a fresh Debian 12 root, as a user would with apt, starts the
# program there the way its menu entry does, then removes and purges it and shows what is left.
# Slow (a new root, and everything the package brings along, from the package archive), so not
# part of CI. Needs root (debootstrap, chroot, mounts).
#
#   bash scripts/check-package-install.sh [folder]
#
# The root is made in the folder given (which must not exist yet), else in a temporary one, and
# removed at the end unless a folder was given. It gets Debian 12 from the archive sites this
# machine's apt uses. It prints each step, and fails when apt fails, when the program does not
# show its window, or when anything of the package is left after its removal.
set -euo pipefail
cd "$(dirname "$0")/.."
[ "$(id -u)" -eq 0 ] ||
  { echo "Run this as root: it makes a root with debootstrap and chroot." >&2; exit 1; }
bash scripts/install-deps.sh
deb=$(bash scripts/package.sh | tail -n 1)

if [ $# -gt 0 ]; then
  root=$1
  [ ! -e "$root" ] || { echo "$root exists already: name a new folder." >&2; exit 1; }
  keep=1
else
  root=$(mktemp -d /tmp/kavenor-debian12.XXXXXX)
  rmdir "$root"
  keep=0
fi
mounts=()
cleanup() {
  # Whatever still runs in the root (started there by the program), by its process id.
  for proc in /proc/[0-9]*; do
    [ "$(readlink "$proc/root" 2>/dev/null)" = "$root" ] && kill "${proc#/proc/}" 2>/dev/null
  done
  sleep 1
  for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do umount -l "${mounts[i]}" 2>/dev/null || true; done
  [ "$keep" -eq 1 ] ||
    rm -rf --one-file-system "$root" "$root".{debootstrap.log,before,after,packages-before,packages-after}
}
trap cleanup EXIT
in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 "$@"; }
apt_in_root() { in_root env DEBIAN_FRONTEND=noninteractive apt-get -y -q "$@"; }

# The archive sites of bookworm's main component, as apt has them here.
sites=$(apt-get indextargets --format '$(SITE) $(CODENAME)' 'Created-By: Packages' 'Component: main' |
  grep -E ' bookworm(-updates|-security)?$' | sort -u)
mirror=$(awk '$2 == "bookworm" {print $1; exit}' <<<"$sites")
[ -n "$mirror" ] || { echo "apt here has no bookworm archive to make the root from." >&2; exit 1; }
echo "== debootstrap bookworm from $mirror into $root"
debootstrap --variant=minbase bookworm "$root" "$mirror" >"$root.debootstrap.log" 2>&1 ||
  { tail -n 20 "$root.debootstrap.log" >&2; exit 1; }
rm -f "$root.debootstrap.log"
awk '{print "deb " $1 " " $2 " main"}' <<<"$sites" >"$root/etc/apt/sources.list"
for dir in proc sys dev dev/pts dev/shm; do
  mount --bind "/$dir" "$root/$dir"
  mounts+=("$root/$dir")
done

# What a desktop has anyway and the start needs: an X server (here Xvfb), a session bus and a
# sound server (here PulseAudio with a null sink), each with what it recommends, as a desktop
# has them; xwininfo names the windows shown; man, and AppStream, whose catalogue software centres
# read.
echo "== apt-get upgrade; apt-get install xvfb x11-utils dbus pulseaudio man-db appstream"
in_root apt-get update -q >/dev/null
apt_in_root upgrade >/dev/null
apt_in_root install xvfb xauth x11-utils dbus pulseaudio man-db appstream >/dev/null
in_root useradd --create-home viewer

# The root's packages, and every file of it outside the kernel's folders and apt's own downloads
# and logs.
packages() { in_root dpkg-query -W -f '${Package} ${Version}\n' | LC_ALL=C sort; }
snapshot() {
  (cd "$root" && find . -xdev \( -path ./proc -o -path ./sys -o -path ./dev -o -path ./tmp \
    -o -path ./var/cache/apt -o -path ./var/lib/apt/lists -o -path ./var/log \) -prune -o -print |
    sed 's|^\.||' | LC_ALL=C sort)
}
packages >"$root.packages-before"
snapshot >"$root.before"

cp "$deb" "$root/tmp/"
echo "== apt-get install ./$(basename "$deb")"
apt_in_root install "/tmp/$(basename "$deb")" |
  grep -E '^(Need to get|After this operation|[0-9]+ upgraded|Setting up kavenor)'
in_root dpkg -s kavenor | grep -E '^(Status|Version)'
recommended=$(in_root dpkg-query -W -f '${Recommends}' kavenor | tr ',|' '\n\n' | tr -d ' ')
echo "Of what it recommends, installed: $(for p in $recommended; do
  in_root dpkg-query -W -f '${db:Status-Status} ${Package}\n' "$p" 2>/dev/null | sed -n 's/^installed //p'
done | LC_ALL=C sort -u | tr '\n' ' ')"

component=$(dpkg-deb -c "$deb" | awk '{print $6}' | sed -n 's|^\./usr/share/metainfo/\(.*\)\.metainfo\.xml$|\1|p')
echo "== appstreamcli get $component (after refresh-cache), man kavenor"
in_root appstreamcli refresh-cache --force >/dev/null
in_root appstreamcli get "$component" | grep -E '^(Identifier|Name|Summary|Package|Launchable):' ||
  { echo "The AppStream catalogue has no $component." >&2; exit 1; }
# As a user reads it: man run as root would keep a formatted copy in man-db's cache.
in_root runuser -u viewer -- env MANWIDTH=80 man kavenor 2>/dev/null | sed -n '1,4p'

# Started as the menu entry starts it: its Exec line, in its Path, as an ordinary user (VLC, which
# the program starts when no player runs, will not run as root).
entry=$root/usr/share/applications/kavenor.desktop
exec_line=$(sed -n 's/^Exec=//p' "$entry")
path_line=$(sed -n 's/^Path=//p' "$entry")
screen=$root/tmp/screen
# The root shares the machine's abstract sockets, where X servers listen too: a display number
# that no X server here uses, so that no program outside shows its windows on this one.
display=300
while grep -q "@/tmp/.X11-unix/X$display\$" /proc/net/unix || [ -e "/tmp/.X$display-lock" ]; do
  display=$((display + 1))
done
echo "== as the user viewer, in $path_line: $exec_line (Xvfb :$display, a session bus, PulseAudio)"
mkdir -p "$screen" && chmod 777 "$screen"
in_root runuser -u viewer -- env HOME=/home/viewer XDG_RUNTIME_DIR=/tmp/screen/run sh -c "
  mkdir -m 700 \$XDG_RUNTIME_DIR
  Xvfb :$display -screen 0 1024x768x24 -nolisten tcp -fbdir /tmp/screen >/tmp/screen/xvfb.log 2>&1 &
  xvfb=\$!
  pulseaudio -n --load=module-null-sink --load=module-native-protocol-unix --exit-idle-time=-1 \
    --daemonize=no >/tmp/screen/pulseaudio.log 2>&1 &
  pulse=\$!
  sleep 2
  cd '$path_line' && DISPLAY=:$display LANG=C.UTF-8 timeout 60 dbus-run-session -- sh -c '
    $exec_line >/tmp/screen/kavenor.log 2>&1 &
    program=\$!
    sleep 30
    if kill -0 \$program 2>/dev/null; then echo running >/tmp/screen/state; else echo ended >/tmp/screen/state; fi
    xwininfo -root -tree >/tmp/screen/windows
    cp /tmp/screen/Xvfb_screen0 /tmp/screen/window.xwd
    kill \$program; wait \$program'
  kill \$pulse \$xvfb"
echo "The program after 30 s: $(cat "$screen/state")"
echo "The windows shown then:"; grep -oE '0x[0-9a-f]+ "[^"]+"' "$screen/windows" | sed 's/^/  /' || true
echo "What it wrote to the terminal:"; sed 's/^/  /' "$screen/kavenor.log"
if command -v convert >/dev/null; then
  convert "xwd:$screen/window.xwd" "build/package/installed-start.png"
  echo "The screen then: build/package/installed-start.png"
fi
grep -q '"Kavenor"' "$screen/windows" || { echo "The installed program showed no window Kavenor." >&2; exit 1; }
[ "$(grep -c '"Qt Selection Owner for kavenor"' "$screen/windows")" -eq 1 ] ||
  { echo "More than the one program showed windows there." >&2; exit 1; }
[ "$(cat "$screen/state")" = running ] || { echo "The installed program did not keep running." >&2; exit 1; }
rm -rf "$screen" "$root/tmp/$(basename "$deb")"

echo "== apt-get remove kavenor"
apt_in_root remove kavenor | grep -E '^(Removing|[0-9]+ upgraded)'
left=$(
  dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\.||; s|/$||' | grep kavenor |
    while read -r path; do [ ! -e "$root$path" ] || echo "$path"; done
  cd "$root" && find . -xdev -iname '*kavenor*' -not -path './home/*' -not -path './tmp/*'
)
echo "Left of the package after its removal: ${left:-nothing}"
[ -z "$left" ] || exit 1
echo "== apt-get purge kavenor; apt-get autoremove --purge"
# With no configuration files to keep, the removal has purged the package already.
if in_root dpkg-query -W -f '${db:Status-Status}' kavenor 2>/dev/null | grep -q config-files; then
  apt_in_root purge kavenor | grep -E '^[0-9]+ upgraded'
fi
apt_in_root autoremove --purge | grep -E '^[0-9]+ upgraded'
in_root dpkg -l kavenor 2>&1 | tail -n 1 || true
# Autoremove keeps what a package still installed recommends or suggests (apt suggests
# ca-certificates, debconf perl); those came with kavenor's dependencies, so they go too, and the
# root is back at its packages before the install.
names() { cut -d ' ' -f 1 "$1"; }
packages >"$root.packages-after"
kept=$(LC_ALL=C comm -13 <(names "$root.packages-before") <(names "$root.packages-after"))
if [ -n "$kept" ]; then
  echo "Kept by autoremove, which the root's other packages recommend or suggest: ${kept//$'\n'/ }"
  # shellcheck disable=SC2086 # one argument each
  apt_in_root purge $kept | grep -E '^[0-9]+ upgraded'
fi
packages >"$root.packages-after"
echo "Packages now, against before installing (- gone, + new or at another version):"
diff "$root.packages-before" "$root.packages-after" | sed -n 's/^< /  - /p; s/^> /  + /p' || true
snapshot >"$root.after"
echo "Files now, against before installing (- gone, + new):"
diff "$root.before" "$root.after" | sed -n 's/^< /  - /p; s/^> /  + /p' || true
if LC_ALL=C comm -13 "$root.before" "$root.after" | grep -i kavenor; then
  echo "Something named kavenor is left after purging." >&2
  exit 1
fi
rm -f "$root".{before,after,packages-before,packages-after}
