#include "app/prompt/ElidedLabel.h"
#include "app/prompt/KeyCap.h"
#include "app/prompt/ProfileRow.h"
#include "app/prompt/PromptController.h"
#include "app/prompt/PromptModel.h"
#include "app/prompt/PromptPanel.h"
#include "app/prompt/PromptStyle.h"
#include "app/prompt/PromptView.h"
#include "platform/EventState.h"
#include "platform/KeyboardLayout.h"
#include "platform/linux/LinuxPlatform.h"
#include "platform/linux/WindowManagerKeys.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyleFactory>
#include <QTest>
#include <QTextDocumentFragment>

#include <qcoro/qcorotask.h>

using namespace corvane;
using namespace Qt::StringLiterals;

namespace {

// The pointer, the screens and the modifier keys, as a test sets them.
class FakeEventState final : public EventState {
public:
    // The modifiers a click is judged by: tests set this before a simulated click that itself
    // carries no modifiers, and clear it afterwards.
    Modifiers flags;
    QPointF pointer{100, 100};
    // The first rectangle is the whole screen, the second the part a window may use, here without
    // the top 25 pixels.
    QList<Screen> allScreens{{QRectF(0, 0, 1440, 900), QRectF(0, 25, 1440, 875)}};

    Modifiers modifierFlags() const override { return flags; }
    QPointF pointerLocation() const override { return pointer; }
    QList<Screen> screens() const override { return allScreens; }
    // With no screens there is no main screen, so an empty list gives nullopt instead of reading a
    // first element that does not exist.
    std::optional<Screen> mainScreen() const override {
        return allScreens.isEmpty() ? std::nullopt : std::optional(allScreens.first());
    }
};

// Scan codes in these tests are a key position plus 8; below 8 the position is unknown.
class FakeKeyboard final : public KeyboardLayout {
public:
    // While true, letters are taken as typed; when false, the prompt goes by key position, as
    // lettersFollowPositionsOnANonLatinLayout shows.
    bool latin = true;
    bool isLatin() const override { return latin; }
    std::optional<KeyPosition> keyPosition(quint32 scanCode) const override {
        // Without this guard the unsigned subtraction would wrap: scan code 0, which the tests
        // pass for Shift, Alt and keypad Enter, would become a huge number and not "unknown".
        if (scanCode < 8)
            return std::nullopt;
        return KeyPosition(scanCode - 8);
    }
};

namespace Key {
// The inverse of FakeKeyboard::keyPosition: a code made here comes back as the same position.
// Change the 8 in both places or in neither.
constexpr quint32 scan(KeyPosition position) { return quint32(position) + 8; }
constexpr quint32 returnKey = scan(KeyPosition::returnKey), escape = scan(KeyPosition::escape),
                  down = scan(KeyPosition::down), up = scan(KeyPosition::up);
constexpr quint32 two = scan(KeyPosition::digit2), o = scan(KeyPosition::o);
constexpr quint32 three = scan(KeyPosition::digit3), four = scan(KeyPosition::digit4),
                  a = scan(KeyPosition::a), c = scan(KeyPosition::c), l = scan(KeyPosition::l),
                  n = scan(KeyPosition::n), q = scan(KeyPosition::q);
} // namespace Key

// Fills the struct by position, so the arguments follow the field order of BrowserProfile. Leaving
// out the detail gives nullopt, which does not compare equal to a profile that has one.
BrowserProfile profile(const QString& browser, const QString& id, const QString& name,
                       std::optional<QString> detail = {}) {
    return {browser, id, name, std::move(detail)};
}

const QString firefox = u"org.mozilla.firefox"_s;
const QString chrome = u"com.google.Chrome"_s;

// Draws a one-letter app icon in memory, so the tests depend on no image files or installed
// themes.
QIcon solidIcon(QColor color, const QString& letter) {
    QPixmap pixmap(64, 64);
    // A new QPixmap holds undefined pixels. Clearing it keeps the 4-pixel border and the rounded
    // corners transparent.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(color);
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(QRectF(4, 4, 56, 56), 14, 14);
    // The square was filled with no pen. Text is drawn with the pen, so without this line the
    // letter would not show.
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPixelSize(34);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(pixmap.rect(), Qt::AlignCenter, letter);
    return QIcon(pixmap);
}

// Holds the model on the heap, so its address stays the same when the Fixture is returned or
// moved, while the controller and view work with a reference to it.
struct Fixture {
    std::unique_ptr<PromptModel> model;

    // Builds a model in one call. The starting row is worked out by PromptModel::initialSelection
    // from the same list and suggestion that go into the content, so the two agree.
    static Fixture make(QList<BrowserProfile> profiles, std::optional<BrowserProfile> suggested = {},
                        std::optional<AppPinOffer> offer = {}, bool newWindow = false,
                        const QString& link = u"https://www.example.com/path?q=1"_s) {
        // Content is filled by position, so the order here must match its declaration. The parsed
        // link is dereferenced unchecked: pass only links that Url::fromString accepts. The
        // profiles and the suggestion are copied, since the next line still reads them.
        PromptModel::Content content{*Url::fromString(link), {}, {}, {}, profiles, {}, {}, suggested, offer};
        const int selection = PromptModel::initialSelection(profiles, suggested);
        return {std::make_unique<PromptModel>(std::move(content), selection, newWindow, false)};
    }
};

// Sends a key press straight to the widget and returns once it is handled, so a test may check the
// model on the next line. It needs no focused window, and it goes past Qt's shortcut handling;
// ampersandsAddNoShortcut uses QTest::keyClick for that reason.
void press(QWidget* target, int qtKey, quint32 scanCode, const QString& text,
           Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool autoRepeat = false) {
    QKeyEvent event(QEvent::KeyPress, qtKey, modifiers, scanCode, 0, 0, text, autoRepeat);
    QCoreApplication::sendEvent(target, &event);
}

// What a button draws for its text: "&&" shows one "&"; a single "&" does not show and marks
// the next letter as an Alt shortcut.
QString shownOnButton(const QString& text) {
    QString shown;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // The increment steps over the "&" and the character after it is taken as it is: "R&&D"
        // gives "R&D", while "R&D" gives "RD". A lone "&" at the end is dropped, and the break
        // keeps the index inside the text.
        if (text[i] == u'&' && ++i == text.size())
            break;
        shown += text[i];
    }
    return shown;
}

// What a tool tip shows: Qt reads it as rich text when it looks like markup.
QString shownInToolTip(const QString& tip) {
    // Turns rich text back to what a reader sees. Text with markup that was not escaped loses its
    // tags here, "<i>Budget</i>" becoming "Budget", so comparing the result with the original
    // shows whether it was escaped.
    return Qt::mightBeRichText(tip) ? QTextDocumentFragment::fromHtml(tip).toPlainText() : tip;
}

} // namespace

class PromptTest : public QObject {
    Q_OBJECT

    FakeEventState events;
    FakeKeyboard keyboard;
    const QList<BrowserProfile> three{profile(firefox, u"Work"_s, u"Work"_s),
                                      profile(firefox, u"Home"_s, u"Home"_s),
                                      profile(chrome, u"Default"_s, u"Personal"_s)};

