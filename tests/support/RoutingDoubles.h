#pragma once

#include "app/prompt/PromptModel.h"
#include "app/prompt/Prompter.h"
#include "app/routing/Alerts.h"

#include <QObject>
#include <qcoro/qcorosignal.h>

#include <optional>

namespace corvane {

// A prompt that a test answers: each ask waits until the test calls answer().
class ScriptedPrompter final : public QObject, public Prompter {
    Q_OBJECT
public:
    struct Shown {
        QList<BrowserProfile> profiles;
        std::optional<BrowserProfile> suggested;
        std::optional<AppPinOffer> offer;
        int selection = 0;
        QString url;
        QHash<QString, QString> details;
        int browserIcons = 0;
        int waiting = 0;
    };

    QCoro::Task<std::optional<Choice>> ask(PromptModel& model) override {
        shown.append({model.profiles(), model.suggested(), model.appPinOffer(), model.selection(),
                      model.url().absoluteString(), model.details(), int(model.browserIcons().size()),
                      model.waiting()});
        open = true;
        current = &model;
        const std::optional<Choice> choice = co_await qCoro(this, &ScriptedPrompter::answered);
        current = nullptr;
        open = false;
        co_return choice;
    }
    void answer(std::optional<Choice> choice) { Q_EMIT answered(choice); }

    QList<Shown> shown;
    bool open = false;
    PromptModel* current = nullptr; // while open

Q_SIGNALS:
    void answered(std::optional<Choice> choice);
};

class ScriptedAlerts final : public Alerts {
public:
    QCoro::Task<int> run(Alert alert) override {
        shown.append(alert);
        co_return responses.isEmpty() ? response : responses.takeFirst();
    }
    QList<Alert> shown;
    QList<int> responses;  // answered first, in order
    int response = 1;
};

} // namespace corvane
