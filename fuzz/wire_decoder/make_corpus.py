#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes the seed corpus: real event frames, each file led by its read-size bytes
(see fuzz_wire_decoder.cpp). Run from anywhere; rewrites corpus/."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def text(s, encoding="cp1251"):
    return s.encode(encoding) + b"\0"


def frame(name, payload=b""):
    return name.encode() + b"\0" + struct.pack("<i", len(payload)) + payload


def url_data(id_, url, finished, response="", path="", http=200, error=0, inet=0, cache=0):
    return frame("URL_DATA", struct.pack("<iHI", id_, http, error) + text(url)
                 + struct.pack("<iQiqQqB", 0, inet, 0, 0, cache, 0, finished)
                 + text(response) + text(path, "utf-8"))


def options(server_port, tile, files, max_zoom, gui_port, flags=(1, 0, 1, 1, 0)):
    update_root, cache_only, tc_write, test_tiles, any_version = flags
    return frame("OPTIONS", struct.pack("<HBB", server_port, update_root, cache_only) + text(tile)
                 + text(files) + struct.pack("<BBBiH", tc_write, test_tiles, any_version, max_zoom,
                                             gui_port))


STAT = frame("STAT", struct.pack("<6q", 1 << 33, 5, 123456789012, 0, 42, -1))
VERSION = frame("VERSION", text("Vantorix 1.4 Сборка") + text("build 77"))
START = url_data(7, "http://khms0.example.com/kh/v=937&x=1234&y=2345&z=12", 0)
FINISH = url_data(7, "http://khms0.example.com/kh/v=937&x=1234&y=2345&z=12", 1, "HTTP/1.1 200 OK",
                  "/var/cache/vantorix/z12/x1234/y2345.jpg", inet=1 << 32, cache=512)
FAILED = url_data(8, "http://тайлы.example/карта", 1, "Соединение разорвано", "/кэш/файл",
                  http=0, error=10053)
OPTIONS = options(8080, "C:\\Кэш\\tiles", "cache_web", 17, 1025)
EMPTY_OPTIONS = options(0, "", "", 0, 0, (0, 0, 0, 0, 0))
OK = frame("OK")

SEEDS = {
    "ok_padding_monitor": b"\0" + OK + b"\0\0\0" + frame("MONITOR_STARTED"),
    "stat": b"\0" + STAT,
    "version_cp1251": b"\1\4" + VERSION,
    "url_data_start_finish": b"\2\x1f\x02" + START + FINISH,
    "url_data_cyrillic": b"\0" + FAILED,
    "options": b"\3\0\5\xff" + OPTIONS,
    "options_empty_paths": b"\0" + EMPTY_OPTIONS,
    "mixed_stream": b"\4\x0f\x40\x01\x80" + b"\0\0" + OK + STAT + VERSION + START
                    + frame("MONITOR_STARTED") + FINISH + frame("MONITOR_STOPPED") + OPTIONS
                    + frame("ok") + frame("SOMETHING_NEW", b"\1\2\3") + b"\0" + OK,
    "short_stat": b"\0" + frame("STAT", b"\1" * 47),
    "version_one_text": b"\0" + frame("VERSION", text("1.0")),
    "cut_frame": b"\1\x07" + FINISH[:40],
    "negative_size": b"\0" + OK + b"STAT\0\xff\xff\xff\xff",
    # A frame longer than one 32 KiB read, cut by full reads and by small ones.
    "long_url_across_reads": b"\2\xff\x05" + START
                             + url_data(9, "http://t.example/" + "x" * 40000, 1, "OK", "/c/f")
                             + OK,
    # An unknown event with a long name is skipped; the stream goes on.
    "long_unknown_name": b"\1\x81" + frame("N" * 3000, b"\1\2") + VERSION,
}


def main():
    corpus = os.path.join(HERE, "corpus")
    os.makedirs(corpus, exist_ok=True)
    for name in os.listdir(corpus):
        os.remove(os.path.join(corpus, name))
    for name, data in SEEDS.items():
        with open(os.path.join(corpus, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
