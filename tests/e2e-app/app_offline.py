"""The Offline page when a navigation of the main window fails."""
import subprocess

from harness import check, run, scenario, wait_until

from common import APP, PANEL, PANEL_PATH, app_env, globals_page

# The Offline page's background (#0b1220).
OFFLINE_BACKGROUND = (11, 18, 32)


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


@scenario
def unreachable_start_address_shows_the_offline_page(h):
    # A port on the panel's host that nothing listens on.
    app = h.start([APP + ":8444/app/inbox"], env=app_env())
    app.wait_window()
    shows_offline_page(app, "offline")


@scenario
def retry_goes_back_to_the_start_address(h):
    # The panel's first load leaves for an unreachable address; the Offline
    # page's retry, 10 s later, loads the Start address, not the failed one.
    h.mock.page(PANEL_PATH, "<script>report({kind: 'first'}).then(function () {"
                "location.href = %r; });</script>" % (APP + ":8444/gone"), times=1)
    h.mock.page(PANEL_PATH, globals_page("again"))
    app = h.start(env=app_env())
    h.mock.wait_report(kind="first", timeout=20)
    app.wait_window()
    shows_offline_page(app, "after-leaving")
    r = h.mock.wait_report(kind="again", timeout=30)
    check(r["href"] == PANEL, r)
    check(r["panel"] == PANEL, r)


if __name__ == "__main__":
    run()
