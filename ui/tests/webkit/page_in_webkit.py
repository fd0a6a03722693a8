#!/usr/bin/python3
"""The checklist page in WebKitGTK, the engine of Tickwell's window on Linux,
with real key presses (xdotool, through X and GTK) against the fake bridge.

Run under Xvfb: xvfb-run -a python3 ui/tests/webkit/page_in_webkit.py
Catches what only this engine and GTK's key translation do (Shift+Tab arrives
as an unnamed key, the copy command is kept from pages, Alt+Left and
Alt+Right zoom rather than go back and forth) and what the page
needs of the window: the cursor in a new first task, Enter saving it and
opening the next, typing on an emptied list landing in its new first task,
the shortcuts panel asking for the wide window, texts of several lines in a
text area, keys and the mouse's menu on a selected task.
"""
import functools
import http.server
import json
import os
import re
import subprocess
import sys
import threading

import gi

# The window's own engine switches (src/host/web_engine_switches.cc): the
# page drawn in software, without the JIT, as Tickwell shows it.
for name, value in (("JSC_useJIT", "0"), ("WEBKIT_DISABLE_DMABUF_RENDERER", "1"),
                    ("WEBKIT_WEB_RENDER_DEVICE_FILE", "/dev/null/no-render-device")):
    os.environ.setdefault(name, value)

gi.require_version("Gtk", "3.0")
gi.require_version("WebKit2", "4.1")
gi.require_version("Gdk", "3.0")
from gi.repository import Gdk, GLib, Gtk, WebKit2  # noqa: E402

UI = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
# The fake bridge after the page's task record table, as a plain script
# (ui/tests/support/fake_bridge_script.mjs puts them together the same way).
FAKE = (re.sub(r"^export ", "", open(os.path.join(UI, "js", "task_fields.js"), encoding="utf-8").read(),
               flags=re.M) + "\n" +
        open(os.path.join(UI, "tests", "support", "fake_bridge.js"), encoding="utf-8").read())
TIMEOUT_S = 60


class Handler(http.server.SimpleHTTPRequestHandler):
    def end_headers(self):
        self.send_header("Content-Security-Policy", "default-src 'self'")
        self.send_header("Cache-Control", "no-store")
        super().end_headers()

    def log_message(self, *args):
        pass


def serve():
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(Handler, directory=UI))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


class Page:
    """One web view in a window, the fake bridge injected before the page."""

    def __init__(self, url, config):
        watch = ("window.__errors = [];"
                 "window.addEventListener('error', (e) => __errors.push(String(e.message)));"
                 "document.addEventListener('securitypolicyviolation', (e) => __errors.push('csp ' + e.violatedDirective));")
        script = f"{FAKE}\n;installFakeBridge(JSON.parse({json.dumps(json.dumps(config))}));\n{watch}"
        content = WebKit2.UserContentManager()
        content.add_script(WebKit2.UserScript(script, WebKit2.UserContentInjectedFrames.TOP_FRAME,
                                              WebKit2.UserScriptInjectionTime.START, None, None))
        # Ephemeral: nothing of the page's browser storage outlives the test.
        settings = WebKit2.Settings(hardware_acceleration_policy=WebKit2.HardwareAccelerationPolicy.NEVER)
        self.view = WebKit2.WebView(web_context=WebKit2.WebContext.new_ephemeral(),
                                    user_content_manager=content, settings=settings)
        self.window = Gtk.Window()
        self.window.set_default_size(540, 640)
        self.window.add(self.view)
        self.window.move(0, 0)
        self.window.show_all()
        self.view.grab_focus()
        # Without a window manager, X sends keys to the window under the pointer.
        subprocess.run(["xdotool", "mousemove", "200", "200"], check=True)
        self.view.load_uri(url)

    def js(self, code):
        """Runs `code` (an expression) in the page and returns its value as JSON."""
        box = {}
        loop = GLib.MainLoop()

        def done(view, result):
            try:
                box["value"] = view.evaluate_javascript_finish(result).to_json(0)
            except GLib.Error as e:
                box["error"] = e.message
            loop.quit()

        self.view.evaluate_javascript(f"JSON.stringify({code})", -1, None, None, None, done)
        loop.run()
        if "error" in box:
            raise RuntimeError(box["error"])
        return json.loads(json.loads(box["value"]))

    def wait_for(self, code, what):
        for _ in range(TIMEOUT_S * 10):
            if self.js(code):
                return
            pump(0.1)
        raise AssertionError(f"timed out waiting for {what}")

    def close(self):
        self.window.destroy()


def pump(seconds):
    loop = GLib.MainLoop()
    GLib.timeout_add(int(seconds * 1000), loop.quit)
    loop.run()


