"""The Offline page when a navigation of the main window fails."""
import subprocess

from harness import check, run, scenario, wait_until

from common import APP, PANEL, PANEL_PATH, app_env, globals_page

# The Offline page's background (#0b1220) and its Retry button's (#2f8f5b).
OFFLINE_BACKGROUND = (11, 18, 32)
BUTTON = "#2f8f5b"

# What the page says, line by line, as a user copies it: the icon, the window
# title, the two texts, the button and the error code of a refused connection
# (GIO's G_IO_ERROR_CONNECTION_REFUSED, 39).
OFFLINE_TEXT = [
    "📡",
    "Inbox",
    "به کارسازِ ومرا دسترسی نیست. پیوندِ اینترنت را بررسی کنید؛ هر ده ثانیه خودمان دوباره میکوشیم.",
    "The Vemra server cannot be reached. Check the internet connection — we retry every 10 seconds.",
    "دوباره بکوش · Retry",
    "کدِ خطا · error 39",
]


def pixel(path, x, y):
    out = subprocess.run(["convert", path, "-format", "%%[fx:int(255*p{%d,%d}.r)],"
                          "%%[fx:int(255*p{%d,%d}.g)],%%[fx:int(255*p{%d,%d}.b)]" %
                          (x, y, x, y, x, y), "info:"], stdout=subprocess.PIPE).stdout.decode()
    return tuple(int(v) for v in out.split(","))


def shows_offline_page(app, name):
    def offline():
        path = app.screenshot(name)
        return pixel(path, 20, 20) == OFFLINE_BACKGROUND and path
    return wait_until(offline, timeout=20, interval=0.5, what="the offline page")


def copied_text(app):
    """The page's text as a user copies it (select all, copy), line by line."""
    wid = app._window(None)
    subprocess.run(["xdotool", "windowactivate", "--sync", wid], check=True)

    def copy():
        subprocess.run(["xdotool", "key", "--clearmodifiers", "ctrl+a", "ctrl+c"], check=True)
        out = subprocess.run(["xclip", "-selection", "clipboard", "-o"],
                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout
        return out.decode("utf-8", "replace").splitlines()
    return wait_until(copy, timeout=10, interval=0.2, what="the copied page text")


def press_retry(app, shot):
    """Clicks the middle of the Retry button, found by its colour in `shot`."""
    box = subprocess.run(["convert", shot, "-fill", "black", "+opaque", BUTTON, "-format", "%@",
                          "info:"], stdout=subprocess.PIPE).stdout.decode()
    size, x, y = box.split("+")
    width, height = (int(v) for v in size.split("x"))
    check(width > 20 and height > 10, "no Retry button in", shot, box)
    subprocess.run(["xdotool", "mousemove", "--window", app._window(None),
                    str(int(x) + width // 2), str(int(y) + height // 2), "click", "1"], check=True)


@scenario
def unreachable_start_address_shows_the_offline_page(h):
    # A port on the panel's host that nothing listens on.
    app = h.start([APP + ":8444/app/inbox"], env=app_env())
    app.wait_window()
    shows_offline_page(app, "offline")
    text = copied_text(app)
    check(text == OFFLINE_TEXT, text)


def start_and_leave_for_nowhere(h):
    """The program whose panel, once its first load has reported, leaves for
    an unreachable address; the panel's next loads report "again"."""
    h.mock.page(PANEL_PATH, "<script>report({kind: 'first'}).then(function () {"
                "location.href = %r; });</script>" % (APP + ":8444/gone"), times=1)
    h.mock.page(PANEL_PATH, globals_page("again"))
    app = h.start(env=app_env())
    h.mock.wait_report(kind="first", timeout=20)
    app.wait_window()
    return app


@scenario
def retry_goes_back_to_the_start_address(h):
    # The Offline page's retry, 10 s later, loads the Start address, not the
    # failed one.
    app = start_and_leave_for_nowhere(h)
    shows_offline_page(app, "after-leaving")
    r = h.mock.wait_report(kind="again", timeout=30)
    check(r["href"] == PANEL, r)
    check(r["panel"] == PANEL, r)


@scenario
def retry_button_loads_the_start_address(h):
    app = start_and_leave_for_nowhere(h)
    press_retry(app, shows_offline_page(app, "before-retry"))
    r = h.mock.wait_report(kind="again", timeout=10)
    check(r["href"] == PANEL and r["panel"] == PANEL, r)
    # Loaded by the button: the page's own timer fires 10 s after it was shown,
    # which was after the first load.
    loads = [q["time"] for q in h.mock.requests()
             if q["host"] == "app.vemra.test" and q["path"] == PANEL_PATH]
    check(len(loads) == 2 and loads[1] - loads[0] < 10.0, loads)


if __name__ == "__main__":
    run()
