#include "platform/linux/wayland/WindowTracker.h"

#include <algorithm>

namespace corvane::linux_desktop {

namespace {

// A compositor lists every window it has; past this many, the least recently focused are
// forgotten rather than growing without end.
constexpr qsizetype maxWindows = 512;
constexpr qsizetype maxApplicationIDLength = 255;

QString boundedTitle(const QString& title) {
    return title.size() > WindowTracker::maxTitleLength ? QString() : title;
}

} // namespace

WindowTracker::WindowTracker(qint64 ownPid) : ownPid_(ownPid) {}

std::optional<WindowTracker::Entry> WindowTracker::entryFor(const Report& window) {
    if (window.key.isEmpty() || window.pid <= 0)
        return std::nullopt;
    std::optional<QString> applicationID = window.applicationID;
    if (applicationID && (applicationID->isEmpty() || applicationID->size() > maxApplicationIDLength))
        applicationID.reset();
    return Entry{window.key, FrontWindow{window.pid, std::move(applicationID), boundedTitle(window.title)}};
}

qsizetype WindowTracker::indexOf(const QString& key) const {
    for (qsizetype i = 0; i < windows_.size(); ++i) {
        if (windows_[i].key == key)
            return i;
    }
    return -1;
}

void WindowTracker::focused(const Report& window) {
    auto entry = entryFor(window);
    if (!entry)
        return;
    if (const qsizetype at = indexOf(entry->key); at >= 0)
        windows_.removeAt(at);
    ownFocused_ = entry->window.pid == ownPid_;
    // Corvane's own windows are kept out of the list: they are never a link's source.
    if (ownFocused_)
        return;
    focusedKey_ = entry->key;
    entry->wasFocused = true;
    windows_.prepend(std::move(*entry));
    if (windows_.size() > maxWindows)
        windows_.removeLast();
}

void WindowTracker::seen(const Report& window) {
    auto entry = entryFor(window);
    if (!entry || entry->window.pid == ownPid_)
        return;
    if (const qsizetype at = indexOf(entry->key); at >= 0) {
        windows_[at].window = std::move(entry->window);
        return;
    }
    if (windows_.size() < maxWindows)
        windows_.append(std::move(*entry));
}

void WindowTracker::retitled(const QString& key, const QString& title) {
    if (const qsizetype at = indexOf(key); at >= 0)
        windows_[at].window.title = boundedTitle(title);
}

void WindowTracker::closed(const QString& key) {
    if (const qsizetype at = indexOf(key); at >= 0)
        windows_.removeAt(at);
    if (focusedKey_ != key)
        return;
    focusedKey_.reset();
    // Closed behind Corvane's prompt: the link comes from the window the user was in before.
    if (ownFocused_) {
        const auto before = std::find_if(windows_.cbegin(), windows_.cend(), [](const Entry& e) { return e.wasFocused; });
        if (before != windows_.cend())
            focusedKey_ = before->key;
    }
}

void WindowTracker::clear() {
    windows_.clear();
    focusedKey_.reset();
    ownFocused_ = false;
}

std::optional<FrontWindow> WindowTracker::frontWindow(qint64 pid) const {
    for (const Entry& entry : windows_) {
        if (entry.window.pid == pid && !entry.window.title.isEmpty())
            return entry.window;
    }
    return std::nullopt;
}

std::optional<FrontWindow> WindowTracker::activeWindow() const {
    if (!focusedKey_)
        return std::nullopt;
    const qsizetype at = indexOf(*focusedKey_);
    if (at < 0)
        return std::nullopt;
    return windows_[at].window;
}

} // namespace corvane::linux_desktop
