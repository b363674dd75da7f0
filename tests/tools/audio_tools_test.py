#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The audio tools people already use, opening tonegen's output.

    audio_tools_test.py TONEGEN TOOL

TOOL is sox, ffmpeg, sndfile or wave. The tool reads four inputs: the
complete file, the complete output arriving through a pipe, a file left by a
run that failed part-way (stopped by a file-size limit), and a pipe cut off
early. Each time it must report 1 channel, 44,100 Hz and 8-bit unsigned
samples, 16,711,680 frames for the complete output, and decode samples that
are byte for byte the data that was written.
"""

import hashlib
import os
import re
import shlex
import subprocess
import sys
import tempfile
import wave

FRAMES = 16711680
HEADER = 44
# SHA-256 of the data bytes of a complete run, as the tone's rules give them.
DATA_SHA256 = "3943209e31d9849eb345ffe5cf59b55f0b07d792f99ef05376e354d5b2103631"
# A limit of 1,000 KiB stops the run at its 8,000th write of 128 bytes.
LIMIT_KIB = 1000
# Where the pipe is cut: not on a write boundary, so the tool gets part of
# one of tonegen's writes.
PIPE_CUT = 777777


class Source:
    """One input: a file the tool opens by name, or a shell pipeline whose
    output reaches the tool's standard input."""

    def __init__(self, name, path=None, pipeline=None, data=None, complete=False):
        self.name = name
        self.path = path
        self.pipeline = pipeline
        self.data = data  # the data bytes the tool must decode
        self.complete = complete

    def run(self, argv, name_for_pipe="-"):
        """Runs argv with this source in place of the word INPUT; returns
        (stdout bytes, stderr text)."""
        if self.path is not None:
            args = [self.path if a == "INPUT" else a for a in argv]
            r = subprocess.run(args, stdin=subprocess.DEVNULL, capture_output=True)
        else:
            args = [name_for_pipe if a == "INPUT" else a for a in argv]
            # tonegen's own complaint when the reader stops early goes to a
            # file of its own, not into the tool's messages.
            script = f"{{ {self.pipeline}; }} 2>>producer-stderr.txt | {shlex.join(args)}"
            r = subprocess.run(["bash", "-c", script], stdin=subprocess.DEVNULL,
                               capture_output=True)
        if r.returncode != 0:
            raise AssertionError(f"{args[0]} on {self.name} exited {r.returncode}: "
                                 f"{r.stderr.decode(errors='replace')}")
        return r.stdout, r.stderr.decode(errors="replace")


def field(pattern, text):
    m = re.search(pattern, text, re.MULTILINE)
    return m.group(1) if m else None


# Each tool: probe(source) gives what it reports, as a dict of channels,
# rate, unsigned8 (the sample format it names is 8-bit unsigned), frames
# (None where the tool does not tell) and the raw text; decode(source) gives
# the samples it decodes, as bytes.

def sox_probe(src):
    # At -V3 sox describes its input before the statistics.
    _, stat = src.run(["sox", "-V3", "-t", "wav", "INPUT", "-n", "stat"])
    if src.path is not None:
        info, _ = src.run(["soxi", "INPUT"])
        info = info.decode()
    else:
        # soxi guesses the type of its input from a first read of 256
        # bytes and cannot go back on a pipe that gave it fewer, as
        # tonegen's first write of 128 may; through a pipe, sox is told
        # the type and describes the input itself.
        info = stat[:stat.index("Output File")]
    return {
        "channels": int(field(r"^Channels\s*:\s*(\d+)", info)),
        "rate": int(field(r"^Sample Rate\s*:\s*(\d+)", info)),
        "unsigned8": field(r"^Sample Encoding\s*:\s*(.*)$", info) == "8-bit Unsigned Integer PCM",
        "frames": int(field(r"= (\d+) samples", info)),
        "decoded": int(field(r"^Samples read:\s*(\d+)", stat)),
        "text": (info if src.path is not None else "") + stat,
    }


def sox_decode(src):
    out, _ = src.run(["sox", "-V1", "-D", "-t", "wav", "INPUT", "-t", "u8", "-"])
    return out


def ffmpeg_probe(src):
    out, _ = src.run(["ffprobe", "-v", "error", "-show_entries",
                      "stream=codec_name,sample_fmt,channels,sample_rate,bits_per_sample,"
                      "duration_ts,duration", "-of", "default=nw=1", "INPUT"], "pipe:0")
    text = out.decode()
    frames = field(r"^duration_ts=(\d+)$", text)  # N/A from a pipe: it cannot look ahead
    return {
        "channels": int(field(r"^channels=(\d+)$", text)),
        "rate": int(field(r"^sample_rate=(\d+)$", text)),
        "unsigned8": field(r"^codec_name=(.*)$", text) == "pcm_u8"
        and field(r"^bits_per_sample=(\d+)$", text) == "8",
        "frames": int(frames) if frames else None,
        "text": text,
    }


def ffmpeg_decode(src):
    out, _ = src.run(["ffmpeg", "-nostdin", "-v", "error", "-i", "INPUT",
                      "-f", "u8", "-c:a", "pcm_u8", "pipe:1"], "pipe:0")
    return out