    // Runs ask() and counts its completions.
    struct Asked {
        // Tells a cancelled prompt from one still open, as choice is empty in both cases. It also
        // shows a second answer, which would make it 2.
        int completions = 0;
        std::optional<Choice> choice;
    };
    // Starts a prompt and returns the record its answer will be written to. QCoro tasks run at
    // once up to their first wait, so the panel can be used as soon as this returns. The callback
    // shares ownership of the record, which therefore lives until the last user lets go, and
    // dropping the task that then() returns does not stop it.
    std::shared_ptr<Asked> ask(PromptController& controller, PromptModel& model) {
        auto asked = std::make_shared<Asked>();
        controller.ask(model).then([asked](std::optional<Choice> choice) {
            ++asked->completions;
            asked->choice = std::move(choice);
        });
        return asked;
    }

private Q_SLOTS:
    // The starting row is that of the suggested profile if the list has an equal one, and row 0
    // otherwise.
    void modelInitialState() {
        auto none = Fixture::make(three);
        QCOMPARE(none.model->selection(), 0);
        // Same browser as row 2 but another id and name: no row equals it, so the selection falls
        // back to 0.
        auto stranger = Fixture::make(three, profile(chrome, u"Profile 9"_s, u"Other"_s));
        QCOMPARE(stranger.model->selection(), 0);
        auto suggested = Fixture::make(three, three[2]);
        QCOMPARE(suggested.model->selection(), 2);
        // Equal in all four fields, detail included.
        auto detailDiffers = Fixture::make(three, profile(chrome, u"Default"_s, u"Personal"_s, u"x"_s));
        // Row 2 has no detail and the suggestion has "x", so they differ although the browser, id
        // and name agree.
        QCOMPARE(detailDiffers.model->selection(), 0);
    }

    void modelDerivedValues() {
        auto f = Fixture::make(three, {}, AppPinOffer{u"Mail"_s, u"Work"_s}, true,
                               u"file:///home/me/report.pdf"_s);
        PromptModel& model = *f.model;
        QCOMPARE(model.siteLabel(), u"report.pdf"_s);
        QCOMPARE(model.sourceDescription(), QString());
        QVERIFY(model.effectiveNewWindow());
        model.setOptionHeld(true);
        QVERIFY(!model.effectiveNewWindow());
        QVERIFY(model.offerMatchesSelection());
        model.setSelection(1);
        QVERIFY(!model.offerMatchesSelection());
        model.setAlwaysFromApp(true);
        const auto choice = model.choice(1, false);
        QVERIFY(choice);
        QVERIFY(choice->alwaysFromApp);
        QCOMPARE(choice->profile, three[1]);
        QVERIFY(!model.choice(3, false));
        QVERIFY(!model.choice(-1, false));
        QCOMPARE(PromptModel::keyLabel(0), u"1"_s);
        QCOMPARE(PromptModel::keyLabel(8), u"9"_s);
        QCOMPARE(PromptModel::keyLabel(9), u" "_s);

        PromptModel::Content content{*Url::fromString(u"https://www.Example.com/"_s), u"Mail"_s, {},
                                     u"Inbox — Work"_s, three, {}, {}, {}, {}};
        PromptModel withSource(std::move(content), 0, false, false);
        QCOMPARE(withSource.sourceDescription(), u"Mail\nInbox — Work"_s);
        QCOMPARE(withSource.siteLabel(), u"example.com"_s);
    }

    void arrowsStopAtTheEnds() {
        PromptController controller(events, keyboard, linux_desktop::LinuxPlatform::conventions);
        auto f = Fixture::make(three);
        auto asked = ask(controller, *f.model);
        for (int i = 0; i < 5; ++i)
            press(controller.panel(), Qt::Key_Down, Key::down, {});
        QCOMPARE(f.model->selection(), 2);
        for (int i = 0; i < 3; ++i)
            press(controller.panel(), Qt::Key_Up, Key::up, {});
        QCOMPARE(f.model->selection(), 0);
        press(controller.panel(), Qt::Key_Escape, Key::escape, {});
        QTRY_COMPARE(asked->completions, 1);
        QVERIFY(!asked->choice);
    }

    void digitsChooseListedRowsOnly() {
        PromptController controller(events, keyboard, linux_desktop::LinuxPlatform::conventions);
        auto f = Fixture::make(three);
        auto asked = ask(controller, *f.model);
        QKeyEvent four(QEvent::KeyPress, Qt::Key_4, Qt::NoModifier, Key::four, 0, 0, u"4"_s);
        QVERIFY(!controller.handleKey(&four));
        QVERIFY(controller.isOpen());
        // AZERTY's unshifted "3" key types a quote; its position still means 3.
        press(controller.panel(), Qt::Key_QuoteDbl, Key::three, u"\""_s);
        QTRY_COMPARE(asked->completions, 1);
        QCOMPARE(asked->choice->profile, three[2]);
        QVERIFY(!controller.isOpen());
    }

    // Ctrl with a digit or Return opens privately; Shift changes nothing, since AZERTY and Czech
    // type their digits with it. The digit is the typed one, else the key's place ("!" for
    // Shift+1 on a US layout, "&" for AZERTY's unshifted 1). X11 types Ctrl+3 as a control
    // character: Qt's key names the digit then.
    void modifiersChooseTheWindow_data() {
        QTest::addColumn<int>("qtKey");
        QTest::addColumn<quint32>("scanCode");
        QTest::addColumn<QString>("text");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("privateWindow");
        const Qt::KeyboardModifiers none, shift(Qt::ShiftModifier), ctrl(Qt::ControlModifier);
        const quint32 one = Key::scan(KeyPosition::digit1);
        QTest::newRow("1") << int(Qt::Key_1) << one << u"1"_s << none << 0 << false;
        QTest::newRow("Shift+1, US") << int(Qt::Key_Exclam) << one << u"!"_s << shift << 0 << false;
        QTest::newRow("Shift+2, German") << int(Qt::Key_QuoteDbl) << Key::two << u"\""_s << shift << 1 << false;
        QTest::newRow("&, AZERTY") << int(Qt::Key_Ampersand) << one << u"&"_s << none << 0 << false;
        QTest::newRow("Shift+&, AZERTY") << int(Qt::Key_1) << one << u"1"_s << shift << 0 << false;
        QTest::newRow("Shift+8, Programmer Dvorak") << int(Qt::Key_2) << Key::scan(KeyPosition::digit8) << u"2"_s
                                                    << shift << 1 << false;
        QTest::newRow("Return") << int(Qt::Key_Return) << Key::returnKey << u"\r"_s << none << 0 << false;
        QTest::newRow("Shift+Return") << int(Qt::Key_Return) << Key::returnKey << u"\r"_s << shift << 0 << false;
        QTest::newRow("Ctrl+2") << int(Qt::Key_2) << Key::two << u"2"_s << ctrl << 1 << true;
        QTest::newRow("Ctrl+3, a control character") << int(Qt::Key_3) << Key::three << u"\x1b"_s << ctrl << 2 << true;
        QTest::newRow("Ctrl+&, AZERTY") << int(Qt::Key_Ampersand) << one << u"&"_s << ctrl << 0 << true;
        QTest::newRow("Ctrl+Shift+&, AZERTY") << int(Qt::Key_1) << one << u"1"_s << (ctrl | shift) << 0 << true;
        QTest::newRow("Ctrl+Return") << int(Qt::Key_Return) << Key::returnKey << u"\r"_s << ctrl << 0 << true;
        QTest::newRow("Ctrl+Enter") << int(Qt::Key_Enter) << Key::scan(KeyPosition::enter) << u"\r"_s
                                    << (ctrl | Qt::KeypadModifier) << 0 << true;
    }

