#!/usr/bin/python3
"""The web page in a real headless Chromium, driven through chromedriver.

Usage: browser_test.py <web/dist> <velq binary> <transcripts dir> <screenshot dir>

The classic screen is checked against the terminal program itself: the
same answers given to velq with redirected input give the lines the cell
grid must show.  The design panel is checked against the numbers the
dialogue prints for the worked example and for an answer that fails.
"""
import functools
import http.server
import os
import re
import subprocess
import sys
import tempfile
import threading
import unittest

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import WebDriverWait

DIST, VELQ, TRANSCRIPTS, SHOTS = (os.path.abspath(a) for a in sys.argv[1:5])
del sys.argv[1:5]
WIDTH, HEIGHT = 80, 25
PROMPT = "Frequency (Mhz): "
WORKED = ["7.15", ".064", "70", "50"]


def start_browser(width=1100, height=1400):
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for flag in ("--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync", f"--window-size={width},{height}"):
        options.add_argument(flag)
    profile = tempfile.mkdtemp(prefix="velq-chromium-")
    options.add_argument(f"--user-data-dir={profile}")
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    return webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options), profile


def velq_lines(stdin_bytes):
    """The dialogue velq prints for this redirected input, as screen lines."""
    out = subprocess.run([VELQ], input=stdin_bytes, capture_output=True, check=True).stdout
    return out.decode("latin-1").split("\r\n")


def as_screen(lines):
    rows = [line.ljust(WIDTH) for line in lines[:HEIGHT]]
    return rows + [" " * WIDTH] * (HEIGHT - len(rows))


class Page:
    def __init__(self, driver):
        self.d = driver

    def open(self, url):
        self.d.get(url)
        self.wait(lambda: self.js("return window.velqTimings && velqTimings.firstQuestion !== null"
                                  ""), "the first question")

    def js(self, script, *args):
        return self.d.execute_script(script, *args)

    def wait(self, condition, what, timeout=10):
        try:
            WebDriverWait(self.d, timeout, poll_frequency=0.02).until(lambda _: condition())
        except Exception:
            raise AssertionError(f"timed out waiting for {what}; screen now:\n" + "\n".join(self.rows()))

    def rows(self):
        return self.js("var s = window.velqScreen; if (!s) return [];"
                       "var r = []; for (var i = 0; i < 25; i++) r.push(s.rowText(i)); return r;")

    def cursor(self):
        row, col, shape = self.js("return document.getElementById('screen-grid').dataset.cursor").split(",")
        return int(row), int(col), int(shape)

    def state(self):
        return self.js("return document.getElementById('screen-grid').dataset.state")

    def type_keys(self, *keys):
        """Real key presses, through the browser's input pipeline.  A tuple
        is a chord: the modifier held down while the key is pressed."""
        self.d.find_element(By.ID, "screen").click()
        chain = ActionChains(self.d)
        for key in keys:
            if isinstance(key, tuple):
                chain.key_down(key[0]).send_keys(key[1]).key_up(key[0])
            else:
                chain.send_keys(key)
        chain.perform()

    def press_codes(self, data):
        """Bytes as typed characters straight into the running dialogue."""
        self.js("for (var c of arguments[0]) velqScreen.key({name: 0, code: c});", list(data))

    def wait_row(self, row, text):
        self.wait(lambda: self.rows()[row - 1].rstrip() == text, f"row {row} to read {text!r}")


class StaticServer:
    def __init__(self, root):
        handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=root)
        handler.log_message = lambda *a: None
        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()
        self.url = f"http://127.0.0.1:{self.httpd.server_address[1]}/index.html"

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


FILE_URL = "file://" + os.path.join(DIST, "index.html")


class BrowserCase(unittest.TestCase):
    maxDiff = None

    @classmethod
    def setUpClass(cls):
        cls.driver, cls.profile = start_browser()
        cls.page = Page(cls.driver)

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()
        subprocess.run(["rm", "-rf", cls.profile])

    def setUp(self):
        self.page.open(FILE_URL)

    def shot(self, element_id, name):
        os.makedirs(SHOTS, exist_ok=True)
        self.driver.find_element(By.ID, element_id).screenshot(os.path.join(SHOTS, name + ".png"))


