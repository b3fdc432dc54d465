#!/usr/bin/env python3
"""Holds every include of Corvane's own headers in src/ and tools/, and in the test doubles that
are libraries (tests/support/scripted, mac, sim, safari), to the layers of docs/design.md ("Layers and
folders"). Linking does not: a header's inline code needs no library, so a wrong-way include can
compile and link.

Usage: check_includes.py [ROOT]   (ROOT: the source tree, by default this file's own)
"""

import os
import re
import sys

# Where each layer lives, as paths from the source tree. A path ending in "/" is a folder (and
# everything under it); any other names one file's header and source, without the extension.
# The longest match wins, so a file named here leaves its folder's layer.
LAYERS = {
    "kit": ["src/kit/"],
    "formats": ["src/formats/"],
    "handoff": ["src/handoff/"],  # also `corvane`, handoff/main.cpp
    "platform": ["src/platform/"],
    "mac": ["tests/support/mac/"],
    "scripted": ["tests/support/scripted/"],
    "sim": ["tests/support/sim/"],
    "linux": ["src/platform/linux/"],  # with wayland/ and x11/
    "wayland plug-in": ["src/platform/linux/wayland/WaylandActivation"],
    "ipc": ["src/platform/ipc/"],
    "browsers": ["src/app/browsers/"],
    "safari": ["tests/support/safari/"],  # with Safari's readers of menu texts and windows
    "prompt": ["src/app/prompt/"],
    "routing": ["src/app/routing/"],
    "updates": ["src/app/updates/"],
    "update formats": ["src/app/updates/" + name for name in (
        "Appcast", "ArchiveEntryCheck", "ReleaseNotes")],
    "update feed": ["src/app/updates/" + name for name in (
        "ArchiveUnpacker", "FeedUpdateService", "UpdateDownloader", "UpdateInstallation",
        "UpdateSignature", "UpdateWindow")],
    "settings": ["src/app/settings/"],
    "welcome": ["src/app/welcome/"],
    "statusmenu": ["src/app/statusmenu/"],
    "app": ["src/app/"],
    "executable": ["src/app/main", "src/app/SettingsCommand"],
    "tools": ["tools/"],
    "gnome extension tool": ["tools/corvane-gnome-extension"],
}

# What each layer may include besides its own headers: the arrows of design.md. What a layer
# reaches through them it may include too (the targets link PUBLIC). A (layer, headers) pair
# allows only those headers, and only to this layer (a PRIVATE link).
ARROWS = {
    "kit": [],
    "formats": ["kit"],
    "handoff": [],
    "platform": [],
    "mac": ["platform"],
    "scripted": ["platform"],
    "sim": ["platform", "mac", "scripted"],
    "linux": ["platform", "kit", "formats"],
    "wayland plug-in": ["platform"],
    "ipc": ["handoff", "platform"],
    "browsers": ["kit", "formats", "platform"],
    "safari": ["browsers", "mac"],
    "prompt": ["kit", "platform"],
    "routing": ["prompt", "browsers"],
    "updates": ["kit", "platform"],
    "update formats": [],
    "update feed": ["updates", "update formats"],
    "settings": ["browsers", "updates",
                 ("prompt", ["app/prompt/LiteralText.h", "app/prompt/ElidedLabel.h",
                             "app/prompt/ElidedCheckBox.h"])],
    "welcome": ["platform"],
    "statusmenu": ["routing", "updates"],
    "app": ["routing", "settings", "welcome", "statusmenu", "updates", "ipc", "handoff"],
    "executable": ["app", "linux", "handoff", "update feed"],
    "tools": [],
    "gnome extension tool": ["linux"],
}

# Includes against the arrows that the code has today, each with what would end it. The check
# fails once one is gone, so that its entry goes too.
KNOWN = {}

SCANNED = ("src", "tools", "tests/support/scripted", "tests/support/mac", "tests/support/sim",
           "tests/support/safari")
# Where a quoted "folder/Name.h" is looked for: src/ for the app, tests/support/ for the doubles.
INCLUDE_ROOTS = ("src", "tests/support")
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".c", ".mm")
INCLUDE = re.compile(r'^\s*#\s*include\s*(?:"([^"]+)"|<([^>]+)>)')


