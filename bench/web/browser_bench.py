#!/usr/bin/python3
"""The browser version's figures, measured in headless Chromium beside the
native build (run by browser-bench.sh):

  - decoding rate: the whole movie in the page's worker (WebAssembly) against
    the same C API built natively, alternating, in one run;
  - from a picked file to its first picture on the page;
  - the size of orvane.html;
  - seeking in a long movie once its background snapshot pass is done.

    browser_bench.py HTML NATIVE_RATE LONG_MOVIE MOVIE...
"""
import os
import random
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "web"))
from chromium import chromium_driver, quit_driver, wait_for  # noqa: E402
from selenium.webdriver.common.keys import Keys  # noqa: E402
from selenium.webdriver.common.action_chains import ActionChains  # noqa: E402

HTML, NATIVE, LONG = sys.argv[1:4]
MOVIES = sys.argv[4:]


def load(driver):
    driver.get("file://" + os.path.abspath(HTML))
    wait_for("the decoder", lambda: driver.execute_script("return window.orvane.ready"))


def open_movie(driver, path, timeout=60):
    driver.find_element("id", "picker").send_keys(path)
    canvas = driver.find_element("id", "screen")
    wait_for(path, lambda: canvas.get_attribute("data-state") != "empty", timeout)


def main():
    print(f"orvane.html: {os.path.getsize(HTML)} bytes")
    driver = chromium_driver()
    try:
        for movie in MOVIES:
            name = os.path.basename(movie)
            opens = []
            for _ in range(5):
                load(driver)
                open_movie(driver, movie)
                wait_for("the first picture",
                         lambda: driver.execute_script("return window.orvane.lastOpenMs"))
                opens.append(driver.execute_script("return window.orvane.lastOpenMs"))
            print(f"{name}: picked file to first picture: median {statistics.median(opens):.0f} ms,"
                  f" worst {max(opens):.0f} ms")
            # Paused: the worker does nothing else while it is measured.
            driver.find_element("tag name", "body").send_keys(" ")
            driver.set_script_timeout(120)
            for pictures in (False, True):
                wasm, native = [], []
                for _ in range(3):
                    args = [NATIVE, movie, "2"] + (["pictures"] if pictures else [])
                    native.append(float(subprocess.run(args, check=True, capture_output=True,
                                                       text=True).stdout))
                    wasm.append(driver.execute_async_script(
                        "window.orvane.bench(2, arguments[0]).then(arguments[1]);", pictures))
                w, n = statistics.median(wasm), statistics.median(native)
                what = "frames and RGBA pictures" if pictures else "frames"
                print(f"{name}: decoding {what}: {w:.0f}/s in the browser, {n:.0f}/s native:"
                      f" {100 * w / n:.0f} %")

        load(driver)
        t0 = time.monotonic()
        open_movie(driver, LONG, timeout=120)
        driver.find_element("tag name", "body").send_keys(" ")  # pause
        wait_for("the snapshot pass",
                 lambda: driver.execute_script("return window.orvane.snapshotsDone"), 600)
        print(f"long movie: opened and snapshot pass done in {time.monotonic() - t0:.1f} s")
        count = int(driver.find_element("id", "screen").get_attribute("data-frames"))
        bar = driver.find_element("id", "bar")
        width = bar.size["width"]
        times = []
        rng = random.Random(1)
        for _ in range(40):
            x = rng.randrange(2, width - 2)
            before = driver.execute_script("return document.getElementById('screen').dataset.frame")
            ActionChains(driver).move_to_element_with_offset(bar, x - width // 2, 0).click().perform()
            try:
                wait_for("the seek", lambda: driver.execute_script(
                    "return document.getElementById('screen').dataset.frame") != before, 10)
            except AssertionError:
                continue  # the same frame again
            times.append(driver.execute_script("return window.orvane.lastSeekMs"))
        times.sort()
        print(f"long movie ({count} frames): {len(times)} seeks by clicks on the bar:"
              f" median {statistics.median(times):.1f} ms, 90th {times[int(len(times) * 0.9)]:.1f} ms,"
              f" worst {times[-1]:.1f} ms")
    finally:
        quit_driver(driver)


if __name__ == "__main__":
    main()
