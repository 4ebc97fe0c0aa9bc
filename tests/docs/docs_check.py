#!/usr/bin/env python3
"""Checks that the documentation stays true to the checkout it describes.

Reads README.md and docs/*.md (or the files named) and prints one line per fault, "file:line: what",
exiting 1 if there is any:
  - a relative link or image whose file or folder is missing, or whose #fragment names no heading
    of its page (GitHub's anchors);
  - a repository path in code (blocks and spans) that does not exist;
  - a script named in code (scripts/X, bench/.../run-*, tests/.../with-*) that is missing or not
    executable;
  - a cmake or ctest preset named in code that CMakePresets.json does not define;
  - a test label named in `ctest -L`/`-LE` or in prose ("label `X`") that no test carries.

  docs_check.py --root SOURCE_DIR --ctest CTEST --build BUILD_DIR [FILE...]
  docs_check.py --root SOURCE_DIR --labels a,b,c [FILE...]      (labels given, for its own tests)
"""

import argparse
import functools
import glob
import json
import os
import re
import subprocess
import sys
import unicodedata
import urllib.parse

EXTERNAL = ("http:", "https:", "mailto:")
# A path with one of these stands for many (NxN, *, <name>, $VAR, {a,b}, ...): not checked.
PLACEHOLDER = re.compile(r"NxN|[*<>${]|\.\.\.|…")
# Paths named as commands: they must be executable files, not only exist.
COMMAND_SCRIPT = re.compile(r"(scripts/[^/]+|bench/(.+/)?run(-[^/]+|\.sh)|tests/(.+/)?with-[^/]+)")
LABEL_OPTIONS = ("-L", "-LE", "--label-regex", "--label-exclude")
REGEX_CHARS = re.compile(r"[][\\.*+?(){}|]")
SEPARATORS = {"&&", "||", "|", ";"}

FENCE = re.compile(r"^[ \t]*(`{3,}|~{3,})")
ATX = re.compile(r"^ {0,3}(#{1,6})(?:[ \t]+(.*?))?(?:[ \t]+#+)?[ \t]*$")
SETEXT = re.compile(r"^ {0,3}(=+|-+)[ \t]*$")
LIST_ITEM = re.compile(r"^( {0,3}(?:[-*+]|\d{1,9}[.)]))( +|$)")
TABLE_ROW = re.compile(r"^ {0,3}\|")
REF_DEF = re.compile(r"^ {0,3}\[[^\]]+\]:[ \t]*(<[^>]*>|\S+)")


class Block:
    """Consecutive lines that inline markup may span: a paragraph, a list item, a heading or a
    table row."""

    def __init__(self, first_line, lines, heading=False):
        self.first_line = first_line
        self.lines = lines
        self.heading = heading

    @functools.cached_property
    def text(self):  # read once the page is parsed
        return "\n".join(self.lines)

    def line_of(self, offset):
        return self.first_line + self.text.count("\n", 0, offset)


