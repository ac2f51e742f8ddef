#!/usr/bin/python3
"""The browser build in a real browser (Debian's headless Chromium through
chromedriver): exact pictures and sound against orvane-export, and the page's
behaviour. Run by run-browser-tests.sh, which builds the page and the movies:

    browser_test.py HTML MOVIES_DIR ORVANE_EXPORT [SAMPLES_DIR]
"""
import base64
import json
import os
import pathlib
import struct
import subprocess
import sys
import tempfile
import time
import unittest

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.keys import Keys

from chromium import chromium_driver, quit_driver, wait_for

HTML, MOVIES, EXPORT = sys.argv[1:4]
SAMPLES = sys.argv[4] if len(sys.argv) > 4 else ""


def export(movie, *args):
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "out")
        subprocess.run([EXPORT, *[a.replace("OUT", out) for a in args], movie],
                       check=True, capture_output=True)
        with open(out, "rb") as f:
            return f.read()


def exported_frame(movie, n):
    return export(movie, "--from", str(n), "--to", str(n), "--video", "OUT")


def exported_sound(movie):
    wav = export(movie, "--audio", "OUT")
    # The PCM of the one data chunk.
    at = 12
    while at + 8 <= len(wav):
        tag, size = wav[at:at + 4], struct.unpack("<I", wav[at + 4:at + 8])[0]
        if tag == b"data":
            return wav[at + 8:at + 8 + size]
        at += 8 + size + (size & 1)
    raise AssertionError(f"{movie}: no data chunk")


def movie_facts(movie):
    out = subprocess.run([EXPORT, "--json", movie], check=True, capture_output=True, text=True)
    return json.loads(out.stdout)


def varied_movies():
    folder = os.path.join(MOVIES, "varied")
    return sorted(os.path.join(folder, f) for f in os.listdir(folder))


def sample_movies():
    if not SAMPLES or not os.path.isdir(SAMPLES):
        return []
    return sorted(os.path.join(SAMPLES, f) for f in os.listdir(SAMPLES) if f.endswith(".vmd"))


class Page:
    def __init__(self, driver):
        self.d = driver
        self.d.get("file://" + os.path.abspath(HTML))
        wait_for("the decoder to start", lambda: self.js("return window.orvane.ready"))
        self.canvas = self.d.find_element("id", "screen")

    def js(self, script, *args):
        return self.d.execute_script(script, *args)

    def attr(self, name):
        return self.canvas.get_attribute("data-" + name)

    def state(self):
        return self.attr("state")

    def frame(self):
        return int(self.attr("frame"))

    def message(self):
        return self.d.find_element("id", "message").text

    def open(self, path):
        self.js("document.getElementById('message').textContent = '';"
                "document.getElementById('screen').dataset.state = 'empty';")
        # The driver takes only canonical paths (a samples folder may be
        # named as "build/../samples").
        self.d.find_element("id", "picker").send_keys(os.path.realpath(path))
        wait_for(f"{path} to open or fail",
                 lambda: self.state() != "empty" or self.message())

    def key(self, key):
        ActionChains(self.d).send_keys(key).perform()

    def at_frame(self, n):
        wait_for(f"frame {n}", lambda: self.frame() == n and self.js(
            "return !!document.getElementById('position').textContent")
            and f"frame {n} /" in self.d.find_element("id", "position").text)

    def pixels(self):
        """The canvas's backing store as RGB bytes, width and height."""
        data = self.js(
            "const c = document.getElementById('screen');"
            "const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;"
            "const rgb = new Uint8Array(c.width * c.height * 3);"
            "for (let i = 0, j = 0; i < d.length; i += 4) {"
            "  rgb[j++] = d[i]; rgb[j++] = d[i + 1]; rgb[j++] = d[i + 2]; }"
            "let s = ''; for (let i = 0; i < rgb.length; i += 8192)"
            "  s += String.fromCharCode.apply(null, rgb.subarray(i, i + 8192));"
            "return [btoa(s), c.width, c.height];")
        return base64.b64decode(data[0]), data[1], data[2]


class BrowserTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.driver = chromium_driver()

    @classmethod
    def tearDownClass(cls):
        quit_driver(cls.driver)

    def setUp(self):
        self.page = Page(self.driver)

    def assertFrameExact(self, movie, n):
        self.page.at_frame(n)
        rgb, w, h = self.page.pixels()
        facts = movie_facts(movie)
        self.assertEqual((w, h), (facts["width"], facts["height"]))
        self.assertTrue(rgb == exported_frame(movie, n),
                        f"{os.path.basename(movie)}: frame {n} differs from the exporter's")

    def test_movies_play_exactly(self):
        """Every movie plays to its end feeding the worklet the exporter's
        sound, and frames 0, middle, middle +- 1 and last, reached by Home,
        a click on the bar, Right, Left and End, are the exporter's."""
        movies = sample_movies() + varied_movies() + [
            os.path.join(MOVIES, "study.vmd"), os.path.join(MOVIES, "damaged", "cut-short.vmd")]
        for movie in movies:
            with self.subTest(movie=os.path.basename(movie)):
                facts = movie_facts(movie)
                count = facts["frame_count"]
                self.page.js("window.orvane.recordSound = true;")
                self.page.open(movie)
                self.assertEqual(self.page.message(), "")
                self.assertEqual(int(self.page.attr("frames")), count)
                wait_for("the end", lambda: self.page.state() == "ended",
                         timeout=facts.get("duration_seconds", 10) + 30)
                self.assertIn(f"frame {count - 1} / {count}",
                              self.page.d.find_element("id", "position").text)
                if facts["has_sound"]:
                    fed = base64.b64decode(self.page.js(
                        "let s = ''; for (const c of window.orvane.soundLog)"
                        "  for (let i = 0; i < c.length; i += 8192)"
                        "    s += String.fromCharCode.apply(null, c.subarray(i, i + 8192));"
                        "return btoa(s);"))
                    self.assertTrue(fed == exported_sound(movie),
                                    f"the sound fed differs ({len(fed)} bytes)")
                self.page.key(Keys.HOME)
                self.assertFrameExact(movie, 0)
                self.assertEqual(self.page.state(), "paused")
                bar = self.page.d.find_element("id", "bar")
                ActionChains(self.page.d).move_to_element(bar).click().perform()
                wait_for("the click's frame", lambda: self.page.frame() > 0 or count < 3)
                mid = self.page.frame()
                self.assertLessEqual(abs(mid - (count - 1) / 2), 1 + count / 100)
                self.assertFrameExact(movie, mid)
                if mid + 1 < count:
                    self.page.key(Keys.RIGHT)
                    self.assertFrameExact(movie, mid + 1)
                    self.page.key(Keys.LEFT)
                    self.assertFrameExact(movie, mid)
                self.page.key(Keys.END)
                self.assertFrameExact(movie, count - 1)

    def test_zoom_and_full_screen_keep_pixels_exact(self):
        movie = varied_movies()[0]
        self.page.open(movie)
        facts = movie_facts(movie)
        w, h = facts["width"], facts["height"]
        self.page.key(" ")
        wait_for("the pause", lambda: self.page.state() in ("paused", "ended"))
        self.page.key(Keys.HOME)
        self.page.at_frame(0)
        one = exported_frame(movie, 0)
        for zoom in (2, 3, 4, 1):
            self.page.key(str(zoom))
            wait_for(f"zoom {zoom}", lambda: self.page.canvas.get_attribute("width") == str(w * zoom))
            rgb, cw, ch = self.page.pixels()
            self.assertEqual((cw, ch), (w * zoom, h * zoom))
            expected = bytearray()
            for y in range(h * zoom):
                row = one[(y // zoom) * w * 3:(y // zoom + 1) * w * 3]
                expected += b"".join(row[x * 3:x * 3 + 3] * zoom for x in range(w))
            self.assertTrue(rgb == bytes(expected), f"zoom {zoom}: pixels differ")
        self.page.key("a")  # 4:3: the same pixels, shown 1.2 times taller
        self.assertEqual(self.page.canvas.size["height"], round(h * 1.2))
        self.assertEqual(self.page.pixels()[0], one)
        self.page.key("a")
        self.page.key("f")
        wait_for("full screen", lambda: self.page.js("return !!document.fullscreenElement"))
        screen_w, screen_h = self.page.js("return [screen.width, screen.height]")
        fit = max(1, min(screen_w // w, screen_h // h))
        wait_for("the full-screen zoom",
                 lambda: self.page.canvas.get_attribute("width") == str(w * fit))
        self.page.key("f")
        wait_for("the window again", lambda: not self.page.js("return !!document.fullscreenElement"))
        wait_for("zoom 1 again", lambda: self.page.canvas.get_attribute("width") == str(w))

    def test_pause_resume_and_jump_while_playing(self):
        movie = os.path.join(MOVIES, "study.vmd")
        facts = movie_facts(movie)
        self.page.open(movie)
        wait_for("playing", lambda: self.page.state() == "playing" and self.page.frame() > 2)
        self.page.key(" ")
        wait_for("the pause", lambda: self.page.state() == "paused")
        held = self.page.frame()
        time.sleep(0.3)  # nothing may move while paused: a negative check
        self.assertEqual(self.page.frame(), held)
        self.page.key(" ")
        wait_for("playing on", lambda: self.page.state() == "playing" and self.page.frame() > held)
        before = self.page.frame()
        self.page.key(Keys.RIGHT)  # 5 seconds on
        jump = round(5 * facts["frame_rate"])
        wait_for("the jump", lambda: self.page.frame() >= min(before + jump, facts["frame_count"] - 1))
        self.assertIn(self.page.state(), ("playing", "ended"))

    def test_saved_frames_hold_the_pictures_pixels(self):
        """S saves the frame at 1x, Shift+S as shown (here zoomed 2x): the PNG
        files, read back, hold the canvas's pixels."""
        movie = varied_movies()[0]
        facts = movie_facts(movie)
        self.page.open(movie)
        self.page.key(" ")
        wait_for("the pause", lambda: self.page.state() in ("paused", "ended"))
        self.page.key(Keys.END)
        self.page.at_frame(facts["frame_count"] - 1)
        self.page.js("window.orvaneSaved = [];"
                     "HTMLAnchorElement.prototype.click = function () {"
                     "  window.orvaneSaved.push([this.download, this.href]); };")
        one = exported_frame(movie, facts["frame_count"] - 1)
        for zoom, shift, suffix in ((1, False, ""), (2, True, "_shown")):
            self.page.key(str(zoom))
            keys = ActionChains(self.page.d)
            if shift:
                keys.key_down(Keys.SHIFT).send_keys("s").key_up(Keys.SHIFT).perform()
            else:
                keys.send_keys("s").perform()
            wait_for("the saved file", lambda: self.page.js("return window.orvaneSaved.length"))
            name, rgb, w, h = self.page.d.execute_async_script(
                "const done = arguments[0];"
                "const [name, href] = window.orvaneSaved.pop();"
                "fetch(href).then((r) => r.blob()).then(createImageBitmap).then((b) => {"
                "  const c = new OffscreenCanvas(b.width, b.height).getContext('2d');"
                "  c.drawImage(b, 0, 0);"
                "  const d = c.getImageData(0, 0, b.width, b.height).data;"
                "  let s = '';"
                "  for (let i = 0; i < d.length; i += 4) s += String.fromCharCode(d[i], d[i + 1], d[i + 2]);"
                "  done([name, btoa(s), b.width, b.height]); });")
            stem = os.path.splitext(os.path.basename(movie))[0]
            self.assertEqual(name, f"{stem}_{facts['frame_count'] - 1:05d}{suffix}.png")
            self.assertEqual((w, h), (facts["width"] * zoom, facts["height"] * zoom))
            if zoom == 1:
                self.assertTrue(base64.b64decode(rgb) == one, "the saved frame differs")
            else:
                self.assertTrue(base64.b64decode(rgb) == self.page.pixels()[0],
                                "the frame saved as shown differs from the canvas")

    def test_movie_info_is_the_desktop_text(self):
        movie = (sample_movies() or varied_movies())[0]
        self.page.open(movie)
        self.page.key("i")
        info = subprocess.run([EXPORT, "--info", movie], check=True, capture_output=True,
                              text=True).stdout
        text = self.page.js("return document.getElementById('info-text').textContent")
        self.assertEqual(text + "\n", info)

    def test_damaged_files_give_reasons_and_the_next_movie_opens(self):
        good = varied_movies()[0]
        for name in ("not-a-movie.vmd", "huge-picture.vmd"):
            with self.subTest(name=name):
                path = os.path.join(MOVIES, "damaged", name)
                reason = subprocess.run([EXPORT, "--info", path], capture_output=True,
                                        text=True).stderr.strip()
                reason = reason.split(": ", 2)[2]
                self.page.open(path)
                wait_for("the reason", self.page.message)
                self.assertEqual(self.page.message(), f"{name}: {reason}")
                self.assertEqual(self.page.state(), "empty")
                self.page.open(good)
                wait_for("the next movie", lambda: self.page.state() in ("playing", "ended"))
                self.assertEqual(self.page.message(), "")

    def test_dropped_movies_make_a_list(self):
        movies = varied_movies()[:2]
        files = [(os.path.basename(m), base64.b64encode(pathlib.Path(m).read_bytes()).decode())
                 for m in movies]
        self.page.js(
            "const dt = new DataTransfer();"
            "for (const [name, b64] of arguments[0]) {"
            "  const bytes = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));"
            "  dt.items.add(new File([bytes], name)); }"
            "document.body.dispatchEvent(new DragEvent('dragover', {bubbles: true, dataTransfer: dt}));"
            "document.body.dispatchEvent(new DragEvent('drop', {bubbles: true, dataTransfer: dt}));",
            files)
        counts = [movie_facts(m)["frame_count"] for m in movies]
        wait_for("the first dropped movie", lambda: self.page.state() != "empty")
        self.assertEqual(int(self.page.attr("frames")), counts[0])
        self.assertEqual(self.page.js("return document.getElementById('playlist').options.length"), 2)
        self.page.key(Keys.PAGE_DOWN)
        wait_for("the second", lambda: self.page.js(
            "return document.title.startsWith(arguments[0])", files[1][0]))
        self.assertEqual(int(self.page.attr("frames")), counts[1])

    def test_hostile_movie_leaves_the_page_responsive(self):
        self.page.js(
            "window.orvaneClicks = [];"
            "document.getElementById('help-button').addEventListener('click',"
            "  (e) => window.orvaneClicks.push(performance.now() - e.timeStamp));")
        self.page.open(os.path.join(MOVIES, "hostile", "heavy-lz.vmd"))
        # Paused on its first picture, so that the page draws no more of its
        # 2048x2048 pictures, while the worker's background pass chews on the
        # file's frames.
        wait_for("the first frame", lambda: self.page.d.find_element("id", "position").text)
        self.page.key(" ")
        wait_for("the pause", lambda: self.page.state() == "paused")
        button = self.page.d.find_element("id", "help-button")
        for _ in range(6):
            ActionChains(self.page.d).click(button).perform()
        self.assertFalse(self.page.js("return window.orvane.snapshotsDone"),
                         "the worker was done before the clicks")
        clicks = self.page.js("return window.orvaneClicks")
        self.assertEqual(len(clicks), 6)
        self.assertLess(max(clicks), 100, f"click answers took {clicks} ms")
        good = varied_movies()[0]
        self.page.open(good)
        wait_for("the next movie", lambda: self.page.state() in ("playing", "ended"))


if __name__ == "__main__":
    # ORVANE_BROWSER_TESTS may name some of the tests (BrowserTest.test_...).
    unittest.main(argv=[sys.argv[0], "-v"] + os.environ.get("ORVANE_BROWSER_TESTS", "").split())