class ClassicScreen(BrowserCase):
    def test_worked_example_gives_the_terminal_programs_screen(self):
        p = self.page
        self.assertEqual(p.rows()[2].rstrip(), PROMPT.rstrip())
        self.assertEqual(p.cursor(), (3, len(PROMPT) + 1, 1))  # underline after the prompt
        keys = []
        for answer in WORKED:
            keys += [answer, Keys.ENTER]
        p.type_keys(*keys)
        p.wait(lambda: p.state() == "ended", "the end of the run")
        expected = as_screen(velq_lines("".join(a + "\r\n" for a in WORKED).encode()))
        self.assertEqual(p.rows(), expected)
        self.assertIn("Coil reactance, ohms:  455.0437 ", expected[13])
        # The run ended normally: the cursor shown at the start of row 16.
        self.assertEqual(p.cursor(), (16, 1, 1))
        self.assertEqual(p.js("return document.getElementById('screen-grid').dataset.exitStatus"), "0")
        mirror = self.driver.find_element(By.ID, "screen-text").get_attribute("textContent")
        self.assertEqual(mirror.split("\n"), [row.rstrip() for row in expected])
        self.assertTrue(self.driver.find_element(By.ID, "run-again").is_displayed())
        self.shot("classic", "classic-screen")

    def test_recorded_runs_replayed_as_key_presses(self):
        # Every recorded run that types only printable answers ended by
        # Enter and ends normally within one screen: typed into the page,
        # the grid must hold what the recording holds.
        replayed = 0
        for name in sorted(os.listdir(TRANSCRIPTS)):
            if not name.endswith(".in") or os.path.exists(os.path.join(TRANSCRIPTS, name[:-3] + ".env")):
                continue
            with open(os.path.join(TRANSCRIPTS, name), "rb") as f:
                data = f.read()
            with open(os.path.join(TRANSCRIPTS, name[:-3] + ".out"), "rb") as f:
                out = f.read().decode("latin-1")
            lines = out.split("\r\n")
            if (any(b < 32 and b not in (10, 13) for b in data) or any(b > 126 for b in data)
                    or "\x07" in out or not out.endswith("Coil reactance, ohms: " + lines[-3][22:] + "\r\n\r\n")
                    or len(lines) > HEIGHT - 1 or any(len(line) > WIDTH for line in lines)
                    or b"\n\n" in data or b"\r\r" in data):
                continue
            with self.subTest(transcript=name):
                self.page.open(FILE_URL)
                self.page.press_codes(data)
                self.page.wait(lambda: self.page.state() == "ended", f"the end of {name}")
                self.assertEqual(self.page.rows(), as_screen(lines))
            replayed += 1
        self.assertGreater(replayed, 0, "no recorded run fits the screen; the filter is wrong")
        print(f"  replayed {replayed} recorded runs", file=sys.stderr)

    def test_editing_keys(self):
        start = len(PROMPT) + 1  # the entry's first cell
        # keys, entry text afterwards, cursor index, cursor shape (1 underline, 2 half block)
        cases = [
            (["12345", Keys.LEFT, Keys.LEFT, "9"], "12395", 4, 1),
            (["12345", Keys.HOME, "x"], "x2345", 1, 1),
            (["12345", Keys.HOME, Keys.INSERT, "ab"], "ab12345", 2, 2),
            (["12345", Keys.HOME, Keys.INSERT, "a", Keys.LEFT, "b"], "b12345", 1, 1),
            (["12345", Keys.BACKSPACE], "1234", 4, 1),
            (["12345", Keys.HOME, Keys.BACKSPACE], "2345", 0, 1),
            (["12345", Keys.INSERT, Keys.BACKSPACE], "1234", 4, 2),
            (["12345", Keys.HOME, Keys.DELETE], "2345", 0, 1),
            (["12345", Keys.ESCAPE], "", 0, 1),
            (["123", Keys.TAB], "123     ", 8, 1),
            (["12345678", Keys.TAB], "12345678        ", 16, 1),
            (["12.5 abc", Keys.LEFT, Keys.LEFT, (Keys.CONTROL, Keys.LEFT)], "12.5 abc", 5, 1),
            (["12.5 abc", Keys.LEFT, Keys.LEFT] + [(Keys.CONTROL, Keys.LEFT)] * 2, "12.5 abc", 3, 1),
            (["12.5 abc", Keys.LEFT, Keys.LEFT] + [(Keys.CONTROL, Keys.LEFT)] * 3 + ["9"], "92.5 abc", 1, 1),
            (["12.5 abc", Keys.HOME, (Keys.CONTROL, Keys.RIGHT), (Keys.CONTROL, Keys.RIGHT), (Keys.CONTROL, Keys.RIGHT)], "12.5 abc", 8, 1),
            (["12", Keys.RIGHT], "12 ", 3, 1),
        ]
        p = self.page
        for keys, text, index, shape in cases:
            with self.subTest(keys=repr(keys)):
                p.open(FILE_URL)
                p.type_keys(*keys)
                want = (PROMPT + text).ljust(WIDTH)
                p.wait(lambda: p.rows()[2] == want and p.cursor() == (3, start + index, shape),
                       f"the entry {text!r} with the cursor at {index}")
        # The Esc case again, after a longer text: the old characters are blanked.
        p.open(FILE_URL)
        p.type_keys("7.15000", Keys.ESCAPE)
        p.wait(lambda: p.rows()[2] == PROMPT.ljust(WIDTH) and p.cursor() == (3, start, 1), "an erased entry")
        # Up, PgUp and Alt+letter only ring the bell.
        p.type_keys(Keys.UP, Keys.PAGE_UP, (Keys.ALT, "x"))
        p.wait(lambda: p.js("return document.getElementById('screen-grid').dataset.bells") == "3", "three bells")
        self.assertEqual(p.rows()[2], PROMPT.ljust(WIDTH))

    def test_ctrl_c_breaks_with_the_closing_prompt_and_run_again_starts_afresh(self):
        p = self.page
        p.type_keys("7.15", Keys.ENTER, ".06", (Keys.CONTROL, "c"))
        p.wait_row(5, "Hit any key to return to system")
        # Redirected, velq shows no typing, only the report; on the screen
        # the typed text stays and the report follows it.
        recorded = velq_lines(b"7.15\r.06\x03")
        self.assertEqual(recorded[3], "Element diameter (decimal inch): *Break*")
        self.assertEqual(p.rows()[:3], as_screen(recorded[:3])[:3])
        self.assertEqual(p.rows()[3].rstrip(), "Element diameter (decimal inch): .06*Break*")
        self.assertEqual(p.state(), "running")  # waiting for the key
        self.shot("classic", "classic-break")
        p.type_keys("x")
        p.wait(lambda: p.state() == "ended", "the end after the closing prompt")
        button = self.driver.find_element(By.ID, "run-again")
        self.assertTrue(button.is_displayed())
        self.assertEqual(self.driver.switch_to.active_element.get_attribute("id"), "run-again")
        button.send_keys(Keys.ENTER)  # keyboard only
        p.wait(lambda: p.state() == "running" and p.cursor() == (3, len(PROMPT) + 1, 1), "a new run")
        self.assertEqual(p.rows(), as_screen(velq_lines(b"")[:3]))
        p.type_keys(*[k for a in WORKED for k in (a, Keys.ENTER)])
        p.wait(lambda: p.state() == "ended", "the end of the second run")
        self.assertEqual(p.rows()[13].rstrip(), "Coil reactance, ohms:  455.0437")

    def test_served_by_a_static_server(self):
        server = StaticServer(DIST)
        try:
            self.page.open(server.url)
            self.page.type_keys(*[k for a in WORKED for k in (a, Keys.ENTER)])
            self.page.wait(lambda: self.page.state() == "ended", "the end of the run")
            self.assertEqual(self.page.rows()[12].rstrip(), "Coil inductance, uH:  10.1277")
        finally:
            server.close()
            self.page.open(FILE_URL)  # no page left talking to the closed server


if __name__ == "__main__":
    unittest.main(verbosity=2)