class Page:
    """A Markdown file cut into prose blocks, code lines and headings."""

    def __init__(self, path):
        self.path = path
        with open(path, encoding="utf-8") as f:
            lines = f.read().splitlines()
        self.blocks = []
        self.code = []  # runs of (line number, text) from fenced and indented blocks
        self.headings = []
        self._parse(lines)
        self.anchors = github_anchors(self.headings)

    def _parse(self, lines):
        current = None  # the open Block
        list_indent = None  # content indent of the open list item, if any
        after_blank = True
        i = 0
        while i < len(lines):
            line = lines[i]
            number = i + 1
            indent = indent_of(line)
            if list_indent is not None and after_blank and line.strip() and indent < list_indent \
                    and not LIST_ITEM.match(line):
                list_indent = None
            code_indent = 4 if list_indent is None else list_indent + 4
            fence = FENCE.match(line)
            if fence and indent < code_indent:
                current = None
                mark = fence.group(1)
                close = re.compile(r"^[ \t]*" + re.escape(mark[0]) + "{%d,}[ \t]*$" % len(mark))
                run = []
                i += 1
                while i < len(lines) and not close.match(lines[i]):
                    run.append((i + 1, lines[i]))
                    i += 1
                self.code.append(run)
                i += 1
                after_blank = False
                continue
            if not line.strip():
                current = None
                after_blank = True
                i += 1
                continue
            if current is None and indent >= code_indent:
                run = []
                while i < len(lines) and (not lines[i].strip() or indent_of(lines[i]) >= code_indent):
                    run.append((i + 1, lines[i]))
                    i += 1
                while run and not run[-1][1].strip():
                    run.pop()
                self.code.append(run)
                current = None
                continue
            atx = ATX.match(line)
            item = LIST_ITEM.match(line)
            if atx:
                current = None
                self.headings.append(atx.group(2) or "")
                self.blocks.append(Block(number, [atx.group(2) or ""], heading=True))
            elif current is not None and not current.heading and SETEXT.match(line) \
                    and list_indent is None:
                self.headings.append(" ".join(s.strip() for s in current.lines))
                current.heading = True
                current = None
            elif TABLE_ROW.match(line):
                current = None
                self.blocks.append(Block(number, [line]))
            elif item:
                list_indent = len(item.group(1)) + max(1, min(len(item.group(2)), 4))
                current = Block(number, [line])
                self.blocks.append(current)
            elif current is not None:
                current.lines.append(line)
            else:
                current = Block(number, [line])
                self.blocks.append(current)
            after_blank = False
            i += 1


def indent_of(line):
    return len(line.expandtabs(4)) - len(line.expandtabs(4).lstrip(" "))


def code_spans(text):
    """(start, end, content start, content end) of each code span, by CommonMark's backtick runs."""
    spans = []
    i = 0
    while i < len(text):
        c = text[i]
        if c == "\\":
            i += 2
            continue
        if c != "`":
            i += 1
            continue
        j = i
        while j < len(text) and text[j] == "`":
            j += 1
        n = j - i
        k = j
        close = None
        while True:
            k = text.find("`" * n, k)
            if k < 0:
                break
            e = k
            while e < len(text) and text[e] == "`":
                e += 1
            if e - k == n:
                close = k
                break
            k = e
        if close is None:
            i = j  # an unmatched run is literal text
            continue
        spans.append((i, close + n, j, close))
        i = close + n
    return spans


def masked(text, spans):
    """The text with its code spans blanked (offsets and line breaks kept)."""
    chars = list(text)
    for start, end, _, _ in spans:
        for k in range(start, end):
            if chars[k] != "\n":
                chars[k] = " "
    return "".join(chars)


def plain_heading(text):
    """A heading's text as GitHub renders it, before the anchor rule."""
    out = []
    last = 0
    for start, end, cstart, cend in code_spans(text):
        out.append(plain_prose(text[last:start]))
        out.append(text[cstart:cend].strip())
        last = end
    out.append(plain_prose(text[last:]))
    return "".join(out)


def plain_prose(text):
    text = re.sub(r"!?\[([^\]]*)\]\([^)]*\)", r"\1", text)
    text = re.sub(r"<[^>]+>", "", text)
    text = re.sub(r"\\(.)", r"\1", text)
    # Underscores are kept by the anchor rule, so emphasis made of them must go first.
    return re.sub(r"(?<!\w)(_{1,3})(\S(?:.*?\S)?)\1(?!\w)", r"\2", text)


def github_anchor(text):
    text = plain_heading(text).strip().lower()
    kept = "".join(c for c in text if c in " -_" or unicodedata.category(c)[0] in "LMN")
    return kept.replace(" ", "-")


def github_anchors(headings):
    """Each heading's anchor; a repeated one gets -1, -2, ... as GitHub numbers them."""
    seen = {}
    anchors = []
    for heading in headings:
        base = github_anchor(heading)
        anchor = base
        while anchor in seen:
            seen[base] += 1
            anchor = "%s-%d" % (base, seen[base])
        seen[anchor] = 0
        anchors.append(anchor)
    return set(anchors)


