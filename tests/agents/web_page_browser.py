#!/usr/bin/env python3
"""Drives headless Chromium through its DevTools protocol over the web pages of a running
hosting instance: opens the main menu page and follows its "Customer list" item to the form
page, types a text into a column's search box and presses Enter, and waits until the
table's body holds only rows whose cell shows the text. Screenshots of both pages are saved.

usage: web_page_browser.py CHROMIUM BASE_URL OUTPUT_DIR FIELD TEXT
Exit code 0 when every check passed; the failing check is printed otherwise."""

import base64
import json
import os
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import time
import urllib.request


class DevTools:
    """A minimal WebSocket client (client frames masked, text frames only)."""

    def __init__(self, ws_url):
        host_port, path = ws_url[len("ws://"):].split("/", 1)
        host, port = host_port.split(":")
        self.sock = socket.create_connection((host, int(port)), timeout=30)
        key = base64.b64encode(os.urandom(16)).decode()
        self.sock.sendall((f"GET /{path} HTTP/1.1\r\nHost: {host_port}\r\nUpgrade: websocket\r\n"
                           f"Connection: Upgrade\r\nSec-WebSocket-Key: {key}\r\n"
                           "Sec-WebSocket-Version: 13\r\n\r\n").encode())
        head = b""
        while b"\r\n\r\n" not in head:
            head += self.sock.recv(1)
        if b" 101 " not in head.split(b"\r\n")[0]:
            raise RuntimeError("no WebSocket: " + head.decode(errors="replace"))
        self.next_id = 0
        self.events = []

    def _send(self, text):
        data = text.encode()
        mask = os.urandom(4)
        header = bytes([0x81])
        if len(data) < 126:
            header += bytes([0x80 | len(data)])
        elif len(data) < 65536:
            header += bytes([0x80 | 126]) + struct.pack(">H", len(data))
        else:
            header += bytes([0x80 | 127]) + struct.pack(">Q", len(data))
        self.sock.sendall(header + mask + bytes(b ^ mask[i % 4] for i, b in enumerate(data)))

    def _exact(self, count):
        data = b""
        while len(data) < count:
            chunk = self.sock.recv(count - len(data))
            if not chunk:
                raise RuntimeError("DevTools closed the connection")
            data += chunk
        return data

    def _receive(self):
        message = b""
        while True:
            first, second = self._exact(2)
            length = second & 0x7F
            if length == 126:
                length = struct.unpack(">H", self._exact(2))[0]
            elif length == 127:
                length = struct.unpack(">Q", self._exact(8))[0]
            message += self._exact(length)
            if first & 0x80:
                return json.loads(message)

    def call(self, method, **params):
        self.next_id += 1
        self._send(json.dumps({"id": self.next_id, "method": method, "params": params}))
        while True:
            reply = self._receive()
            if reply.get("id") == self.next_id:
                if "error" in reply:
                    raise RuntimeError(f"{method}: {reply['error']}")
                return reply.get("result", {})
            self.events.append(reply)

    def evaluate(self, expression):
        result = self.call("Runtime.evaluate", expression=expression, returnByValue=True)
        return result.get("result", {}).get("value")

    def wait_for(self, expression, seconds=20):
        deadline = time.time() + seconds
        while time.time() < deadline:
            try:
                if self.evaluate(expression):
                    return True
            except RuntimeError as error:
                # The page may navigate while it is asked (the live search reloads it): that
                # is waited out like any other not-yet, until the deadline.
                if "navigated" not in str(error) and "context" not in str(error).lower():
                    raise
            time.sleep(0.2)
        return False

    def screenshot(self, path):
        data = self.call("Page.captureScreenshot", format="png")["data"]
        with open(path, "wb") as out:
            out.write(base64.b64decode(data))


def fail(text):
    print("FAILED: " + text)
    sys.exit(1)


