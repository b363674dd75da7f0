# SPDX-License-Identifier: MIT
"""Lays out the page's folder (cmake/WebSite.cmake):

    make-site.py --output SITE --wasm tonegen.wasm --version V --source SOURCE_DIR

SITE gets the page from web/, its version filled in; tonegen-wasm.js, the
WebAssembly module as a script that sets TONEGEN_WASM to it in base64, so
that the page loads it from file:// too, where a browser fetches nothing;
the two pictures from docs/; and the README and the licence as .txt, which
a browser shows as text from a file or a server. Every file is written
from its sources alone, so two builds make the same bytes.
"""

import argparse
import base64
import os
import shutil


def write(path, data):
    partial = path + ".partial"
    with open(partial, "wb") as out:
        out.write(data)
    os.replace(partial, path)


def main():
    parser = argparse.ArgumentParser()
    for option in ("output", "wasm", "version", "source"):
        parser.add_argument(f"--{option}", required=True)
    args = parser.parse_args()
    web = os.path.join(args.source, "web")
    os.makedirs(args.output, exist_ok=True)

    def read(*parts):
        with open(os.path.join(*parts), "rb") as source:
            return source.read()

    write(os.path.join(args.output, "index.html"),
          read(web, "index.html").replace(b"@VERSION@", args.version.encode()))
    for name in ("style.css", "page.js"):
        write(os.path.join(args.output, name), read(web, name))
    module = base64.b64encode(read(args.wasm)).decode("ascii")
    write(os.path.join(args.output, "tonegen-wasm.js"),
          ("// SPDX-License-Identifier: MIT\n"
           f"// tonegen {args.version} built to WebAssembly (platform/browser.cpp), in base64.\n"
           f'var TONEGEN_WASM = "{module}";\n').encode())
    for name in ("sonogram.png", "waveform.png"):
        shutil.copyfile(os.path.join(args.source, "docs", name), os.path.join(args.output, name))
    write(os.path.join(args.output, "README.txt"), read(args.source, "README.md"))
    write(os.path.join(args.output, "LICENSE.txt"), read(args.source, "LICENSE"))


if __name__ == "__main__":
    main()