def links(block, text_masked):
    """(line, target) of each inline link and image outside code."""
    found = []
    for m in re.finditer(r"\]\(", text_masked):
        depth = 0
        j = m.start() - 1
        opened = False
        while j >= 0:
            c = text_masked[j]
            escaped = j > 0 and text_masked[j - 1] == "\\"
            if c == "]" and not escaped:
                depth += 1
            elif c == "[" and not escaped:
                if depth == 0:
                    opened = True
                    break
                depth -= 1
            j -= 1
        if not opened:
            continue
        k = m.end()
        while k < len(text_masked) and text_masked[k] in " \t\n":
            k += 1
        if k < len(text_masked) and text_masked[k] == "<":
            end = text_masked.find(">", k)
            if end < 0:
                continue
            target = text_masked[k + 1:end]
        else:
            depth = 0
            end = k
            while end < len(text_masked):
                c = text_masked[end]
                if c in " \t\n" or (c == ")" and depth == 0):
                    break
                depth += {"(": 1, ")": -1}.get(c, 0)
                end += 1
            target = text_masked[k:end]
        found.append((block.line_of(k), target))
    return found


class Checker:
    def __init__(self, root, presets, labels, top_folders):
        self.root = root
        self.presets = presets
        self.labels = labels
        self.top_folders = top_folders
        self.faults = []
        self.pages = {}
        self.link_count = 0
        self.command_count = 0

    def page(self, path):
        path = os.path.realpath(path)
        if path not in self.pages:
            self.pages[path] = Page(path)
        return self.pages[path]

    def fault(self, name, line, what):
        self.faults.append((line, "%s:%d: %s" % (name, line, what)))

    def check(self, path):
        name = os.path.relpath(path, self.root)
        page = self.page(path)
        before = len(self.faults)
        for block in page.blocks:
            spans = code_spans(block.text)
            text_masked = masked(block.text, spans)
            ref = REF_DEF.match(text_masked)
            targets = links(block, text_masked)
            if ref:
                targets.append((block.first_line, ref.group(1).strip("<>")))
            for line, target in targets:
                self.check_link(name, page, line, target)
            self.check_prose_labels(name, block, text_masked, spans)
            for start, end, cstart, cend in spans:
                pieces = [(block.line_of(cstart), block.text[cstart:cend])]
                self.check_code(name, split_lines(pieces))
        for run in page.code:
            self.check_code(name, continued_lines(run))
        self.faults[before:] = sorted(self.faults[before:], key=lambda f: f[0])

    def check_link(self, name, page, line, target):
        if target.lower().startswith(EXTERNAL):
            return
        self.link_count += 1
        if not target:
            self.fault(name, line, "empty link target")
            return
        path, _, fragment = target.partition("#")
        path = urllib.parse.unquote(path.partition("?")[0])
        fragment = urllib.parse.unquote(fragment)
        if not path:
            destination = page.path
        else:
            if path.startswith("/"):
                destination = os.path.join(self.root, path.lstrip("/"))
            else:
                destination = os.path.join(os.path.dirname(page.path), path)
            destination = os.path.normpath(destination)
            if not os.path.exists(destination):
                self.fault(name, line, "link target '%s' does not exist" % target)
                return
        if "#" in target and destination.endswith(".md") and os.path.isfile(destination):
            if fragment not in self.page(destination).anchors:
                self.fault(name, line, "link anchor '#%s' is not a heading of %s"
                           % (fragment, os.path.relpath(destination, self.root)))

    def check_prose_labels(self, name, block, text_masked, spans):
        """"label `X`" and "labels `X`, `Y` and `Z`": each X must be a test's label."""
        starts = {span[0]: span for span in spans}
        first_gap = re.compile(r"[ \t\n]*")
        next_gap = re.compile(r"[ \t\n]*(?:,[ \t\n]*(?:(?:and|or)[ \t\n]+)?|(?:and|or)[ \t\n]+)")
        for m in re.finditer(r"\blabels?\b", text_masked, re.IGNORECASE):
            pos = m.end()
            gap = first_gap
            while True:
                g = gap.match(block.text, pos)
                if not g or g.end() not in starts:
                    break
                start, end, cstart, cend = starts[g.end()]
                self.check_label(name, block.line_of(cstart), block.text[cstart:cend].strip())
                pos = end
                gap = next_gap

    def check_label(self, name, line, label):
        if label not in self.labels:
            self.fault(name, line, "label '%s' is carried by no test" % label)

    def check_code(self, name, lines):
        """lines: the logical lines of some code, each a list of (token, line)."""
        for tokens in lines:
            for command in split_commands(tokens):
                self.check_command(name, command)

    def check_command(self, name, command):
        tokens = [(clean(token), line) for token, line in command]
        for token, line in tokens:
            self.check_path(name, line, token)
        words = [token for token, _ in tokens]
        program = next((i for i, w in enumerate(words)
                        if os.path.basename(w) in ("cmake", "ctest")), None)
        if program is None:
            return
        self.command_count += 1
        tool = os.path.basename(words[program])
        args = tokens[program + 1:]
        arg_words = [w for w, _ in args]
        if tool == "ctest":
            kind = "test"
        elif "--build" in arg_words:
            kind = "build"
        elif "--workflow" in arg_words:
            kind = "workflow"
        else:
            kind = "configure"
        for i, (word, line) in enumerate(args):
            value = option_value(args, i, "--preset")
            if value is not None:
                preset, vline = value
                if not PLACEHOLDER.search(preset) and preset not in self.presets[kind]:
                    self.fault(name, vline, "%s preset '%s' does not exist" % (kind, preset))
            if tool != "ctest":
                continue
            for option in LABEL_OPTIONS:
                value = option_value(args, i, option)
                if value is None:
                    continue
                label, vline = value
                label = label.strip("'\"").lstrip("^").rstrip("$")
                if label and not REGEX_CHARS.search(label) and not PLACEHOLDER.search(label):
                    self.check_label(name, vline, label)

    def check_path(self, name, line, token):
        if token.startswith("./"):
            relative = token[2:]
            # "./name" without a folder is a file in some current folder (a package the build
            # made, in the folder it was copied to), not necessarily in the checkout.
            if "/" not in relative.rstrip("/") and not relative.endswith("/"):
                return
        elif "/" in token and token.split("/")[0] in self.top_folders:
            relative = token
        else:
            return
        # build/ is made by the build, whether git ignores it or not.
        if PLACEHOLDER.search(relative) or relative.split("/")[0] == "build":
            return
        full = os.path.join(self.root, relative)
        if not relative.endswith("/") and COMMAND_SCRIPT.fullmatch(relative):
            self.command_count += 1
            if not os.path.exists(full):
                self.fault(name, line, "script '%s' does not exist" % token)
            elif not os.path.isfile(full) or not os.access(full, os.X_OK):
                self.fault(name, line, "script '%s' is not executable" % token)
        elif not os.path.exists(full):
            self.fault(name, line, "path '%s' does not exist" % token)


