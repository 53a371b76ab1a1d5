# A media player whose own volume is its PulseAudio stream's level, as VLC's is: it plays a
# stream (pacat, a process of its own), takes every change of that stream's level as its volume,
# says that volume as MPRIS "Volume", and on "down" or "up" on its standard input steps its volume
# by 5 % of the full level from the volume it has, writing the stream's level. It writes "ready"
# once its name and stream are there, "asked V" each time its volume is asked, "stepped L" and
# "mirrored L" (L the stream's level of 65536) as its level moves.
import os
import re
import subprocess
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

NORM = 65536
STEP = NORM // 20
PLAYER = "org.mpris.MediaPlayer2.Player"
ENV = dict(os.environ, LANG="C")


def say(line):
    print(line, flush=True)


def stream_of(process):
    """The index and level of the stream the process plays, or None."""
    out = subprocess.run(["pactl", "list", "sink-inputs"], capture_output=True, text=True, env=ENV).stdout
    for block in out.split("Sink Input #")[1:]:
        if re.search(r'application\.process\.id = "%d"' % process, block):
            level = re.search(r"Volume: \S+: (\d+)", block)
            return int(block.split("\n", 1)[0]), int(level.group(1))
    return None


class Player(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, "/org/mpris/MediaPlayer2")
        self.volume = 1.0
        self.sound = subprocess.Popen(["pacat", "--raw", "--client-name=mirroring"], stdin=open("/dev/zero", "rb"))
        self.index = None

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        if name == "Volume":
            say("asked %.6f" % self.volume)
            return dbus.Double(self.volume)
        if name == "PlaybackStatus":
            return "Playing"
        if name == "Position":
            return dbus.Int64(0)
        raise dbus.exceptions.DBusException("no such property", name="org.freedesktop.DBus.Error.InvalidArgs")

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        return {"PlaybackStatus": "Playing", "Position": dbus.Int64(0), "Rate": 1.0, "Volume": dbus.Double(self.volume)}

    def mirror(self):
        found = stream_of(self.sound.pid)
        if found and self.index is not None and round(self.volume * NORM) != found[1]:
            self.volume = found[1] / NORM
            say("mirrored %d" % found[1])

    def step(self, by):
        level = max(0, min(NORM, round(self.volume * NORM) + by))
        self.volume = level / NORM
        subprocess.run(["pactl", "set-sink-input-volume", str(self.index), str(level)], env=ENV, check=True)
        say("stepped %d" % level)


def main():
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    player = Player(bus)
    name = dbus.service.BusName("org.mpris.MediaPlayer2.mirroring", bus)
    events = subprocess.Popen(["pactl", "subscribe"], stdout=subprocess.PIPE, env=ENV)

    def on_event(source, condition):
        # Whatever came, all of it: one look at the level answers every change in it.
        told = os.read(events.stdout.fileno(), 65536)
        if not told:
            return False
        if b"change' on sink-input" in told:
            player.mirror()
        return True

    def on_input(source, condition):
        line = sys.stdin.readline()
        if not line:
            loop.quit()
            return False
        player.step(-STEP if line.strip() == "down" else STEP)
        return True

    def wait_for_stream():
        found = stream_of(player.sound.pid)
        if not found:
            return True
        player.index, level = found
        player.volume = level / NORM
        say("ready %d" % player.sound.pid)
        GLib.io_add_watch(events.stdout, GLib.IO_IN | GLib.IO_HUP, on_event)
        GLib.io_add_watch(sys.stdin, GLib.IO_IN | GLib.IO_HUP, on_input)
        return False

    loop = GLib.MainLoop()
    GLib.timeout_add(50, wait_for_stream)
    loop.run()
    player.sound.kill()
    events.kill()
    del name


main()
