#!/usr/bin/python3
"""Prints, as JSON, what a screen reader finds of one program on the accessibility bus: each of
its windows with every object inside, by role, name, states, value, text and the objects that
label it or that it labels. It reads through libatspi, as Orca does.

Usage: atspi_tree.py PID
"""
import json
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402


def names(relations, kind):
    found = []
    for relation in relations:
        if relation.get_relation_type() == kind:
            found += [relation.get_target(i).get_name() for i in range(relation.get_n_targets())]
    return found


def node(accessible):
    interfaces = accessible.get_interfaces()
    relations = accessible.get_relation_set()
    described = {
        "role": accessible.get_role_name(),
        "name": accessible.get_name(),
        "states": sorted(s.value_nick for s in accessible.get_state_set().get_states()),
        "labelledBy": names(relations, Atspi.RelationType.LABELLED_BY),
        "labelFor": names(relations, Atspi.RelationType.LABEL_FOR),
        "children": [],
    }
    if "Value" in interfaces:
        described["value"] = Atspi.Value.get_current_value(accessible)
    if "Text" in interfaces:
        described["text"] = Atspi.Text.get_text(accessible, 0, Atspi.Text.get_character_count(accessible))
    for i in range(accessible.get_child_count()):
        child = accessible.get_child_at_index(i)
        if child is not None:
            described["children"].append(node(child))
    return described


def main():
    pid = int(sys.argv[1])
    desktop = Atspi.get_desktop(0)
    windows = []
    for i in range(desktop.get_child_count()):
        application = desktop.get_child_at_index(i)
        if application is None or application.get_process_id() != pid:
            continue
        for j in range(application.get_child_count()):
            window = application.get_child_at_index(j)
            if window is not None:
                windows.append(node(window))
    json.dump(windows, sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main()
