"""Debian's Chromium, headless, driven through chromedriver: what the browser
tests and the browser benchmark share."""
import shutil
import tempfile
import time

from selenium import webdriver
from selenium.webdriver.chrome.options import Options
from selenium.webdriver.chrome.service import Service


def chromium_driver():
    """A fresh headless Chromium (its own profile, removed by quit_driver)."""
    options = Options()
    profile = tempfile.mkdtemp(prefix="orvane-chromium-")
    for arg in ("--headless=new", "--no-sandbox", "--disable-gpu",
                "--disable-background-networking", "--disable-component-update",
                "--disable-sync", "--no-first-run", "--window-size=1280,1024",
                "--autoplay-policy=no-user-gesture-required",
                f"--user-data-dir={profile}"):
        options.add_argument(arg)
    options.binary_location = shutil.which("chromium") or "/usr/bin/chromium"
    service = Service(shutil.which("chromedriver") or "/usr/bin/chromedriver")
    driver = webdriver.Chrome(service=service, options=options)
    driver.orvane_profile = profile
    return driver


def quit_driver(driver):
    driver.quit()
    shutil.rmtree(driver.orvane_profile, ignore_errors=True)


def wait_for(what, condition, timeout=30.0):
    """Polls `condition` until it gives a true value; fails after `timeout` s."""
    end = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > end:
            raise AssertionError(f"timed out waiting for {what}")
        time.sleep(0.05)
