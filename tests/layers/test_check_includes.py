#!/usr/bin/env python3
"""The include check against small trees of its own, with the real layers table."""

import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_includes  # noqa: E402

CHECKER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "check_includes.py")


def make_tree(root, files):
    for path, text in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as out:
            out.write(text)


# (including file, its include line): each is the only source of its tree, beside src/kit/Url.h.
ALLOWED = [
    ("src/formats/A.cpp", '#include "kit/Url.h"'),
    ("src/app/statusmenu/S.cpp", '#include "kit/Store.h"'),  # through routing, browsers
    ("src/app/settings/R.cpp", '#include "app/prompt/LiteralText.h"'),
    ("src/app/main.cpp", '#include "platform/linux/LinuxPlatform.h"'),
    ("src/app/main.cpp", '#include "app/updates/FeedUpdateService.h"'),
    ("src/app/updates/FeedUpdateService.cpp", '#include "app/updates/Appcast.h"'),
    ("tests/support/sim/SimSafari.h", '#include "mac/AppleScriptEngine.h"'),
    ("tests/support/sim/SimulatedMac.h", '#include "scripted/SimApps.h"'),
    ("tests/support/safari/SafariBrowser.h", '#include "app/browsers/Browser.h"'),
    ("src/platform/linux/x11/X.cpp", '#include "platform/linux/wayland/SwayIpc.h"'),
    ("tools/corvane-gnome-extension.cpp", '#include "platform/linux/wayland/GnomeShellWindows.h"'),
    ("src/kit/A.cpp", '#include "Url.h"'),  # beside it: still kit
    ("src/kit/A.cpp", '#include <QString>'),
    ("src/app/A.cpp", '#include "WaylandActivation.moc"'),  # generated, not in the tree
    ("src/kit/A.cpp", '// #include "app/updates/AppUpdater.h"'),
]

# (including file, include line, the layer, the header's layer, the rule it breaks)
AGAINST = [
    ("src/kit/Url.cpp", '#include "app/updates/AppUpdater.h"',
     "kit", "updates", "kit → nothing"),
    ("src/app/prompt/P.cpp", '#include "app/routing/AppDelegate.h"',
     "prompt", "routing", "prompt → kit, platform"),
    ("src/app/welcome/W.cpp", '#include "app/routing/LinkQueue.h"',
     "welcome", "routing", "welcome → platform"),
    ("src/app/settings/R.cpp", '#include "app/prompt/PromptController.h"',
     "settings", "prompt", "prompt (LiteralText.h, ElidedLabel.h, ElidedCheckBox.h only)"),
    ("src/app/Application.cpp", '#include "platform/linux/LinuxPlatform.h"',
     "app", "linux", "app → routing"),
    ("src/app/settings/U.cpp", '#include "app/updates/FeedUpdateService.h"',
     "settings", "update feed", "settings → browsers"),
    ("src/app/updates/Appcast.cpp", '#include "kit/Url.h"',
     "update formats", "kit", "update formats → nothing"),
    ("src/app/updates/AppUpdater.cpp", '#include "app/updates/UpdateWindow.h"',
     "updates", "update feed", "updates → kit, platform"),
    ("src/platform/linux/wayland/WaylandActivation.cpp",
     '#include "platform/linux/LinuxPlatform.h"',
     "wayland plug-in", "linux", "wayland plug-in → platform"),
    ("src/platform/linux/Xdg.cpp", '#include "app/browsers/Browser.h"',
     "linux", "browsers", "linux → platform, kit, formats"),
    ("src/kit/A.cpp", '#include <app/updates/AppUpdater.h>', "kit", "updates", "kit → nothing"),
    ("src/kit/A.cpp", '  #  include "app/NotYet.h"', "kit", "app", "kit → nothing"),
    ("src/kit/A.cpp", '#include "../app/updates/AppUpdater.h"',
     "kit", "updates", "kit → nothing"),
    ("tools/corvane-sign-update.cpp", '#include "kit/Url.h"', "tools", "kit", "tools → nothing"),
    # The app never reaches for a test double, though the tests' include root would find it.
    ("src/app/routing/R.cpp", '#include "sim/SimulatedMac.h"',
     "routing", "sim", "routing → prompt, browsers"),
    ("src/app/browsers/B.cpp", '#include "safari/SafariWindow.h"',
     "browsers", "safari", "browsers → kit, formats, platform"),
    ("tests/support/sim/SimSafari.cpp", '#include "safari/SafariBrowser.h"',
     "sim", "safari", "sim → platform, mac, scripted"),
    # The pieces the Linux test desktop shares know nothing of the Mac.
    ("tests/support/scripted/SimApps.cpp", '#include "mac/MacConventions.h"',
     "scripted", "mac", "scripted → platform"),
]


