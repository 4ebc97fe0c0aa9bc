#!/usr/bin/python3
"""Reads the running program through AT-SPI, as a screen reader does.

Usage: atspi_check.py APP_NAME
Finds the application, then a level slider by its heading, checks its role and that its value is
the level the window shows beside it; sets a level through AT-SPI and reads it back, with the
figure the window shows; and checks the base-frequency slider's value in hertz.
"""
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

DEADLINE = 30  # seconds for the program to appear and to answer


def fail(why):
    print("FAIL: " + why)
    sys.exit(1)


def wait_for(what, probe):
    end = time.monotonic() + DEADLINE
    while time.monotonic() < end:
        found = probe()
        if found is not None:
            return found
        time.sleep(0.1)
    fail("gave up waiting for " + what)


def descendants(node):
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is None:
            continue
        yield child
        yield from descendants(child)


def find(root, role, name):
    for node in descendants(root):
        if node.get_role() == role and node.get_name() == name:
            return node
    return None


def application(name):
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is not None and app.get_name() == name:
            return app
    return None


def labelled_by(node):
    names = []
    for relation in node.get_relation_set():
        if relation.get_relation_type() == Atspi.RelationType.LABELLED_BY:
            names += [relation.get_target(i).get_name() for i in range(relation.get_n_targets())]
    return names


def main():
    app = wait_for("the application on the accessibility bus", lambda: application(sys.argv[1]))
    frame = wait_for("the window", lambda: find(app, Atspi.Role.FRAME, "音の合成"))
    slider = wait_for("the 3倍 slider", lambda: find(frame, Atspi.Role.SLIDER, "3倍"))
    if "Value" not in slider.get_interfaces():
        fail("the slider has no value")
    print("slider %r labelled by %r: value %s of %s..%s" % (
        slider.get_name(), labelled_by(slider), slider.get_current_value(),
        slider.get_minimum_value(), slider.get_maximum_value()))
    if labelled_by(slider) != ["3倍"]:
        fail("the slider is not labelled by its heading")
    if (slider.get_minimum_value(), slider.get_maximum_value()) != (0, 100):
        fail("the level's limits are not 0 and 100")
    if slider.get_current_value() != 0:
        fail("the slider's value is not its level 0")

    # The user's screen reader sets the level to 70: the window shows it under the slider.
    slider.set_current_value(70)
    wait_for("the level 70", lambda: True if slider.get_current_value() == 70 else None)
    wait_for("the figure 70", lambda: find(frame, Atspi.Role.LABEL, "70"))
    print("set through AT-SPI: value %s" % slider.get_current_value())

    base = wait_for("the base-frequency slider",
                    lambda: find(frame, Atspi.Role.SLIDER, "基本振動数"))
    print("slider %r: value %s of %s..%s, %r" % (
        base.get_name(), base.get_current_value(), base.get_minimum_value(),
        base.get_maximum_value(), base.get_description()))
    if (base.get_current_value(), base.get_minimum_value(),
            base.get_maximum_value()) != (256, 256, 1280):
        fail("the base frequency is not given in hertz")
    print("AT-SPI check passed")


main()
