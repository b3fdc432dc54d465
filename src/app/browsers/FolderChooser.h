#pragma once

#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace corvane {

// What to ask the user for when a folder must be chosen.
struct FolderRequest {
    QString directory;  // where the chooser starts
    QString message;    // the explanation shown in the chooser
    QString prompt;     // the title of the confirm button
    // Asked when the user confirms a folder: none accepts it; a text refuses it, is shown to
    // the user, and the chooser stays open.
    std::function<std::optional<QString>(const QString& chosenPath)> validate;
};

// A folder chooser, awaited without a nested event loop. The real one is a file dialog; tests
// answer it themselves.
class FolderChooser {
public:
    virtual ~FolderChooser() = default;
    // Shows the chooser; completes with true when the user confirmed an accepted folder.
    virtual QCoro::Task<bool> choose(FolderRequest request) = 0;
};

} // namespace corvane