def keys(*combos):
    for combo in combos:
        subprocess.run(["xdotool", "key", "--delay", "40", combo], check=True)
    pump(0.2)


def type_text(text):
    subprocess.run(["xdotool", "type", "--delay", "40", text], check=True)
    pump(0.2)


SAVED = "document.getElementById('save-state').textContent === 'Saved'"
OUTLINE = ("(function o(ts) { return ts.map((t) => (t.done ? '+' : '') + t.text + (t.progress ? '%' + t.progress : '')"
           " + (t.children.length ? '(' + o(t.children) + ')' : '')).join(','); })(window.__fake.state.tasks)")


SETTLE_S = 10


def check_settled(results, page, name, code, want, ready="true"):
    """Checks `code`'s value once it reads `want` while `ready` holds. Keys
    reach the page through X and GTK at their own pace, and "Saved" may still
    stand for the previous save, so a busy machine gets time to catch up; a
    wrong value still fails, with the last one read."""
    got = None
    for _ in range(SETTLE_S * 10):
        if page.js(ready):
            got = page.js(code)
            if got == want:
                break
        pump(0.1)
    check(results, name, got, want)


def check_outline(results, page, name, want):
    check_settled(results, page, name, OUTLINE, want, ready=SAVED)


def check(results, name, got, want):
    ok = got == want
    results.append(ok)
    print(f"{'ok' if ok else 'FAILED'}: {name}" + ("" if ok else f": got {got!r}, want {want!r}"))


def first_task_and_shortcuts(url, results):
    page = Page(url, {"state": {"tasks": [], "welcomeHintShown": True}})
    page.wait_for("document.documentElement.dataset.ready === 'true'", "the page")
    check(results, "the cursor is in a new first task",
          page.js("[document.activeElement.className, document.activeElement.value]"), ["text", ""])
    type_text("Buy milk")
    keys("Return")
    type_text("Pack")
    check_outline(results, page, "Enter saved the first task and opened the next", "Buy milk,Pack")
    keys("Tab")
    check_outline(results, page, "Tab indents", "Buy milk(Pack)")
    keys("shift+Tab")
    check_outline(results, page, "Shift+Tab outdents", "Buy milk,Pack")
    keys("ctrl+Return", "alt+5", "ctrl+shift+Up")
    check_outline(results, page, "tick, progress (less than 100% unticks) and move", "Pack%50,Buy milk")
    keys("ctrl+z")
    check_outline(results, page, "undo", "Buy milk,Pack%50")
    keys("Tab", "ctrl+shift+Up")
    check_outline(results, page, "moving up from the first subtask leaves the parent", "Pack%50,Buy milk")
    keys("ctrl+shift+BackSpace", "ctrl+shift+BackSpace")
    check_outline(results, page, "every task deleted", "")
    type_text("Tea")
    check_outline(results, page, "typing on the emptied list starts its first task", "Tea")
    keys("ctrl+slash")
    pump(0.3)
    keys("F1")
    check_settled(results, page, "the shortcuts panel asks for the wide window and back",
                  "window.__fake.layout", [True, False])
    keys("ctrl+shift+c")
    page.wait_for("!document.getElementById('copy-note').hidden", "the copy note")
    check(results, "a branch copies as Markdown", page.js("document.getElementById('copy-note').textContent"),
          "Copied 1 task as Markdown")
    check(results, "no script errors or refused content", page.js("window.__errors"), [])
    page.close()


STACKED = ("(() => { const b = [...document.querySelectorAll('#list .row:not([hidden])')]"
           ".map((el) => el.getBoundingClientRect()).sort((x, y) => x.top - y.top);"
           " return b.every((r, i) => i === 0 || r.top === b[i - 1].bottom); })()")


def multi_line_texts(url, results):
    """A text area in this engine: line breaks from a file kept through an
    edit, Shift+Enter from GTK adding one, rows growing with their lines."""
    tasks = [{"id": "a", "text": "first", "done": False, "progress": 0, "created_at": 1, "collapsed": False,
              "children": []},
             {"id": "m", "text": "line1\nline2\r\nline3", "done": False, "progress": 0, "created_at": 1,
              "collapsed": False, "children": []},
             {"id": "z", "text": "last", "done": False, "progress": 0, "created_at": 1, "collapsed": False,
              "children": []}]
    page = Page(url, {"state": {"tasks": tasks, "welcomeHintShown": True}})
    page.wait_for("document.documentElement.dataset.ready === 'true'", "the page")
    taller = ("(() => { const r = document.querySelectorAll('#list .row');"
              " const line = parseFloat(getComputedStyle(document.documentElement).getPropertyValue('--line-h'));"
              " return (r[1].offsetHeight - r[0].offsetHeight) / line; })()")
    check_settled(results, page, "a text of three lines, not edited: its first line and one of its note",
                  taller, 1)
    keys("Down")
    check_settled(results, page, "edited, its row is three lines tall", taller, 2)
    type_text("!")
    keys("shift+Return")
    type_text("four")
    check_settled(results, page, "typing and Shift+Enter change only what was typed",
                  "window.__fake.state.tasks[1].text", "line1\nline2\r\nline3!\nfour", ready=SAVED)
    check_settled(results, page, "the rows below make room for the new line", STACKED, True)
    check(results, "no script errors or refused content", page.js("window.__errors"), [])
    page.close()


