# SPDX-License-Identifier: MIT
"""Lays out the page's folder (cmake/WebSite.cmake):

    make-site.py --output SITE --version V NAME=SOURCE...

empties SITE, so that no file of an earlier build lingers, and writes each
NAME from its SOURCE: index.html with its version filled in;
tonegen-wasm.js, the WebAssembly module as a script that sets TONEGEN_WASM
to it in base64, so that the page loads it from file:// too, where a
browser fetches nothing; every other file as it is. Every file is written
from its source alone, so two builds make the same bytes.
"""

import argparse
import base64
import os
import shutil


def made(name, data, version):
    if name == "index.html":
        return data.replace(b"@VERSION@", version.encode())
    if name == "tonegen-wasm.js":
        module = base64.b64encode(data).decode("ascii")
        return ("// SPDX-License-Identifier: MIT\n"
                f"// tonegen {version} built to WebAssembly (platform/web.cpp), in base64.\n"
                f'var TONEGEN_WASM = "{module}";\n').encode()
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
