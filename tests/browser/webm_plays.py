#!/usr/bin/python3
"""Plays orvane-export's WebM files in a real browser (Chromium, headless).

A lossy file with sound and a lossless 1x file of the demo movie are served
over HTTP to a page with a <video> element. The page must play them to the
end; the test checks the duration and size the browser reports, that an
AudioContext analyser hears the sound, and that frames drawn to a canvas
match the exporter's raw frames within a small tolerance for the browser's
own colour handling.

  webm_plays.py ORVANE_EXPORT ORVANE_MKDEMO
"""
import http.server
import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading



def missing(what):
    """Skips (77) for a missing tool, or fails where every tool must be there
    (ORVANE_REQUIRE_TOOLS, set by the full test run in CI)."""
    if os.environ.get("ORVANE_REQUIRE_TOOLS"):
        print(f"webm_plays: FAIL: {what} is not installed", file=sys.stderr)
        sys.exit(1)
    print(f"webm_plays: {what} is not installed; skipped")
    sys.exit(77)


try:
    from selenium import webdriver
    from selenium.webdriver.chrome.options import Options
    from selenium.webdriver.chrome.service import Service
except ImportError:
    missing("Selenium for Python (python3-selenium)")

PAGE = """<!doctype html>
<html><body>
<video id="v" preload="auto" playsinline></video>
<canvas id="c"></canvas>
<script>
const video = document.getElementById('v');
function once(target, name) {
  return new Promise(resolve => target.addEventListener(name, resolve, {once: true}));
}
// Plays the file to its end; returns what the browser reports and the
// loudest level the analyser heard.
window.playThrough = async function (src) {
  window.stage = 'loading';
  const loaded = once(video, 'loadedmetadata');
  video.src = src;
  await loaded;
  window.stage = 'loaded';
  // An element feeds one source node in its life: made once, kept.
  if (!window.analyser) {
    window.context = new AudioContext();
    window.analyser = context.createAnalyser();
    context.createMediaElementSource(video).connect(analyser);
    analyser.connect(context.destination);
  }
  const samples = new Float32Array(analyser.fftSize);
  let peak = 0;
  const listen = setInterval(() => {
    analyser.getFloatTimeDomainData(samples);
    for (const s of samples) peak = Math.max(peak, Math.abs(s));
  }, 10);
  const ended = once(video, 'ended');
  window.stage = 'resuming';
  await context.resume();
  window.stage = 'playing';
  await video.play();
  window.stage = 'waiting for the end';
  await ended;
  clearInterval(listen);
  return {duration: video.duration, width: video.videoWidth, height: video.videoHeight,
          peak: peak, error: video.error ? video.error.message : null};
};
// Plays the file and compares every frame the browser shows (drawn to a
// canvas as it is shown) with the exporter's raw frame of the same time.
window.compareFrames = async function (src, rawUrl, fps) {
  const raw = new Uint8Array(await (await fetch(rawUrl)).arrayBuffer());
  const loaded = once(video, 'loadedmetadata');
  video.src = src;
  await loaded;
  const canvas = document.getElementById('c');
  canvas.width = video.videoWidth;
  canvas.height = video.videoHeight;
  const g = canvas.getContext('2d', {willReadFrequently: true});
  const size = canvas.width * canvas.height * 3;
  const results = [];
  const onFrame = (now, meta) => {
    const k = Math.round(meta.mediaTime * fps);
    g.drawImage(video, 0, 0);
    const rgba = g.getImageData(0, 0, canvas.width, canvas.height).data;
    let largest = 0, total = 0;
    for (let i = 0, j = k * size; i < rgba.length; i += 4, j += 3) {
      for (let c = 0; c < 3; ++c) {
        const d = Math.abs(rgba[i + c] - raw[j + c]);
        largest = Math.max(largest, d);
        total += d;
      }
    }
    results.push({frame: k, largest: largest, mean: total / size});
    if (!video.ended) video.requestVideoFrameCallback(onFrame);
  };
  video.requestVideoFrameCallback(onFrame);
  const ended = once(video, 'ended');
  await video.play();
  await ended;
  return results;
};
</script></body></html>
"""


