# SPDX-License-Identifier: MIT
"""Packs a zip whose bytes follow from its entries alone (ZipPackage.cmake).

    make-zip.py --output ZIP --time SECONDS {--text|--binary} NAME=FILE...

Each entry is NAME in the archive with the contents of FILE, in the order
given; a --text entry's LF line ends become CR LF, as DOS and Windows
tools show text. Every entry has the time SECONDS (since 1970, UTC) and
nothing of the file on disk: no owner, no mode, no access or change time,
no extra field. The zip is written to a temporary name first, so that a
failed run leaves no half-written archive.
"""

import argparse
import os
import time
import zipfile


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--output", required=True)
    parser.add_argument("--time", type=int, required=True)
    for kind in ("text", "binary"):
        parser.add_argument(f"--{kind}", dest="entries", action="append", default=[],
                            type=lambda entry, kind=kind: (kind, *entry.split("=", 1)))
    args = parser.parse_args()

    # A zip entry keeps its time as a DOS date and time, to two seconds.
    stamp = time.gmtime(args.time)[:6]
    partial = args.output + ".partial"
    with zipfile.ZipFile(partial, "w") as archive:
        for kind, name, path in args.entries:
            with open(path, "rb") as source:
                data = source.read()
            if kind == "text":
                data = data.replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")
            entry = zipfile.ZipInfo(name, date_time=stamp)
            entry.create_system = 0  # MS-DOS: attributes, not a Unix mode
            entry.external_attr = 0
            entry.compress_type = zipfile.ZIP_DEFLATED
            archive.writestr(entry, data, compresslevel=9)
    os.replace(partial, args.output)


if __name__ == "__main__":
    main()