def option_value(args, i, option):
    """(value, line) when args[i] is option with a value ("--opt X" or "--opt=X")."""
    word, line = args[i]
    if word == option and i + 1 < len(args):
        return args[i + 1]
    if word.startswith(option + "="):
        return word[len(option) + 1:], line
    return None


def clean(token):
    token = token.lstrip("(\"'")
    return token.rstrip(",.;:)\"'") if token not in (".", "./") else token


def split_lines(pieces):
    """A code span as one logical line of (token, line)."""
    tokens = []
    for line, text in pieces:
        for k, part in enumerate(text.split("\n")):
            tokens += [(m.group(0), line + k) for m in re.finditer(r"\S+", part)]
    return [tokens]


def continued_lines(run):
    """A code block's logical lines: a line ending in a backslash goes on with the next."""
    lines = []
    tokens = []
    for line, text in run:
        body = text.rstrip()
        continues = body.endswith("\\")
        if continues:
            body = body[:-1]
        tokens += [(m.group(0), line) for m in re.finditer(r"\S+", body)]
        if not continues:
            lines.append(tokens)
            tokens = []
    if tokens:
        lines.append(tokens)
    return lines


def split_commands(tokens):
    commands = [[]]
    for token, line in tokens:
        if token in SEPARATORS:
            commands.append([])
            continue
        ends = token.endswith(";") and len(token) > 1
        commands[-1].append((token.rstrip(";") if ends else token, line))
        if ends:
            commands.append([])
    return [c for c in commands if c]


