"""XFCE's thumbnail service (tumbler) makes orvane-thumbnail's thumbnails.

A private session bus, a private MIME database that knows *.vmd, the
project's .thumbnailer entry (orvane-thumbnail found on the PATH, as the
installed one is) and tumblerd itself. The test asks over D-Bus, as a file
manager does, for the thumbnail of the demo movie and of a file that is no
movie, waits for tumbler's signals and checks what it stored: the demo's
thumbnail pixel for pixel as orvane-thumbnail writes it, and none for the
other.

Tumbler makes the output file itself, runs the Exec line and reads the result
through the descriptor it holds, so this fails when the thumbnailer replaces
the file instead of writing into it.

  tumbler_makes_thumbnails.py ORVANE_THUMBNAIL ORVANE_MKDEMO THUMBNAILER_ENTRY MIME_XML

Exits 77 (skipped) when tumbler, D-Bus or their Python bindings are missing,
unless ORVANE_REQUIRE_TOOLS is set (the full test run in CI): then it fails.
"""
import hashlib
import os
import shutil
import subprocess
import sys
import tempfile
import time

TUMBLERD = "/usr/lib/x86_64-linux-gnu/tumbler-1/tumblerd"
BUS_NAME = "org.freedesktop.thumbnails.Thumbnailer1"
OBJECT = "/org/freedesktop/thumbnails/Thumbnailer1"
TIMEOUT = 60  # seconds for the whole exchange with tumbler


def missing(what):
    if os.environ.get("ORVANE_REQUIRE_TOOLS"):
        print(f"tumbler_makes_thumbnails: FAIL: {what} is not installed", file=sys.stderr)
        sys.exit(1)
    print(f"tumbler_makes_thumbnails: {what} is not installed; skipped")
    sys.exit(77)


def fail(message):
    print("tumbler_makes_thumbnails: FAIL: " + message, file=sys.stderr)
    sys.exit(1)


try:
    from gi.repository import Gio, GLib
except ImportError:
    missing("python3-gi")
for tool, package in ((TUMBLERD, "tumbler"), ("dbus-daemon", "dbus"),
                      ("update-mime-database", "shared-mime-info"),
                      ("identify", "imagemagick"), ("compare", "imagemagick")):
    if not shutil.which(tool):
        missing(package)


def wait_for(condition, seconds, what):
    end = time.monotonic() + seconds
    while not condition():
        if time.monotonic() > end:
            fail("timed out waiting for " + what)
        time.sleep(0.02)


def size_of(png):
    out = subprocess.run(["identify", "-format", "%w %h", png], capture_output=True, text=True)
    if out.returncode != 0:
        fail(f"{png} does not decode: {out.stderr.strip()}")
    return tuple(int(n) for n in out.stdout.split())


