#!/usr/bin/python3
"""Prints, one a line as they come, the events a screen reader speaks from for one program's
controls: "value NAME" when a control tells that its value changed, "focus NAME" when one takes
the keyboard focus. It listens through libatspi, as Orca does, until it is ended; "listening"
is its first line, once it is registered.

Usage: atspi_events.py PID
"""
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

KINDS = {"object:property-change:accessible-value": "value", "object:state-changed:focused": "focus"}


def heard(event, pid):
    source = event.source
    if source is None or source.get_process_id() != pid:
        return
    if event.type.startswith("object:state-changed:focused") and not event.detail1:
        return
    kind = next(k for t, k in KINDS.items() if event.type.startswith(t))
    print(kind, source.get_name(), flush=True)


def main():
    pid = int(sys.argv[1])
    listener = Atspi.EventListener.new(lambda event: heard(event, pid))
    for event_type in KINDS:
        listener.register(event_type)
    print("listening", flush=True)
    Atspi.event_main()


if __name__ == "__main__":
    main()
