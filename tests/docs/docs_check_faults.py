#!/usr/bin/env python3
"""Proves that docs_check.py finds each kind of fault, and passes what is right, on a small fake
checkout: one Markdown snippet per case as docs/x.md, beside a fixed README.md.

  docs_check_faults.py DOCS_CHECK
"""

import json
import os
import subprocess
import sys
import tempfile
import urllib.parse

# (what, docs/x.md, expected): None when it must pass, else (line, words) of the one fault it must
# report, "docs/x.md:LINE: ..." with every word in it.
CASES = [
    ("links to a file, a folder, an image and another page's heading",
     "[a](../README.md), [b](../scripts/), [c](x.md)\n![p](pic.png) [d](../README.md#fake-root)\n"
     "[e](https://example.org/none) [f](mailto:a@example.org)\n\n[ref]: ../docs/pic.png\n", None),
    ("a link to a missing file", "Text.\n[a](missing.md)\n", (2, ["'missing.md'", "not exist"])),
    ("a missing reference definition's file", "Text.\n\n[ref]: gone/\n", (3, ["'gone/'"])),
    ("an anchor that is no heading", "# Top\n\n[t](#bottom)\n", (3, ["'#bottom'"])),
    ("an anchor that is no heading of the other page", "[t](../README.md#nowhere)\n",
     (1, ["'#nowhere'", "README.md"])),
    ("an anchor of Japanese, 倍, code and a link",
     "## 音の合成 — 1.5倍 `x_y` [link](x.md)\n\n[t](#音の合成--15倍-x_y-link)\n"
     "[u](#%s)\n" % urllib.parse.quote("音の合成--15倍-x_y-link"), None),
    ("an anchor that keeps the dot", "## 1.5倍\n\n[t](#1.5倍)\n", (3, ["'#1.5倍'"])),
    ("a repeated heading's -1", "# Notes\n\n## Notes\n\n[a](#notes) [b](#notes-1)\n", None),
    ("a -1 with no repeated heading", "# Notes\n\n[b](#notes-1)\n", (3, ["'#notes-1'"])),
    ("a link in code is not followed",
     "`[a](missing.md)`\n\n```\n[b](missing.md)\n```\n\n    [c](missing.md)\n", None),
    ("scripts named as commands",
     "```sh\nscripts/good --flag && ./scripts/good\n```\n\n`scripts/`\n", None),
    ("a missing script", "Run it:\n\n    ./scripts/nope --x\n", (3, ["'./scripts/nope'", "not exist"])),
    ("a script that is not executable", "`scripts/plain`\n", (1, ["'scripts/plain'", "not executable"])),
    ("a missing path in code", "The page `docs/nope.md`, then\n",
     (1, ["'docs/nope.md'", "not exist"])),
    ("paths that stand for many, the build's, a file in the current folder, punctuation",
     "`docs/NxN/x`, `scripts/*`, `build/dev/x`, `./build/x.deb`, `docs/<page>.md`, `docs/x.md:`,\n"
     "`(docs/x.md)`, `apt install ./synthsound.deb`\n", None),
    ("a path in prose is not checked", "See docs/nope.md and ./scripts/nope.\n", None),
    ("one preset of each kind",
     "`cmake --preset cfg && cmake --build --preset bld -j2 && ctest --preset tst`\n\n"
     "    cmake --workflow --preset=wf\n", None),
    ("an unknown configure preset", "`cmake --preset bld`\n", (1, ["configure preset", "'bld'"])),
    ("a hidden configure preset", "`cmake --preset hid`\n", (1, ["configure preset", "'hid'"])),
    ("an unknown build preset", "`cmake --build --preset cfg`\n", (1, ["build preset", "'cfg'"])),
    ("an unknown test preset", "```\nctest --preset=nope -L a\n```\n",
     (2, ["test preset", "'nope'"])),
    ("an unknown workflow preset", "`cmake --workflow --preset bld`\n",
     (1, ["workflow preset", "'bld'"])),
    ("a preset across a code span's line break", "Run `cmake\n--preset nope`.\n",
     (2, ["configure preset", "'nope'"])),
    ("labels in commands and prose",
     "`ctest --preset tst -L a -LE '^b$'`, `ctest -L '^(a|zz)$'`; the labels `a`, `b` and `c`, "
     "label `a`\n", None),
    ("an unknown label in -L", "`ctest --preset tst -L '^zz$'`\n", (1, ["label", "'zz'"])),
    ("an unknown label in -LE", "    ctest -LE zz\n", (1, ["label", "'zz'"])),
    ("an unknown label in prose", "Those carry the label\n`zz`.\n", (2, ["label", "'zz'"])),
    ("the last of a list of labels", "The labels `a`, `b` or `zz`.\n", (1, ["label", "'zz'"])),
]

README = "# Fake root\n\nSee [x](docs/x.md).\n"
PRESETS = {
    "version": 6,
    "configurePresets": [{"name": "hid", "hidden": True}, {"name": "cfg", "inherits": "hid"}],
    "buildPresets": [{"name": "bld", "configurePreset": "cfg"}],
    "testPresets": [{"name": "tst", "configurePreset": "cfg"}],
    "workflowPresets": [{"name": "wf", "steps": [{"type": "configure", "name": "cfg"}]}],
}


def write(path, text, mode=0o644):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
    os.chmod(path, mode)


def main():
    checker = sys.argv[1]
    failures = 0
    with tempfile.TemporaryDirectory() as root:
        write(os.path.join(root, "README.md"), README)
        write(os.path.join(root, "CMakePresets.json"), json.dumps(PRESETS))
        write(os.path.join(root, "scripts", "good"), "#!/bin/sh\n", 0o755)
        write(os.path.join(root, "scripts", "plain"), "#!/bin/sh\n", 0o644)
        write(os.path.join(root, "docs", "pic.png"), "")
        os.mkdir(os.path.join(root, "build"))  # made by the build, beside the sources
        for what, snippet, expected in CASES:
            write(os.path.join(root, "docs", "x.md"), snippet)
            run = subprocess.run([sys.executable, checker, "--root", root, "--labels", "a,b,c"],
                                 capture_output=True, text=True)
            faults = run.stdout.splitlines()
            if expected is None:
                # README.md and docs/x.md, found without being named.
                ok = (run.returncode == 0 and len(faults) == 1
                      and faults[0].startswith("docs_check: 2 files, "))
            else:
                line, words = expected
                prefix = "docs/x.md:%d: " % line
                ok = (run.returncode == 1 and len(faults) == 1 and faults[0].startswith(prefix)
                      and all(w in faults[0] for w in words))
            if not ok:
                failures += 1
                print("FAIL: %s: expected %s\n--- docs/x.md\n%s--- exit %d\n%s%s"
                      % (what, "a pass" if expected is None else expected, snippet,
                         run.returncode, run.stdout, run.stderr))
    print("%d of %d cases right" % (len(CASES) - failures, len(CASES)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