def main():
    thumbnailer, mkdemo, entry, mime_xml = sys.argv[1:5]
    work = tempfile.mkdtemp()
    processes = []
    try:
        runtime = os.path.join(work, "runtime")
        os.mkdir(runtime, 0o700)
        data = os.path.join(work, "data")
        os.makedirs(os.path.join(data, "thumbnailers"))
        os.makedirs(os.path.join(data, "mime", "packages"))
        shutil.copy(entry, os.path.join(data, "thumbnailers"))
        shutil.copy(mime_xml, os.path.join(data, "mime", "packages"))
        env = dict(os.environ)
        env.update({
            "HOME": os.path.join(work, "home"),
            "XDG_RUNTIME_DIR": runtime,
            "XDG_CACHE_HOME": os.path.join(work, "cache"),
            "XDG_CONFIG_HOME": os.path.join(work, "config"),
            "XDG_DATA_HOME": os.path.join(work, "home-data"),
            "XDG_DATA_DIRS": data + ":/usr/share",
            "DBUS_SESSION_BUS_ADDRESS": "unix:path=" + os.path.join(runtime, "bus"),
            "PATH": os.path.dirname(os.path.abspath(thumbnailer)) + ":" + os.environ["PATH"],
        })
        os.makedirs(env["HOME"])
        subprocess.run(["update-mime-database", os.path.join(data, "mime")], check=True, env=env)

        movie = os.path.join(work, "movies", "demo.vmd")
        os.makedirs(os.path.dirname(movie))
        subprocess.run([mkdemo, movie], check=True, stdout=subprocess.DEVNULL)
        junk = os.path.join(work, "movies", "junk.vmd")
        with open(junk, "wb") as f:
            f.write(b"not a movie" * 20)
        expected = os.path.join(work, "expected.png")
        subprocess.run([thumbnailer, "-s", "128", movie, expected], check=True)

        processes.append(subprocess.Popen(
            ["dbus-daemon", "--session", "--address=" + env["DBUS_SESSION_BUS_ADDRESS"],
             "--nofork", "--nopidfile"], env=env))
        wait_for(lambda: os.path.exists(os.path.join(runtime, "bus")), 10, "the session bus")
        processes.append(subprocess.Popen([TUMBLERD], env=env))

        bus = Gio.DBusConnection.new_for_address_sync(
            env["DBUS_SESSION_BUS_ADDRESS"],
            Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
            | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)

        def owned():
            if processes[-1].poll() is not None:
                fail(f"tumblerd ended with {processes[-1].returncode}")
            reply = bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                  "org.freedesktop.DBus", "NameHasOwner",
                                  GLib.Variant("(s)", (BUS_NAME,)), None,
                                  Gio.DBusCallFlags.NONE, -1, None)
            return reply.unpack()[0]
        wait_for(owned, 20, "tumblerd on the bus")

        ready, errors, finished = set(), {}, set()

        def on_signal(_bus, _sender, _path, _iface, name, params):
            args = params.unpack()
            if name == "Ready":
                ready.update(args[1])
            elif name == "Error":
                for uri in args[1]:
                    errors[uri] = args[3]
            elif name == "Finished":
                finished.add(args[0])
        bus.signal_subscribe(None, BUS_NAME, None, OBJECT, None, Gio.DBusSignalFlags.NONE,
                             on_signal)

        uris = ["file://" + movie, "file://" + junk]
        handle = bus.call_sync(BUS_NAME, OBJECT, BUS_NAME, "Queue",
                               GLib.Variant("(asasssu)", (uris, ["video/x-sierra-vmd"] * 2,
                                                          "normal", "default", 0)),
                               None, Gio.DBusCallFlags.NONE, -1, None).unpack()[0]
        timed_out = []
        GLib.timeout_add_seconds(TIMEOUT, lambda: timed_out.append(True))
        context = GLib.MainContext.default()
        while handle not in finished:
            if timed_out:
                fail(f"tumbler did not finish in {TIMEOUT} s (ready: {sorted(ready)}, "
                     f"errors: {errors})")
            context.iteration(True)

        cache = os.path.join(env["XDG_CACHE_HOME"], "thumbnails", "normal")
        stored = os.path.join(cache, hashlib.md5(uris[0].encode()).hexdigest() + ".png")
        if uris[0] not in ready:
            fail(f"no thumbnail for the movie: {errors.get(uris[0], 'no signal')}")
        if not os.path.exists(stored):
            fail(f"tumbler reported the movie ready, but {stored} is missing")
        if size_of(stored) != size_of(expected):
            fail(f"the thumbnail is {size_of(stored)}, orvane-thumbnail makes {size_of(expected)}")
        diff = subprocess.run(["compare", "-metric", "AE", stored, expected, "null:"],
                              capture_output=True, text=True)
        if diff.stderr.strip() != "0":
            fail(f"the stored thumbnail differs from orvane-thumbnail's in {diff.stderr.strip()} "
                 "pixels")
        print(f"ok: tumbler stored the movie's {size_of(stored)} thumbnail")

        junk_stored = os.path.join(cache, hashlib.md5(uris[1].encode()).hexdigest() + ".png")
        if uris[1] in ready or os.path.exists(junk_stored):
            fail("tumbler made a thumbnail of a file that is no movie")
        if uris[1] not in errors:
            fail("no Error signal for the file that is no movie")
        print(f"ok: no thumbnail for a file that is no movie ({errors[uris[1]]})")
    finally:
        for p in reversed(processes):
            p.terminate()
            try:
                p.wait(10)
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait()
        shutil.rmtree(work, ignore_errors=True)


main()