def fail(message):
    print("webm_plays: " + message, file=sys.stderr)
    sys.exit(1)


def main():
    exporter, mkdemo = sys.argv[1], sys.argv[2]
    chromium = shutil.which("chromium")
    driver_path = shutil.which("chromedriver")
    if not chromium or not driver_path:
        missing("chromium or chromedriver")
    work = tempfile.mkdtemp()
    try:
        movie = os.path.join(work, "demo.vmd")
        subprocess.run([mkdemo, movie], check=True, stdout=subprocess.DEVNULL)
        facts = json.loads(subprocess.run([exporter, "--json", movie], check=True,
                                          capture_output=True).stdout)
        width, height = facts["width"], facts["height"]
        fps = facts["frame_rate"]
        frames = facts["frame_count"]
        # The demo's first seconds keep the test short.
        last = min(frames, int(fps * 3)) - 1
        common = ["--from", "0", "--to", str(last)]
        subprocess.run([exporter, "--webm", os.path.join(work, "lossy.webm"), "--scale", "2",
                        *common, movie], check=True)
        subprocess.run([exporter, "--webm", os.path.join(work, "exact.webm"), "--lossless",
                        "--video", os.path.join(work, "exact.rgb"), *common, movie], check=True)
        with open(os.path.join(work, "page.html"), "w") as f:
            f.write(PAGE)

        class Quiet(http.server.SimpleHTTPRequestHandler):
            def __init__(self, *args, **kwargs):
                super().__init__(*args, directory=work, **kwargs)

            def log_message(self, *args):
                pass

        server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Quiet)
        threading.Thread(target=server.serve_forever, daemon=True).start()
        base = "http://127.0.0.1:%d/" % server.server_address[1]

        options = Options()
        options.binary_location = chromium
        for arg in ("--headless=new", "--no-sandbox", "--disable-gpu",
                    "--disable-background-networking", "--disable-component-update",
                    "--disable-sync", "--no-first-run", "--autoplay-policy=no-user-gesture-required",
                    "--user-data-dir=" + os.path.join(work, "profile")):
            options.add_argument(arg)
        driver = webdriver.Chrome(service=Service(driver_path), options=options)
        try:
            driver.set_script_timeout(60)
            driver.get(base + "page.html")
            count = last + 1
            want_duration = count / fps
            for name, w, h in (("lossy.webm", 2 * width, 2 * height), ("exact.webm", width, height)):
                try:
                    got = driver.execute_async_script(
                        "window.playThrough(arguments[0]).then(arguments[1])", base + name)
                except Exception:
                    fail("%s: the page never finished playing it (%s)" %
                         (name, driver.execute_script("return window.stage")))
                print("%s: %s" % (name, got))
                if got["error"]:
                    fail("%s: the browser failed: %s" % (name, got["error"]))
                if abs(got["duration"] - want_duration) > 0.03:
                    fail("%s: duration %.3f s, expected %.3f s" % (name, got["duration"], want_duration))
                if (got["width"], got["height"]) != (w + w % 2, h + h % 2):
                    fail("%s: %dx%d, expected %dx%d" % (name, got["width"], got["height"], w, h))
                if got["peak"] < 0.01:
                    fail("%s: the analyser heard silence (peak %.4f)" % (name, got["peak"]))

            results = driver.execute_async_script(
                "window.compareFrames(arguments[0], arguments[1], arguments[2]).then(arguments[3])",
                base + "exact.webm", base + "exact.rgb", fps)
            seen = sorted({r["frame"] for r in results})
            worst = max((r["largest"] for r in results), default=None)
            print("lossless frames drawn: %d of %d; largest difference %s" % (len(seen), count, worst))
            if len(seen) < count // 2:
                fail("the browser showed only %d of %d frames" % (len(seen), count))
            for r in results:
                if r["largest"] > 6 or r["mean"] > 1.0:
                    fail("frame %d differs from the exporter's: largest %d, mean %.3f" %
                         (r["frame"], r["largest"], r["mean"]))
            print("webm_plays: both files played with sound; lossless frames within %d of the "
                  "exporter's" % worst)
        finally:
            driver.quit()
            server.shutdown()
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
