#!/usr/bin/python3
"""The application as a screen-reader user meets it: driven over the accessibility bus
(AT-SPI) by accessible roles and names only, on a fresh data folder, under Xvfb with a
private D-Bus session.

First use -> PIN setup -> a chat message and its reply -> a mood check-in -> logout ->
unlock, and on the way: no PIN field hands its text to the bus, icon-only buttons are
named, Tab leaves the chat field, Escape closes a dialog and Enter activates the focused
button, the PIN field has the keyboard after logout.

    walk_test.py path/to/vovedi        (exit 77: the accessibility tools are not installed)
"""
import os
import shutil
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

PIN = '2580'


def missing_tools():
    need = ['Xvfb', 'dbus-daemon', 'xdotool']
    gone = [t for t in need if shutil.which(t) is None]
    if not os.path.exists('/usr/libexec/at-spi-bus-launcher'):
        gone.append('at-spi2-core')
    try:
        import gi
        gi.require_version('Atspi', '2.0')
        import pyatspi  # noqa: F401  (imported for real by the driver later)
    except (ImportError, ValueError):
        gone.append('python3-pyatspi')
    return gone


class Walk:
    def __init__(self, driver):
        self.d = driver
        self.steps = []

    def step(self, text):
        self.steps.append(text)
        print('--', text, flush=True)

    def check(self, ok, what):
        if not ok:
            raise AssertionError('%s\nvisible: %s' % (what, self.d.all_texts()))

    # ------------------------------------------------------------------ helpers
    def pin_fields(self):
        """Every PIN field on the bus, shown or not: none may give its text away."""
        return [n for n in self.d.find_all(showing=False)
                if n.getRoleName() == 'password text']

    def assert_no_pin_on_bus(self):
        fields = self.pin_fields()
        self.check(fields, 'no password field on the bus')
        for f in fields:
            text = self.d.read_text(f)
            self.check(PIN not in text and not any(c.isdigit() for c in text),
                       'PIN field %r hands out %r' % (f.name, text))
        self.check(not [s for s in self.d.all_texts() if PIN in s], 'the PIN is readable on the bus')

    def focused(self, node):
        self.d._refresh()
        return 'focused' in self.d.states(node)

    def type_pin(self, field, click=True):
        """Type the PIN as a person does; the field shows at most bullets, so wait for as
        many characters as typed (or give up waiting after 2 s and check what is there)."""
        if click:
            self.d.click(field)
        self.d.key('ctrl+a', 'BackSpace')
        self.d._xdo('type', '--delay', 15, '--', PIN)
        try:
            self.d.wait_until(lambda: len(self.d.read_text(field)) >= len(PIN), 2)
        except TimeoutError:
            pass

    def no_dialog(self):
        return not self.d.find_all(role='dialog', name='Logout')

    # ------------------------------------------------------------------ the walk
    def first_use(self):
        d = self.d
        # Qt 6.4 names no password field; each tells its visible label as its description.
        self.step('first use: the PIN setup, fields described by their labels')
        pin = d.find(role='password text', text_contains='Enter PIN (4-6 digits)', timeout=20)
        confirm = d.find(role='password text', text_contains='Confirm PIN')
        d.wait_until(lambda: self.focused(pin), 3, 'the PIN setup starting in the PIN field')
        eyes = d.find_all(role='button', name='Show PIN')
        self.check(len(eyes) == 2, 'eye buttons named "Show PIN": %d' % len(eyes))

        self.type_pin(pin)
        self.type_pin(confirm)
        self.assert_no_pin_on_bus()
        self.step('revealed, the PIN still stays off the bus')
        d.click(eyes[0])
        d.find(role='button', name='Hide PIN')
        self.assert_no_pin_on_bus()

        d.click(d.find(role='button', name='Setup PIN'))
        d.find(role='list item', name='AI', timeout=20)

    def chat(self):
        d = self.d
        self.step('chat: a message and the reply, each saying who wrote it')
        d.click(d.find(role='list item', name='AI'))
        field = d.find(name='Message')
        d.type_text(field, 'I feel stressed about work')
        d.key('Return')
        d.wait_for_text('You: I feel stressed about work', timeout=10)
        d.wait_until(lambda: [s for s in d.all_texts() if s.startswith('Vovedi: ')], 20,
                     'a reply bubble named "Vovedi: ..."')

        self.step('chat: Tab moves on from the field, typing no tab character')
        d.type_text(field, 'draft')
        d.key('Tab')
        d.wait_until(lambda: not self.focused(field), 3, 'focus leaving the chat field')
        self.check('\t' not in d.read_text(field), 'Tab typed a tab character')
        self.check(self.focused(d.find(role='button', name='Send')), 'Tab did not reach Send')
        for name in ('Clear Chat', 'Send', 'Get help now'):
            d.find(role='button', name=name)

    def call_screen(self):
        d = self.d
        self.step('call screen: named buttons, Back by keyboard')
        d.click(d.find(role='button', name='Call Vovedi'))
        start = d.find(role='button', name='Start Call', timeout=10)
        back = d.find(role='button', name='Back')
        self.check(start and back, 'call screen buttons')

        self.step('call screen: Escape closes the help sheet, and only the sheet')
        # The chat's own help button is gone once the call screen covers the home screen.
        helps = d.wait_until(lambda: (lambda h: h if len(h) == 1 else None)(
            d.find_all(role='button', name='Get help now')), 5, 'one "Get help now"')
        d.click(helps[0])
        d.wait_for_text("You're not alone", timeout=5)
        d.key('Escape')
        d.wait_for_text("You're not alone", gone=True, timeout=5)
        self.check(d.find_all(role='button', name='Start Call'), 'Escape also left the call screen')

        d.focus(back)
        d.key('Return')  # Enter activates the focused button
        d.wait_until(lambda: not d.find_all(role='button', name='Start Call'), 5,
                     'Back (by Enter) leaving the call screen')

    def mood(self):
        d = self.d
        self.step('mood: a check-in told by name, not colour')
        d.click(d.find(role='list item', name='Mood'))
        face = d.find(text_contains='Score 7, ')
        self.check(',' in face.name and len(face.name) > len('Score 7, '),
                   'the score has no word beside it: %r' % face.name)
        d.click(face)
        d.click(d.find(role='button', name='Save Mood Entry'))
        d.wait_for_text('Mood entry saved', timeout=10)
        d.wait_for_text('7/10', timeout=5)

    def logout_and_unlock(self):
        d = self.d
        self.step('logout: Escape closes the dialog, Enter confirms')
        d.click(d.find(role='button', name='Logout'))
        d.find(role='dialog', name='Logout')
        d.key('Escape')
        d.wait_until(self.no_dialog, 3, 'Escape closing the logout dialog')
        self.check(d.find_all(role='list item', name='Mood'), 'Escape left the home screen')

        d.click(d.find(role='button', name='Logout'))
        dialog = d.find(role='dialog', name='Logout')
        confirm = d.find(role='button', name='Logout', within=dialog)
        d.focus(confirm)
        d.key('Return')

        self.step('unlock: the PIN field has the keyboard, the PIN stays off the bus')
        pin = d.find(role='password text', text_contains='Enter PIN', timeout=10)
        d.wait_until(lambda: self.focused(pin), 3, 'focus in the PIN field after logout')
        self.type_pin(pin, click=False)  # typed where the focus is
        self.assert_no_pin_on_bus()
        d.click(d.find(role='button', name='Unlock'))
        d.find(role='list item', name='Home', timeout=15)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    gone = missing_tools()
    if gone:
        print('skipped: missing', ', '.join(gone))
        return 77
    from atspi_driver import Driver, shutdown

    app = os.path.abspath(sys.argv[1])
    home = tempfile.mkdtemp(prefix='vovedi-a11y-')
    # The app's own files (and the toolkit's caches) stay inside the temporary folder.
    os.environ.update(HOME=home, XDG_CONFIG_HOME=os.path.join(home, 'config'),
                      XDG_DATA_HOME=os.path.join(home, 'share'),
                      XDG_CACHE_HOME=os.path.join(home, 'cache'))
    logdir = os.path.join(home, 'logs')
    os.makedirs(logdir)
    started = time.time()
    ok = False
    try:
        with Driver(screen='1280x900x24', logdir=logdir) as d:
            walk = Walk(d)
            d.launch([app, '--data-dir', os.path.join(home, 'data')], timeout=30)
            walk.first_use()
            walk.chat()
            walk.call_screen()
            walk.mood()
            walk.logout_and_unlock()
            ok = True
    except Exception as error:  # noqa: BLE001  (report whatever failed, with the screen)
        print('FAILED:', error, flush=True)
        try:
            print(d.dump())
            print('screenshot:', d.screenshot(os.path.join(logdir, 'failure.png')))
        except Exception:
            pass
        print('logs in', logdir)
    finally:
        shutdown()
    print('walk %s in %.1f s' % ('passed' if ok else 'failed', time.time() - started))
    if ok:
        shutil.rmtree(home, ignore_errors=True)
    return 0 if ok else 1


if __name__ == '__main__':
    sys.exit(main())
