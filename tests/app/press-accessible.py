#!/usr/bin/python3
# Finds a control of the running program by its accessible name on the accessibility bus, as a screen
# reader would, and performs its Press action. Exit status 0 once pressed; 1 when not found in time.
#   press-accessible.py <application name> <control name> [seconds]
# With --read as a fourth argument it only waits for a text of that name (any role) and presses nothing.
#   press-accessible.py <application name> <text> <seconds> --read
import sys
import time

import pyatspi

CONTROL_ROLES = (pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_CHECK_BOX)


def find(node, name, depth=0, roles=CONTROL_ROLES):
    if depth > 40:
        return None
    try:
        if node.name == name and (roles is None or node.getRole() in roles):
            return node
        for i in range(node.childCount):
            found = find(node.getChildAtIndex(i), name, depth + 1, roles)
            if found is not None:
                return found
    except Exception:  # a node that went away while we walked
        pass
    return None


def main():
    application, control = sys.argv[1], sys.argv[2]
    deadline = time.time() + (float(sys.argv[3]) if len(sys.argv) > 3 else 20)
    reading = len(sys.argv) > 4 and sys.argv[4] == "--read"
    while time.time() < deadline:
        for app in pyatspi.Registry.getDesktop(0):
            if app is None or app.name != application:
                continue
            if reading:
                if find(app, control, roles=None) is not None:
                    print(f"found {control!r}")
                    return
                continue
            target = find(app, control)
            if target is None or not target.getState().contains(pyatspi.STATE_ENABLED):
                continue
            actions = target.queryAction()
            names = [actions.getName(i) for i in range(actions.nActions)]
            if "Press" not in names:
                sys.exit(f"{control!r} has no Press action: {names}")
            if not actions.doAction(names.index("Press")):
                sys.exit(f"the Press action of {control!r} failed")
            print(f"pressed {control!r}")
            return
        time.sleep(0.3)
    sys.exit(f"no {'' if reading else 'enabled '}{control!r} in {application!r} on the accessibility bus")


main()