    void modifiersChooseTheWindow() {
        QFETCH(int, qtKey);
        QFETCH(quint32, scanCode);
        QFETCH(QString, text);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(int, row);
        QFETCH(bool, privateWindow);
        PromptController controller(events, keyboard, linux_desktop::LinuxPlatform::conventions);
        auto f = Fixture::make(three);
        auto asked = ask(controller, *f.model);
        // The modifier keys' own presses answer nothing.
        press(controller.panel(), Qt::Key_Shift, 0, {}, Qt::NoModifier);
        press(controller.panel(), Qt::Key_Control, 0, {}, Qt::ShiftModifier);
        QVERIFY(controller.isOpen());
        press(controller.panel(), qtKey, scanCode, text, modifiers);
        QTRY_COMPARE(asked->completions, 1);
        QVERIFY(asked->choice);
        QCOMPARE(asked->choice->profile, three[row]);
        QCOMPARE(asked->choice->privateWindow, privateWindow);
        QVERIFY(!asked->choice->newWindow);
    }

    // A click types nothing, so no layout's digits stand in the way of Shift: Ctrl-click and
    // Shift-click both open privately. Alt-click flips "new window"; where the window manager
    // keeps Alt+click for moving windows, so does a click with the key chosen for bringing up
    // the prompt (unless its click opens privately already), and the legend names it.
    void modifierClicksChooseTheWindow_data() {
        QTest::addColumn<bool>("altTaken");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<int>("flags");
        QTest::addColumn<bool>("privateWindow");
        QTest::addColumn<bool>("newWindow");
        QTest::addColumn<QString>("clickKeyInLegend");
        QTest::newRow("click") << false << QString() << 0 << false << false << QString();
        QTest::newRow("Ctrl-click") << false << QString() << int(Modifier::command) << true << false << QString();
        QTest::newRow("Shift-click") << false << QString() << int(Modifier::shift) << true << false << QString();
        QTest::newRow("Alt-click") << false << QString() << int(Modifier::option) << false << true << QString();
        QTest::newRow("Super-click, Alt clicks through")
            << false << u"super"_s << int(Modifier::super) << false << false << QString();
        QTest::newRow("Super-click, Alt kept, Super by default")
            << true << QString() << int(Modifier::super) << false << true << u"Super"_s;
        QTest::newRow("click, Alt kept") << true << QString() << 0 << false << false << u"Super"_s;
        QTest::newRow("Super-click, Alt kept, Shift chosen")
            << true << u"shift"_s << int(Modifier::super) << false << false << QString();
        QTest::newRow("Shift-click, Alt kept, Shift chosen")
            << true << u"shift"_s << int(Modifier::shift) << true << false << QString();
    }

    void modifierClicksChooseTheWindow() {
        QFETCH(bool, altTaken);
        QFETCH(QString, chosen);
        QFETCH(int, flags);
        QFETCH(bool, privateWindow);
        QFETCH(bool, newWindow);
        QFETCH(QString, clickKeyInLegend);
        DesktopConventions conventions = linux_desktop::LinuxPlatform::conventions;
        if (altTaken)
            conventions.promptModifiers = linux_desktop::promptModifiersLettingThrough(Modifier::option);
        PromptController controller(events, keyboard, conventions);
        // A changed link, whose legend also names O: the longest, which must keep the card's width.
        PromptModel::Content content{*Url::fromString(u"https://example.com/"_s), {}, {}, {}, three, {}, {}, {}, {},
                                     u"https://example.com/?fbclid=1"_s};
        if (!chosen.isEmpty())
            content.promptModifier = chosen;
        PromptModel model(std::move(content), 0, false, false);
        auto asked = ask(controller, model);
        auto* view = controller.panel()->findChild<PromptView*>();
        QStringList caps;
        for (const KeyCap* cap : view->findChildren<KeyCap*>())
            caps.append(cap->key());
        const qsizetype alt = caps.indexOf(u"Alt"_s);
        QVERIFY(alt >= 0);
        if (clickKeyInLegend.isEmpty())
            QVERIFY2(!caps.contains(u"Super"_s) && !caps.contains(u"Shift"_s), qPrintable(caps.join(u' ')));
        else
            QCOMPARE(caps.mid(alt, 2), (QStringList{u"Alt"_s, clickKeyInLegend}));
        QCOMPARE(view->width(), PromptStyle::cardWidth + 2 * PromptStyle::margin);
        events.flags = Modifiers::fromInt(flags);
        QTest::mouseClick(view->rows()[1], Qt::LeftButton);
        events.flags = {};
        QTRY_COMPARE(asked->completions, 1);
        QCOMPARE(asked->choice->profile, three[1]);
        QCOMPARE(asked->choice->privateWindow, privateWindow);
        QCOMPARE(asked->choice->newWindow, newWindow);
    }

