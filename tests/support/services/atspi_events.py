#!/usr/bin/python3
"""Prints, a JSON line each, the events a screen reader speaks from for one program, as libatspi,
and so a screen reader, gets them: focus, showing and value changes, with the event, its detail,
and the role and name of the object it is about. Prints "ready" once it listens, then runs until
it is ended.

Usage: atspi_events.py PID
"""
import json
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402


def main():
    pid = int(sys.argv[1])

    def heard(event):
        try:
            if event.source is None or event.source.get_process_id() != pid:
                return
            line = {"event": event.type, "detail": event.detail1,
                    "role": event.source.get_role_name(), "name": event.source.get_name()}
        except gi.repository.GLib.Error:
            return  # the object is gone before it could be read
        print(json.dumps(line, ensure_ascii=False), flush=True)

    listener = Atspi.EventListener.new(heard)
    for event in ("object:state-changed:focused", "object:state-changed:showing",
                  "object:property-change:accessible-value"):
        listener.register(event)
    print("ready", flush=True)
    Atspi.event_main()


if __name__ == "__main__":
    main()
