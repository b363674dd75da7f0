# SPDX-License-Identifier: MIT
"""Lays out the page's folder (cmake/WebSite.cmake):

    make-site.py --output SITE --version V NAME=SOURCE...

empties SITE, so that no file of an earlier build lingers, and writes each
NAME from its SOURCE: index.html with its version filled in;
tonegen-wasm.js, the WebAssembly module as a script that sets TONEGEN_WASM
to it in base64, so that the page loads it from file:// too, where a
browser fetches nothing; the scripts and the style sheet without their
comments and indentation, which are for the reader of the tree and would
be a quarter of what the page loads (the licence line stays); every other
file as it is. Every file is written
from its source alone, so two builds make the same bytes.
"""

import argparse
import base64
import os
import re
import shutil
import sys


# A line of a script is code or a comment as it stands, since the scripts
# hold no template literal and no string continued across lines; a
# comment after code stays. A script that breaks that rule is refused, so
# that no line of text inside a string can be taken for a comment.
def script(name, data):
    kept = []
    for number, line in enumerate(data.decode("utf-8").split("\n"), 1):
        line = line.strip()
        if not line or (line.startswith("//") and "SPDX-License-Identifier" not in line):
            continue
        if "`" in line or line.endswith("\\"):
            sys.exit(f"make-site.py: {name}:{number}: a template literal or a string "
                     "across lines, which the site's scripts must not hold")
        kept.append(line)
    return ("\n".join(kept) + "\n").encode("utf-8")


def sheet(data):
    text = re.sub(r"/\*(?!\s*SPDX-License-Identifier).*?\*/", "", data.decode("utf-8"), flags=re.S)
    kept = [line.strip() for line in text.split("\n") if line.strip()]
    return ("\n".join(kept) + "\n").encode("utf-8")


def made(name, data, version):
    if name == "index.html":
        return data.replace(b"@VERSION@", version.encode())
    if name == "tonegen-wasm.js":
        module = base64.b64encode(data).decode("ascii")
        return ("// SPDX-License-Identifier: MIT\n"
                f"// tonegen {version} built to WebAssembly (platform/web.cpp), in base64.\n"
                f'var TONEGEN_WASM = "{module}";\n').encode()
    if name.endswith(".js"):
        return script(name, data)
    if name.endswith(".css"):
        return sheet(data)
    return data


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--output", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("files", nargs="+", metavar="NAME=SOURCE")
    args = parser.parse_args()
    shutil.rmtree(args.output, ignore_errors=True)
    os.makedirs(args.output)
    for pair in args.files:
        name, source = pair.split("=", 1)
        with open(source, "rb") as read:
            data = read.read()
        with open(os.path.join(args.output, name), "wb") as out:
            out.write(made(name, data, args.version))


if __name__ == "__main__":
    main()
