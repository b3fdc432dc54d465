#include "app/updates/UpdateWindow.h"

#include "app/updates/ReleaseNotes.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace corvane {

namespace {

constexpr int windowWidth = 560;
constexpr int notesHeight = 240;

QLabel* plainLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

} // namespace

ReleaseNotesView::ReleaseNotesView(QWidget* parent) : QTextBrowser(parent) {
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setUndoRedoEnabled(false);
    connect(this, &QTextBrowser::anchorClicked, this, &ReleaseNotesView::linkActivated);
}

QString ReleaseNotesView::sanitized(const QString& html) {
    return sanitizedReleaseNotes(html);
}

void ReleaseNotesView::setReleaseNotes(const QString& html) {
    setHtml(sanitized(html));
}

QVariant ReleaseNotesView::loadResource(int, const QUrl&) {
    ++refusedResources_;
    return {};
}

UpdateWindow::UpdateWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setWindowTitle(u"Software Update"_s);
    setAttribute(Qt::WA_QuitOnClose, false);
    setFixedWidth(windowWidth);

    icon_ = new QLabel(this);
    const QIcon icon = QIcon::fromTheme(u"system-software-update"_s);
    icon_->setPixmap(icon.pixmap(64, 64));
    icon_->setAlignment(Qt::AlignTop);
    // Without an icon theme the text takes the whole width.
    icon_->setVisible(!icon.isNull());
    heading_ = plainLabel(this);
    QFont font = heading_->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.15);
    heading_->setFont(font);
    detail_ = plainLabel(this);
    notesLabel_ = new QLabel(u"Release Notes:"_s, this);
    notesLabel_->setTextFormat(Qt::PlainText);
    notes_ = new ReleaseNotesView(this);
    notes_->setMinimumHeight(notesHeight);
    connect(notes_, &ReleaseNotesView::linkActivated, this, &UpdateWindow::linkActivated);
    notesLink_ = new QLabel(this);
    notesLink_->setTextFormat(Qt::RichText);
    notesLink_->setTextInteractionFlags(Qt::LinksAccessibleByMouse |
                                        Qt::LinksAccessibleByKeyboard);
    connect(notesLink_, &QLabel::linkActivated, this,
            [this](const QString& link) { Q_EMIT linkActivated(QUrl(link)); });
    progress_ = new QProgressBar(this);
    progress_->setTextVisible(false);
    buttonRow_ = new QWidget(this);
    auto* buttonLayout = new QHBoxLayout(buttonRow_);
    buttonLayout->setContentsMargins(0, 0, 0, 0);

    auto* text = new QVBoxLayout;
    text->addWidget(heading_);
    text->addWidget(detail_);
    text->addSpacing(6);
    text->addWidget(notesLabel_);
    text->addWidget(notes_, 1);
    text->addWidget(notesLink_);
    text->addWidget(progress_);
    text->addSpacing(6);
    text->addWidget(buttonRow_);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 16);
    layout->setSpacing(16);
    layout->addWidget(icon_, 0, Qt::AlignTop);
    layout->addLayout(text, 1);
}

void UpdateWindow::showChecking() {
    setState(State::checking, u"Checking for updates…"_s, {}, {{u"Cancel"_s, Choice::cancel}});
    progress_->setRange(0, 0);
    progress_->show();
    present();
}

void UpdateWindow::showUpToDate(const QString& currentVersion) {
    setState(State::upToDate, u"You’re up to date!"_s,
             u"Corvane %1 is the newest version available."_s.arg(currentVersion),
             {{u"OK"_s, Choice::dismiss}});
}