    // The card appears where the pointer happens to rest. Qt then tells the row under it that
    // the pointer came in and hovers there: that is no choice, and Return opens the suggestion.
    // Only a move of the pointer selects.
    void aRestingPointerSelectsNoRow() {
        // The moves below put Qt's own pointer over the card; later prompts must not find it there.
        const auto away = qScopeGuard([] { QCursor::setPos(0, 0); });
        PromptController controller(events, keyboard, linux_desktop::LinuxPlatform::conventions);
        // Where the first row comes: the card's place depends on the screen alone.
        auto probe = Fixture::make(three);
        auto probed = ask(controller, *probe.model);
        const QPoint local(40, 10);
        const QPoint over = controller.panel()->findChild<PromptView*>()->rows()[0]->mapToGlobal(local);
        controller.finish(std::nullopt);
        QTRY_COMPARE(probed->completions, 1);

        events.pointer = over;
        auto f = Fixture::make(three, three[2]);
        auto asked = ask(controller, *f.model);
        ProfileRow* row = controller.panel()->findChild<PromptView*>()->rows()[0];
        QCOMPARE(row->mapToGlobal(local), over);
        QEnterEvent enter(local, local, over);
        QHoverEvent hoverEnter(QEvent::HoverEnter, local, over, QPointF(-1, -1));
        QHoverEvent hoverMove(QEvent::HoverMove, local, over, local);
        QMouseEvent move(QEvent::MouseMove, local, over, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        for (QEvent* event : std::initializer_list<QEvent*>{&enter, &hoverEnter, &hoverMove, &move})
            QCoreApplication::sendEvent(row, event);
        QCOMPARE(f.model->selection(), 2);
        press(controller.panel(), Qt::Key_Return, Key::returnKey, u"\r"_s);
        QTRY_COMPARE(asked->completions, 1);
        QCOMPARE(asked->choice->profile, three[2]);

        // The pointer moves, even within the row it rests on: now that row is chosen.
        auto g = Fixture::make(three, three[2]);
        auto moved = ask(controller, *g.model);
        row = controller.panel()->findChild<PromptView*>()->rows()[0];
        QEnterEvent again(local, local, over);
        QCoreApplication::sendEvent(row, &again);
        QCOMPARE(g.model->selection(), 2);
        QTest::mouseMove(row, local + QPoint(6, 2));
        QTRY_COMPARE(g.model->selection(), 0);
        // From then on a row takes the selection as the pointer comes into it.
        QTest::mouseMove(controller.panel()->findChild<PromptView*>()->rows()[1]);
        QTRY_COMPARE(g.model->selection(), 1);
        press(controller.panel(), Qt::Key_Return, Key::returnKey, u"\r"_s);
        QTRY_COMPARE(moved->completions, 1);
        QCOMPARE(moved->choice->profile, three[1]);
        events.pointer = QPointF(100, 100);
    }

    // A wrapped link: the card shows the link inside and says whether it opens through its
    // redirector (as it does unless the user chose otherwise), O shows and copies the link as
    // it came, Ctrl+C copies the one that will open.
    void theOriginalIsOneKeyAway_data() {
        QTest::addColumn<bool>("throughRedirector");
        QTest::addColumn<QString>("says");
        QTest::newRow("through its redirector") << true << u"Opens through its redirector"_s;
        QTest::newRow("the link inside") << false << u"Unwrapped"_s;
    }
    void theOriginalIsOneKeyAway() {
        QFETCH(bool, throughRedirector);
        QFETCH(QString, says);
        PromptController controller(events, keyboard, linux_desktop::LinuxPlatform::conventions);
        auto f = Fixture::make(three, {}, {}, false, u"https://github.com/org/repo"_s);
        const QString wrapped =
            u"https://eur01.safelinks.protection.outlook.com/?url=https%3A%2F%2Fgithub.com%2Forg%2Frepo&data=05"_s;
        const QString inside = u"https://github.com/org/repo"_s;
        PromptModel::Content content{*Url::fromString(inside), {}, {}, {}, three, {}, {}, {}, {}, wrapped,
                                     u"eur01.safelinks.protection.outlook.com"_s};
        content.opensThroughRedirector = throughRedirector;
        PromptModel model(std::move(content), 0, false, false);
        auto asked = ask(controller, model);
        auto* view = controller.panel()->findChild<PromptView*>();
        QCOMPARE(view->title()->text(), u"github.com"_s);
        QCOMPARE(view->link()->text(), inside);
        auto* note = controller.panel()->findChild<QLabel*>(u"unwrapped"_s);
        QVERIFY(note);
        QCOMPARE(note->text(), says);
        // The legend names the keys: Ctrl with a digit or Return opens privately, O shows the
        // original.
        QStringList caps;
        for (const KeyCap* cap : view->findChildren<KeyCap*>())
            caps.append(cap->key());
        QCOMPARE(caps.mid(caps.indexOf(u"Ctrl"_s), 3), (QStringList{u"Ctrl"_s, u"1–9"_s, u"↩"_s}));
        QVERIFY(!caps.contains(u"Shift"_s));
        QVERIFY(caps.contains(u"O"_s));
        QStringList labels;
        for (const QLabel* label : view->findChildren<QLabel*>())
            labels.append(label->text());
        QVERIFY(labels.contains(u"Private window"_s));
        QVERIFY(labels.contains(u"Original"_s));

        QGuiApplication::clipboard()->setText(u"old"_s);
        press(controller.panel(), Qt::Key_O, Key::o, u"o"_s);
        QCOMPARE(view->link()->text(), wrapped);
        QCOMPARE(note->text(), u"Original"_s);
        QCOMPARE(QGuiApplication::clipboard()->text(), wrapped);
        QCOMPARE(controller.panel()->findChild<QLabel*>(u"copied"_s)->text(), u"Original copied"_s);
        // Ctrl+C copies what will open, whatever the card shows.
        press(controller.panel(), Qt::Key_C, Key::c, u"\x03"_s, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), throughRedirector ? wrapped : inside);
        press(controller.panel(), Qt::Key_O, Key::o, u"o"_s);
        QCOMPARE(view->link()->text(), inside);
        QCOMPARE(note->text(), says);
        QVERIFY(controller.isOpen());
        press(controller.panel(), Qt::Key_Return, Key::returnKey, u"\r"_s);
        QTRY_COMPARE(asked->completions, 1);

        // A link that came as it opens has no original: O is no key of the prompt, nor in
        // the legend.
        auto plain = ask(controller, *f.model);
        QKeyEvent o(QEvent::KeyPress, Qt::Key_O, Qt::NoModifier, Key::o, 0, 0, u"o"_s);
        QVERIFY(!controller.handleKey(&o));
        QStringList plainCaps;
        for (const KeyCap* cap : controller.panel()->findChildren<KeyCap*>())
            plainCaps.append(cap->key());
        QVERIFY(!plainCaps.contains(u"O"_s));
        press(controller.panel(), Qt::Key_Escape, Key::escape, u"\x1b"_s);
        QTRY_COMPARE(plain->completions, 1);
    }

    // A key held down as the prompt appears repeats: it must neither answer nor tick a box.
    // Held arrows still move; the first fresh press answers.
    void heldKeysNeverAnswer() {
        PromptController controller(events, keyboard, linux_desktop::LinuxPlatform::conventions);
        auto f = Fixture::make(three, three[1], AppPinOffer{u"Mail"_s, u"Home"_s});
        auto asked = ask(controller, *f.model);
        const bool repeat = true;
        struct Held {
            const char* name;
            int key;
            quint32 scanCode;
            QString text;
            Qt::KeyboardModifiers modifiers = Qt::NoModifier;
        };
        const Held held[] = {{"Return", Qt::Key_Return, Key::returnKey, u"\r"_s},
                             {"Enter", Qt::Key_Enter, 0, u"\r"_s, Qt::KeypadModifier},
                             {"3", Qt::Key_3, Key::three, u"3"_s},
                             {"Escape", Qt::Key_Escape, Key::escape, {}},
                             {"A", Qt::Key_A, Key::a, u"a"_s},
                             {"N", Qt::Key_N, Key::n, u"n"_s},
                             {"L", Qt::Key_L, Key::l, u"l"_s}};
        for (const Held& key : held) {
            press(controller.panel(), key.key, key.scanCode, key.text, key.modifiers, repeat);
            QVERIFY2(controller.isOpen(), key.name);
        }
        QCOMPARE(asked->completions, 0);
        QVERIFY(!f.model->always());
        QVERIFY(!f.model->newWindow());
        QVERIFY(!f.model->alwaysFromApp());
        press(controller.panel(), Qt::Key_Up, Key::up, {}, Qt::NoModifier, repeat);
        QCOMPARE(f.model->selection(), 0);

        press(controller.panel(), Qt::Key_Return, Key::returnKey, u"\r"_s);
        QTRY_COMPARE(asked->completions, 1);
        QCOMPARE(asked->choice->profile, three[0]);
        QVERIFY(!asked->choice->always);
    }