def sndfile_probe(src):
    out, _ = src.run(["sndfile-info", "INPUT"])
    text = out.decode(errors="replace")
    # 0x00010005: a WAV container (0x010000) of unsigned 8-bit PCM (0x0005).
    return {
        "channels": int(field(r"^Channels\s*:\s*(\d+)", text)),
        "rate": int(field(r"^Sample Rate\s*:\s*(\d+)", text)),
        "unsigned8": field(r"^Format\s*:\s*(0x[0-9A-Fa-f]+)", text) == "0x00010005",
        "frames": int(field(r"^Frames\s*:\s*(\d+)", text)),
        "text": text,
    }


def sndfile_decode(src):
    raw = f"decoded-{src.name}.raw"
    src.run(["sndfile-convert", "-pcmu8", "INPUT", raw])
    with open(raw, "rb") as f:
        data = f.read()
    os.remove(raw)
    return data


def with_wave(src, use):
    if src.path is not None:
        with wave.open(src.path, "rb") as w:
            return use(w)
    with open("producer-stderr.txt", "ab") as err:
        producer = subprocess.Popen(["bash", "-c", src.pipeline], stdin=subprocess.DEVNULL,
                                    stdout=subprocess.PIPE, stderr=err)
        try:
            with wave.open(producer.stdout, "rb") as w:
                return use(w)
        finally:
            producer.stdout.close()
            producer.wait()


def wave_probe(src):
    def params(w):
        p = w.getparams()
        # Python's wave gives the sample width in bytes; a width of one byte
        # is unsigned in WAVE, and the module hands the bytes over as they
        # are. It reads "NONE" as the compression of plain PCM.
        return {
            "channels": p.nchannels,
            "rate": p.framerate,
            "unsigned8": p.sampwidth == 1 and p.comptype == "NONE",
            "frames": p.nframes,
            "text": repr(p) + "\n",
        }
    return with_wave(src, params)


def wave_decode(src):
    return with_wave(src, lambda w: w.readframes(FRAMES + 1))


TOOLS = {
    "sox": (sox_probe, sox_decode),
    "ffmpeg": (ffmpeg_probe, ffmpeg_decode),
    "sndfile": (sndfile_probe, sndfile_decode),
    "wave": (wave_probe, wave_decode),
}


def make_sources(tonegen):
    q = shlex.quote(tonegen)
    r = subprocess.run(["bash", "-c", f"{q} > complete.wav"], capture_output=True)
    assert r.returncode == 0 and r.stderr == b"", f"complete run: {r.returncode} {r.stderr!r}"
    with open("complete.wav", "rb") as f:
        complete = f.read()[HEADER:]
    assert hashlib.sha256(complete).hexdigest() == DATA_SHA256, "complete run: wrong data"

    # A run stopped by a file-size limit, as a full disk would stop it: the
    # header still announces the whole length.
    r = subprocess.run(["bash", "-c", f"ulimit -f {LIMIT_KIB}; {q} > cut.wav"],
                       capture_output=True)
    assert r.returncode == 101, f"limited run exited {r.returncode}"
    with open("cut.wav", "rb") as f:
        cut = f.read()
    assert len(cut) == LIMIT_KIB * 1024, f"limited run left {len(cut)} bytes"
    # RIFF size 36 + 16,711,680 and data size 16,711,680: the full length.
    sizes = (int.from_bytes(cut[4:8], "little"), int.from_bytes(cut[40:44], "little"))
    assert sizes == (36 + FRAMES, FRAMES), f"limited run: header announces {sizes}"

    return [
        Source("file", path="complete.wav", data=complete, complete=True),
        Source("pipe", pipeline=q, data=complete, complete=True),
        Source("cut-file", path="cut.wav", data=cut[HEADER:]),
        Source("cut-pipe", pipeline=f"{q} | head -c {PIPE_CUT}",
               data=complete[:PIPE_CUT - HEADER]),
    ]


def main():
    tonegen, tool = os.path.abspath(sys.argv[1]), sys.argv[2]
    probe, decode = TOOLS[tool]
    failures = []
    with tempfile.TemporaryDirectory(prefix=f"audio-{tool}-", dir=os.getcwd()) as scratch:
        os.chdir(scratch)
        for src in make_sources(tonegen):
            try:
                report = probe(src)
                print(f"--- {tool} on {src.name}:\n{report['text']}", end="")
                expect = {"channels": 1, "rate": 44100, "unsigned8": True}
                if src.complete:
                    expect["frames"] = FRAMES
                    if "decoded" in report:
                        expect["decoded"] = FRAMES
                elif "decoded" in report:
                    expect["decoded"] = len(src.data)
                if tool == "ffmpeg" and src.pipeline is not None:
                    expect.pop("frames", None)  # ffprobe gives no length on a pipe
                for key, value in expect.items():
                    if report.get(key) != value:
                        failures.append(f"{src.name}: {key} is {report.get(key)}, not {value}")

                data = decode(src)
                same = data == src.data
                print(f"decoded {len(data)} bytes, "
                      f"{'the same as' if same else 'NOT the same as'} the {len(src.data)} written")
                if not same:
                    failures.append(f"{src.name}: decoded {len(data)} bytes that differ from the "
                                    f"{len(src.data)} written")
            except AssertionError as e:
                failures.append(str(e))
        os.chdir("..")
    for f in failures:
        print(f"FAILED: {f}")
    print(f"{tool}: {'ok' if not failures else f'{len(failures)} failed'}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
