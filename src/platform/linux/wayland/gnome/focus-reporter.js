// Tells Corvane the title, app id and process of the window with the keyboard focus, and the
// modifier keys held, on the session bus, inside GNOME Shell, which lets no other program read them.
const FocusedWindowInterface = `
<node>
  <interface name="com.nerlo.corvane.FocusedWindow">
    <method name="Get">
      <arg type="s" direction="out" name="title"/>
      <arg type="s" direction="out" name="appId"/>
      <arg type="u" direction="out" name="pid"/>
      <arg type="s" direction="out" name="id"/>
    </method>
    <method name="HeldModifiers">
      <arg type="u" direction="out" name="mask"/>
    </method>
    <signal name="Changed">
      <arg type="s" name="title"/>
      <arg type="s" name="appId"/>
      <arg type="u" name="pid"/>
      <arg type="s" name="id"/>
    </signal>
    <signal name="Closed">
      <arg type="s" name="id"/>
    </signal>
  </interface>
</node>`;

class FocusReporter {
    enable() {
        this._window = null;
        this._windowSignals = [];
        this._object = Gio.DBusExportedObject.wrapJSObject(FocusedWindowInterface, this);
        this._object.export(Gio.DBus.session, '/com/nerlo/corvane/FocusedWindow');
        this._focusChanged = global.display.connect('notify::focus-window', () => this._follow());
        this._follow();
    }

    disable() {
        global.display.disconnect(this._focusChanged);
        this._unfollow();
        this._object.unexport();
        this._object = null;
    }

    _follow() {
        const window = global.display.focus_window;
        // No focus (the desktop, a menu): the window that had it stays the last one.
        if (!window || window === this._window)
            return;
        this._unfollow();
        this._window = window;
        this._windowSignals = [
            window.connect('notify::title', () => this._report()),
            window.connect('unmanaged', () => {
                const id = String(window.get_id());
                this._unfollow();
                this._object.emit_signal('Closed', new GLib.Variant('(s)', [id]));
            }),
        ];
        this._report();
    }

    _unfollow() {
        if (this._window)
            this._windowSignals.forEach(id => this._window.disconnect(id));
        this._window = null;
        this._windowSignals = [];
    }

    _state() {
        const window = this._window;
        if (!window)
            return ['', '', 0, ''];
        const app = Shell.WindowTracker.get_default().get_window_app(window);
        let appId = app ? app.get_id() : '';
        // A window no desktop entry claims is "window:<n>" to the Shell: no app id at all.
        if (!appId || appId.startsWith('window:'))
            appId = window.get_gtk_application_id() || window.get_wm_class() || '';
        const pid = window.get_pid();
        return [window.get_title() || '', appId, pid > 0 ? pid : 0, String(window.get_id())];
    }

    Get() {
        return this._state();
    }

    // The modifier keys held now (Clutter's mask), which Corvane reads as a link arrives: on
    // Wayland it can't see them while another window has the focus.
    HeldModifiers() {
        const [, , mask] = global.get_pointer();
        return mask;
    }

    _report() {
        this._object.emit_signal('Changed', new GLib.Variant('(ssus)', this._state()));
    }
}