    // On a busy machine a held key's repeat arrives as a release and a press of the same time
    // that Qt no longer pairs, neither marked as a repeat: the times tell it, for every key
    // that answers. A real press after a real release answers.
    void aHeldKeysUnpairedRepeatAnswersNothing() {
        PromptController controller(events, keyboard, linux_desktop::LinuxPlatform::conventions);
        auto f = Fixture::make(three);
        auto asked = ask(controller, *f.model);
        const auto send = [&](QEvent::Type type, int qtKey, quint32 scanCode, const QString& text,
                              ulong time, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
            QKeyEvent event(type, qtKey, modifiers, scanCode, 0, 0, text);
            event.setTimestamp(time);
            QCoreApplication::sendEvent(controller.panel(), &event);
        };
        for (ulong time = 5000; time < 5200; time += 33) {
            send(QEvent::KeyRelease, Qt::Key_Return, Key::returnKey, u"\r"_s, time);
            send(QEvent::KeyPress, Qt::Key_Return, Key::returnKey, u"\r"_s, time);
            send(QEvent::KeyRelease, Qt::Key_Enter, 0, u"\r"_s, time, Qt::KeypadModifier);
            send(QEvent::KeyPress, Qt::Key_Enter, 0, u"\r"_s, time, Qt::KeypadModifier);
            send(QEvent::KeyRelease, Qt::Key_3, Key::three, u"3"_s, time);
            send(QEvent::KeyPress, Qt::Key_3, Key::three, u"3"_s, time);
            QVERIFY(controller.isOpen());
        }
        QCOMPARE(asked->completions, 0);
        send(QEvent::KeyRelease, Qt::Key_Return, Key::returnKey, u"\r"_s, 5300);
        send(QEvent::KeyPress, Qt::Key_Return, Key::returnKey, u"\r"_s, 5450);
        QTRY_COMPARE(asked->completions, 1);
        QCOMPARE(asked->choice->profile, three[0]);
    }

    void optionFlipsTheNewWindowChoice_data() {
        QTest::addColumn<bool>("ticked");
        QTest::newRow("unticked") << false;
        QTest::newRow("ticked") << true;
    }
    void optionFlipsTheNewWindowChoice() {
        QFETCH(bool, ticked);
        PromptController controller(events, keyboard, linux_desktop::LinuxPlatform::conventions);
        auto f = Fixture::make(three, three[1], {}, ticked);
        auto asked = ask(controller, *f.model);
        press(controller.panel(), Qt::Key_Alt, 0, {}, Qt::NoModifier);
        QVERIFY(f.model->optionHeld());
        press(controller.panel(), Qt::Key_Return, Key::returnKey, u"\r"_s, Qt::AltModifier);
        QTRY_COMPARE(asked->completions, 1);
        QCOMPARE(asked->choice->profile, three[1]);
        QCOMPARE(asked->choice->newWindow, !ticked);
    }

