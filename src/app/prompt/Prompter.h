#pragma once

#include "app/prompt/Choice.h"

#include <qcoro/qcorotask.h>

#include <optional>

namespace corvane {

class PromptModel;

// Asks the user to choose a profile for one link; completes with nothing when cancelled.
class Prompter {
public:
    virtual ~Prompter() = default;
    virtual QCoro::Task<std::optional<Choice>> ask(PromptModel& model) = 0;
};

} // namespace corvane