def main():
    chromium, base, output, field, text = sys.argv[1:6]
    os.makedirs(output, exist_ok=True)
    # Ended by the test (its time-out, or the test's death): the browser's processes and
    # profile still go, through the finally below.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    profile = tempfile.mkdtemp(prefix="zentra-chromium-")
    browser = subprocess.Popen([chromium, "--headless=new", "--no-sandbox", "--disable-gpu", "--no-first-run",
                                "--remote-debugging-port=0", f"--user-data-dir={profile}",
                                "--window-size=1200,800", "about:blank"],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
    try:
        port_file = os.path.join(profile, "DevToolsActivePort")
        deadline = time.time() + 30
        while not os.path.exists(port_file) and time.time() < deadline:
            time.sleep(0.1)
        if not os.path.exists(port_file):
            fail("Chromium did not open its DevTools port")
        time.sleep(0.2)
        port = open(port_file).read().split()[0]
        targets = json.load(urllib.request.urlopen(f"http://127.0.0.1:{port}/json/list"))
        page = next(t for t in targets if t["type"] == "page")
        tools = DevTools(page["webSocketDebuggerUrl"])
        tools.call("Page.enable")
        tools.call("Runtime.enable")

        # The application's address alone leads to its menu.
        tools.call("Page.navigate", url=base)
        if not tools.wait_for("document.querySelectorAll('ul.navbar-nav a[href*=\"/MAINMENUITEM/\"]').length > 0"):
            fail("the application's address did not lead to a menu page with items")
        # Bootstrap's style sheet is served: the bar has its height and the sub-menus wait
        # closed until pointed at.
        if not tools.wait_for("getComputedStyle(document.querySelector('nav.navbar')).minHeight === '50px'"):
            fail("the menu page is not styled: Bootstrap's style sheet did not load")
        if tools.evaluate("getComputedStyle(document.querySelector('ul.dropdown-menu')).display") != "none":
            fail("the menu's sub-menus lie open over the page")
        tools.screenshot(os.path.join(output, "main_menu.png"))
        item = tools.evaluate("Array.from(document.querySelectorAll('ul.navbar-nav a[href*=\"/MAINMENUITEM/\"]'))"
                              ".find(a => a.textContent.trim() === 'Customer list').href")

        tools.call("Page.navigate", url=item)
        if not tools.wait_for("document.querySelectorAll('#resultTable tbody tr').length > 1"):
            fail("the form page shows no rows")
        if not tools.wait_for("typeof window.jQuery === 'function'"):
            fail("the form page has no jQuery: its live search cannot run")
        before = tools.evaluate("document.querySelectorAll('#resultTable tbody tr').length")
        tools.evaluate(f"document.getElementById({json.dumps(field)}).focus()")
        tools.call("Input.insertText", text=text)
        for kind in ("keyDown", "keyUp"):
            tools.call("Input.dispatchKeyEvent", type=kind, key="Enter", code="Enter",
                       windowsVirtualKeyCode=13, nativeVirtualKeyCode=13)
        column = tools.evaluate(
            f"Array.from(document.querySelectorAll('#resultTable thead input')).findIndex(i => i.id === {json.dumps(field)})")
        narrowed = (f"(() => {{ const rows = document.querySelectorAll('#resultTable tbody tr');"
                    f" return rows.length > 0 && rows.length < {before} && Array.from(rows).every("
                    f"r => r.cells[{column}].textContent.toLowerCase().includes({json.dumps(text.lower())})); }})()")
        if not tools.wait_for(narrowed):
            fail(f"the live search for {text!r} in {field} did not narrow the {before} rows")
        if tools.evaluate(f"document.getElementById({json.dumps(field)}).value") != text:
            fail("the search box lost the text searched for")
        if tools.evaluate("document.querySelectorAll('script[src*=\"jquery\"]').length") != 1:
            fail("the form page loads jQuery more than once")
        tools.screenshot(os.path.join(output, "form_page_searched.png"))
        rows = tools.evaluate("document.querySelectorAll('#resultTable tbody tr').length")

        # The next page of the rows, by its link.
        tools.call("Page.navigate", url=item)
        if not tools.wait_for("document.getElementById('pager') !== null"):
            fail("the form page has no pager")
        first = tools.evaluate("document.querySelector('#resultTable tbody tr').cells[0].textContent")
        tools.evaluate("Array.from(document.querySelectorAll('#pager a')).find(a => a.textContent.includes('Next')).click()")
        if not tools.wait_for("document.getElementById('pager') !== null && "
                              "document.getElementById('pager').textContent.includes('Rows 21')"):
            fail("the Next link did not show rows 21 on")
        if tools.evaluate("document.querySelector('#resultTable tbody tr').cells[0].textContent") == first:
            fail("the next page shows the first page's rows")
        tools.screenshot(os.path.join(output, "form_page_next.png"))
        print(f"ok: {before} rows, {rows} after searching {text!r} in {field}, next page shown")
    finally:
        # Chromium's helper processes outlive the browser and write into the profile after
        # it was removed: the whole process group ends before the profile goes.
        for sig in (signal.SIGTERM, signal.SIGKILL):
            try:
                os.killpg(browser.pid, sig)
            except ProcessLookupError:
                break
            try:
                browser.wait(10)
            except subprocess.TimeoutExpired:
                continue
            time.sleep(0.5)
        for _ in range(20):
            shutil.rmtree(profile, ignore_errors=True)
            if not os.path.exists(profile):
                break
            time.sleep(0.25)


if __name__ == "__main__":
    main()