def reach(arrows):
    """Each layer's reachable layers along unrestricted arrows; refuses a cycle."""
    result = {}

    def visit(layer, path):
        if layer in path:
            raise ValueError("the arrows loop: " + " → ".join(path + [layer]))
        if layer not in result:
            found = set()
            for arrow in arrows[layer]:
                if isinstance(arrow, str):
                    found |= {arrow} | visit(arrow, path + [layer])
            result[layer] = found
        return result[layer]

    for layer in arrows:
        visit(layer, [])
    return result


def layer_of(path, layers):
    best, best_len = None, -1
    stem = os.path.splitext(path)[0]
    for layer, places in layers.items():
        for place in places:
            if (path.startswith(place) if place.endswith("/") else stem == place):
                if len(place) > best_len:
                    best, best_len = layer, len(place)
    return best


def rule_text(layer, arrows):
    parts = []
    for arrow in arrows[layer]:
        if isinstance(arrow, str):
            parts.append(arrow)
        else:
            names = ", ".join(os.path.basename(h) for h in arrow[1])
            parts.append(f"{arrow[0]} ({names} only)")
    if not parts:
        return f"{layer} → nothing"
    return f"{layer} → {', '.join(parts)} (and what they reach)"


def own_header(root, source, quoted, name, layers):
    """The included file as a path from root, or None when it is not one of the project's:
    a quoted include is looked for beside the including file first, then under each include
    root, by the folders the layers name there (present or not)."""
    if quoted:
        beside = os.path.normpath(os.path.join(os.path.dirname(source), name))
        if os.path.isfile(os.path.join(root, beside)):
            return beside
    if "/" not in name:
        return None
    top = name.split("/", 1)[0]
    for include_root in INCLUDE_ROOTS:
        prefix = include_root + "/"
        tops = {place[len(prefix):].split("/")[0] for places in layers.values()
                for place in places if place.startswith(prefix)}
        if top in tops:
            return os.path.normpath(os.path.join(include_root, name))
    return None


def sources(root):
    for folder in SCANNED:
        for base, dirs, files in os.walk(os.path.join(root, folder)):
            dirs.sort()
            for name in sorted(files):
                if name.endswith(SOURCE_SUFFIXES):
                    yield os.path.relpath(os.path.join(base, name), root).replace(os.sep, "/")


def problems(root, layers=LAYERS, arrows=ARROWS, known=KNOWN):
    """Every include against the arrows, as "file:line: why" lines."""
    assert set(layers) == set(arrows), "every layer needs its arrows, and only layers have them"
    reachable = reach(arrows)
    found, seen_known = [], set()
    for source in sources(root):
        layer = layer_of(source, layers)
        if layer is None:
            found.append(f"{source}: in no layer of the table; add its folder")
            continue
        with open(os.path.join(root, source), encoding="utf-8", errors="replace") as text:
            lines = list(text)
        for number, line in enumerate(lines, 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            name = match.group(1) or match.group(2)
            header = own_header(root, source, match.group(1) is not None, name, layers)
            if header is None:
                continue
            target = layer_of(header, layers)
            if target is None:
                found.append(f"{source}:{number}: includes \"{name}\", in no layer of the table")
                continue
            if target == layer or target in reachable[layer]:
                continue
            if any(not isinstance(a, str) and a[0] == target and name in a[1]
                   for a in arrows[layer]):
                continue
            if (source, name) in known:
                seen_known.add((source, name))
                continue
            found.append(f"{source}:{number}: {layer} includes \"{name}\" of {target}, "
                         f"against {rule_text(layer, arrows)}")
    for source, name in sorted(set(known) - seen_known):
        found.append(f"{source}: no longer includes \"{name}\" against the arrows; "
                     f"take it out of KNOWN")
    return found


def main(argv):
    root = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..")
    root = os.path.abspath(root)
    found = problems(root)
    for line in found:
        print(line)
    for (source, name), why in sorted(KNOWN.items()):
        if not any(line.startswith(source + ":") and f'"{name}"' in line for line in found):
            print(f"known, allowed for now: {source} includes \"{name}\": {why}")
    if found:
        print(f"{len(found)} include(s) against docs/design.md's layers")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
