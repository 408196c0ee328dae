"""Debian's Chromium, headless, driven through Debian's chromedriver: a new
empty profile each time, nothing fetched in the background."""
import os
import shutil
import tempfile

from selenium import webdriver
from selenium.webdriver.chrome.service import Service


class Browser:
    def __init__(self, width=1100, height=1400):
        options = webdriver.ChromeOptions()
        options.binary_location = "/usr/bin/chromium"
        for flag in ("--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                     "--disable-component-update", "--disable-sync", f"--window-size={width},{height}"):
            options.add_argument(flag)
        self.profile = tempfile.mkdtemp(prefix="velq-chromium-")
        options.add_argument(f"--user-data-dir={self.profile}")
        # A container's small /dev/shm would make Chromium's renderer crash.
        options.add_argument("--disable-dev-shm-usage")
        if os.geteuid() == 0:
            # Chromium's sandbox refuses to run as root.
            options.add_argument("--no-sandbox")
        self.driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)

    def quit(self):
        self.driver.quit()
        shutil.rmtree(self.profile, ignore_errors=True)
