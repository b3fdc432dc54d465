#pragma once

#include "app/updates/ReleaseNotes.h"

#include <QTextBrowser>
#include <QUrl>
#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

namespace corvane {

// Release notes as the feed gives them, shown as text and never more: whatever could run or
// fetch something (scripts, frames, objects, style sheets) is taken out first, and no resource
// is ever loaded, from the network or from disk. Links are reported, not followed.
class ReleaseNotesView final : public QTextBrowser {
    Q_OBJECT
public:
    explicit ReleaseNotesView(QWidget* parent = nullptr);

    void setReleaseNotes(const QString& html);
    // The notes as shown (sanitizedReleaseNotes).
    static QString sanitized(const QString& html);
    static constexpr qsizetype maxLength = releaseNotesMaxLength;
    static constexpr int maxDepth = releaseNotesMaxDepth;

    // How many resources the notes asked for (all refused).
    int refusedResources() const { return refusedResources_; }

Q_SIGNALS:
    void linkActivated(const QUrl& url);

protected:
    QVariant loadResource(int type, const QUrl& name) override;

private:
    int refusedResources_ = 0;
};

// The update service's own window: the check the user asked for, the update it found with its
// release notes, the download, and what comes next. One window serves a whole update session;
// the service moves it from state to state and hears the user's choice.
class UpdateWindow final : public QWidget {
    Q_OBJECT
public:
    enum class State { checking, upToDate, available, downloading, ready, managedElsewhere, failed };
    Q_ENUM(State)
    enum class Choice { install, skip, later, cancel, quitAndInstall, dismiss };
    Q_ENUM(Choice)

    explicit UpdateWindow(QWidget* parent = nullptr);

    void showChecking();
    void showUpToDate(const QString& currentVersion);
    // An update: its version, this copy's version, and its notes (HTML, or a link to them).
    void showAvailable(const QString& version, const QString& currentVersion,
                       const QString& notesHTML, const QUrl& notesURL);
    void showDownloading(const QString& version);
    void setProgress(qint64 received, qint64 total);
    void showReady(const QString& version);
    // This copy can't replace itself: `text` says how to update it instead.
    void showManagedElsewhere(const QString& text);
    void showFailed(const QString& heading, const QString& text);

    State state() const { return state_; }
    QString heading() const;
    QString detail() const;
    ReleaseNotesView* notes() const { return notes_; }
    // The buttons of the current state, in order, the default one last.
    QList<QPushButton*> buttons() const;

Q_SIGNALS:
    void chosen(corvane::UpdateWindow::Choice choice);
    void linkActivated(const QUrl& url);

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct Button {
        QString text;
        Choice choice;
    };
    void setState(State state, const QString& heading, const QString& detail,
                  const QList<Button>& buttons);
    // What closing the window means in the current state.
    Choice closeChoice() const;
    void present();

    State state_ = State::checking;
    QLabel* icon_ = nullptr;
    QLabel* heading_ = nullptr;
    QLabel* detail_ = nullptr;
    QLabel* notesLabel_ = nullptr;
    ReleaseNotesView* notes_ = nullptr;
    QLabel* notesLink_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QWidget* buttonRow_ = nullptr;
    QList<QPushButton*> buttons_;
};

} // namespace corvane