void UpdateWindow::showAvailable(const QString& version, const QString& currentVersion,
                                 const QString& notesHTML, const QUrl& notesURL) {
    setState(State::available, u"A new version of Corvane is available!"_s,
             u"Corvane %1 is available — you have %2. Would you like to install it now?"_s.arg(
                 version, currentVersion),
             {{u"Skip This Version"_s, Choice::skip},
              {u"Remind Me Later"_s, Choice::later},
              {u"Install"_s, Choice::install}});
    if (!notesHTML.isEmpty()) {
        notes_->setReleaseNotes(notesHTML);
        notesLabel_->show();
        notes_->show();
    } else if (notesURL.isValid()) {
        notesLink_->setText(u"<a href=\"%1\">Read the release notes</a>"_s.arg(
            QString::fromUtf8(notesURL.toEncoded()).toHtmlEscaped()));
        notesLink_->show();
    }
    present();
}

void UpdateWindow::showDownloading(const QString& version) {
    setState(State::downloading, u"Downloading Corvane %1…"_s.arg(version), {},
             {{u"Cancel"_s, Choice::cancel}});
    progress_->setRange(0, 0);
    progress_->show();
    present();
}

void UpdateWindow::setProgress(qint64 received, qint64 total) {
    if (state_ != State::downloading || total <= 0)
        return;
    // In thousandths: a progress bar counts in int.
    progress_->setRange(0, 1000);
    progress_->setValue(int(std::min<qint64>(1000, received * 1000 / total)));
}

void UpdateWindow::showReady(const QString& version) {
    setState(State::ready, u"Corvane %1 is ready to install"_s.arg(version),
             u"It installs when Corvane quits."_s,
             {{u"Close"_s, Choice::dismiss}, {u"Quit and Install"_s, Choice::quitAndInstall}});
}

void UpdateWindow::showManagedElsewhere(const QString& text) {
    setState(State::managedElsewhere, u"Corvane can’t update itself here"_s, text,
             {{u"OK"_s, Choice::dismiss}});
}

void UpdateWindow::showFailed(const QString& heading, const QString& text) {
    setState(State::failed, heading, text, {{u"OK"_s, Choice::dismiss}});
}

QString UpdateWindow::heading() const {
    return heading_->text();
}

QString UpdateWindow::detail() const {
    return detail_->text();
}

QList<QPushButton*> UpdateWindow::buttons() const {
    return buttons_;
}

void UpdateWindow::setState(State state, const QString& heading, const QString& detail,
                            const QList<Button>& buttons) {
    state_ = state;
    heading_->setText(heading);
    detail_->setText(detail);
    detail_->setVisible(!detail.isEmpty());
    notesLabel_->hide();
    notes_->hide();
    notes_->clear();
    notesLink_->hide();
    progress_->hide();

    qDeleteAll(buttons_);
    buttons_.clear();
    auto* row = static_cast<QHBoxLayout*>(buttonRow_->layout());
    while (row->count() > 0)
        delete row->takeAt(0);
    // Skip stands apart at the leading edge, as the least likely choice.
    for (qsizetype i = 0; i < buttons.size(); ++i) {
        auto* button = new QPushButton(buttons[i].text, buttonRow_);
        const Choice choice = buttons[i].choice;
        connect(button, &QPushButton::clicked, this, [this, choice] { Q_EMIT chosen(choice); });
        if (i == 0)
            row->addStretch(buttons[i].choice == Choice::skip ? 0 : 1);
        row->addWidget(button);
        if (i == 0 && buttons[i].choice == Choice::skip)
            row->addStretch(1);
        buttons_.append(button);
    }
    buttons_.last()->setDefault(true);
    buttons_.last()->setFocus();
    present();
}

void UpdateWindow::present() {
    adjustSize();
    show();
    raise();
    activateWindow();
}

UpdateWindow::Choice UpdateWindow::closeChoice() const {
    switch (state_) {
    case State::checking:
    case State::downloading:
        return Choice::cancel;
    case State::available:
        return Choice::later;
    default:
        return Choice::dismiss;
    }
}

void UpdateWindow::closeEvent(QCloseEvent* event) {
    // The service hides the window once it has heard the choice.
    event->ignore();
    Q_EMIT chosen(closeChoice());
}

void UpdateWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape || event->matches(QKeySequence::Close)) {
        Q_EMIT chosen(closeChoice());
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace corvane