class IncludeCheck(unittest.TestCase):
    def problems(self, files, known=None):
        with tempfile.TemporaryDirectory() as root:
            make_tree(root, files)
            return check_includes.problems(root, known={} if known is None else known)

    def test_includes_along_the_arrows_pass(self):
        for source, line in ALLOWED:
            with self.subTest(source=source, include=line):
                files = {"src/kit/Url.h": "#pragma once\n",
                         "src/app/updates/AppUpdater.h": "#pragma once\n",
                         source: f"#pragma once\n{line}\n"}
                self.assertEqual(self.problems(files), [])

    def test_an_include_against_them_names_file_line_and_rule(self):
        for source, line, layer, target, rule in AGAINST:
            with self.subTest(source=source, include=line):
                files = {"src/kit/Url.h": "#pragma once\n",
                         "src/app/updates/AppUpdater.h": "#pragma once\n",
                         source: f"#pragma once\n\n{line}\n"}
                found = self.problems(files)
                self.assertEqual(len(found), 1, found)
                self.assertTrue(found[0].startswith(f"{source}:3: {layer} includes "), found[0])
                self.assertIn(f" of {target}, against ", found[0])
                self.assertIn(rule, found[0])

    def test_a_file_outside_every_layer_fails(self):
        found = self.problems({"src/Stray.cpp": '#include "kit/Url.h"\n'})
        self.assertEqual(found, ["src/Stray.cpp: in no layer of the table; add its folder"])

    def test_a_known_include_passes_until_it_is_gone(self):
        known = {("src/kit/Url.cpp", "app/Application.h"): "why"}
        self.assertEqual(self.problems({"src/kit/Url.cpp": '#include "app/Application.h"\n'},
                                       known), [])
        found = self.problems({"src/kit/Url.cpp": '#include "kit/Url.h"\n'}, known)
        self.assertEqual(len(found), 1)
        self.assertIn("no longer includes \"app/Application.h\"", found[0])
        # A known include allows only itself: another against the arrows in the file fails.
        found = self.problems({"src/kit/Url.cpp":
                               '#include "app/Application.h"\n#include "app/prompt/Choice.h"\n'},
                              known)
        self.assertEqual(len(found), 1)
        self.assertTrue(found[0].startswith("src/kit/Url.cpp:2: "), found[0])

    def test_arrows_that_loop_are_refused(self):
        with self.assertRaisesRegex(ValueError, "routing → prompt → routing"):
            check_includes.reach({"routing": ["prompt"], "prompt": ["routing"]})

    def test_the_program_exits_nonzero_and_prints_each_include(self):
        # The tree holds today's known includes, so only the planted one is reported.
        files = {src: f'#include "{name}"\n' for src, name in check_includes.KNOWN}
        files["src/kit/Url.cpp"] = '#include "kit/Url.h"\n'
        with tempfile.TemporaryDirectory() as root:
            make_tree(root, files)
            clean = subprocess.run([sys.executable, CHECKER, root],
                                   capture_output=True, text=True)
            self.assertEqual(clean.returncode, 0, clean.stdout)
            make_tree(root, {"src/kit/Url.cpp": '#include "app/updates/AppUpdater.h"\n'})
            planted = subprocess.run([sys.executable, CHECKER, root],
                                     capture_output=True, text=True)
        self.assertEqual(planted.returncode, 1)
        self.assertIn('src/kit/Url.cpp:1: kit includes "app/updates/AppUpdater.h" of updates, '
                      'against kit → nothing', planted.stdout)


if __name__ == "__main__":
    unittest.main()