ROWS = ("[...document.querySelectorAll('#list .row:not([hidden])')]"
        ".sort((a, b) => a.getBoundingClientRect().top - b.getBoundingClientRect().top)"
        ".map((el) => el.querySelector('.text').value + '@' + el.getAttribute('aria-level'))")
CRUMBS = ("document.getElementById('crumbs').hidden ? null :"
          " [...document.querySelectorAll('#crumbs li')].map((li) => li.textContent)")


def task(tid, text, children=()):
    return {"id": tid, "text": text, "done": False, "progress": 0, "created_at": 1, "collapsed": False,
            "children": list(children)}


def zoom_and_branch_ticks(url, results):
    """A task's unset progress showing under the pointer only (this engine
    once kept a rule on :not(:hover) as it was); Alt+Left and Alt+Right,
    which this engine could take for going back and forward, and Ctrl+]
    through GTK's key names; a parent ticked with its branch, and the toast
    that offers to undo unticking it."""
    tasks = [task("t", "trip", [task("d", "docs", [task("p", "passport")]), task("b", "bags")]), task("h", "home")]
    page = Page(url, {"state": {"tasks": tasks, "welcomeHintShown": True}})
    page.wait_for("document.documentElement.dataset.ready === 'true'", "the page")
    # An entry to go back to, should the engine take Alt+Left for that.
    page.js("history.pushState(null, '', '#here') || true")
    home = page.js("(() => { const t = [...document.querySelectorAll('#list .row:not([hidden]) .text')]"
                   ".find((i) => i.value === 'home'); const r = t.getBoundingClientRect();"
                   " return [Math.round(r.x + 10), Math.round(r.y + r.height / 2)]; })()")
    shown = ("[...document.querySelectorAll('#list .row:not([hidden])')].filter((el) =>"
             " getComputedStyle(el.querySelector('.progress')).visibility === 'visible')"
             ".map((el) => el.querySelector('.text').value)")
    subprocess.run(["xdotool", "mousemove", str(home[0]), str(home[1])], check=True)
    check_settled(results, page, "the hovered task shows its unset progress", shown, ["home"])
    subprocess.run(["xdotool", "mousemove", "5", "600"], check=True)
    check_settled(results, page, "and not once the pointer leaves", shown, [])
    keys("alt+Right")
    check_settled(results, page, "Alt+Right zooms into the task", ROWS, ["docs@1", "passport@2", "bags@1"])
    check(results, "under a breadcrumb", page.js(CRUMBS), ["Checklist", "trip"])
    keys("ctrl+bracketright")
    check_settled(results, page, "Ctrl+] zooms further", ROWS, ["passport@1"])
    keys("Escape", "Escape")
    check_settled(results, page, "Escape stops typing, then zooms out", CRUMBS, ["Checklist", "trip"])
    keys("alt+Left")
    check_settled(results, page, "Alt+Left zooms out to the top", ROWS, ["trip@1", "docs@2", "passport@3", "bags@2",
                                                                          "home@1"])
    check(results, "the page stays where it was", page.js("location.hash"), "#here")
    keys("space")
    check_outline(results, page, "Space on a parent ticks its branch", "+trip(+docs(+passport),+bags),home")
    keys("alt+shift+r")
    check_settled(results, page, "unticking says how many, with Undo",
                  "document.getElementById('copy-note').textContent", "Unticked 4 tasks Undo")
    check_outline(results, page, "and unticks them", "trip(docs(passport),bags),home")
    check(results, "no script errors or refused content", page.js("window.__errors"), [])
    page.close()


def clipboard_text():
    """The system clipboard's text, as another program would paste it."""
    return Gtk.Clipboard.get(Gdk.SELECTION_CLIPBOARD).wait_for_text()


