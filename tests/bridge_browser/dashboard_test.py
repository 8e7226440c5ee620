#!/usr/bin/python3
"""The bridge's dashboard in a real headless Chromium: a tile per simulated
receiver, a meter that follows the simulator's level, and a preset choice and
an FBK switch that reach the simulator.

With --screenshot FILE it instead shows eight receivers and saves the page.
Exit 77 (skipped) when Chromium or its driver is not installed.
"""
import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.request

SKIP = 77
DEADLINE = 30.0

try:
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.by import By
    from selenium.webdriver.support.ui import Select, WebDriverWait
except ImportError:
    print("SKIP: python3-selenium is not installed (apt-get install python3-selenium)")
    sys.exit(SKIP)


def find(*names):
    for name in names:
        path = shutil.which(name)
        if path:
            return path
    return None


def wait_for(condition, what, timeout=DEADLINE):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.05)
    raise AssertionError("timed out waiting for " + what)


class Rig:
    """Simulators on NET.2, NET.3, ... and the bridge on NET.1, as child processes."""

    def __init__(self, args, net, port, names, absent=()):
        self.net, self.port, self.names = net, port, names
        self.http = "%s.1:%d" % (net, port + 50)
        self.children = []
        self.sims = []
        for k, name in enumerate(names):
            sim = subprocess.Popen(
                [args.sim, "--address", self.receiver(k), "--port", str(port), "--name", name],
                stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, text=True)
            self.children.append(sim)
            self.sims.append(sim)
        command = [args.bridge, "--quiet", "--local", net + ".1", "--port", str(port),
                   "--http", self.http, "--osc", "%s.1:%d" % (net, port + 60)]
        for k in range(len(names)):
            command += ["--receiver", self.receiver(k)]
        for host in absent:  # configured, but switched off
            command += ["--receiver", "%s.%d" % (net, host)]
        self.children.append(subprocess.Popen(command))

    def receiver(self, k):
        return "%s.%d" % (self.net, k + 2)

    def front_panel(self, k, line):
        self.sims[k].stdin.write(line + "\n")
        self.sims[k].stdin.flush()

    def receivers(self):
        try:
            with urllib.request.urlopen("http://%s/api/receivers" % self.http, timeout=2) as r:
                return json.load(r)
        except OSError:
            return None

    def all_ready(self):
        rows = self.receivers()
        return rows and sum(1 for r in rows if r["online"] and r["readBack"]) == len(self.names)

    def close(self):
        for child in reversed(self.children):
            child.terminate()
        for child in self.children:
            try:
                child.wait(5)
            except subprocess.TimeoutExpired:
                child.kill()


def browser(profile, width=1280, height=900):
    chromium = find("chromium", "chromium-browser")
    driver_path = find("chromedriver")
    if not chromium or not driver_path:
        print("SKIP: chromium and chromium-driver are needed (apt-get install chromium chromium-driver)")
        sys.exit(SKIP)
    options = webdriver.ChromeOptions()
    options.binary_location = chromium
    for flag in ("--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update", "--disable-sync",
                 "--user-data-dir=" + profile, "--window-size=%d,%d" % (width, height)):
        options.add_argument(flag)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    return webdriver.Chrome(service=Service(driver_path), options=options)


def tile(driver, rid):
    return driver.find_element(By.CSS_SELECTOR, '[data-receiver="%s"]' % rid)


def meter(driver, rid, channel):
    return tile(driver, rid).find_element(By.CSS_SELECTOR, '[data-channel="%s"] [data-level]' % channel)


def ctl_status(args, rig, k):
    """The simulator's own state, read back by km730s-ctl from an address of its own."""
    out = subprocess.run([args.ctl, "--local", rig.net + ".9", "--port", str(rig.port), "--receiver",
                          rig.receiver(k), "status", "--json"], capture_output=True, text=True, timeout=60)
    assert out.returncode == 0, out.stderr
    return json.loads(out.stdout)