def load_presets(root):
    kinds = {"configure": set(), "build": set(), "test": set(), "workflow": set(),
             "package": set()}
    keys = {"configurePresets": "configure", "buildPresets": "build", "testPresets": "test",
            "workflowPresets": "workflow", "packagePresets": "package"}
    seen = set()

    def read(path):
        path = os.path.realpath(path)
        if path in seen or not os.path.isfile(path):
            return
        seen.add(path)
        with open(path, encoding="utf-8") as f:
            data = json.load(f)
        for include in data.get("include", []):
            read(os.path.join(os.path.dirname(path), include))
        for key, kind in keys.items():
            for preset in data.get(key, []):
                if not preset.get("hidden", False):
                    kinds[kind].add(preset["name"])

    read(os.path.join(root, "CMakePresets.json"))
    read(os.path.join(root, "CMakeUserPresets.json"))
    return kinds


def tree_labels(ctest, build):
    run = subprocess.run([ctest, "--print-labels", "--test-dir", build],
                         capture_output=True, text=True)
    lines = run.stdout.splitlines()
    if "No Labels Exist" in run.stdout:
        return set()
    if run.returncode != 0 or "All Labels:" not in [l.strip() for l in lines]:
        sys.exit("docs_check: no labels from '%s --print-labels --test-dir %s':\n%s%s"
                 % (ctest, build, run.stdout, run.stderr))
    at = [l.strip() for l in lines].index("All Labels:")
    return {l.strip() for l in lines[at + 1:] if l.strip()}


def windows_tree_labels(root):
    """The labels of tests/windows' tests, which only the Windows tree configures."""
    labels = set()
    for path in glob.glob(os.path.join(root, "tests", "windows", "**", "CMakeLists.txt"),
                          recursive=True):
        with open(path, encoding="utf-8") as f:
            text = f.read()
        for m in re.finditer(r"\bLABELS\s+(?:\"([^\"]*)\"|([^\s\")]+))", text):
            for label in (m.group(1) if m.group(1) is not None else m.group(2)).split(";"):
                if label and "$" not in label:
                    labels.add(label)
    return labels


def top_folders(root):
    """The checkout's top-level folders: git's tracked ones, else those on disk."""
    folders = None
    try:
        top = subprocess.run(["git", "-C", root, "rev-parse", "--show-toplevel"],
                             capture_output=True, text=True)
        if top.returncode == 0 and os.path.realpath(top.stdout.strip()) == os.path.realpath(root):
            files = subprocess.run(["git", "-C", root, "ls-files", "-z"], capture_output=True,
                                   text=True, check=True).stdout.split("\0")
            folders = {f.split("/")[0] for f in files if "/" in f}
    except (OSError, subprocess.CalledProcessError):
        folders = None
    if folders is None:
        folders = {e for e in os.listdir(root)
                   if os.path.isdir(os.path.join(root, e)) and e != ".git"}
    return folders


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", required=True)
    parser.add_argument("--ctest")
    parser.add_argument("--build")
    parser.add_argument("--labels", help="the labels, comma-separated, instead of asking ctest")
    parser.add_argument("files", nargs="*")
    args = parser.parse_args()
    root = os.path.abspath(args.root)

    if args.labels is not None:
        labels = {l for l in args.labels.split(",") if l}
    elif args.ctest and args.build:
        labels = tree_labels(args.ctest, args.build)
    else:
        parser.error("either --labels, or --ctest and --build")
    labels |= windows_tree_labels(root)

    if args.files:
        files = [f if os.path.isabs(f) else os.path.join(root, f) for f in args.files]
    else:
        files = [os.path.join(root, "README.md")] if os.path.isfile(
            os.path.join(root, "README.md")) else []
        files += sorted(glob.glob(os.path.join(root, "docs", "*.md")))

    checker = Checker(root, load_presets(root), labels, top_folders(root))
    for path in files:
        checker.check(path)
    if checker.faults:
        for _, fault in checker.faults:
            print(fault)
        count = len(checker.faults)
        print("docs_check: %d fault%s" % (count, "" if count == 1 else "s"), file=sys.stderr)
        return 1
    print("docs_check: %d files, %d links, %d commands checked"
          % (len(files), checker.link_count, checker.command_count))
    return 0


if __name__ == "__main__":
    sys.exit(main())
