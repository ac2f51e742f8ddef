#!/usr/bin/python3
"""Writes the one self-contained orvane.html: the page's template with its
style, the worker (the WebAssembly core and the worker's code), the sound
worklet and the page's script put in place.

    assemble.py CORE_JS PAGE_DIR OUT_HTML
"""
import os
import sys


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def main():
    if len(sys.argv) != 4:
        sys.exit("usage: assemble.py CORE_JS PAGE_DIR OUT_HTML")
    core, page, out = sys.argv[1:]
    parts = {
        "/*@STYLE@*/": read(os.path.join(page, "style.css")),
        "/*@WORKER@*/": read(core) + "\n" + read(os.path.join(page, "worker.js")),
        "/*@WORKLET@*/": read(os.path.join(page, "worklet.js")),
        "/*@MAIN@*/": read(os.path.join(page, "main.js")),
    }
    html = read(os.path.join(page, "orvane.html"))
    for mark, text in parts.items():
        # A script's text ends at the first "</script": none may hold one.
        if "</script" in text.lower() or "</style" in text.lower():
            sys.exit(f"assemble.py: {mark} holds a closing tag")
        if html.count(mark) != 1:
            sys.exit(f"assemble.py: the template must hold {mark} once")
        html = html.replace(mark, text)
    tmp = out + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write(html)
    os.replace(tmp, out)


if __name__ == "__main__":
    main()