def run_test(args, driver, rig):
    driver.get("http://%s/" % rig.http)
    ids = [rig.receiver(k) for k in range(len(rig.names))]
    # A tile per receiver, each online, with its name.
    wait_for(lambda: len(driver.find_elements(By.CSS_SELECTOR, "[data-receiver]")) == len(ids), "three tiles")
    for k, rid in enumerate(ids):
        wait_for(lambda: tile(driver, rid).get_attribute("data-online") == "true", rid + " online")
        wait_for(lambda: rig.names[k] in tile(driver, rid).text, rid + " name")
        assert len(tile(driver, rid).find_elements(By.CSS_SELECTOR, "[data-channel]")) == 2

    # The meter follows the simulator's level.
    for level in ("200", "37"):
        rig.front_panel(1, "level A " + level)
        wait_for(lambda: meter(driver, ids[1], "A").get_attribute("data-level") == level, "meter at " + level)

    # The filter hides the others.
    box = driver.find_element(By.ID, "filter")
    box.send_keys(rig.names[2])
    wait_for(lambda: not tile(driver, ids[0]).is_displayed() and tile(driver, ids[2]).is_displayed(), "filter")
    box.clear()
    box.send_keys(" ")
    wait_for(lambda: tile(driver, ids[0]).is_displayed(), "filter cleared")

    # A preset choice and an FBK switch on receiver 3, channel B, reach its simulator.
    target = tile(driver, ids[2]).find_element(By.CSS_SELECTOR, '[data-channel="B"]')
    Select(target.find_element(By.CSS_SELECTOR, "select.preset")).select_by_visible_text("5")
    target.find_element(By.CSS_SELECTOR, "input.fbk").click()
    wait_for(lambda: rig.receivers()[2]["feedback"][1] == 1 and rig.receivers()[2]["reportedPreset"][1] == 4,
             "the bridge's copy")
    state = ctl_status(args, rig, 2)
    assert state["device"]["feedback"][1] == 1, state["device"]
    channel_b = state["channels"][1]
    for band in range(7):
        live, stored = channel_b["liveBands"][band], channel_b["presets"][4][band]
        assert live["frequency"] == stored["frequency"] and live["gainStep"] == stored["gainStep"], (band, live, stored)
    assert state["device"]["feedback"][0] == 0
    print("dashboard test passed")


def run_screenshot(args, driver, rig):
    driver.get("http://%s/" % rig.http)
    wait_for(lambda: len(driver.find_elements(By.CSS_SELECTOR, '[data-online="true"]')) == len(rig.names),
             "every tile online")
    rig.front_panel(0, "fbk A on")
    rig.front_panel(3, "preset B 7")
    time.sleep(1.0)  # let the meters move for the picture
    driver.save_screenshot(args.screenshot)
    print("saved", args.screenshot)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bridge", required=True)
    parser.add_argument("--sim", required=True)
    parser.add_argument("--ctl", required=True)
    parser.add_argument("--screenshot")
    args = parser.parse_args()
    if not find("chromium", "chromium-browser") or not find("chromedriver"):
        print("SKIP: chromium and chromium-driver are needed (apt-get install chromium chromium-driver)")
        return SKIP
    if args.screenshot:
        names = ["STAGE-L", "STAGE-R", "PULPIT", "CHOIR", "BAND-1", "BAND-2", "FOYER", "SPARE"]
        rig = Rig(args, "127.0.138", 39138, names, absent=[20])
    else:
        rig = Rig(args, "127.0.134", 39137, ["LECTERN", "AISLE", "BALCONY"])
    profile = tempfile.mkdtemp(prefix="km730s-chromium-")
    driver = None
    try:
        wait_for(rig.all_ready, "every receiver online and read back")
        driver = browser(profile, 1320, 620 if args.screenshot else 900)
        (run_screenshot if args.screenshot else run_test)(args, driver, rig)
        return 0
    finally:
        if driver:
            driver.quit()
        rig.close()
        shutil.rmtree(profile, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