def selected_task(url, results):
    """Keys on a selected task and the mouse's menu, through GTK: Tab
    indents rather than leaving the list, Ctrl+C puts the branch on the
    system clipboard, Backspace at the start joins, a right-click opens the
    task menu instead of the engine's."""
    tasks = [{"id": i, "text": t, "done": False, "progress": p, "created_at": 1, "collapsed": False, "children": []}
             for i, t, p in (("a", "pack", 0), ("b", " socks", 40), ("c", "shoes", 0))]
    page = Page(url, {"state": {"tasks": tasks, "welcomeHintShown": True}})
    page.wait_for("document.documentElement.dataset.ready === 'true'", "the page")
    Gtk.Clipboard.get(Gdk.SELECTION_CLIPBOARD).set_text("before", -1)
    keys("Down", "Escape", "Tab")
    check_outline(results, page, "Tab on a selected task indents it", "pack( socks%40),shoes")
    keys("ctrl+c")
    for _ in range(50):
        if clipboard_text() != "before":
            break
        pump(0.1)
    check(results, "Ctrl+C on a selected task copies its branch to the system clipboard",
          clipboard_text(), "- [ ]  socks (40%)\n")
    keys("shift+Tab", "Return", "Home", "BackSpace")
    check_outline(results, page, "Backspace at the start joins the task to the one above", "pack socks,shoes")
    box = page.js("(() => { const r = [...document.querySelectorAll('#list .row .text')]"
                  ".find((t) => t.value === 'shoes').getBoundingClientRect();"
                  " return [r.left + 20, r.top + r.height / 2]; })()")
    subprocess.run(["xdotool", "mousemove", str(int(box[0])), str(int(box[1])), "click", "3"], check=True)
    check_settled(results, page, "a right-click opens the task menu on that task",
                  "[!document.getElementById('menu').hidden, document.querySelector('#list .row.cursor:not([hidden]) .text').value]",
                  [True, "shoes"])
    keys("Escape")
    check(results, "no script errors or refused content", page.js("window.__errors"), [])
    page.close()


SELECTED = ("[document.activeElement.closest && document.activeElement.closest('#list .row.cursor') !== null,"
            " document.querySelector('#list .row.cursor:not([hidden]) .text')?.value ?? null]")


def escape_and_filter(url, results):
    """Real keys in this engine: Escape leads back to the list with a task
    selected from each state a table of key runs reaches (the filter with
    and without a match, a picker, the menu, the name box, focus mode, a
    zoom), and the arrows then move; the filter finds a text whatever its
    accents, and marks the match."""
    tasks = [task("t", "Trip", [task("b", "Belém tower"), task("s", "Sintra")]), task("h", "Home")]
    page = Page(url, {"state": {"tasks": tasks, "welcomeHintShown": True}})
    page.wait_for("document.documentElement.dataset.ready === 'true'", "the page")
    keys("ctrl+f")
    type_text("belem")
    check_settled(results, page, "the filter finds Belém from belem, marked",
                  "[...document.querySelectorAll('#list .row:not([hidden]) .marks mark')].map((m) => m.textContent)",
                  ["Belém"], ready="!document.querySelector('#filter[data-pending]')")
    keys("Escape", "Home")
    runs = [
        ("the filter without a match, typed over", ["ctrl+f"], "zzq", ["ctrl+a"], "sun"),
        ("the switcher", ["ctrl+o"], "", [], ""),
        ("the task menu", ["shift+F10"], "", [], ""),
        ("the name box", ["F2"], "", [], ""),
        ("focus mode", ["ctrl+shift+m"], "", [], ""),
        ("a zoom", ["alt+Right"], "", [], ""),
    ]
    for name, first, typed, then, more in runs:
        keys(*first)
        if typed:
            type_text(typed)
        if then:
            keys(*then)
        if more:
            type_text(more)
        pump(0.5)
        keys("Escape")
        check_settled(results, page, f"{name}: Escape, and a task is selected in the list",
                      f"{SELECTED}[0] && {SELECTED}[1] !== null", True)
        before = page.js(SELECTED)[1]
        keys("Down")
        check_settled(results, page, f"{name}: then Down moves", f"{SELECTED}[1] !== {json.dumps(before)}", True)
        keys("Up")
    check(results, "no script errors or refused content", page.js("window.__errors"), [])
    page.close()


def main():
    server = serve()
    url = f"http://127.0.0.1:{server.server_address[1]}/index.html"
    results = []
    # A page that never answers must not hold the test run: give up whole.
    GLib.timeout_add_seconds(TIMEOUT_S * 3, lambda: os._exit(3))
    try:
        first_task_and_shortcuts(url, results)
        multi_line_texts(url, results)
        zoom_and_branch_ticks(url, results)
        selected_task(url, results)
        escape_and_filter(url, results)
    finally:
        server.shutdown()
    passed = sum(results)
    print(f"{passed} passed, {len(results) - passed} failed")
    return 0 if results and all(results) else 1


if __name__ == "__main__":
    sys.exit(main())