    void commandCCopiesAndCommandReturnChooses() {
        PromptController controller(events, keyboard, linux_desktop::LinuxPlatform::conventions);
        auto f = Fixture::make(three);
        auto asked = ask(controller, *f.model);
        QGuiApplication::clipboard()->setText(u"old"_s);
        auto* copied = controller.panel()->findChild<QLabel*>(u"copied"_s);
        QVERIFY(copied);
        QVERIFY(!copied->isVisibleTo(controller.panel()));
        press(controller.panel(), Qt::Key_C, Key::c, u"\x03"_s, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), u"https://www.example.com/path?q=1"_s);
        QVERIFY(controller.isOpen());
        // The copy is told for a moment, then the word goes.
        QVERIFY(copied->isVisibleTo(controller.panel()));
        QTRY_VERIFY_WITH_TIMEOUT(!copied->isVisibleTo(controller.panel()), 5000);
        QKeyEvent commandQ(QEvent::KeyPress, Qt::Key_Q, Qt::ControlModifier, Key::q, 0, 0, u"\x11"_s);
        QVERIFY(!controller.handleKey(&commandQ)); // goes on to the menus
        press(controller.panel(), Qt::Key_Return, Key::returnKey, u"\r"_s, Qt::ControlModifier);
        QTRY_COMPARE(asked->completions, 1);
        QCOMPARE(asked->choice->profile, three[0]);
    }

    void lettersFollowPositionsOnANonLatinLayout() {
        keyboard.latin = false;
        PromptController controller(events, keyboard, linux_desktop::LinuxPlatform::conventions);
        auto f = Fixture::make(three, {}, AppPinOffer{u"Mail"_s, u"Work"_s});
        auto asked = ask(controller, *f.model);
        press(controller.panel(), 0x0442, Key::n, u"т"_s); // Cyrillic te, on the N key
        press(controller.panel(), 0x0444, Key::a, u"ф"_s);
        press(controller.panel(), 0x0434, Key::l, u"д"_s);
        QVERIFY(f.model->newWindow());
        QVERIFY(f.model->always());
        QVERIFY(f.model->alwaysFromApp());
        auto* view = controller.panel()->findChild<PromptView*>();
        QVERIFY(view->newWindowBox()->isChecked());
        QVERIFY(view->alwaysFromAppBox()->isChecked());
        keyboard.latin = true;
        controller.finish(std::nullopt);
        QTRY_COMPARE(asked->completions, 1);
    }

    void lWithoutAnOfferGoesOn() {
        PromptController controller(events, keyboard, linux_desktop::LinuxPlatform::conventions);
        auto f = Fixture::make(three);
        auto asked = ask(controller, *f.model);
        QKeyEvent l(QEvent::KeyPress, Qt::Key_L, Qt::NoModifier, Key::l, 0, 0, u"l"_s);
        QVERIFY(!controller.handleKey(&l));
        QVERIFY(!f.model->alwaysFromApp());
        controller.finish(std::nullopt);
        QTRY_COMPARE(asked->completions, 1);
    }

    void losingFocusCancelsOnlyAfterHavingIt() {
        PromptController controller(events, keyboard, linux_desktop::LinuxPlatform::conventions);
        auto f = Fixture::make(three);
        auto asked = ask(controller, *f.model);
        QEvent deactivate(QEvent::WindowDeactivate);
        QCoreApplication::sendEvent(controller.panel(), &deactivate);
        QVERIFY(controller.isOpen()); // never was key: stays
        QEvent activate(QEvent::WindowActivate);
        QCoreApplication::sendEvent(controller.panel(), &activate);
        QCoreApplication::sendEvent(controller.panel(), &deactivate);
        QVERIFY(!controller.isOpen());
        QTRY_COMPARE(asked->completions, 1);
        QVERIFY(!asked->choice);
    }

    void completesExactlyOnce() {
        PromptController controller(events, keyboard, linux_desktop::LinuxPlatform::conventions);
        auto f = Fixture::make(three);
        auto asked = ask(controller, *f.model);
        QPointer<PromptPanel> panel = controller.panel();
        QPointer<PromptView> view = panel->findChild<PromptView*>();
        QTest::mouseClick(view->rows()[1], Qt::LeftButton);
        controller.finish(std::nullopt);          // a second answer
        controller.choose(0, false);
        QTRY_VERIFY(view.isNull());               // the teardown took the view
        QVERIFY(!panel->isVisible());             // and hid the panel, kept for the next prompt
        QTest::qWait(20);
        QCOMPARE(asked->completions, 1);
        QCOMPARE(asked->choice->profile, three[1]);
    }

    // The window is kept between prompts: the next one shows in it, with its own rows and
    // size, and answers as the first did.
    void theNextPromptShowsInTheSameWindow() {
        PromptController controller(events, keyboard, linux_desktop::LinuxPlatform::conventions);
        auto first = Fixture::make(three);
        auto asked = ask(controller, *first.model);
        PromptPanel* panel = controller.panel();
        const QSize firstSize = panel->size();
        press(panel, Qt::Key_Escape, Key::escape, u"\x1b"_s);
        QTRY_COMPARE(asked->completions, 1);

        auto second = Fixture::make(three.mid(0, 1));
        asked = ask(controller, *second.model);
        QCOMPARE(controller.panel(), panel);
        QVERIFY(panel->isVisible());
        auto* view = qobject_cast<PromptView*>(panel->content());
        QVERIFY(view);
        QCOMPARE(view->rows().size(), 1);
        QVERIFY(panel->size().height() < firstSize.height());
        press(panel, Qt::Key_Return, Key::returnKey, u"\r"_s);
        QTRY_COMPARE(asked->completions, 1);
        QCOMPARE(asked->choice->profile, three[0]);
    }

    void cancelButtonCancels() {
        PromptController controller(events, keyboard, linux_desktop::LinuxPlatform::conventions);
        auto f = Fixture::make(three);
        auto asked = ask(controller, *f.model);
        controller.panel()->findChild<PromptView*>()->cancelButton()->click();
        QTRY_COMPARE(asked->completions, 1);
        QVERIFY(!asked->choice);
        QVERIFY(!controller.isOpen());
    }

    void clickReadsOptionBeforeChoosing() {
        PromptController controller(events, keyboard, linux_desktop::LinuxPlatform::conventions);
        auto f = Fixture::make(three);
        auto asked = ask(controller, *f.model);
        events.flags = Modifier::option;
        auto* view = controller.panel()->findChild<PromptView*>();
        QTest::mouseClick(view->rows()[2], Qt::LeftButton);
        events.flags = {};
        QTRY_COMPARE(asked->completions, 1);
        QCOMPARE(asked->choice->profile, three[2]);
        QVERIFY(asked->choice->newWindow);
    }

    void placedOnThePointersScreen() {
        events.allScreens = {{QRectF(0, 0, 1440, 900), QRectF(0, 25, 1440, 875)},
                             {QRectF(1440, 0, 1920, 1080), QRectF(1440, 0, 1920, 1040)}};
        events.pointer = QPointF(2000, 500);
        PromptController controller(events, keyboard, linux_desktop::LinuxPlatform::conventions);
        auto f = Fixture::make(three);
        auto asked = ask(controller, *f.model);
        const QRect geometry = controller.panel()->geometry();
        QVERIFY(qAbs(geometry.x() + geometry.width() / 2.0 - (1440 + 960)) <= 1);
        QVERIFY(qAbs(geometry.y() + geometry.height() / 2.0 - (0 + 0.38 * 1040)) <= 1);
        // A pointer on the far edge of the first screen belongs to the second.
        controller.finish(std::nullopt);
        events.pointer = QPointF(1440, 10);
        auto g = Fixture::make(three);
        auto again = ask(controller, *g.model);
        QVERIFY(controller.panel()->geometry().left() > 1440);
        controller.finish(std::nullopt);
        events.allScreens = {{QRectF(0, 0, 1440, 900), QRectF(0, 25, 1440, 875)}};
        events.pointer = QPointF(100, 100);
        QTRY_COMPARE(again->completions, 1);
    }

    void aTallPromptFitsItsScreenAndScrollsToTheSelection() {
        // Twenty profiles on a screen 600 pixels tall: more rows than fit.
        events.allScreens = {{QRectF(0, 0, 1024, 600), QRectF(0, 25, 1024, 575)}};
        QList<BrowserProfile> many;
        for (int i = 0; i < 20; ++i)
            many.append(profile(chrome, u"Profile %1"_s.arg(i), u"Person %1"_s.arg(i)));
        PromptController controller(events, keyboard, linux_desktop::LinuxPlatform::conventions);
        auto f = Fixture::make(many);
        auto asked = ask(controller, *f.model);
        PromptPanel* panel = controller.panel();
        QVERIFY(panel->geometry().top() >= 25);
        QVERIFY(panel->geometry().bottom() < 600);
        auto* view = panel->findChild<PromptView*>();
        // By reference: the second prompt below has a view of its own.
        const auto inView = [&view](int row) {
            QWidget* viewport = view->list()->viewport();
            const QRect place(view->rows()[row]->mapTo(viewport, QPoint(0, 0)), view->rows()[row]->size());
            return viewport->rect().contains(place);
        };
        QVERIFY(inView(0));
        QVERIFY(!inView(19));
        for (int i = 0; i < 19; ++i)
            press(panel, Qt::Key_Down, Key::down, {});
        QCOMPARE(f.model->selection(), 19);
        QVERIFY(inView(19));
        QVERIFY(!inView(0));
        QVERIFY(panel->grab().save(QCoreApplication::applicationDirPath() + u"/prompt-scrolled.png"_s));
        press(panel, Qt::Key_Return, Key::returnKey, u"\r"_s);
        QTRY_COMPARE(asked->completions, 1);
        QCOMPARE(asked->choice->profile, many[19]);

        // Where every row fits, none scrolls.
        auto g = Fixture::make(many.mid(0, 5));
        auto again = ask(controller, *g.model);
        view = controller.panel()->findChild<PromptView*>();
        QCoreApplication::processEvents(); // the list's first layout, as before the first paint
        QVERIFY(inView(0) && inView(4));
        QCOMPARE(view->list()->verticalScrollBar()->maximum(), 0);
        controller.finish(std::nullopt);
        QTRY_COMPARE(again->completions, 1);
        events.allScreens = {{QRectF(0, 0, 1440, 900), QRectF(0, 25, 1440, 875)}};
    }

    void viewShowsRowsBadgesAndOpacity() {
        auto f = Fixture::make(three + QList<BrowserProfile>{profile(chrome, u"P10"_s, u"Ten"_s)}, three[0],
                               AppPinOffer{u"Mail"_s, u"Home"_s});
        PromptView view(*f.model, {}, true, linux_desktop::LinuxPlatform::conventions);
        QCOMPARE(view.rows().size(), 4);
        QCOMPARE(view.alwaysFromAppOpacity(), 0.45);
        f.model->setSelection(1);
        QCOMPARE(view.alwaysFromAppOpacity(), 1.0);
        QCOMPARE(view.alwaysBox()->text(), u"Always open example.com without asking"_s);
        QCOMPARE(view.alwaysFromAppBox()->text(), u"Always open Home links from Mail without asking"_s);
        QVERIFY(!view.rows()[1]->showsNewWindowMarker());
        f.model->setOptionHeld(true);
        QVERIFY(view.rows()[1]->showsNewWindowMarker());
        QVERIFY(!view.rows()[0]->showsNewWindowMarker());
        QCOMPARE(view.sizeHint().width(), 420 + 2 * 36);
        // Hovering selects.
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QCoreApplication::sendEvent(view.rows()[3], &enter);
        QCOMPARE(f.model->selection(), 3);
        view.alwaysFromAppBox()->click(); // still toggles at 45%
        QVERIFY(f.model->alwaysFromApp());
    }

    void userTextShowsLiterally() {
        const QList<BrowserProfile> profiles{profile(firefox, u"R&D"_s, u"R&D"_s)};
        PromptModel::Content content{*Url::fromString(u"file:///home/me/Q&A.pdf"_s),
                                     {},
                                     solidIcon(Qt::darkBlue, u"M"_s),
                                     u"<i>Budget</i> & plans"_s,
                                     profiles,
                                     {},
                                     {},
                                     {},
                                     AppPinOffer{u"AT&T Mail"_s, u"R&D"_s}};
        PromptModel model(std::move(content), 0, false, false);
        PromptView view(model, {}, true, linux_desktop::LinuxPlatform::conventions);
        QCOMPARE(shownOnButton(view.alwaysBox()->text()), u"Always open Q&A.pdf without asking"_s);
        QCOMPARE(shownOnButton(view.alwaysFromAppBox()->text()).replace(u'\n', u' '),
                 u"Always open R&D links from AT&T Mail without asking"_s);
        QStringList tips;
        for (const QWidget* widget : view.findChildren<QWidget*>())
            tips.append(shownInToolTip(widget->toolTip()));
        QVERIFY2(tips.contains(u"<i>Budget</i> & plans"_s), qPrintable(tips.join(u'|')));
    }

    // An "&" in a label would mark an Alt shortcut that ticks its box. The prompt's own
    // letters still work with Alt held, as the Option modifier (Alt here) does not change them.
    void ampersandsAddNoShortcut_data() {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("profileName");
        QTest::addColumn<QString>("appName");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("always");
        QTest::newRow("profile name")
            << u"https://example.com/"_s << u"R&D"_s << u"Mail"_s << int(Qt::Key_D) << false;
        QTest::newRow("app name") << u"https://example.com/"_s << u"Work"_s << u"AT&T Mail"_s
                                  << int(Qt::Key_T) << false;
        QTest::newRow("file name") << u"file:///home/me/Terms&Conditions.pdf"_s << u"Work"_s
                                   << u"Mail"_s << int(Qt::Key_C) << false;
        QTest::newRow("file name on the prompt's own letter")
            << u"file:///home/me/Q&A.pdf"_s << u"Work"_s << u"Mail"_s << int(Qt::Key_A) << true;
    }
    void ampersandsAddNoShortcut() {
        QFETCH(QString, link);
        QFETCH(QString, profileName);
        QFETCH(QString, appName);
        QFETCH(int, key);
        QFETCH(bool, always);
        PromptController controller(events, keyboard, linux_desktop::LinuxPlatform::conventions);
        const QList<BrowserProfile> profiles{profile(firefox, u"P"_s, profileName),
                                             profile(chrome, u"Default"_s, u"Personal"_s)};
        auto f = Fixture::make(profiles, {}, AppPinOffer{appName, profileName}, false, link);
        auto asked = ask(controller, *f.model);
        QVERIFY(QTest::qWaitForWindowActive(controller.panel()));
        auto* view = controller.panel()->findChild<PromptView*>();
        QTest::keyClick(controller.panel(), Qt::Key(key), Qt::AltModifier);
        // A shortcut presses its box at once and ticks it a moment later.
        for (QCheckBox* box : {view->newWindowBox(), view->alwaysBox(), view->alwaysFromAppBox()})
            QVERIFY2(!box->isDown(), qPrintable(box->text()));
        QVERIFY(!view->newWindowBox()->isChecked());
        QCOMPARE(view->alwaysBox()->isChecked(), always);
        QVERIFY(!view->alwaysFromAppBox()->isChecked());
        controller.finish(std::nullopt);
        QTRY_COMPARE(asked->completions, 1);
    }

    // Long user text shortens with "…" rather than widening the card; the tool tip keeps it whole.
    void longTextsKeepTheCardWidth_data() {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("profileName");
        QTest::addColumn<QString>("appName");
        QTest::addColumn<QStringList>("cut");
        const QString host = QString(47, u'a') + u'.' + QString(46, u'b') + u'.' + QString(46, u'c') +
                             u'.' + QString(46, u'd') + u".example.com"_s;
        QTest::newRow("host") << u"https://"_s + host + u"/a"_s << u"Work"_s << u"Mail"_s
                              << QStringList{u"title"_s, u"site"_s};
        QTest::newRow("app name") << u"https://example.com/"_s << u"Work"_s
                                  << u"Mail "_s + QString(145, u'm') << QStringList{u"app rule"_s};
        QTest::newRow("profile name") << u"https://example.com/"_s << u"Work "_s + QString(115, u'w')
                                      << u"Mail"_s << QStringList{u"row"_s, u"app rule"_s};
    }
    void longTextsKeepTheCardWidth() {
        QFETCH(QString, link);
        QFETCH(QString, profileName);
        QFETCH(QString, appName);
        QFETCH(QStringList, cut);
        const QList<BrowserProfile> profiles{profile(firefox, u"P"_s, profileName),
                                             profile(chrome, u"Default"_s, u"Personal"_s)};
        auto f = Fixture::make(profiles, {}, AppPinOffer{appName, profileName}, false, link);
        auto* view = new PromptView(*f.model, {}, true, linux_desktop::LinuxPlatform::conventions);
        PromptPanel panel(view, true);
        panel.show();
        QCOMPARE(view->width(), PromptStyle::cardWidth + 2 * PromptStyle::margin);
        QCOMPARE(panel.width(), view->width());

        // Hosts and the link's title shorten in the middle, keeping their ends in view; the
        // other labels at their end.
        const QString site = f.model->siteLabel();
        struct Text {
            QString name, shown, whole, tip;
            Qt::TextElideMode mode;
        };
        const QList<Text> texts{
            {u"title"_s, view->title()->shownText(), site, view->title()->toolTip(), Qt::ElideMiddle},
            {u"site"_s, shownOnButton(view->alwaysBox()->text()),
             u"Always open "_s + site + u" without asking"_s, view->alwaysBox()->toolTip(),
             Qt::ElideMiddle},
            // Its second line, where it takes two, goes on from the first.
            {u"app rule"_s, shownOnButton(view->alwaysFromAppBox()->text()).replace(u'\n', u' '),
             u"Always open "_s + profileName + u" links from "_s + appName + u" without asking"_s,
             view->alwaysFromAppBox()->toolTip(), Qt::ElideRight},
            {u"row"_s, view->rows()[0]->shownName(), profileName, view->rows()[0]->toolTip(),
             Qt::ElideRight}};
        for (const Text& text : texts) {
            const QByteArray what = (text.name + u": "_s + text.shown).toUtf8();
            if (!cut.contains(text.name)) {
                QCOMPARE(text.shown, text.whole);
                QCOMPARE(text.tip, QString());
                continue;
            }
            const qsizetype mark = text.shown.indexOf(u'…');
            QVERIFY2(mark > 0, what.constData());
            QVERIFY2(text.whole.startsWith(text.shown.first(mark)), what.constData());
            QVERIFY2(text.whole.endsWith(text.shown.sliced(mark + 1)), what.constData());
            QVERIFY2((mark == text.shown.size() - 1) == (text.mode == Qt::ElideRight), what.constData());
            QCOMPARE(shownInToolTip(text.tip), text.whole);
        }
    }

    // The picture in the user guide: a Linux desktop with Chromium and Chrome.
    // Links waiting behind the one asked about are counted, and the count follows the queue.
    void linksWaitingAreCounted() {
        auto f = Fixture::make(three);
        PromptView view(*f.model, {}, true, linux_desktop::LinuxPlatform::conventions);
        auto* position = view.findChild<QLabel*>(u"position"_s);
        QVERIFY(position);
        // With nothing waiting there is no count to show. The view itself is not shown, so
        // visibility is asked relative to it.
        QVERIFY(!position->isVisibleTo(&view));
        f.model->setWaiting(2);
        QVERIFY(position->isVisibleTo(&view));
        // The total includes the link being asked about: 2 waiting and this one make 3.
        QCOMPARE(position->text(), u"1 of 3"_s);
        f.model->setWaiting(0);
        QVERIFY(!position->isVisibleTo(&view));
    }

    // Rows past the ninth have no key: they draw no empty key cap where the others have one.
    void rowsPastTheNinthDrawNoKeyCap() {
        QList<BrowserProfile> eleven;
        for (int i = 0; i < 11; ++i)
            eleven.append(profile(chrome, u"P%1"_s.arg(i), u"Profile %1"_s.arg(i)));
        auto f = Fixture::make(eleven);
        PromptView view(*f.model, {}, true, linux_desktop::LinuxPlatform::conventions);
        view.adjustSize();
        const auto rows = view.findChildren<ProfileRow*>();
        QCOMPARE(rows.size(), 11);
        // Counts the colours in a strip of the drawn row, x from 10 to 33, where the key cap
        // stands. Plain background gives one colour; a cap with its border and digit gives more.
        // Four pixels at the top and bottom are left out.
        const auto keyArea = [](ProfileRow* row) {
            const QImage image = row->grab().toImage();
            QSet<QRgb> colours;
            for (int x = 10; x < 34; ++x)
                for (int y = 4; y < image.height() - 4; ++y)
                    colours.insert(image.pixel(x, y));
            return colours.size();
        };
        // Row 1 has a key and is not the selected row. Rows 9 and 10 are the tenth and eleventh,
        // past the last digit.
        QVERIFY(keyArea(rows[1]) > 1);
        QCOMPARE(keyArea(rows[9]), 1);
        QCOMPARE(keyArea(rows[10]), 1);
    }

    // The offer of an app rule is never cut: too long for one line, it takes two; the whole
    // sentence is its accessible name.
    void theAppRuleSentenceIsWhole() {
        // One name short enough for a single line and two that need a second one.
        for (const QString& app : {u"Mail"_s, u"Acme Chat"_s, u"Acme Chat for Teams and Partners"_s}) {
            auto f = Fixture::make(three, {}, AppPinOffer{app, u"Work"_s});
            PromptView view(*f.model, {}, true, linux_desktop::LinuxPlatform::conventions);
            view.show();
            // Delivers the layout requests still queued, so the widths measured below are the
            // final ones.
            QCoreApplication::sendPostedEvents();
            QCheckBox* offer = view.alwaysFromAppBox();
            QVERIFY(offer);
            const QString sentence = u"Always open Work links from "_s + app + u" without asking"_s;
            QCOMPARE(offer->accessibleName(), sentence);
            // The break stands in place of a space, so turning it back must give the sentence with
            // nothing lost.
            QCOMPARE(QString(offer->text()).replace(u'\n', u' '), sentence);
            QVERIFY(offer->text().count(u'\n') == (app == u"Mail"_s ? 0 : 1));
            // Drawn whole: the check box has all the width its text asks, and the card stays
            // as wide as ever.
            QVERIFY2(offer->width() >= offer->sizeHint().width(),
                     qPrintable(u"%1 < %2: "_s.arg(offer->width()).arg(offer->sizeHint().width()) + offer->text()));
            QCOMPARE(view.width(), PromptStyle::cardWidth + 2 * PromptStyle::margin);
        }
    }

    void screenshot() {
        const QString chromium = BrowserProfile::chromiumBrowserID;
        // Two profiles share a browser and a name, so only their details tell them apart.
        const QList<BrowserProfile> profiles{
            profile(chromium, u"Default"_s, u"Personal"_s),
            profile(chrome, u"Default"_s, u"Work"_s, u"jane@corp.example"_s),
            profile(chrome, u"Profile 1"_s, u"Work"_s, u"jane.doe@gmail.example"_s)};
        PromptModel::Content content{
            *Url::fromString(u"https://docs.example.com/spreadsheets/d/1x2y3z/edit?usp=sharing#gid=0"_s),
            u"Mail"_s,
            solidIcon(QColor(0x2f, 0x7c, 0xf6), u"M"_s),
            u"Quarterly plan — Work"_s,
            profiles,
            {{profiles[1].id(), *profiles[1].detail}, {profiles[2].id(), *profiles[2].detail}},
            {{chromium, solidIcon(QColor(0x1e, 0x90, 0xff), u"C"_s)},
             {chrome, solidIcon(QColor(0x34, 0xa8, 0x53), u"G"_s)}},
            profiles[1],
            AppPinOffer{u"Mail"_s, u"Work"_s}};
        // Starts on row 1, which is also the suggested profile. The constructor takes the row as
        // given, so the two are kept in step by hand here.
        PromptModel model(std::move(content), 1, false, true);
        model.setWaiting(1);
        PromptView view(model, {}, true, linux_desktop::LinuxPlatform::conventions);
        // Gives the view its natural size. It is drawn into an image without being shown on the
        // screen.
        view.adjustSize();
        const QImage image = view.grab().toImage();
        // Pictures are saved beside the test program, whatever directory the tests are started
        // from.
        const QString path = QCoreApplication::applicationDirPath() + u"/prompt.png"_s;
        QVERIFY(image.save(path));
        // The card is drawn: its centre is opaque, the outer margin's corner is clear.
        QVERIFY(image.pixelColor(image.width() / 2, image.height() / 2).alpha() > 200);
        // Pixel (1, 1) lies in the margin around the card and has to stay fully transparent.
        QCOMPARE(image.pixelColor(1, 1).alpha(), 0);
    }

    // A link that came wrapped, as the prompt shows it: the link that will open on the second
    // line, a note, and the legend with Ctrl and O, all within the card's width.
    void screenshotOfAChangedLink() {
        PromptModel::Content content{
            *Url::fromString(u"https://github.com/org/repo/pull/12"_s),
            u"Mail"_s,
            solidIcon(QColor(0x2f, 0x7c, 0xf6), u"M"_s),
            u"Review request — Work"_s,
            three,
            {},
            {},
            three[2],
            {},
            u"https://eur01.safelinks.protection.outlook.com/?url=https%3A%2F%2Fgithub.com%2Forg%2Frepo%2Fpull%2F12&data=05"_s,
            u"eur01.safelinks.protection.outlook.com"_s};
        content.opensThroughRedirector = true;
        PromptModel model(std::move(content), 2, false, false);
        PromptView view(model, {}, true, linux_desktop::LinuxPlatform::conventions);
        view.adjustSize();
        QCOMPARE(view.width(), PromptStyle::cardWidth + 2 * PromptStyle::margin);
        // Drawn first: that lays out the card's parts as showing it would, so their widths count.
        QVERIFY(view.grab().toImage().save(QCoreApplication::applicationDirPath() + u"/prompt-unwrapped.png"_s));
        for (const QLabel* label : view.findChildren<QLabel*>()) {
            if (label->isVisibleTo(&view) && !label->text().isEmpty())
                QVERIFY2(label->width() >= label->minimumSizeHint().width(),
                         qPrintable(u"%1: %2 < %3"_s.arg(label->text())
                                        .arg(label->width())
                                        .arg(label->minimumSizeHint().width())));
        }
    }
};

// The QApplication must exist before any widget is made. The return value is the number of failed
// tests, so 0 means that all passed.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // One fixed style, so that sizes and drawing do not follow the desktop the tests run on.
    QApplication::setStyle(QStyleFactory::create(u"Fusion"_s));
    PromptTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "PromptTest.moc"
