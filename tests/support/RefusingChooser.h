#pragma once

#include "app/browsers/FolderChooser.h"

namespace corvane {

// A folder dialog that the user always cancels; counts how often it was shown.
class RefusingChooser final : public FolderChooser {
public:
    QCoro::Task<bool> choose(FolderRequest) override {
        ++shown;
        co_return false;
    }
    int shown = 0;
};

} // namespace corvane
